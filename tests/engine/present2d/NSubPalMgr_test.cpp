// The master palette: the RIFF palette file as read, keys and colours, the
// fade and the row shift, and damaged or missing files.
#include "engine/present2d/NSubPalMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "tests/support/TestPaths.h"

namespace {

// A palette file: the header, then the given count of 4-byte entries.
std::vector<uint8_t> PaletteFile(const std::vector<NColor8>& entries, int16_t count) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'P', 'A', 'L', ' ', 'd', 'a', 't', 'a', 0, 0, 0, 0,
                              0x00, 0x03, uint8_t(count & 0xff), uint8_t(uint16_t(count) >> 8)};
  for (const NColor8& c : entries) out.insert(out.end(), {c.r, c.g, c.b, c.a});
  return out;
}

// 64 entries where entry n is (n, 2n, 3n + 1, 255 - n): every colour differs.
std::vector<NColor8> NumberedEntries() {
  std::vector<NColor8> e;
  for (int n = 0; n < 64; ++n) e.push_back(NColor8(uint8_t(n), uint8_t(2 * n), uint8_t(3 * n + 1), uint8_t(255 - n)));
  return e;
}

bool SameColor(NColor8 a, NColor8 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Every position opaque black, and black named by the last position.
void ExpectAllOpaqueBlack(const NSubPalMgr& p) {
  for (int i = 0; i < NSubPalMgr::kColorCount; ++i) EXPECT_TRUE(SameColor(p.byteColors[i], NColor8(0, 0, 0, 255)));
  ASSERT_NE(p.keyMap(0u), nullptr);
  EXPECT_EQ(*p.keyMap(0u), POINT(13, 3));
}

// Two entries, as a file written by hand.
const uint8_t kTwoEntries[32] = {
    'R', 'I', 'F', 'F', 24, 0, 0, 0,  // RIFF chunk and its size (bytes after this field)
    'P', 'A', 'L', ' ',               // form type
    'd', 'a', 't', 'a', 12, 0, 0, 0,  // data chunk and its size
    0x00, 0x03,                       // palette version 0x0300
    2, 0,                             // entry count 2
    0x12, 0x34, 0x56, 0x80,           // entry 0: red, green, blue, alpha
    0xAB, 0xCD, 0xEF, 0xFF,           // entry 1
};

}  // namespace

TEST(NSubPalMgr, ReadsFourRowsOfFourteenFromRowsOfSixteenEntries) {
  const std::vector<uint8_t> file = PaletteFile(NumberedEntries(), 64);
  NSubPalMgr p(file.data(), file.size(), "numbered");
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 14; ++column) {
      SCOPED_TRACE(testing::Message() << "column " << column << " row " << row);
      const int n = row * 16 + column;
      const NColor8 expected(uint8_t(n), uint8_t(2 * n), uint8_t(3 * n + 1), uint8_t(255 - n));
      EXPECT_TRUE(SameColor(p.byteColors[row * 14 + column], expected));
      const NColor32f f = p.floatColors[row * 14 + column];
      EXPECT_NEAR(f.g, 2 * n / 255.0f, 1e-6f);
      EXPECT_NEAR(f.a, (255 - n) / 255.0f, 1e-6f);
      ASSERT_NE(p.keyMap(NSubPalMgr::GetColorKey(expected)), nullptr);
      EXPECT_EQ(*p.keyMap(NSubPalMgr::GetColorKey(expected)), POINT(column, row));
    }
    // The last two entries of each row of 16 are not palette colours.
    for (int skipped : {row * 16 + 14, row * 16 + 15})
      EXPECT_EQ(p.keyMap(NSubPalMgr::GetColorKey(NumberedEntries()[size_t(skipped)])), nullptr);
  }
  EXPECT_EQ(p.keyMap.size(), 56u);
}

TEST(NSubPalMgr, HandWrittenFileGivesItsColoursAndKeysIgnoreAlpha) {
  NSubPalMgr p(kTwoEntries, sizeof kTwoEntries, "two");
  EXPECT_EQ(NSubPalMgr::GetColorKey(NColor8(0x12, 0x34, 0x56, 0x00)), 0x123456u);
  EXPECT_EQ(NSubPalMgr::GetColorKey(NColor8(0x12, 0x34, 0x56, 0xFF)), 0x123456u);
  const NColor32f c = p.GetColor(0x123456u);
  EXPECT_NEAR(c.r, 0x12 / 255.0f, 1e-6f);
  EXPECT_NEAR(c.b, 0x56 / 255.0f, 1e-6f);
  EXPECT_NEAR(c.a, 0x80 / 255.0f, 1e-6f);  // the file's alpha
  EXPECT_EQ(*p.keyMap(0xABCDEFu), POINT(1, 0));
  // What the file does not supply is opaque black.
  EXPECT_TRUE(SameColor(p.byteColors[2], NColor8(0, 0, 0, 255)));
  EXPECT_TRUE(SameColor(p.byteColors[55], NColor8(0, 0, 0, 255)));
}

TEST(NSubPalMgr, SpecialCodesAndUnknownKeys) {
  NSubPalMgr p(kTwoEntries, sizeof kTwoEntries, "two");
  struct Case {
    uint32_t key;
    NColor32f expected;
  };
  const Case cases[] = {
      {0xFF000001u, {1, 1, 1, 1}},
      {0xFF000002u, {0.667f, 0.667f, 0.667f, 1}},
      {0xFF000003u, {0.333f, 0.333f, 0.333f, 1}},
      {0xFF000004u, {0, 0, 0, 1}},
      {0x01000000u, {0, 0, 0, 1}},
      {0x00FF00u, {1, 0, 1, 1}},  // not a palette colour: magenta
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.key);
    const NColor32f got = p.GetColor(c.key);
    EXPECT_FLOAT_EQ(got.r, c.expected.r);
    EXPECT_FLOAT_EQ(got.g, c.expected.g);
    EXPECT_FLOAT_EQ(got.b, c.expected.b);
    EXPECT_FLOAT_EQ(got.a, c.expected.a);
  }
}

TEST(NSubPalMgr, FadeIsClampedAndShiftsInFifths) {
  NSubPalMgr p(kTwoEntries, sizeof kTwoEntries, "two");
  struct Case {
    float set;
    float stored;
    int shift;
  };
  const Case cases[] = {{-1, 0, 0},     {2, 1, 4},         {0, 0, 0},         {0.19f, 0.19f, 0},
                        {0.2f, 0.2f, 1}, {0.4f, 0.4f, 2},   {0.6f, 0.6f, 3},   {0.8f, 0.8f, 4},
                        {0.99f, 0.99f, 4}, {1, 1, 4},
                        {std::numeric_limits<float>::quiet_NaN(), 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    p.SetFadePct(c.set);
    EXPECT_FLOAT_EQ(p.GetFadePct(), c.stored);
    EXPECT_EQ(p.GetFadeShift(), c.shift);
  }
}

TEST(NSubPalMgr, ShiftedColoursMoveTowardsRowZero) {
  std::vector<NColor8> e = NumberedEntries();
  // The colour of (5, 0) again at (5, 2): the key names the later position.
  e[2 * 16 + 5] = e[5];
  const std::vector<uint8_t> file = PaletteFile(e, 64);
  NSubPalMgr p(file.data(), file.size(), "shifts");
  const NColor8 twice = e[5];
  EXPECT_EQ(*p.keyMap(NSubPalMgr::GetColorKey(twice)), POINT(5, 2));

  struct Case {
    const char* what;
    NColor8 colour;
    int shift;
    NColor8 expected;
  };
  const NColor8 stranger(1, 1, 1, 7);
  const Case cases[] = {
      {"no shift", e[1 * 16 + 3], 0, e[1 * 16 + 3]},
      {"one row down from the later position", twice, 1, e[1 * 16 + 5]},
      {"row 1 shifted by 2 ends at row 0, column 13", e[1 * 16 + 3], 2, e[13]},
      {"row 3 shifted by 4", e[3 * 16 + 7], 4, e[13]},
      {"not a palette colour comes back whole", stranger, 3, stranger},
      {"a negative shift stops at row 3", e[1 * 16 + 3], -5, e[3 * 16 + 3]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SameColor(p.GetShiftedColor(c.colour, c.shift), c.expected));
  }
}

TEST(NSubPalMgr, DamagedFilesKeepADefinedPalette) {
  // Cut at every length: whatever the cut leaves is read, the rest is black.
  for (size_t length = 0; length < sizeof kTwoEntries; ++length) {
    SCOPED_TRACE(length);
    NSubPalMgr p(kTwoEntries, length, "cut");
    const bool first = length >= 28, second = length >= 32;
    EXPECT_TRUE(SameColor(p.byteColors[0], first ? NColor8(0x12, 0x34, 0x56, 0x80) : NColor8(0, 0, 0, 255)));
    EXPECT_TRUE(SameColor(p.byteColors[1], second ? NColor8(0xAB, 0xCD, 0xEF, 0xFF) : NColor8(0, 0, 0, 255)));
    for (int i = 2; i < NSubPalMgr::kColorCount; ++i) EXPECT_TRUE(SameColor(p.byteColors[i], NColor8(0, 0, 0, 255)));
  }

  struct Forged {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
    bool readsEntries;
  };
  const Forged forged[] = {
      {"negative count", 22, {0xFF, 0xFF}, false},
      {"count of 300 with two entries present", 22, {0x2C, 0x01}, true},
      {"count of 32767", 22, {0xFF, 0x7F}, true},
      {"zero count", 22, {0, 0}, false},
      {"not RIFF", 0, {'R', 'I', 'F', 'X'}, false},
      {"not a palette form", 8, {'W', 'A', 'V', 'E'}, false},
      {"no data chunk", 12, {'f', 'm', 't', ' '}, false},
  };
  for (const Forged& f : forged) {
    SCOPED_TRACE(f.what);
    std::vector<uint8_t> file(std::begin(kTwoEntries), std::end(kTwoEntries));
    for (size_t i = 0; i < f.bytes.size(); ++i) file[f.offset + i] = f.bytes[i];
    NSubPalMgr p(file.data(), file.size(), f.what);
    if (f.readsEntries) {
      EXPECT_TRUE(SameColor(p.byteColors[0], NColor8(0x12, 0x34, 0x56, 0x80)));
      EXPECT_TRUE(SameColor(p.byteColors[1], NColor8(0xAB, 0xCD, 0xEF, 0xFF)));
    } else {
      ExpectAllOpaqueBlack(p);
    }
  }
}

TEST(NSubPalMgr, FileThatIsNowhereGivesOpaqueBlack) {
  NStreamMgr::GetInstance();  // no sources at all
  NSubPalMgr p;
  ExpectAllOpaqueBlack(p);
  NStreamMgr::DestroyInstance();
}

// The palette the data build ships with the engine.
TEST(NSubPalMgr, ShippedPaletteHoldsFiftySixDistinctColours) {
  std::ifstream in(trov_test::RuntimePath("nes_palette_w_trans.pal"), std::ios::binary);
  ASSERT_TRUE(in.good());
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(file.size(), 24u + 256u * 4u);
  NSubPalMgr p(file.data(), file.size(), "shipped");
  std::set<uint32_t> keys;
  int seeThrough = 0;
  for (int i = 0; i < NSubPalMgr::kColorCount; ++i) {
    keys.insert(NSubPalMgr::GetColorKey(p.byteColors[i]));
    seeThrough += p.byteColors[i].a == 0;
  }
  EXPECT_EQ(keys.size(), 56u);
  EXPECT_EQ(seeThrough, 1);
  // Everything faded beyond row 0 becomes opaque black.
  EXPECT_TRUE(SameColor(p.byteColors[13], NColor8(0, 0, 0, 255)));
  // The pure slot colours of a prepared sheet are not palette colours.
  for (uint32_t pure : {0xFF0000u, 0x00FF00u, 0x0000FFu}) EXPECT_EQ(p.keyMap(pure), nullptr);
}

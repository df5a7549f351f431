// The NTSC palette: colours from YIQ levels, the 256-entry palette under the
// tint and I/Q settings, and the colour cube that sends every colour to the
// generated colour of the nearest master-palette colour.
#include "game/crt/PaletteGen.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/renderer/NImage.h"
#include "tests/support/SourceFolder.h"
#include "tests/support/TestCore.h"
#include "tests/support/TestPaths.h"

namespace {

using Entries = std::array<NColor8, 256>;

const NColor8 kBlack(0, 0, 0, 255);

void ExpectColour(NColor8 actual, int r, int g, int b, int tolerance = 0) {
  EXPECT_NEAR(actual.r, r, tolerance);
  EXPECT_NEAR(actual.g, g, tolerance);
  EXPECT_NEAR(actual.b, b, tolerance);
  EXPECT_EQ(actual.a, 255);
}

// A RIFF palette file: header, then `count` of the entries (4 bytes each).
std::vector<uint8_t> PaletteFile(const Entries& entries, int count) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto text = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  text("RIFF");
  u32(uint32_t(16 + 4 * count));
  text("PAL ");
  text("data");
  u32(uint32_t(4 + 4 * count));
  out.push_back(0x00);  // version 3.0
  out.push_back(0x03);
  out.push_back(uint8_t(count));
  out.push_back(uint8_t(count >> 8));
  for (int i = 0; i < count; ++i) {
    const NColor8& e = entries[size_t(i)];
    out.insert(out.end(), {e.r, e.g, e.b, e.a});
  }
  return out;
}

// A generated palette whose entries tell their index: entry i is (i, 255 - i, 7).
const NColor8* MarkerPalette() {
  static NColor8 palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = NColor8(uint8_t(i), uint8_t(255 - i), 7, 255);
  return palette;
}

int MarkerAt(const NImage& image, int x, int y) {
  const NColor8 c = image.getPixel(x, y);
  EXPECT_EQ(int(c.r) + int(c.g), 255) << "(" << x << ", " << y << ") holds no marker";
  EXPECT_EQ(c.b, 7);
  return c.r;
}

// The lattice colour a cube pixel stands for.
void ExpectIdentityAt(const NImage& image, int x, int y) {
  SCOPED_TRACE(testing::Message() << "pixel (" << x << ", " << y << ")");
  auto level = [](int k) { return int(std::floor(k * 255.0 / 31.0)); };
  ExpectColour(image.getPixel(x, y), level(x % 32), level(y), level(x / 32));
}

}  // namespace

TEST(PaletteGenYIQ, EntriesOutsideTheHueColumnsDoNotDependOnTheSettings) {
  // Greys at each row's levels: trunc(Y x 256), 1.0 reaching 256 and so 255.
  struct Case {
    int index;
    int grey;
  };
  const Case kGreys[] = {{0, 101}, {16, 174}, {32, 255}, {48, 255}, {45, 78}, {61, 183}, {13, 0}, {29, 0}};
  struct Settings {
    float tint, i, q;
  };
  const Settings kSettings[] = {{5.1831856f, 1.75f, 1.0f}, {4.6831856f, 0.25f, 4.0f}, {5.6831856f, 4.0f, 0.25f}};
  for (const Settings& s : kSettings) {
    SCOPED_TRACE(testing::Message() << "tint " << s.tint << ", I " << s.i << ", Q " << s.q);
    NColor8 palette[256];
    PaletteGen::MakePalette(palette, s.tint, s.i, s.q);
    for (const Case& c : kGreys) {
      SCOPED_TRACE(testing::Message() << "entry " << c.index);
      ExpectColour(palette[c.index], c.grey, c.grey, c.grey);
    }
    for (int index : {14, 15, 30, 31, 46, 47, 62, 63}) ExpectColour(palette[index], 0, 0, 0);
    for (int index = 64; index < 255; ++index) ExpectColour(palette[index], 0, 0, 0);
    ExpectColour(palette[255], 255, 0, 255);
  }
}

TEST(PaletteGenYIQ, DefaultHuesSqueezeTheOverflowingChannelAndKeepTheLuma) {
  NColor8 palette[256];
  PaletteGen::MakePalette(palette, 5.1831856f, 1.75f, 1.0f);
  ExpectColour(palette[33], 124, 172, 255, 1);
  ExpectColour(palette[21], 255, 14, 19, 1);
}

TEST(PaletteGenYIQ, LumaAboveWhiteCountsAsWhiteInsteadOfSqueezingForever) {
  // Y > 1 could never be squeezed down to 1; it is held at 1.
  struct Case {
    float y, i, q;
  };
  const Case kCases[] = {{1.5f, 0.3f, 0.2f}, {7.0f, -0.4f, 0.1f}, {1.0001f, 0.0f, 0.5f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "Y " << c.y);
    const NColor8 held = PaletteGen::FromYIQ(1.0f, c.i, c.q);
    const NColor8 got = PaletteGen::FromYIQ(c.y, c.i, c.q);
    ExpectColour(got, held.r, held.g, held.b);
  }
  // Pure white: every channel at 1, scaled by 256 and capped.
  ExpectColour(PaletteGen::FromYIQ(3.0f, 0.0f, 0.0f), 255, 255, 255);
  // Below zero, and no number at all, are black.
  ExpectColour(PaletteGen::FromYIQ(-0.01f, 0.2f, 0.2f), 0, 0, 0);
  ExpectColour(PaletteGen::FromYIQ(std::nanf(""), 0.2f, 0.2f), 0, 0, 0);
}

TEST(PaletteGenYIQ, HuesWithoutADirectionStayGrey) {
  // Both scalars 0: the hue circle collapses, so each row's hue columns are
  // the grey of the row's middle level, trunc(mid x 256).
  NColor8 palette[256];
  PaletteGen::MakePalette(palette, 5.1831856f, 0.0f, 0.0f);
  const int kMidGrey[4] = {35, 87, 167, 219};  // mids 0.14, 0.3405, 0.654, 0.8575
  for (int row = 0; row < 4; ++row)
    for (int column = 1; column <= 12; ++column) {
      SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
      ExpectColour(palette[row * 16 + column], kMidGrey[row], kMidGrey[row], kMidGrey[row]);
    }
}

class PaletteLUT : public ::testing::Test {
 protected:
  void TearDown() override { NStreamMgr::DestroyInstance(); }

  // Every reference colour far from the probes, then the case's own.
  static Entries Base() {
    Entries e;
    e.fill(kBlack);
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 14; ++column) e[size_t(row * 16 + column)] = NColor8(128, 128, 128, 255);
    return e;
  }

  trov_test::ScopedCore core{"PaletteLUTTest", false};
};

TEST_F(PaletteLUT, EachPixelTakesTheGeneratedColourOfTheNearestReference) {
  struct Set {
    int index;
    NColor8 colour;
  };
  struct Case {
    const char* name;
    std::vector<Set> entries;
    int x, y;
    int expected;
  };
  const Case kCases[] = {
      // Pixel (31, 0) is red 255, green 0, blue 0; (992, 31) is red 0, green and blue 255.
      {"red corner", {{1, {252, 0, 0, 255}}, {17, {200, 0, 0, 255}}}, 31, 0, 1},
      {"cyan corner", {{40, {0, 252, 252, 255}}, {24, {0, 200, 252, 255}}}, 992, 31, 40},
      // Equally near (255, 0, 0): column 1 comes before column 2, whatever
      // the indices; within a column, row 0 before row 1.
      {"tie across columns", {{2, {255, 0, 8, 255}}, {17, {255, 8, 0, 255}}}, 31, 0, 17},
      {"tie within a column", {{19, {255, 0, 8, 255}}, {3, {255, 8, 0, 255}}}, 31, 0, 3},
      // (8, 8, 8) is the lattice point x = 1 + 32, y = 1: the reference on it
      // wins over an earlier one merely near.
      {"exact lattice hit", {{0, {8, 8, 16, 255}}, {50, {8, 8, 8, 255}}}, 33, 1, 50},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Entries entries = Base();
    for (const Set& s : c.entries) entries[size_t(s.index)] = s.colour;
    const std::vector<uint8_t> file = PaletteFile(entries, 256);
    NImage image;
    ASSERT_TRUE(PaletteGen::MakePaletteLUT(image, MarkerPalette(), file.data(), file.size(), c.name));
    ASSERT_EQ(image.width, 1024);
    ASSERT_EQ(image.height, 32);
    ASSERT_EQ(image.bytesPerPixel, 3);
    EXPECT_EQ(MarkerAt(image, c.x, c.y), c.expected);
  }
}

TEST_F(PaletteLUT, AShortFileLeavesTheMissingReferencesBlack) {
  // One entry, white: the other 55 references are black, and the first
  // black one column by column (column 0, row 1: entry 16) takes black.
  Entries entries = Base();
  entries[0] = NColor8(255, 255, 255, 255);
  const std::vector<uint8_t> file = PaletteFile(entries, 1);
  NImage image;
  ASSERT_TRUE(PaletteGen::MakePaletteLUT(image, MarkerPalette(), file.data(), file.size(), "short"));
  EXPECT_EQ(MarkerAt(image, 1023, 31), 0);
  EXPECT_EQ(MarkerAt(image, 0, 0), 16);
}

TEST_F(PaletteLUT, TheMasterPaletteSendsItsOwnBlackAndWhiteHome) {
  NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  NImage image;
  ASSERT_TRUE(PaletteGen::MakePaletteLUT(image, MarkerPalette()));
  // Black (row 0, column 13) lies on the lattice; white's nearest is the
  // palest grey (252, row 3, column 0).
  EXPECT_EQ(MarkerAt(image, 0, 0), 13);
  EXPECT_EQ(MarkerAt(image, 1023, 31), 48);
}

TEST_F(PaletteLUT, WithoutAUsablePaletteFileColoursStayAsTheyAre) {
  NColor8 palette[256];
  PaletteGen::MakePalette(palette, 5.1831856f, 1.75f, 1.0f);
  auto expectIdentity = [](const NImage& image) {
    ASSERT_EQ(image.width, 1024);
    ASSERT_EQ(image.height, 32);
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {992, 31}, {33, 1}, {1023, 31}, {517, 12}}) ExpectIdentityAt(image, x, y);
  };
  {
    SCOPED_TRACE("missing file");
    trov_test::SourceFolder empty;
    NImage image;
    EXPECT_FALSE(PaletteGen::MakePaletteLUT(image, palette));
    expectIdentity(image);
  }
  Entries entries = Base();
  const std::vector<uint8_t> good = PaletteFile(entries, 256);
  {
    SCOPED_TRACE("not a RIFF palette");
    std::vector<uint8_t> bad = good;
    bad[3] = 'X';
    NImage image;
    EXPECT_FALSE(PaletteGen::MakePaletteLUT(image, palette, bad.data(), bad.size(), "bad"));
    expectIdentity(image);
  }
  // Cut anywhere in the header: no palette; cut among the entries: read as
  // far as it goes.
  for (size_t length = 0; length <= 40; ++length) {
    SCOPED_TRACE(testing::Message() << "cut at " << length);
    NImage image;
    const bool made = PaletteGen::MakePaletteLUT(image, MarkerPalette(), good.data(), length, "cut");
    EXPECT_EQ(made, length >= 24);
    EXPECT_EQ(image.width, 1024);
    if (!made) ExpectIdentityAt(image, 517, 12);
  }
}

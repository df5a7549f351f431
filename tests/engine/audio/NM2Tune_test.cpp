// Tune files: channel words decoded into synthesis parameters, the header
// versions, the row count, and damaged or missing files.
#include "engine/audio/NM2Tune.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/PackImage.h"

namespace {

using audio_test::AudioTest;
using audio_test::Bytes;
using trov_test::PutU32;

// Packs one channel word: 16 bits of pitch fraction, 8 of note, 4 of volume, 2 of selector, 2 of
// kind. Nothing is masked, so an argument too large for its field spills into the next one.
// Word(0, 69, 15, 2, 0) is 0x2F450000.
uint32_t Word(uint32_t fine, uint32_t note, uint32_t volume, uint32_t selector, uint32_t kind) {
  return fine | note << 16 | volume << 24 | selector << 28 | kind << 30;
}

TEST(NM2Word, AChannelWordDecodesIntoPitchVolumeAndShape) {
  struct Case {
    uint32_t word;
    double hertz;
    float volume, duty;
    bool shortNoise;
  };
  // Note 69 is 440 Hz and twelve notes double it; the fraction counts 65536ths of a semitone. For
  // kinds 0 and 1 the selector picks the duty; for kinds 2 and 3 the duty stays at 0.5, and only
  // kind 3 reads the selector, as the noise mode.
  const Case kCases[] = {
      {Word(0, 69, 15, 2, 0), 440.0, 15, 0.5f, false},
      {0u, 440.0 * std::pow(2.0, -69.0 / 12.0), 0, 0.125f, false},  // note 0, 8.18 Hz
      {Word(0, 81, 3, 1, 0), 880.0, 3, 0.25f, false},
      {Word(0, 57, 7, 3, 1), 220.0, 7, 0.75f, false},               // kind 1: still a duty
      {Word(32768, 69, 1, 0, 0), 440.0 * std::pow(2.0, 0.5 / 12.0), 1, 0.125f, false},  // half a semitone
      {Word(0, 69, 8, 1, 3), 440.0, 8, 0.5f, true},                 // noise, short mode
      {Word(0, 69, 8, 0, 3), 440.0, 8, 0.5f, false},                // noise, long mode
      {Word(0, 69, 8, 3, 2), 440.0, 8, 0.5f, false},                // kind 2: neither
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.word);
    const NM2SingleDatum d(c.word);
    // The step is in cycles per sample at 44100 Hz, so 440 Hz gives about 0.00998.
    EXPECT_FLOAT_EQ(d.PhaseStep, float(c.hertz / 44100.0));
    EXPECT_FLOAT_EQ(d.Volume, c.volume);
    EXPECT_FLOAT_EQ(d.Duty, c.duty);
    EXPECT_EQ(d.bShortNoise, c.shortNoise);
  }
  // A default datum is not a decoded zero word: the word 0 still has the pitch of note 0 and a
  // duty of 0.125, while here both are 0.
  const NM2Datum zero;
  EXPECT_EQ(zero.Pulse1.PhaseStep, 0.0f);
  EXPECT_EQ(zero.Noise.Duty, 0.0f);
}

// Builds the 24 bytes that open every version. The row size sits at offset 16 and the data size at
// 20; the loop byte, if any, and the loop point are left to the caller.
Bytes Header(int32_t major, int32_t minor, int32_t bytesPerRow, int32_t dataBytes) {
  Bytes b;
  PutU32(b, 0xDEADBEEF);  // reserved, ignored
  PutU32(b, uint32_t(major));
  PutU32(b, uint32_t(minor));
  PutU32(b, 0xCAFEF00D);  // reserved, ignored
  PutU32(b, uint32_t(bytesPerRow));
  PutU32(b, uint32_t(dataBytes));
  return b;
}

void PutFloat(Bytes& b, float f) {
  uint32_t bits = 0;
  // Copies the bit pattern; a cast to uint32_t would turn 1.25 into 1.
  std::memcpy(&bits, &f, 4);
  PutU32(b, bits);
}

// Channels go in the order pulse 1, pulse 2, triangle, noise. One left out is a zero word, which
// has volume 0.
void PutRow(Bytes& b, uint32_t p1, uint32_t p2 = 0, uint32_t tri = 0, uint32_t noise = 0) {
  for (uint32_t w : {p1, p2, tri, noise}) PutU32(b, w);
}

TEST(NM2File, TheVersionDecidesWhetherALoopByteIsThere) {
  struct Case {
    int32_t major, minor;
    bool loopByte;
  };
  // The minor number counts only together with the major: 2.0 has the byte although its minor is
  // 0, and 0.9 lacks it although its minor is above 1.
  for (const Case c : {Case{1, 0, false}, Case{1, 1, true}, Case{2, 0, true}, Case{0, 9, false}}) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
    Bytes b = Header(c.major, c.minor, 16, 32);
    if (c.loopByte) b.push_back(0);  // plays once
    PutFloat(b, 1.25f);
    PutRow(b, Word(0, 60, 9, 2, 0));
    PutRow(b, Word(0, 62, 9, 2, 0));
    NM2Tune tune;
    ASSERT_TRUE(tune.ReadFromBytes(b.data(), b.size(), "t"));
    ASSERT_EQ(tune.Rows.size(), 2u);
    EXPECT_EQ(tune.bLoop, !c.loopByte) << "without the byte a tune loops";
    EXPECT_FLOAT_EQ(tune.LoopPoint, 1.25f);
    // The second row has its own note, so a reader that is a byte off or repeats the first row
    // fails here.
    EXPECT_FLOAT_EQ(tune.Rows[1].Pulse1.PhaseStep, NM2SingleDatum(Word(0, 62, 9, 2, 0)).PhaseStep);
  }
}

TEST(NM2File, RowsAreCountedByTheHeaderButReadSixteenBytesEach) {
  // 20 bytes a row and 200 data bytes: 10 rows of 16 bytes, so the reader
  // ends 40 bytes before the end of the data.
  Bytes b = Header(2, 0, 20, 200);
  b.push_back(1);
  PutFloat(b, 0.0f);
  // Fifty words fill the 200 bytes, each with its own note, so a value read back tells which word
  // it came from.
  for (uint32_t i = 0; i < 50; ++i) PutU32(b, Word(0, 40 + i, 1, 2, 0));
  NM2Tune tune;
  ASSERT_TRUE(tune.ReadFromBytes(b.data(), b.size(), "t"));
  ASSERT_EQ(tune.Rows.size(), 10u);
  // Row 9 starts at word 9 * 4 = 36 and its noise is word 39. With a stride of 20 bytes it would
  // be word 48.
  EXPECT_FLOAT_EQ(tune.Rows[9].Noise.PhaseStep, NM2SingleDatum(Word(0, 40 + 39, 1, 2, 0)).PhaseStep);
}

TEST(NM2File, DamagedHeadersGiveWhatIsThereOrTheIdleTune) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool read;
    size_t rows;
    const char* log;
  };
  // 0x7FFFFFF0 / 16 is 134217727 rows, but only 20 bytes follow the loop point: one whole row and
  // one begun, so 2.
  Bytes rowsForged = Header(2, 0, 16, 0x7FFFFFF0);
  rowsForged.push_back(1);
  PutFloat(rowsForged, 0.0f);
  PutRow(rowsForged, Word(0, 60, 9, 2, 0));
  PutU32(rowsForged, Word(0, 62, 9, 2, 0));  // a row cut after its first word
  Bytes noRowBytes = Header(2, 0, 0, 64);
  Bytes negative = Header(2, 0, -16, -32);  // signed: two rows, not present
  // The quotient 2147483648 does not fit in an int32_t, so the division has to be done in a wider
  // type.
  Bytes lowest = Header(2, 0, -1, int32_t(0x80000000));
  Bytes cutHeader = Header(2, 0, 16, 16);
  // Leaves two of the four bytes of the row size; a field cut short is expected to count as 0.
  cutHeader.resize(18);
  const Case kCases[] = {
      {"rows bounded by the bytes left", rowsForged, true, 2, "header asks for 134217727 rows, 2 present"},
      {"bytes per row 0", noRowBytes, false, 1, "0 bytes per row"},
      {"negative sizes", negative, true, 0, "header asks for 2 rows, 0 present"},
      {"the lowest data size over -1", lowest, true, 0, "header asks for 2147483648 rows"},
      {"empty", Bytes(), false, 1, "0 bytes per row"},
      {"header cut in the row size", cutHeader, false, 1, "0 bytes per row"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    trov_test::LoggedOutput log;
    NM2Tune tune;
    // A row from before the read must be gone afterwards, whether the file yields rows, none at
    // all, or the idle tune.
    tune.Rows.push(NM2Datum());
    EXPECT_EQ(tune.ReadFromBytes(c.bytes.data(), c.bytes.size(), "t"), c.read);
    EXPECT_EQ(tune.Rows.size(), c.rows);
    EXPECT_EQ(log.Lines(c.log), 1) << log.Text();
    if (!c.read) {
      // The idle tune: one silent row, looping.
      EXPECT_TRUE(tune.bLoop);
      EXPECT_EQ(tune.Rows[0].Pulse1.Volume, 0.0f);
    }
  }
  // The cut row reads its missing words as zero.
  NM2Tune cut;
  cut.ReadFromBytes(rowsForged.data(), rowsForged.size(), "t");
  EXPECT_FLOAT_EQ(cut.Rows[1].Pulse1.Volume, 9.0f);
  EXPECT_FLOAT_EQ(cut.Rows[1].Pulse2.Volume, 0.0f);
  // The duty shows that the missing words were decoded as zero words; an untouched datum would
  // have 0 here.
  EXPECT_FLOAT_EQ(cut.Rows[1].Pulse2.Duty, 0.125f);
}

class NM2Files : public AudioTest {};

TEST_F(NM2Files, ATuneIsReadByNameAndAMissingOneIsTheIdleTune) {
  Bytes b = Header(2, 0, 16, 16);
  b.push_back(0);
  PutFloat(b, 0.0f);
  PutRow(b, Word(0, 60, 9, 2, 0), 0, Word(0, 36, 15, 0, 2));
  Write("theme.nm2", b);
  const NM2Tune theme("theme.nm2");
  ASSERT_EQ(theme.Rows.size(), 1u);
  EXPECT_FALSE(theme.bLoop);
  EXPECT_FLOAT_EQ(theme.Rows[0].Triangle.Volume, 15.0f);

  // Capturing starts after the good file was read, so the count covers the missing one alone.
  trov_test::LoggedOutput log;
  const NM2Tune missing("nowhere.nm2");
  EXPECT_EQ(log.Lines("\"nowhere.nm2\" is in no data source; playing silence"), 1);
  ASSERT_EQ(missing.Rows.size(), 1u);
  EXPECT_TRUE(missing.bLoop);
  EXPECT_EQ(missing.Rows[0].Pulse1.Volume, 0.0f);
}

TEST_F(NM2Files, EveryCutOfAFileReadsCleanly) {
  Bytes b = Header(2, 0, 16, 48);
  b.push_back(1);
  PutFloat(b, 1.5f);
  for (uint32_t r = 0; r < 3; ++r) PutRow(b, Word(0, 60 + r, 9, 2, 0), Word(0, 64, 5, 1, 0), 0, Word(0, 100, 3, 1, 3));
  // Runs from no bytes to the whole 77: 24 of header, the loop byte, the loop point and 48 of
  // rows.
  for (size_t n = 0; n <= b.size(); ++n) {
    SCOPED_TRACE(n);
    trov_test::LoggedOutput quiet;
    NM2Tune tune;
    tune.ReadFromBytes(b.data(), n, "cut");
    // Without its row size the file is no tune (the idle tune's one row);
    // cut inside the rest of its header it has no rows; then every row that
    // begins counts.
    const size_t rows = n < 20 ? 1 : (n < 29 ? 0 : std::min<size_t>(3, (n - 29 + 15) / 16));
    // For example n = 46 leaves 17 bytes after the first 29, and (17 + 15) / 16 gives 2 rows: one
    // whole, one with a single byte.
    EXPECT_EQ(tune.Rows.size(), rows);
  }
}

}  // namespace

/*
 * Checks the 32-bit Mersenne Twister generator against known sequences, then its saving,
 * restoring, copying and the distributions built on it. Words come from a block of 624 that is
 * regenerated when a draw finds the index at 0, so many tests choose draw counts on both sides of
 * a block's end. A generator can be rebuilt from seed, block count and index, or from a file
 * holding the block and index. Several tests run a twin with the same seed to see the raw word
 * behind a derived value.
 */
#include "engine/core/math/NMersenne.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

TEST(NMersenne, Seed5489FollowsTheReferenceSequence) {
  // Published MT19937 outputs for the default seed.
  const uint32_t kFirst[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u,
                             4161255391u, 3922919429u, 949333985u,  2715962298u, 1323567403u};
  NMersenne mt(5489);
  for (uint32_t expected : kFirst) EXPECT_EQ(mt.Extract(), expected);
  NMersenne again(5489);
  // Starting at 1 discards 9999 words, so the next draw is the 10000th.
  for (int i = 1; i < 10000; ++i) again.Extract();
  EXPECT_EQ(again.Extract(), 4123659995u);  // the 10000th output
}

TEST(NMersenne, MatchesTheStandardLibraryTwisterForOtherSeeds) {
  for (uint32_t seed : {0u, 1u, 0xFFFFFFFFu, 20261212u}) {
    SCOPED_TRACE(seed);
    NMersenne mt(seed);
    std::mt19937 reference(seed);
    // 3000 draws reach into the fifth block of 624, so regeneration from an already regenerated
    // block is covered too.
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(mt.Extract(), reference()) << "draw " << i;
  }
}

TEST(NMersenne, InitializersCountRegeneratedBlocksAndPosition) {
  NMersenne mt(42);
  struct Step {
    int draws, setCount, index;
  };
  // Cumulative draws; a draw at index 0 regenerates first.
  const Step kSteps[] = {{0, 0, 0}, {1, 1, 1}, {623, 1, 623}, {624, 1, 0}, {625, 2, 1},
                         {1248, 2, 0}, {1249, 3, 1}};
  int done = 0;
  for (const auto& s : kSteps) {
    // The counter carries over between steps, so each step draws only the difference. Draw 624
    // puts the index back to 0 without a new block; draw 625 makes it.
    for (; done < s.draws; ++done) mt.Extract();
    unsigned seed = 0;
    int setCount = -1, index = -1;
    mt.GetInitializers(seed, setCount, index);
    EXPECT_EQ(seed, 42u);
    EXPECT_EQ(setCount, s.setCount) << "after " << s.draws;
    EXPECT_EQ(index, s.index) << "after " << s.draws;
  }
  // Seeding again clears count and index as well, otherwise a later restore would replay blocks of
  // the old sequence.
  mt.Seed(7);
  unsigned seed = 0;
  int setCount = -1, index = -1;
  mt.GetInitializers(seed, setCount, index);
  EXPECT_EQ(seed, 7u);
  EXPECT_EQ(setCount, 0);
  EXPECT_EQ(index, 0);
}

TEST(NMersenne, RestoredGeneratorContinuesIdentically) {
  // The points surround the block ends. After 1249 draws the saved values are count 3 and index 1;
  // after 5000 they are count 9 and index 8.
  const int kPoints[] = {0, 1, 2, 311, 623, 624, 625, 1247, 1248, 1249, 5000};
  for (int point : kPoints) {
    SCOPED_TRACE(point);
    NMersenne original(12345);
    for (int i = 0; i < point; ++i) original.Extract();
    unsigned seed;
    int setCount, index;
    original.GetInitializers(seed, setCount, index);
    // The block itself is not passed, so it has to be regenerated from the seed once per counted
    // set; restoring takes longer the more blocks were used.
    NMersenne restored(seed, setCount, index);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(restored.Extract(), original.Extract()) << "draw " << i;
  }
  // GenerateNextSet counts like a draw-triggered regeneration.
  NMersenne stepped(99);
  stepped.GenerateNextSet();
  // Puts the position inside the new block. Left at 0, the next draw would regenerate first and
  // skip this block. The 700 draws below then run past its end.
  stepped.Index = 5;
  unsigned seed;
  int setCount, index;
  stepped.GetInitializers(seed, setCount, index);
  EXPECT_EQ(setCount, 1);
  NMersenne restored(seed, setCount, index);
  for (int i = 0; i < 700; ++i) ASSERT_EQ(restored.Extract(), stepped.Extract());
}

TEST(NMersenne, RestoreRejectsAnIndexOutsideTheBlock) {
  // 624 is one past the last word. A refused index becomes 0, and with a count of 0 the first draw
  // generates the first block, so the sequence starts from its beginning.
  for (int bad : {-1, 624, 100000}) {
    NMersenne restored(5489, 0, bad);
    EXPECT_EQ(restored.Index, 0);
    EXPECT_EQ(restored.Extract(), 3499211612u);
  }
  NMersenne negative(5489, -3, 0);
  EXPECT_EQ(negative.SetCount, 0);
  EXPECT_EQ(negative.Extract(), 3499211612u);
}

TEST(NMersenne, CopiesCarryTheWholeState) {
  NMersenne a(77);
  // 700 draws leave the source at index 76 of its second block, so a copy that took over the seed
  // alone would give different words.
  for (int i = 0; i < 700; ++i) a.Extract();
  NMersenne b(a);
  NMersenne c(1);
  c = a;
  for (int i = 0; i < 1000; ++i) {
    // The source draws first; if a copy shared its state, the copy would already have moved on and
    // return the next word.
    const uint32_t x = a.Extract();
    ASSERT_EQ(b.Extract(), x);
    ASSERT_EQ(c.Extract(), x);
  }
  EXPECT_EQ(c.InitialSeed, 77u);
  EXPECT_EQ(c.SetCount, a.SetCount);
}

TEST(NMersenne, IntegerDrawsStayInRangeWithRangeFirst) {
  NMersenne mt(2024);
  for (int i = 0; i < 1000; ++i) {
    // The first argument is the number of possible values and the second the lowest: (6, 10) gives
    // 10 to 15. A range of 1 or 0 leaves just the base.
    EXPECT_EQ(mt.GetRand(1, 17), 17);
    EXPECT_EQ(mt.GetRand(0, -4), -4);
  }
  int counts[6] = {};
  for (int i = 0; i < 60000; ++i) {
    const int v = mt.GetRand(6, 10);
    ASSERT_GE(v, 10);
    ASSERT_LE(v, 15);
    ++counts[v - 10];
  }
  // Chance alone moves a count by about 91 (one standard deviation), so 500 is a wide margin, and
  // the fixed seed makes the outcome repeatable.
  for (int n : counts) EXPECT_NEAR(n, 10000, 500);
  // The formula on a twin generator: base + (x + 0.5) / 2^32 * range, cut.
  NMersenne twin(2024);
  NMersenne drawn(2024);
  for (int i = 0; i < 100; ++i) {
    const double x = twin.Extract();
    // The cut comes before the base is added. A scaled value of 499.7 gives -500 + 499 = -1,
    // whereas adding first and cutting -0.3 would give 0.
    EXPECT_EQ(drawn.GetRand(1000, -500), -500 + int((x + 0.5) / 4294967296.0 * 1000));
  }
}

TEST(NMersenne, FloatDrawsScaleTheWordIntoTheirIntervals) {
  struct Case {
    const char* name;
    // A pointer to member lets one loop test the five draws, each on a fresh pair of generators.
    float (NMersenne::*draw)();
    double offset, scale;
  };
  // The offset decides the ends. Word 0 gives 0, 1/2^32 or 0.5/2^32; the largest word gives
  // exactly 1 with offset 1 or with the divisor 2^32 - 1.
  const Case kCases[] = {
      {"GetRand", &NMersenne::GetRand, 0.0, 1.0 / 4294967295.0},
      {"GetRand_1Inc", &NMersenne::GetRand_1Inc, 0.0, 1.0 / 4294967295.0},
      {"GetRand_1Exc", &NMersenne::GetRand_1Exc, 0.0, 1.0 / 4294967296.0},
      {"GetRand_0Exc", &NMersenne::GetRand_0Exc, 1.0, 1.0 / 4294967296.0},
      {"GetRand_01Exc", &NMersenne::GetRand_01Exc, 0.5, 1.0 / 4294967296.0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    NMersenne twin(31337), drawn(31337);
    for (int i = 0; i < 2000; ++i) {
      const double x = twin.Extract();
      const float f = (drawn.*c.draw)();
      EXPECT_NEAR(f, (x + c.offset) * c.scale, 1e-7);
      EXPECT_GE(f, 0.0f);
      // 1 is accepted for the draws with an open upper end too: a float cannot hold 1 - 2^-32, and
      // the nearest float is 1.
      EXPECT_LE(f, 1.0f);
    }
  }
}

TEST(NMersenne, NormalDrawsHaveTheGivenMeanAndSpread) {
  NMersenne mt(555);
  double sum = 0, sumSquares = 0;
  const int kDraws = 100000;
  for (int i = 0; i < kDraws; ++i) {
    const float v = mt.GetRandomNormal(10.0f, 6.0f, true);
    // With clamping on, the limits are the mean plus and minus half the spread, 10 - 3 and 10 + 3,
    // which is three standard deviations each way.
    ASSERT_GE(v, 7.0f);
    ASSERT_LE(v, 13.0f);
    sum += v;
    sumSquares += double(v) * v;
  }
  const double mean = sum / kDraws;
  // The deviation is the root of the mean square minus the squared mean. The sums are doubles,
  // since a float total over 100000 draws would lose the small differences this depends on.
  const double deviation = std::sqrt(sumSquares / kDraws - mean * mean);
  EXPECT_NEAR(mean, 10.0, 0.02);
  EXPECT_NEAR(deviation, 1.0, 0.02);  // spread / 6, barely touched by the clamp

  // Two words per draw.
  NMersenne a(8), b(8);
  a.GetRandomNormal(0, 1, false);
  b.Extract();
  b.Extract();
  // Both generators must now stand at the third word; a draw that used a different number of words
  // would shift what follows it.
  EXPECT_EQ(a.Extract(), b.Extract());
}

TEST(NMersenne, StateFileIsLittleEndianWordsAndRoundTrips) {
  NMersenne mt(5489);
  for (int i = 0; i < 100; ++i) mt.Extract();
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(mt.WriteToFile(file));
  // 624 words of 4 bytes take 2496 bytes, and the index takes the last 4.
  ASSERT_EQ(std::ftell(file), 2500);
  std::rewind(file);
  std::vector<unsigned char> image(2500);
  ASSERT_EQ(std::fread(image.data(), 1, image.size(), file), image.size());
  // The bytes are compared by shifting, lowest first, so the check does not depend on the
  // machine's own byte order.
  for (int b = 0; b < 4; ++b) EXPECT_EQ(image[b], (mt.State[0] >> (8 * b)) & 0xFF);
  const unsigned char kIndex[4] = {100, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(&image[2496], kIndex, 4));

  NMersenne loaded(1);
  std::rewind(file);
  ASSERT_TRUE(loaded.ReadFromFile(file));
  std::fclose(file);
  // The file holds the block and index only: seed and count stay.
  EXPECT_EQ(loaded.InitialSeed, 1u);
  // 2000 draws pass several block ends, which shows that the block and index are enough to
  // continue, though the seed still reads 1.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(loaded.Extract(), mt.Extract());
}

TEST(NMersenne, DamagedStateFileLeavesTheGeneratorUnchanged) {
  NMersenne source(5489);
  FILE* full = std::tmpfile();
  ASSERT_NE(full, nullptr);
  ASSERT_TRUE(source.WriteToFile(full));
  std::rewind(full);
  std::vector<unsigned char> image(2500);
  ASSERT_EQ(std::fread(image.data(), 1, image.size(), full), image.size());
  std::fclose(full);

  auto loadInto = [](NMersenne& mt, const std::vector<unsigned char>& bytes) {
    FILE* f = std::tmpfile();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    // A stream must be repositioned between writing and reading, and the read has to start at byte
    // 0.
    std::rewind(f);
    const bool ok = mt.ReadFromFile(f);
    std::fclose(f);
    return ok;
  };
  // Takes its generator by value, so the check does not advance the caller's. 700 draws cover the
  // first block and part of the second, where a changed state word or index would show.
  auto unchanged = [](NMersenne mt) {
    NMersenne reference(9);
    for (int i = 0; i < 700; ++i)
      if (mt.Extract() != reference.Extract()) return false;
    return true;
  };
  // Each shorter length is tried, from 0 to 2499. Cuts from 2496 on hold the whole block but not
  // the whole index, so the block may not be taken over before the index has been read.
  for (size_t cut = 0; cut < image.size(); ++cut) {
    SCOPED_TRACE(cut);
    NMersenne mt(9);
    EXPECT_FALSE(loadInto(mt, std::vector<unsigned char>(image.begin(), image.begin() + cut)));
    EXPECT_TRUE(unchanged(mt));
  }
  // 624 is just past the block; the other two are -1 and the smallest int when read as signed, so
  // a check against the upper limit alone would let them through.
  for (uint32_t forged : {624u, 0xFFFFFFFFu, 0x80000000u}) {
    SCOPED_TRACE(forged);
    std::vector<unsigned char> bad = image;
    for (int b = 0; b < 4; ++b) bad[2496 + b] = (forged >> (8 * b)) & 0xFF;
    NMersenne mt(9);
    EXPECT_FALSE(loadInto(mt, bad));
    EXPECT_TRUE(unchanged(mt));
  }
  NMersenne mt(9);
  EXPECT_FALSE(mt.ReadFromFile(nullptr));
  EXPECT_FALSE(mt.WriteToFile(nullptr));
}

/*
 * Checks that NRunningAverage divides by its full window size, drops the oldest sample once full,
 * and tolerates a window of zero.
 */
#include "engine/core/math/NRunningAverage.h"

#include <gtest/gtest.h>

TEST(NRunningAverage, DividesByTheWholeWindowAndReplacesTheOldestSample) {
  NRunningAverage avg(4);
  EXPECT_FLOAT_EQ(avg.GetAverage(), 0.0f);
  avg.AddSample(1.0f);
  avg.AddSample(3.0f);
  EXPECT_FLOAT_EQ(avg.GetAverage(), 1.0f);  // two empty slots count as zeros
  // Four samples fill the window, pushing out both 1 and 3.
  for (int i = 0; i < 4; ++i) {
    avg.AddSample(2.0f);
  }
  EXPECT_FLOAT_EQ(avg.GetAverage(), 2.0f);
  // (2 + 2 + 2 + 6) / 4 = 3.
  avg.AddSample(6.0f);  // replaces the oldest 2
  EXPECT_FLOAT_EQ(avg.GetAverage(), 3.0f);
}

TEST(NRunningAverage, WindowOfOneFollowsTheLatestSample) {
  NRunningAverage avg(1);
  avg.AddSample(5.0f);
  EXPECT_FLOAT_EQ(avg.GetAverage(), 5.0f);
  avg.AddSample(-1.5f);
  EXPECT_FLOAT_EQ(avg.GetAverage(), -1.5f);
}

TEST(NRunningAverage, EmptyWindowIgnoresSamples) {
  NRunningAverage avg(0);
  avg.AddSample(1.0f);
  EXPECT_FLOAT_EQ(avg.GetAverage(), 0.0f);
}

#include "engine/core/NTimer.h"

#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

#include <cstdint>

using trov_test::FakeClock;

TEST(NTimer, AbsoluteTimeAndDeltaFollowUpdatesOnly) {
  FakeClock clock(1000000);
  NTimer t;
  ASSERT_TRUE(t.init());
  EXPECT_FLOAT_EQ(t.getAbsoluteTime(), 0.0f);

  clock.advanceSeconds(0.25);
  EXPECT_FLOAT_EQ(t.getAbsoluteTime(), 0.0f);  // not moved until the next update
  t.update();
  EXPECT_FLOAT_EQ(t.getAbsoluteTime(), 0.25f);
  EXPECT_DOUBLE_EQ(t.Delta, 0.25);

  clock.advanceSeconds(0.5);
  t.update();
  EXPECT_FLOAT_EQ(t.getAbsoluteTime(), 0.75f);
  EXPECT_DOUBLE_EQ(t.Delta, 0.5);

  // init restarts the clock.
  ASSERT_TRUE(t.init());
  EXPECT_FLOAT_EQ(t.getAbsoluteTime(), 0.0f);
}

TEST(NTimer, CounterWrapAroundStillGivesThePositiveDifference) {
  FakeClock clock(1000, UINT64_MAX - 9);
  NTimer t;
  t.init();
  clock.advanceCounts(20);  // wraps past zero
  t.update();
  EXPECT_DOUBLE_EQ(t.Delta, 0.020);
  EXPECT_FLOAT_EQ(t.getAbsoluteTime(), 0.020f);
}

TEST(NTimer, PauseFreezesDeltaAndIsTakenOutOfTheAbsoluteTimeWhenItEnds) {
  FakeClock clock(1000);
  NTimer t;
  t.init();
  clock.advanceCounts(1000);
  t.update();
  ASSERT_FLOAT_EQ(t.getAbsoluteTime(), 1.0f);

  t.pause();
  EXPECT_TRUE(t.IsPaused());
  clock.advanceCounts(16);
  t.update();
  EXPECT_DOUBLE_EQ(t.Delta, 0.0);
  clock.advanceCounts(16);
  t.update();
  EXPECT_DOUBLE_EQ(t.Delta, 0.0);
  // While paused the absolute time still rises with each update.
  EXPECT_FLOAT_EQ(t.getAbsoluteTime(), 1.032f);

  t.pause();  // resumes
  EXPECT_FALSE(t.IsPaused());
  EXPECT_FLOAT_EQ(t.getAbsoluteTime(), 1.0f);
  clock.advanceCounts(10);
  t.update();
  EXPECT_DOUBLE_EQ(t.Delta, 0.010);
  EXPECT_FLOAT_EQ(t.getAbsoluteTime(), 1.010f);
}

TEST(NTimer, ExplicitPauseInTheCurrentStateChangesNothing) {
  FakeClock clock(1000);
  NTimer t;
  t.init();
  clock.advanceCounts(100);
  t.update();

  t.pause(false);  // already running: no resume from a pause that never began
  EXPECT_FALSE(t.IsPaused());
  EXPECT_FLOAT_EQ(t.getAbsoluteTime(), 0.1f);

  t.pause(true);
  clock.advanceCounts(50);
  t.pause(true);  // a second pause must not move the first one's start
  clock.advanceCounts(50);
  t.pause(false);
  t.update();
  // All 100 paused counts come out; the absolute time stays where the pause began.
  EXPECT_FLOAT_EQ(t.getAbsoluteTime(), 0.1f);
}

TEST(NTimer, EngineClockIsTheGlobalObjectAndRunsOnTheRealCounter) {
  EXPECT_EQ(gTimer, &gTimerObj);
  NTimer t;
  ASSERT_TRUE(t.init());
  t.update();
  EXPECT_GE(t.Delta, 0.0);
  EXPECT_GE(t.getAbsoluteTime(), 0.0f);
}

/*
 * Feeds made-up frames to NGameSteps and checks both the plan it returns and the carry it leaves
 * for the next frame. The main table holds runs of frames: a fresh row sets up the state and the
 * rows after it build on what PlanSteps wrote into the carry, so the row order matters. For each
 * row the test works out the engine delta, holds it at zero while the throttle is on, plans the
 * steps and compares the results. Two smaller tests cover an extreme quotient and the render time.
 */
#include "engine/app/NGameSteps.h"

#include <gtest/gtest.h>

namespace {

// One frame of a run. A row marked fresh starts a new run (carry and throttle
// reset, the accumulator preset); the others continue from the row above.
struct Frame {
  const char* what;
  bool fresh;
  // Read at a fresh row and ignored elsewhere, where the accumulator left by the row above counts.
  float presetAccumulator;
  bool throttleReleased;  // state at a fresh row
  // Clock and settings.
  float raw, absolute, averageFPS;
  // A fixedEngine above 0 takes the place of raw, and a maxGame of 0 means no limit. The clamp
  // comes before timeScale and slowMotion: 0.5 becomes 0.1, then 0.1 * 0.5 * 0.5 = 0.025, while
  // scaling first would give 0.125 and then 0.1.
  float fixedEngine, maxGame, timeScale, slowMotion, fixedGame;
  bool paused;
  int recorderMode;
  float recorderStep;
  // Expected.
  float engineDelta, gameDelta, stepSize;
  int stepCount;
  // gameClock is the running total of gameDelta within a run; it moves even in a frame that runs
  // no step.
  float accumulator, interpolation, gameClock;
};

constexpr float kMax = 0.1f;       // MinGameFPS 10
// A power of two, so halves and small multiples of the step are exact in float.
constexpr float kFixed = 0.0625f;  // FixedGameFPS 16

// The stall row shows the arithmetic: raw 2.0 is clamped to 0.1, the preset 0.05 makes it 0.15,
// which holds two steps of 0.0625 and leaves 0.025, and 0.025 / 0.0625 = 0.4 is the interpolation.
// A game delta of 0 still plans one step, of size 0, and keeps the leftover.
const Frame kFrames[] = {
    // what                               fresh  acc   rel   raw        abs  fps   fEng   max   ts    slo  fGame   pause rec rStep      eng        game       size     n  acc        interp clock
    {"variable step",                     true,  0,    true, 0.016f,    9,   60,   0,     kMax, 1,    1,   0,      false, 0, 0,        0.016f,    0.016f,    0.016f,  1, 0,         1,     0.016f},
    {"variable clamp at MinGameFPS",      true,  0,    true, 0.5f,      9,   60,   0,     kMax, 1,    1,   0,      false, 0, 0,        0.5f,      0.1f,      0.1f,    1, 0,         1,     0.1f},
    {"clamp, then scale and slow motion", true,  0,    true, 0.5f,      9,   60,   0,     kMax, 0.5f, 0.5f, 0,     false, 0, 0,        0.5f,      0.025f,    0.025f,  1, 0,         1,     0.025f},
    {"no limit at MinGameFPS 0",          true,  0,    true, 0.5f,      9,   60,   0,     0,    1,    1,   0,      false, 0, 0,        0.5f,      0.5f,      0.5f,    1, 0,         1,     0.5f},
    {"fixed: one step and a half",        true,  0,    true, 0.09375f,  9,   60,   0,     kMax, 1,    1,   kFixed, false, 0, 0,        0.09375f,  0.09375f,  kFixed,  1, 0.03125f,  0.5f,  0.09375f},
    {"fixed: the next frame takes two",   false, 0,    true, 0.09375f,  9,   60,   0,     kMax, 1,    1,   kFixed, false, 0, 0,        0.09375f,  0.09375f,  kFixed,  2, 0,         0,     0.1875f},
    {"fixed: half a step runs none",      true,  0,    true, 0.03125f,  9,   60,   0,     kMax, 1,    1,   kFixed, false, 0, 0,        0.03125f,  0.03125f,  kFixed,  0, 0.03125f,  0.5f,  0.03125f},
    {"fixed: the other half runs one",    false, 0,    true, 0.03125f,  9,   60,   0,     kMax, 1,    1,   kFixed, false, 0, 0,        0.03125f,  0.03125f,  kFixed,  1, 0,         0,     0.0625f},
    {"fixed: a stall is clamped",         true,  0.05f, true, 2.0f,     9,   60,   0,     kMax, 1,    1,   kFixed, false, 0, 0,        2.0f,      0.1f,      kFixed,  2, 0.025f,    0.4f,  0.1f},
    {"fixed: time scale 0 steps once",    true,  0.03125f, true, 0.03125f, 9, 60, 0,     kMax, 0,    1,   kFixed, false, 0, 0,        0.03125f,  0,         0,       1, 0.03125f,  0.5f,  0},
    {"fixed: slow motion 0 steps once",   false, 0,    true, 0.03125f,  9,   60,   0,     kMax, 1,    0,   kFixed, false, 0, 0,        0.03125f,  0,         0,       1, 0.03125f,  0.5f,  0},
    {"paused keeps the leftover",         true,  0.03125f, true, 0.03125f, 9, 60, 0,     kMax, 1,    1,   kFixed, true,  0, 0,        0.03125f,  0,         0,       1, 0.03125f,  0,     0},
    {"unpaused the leftover counts",      false, 0,    true, 0.03125f,  9,   60,   0,     kMax, 1,    1,   kFixed, false, 0, 0,        0.03125f,  0.03125f,  kFixed,  1, 0,         0,     0.03125f},
    {"recorder lead-in: one empty step",  true,  0.01f, true, 0.02f,    9,   60,   0,     kMax, 1,    1,   kFixed, false, 2, 0,        0.02f,     0.02f,     0,       1, 0.01f,     0,     0.02f},
    {"recorder steps win over fixed",     false, 0,    true, 0.0290625f, 9,  60,   0,     kMax, 1,    1,   kFixed, false, 2, 0.015625f, 0.0290625f, 0.0290625f, 0.015625f, 2, 0.0078125f, 0.5f, 0.0490625f},
    {"fixed engine step replaces the clock", true, 0,  true, 0.5f,      9,   60,   0.02f, kMax, 1,    1,   0,      false, 0, 0,        0.02f,     0.02f,     0.02f,   1, 0,         1,     0.02f},
    {"throttled: slow frames",            true,  0,    false, 0.2f,     1,   5,    0,     kMax, 1,    1,   0,      false, 0, 0,        0,         0,         0,       1, 0,         1,     0},
    {"throttled: fast but not steady",    false, 0,    false, 0.05f,    1,   5,    0,     kMax, 1,    1,   0,      false, 0, 0,        0,         0,         0,       1, 0,         1,     0},
    {"throttled: fixed steps step once",  true,  0,    false, 0.2f,     1,   5,    0.02f, kMax, 1,    1,   kFixed, false, 0, 0,        0,         0,         0,       1, 0,         0,     0},
    {"released: fast and steady",         true,  0,    false, 0.05f,    1,   20,   0,     kMax, 1,    1,   0,      false, 0, 0,        0.05f,     0.05f,     0.05f,   1, 0,         1,     0.05f},
    {"released: five seconds passed",     true,  0,    false, 0.5f,     5.5f, 2,   0,     kMax, 1,    1,   0,      false, 0, 0,        0.5f,      0.1f,      0.1f,    1, 0,         1,     0.1f},
    {"not released at exactly 5 s",       true,  0,    false, 0.1f,     5,   10,   0,     kMax, 1,    1,   0,      false, 0, 0,        0,         0,         0,       1, 0,         1,     0},
};

TEST(GameSteps, EveryFrameModeFromOneTable) {
  NStepCarry carry;
  bool released = true;
  float engineTime = 0;
  for (const Frame& f : kFrames) {
    SCOPED_TRACE(f.what);
    if (f.fresh) {
      carry = NStepCarry();
      carry.accumulator = f.presetAccumulator;
      released = f.throttleReleased;
      engineTime = 0;
    }
    // The order of the game object's upkeep.
    float engineDelta = NGameSteps::EngineDelta(f.raw, f.fixedEngine);
    // Once released, the throttle stays off for the rest of the run. The frame that releases it
    // keeps its delta: raw 0.05 at 20 fps expects 0.05, not 0.
    if (!released) {
      // Decided on the raw time, not on the engine delta. A raw 0.05 holds at 5 fps and releases
      // at 20; an absolute time of 5.5 releases even a slow frame.
      if (NGameSteps::ThrottleReleases(f.raw, f.absolute, f.averageFPS))
        released = true;
      else
        engineDelta = 0;
    }
    NStepInputs in;
    in.engineDelta = engineDelta;
    // Passed beside the delta, but it must not bring back a throttled frame: with a fixed step of
    // 0.02 and a delta of 0 the plan still reports 0.
    in.fixedEngineDelta = f.fixedEngine;
    in.paused = f.paused;
    in.maxGameDelta = f.maxGame;
    in.timeScale = f.timeScale;
    in.slowMotion = f.slowMotion;
    in.fixedGameDelta = f.fixedGame;
    in.recorderMode = f.recorderMode;
    in.recorderStep = f.recorderStep;
    const NStepPlan plan = NGameSteps::PlanSteps(in, carry);
    // The expected engine time is summed here from the unclamped, unscaled delta, so a stall of
    // 0.5 adds 0.5 to it but 0.1 to the game clock.
    engineTime += engineDelta;
    EXPECT_FLOAT_EQ(plan.engineDelta, f.engineDelta);
    EXPECT_FLOAT_EQ(plan.gameDelta, f.gameDelta);
    EXPECT_FLOAT_EQ(plan.stepSize, f.stepSize);
    EXPECT_EQ(plan.stepCount, f.stepCount);
    // An absolute tolerance, because a small leftover keeps the rounding error of the larger
    // numbers it was subtracted from.
    EXPECT_NEAR(carry.accumulator, f.accumulator, 1e-6);
    // Wider than for the accumulator: dividing by a step of 0.0625 makes an error in the leftover
    // 16 times larger.
    EXPECT_NEAR(carry.interpolation, f.interpolation, 1e-5);
    EXPECT_NEAR(carry.gameClock, f.gameClock, 1e-6);
    EXPECT_FLOAT_EQ(carry.engineTime, engineTime);
  }
}

TEST(GameSteps, ATinyStepCannotHangTheDivision) {
  NStepCarry carry;
  // At this size a float cannot register the loss of 1e-6, so taking off one step at a time would
  // never end, and the quotient of about 1e36 fits no int.
  carry.accumulator = 1e30f;
  NStepInputs in;
  in.engineDelta = 0.01f;
  in.fixedGameDelta = 1e-6f;
  const NStepPlan plan = NGameSteps::PlanSteps(in, carry);
  EXPECT_EQ(plan.stepCount, 0);
  // The leftover is dropped, not kept, or the next frame would meet the same quotient again.
  EXPECT_EQ(carry.accumulator, 0);
}

TEST(GameSteps, RenderTimeFollowsTheStepInForce) {
  struct Case {
    int recorderMode;
    float recorderStep, fixedGame, expected;
  };
  // The interpolation of 0.5 is multiplied by the step in force and added to the game time: 2 +
  // 0.5 * 0.0625 = 2.03125, and with the recorder's step 2 + 0.5 * 0.015625 = 2.0078125.
  const Case kCases[] = {
      {0, 0, 0, 2.0f},                 // variable: the game time
      {0, 0, 0.0625f, 2.03125f},       // fixed: plus half a step
      {1, 0.015625f, 0.0625f, 2.0078125f},  // the recorder's step wins
  };
  for (const Case& c : kCases)
    EXPECT_FLOAT_EQ(NGameSteps::RenderTime(2.0f, 0.5f, c.recorderMode, c.recorderStep, c.fixedGame), c.expected);
}

}  // namespace

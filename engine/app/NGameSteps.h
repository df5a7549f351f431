#pragma once
// The arithmetic of one frame's timing, kept free of the game object so every
// mode can be checked from a table: the engine delta, the start-up throttle,
// and how the frame's time is cut into game steps (paused, recorder-driven,
// fixed with an accumulator and interpolation fraction, or one variable step).

#include <cstdint>

// What the game object knows when it plans a frame.
struct NStepInputs {
  float engineDelta = 0;       // after the throttle
  float fixedEngineDelta = 0;  // 0: the engine follows the clock
  bool paused = false;
  float maxGameDelta = 0;  // 0: no limit
  float timeScale = 1;
  float slowMotion = 1;
  int32_t recorderMode = 0;  // 0 off, 1 recording, 2 playing
  float recorderStep = 0;    // the recorder's step, 0 during its lead-in
  float fixedGameDelta = 0;  // 0: one variable step
};

// Carried from frame to frame.
struct NStepCarry {
  float engineTime = 0;
  float gameClock = 0;
  float accumulator = 0;
  float interpolation = 0;
};

struct NStepPlan {
  float engineDelta = 0;
  float gameDelta = 0;
  float stepSize = 0;
  int32_t stepCount = 0;
};

namespace NGameSteps {

// The fixed engine step when there is one, else the clock's delta.
float EngineDelta(float rawDelta, float fixedEngineDelta);

// Whether the start-up throttle lets time pass from this frame on: frames are
// fast (raw delta below 0.1 s) and steady (average above 10 per second), or
// 5 s have gone by.
bool ThrottleReleases(float rawDelta, float absoluteTime, float averageFPS);

// Advances the engine time and game clock and cuts the frame into steps.
NStepPlan PlanSteps(const NStepInputs& in, NStepCarry& carry);

// Where drawing stands: the game time plus the fraction of the step in force.
float RenderTime(float gameTime, float interpolation, int32_t recorderMode, float recorderStep,
                 float fixedGameDelta);

}  // namespace NGameSteps

/*
 * Turns a frame's time into a number of equal game steps. PlanSteps limits and scales the delta,
 * then cuts it up by mode; time that fills no whole step waits in NStepCarry, which the caller
 * must pass back next frame. RenderTime uses the leftover fraction to place drawing between steps.
 */
#include "engine/app/NGameSteps.h"

namespace NGameSteps {

float EngineDelta(float rawDelta, float fixedEngineDelta) {
  return fixedEngineDelta > 0 ? fixedEngineDelta : rawDelta;
}

bool ThrottleReleases(float rawDelta, float absoluteTime, float averageFPS) {
  return (rawDelta < 0.1f && averageFPS > 10.0f) || absoluteTime > 5.0f;
}

namespace {
// Whole steps out of the accumulator. A step too small to change the
// accumulator any more would never end the loop: the rest is dropped.
void DivideSteps(float step, float gameDelta, NStepCarry& carry, NStepPlan& plan) {
  int32_t count = 0;
  // With a step of 0.25 and 0.625 stored, two steps run, 0.125 stays and the interpolation is 0.5.
  while (carry.accumulator >= step) {
    const float next = carry.accumulator - step;
    if (next == carry.accumulator) {
      carry.accumulator = 0;
      break;
    }
    carry.accumulator = next;
    ++count;
  }
  carry.interpolation = carry.accumulator / step;
  plan.stepSize = step;
  plan.stepCount = count;
  // While game time stands still the game still steps once per frame.
  if (count == 0 && gameDelta <= 0) {
    plan.stepSize = 0;
    plan.stepCount = 1;
  }
}
}  // namespace

NStepPlan PlanSteps(const NStepInputs& in, NStepCarry& carry) {
  NStepPlan plan;
  plan.engineDelta = in.engineDelta;
  carry.engineTime += plan.engineDelta;
  if (in.fixedEngineDelta > 0 && plan.engineDelta > 0) plan.engineDelta = in.fixedEngineDelta;

  // Returns before the game clock and accumulator are touched, so a pause neither loses nor adds
  // game time.
  if (in.paused) {
    plan.gameDelta = 0;
    plan.stepSize = 0;
    plan.stepCount = 1;
    return plan;
  }

  float delta = plan.engineDelta;
  // The limit applies before the scales, so a time scale of 2 can still yield twice maxGameDelta.
  if (in.maxGameDelta > 0 && in.maxGameDelta < delta) delta = in.maxGameDelta;
  delta *= in.timeScale;
  delta *= in.slowMotion;
  plan.gameDelta = delta;
  carry.gameClock += delta;

  if (in.recorderMode != 0) {
    const float before = carry.accumulator;
    carry.accumulator += delta;
    if (in.recorderStep > 0) {
      DivideSteps(in.recorderStep, delta, carry, plan);
    } else {
      plan.stepSize = 0;
      plan.stepCount = 1;
      // Takes this frame's delta back out, so the lead-in leaves no backlog of steps.
      carry.accumulator = before > 0 ? before : 0;
      carry.interpolation = 0;
    }
  } else if (in.fixedGameDelta > 0) {
    carry.accumulator += delta;
    DivideSteps(in.fixedGameDelta, delta, carry, plan);
  } else {
    plan.stepSize = delta;
    plan.stepCount = 1;
    carry.accumulator = 0;
    carry.interpolation = 1;
  }
  return plan;
}

float RenderTime(float gameTime, float interpolation, int32_t recorderMode, float recorderStep,
                 float fixedGameDelta) {
  if (recorderMode != 0) return gameTime + interpolation * recorderStep;
  if (fixedGameDelta > 0) return gameTime + interpolation * fixedGameDelta;
  return gameTime;
}

}  // namespace NGameSteps

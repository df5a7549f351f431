/*
 * Runs one frame: upkeep reads the timer, plans the game steps and serves input, audio, menus and
 * other engine-rate work, then runFrame plays the planned steps and draws once. upkeep has to come
 * first, because stepCount, gameStepSize and interpolationFraction are set there and read
 * afterwards. Open menus or an open console reach the step planning through GamePaused, and the
 * frame-rate ring supplies the average that helps decide when startup throttling ends.
 */
#include "engine/app/NBaseGame.h"

#include "engine/app/NAppInternal.h"
#include "engine/app/NAppServices.h"
#include "engine/app/NHTTP.h"
#include "engine/app/NSteamworks.h"
#include "engine/core/NText.h"
#include "engine/core/NTimer.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/entity/NTickable.h"

// One frame of the loop run drives: timing and the game steps, the engine,
// game and render work, drawing, the frame-rate rings and pausing.

void NBaseGame::runFrame() {
  upkeep();
  if (shouldUpdate()) {
    for (int i = 0; i < stepCount; ++i) {
      // Time moves before the step runs, so a step sees the time at its end: from 1.0 with a step
      // size of 0.02, two steps see 1.02 and 1.04. With stepCount 0 no step runs, but the frame is
      // still drawn.
      gameTime += gameStepSize;
      update_game();
    }
    const int32_t recorderMode = NAppServices::GetRecorderMode ? NAppServices::GetRecorderMode() : 0;
    const float recorderStep =
        NAppServices::GetRecorderFixedDelta ? NAppServices::GetRecorderFixedDelta() : 0;
    // Worked out after the loop because it needs gameTime as the last step left it.
    renderTime =
        NGameSteps::RenderTime(gameTime, interpolationFraction, recorderMode, recorderStep, fixedGameDelta);
    update_engine();
    FollowWindowSize();
    update_render();
    prerender();
    render();
    postrender();
  }
  // Outside the shouldUpdate test, so cached text and key presses are handed on even in a frame
  // that updates and draws nothing.
  DispatchCachedSDLEvents();
}

// ---- Frame work ----

void NBaseGame::upkeep() {
  gTimer->update();
  absoluteTime = gTimer->getAbsoluteTime();
  rawFrameDelta = float(gTimer->Delta);

  float delta = NGameSteps::EngineDelta(rawFrameDelta, fixedEngineDelta);
  // May set delta to zero, so it has to run before delta is copied into the planning inputs.
  DoStartupThrottling(delta);

  NStepInputs in;
  in.engineDelta = delta;
  in.fixedEngineDelta = fixedEngineDelta;
  in.paused = GamePaused();
  in.maxGameDelta = maxGameDelta;
  in.timeScale = timeScale;
  in.slowMotion = slowMotion;
  in.recorderMode = NAppServices::GetRecorderMode ? NAppServices::GetRecorderMode() : 0;
  in.recorderStep = NAppServices::GetRecorderFixedDelta ? NAppServices::GetRecorderFixedDelta() : 0;
  in.fixedGameDelta = fixedGameDelta;
  // Values that last from frame to frame go in through carry and are copied back after planning; a
  // member left out of the copying back would stay at its old value.
  NStepCarry carry;
  carry.engineTime = engineTime;
  carry.gameClock = gameClock;
  carry.accumulator = stepAccumulator;
  carry.interpolation = interpolationFraction;
  const NStepPlan plan = NGameSteps::PlanSteps(in, carry);
  engineTime = carry.engineTime;
  gameClock = carry.gameClock;
  stepAccumulator = carry.accumulator;
  interpolationFraction = carry.interpolation;
  engineDelta = plan.engineDelta;
  gameDelta = plan.gameDelta;
  gameStepSize = plan.stepSize;
  stepCount = plan.stepCount;

  if (NAppServices::PollInput)
    NAppServices::PollInput(engineDelta,
                            NAppServices::GetHighLevelDevice ? NAppServices::GetHighLevelDevice() : 0);
  // A press made after the key that opens a menu or the console over play,
  // in the same frame, is for what opens: play's steps read the keys as
  // they stood at that key's press, and the later changes reach the next
  // poll. The menu still takes every press of the frame in its place.
  if (!GamePaused() && NAppServices::KeepKeysAsOfPress)
    if (const int32_t place = FirstPressOpeningOverPlay(); place > 0) NAppServices::KeepKeysAsOfPress(place);
  if (NAppServices::TickControls) NAppServices::TickControls(engineDelta, engineTime, kTickMaskEngine);
  NStringMgr::GetInstance()->update();
  // Replies of finished HTTP requests are acted on here, on the main thread.
  NHTTPMgr::DispatchMainThreadQueue();
  if (NAppServices::UpdateAudio) NAppServices::UpdateAudio();
  // Engine-masked work runs once per frame on engine time, even when no game step is planned;
  // update_game does the game-masked work once per step.
  NTickableManager::GetInstance()->Tick(engineDelta, kTickMaskEngine);
  NSubroutineMgr::GetInstance()->Update(engineTime, engineDelta, kTickMaskEngine);
  if (NAppServices::UpdateMenus) NAppServices::UpdateMenus(engineTime);
  NSteamworks::GetInstance()->Tick();
}

// Gives the earliest positive place, or 0 when neither the pause menu nor the console reports one.
// Places 3 and 2 give 2; places 0 and 5 give 5.
int32_t NBaseGame::FirstPressOpeningOverPlay() {
  int32_t first = 0;
  for (int32_t (*opening)() : {NAppServices::PauseMenuOpeningPress, NAppServices::ConsoleOpeningPress}) {
    const int32_t place = opening ? opening() : 0;
    if (place > 0 && (first == 0 || place < first)) first = place;
  }
  return first;
}

// Holds the engine delta at zero until ThrottleReleases agrees. The frame that releases it keeps
// its own delta, and throttling does not return while throttlingReleased stays set.
void NBaseGame::DoStartupThrottling(float& delta) {
  if (throttlingReleased) return;
  const float average = GetAverageFPS();
  if (!NGameSteps::ThrottleReleases(rawFrameDelta, absoluteTime, average)) {
    delta = 0;
    return;
  }
  // The limits 0.1, 5 and 10 only choose the words logged here; the decision was already made by
  // ThrottleReleases.
  NAppLog(
      "#### Startup throttling threshold reached.\r\n####     True delta: %f (%s)\r\n####     True absolute: "
      "%f "
      "(%s)\r\n####     Average FPS: %f (%s)",
      double(rawFrameDelta), rawFrameDelta < 0.1f ? "MET" : "not met", double(absoluteTime),
      absoluteTime > 5.0f ? "MET" : "not met", double(average), average > 10.0f ? "MET" : "not met");
  throttlingReleased = true;
  OnStartupThrottlingDisabled();
}

void NBaseGame::update_game() {
  if (NAppServices::TickControls) NAppServices::TickControls(gameStepSize, gameTime, kTickMaskGame);
  NTickableManager::GetInstance()->Tick(gameStepSize, kTickMaskGame);
  NSubroutineMgr::GetInstance()->Update(gameTime, gameStepSize, kTickMaskGame);
  // Swept after the ticks and subroutines, so an entity marked deleted during them stays listed
  // until they finish and is gone before the next step.
  SweepDeletedEntities();
  if (GameWantsDebugCameraMovement()) DoDebugCameraMovement();
}

// Runs once per frame with the whole frame's gameDelta, however many steps were played.
void NBaseGame::update_render() {
  NTickableManager::GetInstance()->Tick(gameDelta, kTickMaskRender);
  NSubroutineMgr::GetInstance()->Update(gameClock, gameDelta, kTickMaskRender);
}

void NBaseGame::render() {
  if (NCore::WantsToQuit) return;
  if (NAppServices::DeviceLost && NAppServices::DeviceLost()) {
    NAppLogFile("### Resetting due to inability to render due to lost device");
    // Nothing is drawn in the frame that resets the renderer; the next call checks the device
    // again.
    ResetRenderer();
    return;
  }
  static const NHashedString video = NAppName("Video");
  const bool delayPresentation = NAppReadBool(video, "DelayPresentation");
  ChooseFinalTarget();
  if (NAppServices::RenderFrame) NAppServices::RenderFrame(delayPresentation);
}

// ---- Rings ----

void NBaseGame::TickFrameTimes() {
  // A delta of zero or less has no usable rate, so the ring keeps its place.
  if (!frameTimes || rawFrameDelta <= 0) return;
  const int n = GetNumFrameTimes() > 0 ? GetNumFrameTimes() : 1;
  // The sum is kept up to date by taking out the value being overwritten and adding the new one.
  // If a slot holding 60 is replaced after a 0.02 second frame, the rate is 50 and the sum falls
  // by 10.
  frameTimeSum -= frameTimes[frameTimeIndex];
  frameTimes[frameTimeIndex] = 1.0f / rawFrameDelta;
  frameTimeSum += frameTimes[frameTimeIndex];
  frameTimeIndex = (frameTimeIndex + 1) % n;
}

void NBaseGame::TickStepNums() {
  if (!stepNums) return;
  const int n = GetNumStepNums() > 0 ? GetNumStepNums() : 1;
  stepNumSum -= stepNums[stepNumIndex];
  stepNums[stepNumIndex] = float(stepCount);
  stepNumSum += stepNums[stepNumIndex];
  stepNumIndex = (stepNumIndex + 1) % n;
}

// Divides by the ring's full length, not by the number of frames recorded: three slots of 60 and
// one of 0 average 45. A ring of no length gives 0.
float NBaseGame::GetAverageFPS() const {
  const int n = const_cast<NBaseGame*>(this)->GetNumFrameTimes();
  return n > 0 ? frameTimeSum / float(n) : 0;
}

float NBaseGame::GetAverageGameSteps() const {
  const int n = const_cast<NBaseGame*>(this)->GetNumStepNums();
  return n > 0 ? stepNumSum / float(n) : 0;
}

// A running recorder overrides fixedGameDelta, even with a delta of 0. When neither applies, fixed
// is false and delta keeps the caller's value.
void NBaseGame::GetEffFixedGameDeltaTime(bool& fixed, float& delta) {
  fixed = fixedGameDelta > 0;
  if (fixed) delta = fixedGameDelta;
  if (NAppServices::GetRecorderMode && NAppServices::GetRecorderMode() != 0) {
    fixed = true;
    delta = NAppServices::GetRecorderFixedDelta ? NAppServices::GetRecorderFixedDelta() : 0;
  }
}

// ---- Pausing ----

void NBaseGame::PauseGame(bool pause) {
  // Pauses nest: after two calls with true, only the second call with false reports unpausing. An
  // extra unpause at zero is ignored, so the count cannot go negative.
  if (pause) {
    if (pauseCount == 0) OnPauseGame(true);
    ++pauseCount;
  } else if (pauseCount > 0) {
    if (--pauseCount == 0) OnPauseGame(false);
  }
}

void NBaseGame::OnPauseGame(bool pause) {
  NAppLogFile(pause ? "Pausing" : "Unpausing");
  if (!NCore::WantsToQuit) TryCooperativeLevelChange(false);
}

// Depends on open menus or the console, not on pauseCount, so PauseGame alone does not change this
// result.
bool NBaseGame::GamePaused() {
  if (NAppServices::MenusEmpty && !NAppServices::MenusEmpty()) return true;
  return NAppServices::ConsoleIsOpen && NAppServices::ConsoleIsOpen();
}

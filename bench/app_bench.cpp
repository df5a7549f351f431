// Frame-loop overhead with stub services on a fake clock, and settings lookups.

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <string>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/core/NTimer.h"

namespace {

// 60 frames per second: every read of the clock is one frame later.
uint64_t gCount = 0;
// Integer division makes the step 16666, a little under a sixtieth of the 1000000 that
// Microseconds returns. Time moves only when the clock is read, so frame times do not depend on
// the machine's speed.
uint64_t FrameCounter() { return gCount += 1000000 / 60; }
uint64_t Microseconds() { return 1000000; }

void StubPoll(float, int32_t) {}
void StubTick(float, float, unsigned char) {}
void StubAudio() {}
void StubMenus(float) {}
bool StubEmpty() { return true; }
void StubRender(bool) {}

// Fills the shared settings table: the game's own variables first, then four sections of nine, 36
// more. Both benchmarks point NCore::Instance at the game before calling it.
void RegisterEngineLikeTable(NBaseGame& game) {
  NConfigFile* c = NConfigFile::GetInstance();
  c->ToggleSuppressCallbacks(true);
  game.registerConfigVars();
  // The engine's other sections: about 50 variables in all.
  const char* sections[] = {"Video", "Audio", "Input", "Accessibility"};
  // Runs on across sections instead of restarting, so each name is unique: Video gets Var0 to Var8
  // and Accessibility Var27 to Var35. BM_ConfigLookupByName relies on Var35 being the last.
  int n = 0;
  for (const char* s : sections)
    for (int i = 0; i < 9; ++i)
      c->RegisterConfigVariable(NHashedString(s), NHashedString(("Var" + std::to_string(n++)).c_str()), 1.0f,
                                nullptr);
  c->ToggleSuppressCallbacks(false);
  game.configPending = false;
}

void BM_FrameLoopOverhead(benchmark::State& state) {
  SDL_InitSubSystem(SDL_INIT_EVENTS);
  NTimer::SetClock(FrameCounter, Microseconds);
  NAppServices::PollInput = StubPoll;
  NAppServices::TickControls = StubTick;
  NAppServices::UpdateAudio = StubAudio;
  NAppServices::UpdateMenus = StubMenus;
  NAppServices::MenusEmpty = StubEmpty;
  NAppServices::RenderFrame = StubRender;
  NBaseGame game;
  NCore::Instance = &game;
  RegisterEngineLikeTable(game);
  NConfigFile::GetInstance()->SetVariableValue(gNullStr, NHashedString("FixedGameFPS"), "60");
  NConfigFile::GetInstance()->SetVariableValue(gNullStr, NHashedString("DoLogging"), "false");
  game.frameTimes = new float[16]();
  game.stepNums = new float[32]();
  gTimer->init();
  for (auto _ : state) {
    benchmark::DoNotOptimize(game.isRunning());
    game.runFrame();
  }
  state.counters["steps/frame"] = game.GetAverageGameSteps();
  // The game is a local, so the global pointer to it is cleared before it goes out of scope.
  NCore::Instance = nullptr;
  NAppServices::Reset();
  NConfigFile::DestroyInstance();
  NTimer::SetClock(nullptr, nullptr);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}
BENCHMARK(BM_FrameLoopOverhead)->Iterations(100000);

void BM_ConfigLookupByName(benchmark::State& state) {
  NBaseGame game;
  NCore::Instance = &game;
  RegisterEngineLikeTable(game);
  NConfigFile* c = NConfigFile::GetInstance();
  // The last root variable and the last variable of the last section: the longest scans.
  static const NHashedString highPerf("HighPerfMode");
  // Function statics build the names once, before timing starts, so the loop measures lookups and
  // not the making of names.
  static const NHashedString access("Accessibility");
  static const NHashedString last("Var35");
  for (auto _ : state) {
    benchmark::DoNotOptimize(c->GetVariableValue_Bool(gNullStr, highPerf));
    benchmark::DoNotOptimize(c->GetVariableValue_Float(access, last));
  }
  // Each iteration makes two lookups, so the reported rate counts single lookups.
  state.SetItemsProcessed(state.iterations() * 2);
  NCore::Instance = nullptr;
  NConfigFile::DestroyInstance();
}
BENCHMARK(BM_ConfigLookupByName);

}  // namespace

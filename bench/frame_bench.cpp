// The base program's steady frames in its own window, as a first run shows
// them: the time of one loop iteration (events, game steps, engine work,
// drawing, presenting) and the heap allocations one frame makes through
// operator new on the main thread, where the engine's own per-frame work
// runs (the GL driver's and X11's C allocations are not counted), with the
// full-screen copy passes (HighPerfMode off) or without them, and with or
// without the developer overlays (frame rate, stopwatch with laps). It needs
// a display:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/frame_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NStartup.h"
#include "engine/core/NStreamMgr.h"
#include "tests/support/AllocationCounter.h"
#include "tools/demo/DemoGame.h"

namespace {

NBaseGame* gGame = nullptr;

void BM_DemoFrame(benchmark::State& state) {
  if (!gGame) {
    state.SkipWithError("the base program did not start (needs a display: run under xvfb-run)");
    return;
  }
  NConfigFile* c = NConfigFile::GetInstance();
  c->SetVariableValue(gNullStr, NHashedString("HighPerfMode"), state.range(0) ? "true" : "false");
  const bool overlays = state.range(1) != 0;
  c->SetVariableValue(gNullStr, NHashedString("ShowFPS"), overlays ? "true" : "false");
  c->SetVariableValue(gNullStr, NHashedString("DevMode"), overlays ? "true" : "false");
  if (overlays != gGame->stopwatchActive) gGame->ToggleTimer();
  if (overlays) {
    gGame->PauseTimer();
    for (int i = 0; i < 4; ++i) {
      gGame->stopwatchElapsed += 1.0f;
      gGame->LapTimer();
    }
  }
  // The first frame of a setting makes its captions and targets.
  gGame->runFrame();
  const std::size_t threadBefore = trov_test::ThreadAllocationCount();
  const std::size_t allBefore = trov_test::AllocationCount();
  for (auto _ : state) {
    if (!gGame->isRunning()) {
      state.SkipWithError("the program quit");
      break;
    }
    gGame->runFrame();
  }
  // Both read before the counters' own entries are made.
  const std::size_t onThread = trov_test::ThreadAllocationCount() - threadBefore;
  const std::size_t onAll = trov_test::AllocationCount() - allBefore;
  const double frames = double(state.iterations());
  state.counters["allocs_per_frame"] = double(onThread) / frames;
  state.counters["allocs_per_frame_all_threads"] = double(onAll) / frames;
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
// Arguments: HighPerfMode, overlays.
BENCHMARK(BM_DemoFrame)
    ->ArgNames({"highperf", "overlays"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // A first run's per-user folder, removed afterwards.
  char folder[] = "/tmp/trov_frame_bench_XXXXXX";
  const bool haveFolder = mkdtemp(folder) != nullptr;
  if (haveFolder) setenv("XDG_DATA_HOME", folder, 1);
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("TROV_HEADLESS", "1", 1);

  NBaseGame* game = nullptr;
  if (std::getenv("DISPLAY")) {
    NStreamMgr::GetInstance()->AddSourceFolder(TROV_BENCH_RUNTIME_DIR);
    InstallDemoServices();
    game = NewDemoGame();
    NCore::Instance = game;
    game->preinit();
    if (NStartup::Succeeded) {
      game->init();
      game->postinit();
      // Start-up throttling and each material's first draw are over by then.
      for (int i = 0; i < 120 && game->isRunning(); ++i) game->runFrame();
      gGame = game;
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (game) {
    if (gGame) {
      game->QuitGame();
      game->deinit();
    }
    delete game;
    NCore::Instance = nullptr;
  }
  if (haveFolder) std::filesystem::remove_all(folder);
  return 0;
}

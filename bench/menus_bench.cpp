// A tuner slider dragged across its whole bar in 60 steps on the game's
// picture chain (software GL under Xvfb here): each step formats the value
// as the row writes it, stores it through the settings store and runs the
// variable's change callback, which rebuilds GPU state, then waits for the
// GPU. Two rows: "Tint" (rebuilds and uploads the NTSC colour cube) and
// "BloomMip" (resizes the bloom buffers, on a squared curve). Reported per
// step, with the slowest step of the run as a counter.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/menus_bench
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "bench/CRTChainStage.h"
#include "engine/app/NConfigFile.h"
#include "game/frame/VorlikGame.h"

namespace {

constexpr int kSteps = 60;

struct Row {
  const char* label;
  const char* section;
  const char* key;
  float min, max, exponent;
  const char* written;
  ConfigCallback callback;
};

const Row kRows[] = {
    {"Tint", "NTSC", "Tint", 4.6831856f, 5.6831856f, 1, "%.2f", &VorlikGame::ConfigCallback_RebuildNTSCLUT},
    {"BloomMip", "CRT", "BloomBufferScale", 0.03125f, 0.25f, 2, "%.6f", &VorlikGame::ConfigCallback_BloomBufferScale},
};

void BM_TunerDragStep(benchmark::State& state) {
  crt_bench::Chain chain;
  std::string why;
  if (!chain.Start(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  const Row& row = kRows[state.range(0)];
  NConfigFile* config = NConfigFile::GetInstance();
  const NHashedString section(row.section), key(row.key);
  config->Access(section, key).callback = row.callback;
  for (int i = 0; i < 4; ++i) chain.Frame();
  int step = 0;
  double slowest = 0;
  char text[16];
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Along the bar and back, as a drag to one end and back again.
    const int n = step % (2 * kSteps);
    const float t = float(n < kSteps ? n : 2 * kSteps - 1 - n) / float(kSteps - 1);
    const float value = row.min + std::pow(t, row.exponent) * (row.max - row.min);
    std::snprintf(text, sizeof text, row.written, double(value));
    config->SetVariableValue(section, key, text);
    glFinish();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    slowest = std::max(slowest, ms);
    ++step;
  }
  config->Access(section, key).callback = nullptr;
  state.counters["slowest_step_ms"] = slowest;
  state.SetLabel(std::string(row.label) + ", write and callback per step");
}
BENCHMARK(BM_TunerDragStep)->Arg(0)->Arg(1)->Iterations(10 * kSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Text costs paid every frame: tokenising event texts, sweeping the temporary
// texts, and reading numbers from definition values.
#include <benchmark/benchmark.h>

#include "engine/core/NString.h"
#include "engine/core/NText.h"
#include "engine/core/NUtilVector.h"

namespace {

// Typical action texts of 30 to 60 bytes.
const char* const kActionTexts[] = {
    "SetVariable \"door_open\" 1 + counter * 2",    "PlaySound \"sfx_chest_open\" 0.75f -1",
    "If health <= 0x1f && lives >= 2 Then Respawn", "Spawn \"enemy_bat\" -12.5 48.0 &player; facing",
    "counter += 3; flags |= 0x10; Shake 2.5f 0.25",
};

// Each iteration tokenises one text, so the reported time is an average over the five. They are
// turned into NString before the loop, which keeps that conversion out of the timing.
void BM_Tokenize(benchmark::State& state) {
  NString::SeedStandardSymbols();
  NString texts[5];
  for (int i = 0; i < 5; ++i) texts[i] = kActionTexts[i];
  NUtilVector<NString> tokens;
  size_t i = 0;
  for (auto _ : state) {
    texts[i++ % 5].Tokenize(tokens);
    benchmark::DoNotOptimize(tokens.data);
  }
  // One item is one text, not one token, so items per second reads as texts per second.
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Tokenize);

void BM_UpdateAfter10kTexts(benchmark::State& state) {
  NStringMgr* mgr = NStringMgr::GetInstance();
  for (auto _ : state) {
    state.PauseTiming();
    // The 10,000 texts are made anew while the clock is paused, so every timed update() meets a
    // fresh batch and only the sweep is measured.
    for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(Text("entity_%d.key", i));
    state.ResumeTiming();
    mgr->update();
  }
}
BENCHMARK(BM_UpdateAfter10kTexts)->Unit(benchmark::kMicrosecond);

void BM_GetFloat(benchmark::State& state) {
  const NString value("1.5");
  for (auto _ : state) benchmark::DoNotOptimize(value.GetFloat());
}
BENCHMARK(BM_GetFloat);

void BM_GetPercentNeedsTrimming(benchmark::State& state) {
  // The blanks on both sides are what set this value apart from the plain one in BM_GetFloat.
  const NString value(" 50% ");
  for (auto _ : state) benchmark::DoNotOptimize(value.GetPercent());
}
BENCHMARK(BM_GetPercentNeedsTrimming);

}  // namespace

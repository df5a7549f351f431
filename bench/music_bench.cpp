// The music thread's goals:
//  - one pass over 10 idle streams (loaded and playing, nothing due) in
//    under 50 us, on a fake clock so the pass never sleeps ("pass");
//  - PC-speaker tunes rendered at 200 times real time or better: the idle
//    tune and two tunes for 60 s of output through the stream's refill
//    ("realtime_x");
//  - the synthesizer: one tune without effects at 500 times real time or
//    better; four looping tunes with the default reverb through the refill at
//    100 times or better, the slowest refill under 5 ms ("worst_refill_ms";
//    "worst_refill_cpu_ms" leaves out time the machine kept the thread waiting),
//    nothing allocated per refill ("allocs_per_refill");
//  - a tune of 36,000 rows (10 minutes) read in under 10 ms.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NStreamingAudio.h"
#include "engine/audio/NStreamingAudioMgr.h"
#include "engine/audio/NM2Tune.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/audio/NStreamingAudio_PCS.h"
#include "engine/audio/VELMAudioBuffer.h"
#include "engine/audio/VELMAudioMixer.h"
#include "engine/core/NStreamMgr.h"
#include "engine/core/NTimer.h"
#include "tests/support/AllocationCounter.h"
#include "tools/sfxgen/SfxGen.h"


namespace {

struct DataFolder {
  std::string root;
  DataFolder() {
    char pattern[] = "/tmp/music-bench-XXXXXX";
    root = mkdtemp(pattern);
    NStreamMgr::GetInstance()->AddSourceFolder(root.c_str());
  }
  ~DataFolder() {
    NStreamMgr::DestroyInstance();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    if (FILE* f = std::fopen((root + "/" + name).c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
};

// A clock that never moves: the pass is never over budget and never sleeps.
uint64_t StoppedCounter() { return 1000; }
uint64_t Frequency() { return 1000000; }

// What the device does to a ring between two passes, without mixing.
void MoveCursors(VELMAudioBuffer* ring, uint32_t bytes) {
  VELMMixerLock lock;
  ring->PlayCursor = ring->WriteCursor;
  ring->WriteCursor = (ring->WriteCursor + bytes) % ring->Size;
}

void BM_PassOverTenIdleStreams(benchmark::State& state) {
  DataFolder data;
  VELMAudioMixer().Init();
  NAudioMgr::MusicThread = NMusicThreadHooks();
  NAudioMgr* m = NAudioMgr::GetInstance();
  std::vector<int16_t> second(44100 * 2, 100);
  data.Write("Long.wav", sfxgen::EncodeWave16(second, 1));
  // The speaker is loaded by its name, so once; the rest are waves.
  if (NAudioInterface* s = m->LoadSound(nullptr, NHashedString("PCSpeaker"), gNullStr, true)) s->Play(true);
  for (int i = 0; NStreamingAudioMgr::StreamingSounds_Added.size() < 10; ++i) {
    const std::string name = "Wave" + std::to_string(i);
    if (NAudioInterface* s = m->LoadSound("Long.wav", NHashedString(name.c_str()), gNullStr, true)) s->Play(true);
  }
  NStreamingAudioMgr::MsT_ServiceStreams();  // carries out the Play messages
  NTimer::SetClock(&StoppedCounter, &Frequency);
  NStreamingAudioMgr::Sleep = [](uint32_t) {};
  for (auto _ : state) {
    // Asked to end before it starts: exactly one pass.
    NStreamingAudioMgr::MnT_Deinit();
    NStreamingAudioMgr::MusicThread(nullptr);
  }
  state.counters["streams"] = double(NStreamingAudioMgr::StreamingSounds.size());
  NTimer::SetClock(nullptr, nullptr);
  NAudioMgr::DestroyInstance();
}
BENCHMARK(BM_PassOverTenIdleStreams)->Unit(benchmark::kMicrosecond);

void BM_PCSpeakerSixtySeconds(benchmark::State& state) {
  VELMAudioMixer().Init();
  NAudioMgr::MusicThread = NMusicThreadHooks();
  NAudioMgr* m = NAudioMgr::GetInstance();
  m->StreamLength = 0.5f;
  m->StreamUpdatePercent = 0.25f;
  auto* speaker =
      static_cast<NStreamingAudio_PCS*>(m->LoadSound(nullptr, NHashedString("PCSpeaker"), gNullStr, true));
  speaker->Play(true);
  NPCSTune melody, bass;
  NPCSParser::ParsePlayString("T150 L8 O4 C D E F G A B > C < B A G F E D C4 P50 C E G > C2", melody);
  NPCSParser::ParsePlayString("T150 L4 O2 C G C G F > C < F G", bass);
  melody.Priority = 2;
  bass.Priority = 1;
  speaker->PlayTune(melody);
  speaker->PlayTune(bass);
  NStreamHealth h;
  speaker->MsT_UpdateStream(h);
  VELMAudioBuffer* ring = speaker->Ring();
  const uint32_t pass = ring->Size / 4;  // a quarter of the ring a pass
  const uint32_t passes = uint32_t(60.0 * 88200 / pass);
  uint64_t allocations = 0;
  for (auto _ : state) {
    const std::size_t before = trov_test::AllocationCount();
    for (uint32_t i = 0; i < passes; ++i) {
      MoveCursors(ring, pass);
      speaker->MsT_UpdateStream(h);
    }
    allocations += trov_test::AllocationCount() - before;
  }
  state.counters["realtime_x"] = benchmark::Counter(60.0, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["allocs_per_refill"] = double(allocations) / double(state.iterations() * passes);
  NAudioMgr::DestroyInstance();
}
BENCHMARK(BM_PCSpeakerSixtySeconds)->Unit(benchmark::kMillisecond);

// The game's reverb settings (200, 40, 1.0, 0.2, 5) as a reverb word.
constexpr uint32_t kDefaultReverb = 200u << 20 | 40u << 12 | 15u << 8 | 3u << 4 | 5u;

double Now() { return double(NTimer::GetCounter()) / double(NTimer::GetFrequency()); }
// The thread's own processor time: what a refill costs, without the time a
// busy machine keeps the thread waiting.
double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Sixty seconds of the synthesizer playing the data tunes, a pass's share
// of the ring at a time, with or without the reverb word.
void Synthesize(benchmark::State& state, const std::vector<const char*>& tunes, bool reverb) {
  VELMAudioMixer().Init();
  NAudioMgr::MusicThread = NMusicThreadHooks();
  NStreamMgr::GetInstance()->AddSourceFolder(TROV_BENCH_RUNTIME_DIR);
  NAudioMgr* m = NAudioMgr::GetInstance();
  m->StreamLength = 0.5f;
  m->StreamUpdatePercent = 0.25f;
  m->MusicVolume = 0.4f;
  auto* synth = static_cast<NStreamingAudio_NMS*>(m->LoadSound(nullptr, NHashedString("MultiSynth"), gNullStr, true));
  synth->Play(true);
  synth->StopTune(gNullStr);
  if (reverb) synth->PassMsg(kDefaultReverb);
  for (size_t i = 0; i < tunes.size(); ++i) {
    const NM2Tune tune(tunes[i]);
    synth->PlayTune(tune, NHashedString(("Tune" + std::to_string(i)).c_str()), NMSTU_Music);
  }
  NStreamHealth h;
  synth->MsT_UpdateStream(h);
  VELMAudioBuffer* ring = synth->Ring();
  const uint32_t pass = ring->Size / 4;
  const uint32_t passes = uint32_t(60.0 * 88200 / pass);
  uint64_t allocations = 0;
  double worst = 0, worstCpu = 0;
  for (auto _ : state) {
    const std::size_t before = trov_test::AllocationCount();
    for (uint32_t i = 0; i < passes; ++i) {
      MoveCursors(ring, pass);
      const double start = Now(), startCpu = CpuNow();
      synth->MsT_UpdateStream(h);
      worst = std::max(worst, Now() - start);
      worstCpu = std::max(worstCpu, CpuNow() - startCpu);
    }
    allocations += trov_test::AllocationCount() - before;
  }
  state.counters["realtime_x"] = benchmark::Counter(60.0, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["worst_refill_ms"] = worst * 1000.0;
  state.counters["worst_refill_cpu_ms"] = worstCpu * 1000.0;
  state.counters["allocs_per_refill"] = double(allocations) / double(state.iterations() * passes);
  state.counters["tunes"] = double(synth->Tunes.size());
  NAudioMgr::DestroyInstance();
  NStreamMgr::DestroyInstance();
}

void BM_SynthOneTuneWithoutEffects(benchmark::State& state) {
  Synthesize(state, {"Tunes\\scale.nm2"}, false);
}
BENCHMARK(BM_SynthOneTuneWithoutEffects)->Unit(benchmark::kMillisecond);

void BM_SynthFourTunesWithReverb(benchmark::State& state) {
  Synthesize(state, {"Tunes\\scale.nm2", "Tunes\\bass.nm2", "Tunes\\drums.nm2", "Tunes\\scale.nm2"}, true);
}
BENCHMARK(BM_SynthFourTunesWithReverb)->Unit(benchmark::kMillisecond);

void BM_ReadATenMinuteTune(benchmark::State& state) {
  const uint32_t rows = 36000;
  std::vector<uint8_t> bytes;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
  };
  for (uint32_t v : {0u, 2u, 0u, 0u, 16u, rows * 16}) u32(v);
  bytes.push_back(1);
  u32(0);
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t c = 0; c < 4; ++c) u32((48 + (r + c * 7) % 40) << 16 | 9u << 24 | (c == 3 ? 3u << 30 : 2u << 28));
  for (auto _ : state) {
    NM2Tune tune;
    benchmark::DoNotOptimize(tune.ReadFromBytes(bytes.data(), bytes.size(), "bench"));
    benchmark::DoNotOptimize(tune.Rows.size());
  }
}
BENCHMARK(BM_ReadATenMinuteTune)->Unit(benchmark::kMillisecond);

}  // namespace

// The music thread's goals:
//  - one pass over 10 idle streams (loaded and playing, nothing due) in
//    under 50 us, on a fake clock so the pass never sleeps ("pass");
//  - PC-speaker tunes rendered at 200 times real time or better: the idle
//    tune and two tunes for 60 s of output through the stream's refill
//    ("realtime_x").
#include <benchmark/benchmark.h>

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
#include "engine/audio/NStreamingAudio_PCS.h"
#include "engine/audio/VELMAudioBuffer.h"
#include "engine/audio/VELMAudioMixer.h"
#include "engine/core/NStreamMgr.h"
#include "engine/core/NTimer.h"
#include "tools/sfxgen/SfxGen.h"

// Every allocation of the process is counted, so a refill that allocates shows.
namespace {
std::atomic<uint64_t> gAllocations{0};
}
// Kept out of line: inlined into their callers, the compiler takes the
// malloc/free pair for a mismatched new and delete.
[[gnu::noinline]] void* operator new(size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](size_t size) { return operator new(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, size_t) noexcept { std::free(p); }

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
    const uint64_t before = gAllocations.load();
    for (uint32_t i = 0; i < passes; ++i) {
      MoveCursors(ring, pass);
      speaker->MsT_UpdateStream(h);
    }
    allocations += gAllocations.load() - before;
  }
  state.counters["realtime_x"] = benchmark::Counter(60.0, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["allocs_per_refill"] = double(allocations) / double(state.iterations() * passes);
  NAudioMgr::DestroyInstance();
}
BENCHMARK(BM_PCSpeakerSixtySeconds)->Unit(benchmark::kMillisecond);

}  // namespace

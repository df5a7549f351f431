// The audio goals:
//  - the mixer at 200 times real time or better with 32 playing buffers of
//    mixed formats and 64 stopped ones listed, allocating nothing per
//    callback ("realtime_x", "allocs_per_callback");
//  - NSound::Play of a one-second stereo sound in under 50 us;
//  - 200 small waves loaded from a pack in under 20 ms.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NSound.h"
#include "engine/audio/VELMAudioBuffer.h"
#include "engine/audio/VELMAudioMixer.h"
#include "engine/core/NPack.h"
#include "engine/core/NStreamMgr.h"
#include "engine/core/NTimer.h"
#include "tests/support/AllocationCounter.h"
#include "tools/sfxgen/SfxGen.h"


namespace {

std::vector<uint8_t> Rendered(const char* text) {
  sfxgen::Description d;
  std::string error;
  if (!sfxgen::Parse(text, d, error)) std::fprintf(stderr, "%s\n", error.c_str());
  return sfxgen::EncodeWave16(sfxgen::Render(d), d.channels);
}

// Makes a buffer filled with a repeating byte pattern; the caller gives it back with
// VELMAudioBuffer::Release. As 7 is odd, i * 7 passes through all 256 byte values before it
// repeats, so the mixer never works on plain silence.
VELMAudioBuffer* Buffer(int channels, int bits, int rate, uint32_t bytes) {
  const int32_t format[3] = {channels, bits, rate};
  VELMAudioBufferDesc desc;
  desc.Size = bytes;
  desc.Format = format;
  VELMAudioBuffer* b = VELMAudioBuffer::CreateFromDesc(desc);
  for (uint32_t i = 0; i < bytes; ++i) b->Data[i] = uint8_t(i * 7);
  return b;
}

void BM_MixerCallback(benchmark::State& state) {
  VELMAudioMixer().Init();
  struct Format {
    int channels, bits, rate;
  };
  const Format kFormats[] = {{2, 16, 44100}, {1, 16, 22050}, {2, 8, 11025}, {1, 8, 44100}, {2, 16, 32000}};
  std::vector<VELMAudioBuffer*> buffers;
  // Every third buffer plays, 32 of 96, and the even ones among them loop: 16 loop and 16 are
  // one-shots. As 3 and 5 share no factor, the playing buffers cover all five formats (0, 3, 6, 9
  // and 12 take formats 0, 3, 1, 4 and 2).
  for (int i = 0; i < 96; ++i) {
    const Format& f = kFormats[i % 5];
    // About a second each, at its own rate.
    VELMAudioBuffer* b = Buffer(f.channels, f.bits, f.rate, uint32_t(f.channels * f.bits / 8 * f.rate));
    b->SetVolume(0.5f);
    // Pans run from -0.8 to 0.8 in steps of 0.4. The same i % 5 picks the format, so each format
    // keeps one pan.
    b->SetPan(float(i % 5) * 0.4f - 0.8f);
    if (i % 3 == 0) b->Play(i % 2 == 0);  // 32 playing, looping and not
    buffers.push_back(b);
  }
  unsigned char out[VELMAudioMixer::kFramesPerCallback * 4];
  // Read after the buffers are made and the vector has grown, so set-up allocations stay out of
  // the count.
  const std::size_t allocationsBefore = trov_test::AllocationCount();
  // Restarting finished one-shots is part of the timed loop, so its time and allocations are
  // charged to the callback.
  for (auto _ : state) {
    VELMAudioMixer::MixerFunc(nullptr, out, sizeof(out));
    benchmark::DoNotOptimize(out);
    // Keep the one-shots playing.
    for (size_t i = 0; i < buffers.size(); i += 3)
      if (!buffers[i]->bPlaying) buffers[i]->Play(false);
  }
  // Taken before the counters are filled in, since adding a counter can itself allocate.
  const std::size_t allocations = trov_test::AllocationCount() - allocationsBefore;
  const double seconds = double(VELMAudioMixer::kFramesPerCallback) / VELMAudioMixer::kOutputRate;
  // The library multiplies the value by the iterations and divides by the measured time. A
  // callback holding 10 ms of audio and taking 50 us would show 200.
  state.counters["realtime_x"] =
      benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["allocs_per_callback"] = double(allocations) / double(state.iterations());
  for (VELMAudioBuffer* b : buffers) VELMAudioBuffer::Release(b);
}
BENCHMARK(BM_MixerCallback)->Unit(benchmark::kMicrosecond);

// A temporary folder that lasts as long as the object. The benchmarks declare it first and destroy
// the managers by hand, so the files outlive their readers.
struct DataFolder {
  std::string root;
  DataFolder() {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/audio-bench-XXXXXX";
    root = mkdtemp(pattern);
  }
  ~DataFolder() {
    // With an error code remove_all reports failure instead of throwing, which would end the
    // program from a destructor.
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

void BM_PlayOneSecondStereo(benchmark::State& state) {
  DataFolder data;
  data.Write("Second.wav", Rendered("channels 2\nlength 1\nsine 440 pan -0.3\nnoise 0 volume 0.1\n"));
  NStreamMgr::GetInstance()->AddSourceFolder(data.root.c_str());
  gTimer->init();
  auto* sound =
      static_cast<NSound*>(NAudioMgr::GetInstance()->LoadSound("Second.wav", NHashedString("Second"), gNullStr, false));
  if (!sound) {
    state.SkipWithError("the sound did not load");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(sound->Play(false));
    // Stopping and resetting the sound are untimed, so only Play is measured and each pass starts
    // from a stopped sound.
    state.PauseTiming();
    sound->Stop();
    sound->LastPlayTime = -1.0f;  // out of the replay window
    state.ResumeTiming();
  }
  NAudioMgr::DestroyInstance();
  NStreamMgr::DestroyInstance();
}
BENCHMARK(BM_PlayOneSecondStereo)->Unit(benchmark::kMicrosecond);

void BM_LoadSmallWavesFromAPack(benchmark::State& state) {
  constexpr int kWaves = 200;
  DataFolder data;
  const std::string pack = data.root + "/Sounds.npk";
  {
    // The inner block closes and destroys the writer before the pack is added as a source.
    NPackFile p;
    p.OpenForWrite(pack.c_str());
    for (int i = 0; i < kWaves; ++i) {
      // Pitches run from 200 to 2190 in steps of 10, so no two waves hold the same tone.
      const std::string text = "length 0.1\nsquare " + std::to_string(200 + i * 10) + " volume 0.5 release 0.05\n";
      const std::vector<uint8_t> wave = Rendered(text.c_str());
      const std::string name = "Sounds\\Effect" + std::to_string(i) + ".wav";
      p.AddEntryFromData(name.c_str(), wave.data(), uint32_t(wave.size()));
    }
    p.Close();
  }
  NStreamMgr::GetInstance()->AddSourcePack(pack.c_str());
  // Paths and names are prepared here to keep string building out of the timed loop. The paths
  // must match the entry names written above, backslash included.
  std::vector<std::string> paths;
  std::vector<NHashedString> names;
  for (int i = 0; i < kWaves; ++i) {
    paths.push_back("Sounds\\Effect" + std::to_string(i) + ".wav");
    names.push_back(NHashedString(("Effect" + std::to_string(i)).c_str()));
  }
  NAudioMgr* m = NAudioMgr::GetInstance();
  for (auto _ : state) {
    // One iteration loads all 200 waves, so the reported time compares directly with the 20 ms
    // goal.
    for (int i = 0; i < kWaves; ++i) benchmark::DoNotOptimize(m->LoadSound(paths[size_t(i)].c_str(), names[size_t(i)], gNullStr, false));
    state.PauseTiming();
    // Unloading is untimed and leaves the next iteration to load every wave afresh.
    m->UnloadAllSounds();
    state.ResumeTiming();
  }
  NAudioMgr::DestroyInstance();
  NStreamMgr::DestroyInstance();
}
BENCHMARK(BM_LoadSmallWavesFromAPack)->Unit(benchmark::kMillisecond);

}  // namespace

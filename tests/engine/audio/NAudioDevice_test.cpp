// The manager on SDL's own audio drivers: the disk driver's capture of a
// played tone is analysed, the dummy driver runs start-up to shut-down, an
// exit in the middle of play ends the music thread before its state goes,
// and a driver that does not exist leaves the game running silent.
#include "engine/audio/NAudioDevice.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NStartup.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NAudioServices.h"
#include "engine/audio/NSound.h"
#include "engine/audio/NStreamingAudio.h"
#include "engine/audio/NStreamingAudioMgr.h"
#include "engine/audio/NStreamingAudio_PCS.h"
#include "engine/audio/VELMAudioMixer.h"
#include "engine/core/NStreamMgr.h"
#include "engine/core/NThreadTagger.h"
#include "engine/core/NTimer.h"
#include "engine/app/NEngineCommands.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/engine/audio/SynthTestSupport.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tools/sfxgen/SfxGen.h"

namespace {

// SDL reads the driver's variables when its audio part starts.
class AudioDriver : public ::testing::Test {
 protected:
  void Start(const char* driver, bool mustOpen = true) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    const int result = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (mustOpen) {
      ASSERT_EQ(result, 0) << SDL_GetError();
    }
    NAudioDevice::Reset();
    NStreamMgr::GetInstance()->AddSourceFolder(folder.root().c_str());
    gTimer->init();
    gTimer->update();
  }
  void TearDown() override {
    NAudioMgr::DestroyInstance();
    NAudioServices::Uninstall();
    NStreamMgr::DestroyInstance();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    EXPECT_EQ(VELMAudioMixer::ActiveBuffers.size(), 0u);
  }
  void WriteSound(const char* name, const char* description) {
    sfxgen::Description d;
    std::string error;
    ASSERT_TRUE(sfxgen::Parse(description, d, error)) << error;
    ASSERT_TRUE(trov_test::WriteFileBytes(folder.root() + "/" + name,
                                          sfxgen::EncodeWave16(sfxgen::Render(d), d.channels)));
  }
  // Waits for the device thread to play the copy out. The copy is bounded
  // in length, so this ends; the deadline only turns a broken device into
  // a failure instead of a hang.
  static bool PlayedOut(NSoundInst* copy) {
    const Uint64 deadline = SDL_GetTicks64() + 30000;
    while (!copy->Finished()) {
      if (SDL_GetTicks64() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }

  trov_test::TempUserFolder folder;
  NUtilVector<NHashedString> warnings;
};

// Magnitude of one frequency in a block of samples (Goertzel).
double Magnitude(const std::vector<double>& x, double hertz) {
  const double w = 2.0 * M_PI * hertz / 44100.0;
  const double k = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (double v : x) {
    const double s = v + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - k * s1 * s2);
}

TEST_F(AudioDriver, TheDiskDriversCaptureHoldsTheToneAtItsVolumeAndPan) {
  const std::string capture = folder.root() + "/capture.raw";
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  // A millisecond per block instead of the block's own time: the second of
  // sound is written in well under a second.
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  Start("disk");
  WriteSound("Tone.wav", "length 1\nsine 440\n");

  NAudioMgr* m = NAudioMgr::GetInstance();
  m->init(nullptr, warnings);
  ASSERT_NE(m->DeviceID, 0u) << SDL_GetError();
  auto* sound = static_cast<NSound*>(m->LoadSound("Tone.wav", NHashedString("Tone"), gNullStr, false));
  ASSERT_NE(sound, nullptr);
  sound->SetVolume(0.5f);
  NSoundInst* copy = nullptr;
  {
    // Volume and pan are in place before the device's next block.
    VELMMixerLock lock;
    copy = static_cast<NSoundInst*>(sound->Play(false));
    ASSERT_NE(copy, nullptr);
    copy->SetPan(0.5f);
  }
  ASSERT_TRUE(PlayedOut(copy));
  NAudioMgr::DestroyInstance();  // closes the device and its file
  SDL_QuitSubSystem(SDL_INIT_AUDIO);

  const trov_test::Bytes raw = trov_test::ReadFileBytes(capture);
  const size_t frames = raw.size() / 4;
  auto sample = [&](size_t frame, int side) {
    const size_t at = frame * 4 + size_t(side) * 2;
    return double(int16_t(uint16_t(raw[at] | raw[at + 1] << 8)));
  };
  size_t start = 0;
  while (start < frames && std::fabs(sample(start, 1)) < 100) ++start;
  const size_t kWindow = 40000;
  ASSERT_GE(frames, start + kWindow) << "the capture holds " << frames << " frames";

  std::vector<double> left(kWindow), right(kWindow);
  double peakLeft = 0, peakRight = 0;
  for (size_t i = 0; i < kWindow; ++i) {
    left[i] = sample(start + i, 0);
    right[i] = sample(start + i, 1);
    peakLeft = std::max(peakLeft, std::fabs(left[i]));
    peakRight = std::max(peakRight, std::fabs(right[i]));
  }
  // Volume 0.5; pan 0.5 halves the left side again.
  EXPECT_NEAR(peakLeft / 32767.0, 0.25, 0.25 * 0.02);
  EXPECT_NEAR(peakRight / 32767.0, 0.5, 0.5 * 0.02);

  double best = 0, bestHertz = 0;
  for (double hertz = 400.0; hertz <= 480.0; hertz += 0.25) {
    const double a = Magnitude(right, hertz);
    if (a > best) {
      best = a;
      bestHertz = hertz;
    }
  }
  EXPECT_NEAR(bestHertz, 440.0, 2.0);
  EXPECT_NEAR(Magnitude(left, bestHertz) / best, 0.5, 0.01);
}

// The audio device and the music thread taking turns, so that what the
// device plays does not hang on how a loaded machine schedules the two. In
// the sleep after each pass the thread lets the device mix a few blocks (a
// fixed-seed count of 1 to 7; a real-time pass spans about five) and waits
// until it has; before each block the device waits until a pass has let it
// mix one. Both stay the real ones: SDL's disk driver thread calling the
// manager's callback, and the music thread making its own passes. A pass
// that overran its budget does not sleep; the next pass finds the ring as
// the last left it and writes nothing, so the turns hold all the same.
struct Turns {
  static constexpr uint32_t kSeed = 20240611;

  std::mutex mutex;
  std::condition_variable changed;
  bool running = false;   // held until the test has queued its sound
  bool released = false;  // neither side waits any more: shut-down
  uint32_t blocksLeft = 0;  // blocks the current turn still lets the device mix
  uint64_t blocksMixed = 0;
  int32_t turns = 0;
  std::mt19937 random{kSeed};
  std::uniform_int_distribution<uint32_t> blocksPerTurn{1, 7};
  SDL_AudioCallback mix = nullptr;  // the manager's callback
};
Turns* gTurns = nullptr;

void DeviceTakingTurns(void* user, Uint8* stream, int length) {
  Turns& t = *gTurns;
  {
    std::unique_lock<std::mutex> lock(t.mutex);
    t.changed.wait(lock, [&] { return t.released || t.blocksLeft > 0; });
  }
  t.mix(user, stream, length);
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.blocksLeft > 0) {
      --t.blocksLeft;
      ++t.blocksMixed;
    }
  }
  t.changed.notify_all();
}

uint32_t OpenTakingTurns(const SDL_AudioSpec& wanted) {
  gTurns->mix = wanted.callback;
  SDL_AudioSpec spec = wanted;
  spec.callback = &DeviceTakingTurns;
  SDL_AudioSpec obtained;
  SDL_zero(obtained);
  return SDL_OpenAudioDevice(nullptr, 0, &spec, &obtained, 0);
}

void SleepTakingTurns(uint32_t) {
  Turns& t = *gTurns;
  std::unique_lock<std::mutex> lock(t.mutex);
  t.changed.wait(lock, [&] { return t.released || t.running; });
  if (t.released) return;
  t.blocksLeft = t.blocksPerTurn(t.random);
  ++t.turns;
  t.changed.notify_all();
  t.changed.wait(lock, [&] { return t.released || t.blocksLeft == 0; });
}

// The disk driver's capture of streaming sounds played by the real music
// thread: the manager started, the stream settings stored and the thread let
// run.
class DiskCapture : public AudioDriver {
 protected:
  void Open(const char* blockDelayMs) {
    capture = folder.root() + "/capture.raw";
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", blockDelayMs, 1);
    Start("disk");
  }
  void StartManager() {
    NAudioMgr::MusicThread = NStreamingAudioMgr::Hooks();
    m()->init(nullptr, warnings);
    ASSERT_NE(m()->DeviceID, 0u) << SDL_GetError();
    m()->StreamLength = 0.5f;
    m()->StreamUpdatePercent = 0.25f;
    m()->postinit();
  }
  static NAudioMgr* m() { return NAudioMgr::GetInstance(); }
  // Bytes the device has written so far.
  long long CaptureBytes() const {
    FILE* f = std::fopen(capture.c_str(), "rb");
    if (!f) return 0;
    std::fseek(f, 0, SEEK_END);
    const long long size = std::ftell(f);
    std::fclose(f);
    return size;
  }
  // Takes the music thread's health and shuts down, which closes the
  // capture, then reads it.
  void StopAndRead() {
    ASSERT_TRUE(m()->ExportThreadHealth(health));
    NAudioMgr::DestroyInstance();
    // The music thread has handed back; let it leave the tagger too.
    while (NThreadTagger::ThreadsAreActive()) std::this_thread::yield();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    const trov_test::Bytes raw = trov_test::ReadFileBytes(capture);
    std::vector<int16_t> frames;
    for (size_t at = 0; at + 4 <= raw.size(); at += 4) {
      left.push_back(int16_t(uint16_t(raw[at] | raw[at + 1] << 8)));
      right.push_back(int16_t(uint16_t(raw[at + 2] | raw[at + 3] << 8)));
      frames.push_back(left.back());
      frames.push_back(right.back());
    }
    // To listen to what the device played: TROV_KEEP_CAPTURE names a folder
    // that receives the capture as a wave named after the test.
    if (const char* keep = std::getenv("TROV_KEEP_CAPTURE")) {
      const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
      trov_test::WriteFileBytes(std::string(keep) + "/" + name + ".wav", sfxgen::EncodeWave16(frames, 2));
    }
  }

  std::string capture;
  NStreamingThreadHealth health;
  std::vector<int16_t> left, right;
};

// The device and the thread taking turns: what the device plays is what the
// streams wrote, sample for sample, however busy the machine is.
class StreamingDriver : public DiskCapture {
 protected:
  void SetUp() override {
    // Paced by the turns, not by the driver's clock.
    Open("0");
    gTurns = &turns;
    NAudioDevice::Open = &OpenTakingTurns;
    NStreamingAudioMgr::Sleep = &SleepTakingTurns;
    StartManager();
  }
  void TearDown() override {
    // Neither side may wait on the other while the manager shuts down.
    Release();
    AudioDriver::TearDown();
    NStreamingAudioMgr::Sleep = [](uint32_t ms) { SDL_Delay(ms); };
    NAudioDevice::Reset();
    gTurns = nullptr;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(turns.mutex);
      turns.released = true;
    }
    turns.changed.notify_all();
  }
  // Lets the turns begin and waits until the device has mixed the given
  // seconds of output, then shuts down. The deadline only turns a broken
  // device or thread into a failure instead of a hang.
  void CaptureFor(double seconds) {
    const uint64_t blocks = uint64_t(std::ceil(seconds * 44100.0 / VELMAudioMixer::kFramesPerCallback));
    bool mixed = false;
    uint64_t blocksMixed = 0;
    int32_t turnsTaken = 0;
    {
      std::unique_lock<std::mutex> lock(turns.mutex);
      turns.running = true;
      turns.changed.notify_all();
      mixed = turns.changed.wait_for(lock, std::chrono::seconds(60), [&] { return turns.blocksMixed >= blocks; });
      blocksMixed = turns.blocksMixed;
      turnsTaken = turns.turns;
    }
    Release();
    ASSERT_TRUE(mixed) << "the device mixed " << blocksMixed << " of " << blocks << " blocks";
    StopAndRead();
    EXPECT_GE(health.frames, turnsTaken) << "every turn followed a pass";
  }

  Turns turns;
  const ::testing::ScopedTrace seed{__FILE__, __LINE__,
                                    testing::Message() << "blocks per turn drawn with seed " << Turns::kSeed};
};

// Where the samples start in the capture: the offset below searchUpTo where
// a window of the sound from the given sample on (a loud part of it) lines
// up best, by the correlation normalised by the capture's own energy, which
// is greatest where the two are equal; the raw correlation would favour any
// louder stretch of the capture.
size_t Align(const std::vector<int16_t>& capture, const std::vector<int16_t>& sound, size_t searchUpTo,
             size_t from = 0) {
  const size_t window = 512;
  double best = -1;
  size_t at = 0;
  for (size_t o = 0; o < searchUpTo && o + from + window <= capture.size(); ++o) {
    double sum = 0, energy = 0;
    for (size_t k = 0; k < window; ++k) {
      const double c = capture[o + from + k];
      sum += c * double(sound[from + k]);
      energy += c * c;
    }
    if (energy == 0) continue;
    const double score = sum / std::sqrt(energy);
    if (score > best) {
      best = score;
      at = o;
    }
  }
  return at;
}

// Three seconds of noise, whose correlation peaks only where it lines up.
std::vector<int16_t> Noise() {
  std::vector<int16_t> sound(3 * 44100);
  std::mt19937 noise(7);
  for (int16_t& v : sound) v = int16_t(int32_t(noise() % 40001u) - 20000);
  return sound;
}

TEST_F(StreamingDriver, AStreamedWaveIsCapturedSampleForSampleWithoutADropout) {
  // Through a half-second ring, refilled many times over.
  const std::vector<int16_t> sound = Noise();
  ASSERT_TRUE(trov_test::WriteFileBytes(folder.root() + "/Long.wav", sfxgen::EncodeWave16(sound, 1)));
  NAudioInterface* stream = m()->LoadSound("Long.wav", NHashedString("Long"), gNullStr, true);
  ASSERT_NE(stream, nullptr);
  ASSERT_NE(stream->GetStreamingSound(), nullptr);
  stream->Play(true);
  CaptureFor(2.6);

  const size_t start = Align(left, sound, 44100);
  const size_t twoSeconds = 2 * 44100;
  ASSERT_GE(left.size(), start + twoSeconds) << "the stream started " << start << " frames in";
  for (size_t k = 0; k < twoSeconds; ++k) {
    ASSERT_EQ(left[start + k], sound[k]) << "frame " << k;
    ASSERT_EQ(right[start + k], sound[k]) << "frame " << k;
  }
}

TEST_F(StreamingDriver, APCSpeakerNoteIsCapturedAsASquareAtItsPitch) {
  auto* speaker = static_cast<NStreamingAudio_PCS*>(
      m()->LoadSound(nullptr, NHashedString("PCSpeaker"), gNullStr, true)->GetStreamingSound());
  ASSERT_NE(speaker, nullptr);
  speaker->Play(true);
  NPCSTune tune;
  ASSERT_TRUE(NPCSParser::ParsePlayString("T120 O4 A", tune));
  tune.Priority = 1;
  tune.bLoop = false;
  ASSERT_TRUE(speaker->PlayTune(tune));
  CaptureFor(1.5);

  size_t start = 0;
  while (start < left.size() && left[start] == 0) ++start;
  ASSERT_GE(left.size(), start + 22050);
  std::vector<double> note;
  size_t rising = 0;
  for (size_t k = start; k < start + 22040; ++k) {
    ASSERT_TRUE(left[k] == NStreamingAudio_PCS::kHigh || left[k] == NStreamingAudio_PCS::kLow) << left[k];
    if (k > start && left[k] == NStreamingAudio_PCS::kHigh && left[k - 1] == NStreamingAudio_PCS::kLow) ++rising;
    note.push_back(left[k]);
  }
  EXPECT_NEAR(double(rising), 220.0, 1.0);
  double best = 0, bestHertz = 0;
  for (double hertz = 400.0; hertz <= 480.0; hertz += 0.25) {
    const double a = Magnitude(note, hertz);
    if (a > best) {
      best = a;
      bestHertz = hertz;
    }
  }
  EXPECT_NEAR(bestHertz, 440.0, 1.0);
  // Then the idle tune's silence.
  for (size_t k = start + 22060; k < std::min(left.size(), start + 30000); ++k) ASSERT_EQ(left[k], 0) << k;
}

TEST_F(StreamingDriver, TheSynthesizerPlaysACompiledTuneAsItsOnePassRender) {
  auto* synth = static_cast<NStreamingAudio_NMS*>(
      m()->LoadSound(nullptr, NHashedString("MultiSynth"), gNullStr, true)->GetStreamingSound());
  ASSERT_NE(synth, nullptr);
  const NM2Tune scale = synth_test::DataTune("scale.nm2.txt");
  synth->Play(true);
  synth->StopTune(gNullStr);
  synth->PassMsg(synth_test::kDefaultReverb);
  synth->PlayTune(scale, NHashedString("Scale"), NMSTU_None);
  CaptureFor(2.6);

  const std::vector<int16_t> reference = synth_test::OnePass({scale}, 2 * 44100, synth_test::kDefaultReverb);
  // A quarter of a second in, the tune is well under way.
  const size_t start = Align(left, reference, 44100, 11025);
  ASSERT_GE(left.size(), start + reference.size()) << "the tune started " << start << " frames in";
  for (size_t k = 0; k < reference.size(); ++k) {
    ASSERT_EQ(left[start + k], reference[k]) << "frame " << k;
    ASSERT_EQ(right[start + k], reference[k]) << "frame " << k;
  }
}

// At the device's own pace, with the thread's real sleep. A thread starved
// by a busy machine may fall behind the device, which then plays a lap of
// the ring again; what no load can change is that a stream, once playing,
// is heard from its start for the whole ring its asset prepared.
class RealPaceDriver : public DiskCapture {
 protected:
  void SetUp() override {
    // One block of 1024 frames every 23 ms: real time.
    Open("23");
    StartManager();
  }
};

TEST_F(RealPaceDriver, AStreamIsHeardFromItsStartForItsWholePreparedRing) {
  const std::vector<int16_t> sound = Noise();
  ASSERT_TRUE(trov_test::WriteFileBytes(folder.root() + "/Long.wav", sfxgen::EncodeWave16(sound, 1)));
  NAudioInterface* loaded = m()->LoadSound("Long.wav", NHashedString("Long"), gNullStr, true);
  ASSERT_NE(loaded, nullptr);
  NStreamingAudio* stream = loaded->GetStreamingSound();
  ASSERT_NE(stream, nullptr);
  const size_t ringFrames = stream->RingLength() / 2;
  ASSERT_EQ(ringFrames, 22050u) << "half a second of 16-bit mono";
  stream->Play(true);
  // The deadlines only turn a broken device or thread into a failure.
  const Uint64 deadline = SDL_GetTicks64() + 60000;
  while (stream->Stopped()) {
    ASSERT_LT(SDL_GetTicks64(), deadline) << "the music thread never started the ring";
    std::this_thread::yield();
  }
  // Everything the device mixes from here on comes after the ring's start:
  // a whole ring and a block more hold its first lap.
  const long long wanted = CaptureBytes() + (long long)(ringFrames + VELMAudioMixer::kFramesPerCallback) * 4;
  while (CaptureBytes() < wanted) {
    ASSERT_LT(SDL_GetTicks64(), deadline) << "the device wrote " << CaptureBytes() << " bytes";
    std::this_thread::yield();
  }
  StopAndRead();

  ASSERT_GE(left.size(), ringFrames);
  const size_t start = Align(left, sound, left.size() - ringFrames + 1);
  for (size_t k = 0; k < ringFrames; ++k) {
    ASSERT_EQ(left[start + k], sound[k]) << "frame " << k;
    ASSERT_EQ(right[start + k], sound[k]) << "frame " << k;
  }
  EXPECT_GT(health.frames, 0);
}

TEST_F(AudioDriver, TheDummyDriverRunsFromStartUpToShutDown) {
  Start("dummy");
  WriteSound("Blip.wav", "channels 2\nlength 0.2\nsquare 880 volume 0.5\n");
  NAudioServices::Install();
  NAppServices::InitAudio(nullptr, warnings);
  NAudioMgr* m = NAudioMgr::Instance;
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->DeviceID, 0u);
  ASSERT_NE(m->LoadSound("Blip.wav", NHashedString("Blip"), NHashedString("SFX"), false), nullptr);
  auto* copy = static_cast<NSoundInst*>(m->PlaySound(NHashedString("Blip"), false));
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(PlayedOut(copy));
  NAppServices::UpdateAudio();
  NAppServices::StopAndUnloadAllSounds();
  NAppServices::ShutDownStreamingSounds();
  NShutdown::Steps[10]();
  EXPECT_EQ(NAudioMgr::Instance, nullptr);
}

TEST_F(AudioDriver, ADriverThatDoesNotExistLeavesTheGameSilentButRunning) {
  Start("no-such-driver", false);
  WriteSound("Blip.wav", "length 0.1\nsine 440\n");
  trov_test::LoggedOutput log;
  NAudioMgr* m = NAudioMgr::GetInstance();
  m->init(nullptr, warnings);
  EXPECT_EQ(m->DeviceID, 0u);
  EXPECT_EQ(log.Lines("NAudioMgr: the audio device cannot be opened"), 1);
  ASSERT_NE(m->LoadSound("Blip.wav", NHashedString("Blip"), gNullStr, false), nullptr);
  EXPECT_NE(m->PlaySound(NHashedString("Blip"), false), nullptr);
  m->Update();
  NAudioMgr::DestroyInstance();
  EXPECT_EQ(log.Lines("NAudioMgr:"), 1) << "nothing else to report";
}

// Runs last at exit, after the engine's own exit work: a music thread still
// running here would go on into the destruction of what it reads.
void RequireTheMusicThreadEnded() {
  if (!NStreamingAudioMgr::MnT_SafeToDelete()) {
    std::fputs("the music thread still ran when the program's state went\n", stderr);
    std::_Exit(3);
  }
}

// The program's start-up of audio with the synthesizer playing a tune, then
// exit() from the middle of play, as a library calls it when the display
// goes, without the ordered shut-down.
void ExitWhileTheMusicPlays() {
  std::atexit(&RequireTheMusicThreadEnded);
  NUtilVector<NHashedString> warnings;
  NAudioServices::Install();
  NAppServices::InitAudio(nullptr, warnings);
  NAudioMgr* m = NAudioMgr::Instance;
  NAudioInterface* sound = m->LoadSound(nullptr, NHashedString("MultiSynth"), gNullStr, true);
  auto* synth = sound ? static_cast<NStreamingAudio_NMS*>(sound->GetStreamingSound()) : nullptr;
  if (!synth) std::_Exit(4);
  synth->Play(true);
  synth->PlayTune(synth_test::PulseTune({synth_test::Word(60, 9, 2, 0)}), NHashedString("Tune"), NMSTU_Music);
  // A few passes of the thread; the deadline only turns a thread that never
  // runs into a failure instead of a hang.
  const Uint64 deadline = SDL_GetTicks64() + 30000;
  NStreamingThreadHealth health;
  do {
    if (SDL_GetTicks64() > deadline) std::_Exit(5);
    SDL_Delay(1);
    NStreamingAudioMgr::ExportThreadHealth(health);
  } while (health.frames < 3);
  std::exit(0);
}

TEST_F(AudioDriver, AnExitWhileTheMusicPlaysEndsTheMusicThreadFirst) {
  Start("dummy");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWhileTheMusicPlays(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

// The manager on SDL's own audio drivers: the disk driver's capture of a
// played tone is analysed, the dummy driver runs start-up to shut-down, and
// a driver that does not exist leaves the game running silent.
#include "engine/audio/NAudioDevice.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NStartup.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NAudioServices.h"
#include "engine/audio/NSound.h"
#include "engine/audio/VELMAudioMixer.h"
#include "engine/core/NStreamMgr.h"
#include "engine/core/NTimer.h"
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

}  // namespace

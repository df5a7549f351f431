// The mesh logo splash's stinger heard through SDL's disk driver: the real
// audio manager loads "hbr3.wav" when the splash starts, one copy plays on
// the first update past 0.2 s and no other however far the splash runs, the
// capture holds the wave exactly once, and Deinit leaves no sound loaded.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/NAudioDevice.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NAudioServices.h"
#include "engine/audio/NSound.h"
#include "engine/audio/VELMAudioMixer.h"
#include "engine/core/NTimer.h"
#include "engine/ui/NHBRIntroSplashShiny.h"
#include "tests/engine/ui/LogoSplashTestSupport.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace {

using trov_test::Energy;
using trov_test::Peak;

class StingerHeard : public logo_test::LogoSplashTest {
 protected:
  void SetUp() override {
    LogoSplashTest::SetUp();
    capture_ = folder_.root() + "/capture.raw";
    ASSERT_TRUE(trov_test::OpenDiskAudio(capture_, true)) << SDL_GetError();
    NAudioDevice::Reset();
    gTimer->init();
    gTimer->update();
    // The real audio entries in place of the counted ones.
    NAudioServices::Install();
  }
  void TearDown() override {
    NAudioMgr::DestroyInstance();
    NAudioServices::Uninstall();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    LogoSplashTest::TearDown();
  }

  trov_test::TempUserFolder folder_;
  std::string capture_;
  NUtilVector<NHashedString> warnings_;
};

}  // namespace

TEST_F(StingerHeard, TheStingerIsCapturedOnceAndUnloadedAtTheEnd) {
  NAudioMgr* audio = NAudioMgr::GetInstance();
  audio->init(nullptr, warnings_);
  ASSERT_NE(audio->DeviceID, 0u) << SDL_GetError();
  const NHashedString stinger("HBR Stinger");

  NHBRIntroSplashShiny splash;
  splash.Init();
  auto* sound = dynamic_cast<NSound*>(audio->GetSound(stinger));
  ASSERT_NE(sound, nullptr);
  EXPECT_TRUE(sound->Copies.empty());
  {
    // The copy starts before the device's next block.
    VELMMixerLock lock;
    splash.Update(0.0f, 0.25f);
    ASSERT_EQ(sound->Copies.size(), 1u);
  }
  NSoundInst* copy = sound->Copies[0];
  const Uint64 deadline = SDL_GetTicks64() + 30000;
  while (!copy->Finished()) {
    ASSERT_LT(SDL_GetTicks64(), deadline) << "the device never played the stinger out";
    std::this_thread::yield();
  }
  // However far the splash runs, nothing more plays.
  splash.Update(0.0f, 1.0f);
  splash.Update(0.0f, 3.0f);
  EXPECT_LE(sound->Copies.size(), 1u);
  splash.Deinit(false);
  EXPECT_EQ(audio->GetSound(stinger), nullptr);
  NAudioMgr::DestroyInstance();  // closes the device and its file

  const std::vector<double> heard = trov_test::Channel16<double>(trov_test::ReadFileBytes(capture_), 0, 4);
  // The shipped wave is canonical: a 44-byte header, then stereo samples.
  const std::vector<double> wave =
      trov_test::Channel16<double>(trov_test::ReadFileBytes(trov_test::RuntimePath("hbr3.wav")), 44, 4);
  ASSERT_GT(Peak(wave), 1000.0);
  ASSERT_GT(Peak(heard), 100.0);
  // Whatever the volumes, one copy holds the wave's energy at the level its
  // peak shows; a second copy after it would double it.
  const double gain = Peak(heard) / Peak(wave);
  EXPECT_NEAR(Energy(heard) / (gain * gain * Energy(wave)), 1.0, 0.05);
}

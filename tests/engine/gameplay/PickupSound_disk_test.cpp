// A scene heard through SDL's disk driver: the test carrier and item
// built from their definitions, the item's "OnTouched" event run with the
// carrier as the other entity, and the capture checked for the shipped
// "Pickup" wave at 0.8 of its own level.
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
#include "engine/audio/NWaveFile.h"
#include "engine/audio/VELMAudioMixer.h"
#include "engine/core/NStreamMgr.h"
#include "engine/core/NTimer.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/gameplay/NPickupComponent.h"
#include "engine/physics/NBasingComponent.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace {

using trov_test::Energy;
using trov_test::Peak;

class PickupHeard : public gameplay_test::GameplayTest {
 protected:
  void SetUp() override {
    GameplayTest::SetUp();
    capture_ = folder_.root() + "/capture.raw";
    ASSERT_TRUE(trov_test::OpenDiskAudio(capture_, true)) << SDL_GetError();
    NAudioDevice::Reset();
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::BuildPath(TROV_GAMEPLAY_FIXTURE_DIR).c_str());
    gTimer->init();
    gTimer->update();
    NAudioServices::Install();
  }
  void TearDown() override {
    NAudioMgr::DestroyInstance();
    NAudioServices::Uninstall();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    NDefMgr::DestroyInstance();
    NStreamMgr::GetInstance()->RemoveSourceFolder(trov_test::BuildPath(TROV_GAMEPLAY_FIXTURE_DIR).c_str());
    NStreamMgr::GetInstance()->RemoveSourceFolder((trov_test::RuntimeDir() + "/").c_str());
    GameplayTest::TearDown();
  }

  trov_test::TempUserFolder folder_;
  gameplay_test::DefinitionFolder definitions_{"pickupheard"};
  std::string capture_;
  NUtilVector<NHashedString> warnings_;
};

}  // namespace

TEST_F(PickupHeard, TheCaptureHoldsThePickupWaveAtFourFifthsOfItsLevel) {
  NAudioMgr* audio = NAudioMgr::GetInstance();
  audio->init(nullptr, warnings_);
  ASSERT_NE(audio->DeviceID, 0u) << SDL_GetError();
  auto* sound =
      static_cast<NSound*>(audio->LoadSound("Sounds\\Pickup.wav", NHashedString("Pickup"), gNullStr, false));
  ASSERT_NE(sound, nullptr);

  NEntity* carrier = NEntityFactory::BuildEntity<NEntity>(NHashedString("Entities/TestCarrier.ndd"));
  NEntity* item = NEntityFactory::BuildEntity<NEntity>(NHashedString("Entities/TestItem.ndd"));
  ASSERT_NE(carrier, nullptr);
  ASSERT_NE(item, nullptr);
  NPickupComponent* pickup = item->GetComponent<NPickupComponent>();
  ASSERT_NE(pickup, nullptr);
  {
    // The copy starts and takes its volume before the device's next block.
    VELMMixerLock lock;
    pickup->RunEvent(NHashedString("OnTouched"), pickup->GetHandle(), carrier->GetHandle());
    ASSERT_EQ(sound->Copies.size(), 1u);
  }
  EXPECT_EQ(item->GetComponent<NBasingComponent>()->Parent, carrier);
  NSoundInst* copy = sound->Copies[0];
  const Uint64 deadline = SDL_GetTicks64() + 30000;
  while (!copy->Finished()) {
    ASSERT_LT(SDL_GetTicks64(), deadline) << "the device never played the sound out";
    std::this_thread::yield();
  }
  NAudioMgr::DestroyInstance();  // closes the device and its file
  NEntityFactory::DestroyEntity(item);
  NEntityFactory::DestroyEntity(carrier);

  const trov_test::Bytes raw = trov_test::ReadFileBytes(capture_);
  const std::vector<double> left = trov_test::Channel16<double>(raw, 0, 4);
  const std::vector<double> right = trov_test::Channel16<double>(raw, 2, 4);
  // The shipped sounds are canonical mono: a 44-byte header, then the data.
  const std::vector<double> wave = trov_test::Channel16<double>(
      trov_test::ReadFileBytes(trov_test::RuntimePath("Sounds/Pickup.wav")), 44, 2);
  ASSERT_GT(Peak(wave), 1000.0);
  // Centred, at 0.8 of the wave's level on both sides, all of it heard.
  EXPECT_NEAR(Peak(left) / Peak(wave), 0.8, 0.8 * 0.02);
  EXPECT_NEAR(Peak(right) / Peak(wave), 0.8, 0.8 * 0.02);
  EXPECT_NEAR(std::sqrt(Energy(left) / Energy(wave)), 0.8, 0.8 * 0.02);
}

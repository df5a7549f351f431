// The entity audio component: loads it drops again on destruction, playing
// and remembering looping sounds, and placing a sound in the stereo field by
// its distance from the reference entity against the width the camera sees.
#include "engine/audio/NAudioComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NSound.h"
#include "engine/core/NTimer.h"
#include "engine/entity/NEntity.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/support/FakeClock.h"

namespace {

using audio_test::AudioTest;

class AudioComponent : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    gTimer->init();
    gTimer->update();
    // A second of mono sound: it plays on through every test.
    Write("Hum.wav", Wave(1, 16, 44100, Counting(88200)));
    listener_.AddComponent<NSpatialComponent>();
    owner_.AddComponent<NSpatialComponent>();
    owner_.AddComponent<NCameraComponent>()->camera = &camera_;
    audio_ = owner_.AddComponent<NAudioComponent>();
  }
  void TearDown() override {
    NAudioComponent::SpatialContext = nullptr;
    AudioTest::TearDown();
  }
  static NVec3& At(NEntity& e) { return e.GetComponent<NSpatialComponent>()->Game_Curr.Position; }
  // Plays Hum looping and placed; the copy that plays.
  NSoundInst* PlayHum() {
    if (!NAudioMgr::GetInstance()->GetSound(NHashedString("Hum")))
      audio_->LoadSound("Hum.wav", NHashedString("Hum"), gNullStr, false);
    clock.advanceSeconds(1.0);
    gTimer->update();
    return static_cast<NSoundInst*>(audio_->PlaySound(NHashedString("Hum"), true, true));
  }

  trov_test::FakeClock clock;
  NEntity listener_;
  NEntity owner_;
  NCamera camera_{1.0f, 1.0f, 0.01f, 1000.0f};
  NAudioComponent* audio_ = nullptr;
};

}  // namespace

TEST_F(AudioComponent, EveryLoadThroughItIsDroppedWhenItIsDestroyed) {
  NAudioMgr* m = NAudioMgr::GetInstance();
  const NHashedString hum("Hum"), kept("Kept");
  ASSERT_NE(m->LoadSound("Hum.wav", kept, gNullStr, false), nullptr);
  {
    NEntity entity;
    NAudioComponent* audio = entity.AddComponent<NAudioComponent>();
    NAudioInterface* first = audio->LoadSound("Hum.wav", hum, gNullStr, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(audio->LoadSound("Hum.wav", hum, gNullStr, false), first);
    EXPECT_NE(audio->LoadSound("Hum.wav", kept, gNullStr, false), nullptr);
    EXPECT_EQ(audio->LoadedNames.size(), 3u);
  }
  // Two loads, two drops: the manager deleted it. The other keeps the
  // reference loaded outside the component.
  EXPECT_EQ(m->GetSound(hum), nullptr);
  EXPECT_NE(m->GetSound(kept), nullptr);
}

TEST_F(AudioComponent, PlayingRemembersOnlyLoopingSoundsTheManagerKnows) {
  EXPECT_EQ(audio_->PlaySound(NHashedString("Nothing"), true, true), nullptr);
  EXPECT_EQ(audio_->Playing.size(), 0u);
  audio_->SpatializeSound(NHashedString("Nothing"));

  // Without a reference entity a sound plays as loaded: full volume, centred.
  NAudioComponent::SpatialContext = nullptr;
  NSoundInst* copy = PlayHum();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Volume, 1.0f);
  EXPECT_EQ(copy->Pan, 0.0f);
  NAudioInterface** entry = audio_->Playing(NHashedString("Hum"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(*entry, copy);
  clock.advanceSeconds(1.0);
  gTimer->update();
  NAudioInterface* once = audio_->PlaySound(NHashedString("Hum"), false, false);
  ASSERT_NE(once, nullptr);
  EXPECT_EQ(*audio_->Playing(NHashedString("Hum")), copy) << "a sound played once is not remembered";
}

TEST_F(AudioComponent, DistanceLowersTheVolumeAndWidensThePan) {
  NAudioComponent::SpatialContext = &listener_;
  // The camera 10 away from the listener at the origin, its left along +y.
  camera_.position = NVec3(0.0f, 0.0f, 10.0f);
  struct Case {
    const char* name;
    bool orthographic;
    float fov;
    NVec3 owner;
    float volume, pan;
  };
  const float quarterWidth = std::atan(0.4f);  // T x D = 4 at D = 10
  const Case kCases[] = {
      {"R = 0.5 to the left", false, quarterWidth, {0, 1, 0}, 0.825f, -0.25f},
      {"R = 0.5 to the right", false, quarterWidth, {0, -1, 0}, 0.825f, 0.25f},
      {"R = 0.5 ahead: no pan", false, quarterWidth, {1, 0, 0}, 0.825f, 0.0f},
      {"R = 0.5 straight at the camera: no pan", false, quarterWidth, {0, 0, 1}, 0.825f, 0.0f},
      {"at the listener", false, quarterWidth, {0, 0, 0}, 1.0f, 0.0f},
      {"orthographic, in degrees: R = 1", true, 45.0f, {0, 5, 0}, 0.65f, -0.5f},
      {"R = 2.5", true, 45.0f, {0, 12.5f, 0}, 0.175f, -1.0f},
      {"R = 5 and beyond: silent", true, 45.0f, {0, 40, 0}, 0.0f, -1.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    camera_.orthographic = c.orthographic;
    camera_.fovOrHeight = c.fov;
    At(owner_) = c.owner;
    NSoundInst* copy = PlayHum();
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(copy->Volume, c.volume, 1e-5f);
    EXPECT_NEAR(copy->Pan, c.pan, 1e-5f);
    // SpatializeSound places the remembered copy again after a move.
    At(owner_) = NVec3(0.0f, 0.0f, 0.0f);
    audio_->SpatializeSound(NHashedString("Hum"));
    EXPECT_NEAR(copy->Volume, 1.0f, 1e-6f);
    EXPECT_EQ(copy->Pan, 0.0f);
  }
}

TEST_F(AudioComponent, RatiosOutsideTheTablesAreHeldAndNotANumberIsSilent) {
  struct Case {
    float ratio;
    float volume, pan;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case kCases[] = {
      {0.5f, 0.825f, -0.25f}, {-3.0f, 1.0f, 0.0f}, {-inf, 1.0f, 0.0f},
      {7.0f, 0.0f, -1.0f},    {inf, 0.0f, -1.0f},  {nan, 0.0f, 0.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.ratio);
    float volume = -1.0f, pan = -9.0f;
    NAudioComponent::VolumeAndPan(c.ratio, 1.0f, volume, pan);
    EXPECT_NEAR(volume, c.volume, 1e-6f);
    EXPECT_NEAR(pan, c.pan, 1e-6f);
  }
  // The camera at the listener (D = 0) and the owner there too: 0 / 0.
  NAudioComponent::SpatialContext = &listener_;
  camera_.fovOrHeight = 0.5f;
  NSoundInst* copy = PlayHum();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Volume, 0.0f);
}

TEST_F(AudioComponent, ACopyThatEndedIsNeverReachedAgain) {
  NAudioComponent::SpatialContext = &listener_;
  camera_.position = NVec3(0.0f, 0.0f, 10.0f);
  camera_.fovOrHeight = 0.5f;
  ASSERT_NE(PlayHum(), nullptr);
  // Stopping deletes the copy the component remembers; placing the sound
  // again must not touch it (the sanitizer sees any read).
  NAudioMgr::GetInstance()->StopSound(NHashedString("Hum"));
  audio_->SpatializeSound(NHashedString("Hum"));
  // So must an unloaded sound's.
  NSoundInst* copy = PlayHum();
  ASSERT_NE(copy, nullptr);
  NAudioMgr::GetInstance()->DeleteSound(NAudioMgr::GetInstance()->GetSound(NHashedString("Hum")));
  audio_->SpatializeSound(NHashedString("Hum"));
}

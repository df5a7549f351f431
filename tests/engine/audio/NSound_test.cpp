// Memory sounds, their playing copies and sound groups.
#include "engine/audio/NSound.h"

#include <gtest/gtest.h>

#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NSoundAsset.h"
#include "engine/audio/NSoundGroup.h"
#include "engine/core/NTimer.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/support/FakeClock.h"

namespace {

using audio_test::AudioTest;
using audio_test::Mix;

class Sounds : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    gTimer->init();
    gTimer->update();
    // 2000 mono frames: about 0.045 s, two device blocks.
    Write("Blip.wav", Wave(1, 16, 44100, Counting(4000)));
  }
  // The file is the same each time and only the registered name and the group differ. The last
  // argument asks for a memory sound, which the cast to NSound relies on.
  NSound* Load(const char* name, NHashedString group = gNullStr) {
    return static_cast<NSound*>(NAudioMgr::GetInstance()->LoadSound("Blip.wav", NHashedString(name), group, false));
  }
  // The clock moves first, so that the timer's update picks up the new time; a moved clock alone
  // would not reach it.
  void Advance(double seconds) {
    clock.advanceSeconds(seconds);
    gTimer->update();
  }
  static bool Listed(VELMAudioBuffer* b) { return VELMAudioMixer::ActiveBuffers.find(b) >= 0; }

  // As a member it exists before SetUp initialises the timer and lasts until after TearDown.
  trov_test::FakeClock clock;
};

TEST_F(Sounds, ACopyStartsAtMostOncePerReplayInterval) {
  struct Case {
    double gap;
    bool secondStarts;
  };
  // The two gaps lie on either side of the replay interval. No Update runs in between, so the
  // first copy is still listed when the second starts.
  for (const Case c : {Case{0.03, false}, Case{0.06, true}}) {
    SCOPED_TRACE(c.gap);
    NSound* sound = Load("Blip");
    ASSERT_NE(sound, nullptr);
    NAudioInterface* first = sound->Play(false);
    ASSERT_NE(first, nullptr);
    Advance(c.gap);
    NAudioInterface* second = sound->Play(false);
    EXPECT_EQ(second != nullptr, c.secondStarts);
    EXPECT_EQ(sound->Copies.size(), c.secondStarts ? 2u : 1u);
    // Copies overlap: each plays on its own buffer.
    for (NSoundInst* copy : sound->Copies) {
      EXPECT_TRUE(copy->Buffer->bPlaying);
      EXPECT_NE(copy->Buffer, sound->Asset->Buffer);
    }
    // The next round loads a new sound under the same name, a second later.
    NAudioMgr::GetInstance()->UnloadSound(NHashedString("Blip"));
    Advance(1.0);
  }
}

TEST_F(Sounds, AFinishedCopyIsDeletedByTheNextUpdate) {
  NSound* sound = Load("Blip");
  auto* copy = static_cast<NSoundInst*>(sound->Play(false));
  ASSERT_NE(copy, nullptr);
  // Kept because the Update below deletes the copy. Afterwards the pointer is only compared, never
  // followed.
  VELMAudioBuffer* buffer = copy->Buffer;
  Mix();
  sound->Update();
  EXPECT_EQ(sound->Copies.size(), 1u) << "still playing after one block";
  // The second block uses up the data, but the copy stays listed until Update looks at it.
  Mix();
  sound->Update();
  EXPECT_EQ(sound->Copies.size(), 0u);
  EXPECT_FALSE(Listed(buffer));
}

TEST_F(Sounds, StopDeletesEveryCopyAndTheNextPlayStartsFromTheTop) {
  NSound* sound = Load("Blip");
  sound->Play(true);
  // Longer than the replay interval, so that Stop has two copies to delete, one looping and one
  // not.
  Advance(0.1);
  sound->Play(false);
  // Moves the cursors on, so a later start at 0 means something.
  Mix();
  sound->Stop();
  EXPECT_EQ(sound->Copies.size(), 0u);
  EXPECT_EQ(VELMAudioMixer::ActiveBuffers.size(), 1u) << "only the master buffer is left";
  Advance(0.1);
  auto* copy = static_cast<NSoundInst*>(sound->Play(false));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Buffer->PlayCursor, 0u);
  EXPECT_EQ(copy->Buffer->WriteCursor, 0u);
}

TEST_F(Sounds, ACopyStoppedOnItsOwnCountsAsFinished) {
  NSound* sound = Load("Blip");
  auto* copy = static_cast<NSoundInst*>(sound->Play(true));
  // Gives up the buffer at once, but the copy object stays in the sound's list until the sound's
  // Update, so calls on it in between have to cope without a buffer.
  copy->Stop();
  EXPECT_EQ(copy->Buffer, nullptr);
  EXPECT_TRUE(copy->Finished());
  EXPECT_EQ(copy->Play(true), nullptr);
  copy->SetVolume(0.5f);  // nothing to reach, nothing read
  sound->Update();
  EXPECT_EQ(sound->Copies.size(), 0u);
}

TEST_F(Sounds, PauseHaltsTheCopiesAndTheNextUpdateClearsThem) {
  NSound* sound = Load("Blip");
  auto* copy = static_cast<NSoundInst*>(sound->Play(true));
  // The buffer is kept but no longer plays, which Update takes as finished even for a looping
  // copy. A paused sound therefore has to be played anew.
  sound->Pause();
  EXPECT_FALSE(copy->Buffer->bPlaying);
  sound->Update();
  EXPECT_EQ(sound->Copies.size(), 0u);
}

TEST_F(Sounds, EffectiveVolumeIsMasterTimesGroupTimesSoundTimesCopy) {
  NAudioMgr* m = NAudioMgr::GetInstance();
  // Master 0.7 and group 0.5 are set before the copy exists, and it starts at 0.35. Each later
  // setter reaches the playing buffer at once, without an Update: group 1 gives 0.7, sound 0.5
  // gives 0.35, copy 0.5 gives 0.175.
  m->SetMasterVolume(0.7f);
  NSoundGroup* group = m->CreateSoundGroup(NHashedString("SFX"));
  group->SetVolume(0.5f);
  NSound* sound = Load("Blip", NHashedString("SFX"));
  auto* copy = static_cast<NSoundInst*>(sound->Play(false));
  EXPECT_FLOAT_EQ(copy->Buffer->Volume, 0.35f);
  group->SetVolume(1.0f);
  EXPECT_FLOAT_EQ(copy->Buffer->Volume, 0.7f);
  sound->SetVolume(0.5f);
  EXPECT_FLOAT_EQ(copy->Buffer->Volume, 0.35f);
  copy->SetVolume(0.5f);
  EXPECT_FLOAT_EQ(copy->Buffer->Volume, 0.175f);
  m->SetMasterVolume(0.0f);
  EXPECT_FLOAT_EQ(copy->Buffer->Volume, 0.0f);
  // Each copy plays at its own pan.
  copy->SetPan(-0.5f);
  EXPECT_FLOAT_EQ(copy->Buffer->Pan, -0.5f);
}

// ---- Groups ----

class Groups : public Sounds {
 protected:
  // Made directly, not through the manager, and destroyed with the fixture, after TearDown.
  NSoundGroup a{NHashedString("A")};
  NSoundGroup b{NHashedString("B")};
};

TEST_F(Groups, JoiningAnotherGroupLeavesTheFirstAndNothingIsListedTwice) {
  NSound* sound = Load("Blip");
  a.AddSound(sound);
  a.AddSound(sound);
  EXPECT_EQ(a.Members.size(), 1u);
  // Joining has to update three things together: the old group's list, the new group's list and
  // the sound's Group pointer.
  b.AddSound(sound);
  EXPECT_EQ(sound->Group, &b);
  EXPECT_EQ(a.Members.size(), 0u);
  EXPECT_EQ(b.Members.size(), 1u);
}

TEST_F(Groups, RemovingASoundTouchesOnlyItsOwnGroup) {
  NSound* sound = Load("Blip");
  b.AddSound(sound);
  a.RemoveSound(sound);  // not a member of a
  EXPECT_EQ(sound->Group, &b);
  EXPECT_EQ(b.Members.size(), 1u);
  // A group field the list lost track of is still cleared.
  b.Members.clear();
  // Whether the pointer is cleared depends on the sound's own Group field, not on finding the
  // sound in the list.
  b.RemoveSound(sound);
  EXPECT_EQ(sound->Group, nullptr);
}

TEST_F(Groups, ADestroyedGroupLeavesItsMembersWithoutAGroup) {
  NAudioMgr* m = NAudioMgr::GetInstance();
  NSound* sound = Load("Blip", NHashedString("Music"));
  ASSERT_NE(sound->Group, nullptr);
  // The sound stays loaded, so its Group pointer has to be cleared before the group is freed; its
  // volume then follows the master alone.
  m->DestroySoundGroup(NHashedString("Music"));
  EXPECT_EQ(sound->Group, nullptr);
  EXPECT_FLOAT_EQ(sound->GetVolumeMod(), m->MasterVolume);
  // The sound goes later without touching the freed group.
  m->UnloadSound(NHashedString("Blip"));
}

TEST_F(Groups, ADeletedSoundLeavesItsGroup) {
  NSound* sound = Load("Blip");
  a.AddSound(sound);
  // Unloading deletes the sound, so a group that still listed it would hold a dangling pointer.
  NAudioMgr::GetInstance()->UnloadSound(NHashedString("Blip"));
  EXPECT_EQ(a.Members.size(), 0u);
}

}  // namespace

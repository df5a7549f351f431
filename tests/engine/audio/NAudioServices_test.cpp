// The frame's audio entries: start-up with the Audio settings, the settings'
// callbacks reaching the manager and its groups, and the shut-down step.
#include "engine/audio/NAudioServices.h"

#include <gtest/gtest.h>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineCommands.h"
#include "engine/app/NEngineSettings.h"
#include "engine/app/NStartup.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NSound.h"
#include "engine/audio/NSoundGroup.h"
#include "engine/core/NTimer.h"
#include "engine/entity/NSoundInterface.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/engine/audio/AudioTestSupport.h"

namespace {

using audio_test::AudioTest;

// Fixture that puts a game in place as the core, fills the service entries and registers the
// settings, so that assigning a setting runs its callback just as it does in the program.
class AudioServices : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    NAppServices::Reset();
    NSettingsServices::Reset();
    NCommandServices::Reset();
    NConfigFile::DestroyInstance();
    // The core's pointer is shared by the whole process. It is kept here and put back in TearDown,
    // before the game member it points to is destroyed.
    previous = NCore::Instance;
    NCore::Instance = &game;
    // The entries are filled before the settings are registered, so a callback run during
    // registration would already find its target.
    NAudioServices::Install();
    app_test::RegisterSettings(game);
  }
  void TearDown() override {
    // The entries are emptied first, while the settings and the game they work with are still
    // there.
    NAudioServices::Uninstall();
    NConfigFile::DestroyInstance();
    NCore::Instance = previous;
    AudioTest::TearDown();
  }
  void Set(const char* section, const char* name, float value) {
    NConfigFile::GetInstance()->Access(NHashedString(section), NHashedString(name)) = value;
  }
  // The bool overload matters: without it, true would convert to float and be assigned as 1.0.
  void Set(const char* section, const char* name, bool value) {
    NConfigFile::GetInstance()->Access(NHashedString(section), NHashedString(name)) = value;
  }
  // Reads the pointer directly and so can be null. GetInstance would make a manager, which would
  // hide whether the code under test had made or destroyed one.
  static NAudioMgr* m() { return NAudioMgr::Instance; }

  NBaseGame game;
  NCore* previous = nullptr;
};

TEST_F(AudioServices, InstallFillsTheFrameEntriesAndTheShutDownStep) {
  // The comparisons turn entries of different function types into one list of bools. Step 10 is
  // the shut-down step that ends the audio manager.
  for (bool filled :
       {NAppServices::InitAudio != nullptr, NAppServices::UpdateAudio != nullptr,
        NAppServices::StopAndUnloadAllSounds != nullptr, NAppServices::ShutDownStreamingSounds != nullptr,
        NSettingsServices::SetMasterVolume != nullptr, NSettingsServices::CreateSoundGroup != nullptr,
        NSettingsServices::SetSoundGroupVolume != nullptr, NSettingsServices::SetAudioSettings != nullptr,
        NCommandServices::ExportThreadHealth != nullptr, NShutdown::Steps[10] != nullptr})
    EXPECT_TRUE(filled);
}

TEST_F(AudioServices, StartUpAppliesTheAudioSettingsBeforeTheMusicThreadRuns) {
  Set("Audio", "StreamLength", 0.4f);
  Set("Audio", "StreamUpdatePercent", 0.5f);
  Set("Audio", "StreamWriteDelay", 0.02f);
  Set("Audio", "MuteWhenUnfocused", true);
  Set("Audio", "MultiSynthExclusiveChannels", true);
  Set("Audio", "MusicVolume", 0.2f);
  Set("Audio", "SoundVolume", 0.9f);
  Set("Audio", "MasterVolume", 0.6f);
  // Static, because the release hook captures nothing and so could not write to an ordinary local
  // variable.
  static float seenLength;
  // Start does nothing but must be present, so that the manager has a music thread to release.
  NAudioMgr::MusicThread.Start = [] {};
  // Records the length as the thread would first see it. A 0.4 here means that the settings were
  // applied before the release and not after it.
  NAudioMgr::MusicThread.Release = [] { seenLength = NAudioMgr::Instance->StreamLength; };
  NUtilVector<NHashedString> warnings;
  NAppServices::InitAudio(nullptr, warnings);
  ASSERT_NE(m(), nullptr);
  EXPECT_EQ(m()->DeviceID, 7u);
  EXPECT_FLOAT_EQ(seenLength, 0.4f);
  EXPECT_FLOAT_EQ(m()->MasterVolume, 0.6f);
  EXPECT_FLOAT_EQ(m()->StreamUpdatePercent, 0.5f);
  EXPECT_FLOAT_EQ(m()->StreamWriteDelay, 0.02f);
  EXPECT_TRUE(m()->MuteWhenUnfocused);
  EXPECT_TRUE(m()->MultiSynthExclusiveChannels);
  EXPECT_FLOAT_EQ(m()->MusicVolume, 0.2f);
  EXPECT_FLOAT_EQ(m()->SoundVolume, 0.9f);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(AudioServices, MuteSilencesTheMasterVolumeWhateverItsValue) {
  struct Case {
    float master;
    bool mute;
    float expected;
  };
  // Mute wins over the value: 0.8 stays 0.8 without it and becomes 0 with it. The third case
  // raises the master to 1.0 while mute is still on from the second, and the result must stay 0.
  for (const Case c : {Case{0.8f, false, 0.8f}, Case{0.8f, true, 0.0f}, Case{1.0f, true, 0.0f}}) {
    SCOPED_TRACE(c.mute);
    Set("Audio", "MasterVolume", c.master);
    Set("Audio", "Mute", c.mute);
    // Checked twice. Here the settings' callbacks alone have set the volume; after InitAudio the
    // same value must come out, so start-up may not write the raw master volume over the mute.
    EXPECT_FLOAT_EQ(NAudioMgr::GetInstance()->MasterVolume, c.expected);
    NUtilVector<NHashedString> warnings;
    NAppServices::InitAudio(nullptr, warnings);
    EXPECT_FLOAT_EQ(m()->MasterVolume, c.expected);
  }
}

TEST_F(AudioServices, TheFramesGroupsTakeTheirVolumesFromTheSettings) {
  game.CreateSoundGroups();
  NSoundGroup* sfx = NAudioMgr::GetInstance()->GetSoundGroup(game.GetAudioGroupSFX());
  NSoundGroup* bgm = NAudioMgr::GetInstance()->GetSoundGroup(game.GetAudioGroupBGM());
  ASSERT_NE(sfx, nullptr);
  ASSERT_NE(bgm, nullptr);
  // No setting was assigned in this test, so these are the registered defaults: 0.7 for effects,
  // 0.3 for music and 0.7 for the master.
  EXPECT_FLOAT_EQ(sfx->Volume, 0.7f);
  EXPECT_FLOAT_EQ(bgm->Volume, 0.3f);
  EXPECT_FLOAT_EQ(m()->MasterVolume, 0.7f);

  // A playing effect follows the slider at once.
  Write("Blip.wav", Wave(1, 16, 44100, Counting(400)));
  gTimer->init();
  auto* sound = static_cast<NSound*>(m()->LoadSound("Blip.wav", NHashedString("Blip"), game.GetAudioGroupSFX(), false));
  ASSERT_NE(sound, nullptr);
  auto* copy = static_cast<NSoundInst*>(sound->Play(false));
  ASSERT_NE(copy, nullptr);
  // A buffer's volume is the master times the group: 0.7 * 0.7 = 0.49. With the slider at 0.5 it
  // becomes 0.7 * 0.5 = 0.35 on the copy already playing, without a new play or an Update.
  EXPECT_FLOAT_EQ(copy->Buffer->Volume, 0.7f * 0.7f);
  Set("Audio", "SoundVolume", 0.5f);
  EXPECT_FLOAT_EQ(sfx->Volume, 0.5f);
  EXPECT_FLOAT_EQ(copy->Buffer->Volume, 0.7f * 0.5f);
  // The one setting reaches two places, the SFX group and the manager's own field, and both have
  // to agree.
  EXPECT_FLOAT_EQ(m()->SoundVolume, 0.5f);
  Set("Audio", "StreamWriteDelay", 0.08f);
  EXPECT_FLOAT_EQ(m()->StreamWriteDelay, 0.08f);
}

TEST_F(AudioServices, AGroupVolumeWithoutTheGroupReportsIt) {
  // The result tells the caller whether the group was found. Once the group has been made, the
  // same kind of call returns true.
  EXPECT_FALSE(NSettingsServices::SetSoundGroupVolume(NHashedString("Nope"), 0.5f));
  NSettingsServices::CreateSoundGroup(NHashedString("Here"));
  EXPECT_TRUE(NSettingsServices::SetSoundGroupVolume(NHashedString("Here"), 0.5f));
  NStreamingThreadHealth health;
  // No music thread hooks were set in this test, so there is no health to export.
  EXPECT_FALSE(NCommandServices::ExportThreadHealth(health));
}

TEST_F(AudioServices, ComponentsPlayANamedSoundAtAVolumeThroughTheSoundSeam) {
  ASSERT_NE(NSoundInterface::Instance, nullptr);
  NUtilVector<NHashedString> warnings;
  NAppServices::InitAudio(nullptr, warnings);
  Write("Blip.wav", Wave(1, 16, 44100, Counting(400)));
  gTimer->init();
  NSound* blip = static_cast<NSound*>(m()->LoadSound("Blip.wav", NHashedString("Blip"), gNullStr, false));
  ASSERT_NE(blip, nullptr);
  // The interface hands back only whether a sound was played. The volume is therefore checked on
  // the copy, where the 0.25 belongs to this one play and not to the sound.
  EXPECT_TRUE(NSoundInterface::Instance->PlaySound(NHashedString("Blip"), false, 0.25f));
  ASSERT_EQ(blip->Copies.size(), 1u);
  EXPECT_FLOAT_EQ(blip->Copies[0]->Volume, 0.25f);
  EXPECT_FALSE(NSoundInterface::Instance->PlaySound(NHashedString("Nothing"), false, 1));
  // Uninstall also clears the interface pointer, so code that plays through it has to expect null
  // after this.
  NAudioServices::Uninstall();
  EXPECT_EQ(NSoundInterface::Instance, nullptr);
}

TEST_F(AudioServices, QuitAndShutDownReleaseEverything) {
  NUtilVector<NHashedString> warnings;
  NAppServices::InitAudio(nullptr, warnings);
  Write("Blip.wav", Wave(1, 16, 44100, Counting(400)));
  gTimer->init();
  m()->LoadSound("Blip.wav", NHashedString("Blip"), gNullStr, false);
  m()->PlaySound(NHashedString("Blip"), true);
  NAppServices::UpdateAudio();
  // The order of a normal quit: sounds first, while the manager is still alive, then streaming,
  // then the step that destroys the manager and closes the device.
  NAppServices::StopAndUnloadAllSounds();
  EXPECT_EQ(m()->Sounds.size(), 0u);
  // The copy was still playing, so an empty list shows that unloading also removes buffers in use.
  EXPECT_EQ(VELMAudioMixer::ActiveBuffers.size(), 0u);
  NAppServices::ShutDownStreamingSounds();
  NShutdown::Steps[10]();
  EXPECT_EQ(NAudioMgr::Instance, nullptr);
  // One entry: the streaming shutdown and the manager's end together close device 7 exactly once.
  EXPECT_EQ(audio_test::gDevice.closes, std::vector<uint32_t>{7});
  // Nothing makes a new manager after its step.
  EXPECT_EQ(NAppServices::UpdateAudio, nullptr);
  EXPECT_EQ(NSettingsServices::SetMasterVolume, nullptr);
}

}  // namespace

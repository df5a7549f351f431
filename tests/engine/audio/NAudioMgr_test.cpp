// The audio manager: the device and the music thread over its life, the
// registry of sounds by name with reference counts, and its groups.
#include "engine/audio/NAudioMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/NEngineCommands.h"
#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NSound.h"
#include "engine/audio/NSoundAsset.h"
#include "engine/audio/NSoundGroup.h"
#include "engine/core/NTimer.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/FakeClock.h"

namespace {

using audio_test::AudioTest;
using audio_test::gDevice;

// Fixture for the manager on the recording device. Time stands still unless a test moves the fake
// clock, so limits measured in seconds give the same result on every run.
class AudioMgr : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    gTimer->init();
    gTimer->update();
    Write("Blip.wav", Wave(2, 16, 44100, Counting(4000)));
  }
  NAudioInterface* Load(const char* name, NHashedString group = gNullStr, const char* path = "Blip.wav") {
    return m()->LoadSound(path, NHashedString(name), group, false);
  }
  static NAudioMgr* m() { return NAudioMgr::GetInstance(); }
  // Moving the clock is not enough by itself: the timer has to be updated before the new time
  // shows in it.
  void Advance(double seconds) {
    clock.advanceSeconds(seconds);
    gTimer->update();
  }
  NUtilVector<NHashedString> warnings;
  trov_test::FakeClock clock;
};

// ---- The device ----

TEST_F(AudioMgr, InitOpensTheDeviceForTheMixerAndStartsIt) {
  // The device is replaced by a recorder that hands out id 7. A pause value of 0 is SDL's way of
  // starting playback, so the pair {7, 0} below means that device 7 was started. The lock has to
  // exist first because SDL calls the mixer from its own thread.
  m()->init(nullptr, warnings);
  EXPECT_EQ(gDevice.opens, 1);
  EXPECT_TRUE(gDevice.lockMadeBeforeOpen);
  EXPECT_EQ(gDevice.wanted.freq, 44100);
  EXPECT_EQ(gDevice.wanted.format, AUDIO_S16LSB);
  EXPECT_EQ(gDevice.wanted.channels, 2);
  EXPECT_EQ(gDevice.wanted.samples, 1024);
  EXPECT_EQ(gDevice.wanted.callback, &VELMAudioMixer::MixerFunc);
  EXPECT_EQ(gDevice.wanted.userdata, nullptr);
  ASSERT_EQ(gDevice.pauses.size(), 1u);
  EXPECT_EQ(gDevice.pauses[0], (std::pair<uint32_t, int>{7, 0}));
  EXPECT_EQ(m()->DeviceID, 7u);
  EXPECT_EQ(warnings.size(), 0u);
}

TEST_F(AudioMgr, ShutDownThenDestructionClosesTheDeviceOnce) {
  m()->init(nullptr, warnings);
  // Shutting down drops the mixer but not the device. The close comes with the manager's
  // destruction, and the single entry below shows that the two steps do not both close it.
  m()->ShutDownStreamingSounds();
  EXPECT_EQ(m()->Mixer, nullptr);
  EXPECT_TRUE(gDevice.closes.empty()) << "the device keeps running until the manager ends";
  NAudioMgr::DestroyInstance();
  EXPECT_EQ(gDevice.closes, std::vector<uint32_t>{7});
}

TEST_F(AudioMgr, ADeviceThatCannotOpenIsLoggedOnceAndTheGameRunsSilent) {
  // SDL reports a failed open as id 0. Loading and playing must still return objects, so callers
  // need no special case for a silent game.
  audio_test::UseRecordingDevice(0);
  trov_test::LoggedOutput log;
  m()->init(nullptr, warnings);
  EXPECT_EQ(log.Lines("the audio device cannot be opened"), 1);
  EXPECT_TRUE(gDevice.pauses.empty());
  NAudioInterface* sound = Load("Blip");
  ASSERT_NE(sound, nullptr);
  EXPECT_NE(m()->PlaySound(NHashedString("Blip"), false), nullptr);
  NAudioMgr::DestroyInstance();
  EXPECT_TRUE(gDevice.closes.empty()) << "never handed id 0";
}

// ---- The music thread ----

struct ThreadLog {
  std::vector<std::string> calls;
  // Number of polls answered with "not yet" before the thread counts as finished.
  int pollsUntilDone = 0;
  // Makes every poll answer "not yet" and cost one fake second.
  bool neverDone = false;
  float streamLengthSeenOnRelease = 0;
};
ThreadLog gThread;
// Has to point at the running test's clock before neverDone is used, since the poll hook follows
// it without a check.
trov_test::FakeClock* gMusicThreadClock = nullptr;

void InstallRecordingThread() {
  // Starts from an empty log, so calls from an earlier test cannot appear in this one.
  gThread = ThreadLog();
  NMusicThreadHooks& h = NAudioMgr::MusicThread;
  h.Start = [] { gThread.calls.push_back("start"); };
  h.Release = [] {
    gThread.calls.push_back("release");
    // Takes the setting at the moment of release, which shows whether it was in place before the
    // thread was let go.
    gThread.streamLengthSeenOnRelease = NAudioMgr::GetInstance()->StreamLength;
  };
  h.RequestStop = [] { gThread.calls.push_back("stop"); };
  h.SafeToDelete = [] {
    gThread.calls.push_back("poll");
    // The clock moves only here during the wait, so without this step the time limit would never
    // be reached.
    if (gThread.neverDone) gMusicThreadClock->advanceSeconds(1.0);
    // The decrement comes after the comparison: with 2, the polls see 2, 1 and 0 and answer no,
    // no, yes, three polls in all. When neverDone is set the counter is not touched.
    return !gThread.neverDone && gThread.pollsUntilDone-- <= 0;
  };
  h.Destroy = [] { gThread.calls.push_back("destroy"); };
  h.ExportThreadHealth = [](NStreamingThreadHealth& out) { out.frames = 42; };
}

TEST_F(AudioMgr, TheMusicThreadRunsOnceTheSettingsAreInPlace) {
  InstallRecordingThread();
  gMusicThreadClock = &clock;
  m()->init(nullptr, warnings);
  // Set between init and postinit on purpose. The release hook must see 0.75, so the thread may
  // not be released before postinit.
  m()->StreamLength = 0.75f;
  m()->postinit();
  NStreamingThreadHealth health;
  EXPECT_TRUE(m()->ExportThreadHealth(health));
  EXPECT_EQ(health.frames, 42);
  gThread.pollsUntilDone = 2;
  m()->ShutDownStreamingSounds();
  m()->ShutDownStreamingSounds();  // the second finds it finished
  NAudioMgr::DestroyInstance();
  // A pollsUntilDone of 2 gives the three polls. The second shutdown and the destruction add
  // nothing, so the thread is stopped and destroyed once.
  EXPECT_EQ(gThread.calls,
            (std::vector<std::string>{"start", "release", "stop", "poll", "poll", "poll", "destroy"}));
  EXPECT_FLOAT_EQ(gThread.streamLengthSeenOnRelease, 0.75f);
}

TEST_F(AudioMgr, AMusicThreadThatDoesNotFinishIsGivenUpOnAndLeftAlone) {
  InstallRecordingThread();
  gMusicThreadClock = &clock;
  gThread.neverDone = true;
  m()->init(nullptr, warnings);
  m()->postinit();
  trov_test::LoggedOutput log;
  m()->ShutDownStreamingSounds();
  EXPECT_EQ(log.Lines("the music thread did not finish within 5.0 s"), 1);
  // A thread that may still be running must not be destroyed, so after the time limit it is left
  // as it is.
  EXPECT_EQ(std::count(gThread.calls.begin(), gThread.calls.end(), "destroy"), 0);
  // At most the limit plus one poll's worth of (fake) seconds went by.
  EXPECT_LE(std::count(gThread.calls.begin(), gThread.calls.end(), "poll"), 7);
  NStreamingThreadHealth health;
  // The hook would write 42 if it were called. The untouched 0 shows that a thread given up on is
  // no longer asked.
  EXPECT_FALSE(m()->ExportThreadHealth(health));
  EXPECT_EQ(health.frames, 0);
}

TEST_F(AudioMgr, WithoutAMusicThreadThereIsNoHealthToReport) {
  m()->init(nullptr, warnings);
  NStreamingThreadHealth health;
  // A marker value: it must still be there afterwards, as the call leaves its argument alone when
  // it returns false.
  health.frames = 5;
  EXPECT_FALSE(m()->ExportThreadHealth(health));
  EXPECT_EQ(health.frames, 5);
}

// ---- The registry ----

TEST_F(AudioMgr, ReferencesAreCountedPerName) {
  NAudioInterface* first = Load("Blip");
  ASSERT_NE(first, nullptr);
  // The second load only adds a reference, whatever else it says.
  EXPECT_EQ(m()->LoadSound("Other.wav", NHashedString("Blip"), NHashedString("SFX"), true), first);
  EXPECT_EQ(first->Asset->RefCount, 2);
  EXPECT_EQ(m()->GetSoundGroup(NHashedString("SFX")), nullptr);

  // The count goes from 2 to 1, so the sound stays registered and playable. The next unload takes
  // it to 0 and removes it, along with the copy started in between.
  m()->UnloadSound(NHashedString("Blip"));
  EXPECT_EQ(m()->GetSound(NHashedString("Blip")), first);
  EXPECT_NE(m()->PlaySound(NHashedString("Blip"), false), nullptr);
  m()->UnloadSound(NHashedString("Blip"));
  EXPECT_EQ(m()->GetSound(NHashedString("Blip")), nullptr);
  EXPECT_EQ(VELMAudioMixer::ActiveBuffers.size(), 0u) << "the sound, its copy and its master buffer are gone";
  m()->UnloadSound(NHashedString("Blip"));  // unknown by now: nothing
}

TEST_F(AudioMgr, LoadingJoinsOrMakesTheNamedGroup) {
  NSoundGroup* sfx = m()->CreateSoundGroup(NHashedString("SFX"));
  // Any value other than the default of 1 will do: it tells the existing group from one newly made
  // under the same name.
  sfx->SetVolume(0.5f);
  struct Case {
    const char* sound;
    NHashedString group;
    float groupVolume;  // 0: no group
  };
  const Case kCases[] = {
      {"None", gNullStr, 0.0f},
      {"Existing", NHashedString("SFX"), 0.5f},
      {"Fresh", NHashedString("Music"), 1.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sound);
    NAudioInterface* sound = Load(c.sound, c.group);
    ASSERT_NE(sound, nullptr);
    if (c.groupVolume == 0.0f) {
      EXPECT_EQ(sound->Group, nullptr);
    } else {
      ASSERT_EQ(sound->Group, m()->GetSoundGroup(c.group));
      EXPECT_FLOAT_EQ(sound->Group->Volume, c.groupVolume);
      // find gives an index, so 0 means the sound is the group's first member.
      EXPECT_EQ(sound->Group->Members.find(sound), 0);
    }
  }
  // SFX and Music. The load with the null name made no group.
  EXPECT_EQ(m()->SoundGroups.size(), 2u);
}

TEST_F(AudioMgr, NamesWithoutAKindOfSoundRegisterNothing) {
  // Both files exist, so these loads are turned down for their names and not for a missing file.
  // The extension is matched by case: .WAV is not .wav.
  Write("Blip.WAV", Wave(2, 16, 44100, Counting(16)));
  Write("Tune.mp3", Wave(2, 16, 44100, Counting(16)));
  struct Case {
    const char* path;
    const char* name;
  };
  const Case kCases[] = {
      {"Tune.mp3", "Mp3"}, {"Blip.WAV", "Upper"}, {"wav", "Short"}, {nullptr, "Other"}, {"PCSpeaker", "PCSpeaker"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so the count of 1 belongs to that case alone.
    trov_test::LoggedOutput log;
    EXPECT_EQ(m()->LoadSound(c.path, NHashedString(c.name), NHashedString("Made"), false), nullptr);
    EXPECT_EQ(log.Lines("no kind of sound"), 1);
  }
  EXPECT_EQ(m()->Sounds.size(), 0u);
  // The refused loads named a group, but it is not made unless a sound is there to join it.
  EXPECT_EQ(m()->SoundGroups.size(), 0u);
}

TEST_F(AudioMgr, UnloadingEverythingEmptiesTheRegistryAndKeepsWhatIsStillHeld) {
  NAudioInterface* held = Load("Held");
  Load("Held");
  Load("Once", gNullStr);
  // One reference is dropped per sound. Held goes from 2 to 1 and moves to Unregistered, still
  // playable through its pointer; Once goes from 1 to 0 and is gone.
  m()->UnloadAllSounds();
  EXPECT_EQ(m()->Sounds.size(), 0u);
  EXPECT_EQ(held->Asset->RefCount, 1);
  EXPECT_NE(held->Play(false), nullptr) << "still alive";
  EXPECT_EQ(m()->Unregistered.size(), 1u);
  // The manager's end disposes of it; the fixture checks every buffer went.
}

TEST_F(AudioMgr, DeletingARegisteredSoundDropsItsEntry) {
  NAudioInterface* sound = Load("Blip");
  // Deleting goes through the manager, which also clears the name. An entry left behind would
  // point at a deleted sound.
  m()->DeleteSound(sound);
  EXPECT_EQ(m()->GetSound(NHashedString("Blip")), nullptr);
  EXPECT_EQ(VELMAudioMixer::ActiveBuffers.size(), 0u);
}

TEST_F(AudioMgr, PlayPauseAndStopGoByName) {
  NAudioInterface* sound = Load("Blip");
  auto* copy = static_cast<NSoundInst*>(m()->PlaySound(NHashedString("Blip"), true));
  ASSERT_NE(copy, nullptr);
  // The fake clock has not moved since the first play, so the repeat falls inside the limit and is
  // refused. Advancing by 0.1 s further down lets the sound play again.
  EXPECT_EQ(m()->PlaySound(NHashedString("Blip"), true), nullptr) << "within 0.05 s";
  m()->PauseSound(NHashedString("Blip"));
  EXPECT_FALSE(copy->Buffer->bPlaying);
  m()->StopSound(NHashedString("Blip"));
  EXPECT_EQ(static_cast<NSound*>(sound)->Copies.size(), 0u);
  Advance(0.1);
  m()->PlaySound(NHashedString("Blip"), false);
  m()->StopAllSounds();
  EXPECT_EQ(static_cast<NSound*>(sound)->Copies.size(), 0u);
  // Names without a sound do nothing.
  EXPECT_EQ(m()->PlaySound(NHashedString("Nothing"), false), nullptr);
  m()->PauseSound(NHashedString("Nothing"));
  m()->StopSound(NHashedString("Nothing"));
}

TEST_F(AudioMgr, UpdateClearsFinishedCopiesOfEverySound) {
  auto* a = static_cast<NSound*>(Load("A"));
  auto* b = static_cast<NSound*>(Load("B"));
  a->Play(false);
  b->Play(false);
  // Two mixes play both copies to their end; Update then takes them out of their sounds' lists.
  for (int i = 0; i < 2; ++i) audio_test::Mix();
  m()->Update();
  EXPECT_EQ(a->Copies.size(), 0u);
  EXPECT_EQ(b->Copies.size(), 0u);
}

TEST_F(AudioMgr, MakingAGroupTwiceKeepsTheFirst) {
  NSoundGroup* first = m()->CreateSoundGroup(NHashedString("SFX"));
  first->SetVolume(0.25f);
  // The second call returns the existing group and does not reset its volume to 1.
  EXPECT_EQ(m()->CreateSoundGroup(NHashedString("SFX")), first);
  EXPECT_FLOAT_EQ(first->Volume, 0.25f);
  NAudioInterface* sound = Load("Blip");
  m()->AddSoundToGroup(sound, NHashedString("SFX"));
  EXPECT_EQ(sound->Group, first);
  // A name without a group changes nothing: the sound is neither moved out of SFX nor removed from
  // it.
  m()->AddSoundToGroup(sound, NHashedString("Nowhere"));
  m()->RemoveSoundFromGroup(sound, NHashedString("Nowhere"));
  EXPECT_EQ(sound->Group, first);
  m()->RemoveSoundFromGroup(sound, NHashedString("SFX"));
  EXPECT_EQ(sound->Group, nullptr);
  m()->DestroyAllSoundGroups();
  EXPECT_EQ(m()->GetSoundGroup(NHashedString("SFX")), nullptr);
}

}  // namespace

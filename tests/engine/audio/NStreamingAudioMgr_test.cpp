// The music thread: its pass arithmetic, the order in which queued streams
// are initialised, updated, stopped and deleted, the messages a stream
// carries out, the health averages, the end of the thread, and what the
// audio manager does with streams when the thread has gone.
#include "engine/audio/NStreamingAudioMgr.h"

#include <SDL2/SDL_timer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/NEngineCommands.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NStreamingAudio.h"
#include "engine/audio/NStreamingAudio_File.h"
#include "engine/core/NThreadTagger.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/support/FakeClock.h"

namespace {

using audio_test::AudioTest;

std::vector<std::string> gLog;
trov_test::FakeClock* gStreamThreadClock = nullptr;

std::string Text(const char* what, float value) {
  char text[64];
  std::snprintf(text, sizeof(text), "%s %g", what, double(value));
  return text;
}

// A stream that records what the thread asks of it and reports the health
// (and takes the fake time) it is told to.
class RecordingStream : public NStreamingAudio {
 public:
  explicit RecordingStream(const char* name) : name_(name) {}
  ~RecordingStream() override { gLog.push_back(name_ + " delete"); }
  void MsT_InitStream() override { gLog.push_back(name_ + " init"); }
  void MsT_DeinitStream() override { gLog.push_back(name_ + " deinit"); }
  void MsT_UpdateStream(NStreamHealth& h) override {
    NStreamingAudio::MsT_UpdateStream(h);
    gLog.push_back(name_ + " update");
    ++updates;
    if (onUpdate) onUpdate(*this);
    if (gStreamThreadClock) gStreamThreadClock->advanceSeconds(work);
    if (!reports.empty()) {
      h = reports.front();
      reports.erase(reports.begin());
    }
  }
  void MsT_Play(bool loop, bool once) override {
    gLog.push_back(name_ + (loop ? " play loop" : " play once") + (once ? " (once)" : ""));
  }
  void MsT_Pause() override { gLog.push_back(name_ + " pause"); }
  void MsT_Stop() override { gLog.push_back(name_ + " stop"); }
  void MsT_SetVolume(float v) override { gLog.push_back(name_ + Text(" volume", v)); }
  void MsT_SetPan(float p) override { gLog.push_back(name_ + Text(" pan", p)); }
  void MsT_PassMsg(unsigned int w) override { gLog.push_back(name_ + Text(" message", float(w))); }

  double work = 0.0;  // fake seconds each update takes
  int updates = 0;
  std::function<void(RecordingStream&)> onUpdate;
  std::vector<NStreamHealth> reports;

 private:
  std::string name_;
};

std::vector<uint32_t> gSleeps;
void (*gOnSleep)() = nullptr;

// The thread's sleep on the fake clock.
void FakeSleep(uint32_t ms) {
  gSleeps.push_back(ms);
  gStreamThreadClock->advanceSeconds(ms / 1000.0);
  if (gOnSleep) gOnSleep();
}

class StreamingMgr : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    gLog.clear();
    gSleeps.clear();
    gOnSleep = nullptr;
    gStreamThreadClock = &clock;
    // The counts and averages start afresh with the thread. The thread it
    // starts is asked to end at once and waited for, so the test runs the
    // thread's work itself.
    NStreamingAudioMgr::Sleep = [](uint32_t) {};
    NStreamingAudioMgr::MnT_Init();
    NStreamingAudioMgr::MnT_Deinit();
    while (!NStreamingAudioMgr::MnT_SafeToDelete()) SDL_Delay(0);
    while (NThreadTagger::ThreadsAreActive()) SDL_Delay(0);
    NStreamingAudioMgr::bWantsToDelete = false;
    NStreamingAudioMgr::bSafeToDelete = false;
    NStreamingAudioMgr::NumFrames = 0;
    NStreamingAudioMgr::NumDropouts = 0;
    NStreamingAudioMgr::Sleep = &FakeSleep;
  }
  void TearDown() override {
    NStreamingAudioMgr::Sleep = [](uint32_t ms) { SDL_Delay(ms); };
    gStreamThreadClock = nullptr;
    AudioTest::TearDown();
  }

  trov_test::FakeClock clock;
};

TEST(MusicPass, TheBudgetDecidesTheSleepAndTheDropouts) {
  struct Case {
    float length, share, awake;
    int32_t sleepMs;
    bool dropout;
  };
  const Case kCases[] = {
      {0.5f, 0.25f, 0.010f, 99, false},   // 125 - 10 - 15.6 = 99.4
      {0.5f, 0.25f, 0.112f, 0, false},    // a budget of 13 ms, too short to sleep
      {0.5f, 0.25f, 0.130f, 0, true},     // over budget
      {0.5f, 0.25f, 0.0f, 109, false},    // 125 - 15.6
      {1.0f, 0.5f, 0.100f, 384, false},   // 500 - 100 - 15.6
      {0.5f, 0.25f, NAN, 0, false},       // no time read: no sleep, no dropout
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.length << " x " << c.share << " awake " << c.awake);
    const NMusicPassTiming t = NStreamingAudioMgr::PassTiming(c.length, c.share, c.awake);
    EXPECT_EQ(t.SleepMs, c.sleepMs);
    EXPECT_EQ(t.Dropout, c.dropout);
  }
}

TEST_F(StreamingMgr, MessagesAreCarriedOutInTheOrderTheyWerePosted) {
  RecordingStream s("s");
  s.Play(true);
  s.SetPan(0.5f);
  // Kinds outside 1 to 6 are skipped.
  s.Messages.push(MusicMsgWrapper{0, 1});
  s.Messages.push(MusicMsgWrapper{7, 1});
  s.Pause();
  s.PassMsg(42);
  s.Stop();
  NStreamHealth h;
  s.MsT_UpdateStream(h);
  EXPECT_EQ(gLog, (std::vector<std::string>{"s play loop", "s volume 1", "s pan 0", "s pan 0.5", "s pause",
                                            "s message 42", "s stop", "s update"}));
  EXPECT_EQ(s.Messages.size(), 0u);
  gLog.clear();
  s.MsT_UpdateStream(h);
  EXPECT_EQ(gLog, std::vector<std::string>{"s update"}) << "each message is carried out once";
}

TEST_F(StreamingMgr, AStreamAddedAndRemovedBeforeOnePassIsInitialisedUpdatedStoppedAndDeletedOnce) {
  auto* a = new RecordingStream("a");
  auto* b = new RecordingStream("b");
  NStreamingAudioMgr::MnT_AddSound(a);
  NStreamingAudioMgr::MnT_AddSound(b);
  NStreamingAudioMgr::MnT_RemoveSound(a);
  NStreamingAudioMgr::MnT_RemoveSound(a);  // asked twice, deleted once
  NStreamingAudioMgr::MsT_ServiceStreams();
  EXPECT_EQ(gLog, (std::vector<std::string>{"a init", "b init", "a update", "b update", "a stop", "a deinit",
                                            "a delete"}));
  EXPECT_EQ(NStreamingAudioMgr::StreamingSounds.size(), 1u);
  EXPECT_EQ(NStreamingAudioMgr::StreamingSounds_Added.size(), 0u);
  EXPECT_EQ(NStreamingAudioMgr::StreamingSounds_Removed.size(), 0u);

  gLog.clear();
  NStreamingAudioMgr::MsT_ServiceStreams();
  EXPECT_EQ(gLog, std::vector<std::string>{"b update"});
  NStreamingAudioMgr::MnT_DeleteSound(b);
  EXPECT_EQ(NStreamingAudioMgr::StreamingSounds.size(), 0u);
}

TEST_F(StreamingMgr, TheAveragesSkipSamplesThatMeasureNothing) {
  auto* s = new RecordingStream("s");
  NStreamHealth busy;
  busy.BytesWritten = 1280;
  busy.WriteDuration = 0.002f;
  busy.LockStepRatio = 0.5f;
  busy.UnsafeSize = 256;
  NStreamHealth idle;  // wrote nothing, took no time, measured no ratio
  idle.UnsafeSize = 128;
  s->reports = {busy, idle};
  NStreamingAudioMgr::MnT_AddSound(s);
  NStreamingAudioMgr::MsT_ServiceStreams();
  NStreamingAudioMgr::MsT_ServiceStreams();

  NStreamingThreadHealth h;
  NStreamingAudioMgr::ExportThreadHealth(h);
  // Every average divides by its whole window of 128 from the start.
  EXPECT_FLOAT_EQ(h.bytesWritten, 1280.0f / 128);
  EXPECT_FLOAT_EQ(h.writeDuration, 0.002f / 128);
  EXPECT_FLOAT_EQ(h.bytesPerSecond, 640000.0f / 128) << "the 0/0 rate is not a sample";
  EXPECT_FLOAT_EQ(h.stepLockRatio, 0.5f / 128) << "a ratio of 0 is not a sample";
  EXPECT_FLOAT_EQ(h.cursorDistance, 384.0f / 128);
  NStreamingAudioMgr::MnT_DeleteSound(s);
}

TEST_F(StreamingMgr, EachPassSleepsOutItsBudgetAndCountsItsDropouts) {
  auto* s = new RecordingStream("s");
  NStreamingAudioMgr::MnT_AddSound(s);
  NAudioMgr::GetInstance()->StreamLength = 0.5f;
  NAudioMgr::GetInstance()->StreamUpdatePercent = 0.25f;
  // Two passes of 10 ms of work, then one of 130 ms during which the thread
  // is asked to end.
  s->work = 0.010;
  s->onUpdate = [](RecordingStream& self) {
    if (self.updates == 3) {
      self.work = 0.130;
      NStreamingAudioMgr::MnT_Deinit();
    }
  };
  EXPECT_EQ(NStreamingAudioMgr::MusicThread(nullptr), 0);
  EXPECT_EQ(gSleeps, (std::vector<uint32_t>{99, 99})) << "the pass over budget does not sleep";
  EXPECT_EQ(NStreamingAudioMgr::NumFrames, 3u);
  EXPECT_EQ(NStreamingAudioMgr::NumDropouts, 1u);
  EXPECT_TRUE(NStreamingAudioMgr::MnT_SafeToDelete());

  NStreamingThreadHealth h;
  NStreamingAudioMgr::ExportThreadHealth(h);
  EXPECT_NEAR(h.timeAwake, (0.010 + 0.010 + 0.130) / 128, 1e-6);
  EXPECT_NEAR(h.timeAsleep, (0.099 + 0.099) / 128, 1e-6);
  EXPECT_EQ(h.frames, 3);
  EXPECT_EQ(h.dropouts, 1);
  char report[2048];
  FormatAudioThreadReport(h, 0.5f, 0.25f, report, sizeof(report));
  EXPECT_NE(std::string(report).find("Frames: 3\n    Dropouts: 1\n"), std::string::npos) << report;
  EXPECT_NE(std::string(report).find("Thread may be experiencing problems"), std::string::npos);
  NStreamingAudioMgr::MnT_DeleteSound(s);
}

TEST_F(StreamingMgr, ARequestDuringASleepEndsTheThreadAfterThatSleepAndOneMorePass) {
  auto* s = new RecordingStream("s");
  NStreamingAudioMgr::MnT_AddSound(s);
  gOnSleep = [] {
    if (gSleeps.size() == 1) NStreamingAudioMgr::MnT_Deinit();
  };
  NStreamingAudioMgr::MusicThread(nullptr);
  EXPECT_EQ(gSleeps, (std::vector<uint32_t>{109, 109})) << "the sleep it was in and the last pass's";
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), std::string("s update")), 2);
  EXPECT_EQ(NStreamingAudioMgr::NumFrames, 2u);
  EXPECT_EQ(NStreamingAudioMgr::NumDropouts, 0u);
  EXPECT_TRUE(NStreamingAudioMgr::MnT_SafeToDelete());
  // The thread leaves its streams alone.
  EXPECT_EQ(NStreamingAudioMgr::StreamingSounds.size(), 1u);
  gLog.clear();
  NStreamingAudioMgr::MnT_ReleaseStreams();
  EXPECT_EQ(gLog, (std::vector<std::string>{"s pause", "s deinit"})) << "released, not deleted: its owner deletes it";
  delete s;
}

// The real thread, driven by the audio manager.
class RealMusicThread : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    NAudioMgr::MusicThread = NStreamingAudioMgr::Hooks();
    // Passes run back to back instead of sleeping.
    NStreamingAudioMgr::Sleep = [](uint32_t) { SDL_Delay(0); };
    Write("Long.wav", Wave(1, 16, 44100, Counting(88200 * 2)));
  }
  void TearDown() override {
    NAudioMgr::DestroyInstance();
    while (NThreadTagger::ThreadsAreActive()) SDL_Delay(0);
    NStreamingAudioMgr::Sleep = [](uint32_t ms) { SDL_Delay(ms); };
    AudioTest::TearDown();
  }
  static NAudioMgr* m() { return NAudioMgr::GetInstance(); }
  NUtilVector<NHashedString> warnings;
};

TEST_F(RealMusicThread, ShutDownReleasesTheStreamsTheThreadLeftBehind) {
  m()->init(nullptr, warnings);
  auto* kept = static_cast<NStreamingAudio_Wave*>(
      m()->LoadSound("Long.wav", NHashedString("Kept"), gNullStr, true));
  NAudioInterface* dropped = m()->LoadSound("Long.wav", NHashedString("Dropped"), gNullStr, true);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(dropped, nullptr);
  ASSERT_NE(kept->File, nullptr) << "opened on the main thread";
  m()->postinit();
  kept->Play(true);
  m()->UnloadSound(NHashedString("Dropped"));  // the thread deletes it

  NStreamingThreadHealth health;
  EXPECT_TRUE(m()->ExportThreadHealth(health));
  m()->ShutDownStreamingSounds();
  EXPECT_FALSE(m()->MusicThreadRunning());
  EXPECT_EQ(NStreamingAudioMgr::StreamingSounds.size(), 0u);
  EXPECT_EQ(NStreamingAudioMgr::StreamingSounds_Removed.size(), 0u);
  // Still registered, its file closed and its ring halted; the manager's end
  // deletes it (the fixture checks that every buffer went, LeakSanitizer the rest).
  EXPECT_EQ(m()->GetSound(NHashedString("Kept")), kept);
  EXPECT_EQ(kept->File, nullptr);
  EXPECT_TRUE(kept->Stopped());
}

TEST_F(RealMusicThread, WithoutARunningThreadStreamsAreDeletedAtOnce) {
  // Loaded before the thread exists, unloaded after it has gone.
  NAudioInterface* early = m()->LoadSound("Long.wav", NHashedString("Early"), gNullStr, true);
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(NStreamingAudioMgr::StreamingSounds_Added.size(), 1u);
  m()->UnloadSound(NHashedString("Early"));
  EXPECT_EQ(NStreamingAudioMgr::StreamingSounds_Added.size(), 0u) << "no list keeps a deleted stream";

  m()->init(nullptr, warnings);
  m()->postinit();
  m()->ShutDownStreamingSounds();
  NAudioInterface* late = m()->LoadSound("Long.wav", NHashedString("Late"), gNullStr, true);
  ASSERT_NE(late, nullptr);
  m()->UnloadSound(NHashedString("Late"));
  EXPECT_EQ(NStreamingAudioMgr::StreamingSounds_Added.size(), 0u);
}

TEST_F(RealMusicThread, AThreadNeverLetRunStillEndsAtShutDown) {
  m()->init(nullptr, warnings);
  m()->ShutDownStreamingSounds();  // without postinit
  EXPECT_FALSE(m()->MusicThreadRunning());
  NStreamingThreadHealth health;
  EXPECT_FALSE(m()->ExportThreadHealth(health));
}

}  // namespace

// The PC-speaker stream: square waves at the notes' pitches for their
// lengths, and tunes layered by priority, on a ring moved by the test.
#include "engine/audio/NStreamingAudio_PCS.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/NAudioMgr.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/support/CapturedOutput.h"

namespace {

using audio_test::AudioTest;

class PCSpeaker : public AudioTest, public audio_test::StreamDriver {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    // Half a second, refilled a quarter at a time: the write-ahead stays
    // ahead of device callbacks of up to 1024 frames.
    NAudioMgr::GetInstance()->StreamLength = 0.5f;
    NAudioInterface* sound = NAudioMgr::GetInstance()->LoadSound(nullptr, NHashedString("PCSpeaker"), gNullStr, true);
    ASSERT_NE(sound, nullptr);
    stream = static_cast<NStreamingAudio_PCS*>(sound->GetStreamingSound());
    ASSERT_NE(stream, nullptr);
    stream->Play(true);
  }
  static NPCSTune Tune(const char* text, int priority, bool loop) {
    NPCSTune t;
    EXPECT_TRUE(NPCSParser::ParsePlayString(text, t));
    t.Priority = priority;
    t.bLoop = loop;
    return t;
  }
  // The samples the tune makes on its own, from its start.
  std::vector<int16_t> Reference(const NPCSTune& tune, size_t n) const {
    NPCSTune_Playing t;
    t.Tune = tune;
    std::vector<int16_t> out;
    for (size_t i = 0; i < n && !t.bFinished; ++i) out.push_back(stream->NextSample(t));
    return out;
  }
  const NPCSTune_Playing* WithPriority(int priority) const {
    for (const NPCSTune_Playing& t : stream->Tunes)
      if (t.Tune.Priority == priority) return &t;
    return nullptr;
  }
  // Steps until the tune of that priority has made its first samples; the
  // capture index where they start.
  size_t StartOf(int priority) {
    for (int i = 0; i < 1000; ++i) {
      Pass();
      const NPCSTune_Playing* t = WithPriority(priority);
      // The refill wrote from the write cursor, which the next callback reads.
      const size_t start = captured.size();
      Mix();
      if (t && t->WritePos >= 0) return start;
    }
    ADD_FAILURE() << "the tune never started";
    return 0;
  }

  NStreamingAudio_PCS* stream = nullptr;
};

TEST_F(PCSpeaker, AFreshStreamHoldsTheIdleTuneAndPlaysSilence) {
  ASSERT_EQ(stream->Tunes.size(), 1u);
  const NPCSTune& idle = stream->Tunes[0].Tune;
  EXPECT_EQ(idle.Priority, 0);
  EXPECT_TRUE(idle.bLoop);
  ASSERT_EQ(idle.Notes.size(), 1u);
  EXPECT_EQ(idle.Notes[0].Note, -1);
  EXPECT_FLOAT_EQ(idle.Notes[0].Duration, 2.0f);
  while (captured.size() < 44100) Step();
  for (int16_t s : captured) ASSERT_EQ(s, 0);
  EXPECT_FLOAT_EQ(stream->NoteStep[57], 440.0f / 44100.0f);
  EXPECT_FLOAT_EQ(stream->NoteStep[0], float(440.0 * std::pow(2.0, -57.0 / 12.0) / 44100.0));
}

TEST_F(PCSpeaker, ANoteSoundsAsASquareAtItsPitchForItsLength) {
  ASSERT_TRUE(stream->PlayTune(Tune("T120 O4 A", 1, false)));
  const size_t start = StartOf(1);
  while (captured.size() < start + 30000) Step();
  size_t sounding = 0, risingEdges = 0;
  std::vector<size_t> runs;
  size_t run = 0;
  for (size_t k = start; k < captured.size(); ++k) {
    const int16_t s = captured[k];
    if (s == 0) break;
    ASSERT_TRUE(s == NStreamingAudio_PCS::kHigh || s == NStreamingAudio_PCS::kLow) << s;
    ++sounding;
    if (k > start && s != captured[k - 1]) {
      runs.push_back(run);
      run = 0;
      if (s == NStreamingAudio_PCS::kHigh) ++risingEdges;
    }
    ++run;
  }
  // Half a second at 440 Hz: 220 cycles of 100.227 samples (the note's
  // time adds up 1/44100 s in single precision, a few samples' worth off).
  EXPECT_NEAR(double(sounding), 22050.0, 4.0);
  EXPECT_NEAR(double(risingEdges), 220.0, 1.0);
  EXPECT_EQ(captured[start], NStreamingAudio_PCS::kHigh) << "the phase starts at 0, where the cosine is high";
  for (size_t i = 1; i < runs.size(); ++i) ASSERT_TRUE(runs[i] == 50 || runs[i] == 51) << runs[i];
  for (size_t k = start + sounding; k < captured.size(); ++k) ASSERT_EQ(captured[k], 0) << "the idle tune again";
}

TEST_F(PCSpeaker, TheTopTuneDecidesEverySampleItsRestsAndOffTimesIncluded) {
  const NPCSTune top = Tune("T240 P50 O5 C D R E", 5, false);
  ASSERT_TRUE(stream->PlayTune(top));
  const size_t start = StartOf(5);
  const std::vector<int16_t> expected = Reference(top, 1000000);
  while (captured.size() < start + expected.size() + 20000) Step();
  for (size_t k = 0; k < expected.size(); ++k) ASSERT_EQ(captured[start + k], expected[k]) << "sample " << k;
  for (size_t k = start + expected.size(); k < captured.size(); ++k) ASSERT_EQ(captured[k], 0) << "sample " << k;
  EXPECT_EQ(stream->Tunes.size(), 1u) << "removed at a refill after it finished";
}

TEST_F(PCSpeaker, ATuneBelowOneThatRenderedAheadWaitsAndOneAboveAllTakesOverAtOnce) {
  const NPCSTune high = Tune("O5 C", 5, true);
  ASSERT_TRUE(stream->PlayTune(high));
  const size_t start = StartOf(5);
  for (int i = 0; i < 20; ++i) Step();

  // Below a tune that has rendered ahead: silent up to where that one had
  // rendered, so nothing of it is heard over the tune above.
  const int32_t ahead = WithPriority(5)->WritePos;
  ASSERT_TRUE(stream->PlayTune(Tune("O3 G", 3, true)));
  EXPECT_EQ(WithPriority(3)->HoldPos, ahead);
  for (int i = 0; i < 20; ++i) Step();
  const std::vector<int16_t> highAlone = Reference(high, captured.size() - start);
  for (size_t k = start; k < captured.size(); ++k) ASSERT_EQ(captured[k], highAlone[k - start]) << "sample " << k;

  // Above all: no hold, heard from its first sample.
  const NPCSTune top = Tune("O6 E", 9, true);
  ASSERT_TRUE(stream->PlayTune(top));
  EXPECT_EQ(WithPriority(9)->HoldPos, -1);
  const size_t topStart = StartOf(9);
  for (int i = 0; i < 20; ++i) Step();
  const std::vector<int16_t> topAlone = Reference(top, captured.size() - topStart);
  for (size_t k = topStart; k < captured.size(); ++k) ASSERT_EQ(captured[k], topAlone[k - topStart]) << "sample " << k;
}

TEST_F(PCSpeaker, ATuneOvertakenByTheDeviceSkipsWhatItMissedAndKeepsTime) {
  const NPCSTune tune = Tune("T200 O4 C E G > C < G E", 2, true);
  ASSERT_TRUE(stream->PlayTune(tune));
  const size_t start = StartOf(2);
  for (int i = 0; i < 10; ++i) Step();
  // The music thread stalls for more than the whole write-ahead (but less
  // than the ring, whose laps it could not count).
  const size_t stalled = captured.size();
  while (captured.size() < stalled + 14000) Mix();
  const size_t resumed = captured.size();
  for (int i = 0; i < 60; ++i) Step();
  const std::vector<int16_t> alone = Reference(tune, captured.size() - start);
  for (size_t k = start; k < stalled; ++k) ASSERT_EQ(captured[k], alone[k - start]) << "sample " << k;
  // The first refill after the stall writes from the write cursor on, in
  // time: what the device plays from the next callback on is the tune at
  // that moment of it.
  size_t from = resumed;
  while (from < captured.size() && captured[from] != alone[from - start]) ++from;
  EXPECT_LT(from - resumed, 2048u) << "in time again within a callback or two";
  for (size_t k = from + 2048; k < captured.size(); ++k) ASSERT_EQ(captured[k], alone[k - start]) << "sample " << k;
}

TEST_F(PCSpeaker, ATuneWithoutNotesIsRefusedAndClearingBringsBackTheIdleTune) {
  trov_test::LoggedOutput log;
  EXPECT_FALSE(stream->PlayTune(NPCSTune()));
  EXPECT_EQ(log.Lines("a tune without notes is not played"), 1);
  ASSERT_TRUE(stream->PlayTune(Tune("A B C", 2, true)));
  EXPECT_EQ(stream->Tunes.size(), 2u);
  stream->ClearTunes();
  ASSERT_EQ(stream->Tunes.size(), 1u);
  EXPECT_EQ(stream->Tunes[0].Tune.Priority, 0);
  EXPECT_EQ(stream->Tunes[0].Tune.Notes[0].Note, -1);
}

}  // namespace

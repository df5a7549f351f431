// The chip-tune synthesizer: one tune's channels sample by sample, the mix,
// the effects chain, and whole tunes rendered through a ring that the test
// moves in irregular steps, compared with a render made in one pass.
#include "engine/audio/NStreamingAudio_NMS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/NAudioMgr.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/engine/audio/SynthTestSupport.h"

namespace {

using audio_test::AudioTest;

using synth_test::DataTune;
using synth_test::Hash;
using synth_test::kDefaultReverb;
using synth_test::OnePass;
using synth_test::Playing;
using synth_test::PulseTune;
using synth_test::Word;

// Sample rate of the rows: a row lasts the float 0.0166667 s.
constexpr double kRowSamples = 0.0166667 * 44100.0;

// ---- One tune, sample by sample ----

TEST(Synth, APulseSoundsItsSecondHalfAtItsPitchAndSlidesToItsVolume) {
  NStreamingAudio_NMS synth;
  NM2Tune_Playing t = Playing(PulseTune({Word(69, 15, 2, 0)}));
  // The volume moves 3,200 units a second: 15 after 206.7 samples.
  for (int i = 0; i < 206; ++i) synth.SynthesizeSample(t);
  EXPECT_LT(t.ChannelVolume[0], 15.0f);
  synth.SynthesizeSample(t);
  EXPECT_FLOAT_EQ(t.ChannelVolume[0], 15.0f);

  const float full = NStreamingAudio_NMS::MixChannels(15, 0, 0, 0);
  int high = 0, falls = 0;
  bool wasHigh = false;
  const int n = 44100;
  for (int i = 0; i < n; ++i) {
    const float v = synth.SynthesizeSample(t);
    ASSERT_TRUE(v == 0.0f || v == full) << v;
    if (v == full) ++high;
    if (wasHigh && v == 0.0f) ++falls;
    wasHigh = v == full;
  }
  // A cycle of 44100 / 440 = 100.227 samples, high from the duty point on.
  EXPECT_NEAR(double(falls), 440.0, 1.0);
  EXPECT_NEAR(double(high) / n, 0.5, 0.005);
}

TEST(Synth, DutyDecidesTheShareOfTheCycleThatIsHigh) {
  struct Case {
    uint32_t selector;
    double share;
  };
  for (const Case c : {Case{0, 0.875}, Case{1, 0.75}, Case{2, 0.5}, Case{3, 0.25}}) {
    SCOPED_TRACE(c.selector);
    NStreamingAudio_NMS synth;
    NM2Tune_Playing t = Playing(PulseTune({Word(60, 15, c.selector, 0)}));
    for (int i = 0; i < 300; ++i) synth.SynthesizeSample(t);
    int high = 0;
    for (int i = 0; i < 44100; ++i) high += synth.SynthesizeSample(t) > 0.0f;
    EXPECT_NEAR(high / 44100.0, c.share, 0.005);
  }
}

TEST(Synth, RowsAdvanceLoopAndEnd) {
  NStreamingAudio_NMS synth;
  // A volume falling from 15 to 0 between two rows reaches 0 207 samples
  // into the new row.
  NM2Tune_Playing fall = Playing(PulseTune({Word(69, 15, 2, 0), Word(69, 0, 2, 0)}, false));
  EXPECT_FLOAT_EQ(fall.ChannelVolume[0], 0.0f);
  while (fall.Row == 0) synth.SynthesizeSample(fall);  // the new row's first sample
  for (int i = 1; i < 206; ++i) synth.SynthesizeSample(fall);
  EXPECT_GT(fall.ChannelVolume[0], 0.0f);
  synth.SynthesizeSample(fall);
  EXPECT_EQ(fall.ChannelVolume[0], 0.0f);

  // Three rows played once end after 3 rows (0.05 s); silence after.
  NM2Tune_Playing once = Playing(PulseTune({Word(69, 15, 2, 0), Word(71, 15, 2, 0), Word(72, 15, 2, 0)}, false));
  int samples = 0;
  while (!once.bFinished && samples < 10000) {
    synth.SynthesizeSample(once);
    ++samples;
  }
  EXPECT_NEAR(double(samples), 3 * kRowSamples, 2.0);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(synth.SynthesizeSample(once), 0.0f);

  // Four rows looping to 2.5: after row 3, row 2 half a row in.
  NM2Tune_Playing looped = Playing(PulseTune({Word(60, 9, 2, 0), Word(62, 9, 2, 0), Word(64, 9, 2, 0),
                                              Word(65, 9, 2, 0)}, true, 2.5f));
  while (looped.Row != 3) synth.SynthesizeSample(looped);
  while (looped.Row == 3) synth.SynthesizeSample(looped);
  EXPECT_EQ(looped.Row, 2);
  EXPECT_NEAR(looped.RowTime / 0.0166667, 0.5, 0.01);
  EXPECT_FALSE(looped.bFinished);
}

TEST(Synth, TunesWithoutTheirRowsPlayOnAsFinishedSilence) {
  struct Case {
    const char* what;
    NM2Tune tune;
  };
  NM2Tune empty = PulseTune({});
  const Case kCases[] = {
      {"no rows", empty},
      {"loop point past the rows", PulseTune({Word(60, 9, 2, 0), Word(62, 9, 2, 0)}, true, 7.0f)},
      {"loop point on the row count", PulseTune({Word(60, 9, 2, 0), Word(62, 9, 2, 0)}, true, 2.0f)},
      {"negative loop point", PulseTune({Word(60, 9, 2, 0)}, true, -1.0f)},
      {"loop point not a number", PulseTune({Word(60, 9, 2, 0)}, true, NAN)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NStreamingAudio_NMS synth;
    NM2Tune_Playing t = Playing(c.tune);
    for (int i = 0; i < 3000; ++i) synth.SynthesizeSample(t);
    EXPECT_TRUE(t.bFinished);
    EXPECT_EQ(synth.SynthesizeSample(t), 0.0f);
  }
}

TEST(Synth, TheNoiseRegisterRunsItsTwoSequences) {
  struct Case {
    bool shortMode;
    int period;
  };
  for (const Case c : {Case{false, 32767}, Case{true, 93}}) {
    uint16_t reg = 1;
    int n = 0;
    do {
      reg = NStreamingAudio_NMS::ClockNoise(reg, c.shortMode);
      ++n;
      ASSERT_LT(reg, 1u << 15);
    } while (reg != 1 && n < 40000);
    EXPECT_EQ(n, c.period);
  }
  EXPECT_EQ(NStreamingAudio_NMS::ClockNoise(1, false), 0x4000);

  // Clocked once per wrap of the channel's phase: a step of 19.3 a sample
  // clocks it 19 or 20 times; a zero word (note 0, 8.18 Hz) about once every
  // 5,400 samples; the idle tune's empty row (step 0) never.
  NStreamingAudio_NMS synth;
  NM2Tune_Playing fast = Playing(PulseTune({0}));
  const uint32_t words[4] = {0, 0, 0, Word(200, 15, 0, 3)};
  fast.Tune.Rows[0] = NM2Datum(words);
  const uint16_t before = synth.NoiseLFSR;
  synth.SynthesizeSample(fast);
  uint16_t by19 = before, by20 = before;
  for (int i = 0; i < 19; ++i) by19 = NStreamingAudio_NMS::ClockNoise(by19, false);
  by20 = NStreamingAudio_NMS::ClockNoise(by19, false);
  EXPECT_TRUE(synth.NoiseLFSR == by19 || synth.NoiseLFSR == by20);

  struct Slow {
    const char* what;
    NM2Tune tune;
    int clocks;
  };
  const Slow kSlow[] = {{"a zero word", PulseTune({0}), 8}, {"the idle tune", NM2Tune(), 0}};
  for (const Slow& c : kSlow) {
    SCOPED_TRACE(c.what);
    NStreamingAudio_NMS second;
    NM2Tune_Playing t = Playing(c.tune);
    if (c.clocks) {
      const uint32_t zero[4] = {0, 0, 0, 0};
      t.Tune.Rows[0] = NM2Datum(zero);
    }
    int clocks = 0;
    for (int i = 0; i < 44100; ++i) {
      const uint16_t r = second.NoiseLFSR;
      second.SynthesizeSample(t);
      clocks += second.NoiseLFSR != r;
    }
    EXPECT_EQ(clocks, c.clocks);
  }
}

TEST(Synth, ManyNoiseClocksAtOnceMatchOneAtATime) {
  // Counts around the steps of 14 (long) and 9 (short) clocks, and the most
  // a sample of note 255 takes (462).
  const int kCounts[] = {0, 1, 2, 8, 9, 10, 13, 14, 15, 18, 27, 28, 29, 462};
  for (const bool shortMode : {false, true}) {
    for (uint32_t start = 1; start < (1u << 15); start += 97) {
      for (const int count : kCounts) {
        uint16_t oneByOne = uint16_t(start);
        for (int i = 0; i < count; ++i) oneByOne = NStreamingAudio_NMS::ClockNoise(oneByOne, shortMode);
        ASSERT_EQ(NStreamingAudio_NMS::ClockNoise(uint16_t(start), shortMode, count), oneByOne)
            << "register " << start << ", " << count << " clocks, short mode " << shortMode;
      }
    }
  }
  EXPECT_EQ(NStreamingAudio_NMS::ClockNoise(0x1234, false, -3), 0x1234);
}

TEST(Synth, TheMixIsNonlinearAndSilenceIsMinusOne) {
  struct Case {
    float o0, o1, o2, o3;
    double value;
  };
  const Case kCases[] = {
      {0, 0, 0, 0, 0.0},  // no division by an empty pulse sum
      {15, 0, 0, 0, 0.8 * 95.88 / (8128.0 / 15 + 100)},
      {15, 15, 0, 0, 0.8 * 95.88 / (8128.0 / 30 + 100)},
      {0, 0, 15, 0, 0.8 * 159.79 / (1 / (15 / 8227.0) + 100)},
      {0, 0, 0, 15, 0.8 * 159.79 / (1 / (15 / 12241.0) + 100)},
      {15, 15, 15, 15, 0.50546},  // a tune at full volume peaks near 0.505
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.o0 << " " << c.o1 << " " << c.o2 << " " << c.o3);
    EXPECT_NEAR(NStreamingAudio_NMS::MixChannels(c.o0, c.o1, c.o2, c.o3), c.value, 2e-5);
  }
  struct Sample {
    float v;
    int16_t s;
  };
  for (const Sample c : {Sample{-1.0f, -32768}, Sample{1.0f, 32767}, Sample{0.0f, -1}, Sample{0.5f, 16383},
                         Sample{2.0f, 32767}, Sample{-3.0f, -32768}, Sample{NAN, -32768}}) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(NStreamingAudio_NMS::ToSample(c.v), c.s);
  }
}

// ---- The stream on a ring the test moves ----

class MultiSynth : public AudioTest, public audio_test::StreamDriver {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    m()->StreamLength = 0.5f;
    m()->StreamUpdatePercent = 0.25f;
    m()->StreamWriteDelay = 0.05f;
    m()->MusicVolume = 0.4f;
    m()->SoundVolume = 0.7f;
    Load();
  }
  static NAudioMgr* m() { return NAudioMgr::GetInstance(); }
  void Load() {
    NAudioInterface* sound = m()->LoadSound(nullptr, NHashedString("MultiSynth"), gNullStr, true);
    ASSERT_NE(sound, nullptr);
    synth = static_cast<NStreamingAudio_NMS*>(sound->GetStreamingSound());
    ASSERT_NE(synth, nullptr);
    synth->Play(true);
    captured.clear();
  }
  void Reload() {
    m()->UnloadSound(NHashedString("MultiSynth"));
    Load();
  }
  // Steps until the named tune first renders; the capture index where its
  // first sample plays (the write cursor of that refill, which the next
  // callback reads, plus half the write delay).
  size_t StartOf(NHashedString name, uint32_t delayBytes = 2204) {
    for (int i = 0; i < 2000; ++i) {
      Pass();
      const size_t at = captured.size();
      Mix();
      for (const NM2Tune_Playing& t : synth->Tunes)
        if (t.Name == name && t.RenderAbs >= 0) return at + delayBytes / 2;
    }
    ADD_FAILURE() << "the tune never started";
    return 0;
  }
  const NM2Tune_Playing* Find(NHashedString name) const {
    for (const NM2Tune_Playing& t : synth->Tunes)
      if (t.Name == name) return &t;
    return nullptr;
  }

  NStreamingAudio_NMS* synth = nullptr;
};

TEST_F(MultiSynth, AFreshStreamHoldsTheIdleTuneAndWritesMinusOne) {
  ASSERT_EQ(synth->Tunes.size(), 1u);
  EXPECT_EQ(synth->Tunes[0].Name, gNullStr);
  EXPECT_EQ(synth->Tunes[0].Usage, NMSTU_None);
  EXPECT_EQ(synth->Effects.size(), 0u) << "no chain before the first reverb word";
  while (captured.size() < 44100) Step();
  // The ring's zeros until the first refill, then silence written as -1.
  size_t k = 0;
  while (k < captured.size() && captured[k] == 0) ++k;
  EXPECT_LT(k, 22050u);
  for (; k < captured.size(); ++k) ASSERT_EQ(captured[k], -1) << "sample " << k;
}

TEST_F(MultiSynth, TheReverbWordBuildsTheChain) {
  struct Case {
    uint32_t word;
    std::vector<int32_t> delays;  // the reverb links' lines, after the three stages
  };
  const Case kCases[] = {
      {kDefaultReverb, {8820, 5451, 3368, 2082}},
      {40u << 20 | 40u << 12 | 15u << 8 | 3u << 4 | 5u, {1764}},  // one link of 40 ms
      {200u << 20 | 40u << 12 | 15u << 8 | 0u << 4 | 5u, {}},      // no wet mix: none
      {30u << 20 | 40u << 12 | 15u << 8 | 3u << 4 | 5u, {}},       // longest under shortest
      {0u, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.word);
    synth->PassMsg(c.word);
    Pass();
    ASSERT_EQ(synth->Effects.size(), 3 + c.delays.size());
    EXPECT_NE(dynamic_cast<NDCBias*>(synth->Effects[0]), nullptr);
    EXPECT_EQ(dynamic_cast<NFIRFilter*>(synth->Effects[1])->FilterKind, FT_LowPass);
    EXPECT_EQ(dynamic_cast<NFIRFilter*>(synth->Effects[2])->FilterKind, FT_HighPass);
    for (size_t i = 0; i < c.delays.size(); ++i) {
      const auto* link = dynamic_cast<NReverbLink*>(synth->Effects[3 + unsigned(i)]);
      ASSERT_NE(link, nullptr);
      EXPECT_EQ(link->DelayLen, c.delays[i]);
      EXPECT_FLOAT_EQ(link->DryMix, 1.0f);
    }
  }
  // A word with either top bit set is ignored.
  synth->PassMsg(kDefaultReverb);
  Pass();
  synth->PassMsg(kDefaultReverb | 1u << 30);
  synth->PassMsg(1u << 31);
  Pass();
  EXPECT_EQ(synth->Effects.size(), 7u);
  // A shortest delay of 0 would never be reached: held at 1 ms, so the
  // chain ends, and never longer than 16 links.
  synth->PassMsg(1023u << 20 | 0u << 12 | 15u << 8 | 3u << 4 | 5u);
  Pass();
  ASSERT_GT(synth->Effects.size(), 3u);
  EXPECT_LE(synth->Effects.size(), 3u + 16u);
  for (unsigned i = 3; i < synth->Effects.size(); ++i)
    EXPECT_GE(dynamic_cast<NReverbLink*>(synth->Effects[i])->DelayLen, 44);
}

TEST_F(MultiSynth, NamedTunesPlayOnceAndFinishedOnesGoAtTheNextWritingRefill) {
  const NHashedString jingle("Jingle");
  const NM2Tune once = PulseTune({Word(69, 15, 2, 0), Word(71, 15, 2, 0), Word(72, 15, 2, 0)}, false);
  synth->PlayTune(once, jingle, NMSTU_Sound);
  synth->PlayTune(once, jingle, NMSTU_Sound);
  EXPECT_EQ(synth->Tunes.size(), 2u) << "the idle tune and one jingle";
  synth->PlayTune(once, gNullStr, NMSTU_Sound);
  synth->PlayTune(once, gNullStr, NMSTU_Sound);
  EXPECT_EQ(synth->Tunes.size(), 4u) << "tunes without a name overlap";

  while (!Find(jingle) || !Find(jingle)->bFinished) Step();
  EXPECT_TRUE(synth->IsTunePlaying(jingle));
  synth->PlayTune(once, jingle, NMSTU_Sound);  // still listed: not started again
  const uint32_t before = synth->LastPlayPos;
  while (synth->LastPlayPos == before) Step();
  EXPECT_FALSE(synth->IsTunePlaying(jingle));

  NUtilVector<NM2Tune_Playing> copies;
  synth->GetTunesPlaying(copies);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].Name, gNullStr) << "the idle tune stays";
  synth->StopTune(gNullStr);
  EXPECT_EQ(synth->Tunes.size(), 0u);
  synth->ClearTunes();
  ASSERT_EQ(synth->Tunes.size(), 1u);
  EXPECT_EQ(synth->Tunes[0].Tune.Rows.size(), 1u);
}

TEST_F(MultiSynth, APausedRingRendersNothingAndItsTunesWait) {
  const NHashedString name("Tune");
  synth->PlayTune(PulseTune({Word(60, 9, 2, 0), Word(64, 9, 2, 0)}), name, NMSTU_Music);
  StartOf(name);
  for (int i = 0; i < 10; ++i) Step();
  synth->Pause();
  Pass();
  const float rowTime = Find(name)->RowTime;
  const int32_t row = Find(name)->Row;
  for (int i = 0; i < 50; ++i) Step();
  EXPECT_EQ(Find(name)->RowTime, rowTime);
  EXPECT_EQ(Find(name)->Row, row);
  synth->Play(true);
  for (int i = 0; i < 50; ++i) Step();
  EXPECT_NE(Find(name)->RowTime, rowTime);
}

TEST_F(MultiSynth, ATuneSoundsAtItsUsageScaleFromHalfTheWriteDelayOn) {
  struct Case {
    NMSTuneUsage usage;
    float scale;
  };
  const NM2Tune tune = PulseTune({Word(69, 12, 1, 0), Word(76, 12, 2, 0)});
  for (const Case c : {Case{NMSTU_None, 1.0f}, Case{NMSTU_Music, 0.4f}, Case{NMSTU_Sound, 0.7f}}) {
    SCOPED_TRACE(c.usage);
    Reload();
    synth->StopTune(gNullStr);
    synth->PlayTune(tune, NHashedString("Tune"), c.usage);
    const size_t start = StartOf(NHashedString("Tune"));
    while (captured.size() < start + 30000) Step();
    const std::vector<int16_t> expected = OnePass({tune}, 30000, ~0u, c.scale);
    for (size_t k = 0; k < start; ++k) ASSERT_EQ(captured[k] == 0 || captured[k] == -1, true) << k;
    for (size_t k = 0; k < expected.size(); ++k) ASSERT_EQ(captured[start + k], expected[k]) << "sample " << k;
  }
}

TEST_F(MultiSynth, AVeryLongWriteDelayStillStartsATuneInsideTheWriteAhead) {
  m()->StreamWriteDelay = 5.0f;  // ten rings
  synth->StopTune(gNullStr);
  const NHashedString name("Late");
  synth->PlayTune(PulseTune({Word(69, 15, 2, 0)}), name, NMSTU_None);
  for (int i = 0; i < 2000 && !(Find(name) && Find(name)->RenderAbs >= 0); ++i) Step();
  ASSERT_GE(Find(name)->RenderAbs, 0);
  // Heard within the ring's length of its first render.
  const size_t from = captured.size();
  while (captured.size() < from + 22050) Step();
  size_t loud = 0;
  for (size_t k = from; k < captured.size(); ++k) loud += captured[k] > 100;
  EXPECT_GT(loud, 2000u);
}

TEST_F(MultiSynth, ACompiledTuneRendersTheSameForEveryRefillShareAndEqualsTheOnePassRender) {
  const NM2Tune scale = DataTune("scale.nm2.txt");
  const size_t tenSeconds = 10 * 44100;
  // The tune is 9.6 s long and loops at 3.2 s: the render covers the loop.
  const std::vector<int16_t> reference = OnePass({scale}, tenSeconds, kDefaultReverb);
  const uint64_t golden = Hash(reference.data(), reference.size());
  const NHashedString name("Scale");
  for (float share : {0.1f, 0.25f, 0.5f}) {
    SCOPED_TRACE(share);
    m()->StreamUpdatePercent = share;
    Reload();
    // The idle tune clocks the shared noise register too; without it the
    // render does not depend on where the refills fall.
    synth->StopTune(gNullStr);
    synth->PassMsg(kDefaultReverb);
    synth->PlayTune(scale, name, NMSTU_None);
    const size_t start = StartOf(name);
    while (captured.size() < start + tenSeconds) Step();
    const int16_t* heard = &captured[start];
    if (Hash(heard, tenSeconds) != golden) {
      size_t k = 0;
      while (k < tenSeconds && heard[k] == reference[k]) ++k;
      FAIL() << "differs from the one-pass render at sample " << k << ": " << heard[k] << " for " << reference[k];
    }
  }
}

TEST_F(MultiSynth, TwoTunesShareTheNoiseRegisterInTheOrderOfTheRefills) {
  // The bass's silent noise words clock the register as the drums do, so
  // the render depends on where the refills fall: one fixed partition, whose
  // chunks the one-pass render follows (the bass's chunk, then the drums').
  const NM2Tune bass = DataTune("bass.nm2.txt");
  const NM2Tune drums = DataTune("drums.nm2.txt");
  const NHashedString b("Bass"), d("Drums");
  synth->StopTune(gNullStr);
  synth->PassMsg(kDefaultReverb);
  synth->PlayTune(bass, b, NMSTU_None);
  synth->PlayTune(drums, d, NMSTU_None);
  const size_t start = StartOf(b);
  // Render positions count ring bytes; the tunes began half the write delay
  // past that refill's write cursor.
  const int64_t startAbs = int64_t(synth->WriteAbs) + 2204;
  std::vector<size_t> chunkEnds;
  int64_t last = -1;
  const size_t fiveSeconds = 5 * 44100;
  for (;;) {
    const int64_t now = Find(b)->RenderAbs;
    ASSERT_EQ(Find(d)->RenderAbs, now) << "both tunes render the same chunks";
    if (now != last) chunkEnds.push_back(size_t((now - startAbs) / 2));
    last = now;
    if (captured.size() >= start + fiveSeconds) break;
    Step();
  }
  EXPECT_GT(chunkEnds.size(), 30u);
  const std::vector<int16_t> reference = OnePass({bass, drums}, fiveSeconds, kDefaultReverb, 1.0f, chunkEnds);
  for (size_t k = 0; k < fiveSeconds; ++k) ASSERT_EQ(captured[start + k], reference[k]) << "sample " << k;
}

}  // namespace

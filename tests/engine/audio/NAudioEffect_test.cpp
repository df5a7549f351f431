// The synthesizer's effects: delay lines, one-pole filters and the DC-bias
// stage, each with a committed and a speculative state.
#include "engine/audio/NAudioEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Apply rewrites the sample in place, so each one is run on a loop copy and the input stays
// unchanged for reuse. The effect keeps its state between calls: a second call with the same state
// goes on where the first stopped.
std::vector<float> Through(NAudioEffect& e, const std::vector<float>& in, AudioEffectState s) {
  std::vector<float> out;
  for (float x : in) {
    e.Apply(x, s);
    out.push_back(x);
  }
  return out;
}

TEST(AudioEffects, SizesAndCoefficientsComeFromTheirSettings) {
  // The length is milliseconds times 44.1 samples, as a whole number: 200 ms gives 8820, and
  // 123.60679 ms gives 5451.06, stored as 5451.
  EXPECT_EQ(NReverbLink(200.0f, 1.0f, 0.2f, 5.0f).DelayLen, 8820);
  EXPECT_EQ(NReverbLink(123.60679f, 1.0f, 0.2f, 5.0f).DelayLen, 5451);
  // 1 / (2 pi f) against one sample's time, 1/44100 s.
  EXPECT_NEAR(NFIRFilter(FT_LowPass, 14000.0f).Alpha, 0.66607, 1e-5);
  // The two kinds take complementary shares of the same sum. With rc = 1 / (2 pi f) and dt =
  // 1/44100, low-pass uses dt / (rc + dt) and high-pass rc / (rc + dt), here 0.0017684 /
  // 0.0017911.
  EXPECT_NEAR(NFIRFilter(FT_HighPass, 90.0f).Alpha, 0.98734, 1e-5);
  // The float nearest 0.005 lies just below it: 220 samples, not 221.
  const NDCBias dc(0.005f, 1.0f);
  EXPECT_EQ(dc.WindowLen, 220);
  EXPECT_FLOAT_EQ(dc.InvWindowLen, 1.0f / 220.0f);
}

TEST(AudioEffects, ADelayLineEchoesItsOutputDampedByTheDifference) {
  struct Case {
    float atten;
    float firstEcho, secondEcho;
  };
  // An impulse through a 1 ms line (44 samples), dry 1, wet 0.5.
  for (const Case c : {Case{0.0f, 0.5f, 0.25f}, Case{5.0f, 0.5f / 6.0f, (0.5f / 6.0f) * 0.5f / (1.0f + 5.0f * 0.5f / 6.0f)}}) {
    SCOPED_TRACE(c.atten);
    NReverbLink link(1.0f, 1.0f, 0.5f, c.atten);
    ASSERT_EQ(link.DelayLen, 44);
    std::vector<float> in(3 * 44 + 1, 0.0f);
    in[0] = 1.0f;
    const std::vector<float> out = Through(link, in, AES_Committed);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[44], c.firstEcho);
    EXPECT_FLOAT_EQ(out[88], c.secondEcho);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
  }
}

TEST(AudioEffects, FiltersFollowTheirOnePoleSteps) {
  NFIRFilter low(FT_LowPass, 14000.0f);
  NFIRFilter high(FT_HighPass, 90.0f);
  // A constant input of 1 from a zero state shows both filters in closed form. The first two
  // low-pass outputs are about 0.66607 and 0.88849, the first two high-pass outputs about 0.98734
  // and 0.97484.
  const std::vector<float> step(5, 1.0f);
  const std::vector<float> lo = Through(low, step, AES_Committed);
  const std::vector<float> hi = Through(high, step, AES_Committed);
  for (int n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    // Low-pass rises as 1 - (1 - a)^(n+1); high-pass falls as a^(n+1).
    EXPECT_NEAR(lo[size_t(n)], 1.0 - std::pow(1.0 - double(low.Alpha), n + 1), 1e-6);
    EXPECT_NEAR(hi[size_t(n)], std::pow(double(high.Alpha), n + 1), 1e-6);
  }
}

TEST(AudioEffects, TheDCStageRemovesTheMeanOfItsWindow) {
  NDCBias dc(0.005f, 1.0f);
  const std::vector<float> out = Through(dc, std::vector<float>(300, 1.0f), AES_Committed);
  // The window starts out as zeros and already counts the current sample, so after k ones its mean
  // is k / 220. The output is 0.5 after 110 samples and reaches 0 at 220.
  for (int k = 1; k <= 220; ++k) EXPECT_NEAR(out[size_t(k - 1)], 1.0 - k / 220.0, 1e-5) << "after " << k;
  for (size_t k = 220; k < out.size(); ++k) EXPECT_NEAR(out[k], 0.0, 1e-5) << "after " << k + 1;
}

TEST(AudioEffects, SpeculativeRunsRepeatAfterCycleAndLeaveTheCommittedStateAlone) {
  std::vector<std::unique_ptr<NAudioEffect>> effects;
  // At 2 ms the line holds 88 samples, so the 300-sample head wraps it more than three times
  // before the state is copied.
  effects.emplace_back(new NReverbLink(2.0f, 1.0f, 0.4f, 5.0f));
  effects.emplace_back(new NFIRFilter(FT_LowPass, 14000.0f));
  effects.emplace_back(new NFIRFilter(FT_HighPass, 90.0f));
  effects.emplace_back(new NDCBias(0.005f, 1.0f));
  std::vector<float> signal;
  for (int i = 0; i < 600; ++i) signal.push_back(float(std::sin(i * 0.05)) * 0.5f + (i % 37 == 0 ? 0.3f : 0.0f));
  const std::vector<float> head(signal.begin(), signal.begin() + 300);
  const std::vector<float> tail(signal.begin() + 300, signal.end());
  for (auto& e : effects) {
    // A twin that only ever runs committed, over the whole signal.
    std::unique_ptr<NAudioEffect> twin;
    // The mixes and filter settings are read back from the effect, but the 2 ms delay and the DC
    // stage's arguments are repeated by hand. They must match the list above, or the twin is a
    // different effect.
    if (auto* r = dynamic_cast<NReverbLink*>(e.get())) twin.reset(new NReverbLink(2.0f, r->DryMix, r->WetMix, r->AttenSpeed));
    else if (auto* f = dynamic_cast<NFIRFilter*>(e.get())) twin.reset(new NFIRFilter(f->FilterKind, f->Cutoff));
    else twin.reset(new NDCBias(0.005f, 1.0f));
    const std::vector<float> whole = Through(*twin, signal, AES_Committed);
    // A block at a time is the same as a sample at a time.
    std::unique_ptr<NAudioEffect> blockTwin;
    if (auto* r = dynamic_cast<NReverbLink*>(e.get())) blockTwin.reset(new NReverbLink(2.0f, r->DryMix, r->WetMix, r->AttenSpeed));
    else if (auto* f = dynamic_cast<NFIRFilter*>(e.get())) blockTwin.reset(new NFIRFilter(f->FilterKind, f->Cutoff));
    else blockTwin.reset(new NDCBias(0.005f, 1.0f));
    std::vector<float> blocks = signal;
    // The split at 123 leaves a block of 477, so the second block starts in the middle of the
    // delay line and of the DC window. State must carry over from one call to the next.
    blockTwin->ApplyBlock(blocks.data(), 123, AES_Committed);
    blockTwin->ApplyBlock(blocks.data() + 123, uint32_t(blocks.size() - 123), AES_Committed);
    EXPECT_EQ(blocks, whole);

    Through(*e, head, AES_Committed);
    // Cycle copies the committed state over the speculative one. The second call below throws away
    // what the first speculative run did, which is why both runs match exactly.
    e->Cycle();
    const std::vector<float> first = Through(*e, tail, AES_Speculative);
    e->Cycle();
    const std::vector<float> second = Through(*e, tail, AES_Speculative);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, std::vector<float>(whole.begin() + 300, whole.end())) << "the speculative run goes on from the committed state";
    EXPECT_EQ(Through(*e, tail, AES_Committed), first) << "the committed state did not move";
  }
}

TEST(AudioEffects, LinesAndWindowsOfNoSampleAreNeverBuiltAndPassSamplesThrough) {
  // 0.01 ms and 0.00001 s are both 0.441 of a sample, which gives a length of 0. The dry mix of
  // 0.3 is not applied either: 0.75 comes out as 0.75, not 0.225.
  NReverbLink shortLink(0.01f, 0.3f, 0.9f, 5.0f);  // under one sample
  NDCBias shortWindow(0.00001f, 1.0f);
  NReverbLink inertLink;
  NDCBias inertWindow;
  EXPECT_EQ(shortLink.DelayLen, 0);
  EXPECT_EQ(shortWindow.WindowLen, 0);
  for (NAudioEffect* e : std::initializer_list<NAudioEffect*>{&shortLink, &shortWindow, &inertLink, &inertWindow}) {
    e->Cycle();
    for (AudioEffectState s : {AES_Committed, AES_Speculative}) {
      float x = 0.75f;
      e->Apply(x, s);
      EXPECT_FLOAT_EQ(x, 0.75f);
    }
  }
}

}  // namespace

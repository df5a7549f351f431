/*
 * Runs three in-place sample effects: a feedback delay, a one-pole filter and a moving-average
 * remover. Each picks one of two state sets by the state argument, so committed and speculative
 * runs never mix, and Cycle has to run before a write-ahead is computed again. ApplyBlock repeats
 * the arithmetic of Apply with the state held in locals and stored back at the end, so a change to
 * one formula must be made in both.
 */
#include "engine/audio/NAudioEffect.h"

#include "engine/core/math/NMathFtns.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kEffectSampleSeconds = 0.000022675737f;  // 1 / 44100
// Longer lines than a minute of samples are not delays but mistakes.
constexpr double kMaxSamples = 44100.0 * 60.0;

int32_t SampleCount(double samples) {
  // The negated comparison also catches a value that is not a number, which would otherwise reach
  // the integer conversion.
  if (!(samples >= 1.0)) return 0;
  return int32_t(samples < kMaxSamples ? samples : kMaxSamples);
}

}  // namespace

// ---- NReverbLink ----

NReverbLink::NReverbLink(float delayMs, float dryMix, float wetMix, float attenSpeed)
    : AttenSpeed(attenSpeed), DryMix(dryMix), WetMix(wetMix) {
  // A delay of 500 ms gives 0.5 * 44100 = 22050 samples.
  DelayLen = SampleCount(double((delayMs / 1000.0f) * 44100.0f));
  if (DelayLen == 0) {
    // No line to delay through: the link passes samples on unchanged.
    DryMix = 1.0f;
    WetMix = 0.0f;
    return;
  }
  // The trailing parentheses zero both lines, so the first pass through the delay echoes silence.
  for (int s = 0; s < 2; ++s) Line[s].reset(new float[size_t(DelayLen)]());
}

void NReverbLink::Cycle() {
  if (DelayLen <= 0) return;
  std::memcpy(Line[AES_Speculative].get(), Line[AES_Committed].get(), sizeof(float) * size_t(DelayLen));
  Pos[AES_Speculative] = Pos[AES_Committed];
}

void NReverbLink::Apply(float& x, AudioEffectState state) {
  if (DelayLen <= 0) return;
  const int s = state == AES_Speculative ? 1 : 0;
  float* line = Line[s].get();
  int32_t& pos = Pos[s];
  // The slot at pos was written DelayLen samples ago, so it must be read before the new output
  // replaces it. With x 0, d 1, WetMix 0.5 and AttenSpeed 1, the echo is 0.5 / 2 = 0.25.
  const float d = line[pos];
  const float y = x * DryMix + d * WetMix / (1.0f + AttenSpeed * std::fabs(d - x));
  line[pos] = y;
  if (++pos >= DelayLen) pos = 0;
  x = y;
}

void NReverbLink::ApplyBlock(float* x, uint32_t n, AudioEffectState state) {
  if (DelayLen <= 0) return;
  const int s = state == AES_Speculative ? 1 : 0;
  float* line = Line[s].get();
  int32_t pos = Pos[s];
  const float dry = DryMix, wet = WetMix, atten = AttenSpeed;
  for (uint32_t i = 0; i < n; ++i) {
    const float d = line[pos];
    const float y = x[i] * dry + d * wet / (1.0f + atten * std::fabs(d - x[i]));
    line[pos] = y;
    if (++pos >= DelayLen) pos = 0;
    x[i] = y;
  }
  // Storing the position back lets the next block, or a single Apply, continue where this one
  // ended.
  Pos[s] = pos;
}

// ---- NFIRFilter ----

NFIRFilter::NFIRFilter(FilterType type, float cutoffHz) : FilterKind(type), Cutoff(cutoffHz) {
  // At a cutoff of 1000 Hz, RC is about 0.000159 s, so Alpha is about 0.125 for low-pass and 0.875
  // for high-pass; the two add up to 1.
  RC = 1.0f / (Cutoff * kTwoPi);
  const float dt = kEffectSampleSeconds;
  if (FilterKind == FT_LowPass) Alpha = dt / (RC + dt);
  else if (FilterKind == FT_HighPass) Alpha = RC / (RC + dt);
}

void NFIRFilter::Cycle() {
  PrevIn[AES_Speculative] = PrevIn[AES_Committed];
  PrevOut[AES_Speculative] = PrevOut[AES_Committed];
}

void NFIRFilter::Apply(float& x, AudioEffectState state) {
  const int s = state == AES_Speculative ? 1 : 0;
  const float p = PrevIn[s];
  const float q = PrevOut[s];
  float y = x;
  // Low-pass moves the last output towards the input by the fraction Alpha. High-pass carries the
  // last output plus the change in input, so a constant input fades to zero.
  if (FilterKind == FT_LowPass) y = q + Alpha * (x - q);
  else if (FilterKind == FT_HighPass) y = Alpha * (q + x - p);
  PrevIn[s] = x;
  PrevOut[s] = y;
  x = y;
}

void NFIRFilter::ApplyBlock(float* x, uint32_t n, AudioEffectState state) {
  const int s = state == AES_Speculative ? 1 : 0;
  float p = PrevIn[s];
  float q = PrevOut[s];
  const float a = Alpha;
  if (FilterKind == FT_LowPass) {
    for (uint32_t i = 0; i < n; ++i) {
      p = x[i];
      q = q + a * (x[i] - q);
      x[i] = q;
    }
  } else if (FilterKind == FT_HighPass) {
    for (uint32_t i = 0; i < n; ++i) {
      const float y = a * (q + x[i] - p);
      p = x[i];
      q = y;
      x[i] = y;
    }
  } else {
    // Any other kind passes samples through but still records them, as Apply does.
    for (uint32_t i = 0; i < n; ++i) {
      p = x[i];
      q = x[i];
    }
  }
  PrevIn[s] = p;
  PrevOut[s] = q;
}

// ---- NDCBias ----

NDCBias::NDCBias(float windowSeconds, float gain) : Gain(gain) {
  WindowLen = SampleCount(std::floor(double(windowSeconds) * 44100.0));
  if (WindowLen == 0) return;
  InvWindowLen = 1.0f / float(WindowLen);
  for (int s = 0; s < 2; ++s) History[s].reset(new float[size_t(WindowLen)]());
}

void NDCBias::Cycle() {
  if (WindowLen <= 0) return;
  std::memcpy(History[AES_Speculative].get(), History[AES_Committed].get(), sizeof(float) * size_t(WindowLen));
  HistoryPos[AES_Speculative] = HistoryPos[AES_Committed];
  Sum[AES_Speculative] = Sum[AES_Committed];
}

void NDCBias::Apply(float& x, AudioEffectState state) {
  if (WindowLen <= 0) return;
  const int s = state == AES_Speculative ? 1 : 0;
  float* history = History[s].get();
  int32_t& pos = HistoryPos[s];
  // The oldest input leaves the sum before its slot is overwritten, which keeps Sum equal to the
  // window's contents without adding them all up. With a window of 4, Gain 1 and silence before,
  // an input of 1 gives 1 - 1 / 4 = 0.75.
  Sum[s] -= history[pos];
  history[pos] = x;
  if (++pos >= WindowLen) pos = 0;
  Sum[s] += x;
  x = x - Sum[s] * InvWindowLen * Gain;
}

void NDCBias::ApplyBlock(float* x, uint32_t n, AudioEffectState state) {
  if (WindowLen <= 0) return;
  const int s = state == AES_Speculative ? 1 : 0;
  float* history = History[s].get();
  int32_t pos = HistoryPos[s];
  float sum = Sum[s];
  for (uint32_t i = 0; i < n; ++i) {
    sum -= history[pos];
    history[pos] = x[i];
    if (++pos >= WindowLen) pos = 0;
    sum += x[i];
    x[i] = x[i] - sum * InvWindowLen * Gain;
  }
  HistoryPos[s] = pos;
  Sum[s] = sum;
}

#pragma once
// Sample effects the synthesizer chains behind its mix. Each keeps two copies
// of its running state: the committed one runs over samples that have become
// final, the speculative one over the write-ahead, which is recomputed every
// refill. Cycle restarts the speculative state from the committed one, so
// samples written ahead can be recomputed without disturbing the state that
// final samples left.

#include <cstdint>
#include <memory>

enum AudioEffectState : int32_t { AES_Committed = 0, AES_Speculative = 1 };

enum FilterType : int32_t { FT_LowPass = 0, FT_HighPass = 1 };

class NAudioEffect {
 public:
  virtual ~NAudioEffect() = default;
  // Copies the committed state over the speculative one.
  virtual void Cycle() = 0;
  // Processes one sample in place with the chosen state, advancing it.
  virtual void Apply(float& sample, AudioEffectState state) = 0;
  // The same over n samples in order, as n Applys would.
  virtual void ApplyBlock(float* samples, uint32_t n, AudioEffectState state) {
    for (uint32_t i = 0; i < n; ++i) Apply(samples[i], state);
  }
};

// One feedback delay line: the output goes back into the line, and the echo
// is damped the more it differs from the present input.
class NReverbLink : public NAudioEffect {
 public:
  // Inert: passes samples through.
  NReverbLink() = default;
  // A delay that rounds to no whole sample makes an inert link too.
  NReverbLink(float delayMs, float dryMix, float wetMix, float attenSpeed);

  void Cycle() override;
  void Apply(float& sample, AudioEffectState state) override;
  void ApplyBlock(float* samples, uint32_t n, AudioEffectState state) override;

  float AttenSpeed = 0.0f;
  float DryMix = 1.0f;
  float WetMix = 0.0f;
  int32_t DelayLen = 0;  // samples
  std::unique_ptr<float[]> Line[2];
  int32_t Pos[2] = {0, 0};
};

// A one-pole low-pass or high-pass filter.
class NFIRFilter : public NAudioEffect {
 public:
  // A high-pass filter with every coefficient 0.
  NFIRFilter() = default;
  NFIRFilter(FilterType type, float cutoffHz);

  void Cycle() override;
  void Apply(float& sample, AudioEffectState state) override;
  void ApplyBlock(float* samples, uint32_t n, AudioEffectState state) override;

  FilterType FilterKind = FT_HighPass;
  float Cutoff = 0.0f;  // Hz
  float RC = 0.0f;      // seconds
  float Alpha = 0.0f;
  float PrevIn[2] = {0.0f, 0.0f};
  float PrevOut[2] = {0.0f, 0.0f};
};

// Removes the moving average of the last WindowLen inputs (the present one
// included), times Gain.
class NDCBias : public NAudioEffect {
 public:
  // Inert: a window of 0, passing samples through.
  NDCBias() = default;
  // A window that rounds to no whole sample makes an inert stage too.
  NDCBias(float windowSeconds, float gain);

  void Cycle() override;
  void Apply(float& sample, AudioEffectState state) override;
  void ApplyBlock(float* samples, uint32_t n, AudioEffectState state) override;

  float Gain = 0.0f;
  int32_t WindowLen = 0;  // samples
  float InvWindowLen = 0.0f;
  std::unique_ptr<float[]> History[2];
  int32_t HistoryPos[2] = {0, 0};
  float Sum[2] = {0.0f, 0.0f};
};

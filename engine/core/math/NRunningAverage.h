#pragma once
// Average over a fixed window of float samples, kept as a running sum.

#include <cstdint>
#include <memory>

class NRunningAverage {
 public:
  // A window of 0 samples is not valid; such an average ignores samples and reports 0.
  explicit NRunningAverage(unsigned int size);
  ~NRunningAverage();
  NRunningAverage(const NRunningAverage&) = delete;
  NRunningAverage& operator=(const NRunningAverage&) = delete;

  // Replaces the oldest sample.
  void AddSample(float x);
  // Sum over the whole window, empty slots counting as zero.
  float GetAverage() const;

 private:
  uint32_t Size = 0;
  std::unique_ptr<float[]> Samples;
  uint32_t Index = 0;
  float Sum = 0.0f;
};

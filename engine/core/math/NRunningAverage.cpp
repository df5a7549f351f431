/*
 * Keeps the sum of a ring of samples current by swapping one value per call, so an average costs
 * one division whatever the window size.
 */
#include "engine/core/math/NRunningAverage.h"

NRunningAverage::NRunningAverage(unsigned int size) : Size(size) {
  if (Size > 0) {
    Samples = std::make_unique<float[]>(Size);  // value-initialised: all zero
  }
}

NRunningAverage::~NRunningAverage() = default;

void NRunningAverage::AddSample(float x) {
  if (!Samples) {
    return;
  }
  Sum -= Samples[Index];
  Samples[Index] = x;
  Sum += x;
  Index = (Index + 1) % Size;
}

float NRunningAverage::GetAverage() const {
  return Size ? Sum / static_cast<float>(Size) : 0.0f;
}

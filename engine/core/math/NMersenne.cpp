/*
 * Seeds, advances, saves and restores a Mersenne Twister and shapes its 32-bit outputs into ranges
 * and distributions. Seeding leaves Index at 0, which makes the first Extract regenerate the block
 * before reading it; the same happens each time Index wraps. SetCount is raised by the callers of
 * Regenerate, not by Regenerate itself, so a restore can replay blocks and then set the count.
 */
#include "engine/core/math/NMersenne.h"

#include <cmath>
#include <ctime>

#include "engine/core/NLogger.h"
#include "engine/core/math/NMathFtns.h"

NMersenne::NMersenne() { Seed(static_cast<unsigned int>(std::time(nullptr))); }

NMersenne::NMersenne(unsigned int seed) { Seed(seed); }

NMersenne::NMersenne(unsigned int seed, int setCount, int index) {
  Seed(seed);
  // Seed must come first, as it resets SetCount and Index. After 625 draws SetCount is 2 and Index
  // is 1, so a restore regenerates twice and goes on with draw 626. The cost grows with setCount.
  for (int i = 0; i < setCount; ++i) Regenerate();
  if (setCount > 0) SetCount = setCount;
  // The index comes from save data: one outside the block would read past it.
  if (index < 0 || index >= kStateSize) {
    NLog("NMersenne: restore index %d is outside 0..%d; starting the block over", index,
         kStateSize - 1);
    index = 0;
  }
  Index = index;
}

NMersenne::~NMersenne() {
  for (uint32_t& word : State) word = 0;
  Index = 0;
}

void NMersenne::Seed(unsigned int seed) {
  SetCount = 0;
  InitialSeed = seed;
  State[0] = seed;
  for (uint32_t i = 1; i < kStateSize; ++i) {
    // Adding i keeps a seed of 0 from filling the block with zeros: State[1] becomes 1. The
    // multiplication is meant to wrap at 32 bits.
    State[i] = 1812433253u * (State[i - 1] ^ (State[i - 1] >> 30)) + i;
  }
  Index = 0;
}

// Index stays where it is, so drawing goes on at the same position in the new block.
void NMersenne::GenerateNextSet() {
  ++SetCount;
  Regenerate();
}

void NMersenne::Regenerate() {
  // Split so the (i+1) and (i+397) wraps need no modulo in the hot loop.
  constexpr int kShift = 397;
  auto twist = [](uint32_t upper, uint32_t lower, uint32_t far) {
    const uint32_t y = (upper & 0x80000000u) | (lower & 0x7FFFFFFFu);
    return far ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
  };
  int i = 0;
  // The block is rewritten in place, and the order matters: from i = 227 on, the far word is
  // State[i - 227], already renewed in this pass.
  for (; i < kStateSize - kShift; ++i) State[i] = twist(State[i], State[i + 1], State[i + kShift]);
  for (; i < kStateSize - 1; ++i)
    State[i] = twist(State[i], State[i + 1], State[i + kShift - kStateSize]);
  State[kStateSize - 1] = twist(State[kStateSize - 1], State[0], State[kShift - 1]);
}

int NMersenne::GetRand(int range, int base) {
  const double x = Extract();
  // The half keeps the scaled value strictly inside the range. For range 6 the lowest draw gives
  // base and the highest about 5.9999999, cut to base + 5.
  return base + static_cast<int>((x + 0.5) / 4294967296.0 * range);
}

// The factor is 1 / (2^32 - 1), so the largest draw gives 1.
float NMersenne::GetRand() { return static_cast<float>(Extract() * 2.3283064370807974e-10); }

float NMersenne::GetRand_1Inc() { return GetRand(); }

float NMersenne::GetRand_1Exc() { return static_cast<float>(Extract() * (1.0 / 4294967296.0)); }

float NMersenne::GetRand_0Exc() {
  return static_cast<float>((Extract() + 1.0) * (1.0 / 4294967296.0));
}

float NMersenne::GetRand_01Exc() {
  return static_cast<float>((Extract() + 0.5) * (1.0 / 4294967296.0));
}

float NMersenne::GetRandomNormal(float mean, float spread, bool clamp) {
  const uint32_t x1 = Extract();
  const uint32_t x2 = Extract();
  const float u1 = static_cast<float>(x1 * (1.0 / 4294967296.0));
  // Box-Muller: two draws make one normal value. Using 1 - u1 turns a draw of 0 into log(1)
  // instead of log(0).
  const float r = std::sqrt(-2.0f * std::log(1.0f - u1));
  const float u2 = static_cast<float>(x2 * (1.0 / 4294967296.0));
  float n = r * std::cos(u2 * kTwoPi);
  if (clamp) {
    if (n < -3.0f) n = -3.0f;
    if (n > 3.0f) n = 3.0f;
  }
  // The limit of 3 deviations meets spread / 6 here: mean 10 and spread 6 clamp to 7..13.
  return mean + n * (spread / 6.0f);
}

void NMersenne::GetInitializers(unsigned int& seed, int& setCount, int& index) const {
  seed = InitialSeed;
  setCount = SetCount;
  index = Index;
}

bool NMersenne::WriteToFile(FILE* file) const {
  if (file == nullptr) return false;
  unsigned char bytes[(kStateSize + 1) * 4];
  for (int i = 0; i <= kStateSize; ++i) {
    const uint32_t word = i < kStateSize ? State[i] : static_cast<uint32_t>(Index);
    // Shifting fixes the byte order whatever the machine: 0x12345678 is stored as 78 56 34 12.
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<unsigned char>(word >> (8 * b));
  }
  if (std::fwrite(bytes, 1, sizeof(bytes), file) != sizeof(bytes)) {
    NLog("NMersenne: could not write the %zu-byte state", sizeof(bytes));
    return false;
  }
  return true;
}

bool NMersenne::ReadFromFile(FILE* file) {
  if (file == nullptr) return false;
  unsigned char bytes[(kStateSize + 1) * 4];
  const size_t got = std::fread(bytes, 1, sizeof(bytes), file);
  if (got != sizeof(bytes)) {
    NLog("NMersenne: state is %zu bytes, expected %zu; keeping the current state", got,
         sizeof(bytes));
    return false;
  }
  uint32_t words[kStateSize + 1];
  for (int i = 0; i <= kStateSize; ++i) {
    words[i] = 0;
    for (int b = 0; b < 4; ++b) words[i] |= uint32_t(bytes[i * 4 + b]) << (8 * b);
  }
  // A stored word of 0xFFFFFFFF becomes -1 and is refused. The words stay in a local array until
  // this check has passed, so a bad file cannot leave State half replaced.
  const int32_t index = static_cast<int32_t>(words[kStateSize]);
  if (index < 0 || index >= kStateSize) {
    NLog("NMersenne: stored index %d is outside 0..%d; keeping the current state", index,
         kStateSize - 1);
    return false;
  }
  for (int i = 0; i < kStateSize; ++i) State[i] = words[i];
  Index = index;
  return true;
}

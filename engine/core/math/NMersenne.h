#pragma once
// MT19937 random generator. Its whole state can be described by three numbers
// (seed, blocks regenerated since seeding, position in the block), which is
// what goes into save data; the three-argument constructor rebuilds it.

#include <cstdint>
#include <cstdio>

class NMersenne {
public:
  static constexpr int kStateSize = 624;

  NMersenne();  // seeded from the calendar time
  explicit NMersenne(unsigned int seed);
  // Rebuilds the state that GetInitializers described.
  NMersenne(unsigned int seed, int setCount, int index);
  NMersenne(const NMersenne& other) = default;
  NMersenne& operator=(const NMersenne& other) = default;
  virtual ~NMersenne();

  void Seed(unsigned int seed);
  void GenerateNextSet();

  uint32_t Extract() {
    if (Index == 0) {
      ++SetCount;
      Regenerate();
    }
    uint32_t y = State[Index];
    Index = Index + 1 == kStateSize ? 0 : Index + 1;
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
  }

  // base .. base + range - 1 for a positive range; range first, base second.
  int GetRand(int range, int base);
  float GetRand();        // 0 to 1, both included
  float GetRand_1Inc();   // same as GetRand()
  float GetRand_1Exc();   // from 0 to 1 (float rounding can reach 1)
  float GetRand_0Exc();   // above 0, up to 1
  float GetRand_01Exc();  // strictly between 0 and 1 before rounding
  // Normal with standard deviation spread/6; clamp keeps it in mean +/- spread/2.
  float GetRandomNormal(float mean, float spread, bool clamp);

  void GetInitializers(unsigned int& seed, int& setCount, int& index) const;

  // The block and the index as 625 little-endian 32-bit words. Reading
  // refuses a short file or an index outside the block and then leaves the
  // generator as it was.
  bool WriteToFile(FILE* file) const;
  bool ReadFromFile(FILE* file);

  uint32_t State[kStateSize];
  int32_t Index = 0;
  uint32_t InitialSeed = 0;
  int32_t SetCount = 0;

private:
  void Regenerate();
};

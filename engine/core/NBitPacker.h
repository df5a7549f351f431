#pragma once
// Packs numbers of chosen bit widths into 32-bit words, most significant bit
// first, and unpacks them with a signature of the same widths. Together with
// Base32 this turns a list of numbers into a short printable code.

#include <cstdint>

#include "engine/core/NUtilVector.h"

struct NBitPackerDatum {
  uint32_t Value = 0;
  int32_t Width = 0;  // 0..32 bits
};

class NBitPackerSignature {
public:
  virtual ~NBitPackerSignature() = default;

  NUtilVector<NBitPackerDatum> Data;  // in packing order
};

class NPackedBits {
public:
  NPackedBits() = default;
  // Copies the first bitLength/8 whole bytes in memory order; callers follow
  // with EndianSwapBits to read them as big-endian words.
  NPackedBits(unsigned char* bytes, int bitLength);
  virtual ~NPackedBits() = default;

  // Appends the value in its width (masked to it); returns the width.
  int PushData(const NBitPackerDatum& datum);
  // Reads datum.Width bits at position into datum.Value and advances position.
  // Bits past the end of the buffer read as 0.
  void RetrieveData(NBitPackerDatum& datum, int& position) const;
  void EndianSwapBits();

  int GetPosition() const { return BitCount % 32; }
  int GetCapacity() const { return static_cast<int>(Words.size()) * 32; }
  unsigned int* GetBits() { return Words.data; }
  const unsigned int* GetBits() const { return Words.data; }

  // Bit position p is bit 31 - p%32 of word p/32. Words.size() is always
  // BitCount/32 rounded up.
  NUtilVector<unsigned int> Words;
  int32_t BitCount = 0;
};

class NBitPacker {
public:
  virtual ~NBitPacker() = default;

  void PackBits(NPackedBits& bits, const NBitPackerSignature& signature);
  void UnpackBits(const NPackedBits& bits, NBitPackerSignature& signature);
};

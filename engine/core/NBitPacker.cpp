/*
 * Appends values of given widths to a row of 32-bit words and reads them back from a position the
 * caller carries along. Packing and unpacking walk the signature in the same order, so equal
 * widths put each value back in its own datum. A value may straddle two words.
 */
#include "engine/core/NBitPacker.h"

#include <climits>
#include <cstring>

#include "engine/core/NLogger.h"

namespace {
// Width 32 is handled apart because shifting a 32-bit value by 32 is undefined.
uint32_t WidthMask(int width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u; }
}  // namespace

NPackedBits::NPackedBits(unsigned char* bytes, int bitLength) {
  if (bitLength <= 0) return;
  const int wordCount = bitLength / 32 + (bitLength % 32 != 0 ? 1 : 0);
  for (int i = 0; i < wordCount; ++i) Words.push(0u);
  // Only whole bytes are copied; leftover bits of bitLength count as present but stay zero.
  if (bytes != nullptr) std::memcpy(Words.data, bytes, static_cast<size_t>(bitLength / 8));
  BitCount = bitLength;
}

int NPackedBits::PushData(const NBitPackerDatum& datum) {
  const int w = datum.Width;
  if (w < 0 || w > 32) {
    NLog("NPackedBits::PushData: width %d is outside 0..32; nothing pushed", w);
    return 0;
  }
  if (w == 0) return 0;
  if (BitCount > INT_MAX - w) {
    NLog("NPackedBits::PushData: buffer is full at %d bits; nothing pushed", BitCount);
    return 0;
  }
  // A value wider than its field would spill into the fields before it.
  const uint32_t value = datum.Value & WidthMask(w);
  const int r = BitCount % 32;
  // Grows by at most one word, since the width is at most 32. The 64-bit arithmetic keeps the
  // comparison from overflowing near INT_MAX.
  while (static_cast<int64_t>(Words.size()) * 32 < static_cast<int64_t>(BitCount) + w) {
    Words.push(0u);
  }
  const unsigned last = Words.size() - 1;
  if (r + w <= 32) {
    Words[last] |= value << (32 - r - w);
  } else {
    // c is the number of low bits that go into the new word. With r = 30 and w = 5, c is 3: the
    // top two bits end the old word and the low three start the next. c stays within 1..31, so
    // both shifts are defined.
    const int c = r + w - 32;
    Words[last - 1] |= value >> c;
    Words[last] |= value << (32 - c);
  }
  BitCount += w;
  return w;
}

void NPackedBits::RetrieveData(NBitPackerDatum& datum, int& position) const {
  const int w = datum.Width;
  datum.Value = 0;
  if (w < 0 || w > 32) {
    NLog("NPackedBits::RetrieveData: width %d is outside 0..32; read as 0", w);
    return;
  }
  if (w == 0) return;
  if (position < 0 || position > INT_MAX - w) {
    NLog("NPackedBits::RetrieveData: position %d is outside the buffer; read as 0", position);
    // The position stays where it was, as it does for a bad width.
    return;
  }
  // Codes come from typed input, so a short buffer reads as trailing zeros.
  auto word = [this](int index) -> uint32_t {
    return static_cast<unsigned>(index) < Words.size() ? Words[static_cast<unsigned>(index)] : 0u;
  };
  const int index = position / 32;
  const int b = position % 32 + w;
  uint32_t value;
  if (b <= 32) {
    value = b == 32 ? word(index) : word(index) >> (32 - b);
  } else {
    // The reverse of the split in PushData: at position 30 with width 5, b is 35, so two bits come
    // from this word and three from the next. The mask below drops earlier fields' bits.
    value = (word(index) << (b - 32)) | (word(index + 1) >> (64 - b));
  }
  datum.Value = value & WidthMask(w);
  position += w;
}

void NPackedBits::EndianSwapBits() {
  for (unsigned int& w : Words) {
    // 0x44332211 becomes 0x11223344; a second call restores the words.
    w = ((w & 0xFFu) << 24) | ((w & 0xFF00u) << 8) | ((w >> 8) & 0xFF00u) | (w >> 24);
  }
}

void NBitPacker::PackBits(NPackedBits& bits, const NBitPackerSignature& signature) {
  bits.Words.clear();
  bits.BitCount = 0;
  // A datum with a bad width adds no bits, and UnpackBits does not advance for it either, so later
  // fields stay aligned.
  for (const NBitPackerDatum& datum : signature.Data) bits.PushData(datum);
}

void NBitPacker::UnpackBits(const NPackedBits& bits, NBitPackerSignature& signature) {
  int position = 0;
  for (NBitPackerDatum& datum : signature.Data) bits.RetrieveData(datum, position);
}

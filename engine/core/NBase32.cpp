/*
 * Turns bytes into five-bit characters and back, one character at a time. The encoder pulls each
 * group of bits through the window reader and looks it up in the table; the decoder finds each
 * character's index in the same table and sets its bits in a zeroed array. Lengths on both sides
 * are counted in bits, eight per character or byte, and the caller owns the returned array.
 */
#include "engine/core/NBase32.h"

#include <cstring>

#include "engine/core/NLogger.h"

// RFC 4648's alphabet: upper case and digits without 0 and 1, so hand-typed
// codes do not mix up O/0 and I/1.
const unsigned char Base32Table[32] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K',
                                       'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V',
                                       'W', 'X', 'Y', 'Z', '2', '3', '4', '5', '6', '7'};

bool TryClaim(unsigned char* bytes, int bitLength, int bitPosition, int width,
              unsigned char& value) {
  // Cleared before the range check, so a rejected request still leaves a defined value.
  value = 0;
  if (width < 0 || width > 8 || bitPosition < 0) return false;
  const int wholeBytes = bitLength > 0 ? bitLength / 8 : 0;
  auto byteAt = [&](int index) -> unsigned {
    return (bytes != nullptr && index < wholeBytes) ? bytes[index] : 0u;
  };
  const int first = bitPosition / 8;
  // Two bytes side by side cover any 8-bit window.
  const unsigned pair = (byteAt(first) << 8) | byteAt(first + 1);
  // Moves the window's last bit down to bit 0. For byte 0xFF, position 5 and width 5, the pair is
  // 0xFF00 and the shift is 6, which leaves 28 after masking. The shift is at least 1, at position
  // offset 7 and width 8.
  const int shift = 16 - (bitPosition % 8) - width;
  value = static_cast<unsigned char>((pair >> shift) & ((1u << width) - 1u));
  return value <= 31;
}

int Base32Encode(unsigned char* bytes, int bitLength, unsigned char*& text, int& textLength) {
  if (bitLength <= 0) {
    // Empty input still yields a one-byte array, so the caller can release it like any other.
    text = new unsigned char[1]{0};
    textLength = 0;
    return 0;
  }
  const int characters = bitLength / 5 + (bitLength % 5 != 0 ? 1 : 0);
  text = new unsigned char[characters + 1];
  for (int i = 0; i < characters; ++i) {
    unsigned char value = 0;
    // The result can be ignored because five bits always fit the table. The single byte 0xFF with
    // bitLength 8 gives values 31 and 28, the text "74".
    TryClaim(bytes, bitLength, i * 5, 5, value);
    text[i] = Base32Table[value];
  }
  text[characters] = 0;
  textLength = characters * 8;
  return 0;
}

void DecodeBase32Char(unsigned char& ch) {
  const unsigned char upper = (ch >= 'a' && ch <= 'z') ? static_cast<unsigned char>(ch - 'a' + 'A') : ch;
  for (unsigned char v = 0; v < 32; ++v) {
    if (Base32Table[v] == upper) {
      ch = v;
      return;
    }
  }
  // Same value as 'A', so the caller cannot tell an unknown character from a real one.
  ch = 0;
}

int Base32Decode(unsigned char* text, int textLength, unsigned char*& bytes, int& bitLength) {
  int characters = textLength > 0 ? textLength / 8 : 0;
  if (characters > 0 && text == nullptr) {
    NLog("Base32Decode: no text for %d characters; decoding nothing", characters);
    characters = 0;
  }
  const int byteCount = (characters * 5 + 7) / 8;
  // The zero fill matters because the loop below only sets bits.
  bytes = new unsigned char[byteCount > 0 ? byteCount : 1]();
  for (int i = 0; i < characters; ++i) {
    unsigned char value = text[i];
    DecodeBase32Char(value);
    // Five bits at bit position 5*i, most significant first.
    for (int b = 0; b < 5; ++b) {
      if (value & (0x10u >> b)) {
        const int position = i * 5 + b;
        bytes[position / 8] |= static_cast<unsigned char>(0x80u >> (position % 8));
      }
    }
  }
  // Rounded up to whole bytes: one encoded byte makes two characters, which decode to 16 bits, the
  // last ones padding.
  bitLength = byteCount * 8;
  return 0;
}

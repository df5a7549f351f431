#pragma once
// UTF-8 decoding for the font code and anything else that walks text one
// character at a time.

class NUTF8Helper {
 public:
  // Decodes the character at bytes. The byte count goes to *length when length
  // is not null. A text that ends in its zero byte needs no size: the
  // terminator is never taken as a continuation byte. An invalid, overlong or
  // cut sequence counts as its first byte alone and gives U+FFFD, so a caller
  // stepping by *length always moves on. A null pointer gives 0 and length 0.
  static int GetCodePoint(const char* bytes, int* length);

  // The same, reading at most available bytes (none when available < 1, which
  // gives 0 and length 0).
  static int GetCodePoint(const char* bytes, int available, int* length);

  // Writes the UTF-8 bytes of a code point to out and returns their count
  // (1 to 4); 0, writing nothing, for a surrogate or a value past U+10FFFF.
  static int EncodeCodePoint(int codePoint, char out[4]);

  static constexpr int ReplacementCharacter = 0xFFFD;
};

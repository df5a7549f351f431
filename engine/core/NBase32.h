#pragma once
// Printable codes at five bits per character. Bits are taken most significant
// first from the bytes in order; the last character is padded with zero bits.
// Lower-case input decodes as upper case; unknown characters decode as 0.

// Character for each 5-bit value 0..31 (no lower-case letters).
extern const unsigned char Base32Table[32];

// One character per five bits of `bytes` (bits past the last whole byte read
// as 0), into a new NUL-terminated array released with delete[];
// textLength = 8 * characters. Returns 0.
int Base32Encode(unsigned char* bytes, int bitLength, unsigned char*& text, int& textLength);

// Decodes textLength/8 characters into a new zero-filled array of
// ceil(5 * characters / 8) bytes released with delete[]; bitLength = 8 * bytes.
// Returns 0.
int Base32Decode(unsigned char* text, int textLength, unsigned char*& bytes, int& bitLength);

// Replaces a character by its 5-bit value.
void DecodeBase32Char(unsigned char& ch);

// Reads `width` (at most 8) bits at bitPosition, most significant first; bytes
// beyond the first bitLength/8 read as 0. True when the value fits in 5 bits.
bool TryClaim(unsigned char* bytes, int bitLength, int bitPosition, int width,
              unsigned char& value);

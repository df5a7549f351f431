/*
 * Turns bytes into Base64 text and back, three bytes to four characters at a time. Both functions
 * pack a group into the low 24 bits of a 32-bit word, then cut it into 6-bit indices for the
 * alphabet or into 8-bit bytes. Each hands over a new buffer one byte longer than outLength, for
 * the final zero.
 */
#include "engine/app/NBase64.h"

#include <cstdint>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

uint32_t DecodeChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return uint32_t(c - 'A');
  if (c >= 'a' && c <= 'z') return uint32_t(c - 'a' + 26);
  if (c >= '0' && c <= '9') return uint32_t(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

}  // namespace

void Base64Encode(const unsigned char* data, unsigned length, unsigned char*& out, unsigned& outLength) {
  const unsigned groups = (length + 2) / 3;
  outLength = groups * 4;
  out = new unsigned char[outLength + 1];
  unsigned w = 0;
  for (unsigned i = 0; i < length; i += 3) {
    const unsigned left = length - i;
    // Bytes the input lacks stay 0: the lone byte 0x4D gives 0x4D0000, hence indices 19 and 16,
    // then two pads: "TQ==".
    uint32_t triple = uint32_t(data[i]) << 16;
    if (left > 1) triple |= uint32_t(data[i + 1]) << 8;
    if (left > 2) triple |= uint32_t(data[i + 2]);
    out[w++] = static_cast<unsigned char>(kAlphabet[(triple >> 18) & 63]);
    out[w++] = static_cast<unsigned char>(kAlphabet[(triple >> 12) & 63]);
    out[w++] = left > 1 ? static_cast<unsigned char>(kAlphabet[(triple >> 6) & 63]) : '=';
    out[w++] = left > 2 ? static_cast<unsigned char>(kAlphabet[triple & 63]) : '=';
  }
  out[w] = 0;
}

void Base64Decode(const unsigned char* data, unsigned length, unsigned char*& out, unsigned& outLength) {
  const unsigned groups = length / 4;
  outLength = groups * 3;
  out = new unsigned char[outLength + 1];
  for (unsigned g = 0; g < groups; ++g) {
    const unsigned char* in = data + g * 4;
    // "TQ==" packs to 0x4D0000 and gives 0x4D, 0, 0 with outLength 3.
    const uint32_t quad =
        DecodeChar(in[0]) << 18 | DecodeChar(in[1]) << 12 | DecodeChar(in[2]) << 6 | DecodeChar(in[3]);
    out[g * 3] = static_cast<unsigned char>(quad >> 16);
    out[g * 3 + 1] = static_cast<unsigned char>(quad >> 8);
    out[g * 3 + 2] = static_cast<unsigned char>(quad);
  }
  out[outLength] = 0;
}

#include "engine/core/NUTF8.h"

#include <climits>

#include "engine/core/NCore.h"

namespace {

int decode(const unsigned char* p, int available, int* length) {
  auto done = [length](int codePoint, int bytes) {
    if (length) *length = bytes;
    return codePoint;
  };
  if (!p || available < 1) return done(0, 0);

  const unsigned char lead = p[0];
  if (lead < 0x80) return done(lead, 1);
  // A program that does not use UTF-8 takes every byte as one character.
  NCore* core = NCore::GetInstance();
  if (core && !core->IsUTF8()) return done(lead, 1);

  int extra = 0;
  int codePoint = 0;
  int minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    codePoint = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    codePoint = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    codePoint = lead & 0x07;
    minimum = 0x10000;
  } else {
    // Stray continuation byte, overlong two-byte lead (C0, C1) or a lead
    // beyond the Unicode range.
    return done(NUTF8Helper::ReplacementCharacter, 1);
  }

  // Each continuation byte is checked before the next one is read, so the
  // zero terminator of a cut sequence stops the walk.
  for (int i = 1; i <= extra; ++i) {
    if (i >= available || (p[i] & 0xC0) != 0x80) return done(NUTF8Helper::ReplacementCharacter, 1);
    codePoint = (codePoint << 6) | (p[i] & 0x3F);
  }
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return done(NUTF8Helper::ReplacementCharacter, 1);
  return done(codePoint, extra + 1);
}

}  // namespace

int NUTF8Helper::GetCodePoint(const char* bytes, int* length) {
  return decode(reinterpret_cast<const unsigned char*>(bytes), INT_MAX, length);
}

int NUTF8Helper::GetCodePoint(const char* bytes, int available, int* length) {
  return decode(reinterpret_cast<const unsigned char*>(bytes), available, length);
}

int NUTF8Helper::EncodeCodePoint(int codePoint, char out[4]) {
  const unsigned c = unsigned(codePoint);
  if (codePoint < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  if (c < 0x80) {
    out[0] = char(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = char(0xC0 | (c >> 6));
    out[1] = char(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = char(0xE0 | (c >> 12));
    out[1] = char(0x80 | ((c >> 6) & 0x3F));
    out[2] = char(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | (c >> 18));
  out[1] = char(0x80 | ((c >> 12) & 0x3F));
  out[2] = char(0x80 | ((c >> 6) & 0x3F));
  out[3] = char(0x80 | (c & 0x3F));
  return 4;
}

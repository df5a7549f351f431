/*
 * Converts colours between byte and float channels, scales byte colours and parses hex text, with
 * ClampChannel cutting each float result to a byte and one shared cursor carrying the parser from
 * digit to digit.
 */
#include "engine/core/math/NColor.h"

#include <cmath>

namespace {
constexpr float kByteToUnit = 0.003921568859368563f;  // 1/255

// Cut toward zero, then clamp to a byte. Values no int can hold (NaN,
// infinities, huge numbers) give 0 instead of undefined conversions.
uint8_t ClampChannel(float value) {
  // NaN fails both comparisons, so the negated test catches it too; the upper bound is 2^31, one
  // past the largest 32-bit int.
  if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
  const int v = static_cast<int>(value);
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}
}  // namespace

NColor32f::NColor32f(const NColor8& c)
    : r(c.r * kByteToUnit), g(c.g * kByteToUnit), b(c.b * kByteToUnit), a(c.a * kByteToUnit) {}

// Cut, not rounded: 0.5 gives 127.5 and is stored as 127.
NColor8::NColor8(const NColor32f& c)
    : r(ClampChannel(c.r * 255.0f)),
      g(ClampChannel(c.g * 255.0f)),
      b(ClampChannel(c.b * 255.0f)),
      a(ClampChannel(c.a * 255.0f)) {}

// Alpha is scaled like the rest. 200 times 2.0 gives 400, stored as 255.
NColor8 NColor8::operator*(const NColor32f& f) const {
  return {ClampChannel(r * f.r), ClampChannel(g * f.g), ClampChannel(b * f.b),
          ClampChannel(a * f.a)};
}

NColor8& NColor8::operator*=(const NColor32f& f) {
  *this = *this * f;
  return *this;
}

NColor8 NColor8::operator/(const NColor32f& f) const {
  return {ClampChannel(r / f.r), ClampChannel(g / f.g), ClampChannel(b / f.b),
          ClampChannel(a / f.a)};
}

NColor8& NColor8::operator/=(const NColor32f& f) {
  *this = *this / f;
  return *this;
}

// Steps past any character it reads, hex or not, but never past the terminator. '0' matches no
// range and reaches the final return.
unsigned char NColor8::FromHexHelper_HalfByte(const char*& cursor) {
  if (cursor == nullptr || *cursor == '\0') return 0;
  const char ch = *cursor++;
  if (ch >= '1' && ch <= '9') return static_cast<unsigned char>(ch - '0');
  if (ch >= 'A' && ch <= 'F') return static_cast<unsigned char>(ch - 'A' + 10);
  if (ch >= 'a' && ch <= 'f') return static_cast<unsigned char>(ch - 'a' + 10);
  return 0;
}

unsigned char NColor8::FromHexHelper_Byte(const char*& cursor, unsigned char fallback) {
  // The fallback applies only when no character is left; a lone final 'F' gives 0xF0.
  if (cursor == nullptr || *cursor == '\0') return fallback;
  const unsigned char high = FromHexHelper_HalfByte(cursor);
  const unsigned char low = FromHexHelper_HalfByte(cursor);  // 0 at the end
  return static_cast<unsigned char>((high << 4) | low);
}

NColor8 NColor8::FromHex(const char* text) {
  const char* cursor = text;
  if (cursor != nullptr && *cursor == '#') ++cursor;
  // Once the text runs out every later channel takes its fallback.
  NColor8 c;
  // The call order assigns the digits: "#12" gives r = 18, g = b = 0 and a = 255.
  c.r = FromHexHelper_Byte(cursor, 0);
  c.g = FromHexHelper_Byte(cursor, 0);
  c.b = FromHexHelper_Byte(cursor, 0);
  c.a = FromHexHelper_Byte(cursor, 255);
  return c;
}

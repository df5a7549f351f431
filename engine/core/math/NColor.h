#pragma once
// Colours: NColor8 as palettes and images store them, NColor32f as shaders
// take them (1.0 is full intensity).

#include <cstdint>

struct NColor32f;

struct NColor8 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;

  constexpr NColor8() = default;
  constexpr NColor8(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  // Each channel times 255, cut toward zero and clamped to 0..255.
  explicit NColor8(const NColor32f& c);

  // Channel-wise scaling, cut and clamped the same way; a result that is not
  // a finite number in int range (dividing by 0, say) gives 0.
  NColor8 operator*(const NColor32f& f) const;
  NColor8& operator*=(const NColor32f& f);
  NColor8 operator/(const NColor32f& f) const;
  NColor8& operator/=(const NColor32f& f);
  constexpr bool operator==(const NColor8& o) const {
    return r == o.r && g == o.g && b == o.b && a == o.a;
  }
  constexpr bool operator!=(const NColor8& o) const { return !(*this == o); }

  // "#RRGGBB" or "RRGGBBAA" (the '#' optional); missing channels are black,
  // opaque. Any non-hex character reads as digit 0.
  static NColor8 FromHex(const char* text);
  static unsigned char FromHexHelper_HalfByte(const char*& cursor);
  static unsigned char FromHexHelper_Byte(const char*& cursor, unsigned char fallback);
};

struct NColor32f {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  constexpr NColor32f() = default;
  constexpr NColor32f(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
  explicit NColor32f(const NColor8& c);
};

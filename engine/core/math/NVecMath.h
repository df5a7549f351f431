/*
 * Provides two, three and four component float vectors with the same arithmetic, comparison and
 * length operations, plus free helpers built on them. Components start at zero, and the operators
 * return new values while the compound forms change the object in place. The normalising methods
 * share one scale factor helper, which decides what a degenerate length does. Conversions between
 * sizes drop the extra components or fill the missing ones with zero unless the caller supplies
 * them.
 */
#pragma once
// Plain geometric value types: positions, velocities, sizes and colours all
// travel as these. No virtuals, copied by value.

#include <cmath>
#include <limits>

// NVec2 and NVec3 have constructors taking the larger types by reference, so the names must be
// known before the types are complete.
struct NVec3;
struct NVec4;

namespace NVecMathDetail {
// Factor that normalises a vector of the given length: a zero (or otherwise
// degenerate) length gives 0 so the vector stays zero instead of going NaN.
inline float NormalizeFactor(float length) {
  // A length of 5 gives 0.2. A length so small that its reciprocal overflows a float, such as
  // 1e-40, gives infinity and is treated like zero.
  float inv = 1.0f / length;
  // Written as a negated <= so that NaN, which fails the comparison, also ends up as 0; a plain >
  // test would let it through.
  if (!(inv <= std::numeric_limits<float>::max())) return 0.0f;
  return inv;
}
}  // namespace NVecMathDetail

struct NVec2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr NVec2() = default;
  constexpr NVec2(float x_, float y_) : x(x_), y(y_) {}
  // Explicit, because dropping components loses data and should be visible where it happens. The
  // body has to wait until NVec3 is complete.
  explicit constexpr NVec2(const NVec3& v);
  explicit constexpr NVec2(const NVec4& v);

  constexpr NVec2 operator+(const NVec2& o) const { return {x + o.x, y + o.y}; }
  constexpr NVec2 operator-(const NVec2& o) const { return {x - o.x, y - o.y}; }
  constexpr NVec2 operator-() const { return {-x, -y}; }
  constexpr NVec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr NVec2 operator/(float s) const { return {x / s, y / s}; }
  NVec2& operator+=(const NVec2& o) { x += o.x; y += o.y; return *this; }
  NVec2& operator-=(const NVec2& o) { x -= o.x; y -= o.y; return *this; }
  NVec2& operator*=(float s) { x *= s; y *= s; return *this; }
  NVec2& operator/=(float s) { x /= s; y /= s; return *this; }
  // Exact comparison without tolerance: results that differ by rounding are unequal, and a vector
  // holding NaN is unequal even to itself.
  constexpr bool operator==(const NVec2& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const NVec2& o) const { return !(*this == o); }

  constexpr float dot(const NVec2& o) const { return x * o.x + y * o.y; }
  // Enough for comparing distances, and it saves the square root that length() takes.
  constexpr float lengthSquared() const { return x * x + y * y; }
  float length() const { return std::sqrt(lengthSquared()); }
  // For (3, 4) the length is 5 and the factor 0.2, which gives (0.6, 0.8).
  void normalize() { *this *= NVecMathDetail::NormalizeFactor(length()); }
  NVec2 getNormalized() const { NVec2 v = *this; v.normalize(); return v; }
};

struct NVec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr NVec3() = default;
  constexpr NVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  explicit constexpr NVec3(const NVec2& v) : x(v.x), y(v.y), z(0.0f) {}
  constexpr NVec3(const NVec2& v, float z_) : x(v.x), y(v.y), z(z_) {}
  explicit constexpr NVec3(const NVec4& v);

  constexpr NVec3 operator+(const NVec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr NVec3 operator-(const NVec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr NVec3 operator-() const { return {-x, -y, -z}; }
  constexpr NVec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr NVec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  NVec3& operator+=(const NVec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  NVec3& operator-=(const NVec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  NVec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  NVec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  constexpr bool operator==(const NVec3& o) const { return x == o.x && y == o.y && z == o.z; }
  constexpr bool operator!=(const NVec3& o) const { return !(*this == o); }

  constexpr float dot(const NVec3& o) const { return x * o.x + y * o.y + z * o.z; }
  // Order matters: x cross y, (1, 0, 0) and (0, 1, 0), gives (0, 0, 1), and swapping the operands
  // flips the sign. Parallel vectors give zero.
  constexpr NVec3 cross(const NVec3& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  constexpr float lengthSquared() const { return x * x + y * y + z * z; }
  float length() const { return std::sqrt(lengthSquared()); }
  void normalize() { *this *= NVecMathDetail::NormalizeFactor(length()); }
  NVec3 getNormalized() const { NVec3 v = *this; v.normalize(); return v; }
};

struct NVec4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr NVec4() = default;
  constexpr NVec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  explicit constexpr NVec4(const NVec2& v) : x(v.x), y(v.y), z(0.0f), w(0.0f) {}
  constexpr NVec4(const NVec2& v, float z_, float w_) : x(v.x), y(v.y), z(z_), w(w_) {}
  // w becomes 0 here, not 1; a caller that needs another w uses the two-argument form below.
  explicit constexpr NVec4(const NVec3& v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}
  constexpr NVec4(const NVec3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

  constexpr NVec4 operator+(const NVec4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr NVec4 operator-(const NVec4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr NVec4 operator-() const { return {-x, -y, -z, -w}; }
  constexpr NVec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr NVec4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
  NVec4& operator+=(const NVec4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
  NVec4& operator-=(const NVec4& o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
  NVec4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
  NVec4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
  constexpr bool operator==(const NVec4& o) const {
    return x == o.x && y == o.y && z == o.z && w == o.w;
  }
  constexpr bool operator!=(const NVec4& o) const { return !(*this == o); }

  // w counts like the other components, here and so also in length() and normalize(); a point
  // stored with w = 1 is therefore scaled by a length that includes that 1.
  constexpr float dot(const NVec4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
  constexpr float lengthSquared() const { return x * x + y * y + z * z + w * w; }
  float length() const { return std::sqrt(lengthSquared()); }
  void normalize() { *this *= NVecMathDetail::NormalizeFactor(length()); }
  NVec4 getNormalized() const { NVec4 v = *this; v.normalize(); return v; }
};

// Defined down here because reading v.x needs the complete NVec3 and NVec4.
constexpr NVec2::NVec2(const NVec3& v) : x(v.x), y(v.y) {}
constexpr NVec2::NVec2(const NVec4& v) : x(v.x), y(v.y) {}
constexpr NVec3::NVec3(const NVec4& v) : x(v.x), y(v.y), z(v.z) {}

// Lets the scalar stand on the left; these forward to the member operators, so both orders give
// the same result.
inline constexpr NVec2 operator*(float s, const NVec2& v) { return v * s; }
inline constexpr NVec3 operator*(float s, const NVec3& v) { return v * s; }
inline constexpr NVec4 operator*(float s, const NVec4& v) { return v * s; }

// v scaled to unit length; a zero (or degenerate) vector stays zero.
inline NVec3 Normalize(const NVec3& v) { return v.getNormalized(); }
// The part of v along a: a * (v.a) / (a.a), or v itself when a is zero.
inline NVec3 Projection(const NVec3& v, const NVec3& a) {
  // Dividing by a.a means a need not have unit length: v = (2, 3, 0) and a = (4, 0, 0) give aa =
  // 16, a factor of 8 / 16 and the result (2, 0, 0). An a so short that its squares underflow to 0
  // counts as zero.
  const float aa = a.dot(a);
  return aa > 0.0f ? a * (v.dot(a) / aa) : v;
}

// Reads up to four space-separated numbers into x, y, z, w; missing ones
// stay 0. Only the space character separates.
NVec4 atov(const char* text);

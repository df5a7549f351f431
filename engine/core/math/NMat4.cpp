/*
 * Does the arithmetic of 4x4 float matrices and builds scale, rotation, plane, projection and view
 * matrices. Sum, difference and scaling by a float copy the left side and hand over to their
 * compound forms, while the matrix product goes the other way: *= calls * and assigns the result.
 * Determinant and inverse both rest on cofactor. The builders start either from the identity that
 * a default NMat4 holds or from Zero, then set the elements that differ.
 */
#include "engine/core/math/NMat4.h"

#include <cmath>

NMat4::NMat4(const NVec4& r0, const NVec4& r1, const NVec4& r2, const NVec4& r3)
    : m{r0.x, r0.y, r0.z, r0.w, r1.x, r1.y, r1.z, r1.w,
        r2.x, r2.y, r2.z, r2.w, r3.x, r3.y, r3.z, r3.w} {}

// values must point at sixteen floats, laid out row by row.
NMat4::NMat4(const float* values) {
  for (int i = 0; i < 16; ++i) m[i] = values[i];
}

NMat4 NMat4::operator+(const NMat4& o) const {
  NMat4 r = *this;
  r += o;
  return r;
}

NMat4 NMat4::operator-(const NMat4& o) const {
  NMat4 r = *this;
  r -= o;
  return r;
}

NMat4& NMat4::operator+=(const NMat4& o) {
  for (int i = 0; i < 16; ++i) m[i] += o.m[i];
  return *this;
}

NMat4& NMat4::operator-=(const NMat4& o) {
  for (int i = 0; i < 16; ++i) m[i] -= o.m[i];
  return *this;
}

NMat4 NMat4::operator*(float f) const {
  NMat4 r = *this;
  r *= f;
  return r;
}

NMat4& NMat4::operator*=(float f) {
  for (float& e : m) e *= f;
  return *this;
}

NMat4 NMat4::operator/(float f) const {
  NMat4 r = *this;
  r /= f;
  return r;
}

NMat4& NMat4::operator/=(float f) {
  // One reciprocal serves all sixteen elements. With f at 0 it is infinite, so non-zero elements
  // turn infinite and zero elements turn into not-a-number.
  const float inv = 1.0f / f;
  for (float& e : m) e *= inv;
  return *this;
}

NMat4 NMat4::operator*(const NMat4& o) const {
  const float* a = m;
  const float* b = o.m;
  // The result is built apart from both operands, so a matrix can be multiplied by itself, and
  // operator*= can assign over its own left side. For row vectors the product applies this matrix
  // first and o second.
  NMat4 r;
  r.m[0] = a[0] * b[0] + a[1] * b[4] + a[2] * b[8] + a[3] * b[12];
  r.m[1] = a[0] * b[1] + a[1] * b[5] + a[2] * b[9] + a[3] * b[13];
  r.m[2] = a[0] * b[2] + a[1] * b[6] + a[2] * b[10] + a[3] * b[14];
  r.m[3] = a[0] * b[3] + a[1] * b[7] + a[2] * b[11] + a[3] * b[15];
  r.m[4] = a[4] * b[0] + a[5] * b[4] + a[6] * b[8] + a[7] * b[12];
  r.m[5] = a[4] * b[1] + a[5] * b[5] + a[6] * b[9] + a[7] * b[13];
  r.m[6] = a[4] * b[2] + a[5] * b[6] + a[6] * b[10] + a[7] * b[14];
  r.m[7] = a[4] * b[3] + a[5] * b[7] + a[6] * b[11] + a[7] * b[15];
  r.m[8] = a[8] * b[0] + a[9] * b[4] + a[10] * b[8] + a[11] * b[12];
  r.m[9] = a[8] * b[1] + a[9] * b[5] + a[10] * b[9] + a[11] * b[13];
  r.m[10] = a[8] * b[2] + a[9] * b[6] + a[10] * b[10] + a[11] * b[14];
  r.m[11] = a[8] * b[3] + a[9] * b[7] + a[10] * b[11] + a[11] * b[15];
  r.m[12] = a[12] * b[0] + a[13] * b[4] + a[14] * b[8] + a[15] * b[12];
  r.m[13] = a[12] * b[1] + a[13] * b[5] + a[14] * b[9] + a[15] * b[13];
  r.m[14] = a[12] * b[2] + a[13] * b[6] + a[14] * b[10] + a[15] * b[14];
  r.m[15] = a[12] * b[3] + a[13] * b[7] + a[14] * b[11] + a[15] * b[15];
  return r;
}

NMat4& NMat4::operator*=(const NMat4& o) {
  *this = *this * o;
  return *this;
}

bool NMat4::operator==(const NMat4& o) const {
  for (int i = 0; i < 16; ++i) {
    // The comparison is exact, with no tolerance: matrices that differ by one rounding step are
    // unequal, and one holding a not-a-number is unequal even to itself.
    if (m[i] != o.m[i]) return false;
  }
  return true;
}

NVec4 NMat4::operator*(const NVec4& v) const {
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3] * v.w,
          m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7] * v.w,
          m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11] * v.w,
          m[12] * v.x + m[13] * v.y + m[14] * v.z + m[15] * v.w};
}

NVec3 NMat4::operator*(const NVec3& v) const {
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3],
          m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7],
          m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11]};
}

NVec2 NMat4::operator*(const NVec2& v) const {
  // With z and w both taken as 1, m2 and m3 are both added to x, and m6 and m7 to y.
  return {m[0] * v.x + m[1] * v.y + m[2] + m[3], m[4] * v.x + m[5] * v.y + m[6] + m[7]};
}

NMat4 NMat4::getTranspose() const {
  NMat4 r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) r.m[row * 4 + col] = m[col * 4 + row];
  }
  return r;
}

float NMat4::cofactor(int row, int column) const {
  // The 3x3 minor without this row and column, then its determinant.
  float minor[9];
  int n = 0;
  for (int r = 0; r < 4; ++r) {
    if (r == row) continue;
    for (int c = 0; c < 4; ++c) {
      if (c == column) continue;
      // Row 0, column 1 keeps columns 0, 2 and 3 of rows 1 to 3, so minor starts with m4, m6, m7.
      // An odd row + column, as here, flips the sign at the end.
      minor[n++] = m[r * 4 + c];
    }
  }
  const float det = minor[0] * (minor[4] * minor[8] - minor[5] * minor[7]) -
                    minor[1] * (minor[3] * minor[8] - minor[5] * minor[6]) +
                    minor[2] * (minor[3] * minor[7] - minor[4] * minor[6]);
  return ((row + column) & 1) ? -det : det;
}

float NMat4::getDeterminant() const {
  // Expands along row 0. The terms are simply added because cofactor already carries the
  // alternating sign.
  return m[0] * cofactor(0, 0) + m[1] * cofactor(0, 1) + m[2] * cofactor(0, 2) +
         m[3] * cofactor(0, 3);
}

NMat4 NMat4::getInverse() const {
  const float det = getDeterminant();
  NMat4 r;
  for (int row = 0; row < 4; ++row) {
    // Row and column are swapped in the call, which gives the transpose of the cofactors that an
    // inverse needs. For a scale of (2, 4, 5) the determinant is 40 and cofactor(0, 0) is 20, so
    // m0 becomes 0.5.
    for (int col = 0; col < 4; ++col) r.m[row * 4 + col] = cofactor(col, row) / det;
  }
  return r;
}

void NMat4::GetAxes(NVec3& row0, NVec3& row1, NVec3& row2) const {
  // The rows come back as stored, so a scaled matrix gives axes that are not of unit length.
  row0 = {m[0], m[1], m[2]};
  row1 = {m[4], m[5], m[6]};
  row2 = {m[8], m[9], m[10]};
}

NVec3 NMat4::GetScale() const {
  // Takes row lengths, which recovers the factors of scale * rotation. The results are never
  // negative, so a mirroring scale of (-2, 1, 1) reads back as (2, 1, 1).
  return {NVec3(m[0], m[1], m[2]).length(), NVec3(m[4], m[5], m[6]).length(),
          NVec3(m[8], m[9], m[10]).length()};
}

NVec3 NMat4::GetTranslation() const { return {m[12], m[13], m[14]}; }

// Because this is the column product, v * A * B means B * (A * v), which is not in general v * (A
// * B). Multiply the matrices first and the order of effects changes.
NVec4 operator*(const NVec4& v, const NMat4& m) { return m * v; }
NVec3 operator*(const NVec3& v, const NMat4& m) { return m * v; }
NVec2 operator*(const NVec2& v, const NMat4& m) { return m * v; }

NVec4& operator*=(NVec4& v, const NMat4& m) {
  v = m * v;
  return v;
}

NVec3& operator*=(NVec3& v, const NMat4& m) {
  v = m * v;
  return v;
}

NVec2& operator*=(NVec2& v, const NMat4& m) {
  v = m * v;
  return v;
}

namespace {
// A default NMat4 is the identity, so builders that fill in just their non-zero elements need the
// ones on the diagonal cleared first.
NMat4 Zero() {
  NMat4 r;
  for (float& e : r.m) e = 0.0f;
  return r;
}
}  // namespace

NMat4 CreateScaleMatrix(const NVec3& s) {
  NMat4 r = Zero();
  r.m[0] = s.x;
  r.m[5] = s.y;
  r.m[10] = s.z;
  r.m[15] = 1.0f;
  return r;
}

NMat4 CreateScaleMatrix(float s) { return CreateScaleMatrix(NVec3(s, s, s)); }

NMat4 CreateTranslationMatrix(const NVec3& t) {
  NMat4 r;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

// Angles are in radians. The sign convention of the three axis builders shows in a quarter turn:
// as row vectors, X takes (0, 1, 0) to (0, 0, -1), Y takes (0, 0, 1) to (-1, 0, 0) and Z takes (1,
// 0, 0) to (0, -1, 0). The column product turns the other way.
NMat4 CreateRotationMatrixX(float a) {
  const float c = std::cos(a), s = std::sin(a);
  NMat4 r;
  r.m[5] = c;
  r.m[6] = -s;
  r.m[9] = s;
  r.m[10] = c;
  return r;
}

NMat4 CreateRotationMatrixY(float a) {
  const float c = std::cos(a), s = std::sin(a);
  NMat4 r;
  r.m[0] = c;
  r.m[2] = s;
  r.m[8] = -s;
  r.m[10] = c;
  return r;
}

NMat4 CreateRotationMatrixZ(float a) {
  const float c = std::cos(a), s = std::sin(a);
  NMat4 r;
  r.m[0] = c;
  r.m[1] = -s;
  r.m[4] = s;
  r.m[5] = c;
  return r;
}

NMat4 CreateRotationMatrix(const NVec3& axis, float a) {
  // The terms below are a rotation only for a unit axis, hence the normalising. With axis (1, 0,
  // 0) they reduce to what CreateRotationMatrixX builds, with the same signs.
  const NVec3 n = axis.getNormalized();
  const float co = std::cos(a), si = std::sin(a), k = 1.0f - co;
  NMat4 r = Zero();
  r.m[0] = co + k * n.x * n.x;
  r.m[1] = k * n.x * n.y - si * n.z;
  r.m[2] = k * n.x * n.z + si * n.y;
  r.m[4] = k * n.x * n.y + si * n.z;
  r.m[5] = co + k * n.y * n.y;
  r.m[6] = k * n.y * n.z - si * n.x;
  r.m[8] = k * n.x * n.z - si * n.y;
  r.m[9] = k * n.y * n.z + si * n.x;
  r.m[10] = co + k * n.z * n.z;
  r.m[15] = 1.0f;
  return r;
}

// The rows are stored as given; the result is a pure rotation only if they are of unit length and
// at right angles to each other.
NMat4 CreateRotationMatrix(const NVec3& row0, const NVec3& row1, const NVec3& row2) {
  NMat4 r = Zero();
  r.m[0] = row0.x;
  r.m[1] = row0.y;
  r.m[2] = row0.z;
  r.m[4] = row1.x;
  r.m[5] = row1.y;
  r.m[6] = row1.z;
  r.m[8] = row2.x;
  r.m[9] = row2.y;
  r.m[10] = row2.z;
  r.m[15] = 1.0f;
  return r;
}

namespace {
// Upper 3x3 = I - scale * n * n^T, m15 = 1.
NMat4 PlaneMatrix(const NVec3& n, float scale) {
  const float v[3] = {n.x, n.y, n.z};
  NMat4 r = Zero();
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // Takes away scale times the part of a vector that lies along n. With n = (0, 1, 0), the
      // vector (3, 5, 2) becomes (3, 0, 2) at scale 1 and (3, -5, 2) at scale 2. The matrix is
      // symmetric, so its transpose acts the same.
      r.m[row * 4 + col] = (row == col ? 1.0f : 0.0f) - scale * v[row] * v[col];
    }
  }
  r.m[15] = 1.0f;
  return r;
}
}  // namespace

NMat4 CreateProjectionMatrix(const NVec3& n) { return PlaneMatrix(n, 1.0f); }

NMat4 CreateReflectionMatrix(const NVec3& n) { return PlaneMatrix(n, 2.0f); }

NMat4 CreateProjMatrix(float fovY, float aspect, float zNear, float zFar, float minAspect) {
  const double halfTan = std::tan(static_cast<double>(fovY) / 2.0);
  float xScale, yScale;
  if (aspect >= minAspect) {
    yScale = static_cast<float>(1.0 / halfTan);
    xScale = yScale / aspect;
  } else {
    // f is the horizontal field of view at minAspect. With halfTan 1 and minAspect 2, an aspect of
    // 1 gives xScale 0.5 and yScale 0.5, while an aspect of exactly 2 gives 0.5 and 1 from the
    // branch above. The two branches meet at minAspect, so there is no jump.
    const float f = static_cast<float>(2.0 * std::atan(minAspect * halfTan));
    xScale = static_cast<float>(1.0 / std::tan(0.5 * f));
    yScale = aspect * xScale;
  }
  NMat4 r = Zero();
  r.m[0] = xScale;
  r.m[5] = yScale;
  // With zNear 1 and zFar 11, m10 and m14 are both -1.1. A row vector at z = -1 gets depth 0, and
  // one at z = -11 gets 11 with w = 11, which is 1 after the divide. zNear and zFar must differ.
  r.m[10] = zFar / (zNear - zFar);
  r.m[11] = -1.0f;
  r.m[14] = zNear * zFar / (zNear - zFar);
  return r;
}

NMat4 CreateOrthoMatrix(float left, float right, float top, float bottom, float zNear,
                        float zFar) {
  NMat4 r = Zero();
  // Maps left to -1, right to 1, bottom to -1 and top to 1. For left 0 and right 800, m0 is 0.0025
  // and m12 is -1, so x = 800 gives 2 - 1 = 1. Opposite edges must differ, and so must zNear and
  // zFar.
  r.m[0] = 2.0f / (right - left);
  r.m[5] = 2.0f / (top - bottom);
  r.m[10] = 1.0f / (zNear - zFar);
  r.m[12] = (left + right) / (left - right);
  r.m[13] = (top + bottom) / (bottom - top);
  r.m[14] = zNear / (zNear - zFar);
  r.m[15] = 1.0f;
  return r;
}

NMat4 CreateViewMatrix(const NVec3& eye, const NVec3& forward, const NVec3& left,
                       const NVec3& up) {
  NMat4 r;
  // The columns are right (left negated), up and backward (forward negated), so what lies ahead of
  // the eye gets a negative z, as CreateProjMatrix expects. The three directions are used as given
  // and need to be orthonormal.
  r.m[0] = -left.x;
  r.m[1] = up.x;
  r.m[2] = -forward.x;
  r.m[3] = 0.0f;
  r.m[4] = -left.y;
  r.m[5] = up.y;
  r.m[6] = -forward.y;
  r.m[7] = 0.0f;
  r.m[8] = -left.z;
  r.m[9] = up.z;
  r.m[10] = -forward.z;
  r.m[11] = 0.0f;
  // These dot products move the eye to the origin. A point 5 units straight ahead of it ends at
  // (0, 0, -5).
  r.m[12] = left.dot(eye);
  r.m[13] = -up.dot(eye);
  r.m[14] = forward.dot(eye);
  r.m[15] = 1.0f;
  return r;
}

/*
 * Builds rotation quaternions from an axis and angle, a bare vector part or a matrix, and turns
 * them back into matrices and axis vectors. The matrix constructor undoes the layout
 * toMatrix(false) writes, so the signs in the two must change together. toVectors and toVector go
 * through toMatrix, which rescales the quaternion itself, so these calls modify the object.
 */
#include "engine/core/math/NQuat.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "engine/core/NLogger.h"

// A quarter turn about z, angle 1.5708, halves to 0.7854 and gives w = 0.7071 and z = 0.7071.
NQuat::NQuat(const NVec3& axis, float angle) {
  const NVec3 n = axis.getNormalized();
  const float s = std::sin(angle / 2.0f);
  w = std::cos(angle / 2.0f);
  x = s * n.x;
  y = s * n.y;
  z = s * n.z;
}

NQuat::NQuat(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {
  // For (0.6, 0, 0) rest is 0.64 and w is 0.8; w never comes out negative here.
  const float rest = 1.0f - (x * x + y * y + z * z);
  w = rest > 0.0f ? std::sqrt(rest) : 0.0f;
}

NQuat::NQuat(const NMat4& mat) : w(1.0f), x(0.0f), y(0.0f), z(0.0f) {
  const float* m = mat.m;
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) {
    if (std::isnan(m[i])) {
      NLog("NQuat: rotation matrix holds NaN at element %d; using the identity", i);
      return;
    }
  }
  // For a rotation matrix t equals 4 * w * w, so s is w, and m[9] - m[6] = 4 * w * x times 0.25 /
  // w leaves x. Near a half turn w goes to 0, so the branches below divide by the largest of x, y
  // and z instead: a half turn about x has the diagonal 1, -1, -1, giving t = 0 and x = 1.
  const float t = m[0] + m[5] + m[10] + 1.0f;
  if (t > 0.0001f) {
    const float s = std::sqrt(t) * 0.5f;
    const float k = 0.25f / s;
    w = s;
    x = (m[9] - m[6]) * k;
    y = (m[2] - m[8]) * k;
    z = (m[4] - m[1]) * k;
  } else if (m[0] >= m[5] && m[0] >= m[10]) {
    const float s = std::sqrt(1.0f + m[0] - m[5] - m[10]) * 0.5f;
    const float k = 0.25f / s;
    x = s;
    y = (m[4] + m[1]) * k;
    z = (m[2] + m[8]) * k;
    w = (m[9] - m[6]) * k;
  } else if (m[5] >= m[0] && m[5] >= m[10]) {
    const float s = std::sqrt(1.0f + m[5] - m[0] - m[10]) * 0.5f;
    const float k = 0.25f / s;
    y = s;
    x = (m[4] + m[1]) * k;
    z = (m[9] + m[6]) * k;
    w = (m[2] - m[8]) * k;
  } else {
    const float s = std::sqrt(1.0f + m[10] - m[0] - m[5]) * 0.5f;
    const float k = 0.25f / s;
    z = s;
    x = (m[2] + m[8]) * k;
    y = (m[9] + m[6]) * k;
    w = (m[4] - m[1]) * k;
  }
}

NQuat NQuat::operator*(const NQuat& q) const {
  NQuat r;
  r.w = w * q.w - x * q.x - y * q.y - z * q.z;
  r.x = w * q.x + x * q.w + y * q.z - z * q.y;
  r.y = w * q.y - x * q.z + y * q.w + z * q.x;
  r.z = w * q.z + x * q.y - y * q.x + z * q.w;
  return r;
}

NQuat& NQuat::operator*=(const NQuat& q) {
  *this = *this * q;
  return *this;
}

NQuat NQuat::getInverse() const {
  const float length = std::sqrt(w * w + x * x + y * y + z * z);
  return NQuat(w / length, NVec3(-x / length, -y / length, -z / length));
}

void NQuat::normalize() {
  float inv = 1.0f / std::sqrt(w * w + x * x + y * y + z * z);
  // The negated test also catches NaN, which fails the comparison; a zero quaternion stays zero.
  if (!(inv <= std::numeric_limits<float>::max())) inv = 0.0f;
  w *= inv;
  x *= inv;
  y *= inv;
  z *= inv;
}

NMat4 NQuat::toMatrix(bool transpose) {
  normalize();
  const float xx = x * x, yy = y * y, zz = z * z;
  const float xy = x * y, xz = x * z, yz = y * z;
  const float wx = w * x, wy = w * y, wz = w * z;
  NMat4 r;
  r.m[0] = 1.0f - 2.0f * yy - 2.0f * zz;
  r.m[5] = 1.0f - 2.0f * xx - 2.0f * zz;
  r.m[10] = 1.0f - 2.0f * xx - 2.0f * yy;
  const float a = 2.0f * xy - 2.0f * wz;  // m1 of the column form
  const float b = 2.0f * xz + 2.0f * wy;  // m2
  const float c = 2.0f * xy + 2.0f * wz;  // m4
  const float d = 2.0f * yz - 2.0f * wx;  // m6
  const float e = 2.0f * xz - 2.0f * wy;  // m8
  const float f = 2.0f * yz + 2.0f * wx;  // m9
  if (!transpose) {
    r.m[1] = a; r.m[2] = b; r.m[4] = c; r.m[6] = d; r.m[8] = e; r.m[9] = f;
  } else {
    r.m[1] = c; r.m[2] = e; r.m[4] = a; r.m[6] = f; r.m[8] = b; r.m[9] = d;
  }
  return r;
}

void NQuat::toVectors(NVec3& axisX, NVec3& axisY, NVec3& axisZ) {
  const NMat4 m = toMatrix(false);
  axisX = m * NVec3(1.0f, 0.0f, 0.0f);
  axisY = m * NVec3(0.0f, 1.0f, 0.0f);
  axisZ = m * NVec3(0.0f, 0.0f, 1.0f);
}

NVec3 NQuat::toVector() { return toMatrix(false) * NVec3(1.0f, 0.0f, 0.0f); }

namespace {
bool NearlyEqual(float p, float q) {
  return std::fabs(p - q) <= std::fmin(std::fabs(p), std::fabs(q)) * 0.00001f;
}
}  // namespace

NQuat Slerp(NQuat a, const NQuat& b, float t) {
  if (NearlyEqual(a.w, b.w) && NearlyEqual(a.x, b.x) && NearlyEqual(a.y, b.y) &&
      NearlyEqual(a.z, b.z)) {
    return a;
  }
  float cosom = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
  // q and -q are the same turn, so negating a picks the nearer of the two.
  if (cosom < 0.0f) {
    cosom = -cosom;
    a.w = -a.w;
    a.x = -a.x;
    a.y = -a.y;
    a.z = -a.z;
  }
  // These linear weights stay in force when rounding pushes cosom above 1, where acos would give
  // NaN, or when sinom is too small to divide by. With cosom 0.5 and t 0.5 the arc is 60 degrees
  // and both weights become 0.577.
  float s0 = 1.0f - t;
  float s1 = t;
  if (cosom <= 1.0f) {
    const float omega = std::acos(cosom);
    const float sinom = std::sin(omega);
    if (sinom >= 0.00001f) {
      s0 = std::sin((1.0f - t) * omega) / sinom;
      s1 = std::sin(t * omega) / sinom;
    }
  }
  NQuat r;
  r.w = s0 * a.w + s1 * b.w;
  r.x = s0 * a.x + s1 * b.x;
  r.y = s0 * a.y + s1 * b.y;
  r.z = s0 * a.z + s1 * b.z;
  return r;
}

#pragma once
// Rotation quaternion: w is the scalar part, (x, y, z) the vector part. A turn
// by angle a about the unit axis n is (cos(a/2), sin(a/2) * n).

#include "engine/core/math/NMat4.h"
#include "engine/core/math/NVecMath.h"

struct NQuat {
  float w = 1.0f;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr NQuat() = default;
  constexpr NQuat(float w_, const NVec3& v) : w(w_), x(v.x), y(v.y), z(v.z) {}
  // Axis and angle in radians; a zero axis gives a zero vector part.
  NQuat(const NVec3& axis, float angle);
  // Vector part given, w = sqrt(1 - |v|^2); a vector longer than 1 gets w = 0
  // rather than NaN. Not Euler angles.
  NQuat(float x_, float y_, float z_);
  // The rotation of a column-product rotation matrix (as toMatrix(false)
  // makes). A matrix holding NaN gives the identity.
  explicit NQuat(const NMat4& m);

  NQuat operator*(const NQuat& q) const;  // Hamilton product, this * q
  NQuat& operator*=(const NQuat& q);
  bool operator==(const NQuat& q) const { return w == q.w && x == q.x && y == q.y && z == q.z; }
  bool operator!=(const NQuat& q) const { return !(*this == q); }

  NQuat getConjugate() const { return NQuat(w, NVec3(-x, -y, -z)); }
  // Conjugate over the length (not the squared length): the unit quaternion
  // of the opposite turn.
  NQuat getInverse() const;
  void normalize();

  // Both normalise this quaternion in place first. transpose false is the form
  // for the column product M * v; true is the builders' row-vector form.
  NMat4 toMatrix(bool transpose);
  void toVectors(NVec3& axisX, NVec3& axisY, NVec3& axisZ);
  NVec3 toVector();  // the turned x axis
};

// Spherical interpolation a (t = 0) to b (t = 1) along the shorter arc; the
// result is not normalised.
NQuat Slerp(NQuat a, const NQuat& b, float t);

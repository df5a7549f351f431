#pragma once
// 4x4 float matrix, element r*4 + c is row r, column c.
//
// Two conventions live side by side and callers rely on both:
// - the Create* builders make matrices for row vectors (translation in
//   m12..m14, the perspective's -1 in m11) and compose left to right
//   (world = scale * rotation * translation, view * projection);
// - matrix-vector products treat the vector as a column, so they take
//   translation from m3, m7, m11. Transpose a builder's matrix before using
//   it on a point. v * M is the same column product as M * v.

#include "engine/core/math/NVecMath.h"

struct NMat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  constexpr NMat4() = default;
  NMat4(const NVec4& row0, const NVec4& row1, const NVec4& row2, const NVec4& row3);
  explicit NMat4(const float* values);

  NMat4 operator+(const NMat4& o) const;
  NMat4 operator-(const NMat4& o) const;
  NMat4& operator+=(const NMat4& o);
  NMat4& operator-=(const NMat4& o);
  NMat4 operator*(float f) const;
  NMat4& operator*=(float f);
  NMat4 operator/(float f) const;
  NMat4& operator/=(float f);
  NMat4 operator*(const NMat4& o) const;
  NMat4& operator*=(const NMat4& o);
  bool operator==(const NMat4& o) const;
  bool operator!=(const NMat4& o) const { return !(*this == o); }

  // Column products; see the note at the top of this file.
  NVec4 operator*(const NVec4& v) const;
  NVec3 operator*(const NVec3& v) const;  // v taken as (x, y, z, 1), no divide
  NVec2 operator*(const NVec2& v) const;  // v taken as (x, y, 1, 1)

  NMat4 getTranspose() const;
  float cofactor(int row, int column) const;
  float getDeterminant() const;
  // Adjugate over determinant; a singular matrix gives non-finite elements.
  NMat4 getInverse() const;

  void GetAxes(NVec3& row0, NVec3& row1, NVec3& row2) const;
  NVec3 GetScale() const;
  NVec3 GetTranslation() const;
};

// Vector times matrix is the column product too, not a row-vector product.
NVec4 operator*(const NVec4& v, const NMat4& m);
NVec3 operator*(const NVec3& v, const NMat4& m);
NVec2 operator*(const NVec2& v, const NMat4& m);
NVec4& operator*=(NVec4& v, const NMat4& m);
NVec3& operator*=(NVec3& v, const NMat4& m);
NVec2& operator*=(NVec2& v, const NMat4& m);

NMat4 CreateScaleMatrix(const NVec3& s);
NMat4 CreateScaleMatrix(float s);
NMat4 CreateTranslationMatrix(const NVec3& t);
NMat4 CreateRotationMatrixX(float angle);
NMat4 CreateRotationMatrixY(float angle);
NMat4 CreateRotationMatrixZ(float angle);
NMat4 CreateRotationMatrix(const NVec3& axis, float angle);
NMat4 CreateRotationMatrix(const NVec3& row0, const NVec3& row1, const NVec3& row2);
// Projection onto / mirror in the plane through the origin with unit normal n
// (n is used as given, not normalised).
NMat4 CreateProjectionMatrix(const NVec3& n);
NMat4 CreateReflectionMatrix(const NVec3& n);
// Right-handed perspective, depth 0..1. Below minAspect the horizontal field
// of view is held at what it is at minAspect and the vertical one grows.
NMat4 CreateProjMatrix(float fovY, float aspect, float zNear, float zFar, float minAspect);
NMat4 CreateOrthoMatrix(float left, float right, float top, float bottom, float zNear,
                        float zFar);
NMat4 CreateViewMatrix(const NVec3& eye, const NVec3& forward, const NVec3& left,
                       const NVec3& up);

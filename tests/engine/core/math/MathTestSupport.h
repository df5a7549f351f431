#pragma once
// What the rotation and matrix tests measure alike: angles in radians (kPi
// from the math header) and vectors compared element by element within a
// float's rounding.

#include <gtest/gtest.h>

#include "engine/core/math/NMathFtns.h"
#include "engine/core/math/NVecMath.h"

namespace math_test {

inline void ExpectNear(const NVec3& a, const NVec3& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace math_test

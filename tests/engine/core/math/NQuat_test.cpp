/*
 * Pins the quaternion's construction, product, conversion to and from matrices, and interpolation.
 * A quaternion and its negation describe the same turn, so where the sign is open the tests flip
 * it with Negated before comparing. The conversions toMatrix, toVector and toVectors normalise the
 * quaternion they are called on, so calling them can change it. The matrix form is tied to the
 * rotation builders, which turn counterclockwise under the column product.
 */
#include "engine/core/math/NQuat.h"

#include "tests/engine/core/math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
using math_test::ExpectNear;

// Compares components, so q and -q count as different here.
void ExpectNear(const NQuat& a, const NQuat& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.w, b.w, tolerance);
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

NQuat Negated(const NQuat& q) { return NQuat(-q.w, NVec3(-q.x, -q.y, -q.z)); }
}  // namespace

TEST(NQuat, ConstructorsFromPartsAndAxisAngle) {
  const NQuat parts(0.5f, NVec3(1, 2, 3));
  EXPECT_EQ(parts.w, 0.5f);
  EXPECT_EQ(parts.x, 1.0f);
  EXPECT_EQ(parts.z, 3.0f);

  const NQuat q(NVec3(0, 0, 5), kPi / 2);  // axis gets normalised
  const float h = std::sqrt(0.5f);
  // The constructor uses half the angle: a quarter turn gives the cosine and sine of 45 degrees,
  // both the root of 0.5.
  ExpectNear(q, NQuat(h, NVec3(0, 0, h)));
  const NQuat zeroAxis(NVec3(0, 0, 0), 1.0f);
  // An axis of length 0 is left at 0 and not divided, so the outcome has no NaN, but its length is
  // about 0.88 and not 1.
  EXPECT_FLOAT_EQ(zeroAxis.w, std::cos(0.5f));
  EXPECT_EQ(zeroAxis.x, 0.0f);
  EXPECT_EQ(zeroAxis.y, 0.0f);
  EXPECT_EQ(zeroAxis.z, 0.0f);
}

TEST(NQuat, VectorPartConstructorNeverYieldsNaN) {
  struct Case {
    float x, y, z, w;
  };
  // w is what a length of 1 leaves over: 1 - 0.36 = 0.64, whose root is 0.8. For (0.8, 0.8, 0) the
  // rest is -0.28, whose root would be NaN without the clamp. x, y and z are kept as given, so
  // such a quaternion stays longer than 1.
  const Case kCases[] = {
      {0.6f, 0.0f, 0.0f, 0.8f},
      {0.0f, 0.0f, 0.0f, 1.0f},
      {1.0f, 0.0f, 0.0f, 0.0f},
      {0.8f, 0.8f, 0.0f, 0.0f},  // longer than 1: w clamps to 0
      {3.0f, -4.0f, 5.0f, 0.0f},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
    const NQuat q(c.x, c.y, c.z);
    EXPECT_FLOAT_EQ(q.w, c.w);
    EXPECT_EQ(q.x, c.x);
    EXPECT_EQ(q.y, c.y);
    EXPECT_EQ(q.z, c.z);
  }
}

TEST(NQuat, HamiltonProductComposesTurns) {
  const NQuat i(0, NVec3(1, 0, 0)), j(0, NVec3(0, 1, 0)), k(0, NVec3(0, 0, 1));
  // The order matters: swapping the factors negates the result, as i * j = k and j * i = -k show.
  EXPECT_EQ(i * j, k);
  EXPECT_EQ(j * i, Negated(k));
  EXPECT_EQ(j * k, i);
  EXPECT_EQ(k * i, j);
  EXPECT_EQ(i * i, NQuat(-1, NVec3(0, 0, 0)));

  NQuat a(NVec3(0, 0, 1), 0.3f);
  a *= NQuat(NVec3(0, 0, 1), 0.5f);
  // About one axis the angles add, 0.3 + 0.5 = 0.8.
  ExpectNear(a, NQuat(NVec3(0, 0, 1), 0.8f));
}

TEST(NQuat, ConjugateInverseAndNormalize) {
  const NQuat q(0.5f, NVec3(0.5f, -0.5f, 0.5f));
  EXPECT_EQ(q.getConjugate(), NQuat(0.5f, NVec3(-0.5f, 0.5f, -0.5f)));
  // Four squares of 0.25 make the length 1, so the division changes nothing and the inverse is the
  // conjugate.
  ExpectNear(q * q.getInverse(), NQuat());
  // The inverse divides by the length, not its square.
  EXPECT_EQ(NQuat(2, NVec3(0, 0, 0)).getInverse(), NQuat(1, NVec3(0, 0, 0)));
  // The length is 5, so the conjugate's (-3, -4) becomes (-0.6, -0.8).
  ExpectNear(NQuat(0, NVec3(0, 3, 4)).getInverse(), NQuat(0, NVec3(0, -0.6f, -0.8f)));

  NQuat n(0, NVec3(3, 0, 4));
  n.normalize();
  ExpectNear(n, NQuat(0, NVec3(0.6f, 0, 0.8f)));
  NQuat zero(0, NVec3(0, 0, 0));
  // A zero length is skipped, so no division by 0 turns the components into NaN.
  zero.normalize();
  EXPECT_EQ(zero, NQuat(0, NVec3(0, 0, 0)));
}

TEST(NQuat, ToMatrixNormalisesInPlaceAndMatchesTheRotationBuilders) {
  NQuat unit;
  EXPECT_EQ(unit.toMatrix(false), NMat4());
  NQuat doubled(2, NVec3(0, 0, 0));
  EXPECT_EQ(doubled.toMatrix(false), NMat4());
  // The call has rewritten the object itself, from w = 2 to w = 1.
  EXPECT_EQ(doubled, NQuat(1, NVec3(0, 0, 0)));

  struct Case {
    NVec3 axis;
    float angle;
  };
  const Case kCases[] = {{{0, 0, 1}, 0.7f}, {{1, 0, 0}, -1.2f}, {{1, -2, 0.5f}, 2.5f}};
  for (const auto& c : kCases) {
    NQuat q(c.axis, c.angle);
    const NMat4 column = q.toMatrix(false);
    // The flag picks the layout: false matches the builders and M * v, true gives the transpose,
    // which makes the same turn on row vectors.
    const NMat4 row = q.toMatrix(true);
    const NMat4 builder = CreateRotationMatrix(c.axis, c.angle);
    for (int e = 0; e < 16; ++e) {
      EXPECT_NEAR(column.m[e], builder.m[e], 1e-5f) << "element " << e;
      EXPECT_NEAR(row.m[e], column.getTranspose().m[e], 1e-6f) << "element " << e;
    }
  }
}

TEST(NQuat, ToVectorsGiveTheTurnedAxes) {
  NQuat q(NVec3(0, 0, 1), kPi / 2);
  // toVector gives where the x axis ends up, the same as the first result of toVectors; a quarter
  // turn about z carries x to y and y to -x.
  ExpectNear(q.toVector(), NVec3(0, 1, 0));
  NVec3 x, y, z;
  q.toVectors(x, y, z);
  ExpectNear(x, NVec3(0, 1, 0));
  ExpectNear(y, NVec3(-1, 0, 0));
  ExpectNear(z, NVec3(0, 0, 1));
  NQuat scaled(3, NVec3(0, 0, 0));
  ExpectNear(scaled.toVector(), NVec3(1, 0, 0));
  EXPECT_EQ(scaled.w, 1.0f);
}

TEST(NQuat, MatrixRoundTripGivesBackTheQuaternionUpToSign) {
  // Includes half turns about each axis, which miss the trace case and reach
  // the diagonal cases.
  struct Case {
    NVec3 axis;
    float angle;
  };
  // The trace of a turn is 1 + 2 * cos(angle): 3 at angle 0, about 0.17 at 2.0 and -1 at kPi. The
  // axes leaning toward x, y or z make a different diagonal element the largest, and the half
  // turns about (1, 1, 0) and (0, 1, 1) make two of them tie.
  const Case kCases[] = {
      {{0, 0, 1}, 0.0f},     {{0, 0, 1}, 0.7f},  {{1, 2, 3}, 2.0f},  {{1, 0, 0}, kPi},
      {{0, 1, 0}, kPi},      {{0, 0, 1}, kPi},   {{1, 1, 0}, 3.1f},  {{-1, 0.2f, 0.1f}, 3.0f},
      {{0.1f, -1, 0.2f}, 3.05f}, {{0.1f, 0.3f, -1}, 3.1f}, {{1, 1, 0}, kPi}, {{0, 1, 1}, kPi},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle);
    NQuat q(c.axis, c.angle);
    const NQuat back(q.toMatrix(false));
    // A negative dot product means the same turn came back with the other sign. Near a half turn w
    // is close to 0, so rounding can decide which sign it is.
    const float dot = back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z;
    ExpectNear(dot < 0 ? Negated(back) : back, q, 2e-4f);
  }
  // Half turn about x: m0 = 1, m5 = m10 = -1 takes the first diagonal case.
  const NQuat halfX(CreateRotationMatrixX(kPi));
  EXPECT_NEAR(halfX.x, 1.0f, 1e-6f);
  EXPECT_NEAR(halfX.w, 0.0f, 1e-6f);
}

TEST(NQuat, MatrixWithNaNGivesTheIdentity) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Elements 0, 5 and 10 spoil the trace. Element 6 lies off the diagonal, so the trace stays
  // finite and testing it alone would not catch the NaN.
  for (int element : {0, 5, 10, 6}) {
    SCOPED_TRACE(element);
    NMat4 m = CreateRotationMatrixZ(0.5f);
    m.m[element] = nan;
    EXPECT_EQ(NQuat(m), NQuat(1, NVec3(0, 0, 0)));
  }
}

TEST(NQuat, SlerpInterpolatesAlongTheShorterArc) {
  const NQuat a(NVec3(0, 0, 1), 0.0f);
  const NQuat b(NVec3(0, 0, 1), kPi / 2);
  ExpectNear(Slerp(a, b, 0.5f), NQuat(NVec3(0, 0, 1), kPi / 4));
  ExpectNear(Slerp(a, b, 0.0f), a);
  ExpectNear(Slerp(a, b, 1.0f), b);

  const NQuat q(NVec3(1, 2, 3), 0.8f);
  for (float t : {0.0f, 0.3f, 1.0f, 2.0f}) {
    EXPECT_EQ(Slerp(q, q, t), q);  // exactly, unchanged
    // The dot product is -1, so the start is negated and equals the end; the result is then -q for
    // each t, even past 1.
    ExpectNear(Slerp(q, Negated(q), t), Negated(q));
  }
  // A negative dot product negates the start: t = 0 gives -a.
  const NQuat far(NVec3(0, 0, 1), 1.9f * kPi);
  // The half angles are 45 and 171 degrees, so the dot product is cos(126 degrees), about -0.59.
  // Negating the start keeps the turn it stands for, but a caller comparing components at t = 0
  // sees the opposite sign.
  ExpectNear(Slerp(b, far, 0.0f), Negated(b));
  ExpectNear(Slerp(b, far, 1.0f), far);

  // Nearly parallel but not equal falls back to a linear blend, not normalised.
  const NQuat c(1, NVec3(0, 0, 0));
  // The dot product rounds to 1, and dividing by the sine of so small an angle would be
  // unreliable. The blend halves z to 0.5e-6 and leaves w at 1.
  const NQuat d(1, NVec3(0, 0, 1e-6f));
  const NQuat mid = Slerp(c, d, 0.5f);
  EXPECT_FLOAT_EQ(mid.w, 1.0f);
  EXPECT_FLOAT_EQ(mid.z, 0.5e-6f);
}

/*
 * Pins the layout and conventions of the 4x4 matrix: element order, operators, inverse, and the
 * builders for rotation, scale, projection and view. Two ways of multiplying are in play and must
 * not be mixed up. The matrix's own vector products treat the vector as a column, while the
 * translation, perspective, orthographic and view builders are meant for row vectors, which the
 * tests apply through RowTimes. Sample supplies a matrix without symmetry, so that swapped rows
 * and columns show up as wrong numbers.
 */
#include "engine/core/math/NMat4.h"

#include "tests/engine/core/math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
using math_test::ExpectNear;

// Overloads the vector version brought in by the using declaration above; without that declaration
// the vector comparisons in these tests would not find theirs.
void ExpectNear(const NMat4& a, const NMat4& b, float tolerance = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// The builders' convention, written out: the row (x, y, z, 1) times M.
NVec4 RowTimes(const NVec3& p, const NMat4& m) {
  NVec4 r;
  float* out[4] = {&r.x, &r.y, &r.z, &r.w};
  // Column c of the matrix yields component c of the result. The point's implied w of 1 adds m[12
  // + c] unscaled, which is how a translation in the last row takes effect.
  for (int c = 0; c < 4; ++c) {
    *out[c] = p.x * m.m[c] + p.y * m.m[4 + c] + p.z * m.m[8 + c] + m.m[12 + c];
  }
  return r;
}

// Must stay invertible, since the inverse test uses it too; its determinant is 58.625. Its values
// are small binary fractions, so sums, doubling and halving are exact and can be compared with
// EXPECT_EQ.
NMat4 Sample() {
  const float v[16] = {2, -1, 0, 3, 1, 4, -2, 0.5f, 0, 1, 3, -1, 0.25f, 0, 1, 2};
  return NMat4(v);
}
}  // namespace

TEST(NMat4, DefaultIsIdentityAndRowsFillInElementOrder) {
  const NMat4 id;
  // Indices 0, 5, 10 and 15 are the diagonal.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(id.m[i], (i % 5 == 0) ? 1.0f : 0.0f);
  const NMat4 rows(NVec4(0, 1, 2, 3), NVec4(4, 5, 6, 7), NVec4(8, 9, 10, 11),
                   NVec4(12, 13, 14, 15));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(rows.m[i], float(i));
  // Element 1 is row 0, column 1, and takes element 4 of the original; element 14 is row 3, column
  // 2, and takes element 11.
  EXPECT_EQ(rows.getTranspose().m[1], 4.0f);
  EXPECT_EQ(rows.getTranspose().m[14], 11.0f);
}

TEST(NMat4, ElementwiseAndScalarOperators) {
  const NMat4 a = Sample();
  const NMat4 sum = a + a;
  const NMat4 diff = a - a;
  const NMat4 scaled = a * 3.0f;
  const NMat4 divided = a / 2.0f;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(sum.m[i], 2 * a.m[i]);
    EXPECT_EQ(diff.m[i], 0.0f);
    EXPECT_EQ(scaled.m[i], 3 * a.m[i]);
    EXPECT_EQ(divided.m[i], a.m[i] * 0.5f);
  }
  NMat4 b = a;
  b += a;
  b -= a;
  b *= 2.0f;
  b /= 2.0f;
  EXPECT_EQ(b, a);
  // Division by zero is not intercepted: 1 / 0 gives infinity on the diagonal.
  EXPECT_TRUE(std::isinf((NMat4() / 0.0f).m[0]));
}

TEST(NMat4, BuildersComposeForRowVectorsInTheOrderTheyApply) {
  // World = scale * rotation * translation: scale first, translate last.
  const NMat4 world = CreateScaleMatrix(2.0f) * CreateTranslationMatrix(NVec3(1, 2, 3));
  // (1, 1, 1) is doubled to (2, 2, 2) and then moved to (3, 4, 5). In the reverse order the move
  // would be scaled as well, giving (4, 6, 8).
  const NVec4 p = RowTimes(NVec3(1, 1, 1), world);
  EXPECT_FLOAT_EQ(p.x, 3);
  EXPECT_FLOAT_EQ(p.y, 4);
  EXPECT_FLOAT_EQ(p.z, 5);
  EXPECT_FLOAT_EQ(p.w, 1);
  NMat4 accumulated = CreateScaleMatrix(2.0f);
  // The compound form multiplies on the right, so each further step is applied after those already
  // accumulated.
  accumulated *= CreateTranslationMatrix(NVec3(1, 2, 3));
  EXPECT_EQ(accumulated, world);
}

TEST(NMat4, VectorProductsTreatTheVectorAsAColumn) {
  // The translation a builder puts in m12..m14 is not seen by M * v, which
  // takes its translation from m3, m7, m11; transposing first applies it.
  const NMat4 t = CreateTranslationMatrix(NVec3(1, 2, 3));
  EXPECT_EQ(t.m[12], 1.0f);
  EXPECT_EQ(t.m[13], 2.0f);
  EXPECT_EQ(t.m[14], 3.0f);
  EXPECT_EQ(t.GetTranslation(), NVec3(1, 2, 3));
  EXPECT_EQ(t * NVec3(0, 0, 0), NVec3(0, 0, 0));
  EXPECT_EQ(t.getTranspose() * NVec3(0, 0, 0), NVec3(1, 2, 3));

  // NVec2 is taken as (x, y, 1, 1): m2 and m3 both add.
  NMat4 m;
  m.m[2] = 5;
  // x is 1 * 1 + 5 * 1 = 6. Below, m7 lifts y from 1 to 11 in the same way, as the translation of
  // row 1.
  EXPECT_EQ(m * NVec2(1, 1), NVec2(6, 1));
  m.m[7] = 10;
  EXPECT_EQ(m * NVec2(1, 1), NVec2(6, 11));

  // NVec4 uses all four rows.
  const NMat4 s = Sample();
  const NVec4 r = s * NVec4(1, 2, 3, 4);
  EXPECT_FLOAT_EQ(r.x, 2 - 2 + 0 + 12);
  EXPECT_FLOAT_EQ(r.w, 0.25f + 0 + 3 + 8);
}

TEST(NMat4, VectorTimesMatrixIsTheSameColumnProduct) {
  const NMat4 s = Sample();
  const NVec2 v2(1.5f, -2);
  const NVec3 v3(1.5f, -2, 0.5f);
  const NVec4 v4(1.5f, -2, 0.5f, 3);
  // The matrix's side makes no difference, so writing the vector first does not give the row
  // product that the builders expect; that needs a transposed matrix or RowTimes.
  EXPECT_EQ(v2 * s, s * v2);
  EXPECT_EQ(v3 * s, s * v3);
  EXPECT_EQ(v4 * s, s * v4);
  NVec2 a2 = v2;
  NVec3 a3 = v3;
  NVec4 a4 = v4;
  // The in-place forms must read the old components throughout; using an already overwritten x
  // while working out y would give a different result from s * v.
  a2 *= s;
  a3 *= s;
  a4 *= s;
  EXPECT_EQ(a2, s * v2);
  EXPECT_EQ(a3, s * v3);
  EXPECT_EQ(a4, s * v4);
}

TEST(NMat4, RotationBuildersTurnCounterclockwiseUnderTheColumnProduct) {
  const float a = kPi / 2;
  // Each builder turns one axis into the next in the cycle x to y, y to z, z to x. The comparison
  // needs a tolerance because the cosine of a float kPi / 2 is not exactly 0.
  ExpectNear(CreateRotationMatrixZ(a) * NVec3(1, 0, 0), NVec3(0, 1, 0));
  ExpectNear(CreateRotationMatrixX(a) * NVec3(0, 1, 0), NVec3(0, 0, 1));
  ExpectNear(CreateRotationMatrixY(a) * NVec3(0, 0, 1), NVec3(1, 0, 0));
  // Used on row vectors (composed into world matrices) they turn the other way.
  const NVec4 row = RowTimes(NVec3(1, 0, 0), CreateRotationMatrixZ(a));
  ExpectNear(NVec3(row.x, row.y, row.z), NVec3(0, -1, 0));

  // The axis form matches the single-axis builders and normalises its axis.
  ExpectNear(CreateRotationMatrix(NVec3(0, 0, 2), 0.7f), CreateRotationMatrixZ(0.7f));
  // The axis normalises to -x, and a turn of 0.7 about -x equals a turn of -0.7 about +x.
  ExpectNear(CreateRotationMatrix(NVec3(-3, 0, 0), 0.7f), CreateRotationMatrixX(-0.7f));
  // A third of a turn about (1, 1, 1) cycles the axes x -> y -> z.
  const NMat4 cycle = CreateRotationMatrix(NVec3(1, 1, 1), 2 * kPi / 3);
  ExpectNear(cycle * NVec3(1, 0, 0), NVec3(0, 1, 0));
  ExpectNear(cycle * NVec3(0, 1, 0), NVec3(0, 0, 1));
  // A zero axis leaves only the cosine on the diagonal.
  const NMat4 zero = CreateRotationMatrix(NVec3(0, 0, 0), kPi / 3);
  // The cosine of kPi / 3 is 0.5, so m0, m5 and m10 hold 0.5 and the rest of the 3x3 part is 0.
  // m15 stays 1, since a turn does not touch w.
  NMat4 expected = CreateScaleMatrix(std::cos(kPi / 3));
  expected.m[15] = 1;
  ExpectNear(zero, expected);

  // The three vectors become the rows as given, neither normalised nor made perpendicular, and
  // GetAxes reads the same rows back.
  const NMat4 rows = CreateRotationMatrix(NVec3(1, 2, 3), NVec3(4, 5, 6), NVec3(7, 8, 9));
  NVec3 r0, r1, r2;
  rows.GetAxes(r0, r1, r2);
  EXPECT_EQ(r0, NVec3(1, 2, 3));
  EXPECT_EQ(r1, NVec3(4, 5, 6));
  EXPECT_EQ(r2, NVec3(7, 8, 9));
  EXPECT_EQ(rows.m[3], 0.0f);
  EXPECT_EQ(rows.m[12], 0.0f);
  EXPECT_EQ(rows.m[15], 1.0f);
}

TEST(NMat4, ScaleAndPlaneBuilders) {
  const NMat4 s = CreateScaleMatrix(NVec3(2, 3, 4));
  EXPECT_EQ(s * NVec3(1, 1, 1), NVec3(2, 3, 4));
  // Scaling on the left multiplies whole rows of the rotation, whose length is 1, so the row
  // lengths are 2, 3 and 4. Column lengths would mix the factors: the first would be about 2.18.
  ExpectNear((s * CreateRotationMatrixZ(0.4f)).GetScale(), NVec3(2, 3, 4));

  // The part along the normal is 3. Projection takes it away once, leaving z = 0; reflection takes
  // it away twice, leaving z = -3.
  EXPECT_EQ(CreateProjectionMatrix(NVec3(0, 0, 1)) * NVec3(1, 2, 3), NVec3(1, 2, 0));
  EXPECT_EQ(CreateReflectionMatrix(NVec3(0, 0, 1)) * NVec3(1, 2, 3), NVec3(1, 2, -3));
  const float h = std::sqrt(0.5f);
  // The dot product with the normal is h, so the result is (1, 0, 0) - 2h * (h, h, 0) = (0, -1,
  // 0).
  ExpectNear(CreateReflectionMatrix(NVec3(h, h, 0)) * NVec3(1, 0, 0), NVec3(0, -1, 0));
  // The normal is used as given: a non-unit normal is not a projection.
  EXPECT_EQ(CreateProjectionMatrix(NVec3(0, 0, 2)).m[10], -3.0f);
}

TEST(NMat4, InverseUndoesTheMatrixAndSingularGivesNonFinite) {
  const NMat4 world = CreateScaleMatrix(NVec3(2, 3, 0.5f)) *
                      CreateRotationMatrix(NVec3(1, -2, 0.5f), 0.9f) *
                      CreateTranslationMatrix(NVec3(4, -5, 6));
  // Both orders of the product are tested, on a typical world matrix and on one whose last column
  // is not (0, 0, 0, 1), so an inverse that assumed a pure scale, turn and move would fail.
  for (const NMat4& m : {world, Sample()}) {
    ExpectNear(m * m.getInverse(), NMat4());
    ExpectNear(m.getInverse() * m, NMat4());
  }
  EXPECT_FLOAT_EQ(CreateScaleMatrix(NVec3(2, 3, 4)).getDeterminant(), 24.0f);
  EXPECT_FLOAT_EQ(CreateTranslationMatrix(NVec3(7, 8, 9)).getDeterminant(), 1.0f);
  // Swapping two rows flips the sign.
  const NMat4 swapped(NVec4(0, 1, 0, 0), NVec4(1, 0, 0, 0), NVec4(0, 0, 1, 0),
                      NVec4(0, 0, 0, 1));
  EXPECT_FLOAT_EQ(swapped.getDeterminant(), -1.0f);
  EXPECT_FLOAT_EQ(NMat4().cofactor(0, 0), 1.0f);
  // Leaving out row 0 and column 1 gives a minor of 7 + 0.5 - 0.375 = 7.125. The sign is negative
  // because 0 + 1 is odd.
  EXPECT_FLOAT_EQ(Sample().cofactor(0, 1), -(1 * (3 * 2 - (-1) * 1) - (-2) * (0 * 2 - (-1) * 0.25f) +
                                             0.5f * (0 * 1 - 3 * 0.25f)));

  // Flattening z makes row 2 zero and the determinant exactly 0. The inverse reports nothing, so a
  // caller who may hold a singular matrix has to test the determinant or the result.
  const NMat4 singular = CreateProjectionMatrix(NVec3(0, 0, 1));
  EXPECT_EQ(singular.getDeterminant(), 0.0f);
  const NMat4 inv = singular.getInverse();
  bool anyNonFinite = false;
  for (float e : inv.m) anyNonFinite |= !std::isfinite(e);
  EXPECT_TRUE(anyNonFinite);
}

TEST(NMat4, PerspectiveHoldsTheVerticalOrTheMinimumHorizontalFieldOfView) {
  const float fovY = 1.0f;
  const float t = std::tan(fovY / 2);
  struct Case {
    float aspect, minAspect, xScale, yScale;
  };
  // With t about 0.546, 1 / t is 1.83. Below the minimum aspect of 1.5 the x scale stays at 1.83 /
  // 1.5 = 1.22, and the y scale is aspect times that: 0.61 at aspect 0.5. The vertical field
  // widens so that the horizontal one does not shrink.
  const Case kCases[] = {
      {1.0f, 1.0f, 1 / t, 1 / t},                           // first branch
      {2.0f, 1.5f, 1 / t / 2, 1 / t},                       // wide: vertical fixed
      {1.0f, 1.5f, 1 / (1.5f * t), 1 / (1.5f * t)},         // narrow: second branch
      {0.5f, 1.5f, 1 / (1.5f * t), 0.5f / (1.5f * t)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "aspect " << c.aspect << " min " << c.minAspect);
    const NMat4 p = CreateProjMatrix(fovY, c.aspect, 1.0f, 100.0f, c.minAspect);
    EXPECT_NEAR(p.m[0], c.xScale, 1e-5f);
    EXPECT_NEAR(p.m[5], c.yScale, 1e-5f);
    // For row vectors, m11 = -1 and m15 = 0 make w equal to -z, the distance ahead of the eye that
    // x, y and z are divided by.
    EXPECT_EQ(p.m[11], -1.0f);
    EXPECT_EQ(p.m[15], 0.0f);
    EXPECT_EQ(p.m[12], 0.0f);
  }
  // Depth after the divide: 0 at the near plane, 1 at the far plane, looking
  // down -z.
  const NMat4 p = CreateProjMatrix(fovY, 1.0f, 2.0f, 50.0f, 1.0f);
  // These depths need m10 = -50/48 and m14 = -100/48. At z = -2 the two terms cancel to 0; at z =
  // -50 they sum to 50, and w is 50 too.
  const NVec4 nearPoint = RowTimes(NVec3(0, 0, -2), p);
  const NVec4 farPoint = RowTimes(NVec3(0, 0, -50), p);
  EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0f, 1e-6f);
  EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-6f);
}

TEST(NMat4, OrthographicMapsTheBoxToClipSpace) {
  // The arguments run left, right, top, bottom, near, far. Near and far are positive distances,
  // while the points lie at negative z: -5.5 is (5.5 - 1) / 9 = 0.5 of the way.
  const NMat4 o = CreateOrthoMatrix(-4, 4, 3, -3, 1, 10);
  struct Case {
    NVec3 point, expected;
  };
  const Case kCases[] = {
      {{4, 3, -1}, {1, 1, 0}},
      {{-4, -3, -10}, {-1, -1, 1}},
      {{0, 0, -5.5f}, {0, 0, 0.5f}},
  };
  for (const auto& c : kCases) {
    const NVec4 r = RowTimes(c.point, o);
    ExpectNear(NVec3(r.x, r.y, r.z), c.expected);
    EXPECT_EQ(r.w, 1.0f);
  }
  // An off-centre box.
  const NVec4 r = RowTimes(NVec3(6, 2, -1), CreateOrthoMatrix(2, 6, 2, 0, 1, 3));
  // The box is centred on (4, 1) with half sizes 2 and 1, so x = (6 - 4) / 2 = 1 and y = (2 - 1) /
  // 1 = 1.
  ExpectNear(NVec3(r.x, r.y, r.z), NVec3(1, 1, 0));
}

TEST(NMat4, ViewMatrixMovesTheEyeToTheOriginLookingDownMinusZ) {
  const NVec3 eye(1, 2, 3);
  const NVec3 up(0, 1, 0);
  const NVec3 forward(0, 0, -1);
  const NVec3 left = up.cross(forward);  // (-1, 0, 0)
  const NMat4 v = CreateViewMatrix(eye, forward, left, up);
  const NVec4 r = RowTimes(NVec3(2, 4, 0), v);
  // With the axes unturned, the result is just the point minus the eye: (2, 4, 0) - (1, 2, 3).
  ExpectNear(NVec3(r.x, r.y, r.z), NVec3(1, 2, -3));
  EXPECT_EQ(r.w, 1.0f);

  // Looking along +x: a point ahead lands on -z, a point to the left on -x.
  const NVec3 fwd2(1, 0, 0);
  // The third argument is the left direction, up cross forward, here (0, 0, -1). View x points
  // right, so passing a right vector instead would mirror the picture.
  const NMat4 v2 = CreateViewMatrix(NVec3(0, 0, 0), fwd2, up.cross(fwd2), up);
  const NVec4 ahead = RowTimes(NVec3(5, 0, 0), v2);
  ExpectNear(NVec3(ahead.x, ahead.y, ahead.z), NVec3(0, 0, -5));
  const NVec4 toLeft = RowTimes(up.cross(fwd2), v2);
  ExpectNear(NVec3(toLeft.x, toLeft.y, toLeft.z), NVec3(-1, 0, 0));
}

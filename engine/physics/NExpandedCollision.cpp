/*
 * Finds where a straight motion from start to end first meets one simple piece: a line, sphere,
 * cylinder or triangle. NExpandedCollision::Sweep picks the test by Kind; each test solves for the
 * fraction t of the motion at contact, and FillAndThicken then writes the result and pulls it back
 * by the space's skin through ThickSurfaceTest. The sweeps return true for a miss and false for a
 * hit. A miss may still have written to out, so a caller must use out only after false.
 */
#include "engine/physics/NExpandedCollision.h"

#include <cmath>

#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NCollisionSpace.h"

namespace {

// Asked for at each hit, so a changed skin takes effect at once; the call creates the collision
// space if there is none yet.
float Skin() { return NCollisionSpace::GetSkin(); }

// A motion that meets a flat piece at less than this sine runs along it: the
// rounding left in a slide along a sloped surface must not count as moving
// into it, which would stop the slide dead inside the skin.
constexpr float kParallelSine = 1e-5f;

// The motion moves against the front side of a flat piece with this normal.
bool MovesAgainst(float approach, NVec3 const& motion) { return approach < -kParallelSine * motion.length(); }

// Records the candidate hit at t and pulls it back by the skin. False when
// the thickness step leaves it past the end.
bool FillAndThicken(NCollisionResult& out, NVec3 const& start, NVec3 const& end, float t, NVec3 const& normal) {
  // Position first holds the bare contact, since ThickSurfaceTest needs a point on the surface,
  // and is overwritten with the pulled-back place. t is a copy: the caller keeps the fraction of
  // the bare contact.
  const NVec3 motion = end - start;
  out.Hit = NHandle();
  out.Position = start + motion * t;
  out.Normal = normal;
  out.T = t;
  if (!ThickSurfaceTest(start, end, out.Position, normal, Skin(), t)) return false;
  out.T = t;
  out.Position = start + motion * t;
  return true;
}

}  // namespace

bool ThickSurfaceTest(NVec3 const& start, NVec3 const& end, NVec3 const& point, NVec3 const& normal,
                      float thickness, float& t) {
  // h is how far the motion travels along the normal. With none there is nothing to divide by, and
  // t stays as it is.
  const float h = normal.dot(end) - normal.dot(start);
  if (h == 0.0f || std::isnan(h)) return t <= 1.0f;
  // The fraction at which the motion is still thickness in front of the surface. From z = 1 to -1
  // onto a floor at z = 0 with 0.015, h is -2 and t goes from 0.5 to 0.4925, which is z = 0.015.
  // The step may only bring the hit forward, never delay it.
  float tNew = (normal.dot(point) + thickness - normal.dot(start)) / h;
  if (tNew > t) tNew = t;
  // The start already lies within the skin, so the motion is stopped where it begins.
  if (tNew <= 0.0f) {
    t = 0.0f;
    return true;
  }
  t = tNew;
  // Tested only after the pull-back, which is why the sweeps do not reject t above 1 themselves: a
  // motion ending at z = 0.01 over that floor never reaches it, yet enters the skin and is a hit.
  return t <= 1.0f;
}

bool NExpColData_Line::Sweep(NCollisionResult& out, NVec3 const& start, NVec3 const& end,
                             uint32_t const& /*flags*/) const {
  const NVec3 u = Normalize(B - A);
  // The right-hand side when looking from A to B in x and y: a line running towards +x stops only
  // motion coming from -y. Swapping A and B turns the solid side round.
  const NVec3 n(u.y, -u.x, 0.0f);
  const NVec3 motion = end - start;
  const float approach = n.dot(motion);
  if (!MovesAgainst(approach, motion)) return true;
  const float t = (n.dot(A) - n.dot(start)) / approach;
  // Negative when the start is behind the line. Written as a negation so that NaN is a miss too.
  if (!(t >= 0.0f)) return true;
  const NVec3 contact = start + motion * t;
  if (!FillAndThicken(out, start, end, t, n)) return true;
  const NVec3 along = B - A;
  // A miss needs both the bare contact and the pulled-back position beyond the same end. A
  // slanting motion that crosses at x = -0.005 but is pulled back to x = 0.01 still hits a line
  // starting at x = 0.
  const bool beforeA = (contact - A).dot(along) < 0.0f && (out.Position - A).dot(along) < 0.0f;
  const bool beyondB = (contact - B).dot(A - B) < 0.0f && (out.Position - B).dot(A - B) < 0.0f;
  return beforeA || beyondB;
}

bool NExpColData_Sphere::Sweep(NCollisionResult& out, NVec3 const& start, NVec3 const& end,
                               uint32_t const& /*flags*/) const {
  const NVec3 motion = end - start;
  const NVec3 w = Center - start;
  const float a = motion.dot(motion);
  const float m = w.dot(motion);
  // The quadratic with its middle term halved, hence no factors of 2 and 4. From x = 3 to -1 at a
  // unit sphere in the origin, a = 16, m = 12 and disc = 16, so t = (12 - 4) / 16 = 0.5, at x = 1.
  const float disc = m * m - a * (w.dot(w) - Radius * Radius);
  if (!(disc >= 0.0f) || a == 0.0f) return true;
  const float root = std::sqrt(disc);
  // From inside the sphere the nearer root lies behind: it can be left freely.
  const float t = std::fmin((m - root) / a, (m + root) / a);
  if (!(t >= 0.0f)) return true;
  const NVec3 normal = Normalize(start + motion * t - Center);
  return !FillAndThicken(out, start, end, t, normal);
}

bool NExpColData_Cylinder::Sweep(NCollisionResult& out, NVec3 const& start, NVec3 const& end,
                                 uint32_t const& /*flags*/) const {
  const NVec3 axis = B - A;
  const NVec3 motion = end - start;
  // Without their parts along the axis, motion and offset leave a circle test in the plane across
  // it.
  const NVec3 motionAcross = motion - Projection(motion, axis);
  const NVec3 offset = start - A;
  const NVec3 offsetAcross = offset - Projection(offset, axis);
  const float a = motionAcross.dot(motionAcross);
  const float b = 2.0f * offsetAcross.dot(motionAcross);
  const float c = offsetAcross.dot(offsetAcross) - Radius * Radius;
  const float disc = b * b - 4.0f * a * c;
  // a is 0 for a motion straight along the axis as well as for none; neither can meet the side.
  if (!(disc >= 0.0f) || a == 0.0f) return true;
  const float root = std::sqrt(disc);
  const float t = std::fmin((-b - root) / (2.0f * a), (-b + root) / (2.0f * a));
  if (!(t >= 0.0f)) return true;
  const NVec3 contact = start + motion * t;
  const NVec3 fromA = contact - A;
  const NVec3 normal = Normalize(fromA - Projection(fromA, axis));
  if (!FillAndThicken(out, start, end, t, normal)) return true;
  // The ends are open: a contact past A or B is a miss, left to whatever piece closes the end,
  // such as the corner spheres of a triangle mesh.
  return (contact - A).dot(axis) < 0.0f || (contact - B).dot(A - B) < 0.0f;
}

bool NExpColData_Triangle::Sweep(NCollisionResult& out, NVec3 const& start, NVec3 const& end,
                                 uint32_t const& /*flags*/) const {
  const NVec3 n = Normalize(Normalize(V1 - V0).cross(Normalize(V2 - V0)));
  const NVec3 motion = end - start;
  const float approach = n.dot(motion);
  if (!MovesAgainst(approach, motion)) return true;
  const float t = (n.dot(V0) - n.dot(start)) / approach;
  if (!(t >= 0.0f)) return true;
  const NVec3 contact = start + motion * t;
  if (!FillAndThicken(out, start, end, t, n)) return true;
  // Each cross product points from an edge into the triangle, so a negative value means the
  // contact is outside that edge. A contact exactly on an edge counts as a hit. Reversed winding
  // flips n as well, so this test still holds and only the solid side changes.
  return n.cross(V1 - V0).dot(contact - V0) < 0.0f || n.cross(V2 - V1).dot(contact - V1) < 0.0f ||
         n.cross(V0 - V2).dot(contact - V2) < 0.0f;
}

// Never hit, whatever the motion.
bool NExpColData_Circle::Sweep(NCollisionResult& /*out*/, NVec3 const& /*start*/, NVec3 const& /*end*/,
                               uint32_t const& /*flags*/) const {
  return true;
}

NExpandedCollision NExpandedCollision::MakeSphere(NVec3 const& center, float radius) {
  NExpandedCollision piece;
  piece.Kind = KindSphere;
  piece.Data.Sphere = NExpColData_Sphere{center, radius};
  return piece;
}

NExpandedCollision NExpandedCollision::MakeCylinder(NVec3 const& a, NVec3 const& b, float radius) {
  NExpandedCollision piece;
  piece.Kind = KindCylinder;
  piece.Data.Cylinder = NExpColData_Cylinder{a, b, radius};
  return piece;
}

// The order of the corners matters: it decides which side stops a motion.
NExpandedCollision NExpandedCollision::MakeTriangle(NVec3 const& v0, NVec3 const& v1, NVec3 const& v2) {
  NExpandedCollision piece;
  piece.Kind = KindTriangle;
  piece.Data.Triangle = NExpColData_Triangle{v0, v1, v2};
  return piece;
}

NExpandedCollision NExpandedCollision::MakeLine(NVec3 const& a, NVec3 const& b) {
  NExpandedCollision piece;
  piece.Kind = KindLine;
  piece.Data.Line = NExpColData_Line{a, b};
  return piece;
}

bool NExpandedCollision::Sweep(NCollisionResult& out, NVec3 const& start, NVec3 const& end,
                               uint32_t const& flags) const {
  switch (Kind) {
    case KindSphere:
      return Data.Sphere.Sweep(out, start, end, flags);
    case KindCylinder:
      return Data.Cylinder.Sweep(out, start, end, flags);
    case KindTriangle:
      return Data.Triangle.Sweep(out, start, end, flags);
    case KindLine:
      return Data.Line.Sweep(out, start, end, flags);
    // A kind without a test here counts as missed, and out stays untouched.
    default:
      return true;
  }
}

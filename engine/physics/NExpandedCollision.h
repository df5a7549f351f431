#pragma once
// Sweeping one shape against another comes down to sweeping a point against
// simple pieces: the candidate grows its own geometry by the mover's shape
// (a Minkowski sum) and the mover's reference point travels in a straight
// line through the pieces. Each piece sweep answers true for a miss; on a hit
// it fills Position, Normal and T of the result, the mover stopped the
// collision skin in front of the surface.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/math/NVecMath.h"

struct NCollisionResult;

struct NExpColData_Sphere {
  NVec3 Center;
  float Radius = 0.0f;
  bool Sweep(NCollisionResult& out, NVec3 const& start, NVec3 const& end, uint32_t const& flags) const;
};

// An open cylinder around the axis A-B; its ends are left to spheres.
struct NExpColData_Cylinder {
  NVec3 A;
  NVec3 B;
  float Radius = 0.0f;
  bool Sweep(NCollisionResult& out, NVec3 const& start, NVec3 const& end, uint32_t const& flags) const;
};

// Front side: the side (V1 - V0) x (V2 - V0) points to.
struct NExpColData_Triangle {
  NVec3 V0;
  NVec3 V1;
  NVec3 V2;
  bool Sweep(NCollisionResult& out, NVec3 const& start, NVec3 const& end, uint32_t const& flags) const;
};

// Carries nothing and is never hit.
struct NExpColData_Circle {
  bool Sweep(NCollisionResult& out, NVec3 const& start, NVec3 const& end, uint32_t const& flags) const;
};

// Front side: the side (B - A) x (0, 0, 1) points to.
struct NExpColData_Line {
  NVec3 A;
  NVec3 B;
  bool Sweep(NCollisionResult& out, NVec3 const& start, NVec3 const& end, uint32_t const& flags) const;
};

struct NExpandedCollision {
  enum : int32_t { KindNone = 0, KindSphere = 1, KindCylinder = 2, KindTriangle = 3, KindCircle = 4, KindLine = 5 };

  NExpandedCollision() : Kind(KindNone), Data() {}

  static NExpandedCollision MakeSphere(NVec3 const& center, float radius);
  static NExpandedCollision MakeCylinder(NVec3 const& a, NVec3 const& b, float radius);
  static NExpandedCollision MakeTriangle(NVec3 const& v0, NVec3 const& v1, NVec3 const& v2);
  static NExpandedCollision MakeLine(NVec3 const& a, NVec3 const& b);

  // The sweep of the piece's kind; any other kind is never hit (true).
  bool Sweep(NCollisionResult& out, NVec3 const& start, NVec3 const& end, uint32_t const& flags) const;

  int32_t Kind;
  // The shape data of Kind; the unused rest of the space stays zero.
  union PieceData {
    PieceData() : Triangle() {}
    NExpColData_Sphere Sphere;
    NExpColData_Cylinder Cylinder;
    NExpColData_Triangle Triangle;
    NExpColData_Circle Circle;
    NExpColData_Line Line;
  } Data;
  // Surface name; empty from the engine's shapes. Surface overrides rewrite
  // it in hit records.
  NHashedString Surface = gEmptyStr;
  bool bHasGroundFriction = false;
  float GroundFriction = 0.0f;
};

// Moves a hit at t on the segment start-end back so that it stops thickness
// in front of the plane through point with the given normal, never later
// than t and never before the start. False when the new t lies past the end.
bool ThickSurfaceTest(NVec3 const& start, NVec3 const& end, NVec3 const& point, NVec3 const& normal,
                      float thickness, float& t);


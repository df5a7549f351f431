#pragma once
// World-wide physics settings shared by every sweep and body, and what the
// physics reads of the running game frame: the length of the game step in
// progress, the game time and how far drawing stands between the last two
// game states.

#include "engine/core/math/NVecMath.h"

struct NPhysicsGlobals {
  // The world's up axis. (0, 0, 1) until the game sets its own; a side-view
  // game whose y grows down the screen sets (0, -1, 0).
  static NVec3 WorldUp;
  // Blends of a slide toward a full-length redirect, per direction: 0 keeps
  // a plain slide, 1 keeps the whole remaining length.
  static float SlideAlphaHorizontal;
  static float SlideAlphaVertical;

  // The part of v along the up axis, and the rest of it.
  static NVec3 Vertical(NVec3 const& v) { return Projection(v, WorldUp); }
  static NVec3 Lateral(NVec3 const& v) { return v - Projection(v, WorldUp); }

  // The game frame's current step length in seconds; 0 while paused or
  // when no game object runs.
  static float GetStepLength();
  // The game frame's interpolation fraction for drawing; 1 (the current
  // state) when no game object runs.
  static float GetInterpolationFraction();
  // The game frame's game time in seconds, advanced by every game step; 0
  // when no game object runs.
  static float GetGameTime();
};

#pragma once
// The engine's camera: a position and an orthonormal frame (forward, left,
// up) with a perspective projection (vertical field of view, aspect ratio,
// optional target aspect ratio, near and far clip) or an orthographic one
// (view height instead of the field of view). The matrices follow the
// row-vector convention and are rebuilt lazily: every setter marks the camera
// dirty and the next read brings them up to date. An orthographic camera may
// be quantised: its eye is rounded to whole units before the view is built,
// so pixel art scrolls in whole pixels.

#include "engine/core/math/NMat4.h"
#include "engine/core/math/NVecMath.h"

// The world rectangle an orthographic camera sees.
struct NOrthoBounds {
  float minY = 0.0f;
  float maxY = 0.0f;
  float minX = 0.0f;
  float maxX = 0.0f;
};

class NCamera {
 public:
  // 89 degrees in radians.
  static constexpr float kDefaultPitchLimit = 1.553343f;

  // The field of view in radians, stored as given.
  NCamera(float fieldOfView, float aspectRatio, float nearClip, float farClip);
  virtual ~NCamera();

  // Each brings the camera up to date first when it is dirty.
  NMat4 getViewMatrix();
  NMat4 getProjMatrix();
  NMat4 getViewProjMatrix();
  // Recomputes axes, view, projection and their product when dirty.
  void update();
  void updateViewProjMatrix();

  void setPos(NVec3 const& position);
  void setForward(NVec3 const& forward);
  void setUp(NVec3 const& up);
  void lookAt(NVec3 const& target);
  // Degrees in perspective mode (stored in radians); the view height in
  // orthographic mode.
  void setFOV(float value);
  void setAspectRatio(float aspect);
  void setTargetAspectRatio(float aspect);
  void setNearClip(float distance);
  void setFarClip(float distance);
  // value is the field of view in radians (to perspective) or the height (to
  // orthographic), stored as given.
  void toggleOrthographic(bool on, float value);
  // Marks dirty only in orthographic mode, where it shows.
  void toggleOrthoQuantized(bool on);

  // Moves use the axes as they stand; the next update refreshes them.
  void move(NVec3 const& v);
  void move(NVec3 const& v, float scale);
  void moveForward(float distance);
  void moveLeft(float distance);
  void moveUp(float distance);
  // Level moves, as a first-person camera walks.
  void moveForwardFPS(float distance);
  void moveLeftFPS(float distance);
  void moveUpFPS(float distance);

  // Radians.
  void adjustYaw(float angle);
  // Never beyond the pitch limit above or below the horizon.
  void adjustPitch(float angle);
  // Undone by the next update while the world up is used.
  void adjustRoll(float angle);

  // A world point to clip space and back, divided by w.
  NVec3 project(NVec3 point);
  NVec3 unproject(NVec3 point);
  // All zero unless orthographic; the eye's rounding plays no part.
  NOrthoBounds GetOrthoBounds() const;

  // The world up or the camera's own up, by useWorldUp.
  NVec3 GetUpReference() const;

  NVec3 position{0.0f, 0.0f, 0.0f};
  NVec3 forward{1.0f, 0.0f, 0.0f};
  NVec3 left{0.0f, 1.0f, 0.0f};
  NVec3 up{0.0f, 0.0f, 1.0f};
  NMat4 view;
  NMat4 projection;
  NMat4 viewProjection;
  // Radians in perspective mode, world units in orthographic mode.
  float fovOrHeight = 0.0f;
  float aspectRatio = 1.0f;
  float nearClip = 0.01f;
  float farClip = 1000.0f;
  // -1: none.
  float targetAspectRatio = -1.0f;
  bool orthographic = false;
  bool quantized = false;
  bool useWorldUp = true;
  float pitchLimit = kDefaultPitchLimit;
  bool dirty = true;
};

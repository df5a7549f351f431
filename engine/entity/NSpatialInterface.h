#pragma once
// What the entity framework and the 2D presentation need of the physics
// subsystem: an entity's spatial component, advanced by a game step and read
// as a world matrix; what sprites, shadows and cameras read of it while
// drawing (the drawn transform, the facing, the world's up, a probe of the
// ground below). The physics folder registers itself here when it starts;
// until then entities have no spatial component, never move and sit at the
// identity, and the answers below are the neutral ones beside them.

#include "engine/core/math/NMat4.h"
#include "engine/core/math/NVecMath.h"

class NEntity;

class NSpatialInterface {
 public:
  virtual ~NSpatialInterface() = default;

  // Adds the entity's spatial component.
  virtual void AddSpatialComponent(NEntity* entity) = 0;
  // Advances the entity's spatial state by one game step of dt seconds.
  virtual void Integrate(NEntity* entity, float dt) = 0;
  // The entity's world transform.
  virtual NMat4 GetWorldMatrix(NEntity* entity) = 0;

  // Whether the entity has a spatial component (false).
  virtual bool HasSpatialComponent(NEntity*) { return false; }
  // The drawn (interpolated) position and scale of the entity's spatial
  // component ((0, 0, 0) and (1, 1, 1)).
  virtual NVec3 GetDrawnPosition(NEntity*) { return NVec3(0.0f, 0.0f, 0.0f); }
  virtual NVec3 GetDrawnScale(NEntity*) { return NVec3(1.0f, 1.0f, 1.0f); }
  // The drawn world matrix with its position rounded to whole units, first
  // moved in step with the camera's fractional position when snapToCamera is
  // set (the plain world matrix).
  virtual NMat4 GetWorldMatrixQuantized(NEntity* entity, bool /*snapToCamera*/, NVec3 /*cameraPosition*/) {
    return GetWorldMatrix(entity);
  }
  // Whether the entity now faces the opposite way to its source art (false).
  virtual bool FacingOppositeSource(NEntity*) { return false; }
  // The world's up vector ((0, 0, 1)).
  virtual NVec3 GetWorldUp() { return NVec3(0.0f, 0.0f, 1.0f); }
  // Sweeps a point from start to end through the collision space against
  // everything that blocks; true, with the first hit's position and surface
  // normal, when something was hit (false).
  virtual bool ProbeGround(NVec3 const& /*start*/, NVec3 const& /*end*/, NVec3& /*hitPosition*/,
                           NVec3& /*hitNormal*/) {
    return false;
  }
  // How far shapes keep apart from what they touch (0.015).
  virtual float GetSkinDistance() { return 0.015f; }

  // The registered physics, or null. Not owned: whoever registers it clears
  // it (SetInstance(nullptr)) before it dies.
  static NSpatialInterface* Instance;
  static void SetInstance(NSpatialInterface* spatial) { Instance = spatial; }
};

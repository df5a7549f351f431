#pragma once
// What the entity framework needs of the physics subsystem: an entity's
// spatial component, advanced by a game step and read as a world matrix. The
// physics folder registers itself here when it starts; until then entities
// have no spatial component, never move and sit at the identity.

#include "engine/core/math/NMat4.h"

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

  // The registered physics, or null. Not owned: whoever registers it clears
  // it (SetInstance(nullptr)) before it dies.
  static NSpatialInterface* Instance;
  static void SetInstance(NSpatialInterface* spatial) { Instance = spatial; }
};

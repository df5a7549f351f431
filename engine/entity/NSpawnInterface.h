#pragma once
// What the engine needs of the gameplay's spawn component: an entity made
// on an entity's behalf is offered to that entity's spawner, which keeps it
// as one of its children when it traps that template. The gameplay folder
// registers itself here when it starts; until then nothing is trapped.

#include "engine/core/NHashedString.h"

class NEntity;

class NSpawnInterface {
 public:
  virtual ~NSpawnInterface() = default;

  // When owner has a spawn component, offers it the entity made from the
  // template name; nothing otherwise.
  virtual void TryTrapping(NEntity* /*owner*/, NEntity* /*entity*/, NHashedString const& /*templateName*/) {}

  // The registered gameplay, or null. Not owned: whoever registers it clears
  // it (SetInstance(nullptr)) before it dies.
  static NSpawnInterface* Instance;
  static void SetInstance(NSpawnInterface* spawn) { Instance = spawn; }
};

#pragma once
// What the movers need of the gameplay's spawner component: whether the
// parent an entity was built with is a spawner, and if so the spawner's
// entity and the random stream its "RNG" key names. The spawner registers
// itself here once it exists; until then nothing counts as a spawner, and a
// mover is left where its definition put it.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"

class NEntity;

class ActorSpawnerInterface {
 public:
  virtual ~ActorSpawnerInterface() = default;

  // True when parent resolves to a spawner component; entity is then the
  // spawner's entity and stream the name its "RNG" key gives (null when it
  // names none).
  virtual bool FindSpawner(NHandle parent, NEntity*& entity, NHashedString& stream) = 0;

  // The registered spawner, or null. Not owned: whoever registers it clears
  // it (SetInstance(nullptr)) before it dies.
  static ActorSpawnerInterface* Instance;
  static void SetInstance(ActorSpawnerInterface* spawner) { Instance = spawner; }

  // FindSpawner of the registered spawner; false without one.
  static bool Spawner(NHandle parent, NEntity*& entity, NHashedString& stream);
};

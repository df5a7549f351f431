#pragma once
// What the engine needs of the gameplay's spawn and respawn components: an
// entity made on an entity's behalf is offered to that entity's spawner,
// which keeps it as one of its children when it traps that template; logic
// texts ask a spawner whether it may spawn and make it spawn, and rebuild an
// entity from its definition. The gameplay folder registers itself here when
// it starts; until then nothing is trapped, no entity has a spawner and the
// logic leaves its spawn actions and queries to the game.
//
// Components are reached from the object by the Resolve rules.

#include "engine/core/NHashedString.h"

class NEntity;
class NRTTIBase;

class NSpawnInterface {
 public:
  virtual ~NSpawnInterface() = default;

  // When owner has a spawn component, offers it the entity made from the
  // template name; nothing otherwise.
  virtual void TryTrapping(NEntity* /*owner*/, NEntity* /*entity*/, NHashedString const& /*templateName*/) {}

  // Whether the spawner may spawn count more now (its timer, its live and
  // total limits); false without a spawner.
  virtual bool CanSpawn(NRTTIBase* /*object*/, int /*count*/) { return false; }
  // Builds one entity of the spawner's template now, as its child, without
  // asking CanSpawn; nothing without a spawner or a template.
  virtual void DoAutonomousSpawn(NRTTIBase* /*object*/) {}
  // Strips the entity of its components and applies its stored definition
  // again; nothing without a respawn component or a stored name.
  virtual void Respawn(NRTTIBase* /*object*/) {}

  // The registered gameplay, or null. Not owned: whoever registers it clears
  // it (SetInstance(nullptr)) before it dies.
  static NSpawnInterface* Instance;
  static void SetInstance(NSpawnInterface* spawn) { Instance = spawn; }
};

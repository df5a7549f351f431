#pragma once
// Rebuilds an entity in place from its own definition: every component is
// thrown away and made again, while the entity object, its handle and every
// reference to it stay. Components whose state is in the live saved data
// get it back; the rest start from the definition. The entity factory
// records the definition name each time it finishes building the entity.

#include "engine/core/NHandle.h"
#include "engine/entity/NSerialComponent.h"

class NEntity;

class NRespawnComponent : public NSerialComponent {
  NRTTI_DECLARE(NRespawnComponent, NSerialComponent)

 public:
  NRespawnComponent();
  ~NRespawnComponent() override;

  // Rebuilds the component's entity now. Nothing for a null component, one
  // without an owner or without a recorded definition name. The component
  // itself is deleted on the way: callers hold nothing of it afterwards.
  static void Respawn(NRespawnComponent* component);
  // Rebuilds the entity's respawn component's entity at the end of the game
  // step (when the subroutines are updated). The logic asks for respawns
  // this way, since an event of one of the entity's own components may ask,
  // and rebuilding at once would delete the component that is running.
  // Nothing without a respawn component; asking twice rebuilds once.
  static void RequestRespawn(NEntity* entity);
  // Carries out every request made so far.
  static void RunRequestedRespawns();
  // The factory's hook: stores the definition name the entity was built from.
  static void RecordDefinition(NEntity* entity, NHashedString definition);

  // Only the events, as every defined component.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: the name is recorded again whenever the entity is built.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  NHashedString DefinitionName;
};

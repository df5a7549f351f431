#pragma once
// A spawner: builds children from one template definition, on its own timer
// or when the logic asks ("spawn", guarded by "canspawn"), within two limits
// (how many may live at once, how many may ever be made). A child is placed
// at the spawner or at the best-ranked entity carrying the spawner's tag,
// preferring a place just outside the player's view and ahead of the player.
// The spawner also adopts ("traps") attachment entities its animation makes
// from the named templates. It holds its children by weak handle and learns
// of a death only through the delete callback its PostLoad installs, which
// the game object runs at the end of the step for its dynamic entities.

#include <cstdint>

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"

class NEntity;

class NSpawnComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(NSpawnComponent, NSerialComponent)

 public:
  NSpawnComponent();
  ~NSpawnComponent() override;

  // The timer has run out (a timer that is not a number has not), count
  // more fit within MaxSpawn and, when MaxEver is above 0, within MaxEver.
  bool CanSpawn(int count);
  // Builds one child of the template now and acquires it, whatever the
  // limits; a refused build changes nothing.
  void DoAutonomousSpawn();
  // Makes the entity a child: restarts the timer, follows its deletion,
  // hands it over to this spawner, places it and counts it. Null is ignored.
  void AcquireChild(NEntity* child);
  // Acquires the entity when name is one of the trap names, whatever the
  // limits.
  void TryTrapping(NEntity* entity, NHashedString const& name);
  // The delete callback: the spawner of the first entity forgets the second.
  static void OnSpawnDestroyed(NEntity* spawner, NEntity* child);
  // The place ranking as an order: < 0 when a ranks above b, > 0 below, 0
  // when they score the same.
  static int SortSpawnLocations(NHandle const* a, NHandle const* b, void* unused);
  // The score of one place for the game's player and its camera as they
  // stand; higher is better.
  static int ScoreSpawnLocation(NRTTIBase* location);

  int LiveCount() const { return int(SavedChildren.size() + UnsavedChildren.size()); }

  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  // Installs OnSpawnDestroyed as the own delete component's one callback.
  void PostLoad(NHandle parent, bool loaded) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;
  void Tick_CalcUpdate(float step, unsigned char mask) override;
  void Tick_CommitUpdate(float step, unsigned char mask) override;

  float SpawnTimer = 0.0f;
  int32_t MaxSpawn = 0;
  int32_t MaxEver = 0;
  float FirstSpawn = 0.0f;
  float NextSpawn = 0.0f;
  bool bAutonomous = false;
  // With ".ndd" appended.
  NString Template;
  bool bInheritLocation = false;
  NUtilVector<NHashedString> TrapNames;
  // Children a save can link again, and those it cannot (no GUID, or a
  // run-time GUID of a child dead for good); only the first are saved.
  NUtilVector<NHandle> SavedChildren;
  NUtilVector<NHandle> UnsavedChildren;
  int32_t NumEver = 0;
  NHashedString Tag;
  // The stream of the spawner entity's random streams that placements
  // advance, and that children may draw from through their creator handle.
  NHashedString RNGName;

 private:
  // Moves the child to the best place carrying Tag; nothing without one.
  void PlaceAtSpawnLocation(NEntity* child);
};

#pragma once
// Carrying the player elsewhere: the destinations an exit (a door) leads to,
// by name, and the player's short walk in from the edge of the room it
// arrives in.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/math/NPointRect.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"

struct TeleportDestination {
  NHashedString Map;
  int32_t MapX = 0;
  int32_t MapY = 0;
  NHashedString Entity;
  // Kept with the destination; no transition reads it.
  bool Wipe = false;
};

class TeleportComponent : public NSerialComponent {
  NRTTI_DECLARE(TeleportComponent, NSerialComponent)

 public:
  TeleportComponent();
  ~TeleportComponent() override;

  // One destination per node, under its "Name" (absent: the null name). A
  // node naming a destination again overwrites only the fields whose keys it
  // has; "MapX" and "MapY" count only together.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // The destination of that name, or null. Looking up never adds one, so a
  // misspelled name cannot send the player to an empty map.
  TeleportDestination const* FindDestination(NHashedString name) const;
  // The getters answer the defaults (null map, room 0, 0, null entity, no
  // wipe) for a name that is not there, and add nothing.
  TeleportDestination const& GetDestination(NHashedString name) const;
  NHashedString GetTargetMap(NHashedString name) const;
  POINT GetTargetRoom(NHashedString name) const;
  NHashedString GetTargetEntity(NHashedString name) const;
  bool GetWipe(NHashedString name) const;

  NUtilMap<TeleportDestination, NHashedString> Destinations;
};

// The player's walk-in: for 0.3 s after Init it pushes the horizontal move
// input toward EntryDirection.x, fading as the square root of the time left.
class TeleportEntryComponent : public NSerialComponent {
  NRTTI_DECLARE(TeleportEntryComponent, NSerialComponent)

 public:
  static constexpr float kEntryTime = 0.3f;
  // The caller holds its own input while more than this is left.
  static constexpr float kHoldMargin = 0.075f;

  TeleportEntryComponent();
  ~TeleportEntryComponent() override;

  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  void Init(NVec2 const& direction);
  // One step of dt seconds: holding becomes true while more than the margin
  // is left (a true one stays true) and moveX is pulled toward the
  // direction. Idle (EntryTime below 0): nothing changes.
  void Upkeep(float dt, bool& holding, float& moveX);
  bool IsRunning() const { return EntryTime >= 0.0f; }

  // Seconds of walk-in left; -1 when idle.
  float EntryTime = -1.0f;
  NVec2 EntryDirection;
};

/*
 * Reads named destinations from definition nodes and answers lookups for them; separately, it
 * steers the input of a player who has just arrived. The single-value getters go through
 * GetDestination, which answers a shared default for an unknown name. For the walk-in, Init starts
 * the clock and the caller then runs Upkeep once per step with its own hold flag and horizontal
 * input.
 */
#include "game/world/TeleportComponent.h"

#include <cmath>

#include "engine/deffile/NDefFile.h"

TeleportComponent::TeleportComponent() = default;
TeleportComponent::~TeleportComponent() = default;

void TeleportComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                            bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString kName("Name"), kMap("Map"), kEntity("Entity"), kMapX("MapX"), kMapY("MapY"),
      kWipe("Wipe");
  const NString* name = node.Keys(kName);
  // Indexing adds the entry when the name is new, unlike the call operator used in
  // FindDestination.
  TeleportDestination& destination = Destinations[name ? NHashedString(name->text) : NHashedString()];
  if (const NString* map = node.Keys(kMap)) destination.Map = NHashedString(map->text);
  if (const NString* entity = node.Keys(kEntity)) destination.Entity = NHashedString(entity->text);
  const NString* x = node.Keys(kMapX);
  const NString* y = node.Keys(kMapY);
  if (x && y) {
    destination.MapX = x->GetInt();
    destination.MapY = y->GetInt();
  }
  if (const NString* wipe = node.Keys(kWipe)) destination.Wipe = *wipe ^ "true";
}

NHashedString TeleportComponent::GetSerialDataTag() {
  static const NHashedString tag("Teleport");
  return tag;
}

void TeleportComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

TeleportDestination const* TeleportComponent::FindDestination(NHashedString name) const {
  return Destinations(name);
}

TeleportDestination const& TeleportComponent::GetDestination(NHashedString name) const {
  // Static, so the reference returned for an unknown name stays valid after the call.
  static const TeleportDestination kNone;
  const TeleportDestination* found = FindDestination(name);
  return found ? *found : kNone;
}

NHashedString TeleportComponent::GetTargetMap(NHashedString name) const { return GetDestination(name).Map; }

POINT TeleportComponent::GetTargetRoom(NHashedString name) const {
  const TeleportDestination& destination = GetDestination(name);
  return POINT(destination.MapX, destination.MapY);
}

NHashedString TeleportComponent::GetTargetEntity(NHashedString name) const { return GetDestination(name).Entity; }

bool TeleportComponent::GetWipe(NHashedString name) const { return GetDestination(name).Wipe; }

TeleportEntryComponent::TeleportEntryComponent() = default;
TeleportEntryComponent::~TeleportEntryComponent() = default;

NHashedString TeleportEntryComponent::GetSerialDataTag() {
  static const NHashedString tag("TeleportEntry");
  return tag;
}

void TeleportEntryComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void TeleportEntryComponent::Init(NVec2 const& direction) {
  EntryTime = kEntryTime;
  EntryDirection = direction;
}

void TeleportEntryComponent::Upkeep(float dt, bool& holding, float& moveX) {
  // Tested before this step's time is taken off. With steps of 0.1 s, the hold is set at 0.3, 0.2
  // and 0.1 s left, but not at 0.
  if (!holding) holding = EntryTime - kHoldMargin > 0.0f;
  // Negative means idle, and leaving here also keeps the square root below from a negative number.
  if (EntryTime < 0.0f) return;
  // Weighted by the time left before this step, so the first step after
  // Init drives the input fully.
  const float w = std::sqrt(EntryTime / kEntryTime);
  // The step that takes this below 0 ends the walk-in; nothing else resets it.
  EntryTime -= dt;
  // With 0.075 s left w is 0.5, so an input of 0 and a direction of 1 give 0.5.
  moveX += w * (EntryDirection.x - moveX);
}

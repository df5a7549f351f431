/*
 * Swaps the item in the carrier's hand with the stored ones. A cycle first stores the held item,
 * then takes out a neighbour of its place or leaves the hand empty, telling the pickup component
 * of each moved item. StoredItems and Selection carry the position from one cycle to the next.
 */
#include "engine/gameplay/NInventoryComponent.h"

#include <cstdio>

#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/gameplay/NPickupComponent.h"

namespace {

NPickupComponent* PickupOf(NEntity* entity) {
  return entity ? entity->GetComponent<NPickupComponent>() : nullptr;
}

}  // namespace

NInventoryComponent::NInventoryComponent() = default;

NInventoryComponent::~NInventoryComponent() {
  // Taken out first: destroying an item must not find it listed here again.
  const NUtilVector<NEntity*> items = StoredItems;
  StoredItems.clear();
  for (NEntity* item : items) NEntityFactory::DestroyEntity(item);
}

NHashedString NInventoryComponent::GetSerialDataTag() {
  static const NHashedString tag("Inventory");
  return tag;
}

void NInventoryComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void NInventoryComponent::Cycle(NUtilVector<NEntity*>& carried, int direction) {
  const bool forward = direction > 0;
  bool putAway = false;
  if (carried.size() > 0) {
    NEntity* held = carried[0];
    NPickupComponent* pickup = PickupOf(held);
    // Something that cannot be put away stays in hand, and the hand stays as it is.
    if (!pickup) return;
    pickup->SentToInventoryBy(Owner);
    const unsigned count = StoredItems.size();
    unsigned at = forward ? count : 0;
    // An index past the end is cut to count, which appends. With [A, C] stored and B taken from
    // index 1, B goes back between them.
    if (Selection >= 0) at = unsigned(Selection) < count ? unsigned(Selection) : count;
    StoredItems.insert(held, at);
    putAway = true;
    if (Selection < 0 && int64_t(StoredItems.size()) > SlotCount)
      Selection = forward ? 0 : int32_t(StoredItems.size()) - 1;
  }
  const int32_t n = int32_t(StoredItems.size());
  if (n == 0) return;
  if (Selection < 0) {
    // The stored item fits the slots, so this cycle ends with an empty hand; the next one, with
    // nothing to put away, takes the first or last item.
    if (putAway) return;
    Selection = forward ? 0 : n - 1;
  } else {
    Selection += direction;
    if (Selection < 0) {
      if (n <= SlotCount) {
        Selection = -1;
        return;
      }
      Selection = n - 1;
    } else if (Selection >= n) {
      // With 4 slots and 3 items, a step from 2 to 3 empties the hand; with 5 items, a step from 4
      // wraps to 0.
      if (n <= SlotCount) {
        Selection = -1;
        return;
      }
      Selection = 0;
    }
  }
  NEntity* item = StoredItems[unsigned(Selection)];
  NPickupComponent* pickup = PickupOf(item);
  if (!pickup) return;
  // Erased before the pickup is told, so the item is no longer listed as stored while that call
  // runs.
  StoredItems.erase(unsigned(Selection));
  pickup->RetrievedFromInventoryBy(Owner);
}

NString NInventoryComponent::HACK_GetInvString() {
  NString listing;
  // Runs over slots, not items: entries beyond SlotCount are not listed.
  for (int32_t i = 0; i < SlotCount; ++i) {
    char line[64];
    if (i < int32_t(StoredItems.size()))
      std::snprintf(line, sizeof line, "\n%d [%p]", int(i), static_cast<void*>(StoredItems[unsigned(i)]));
    else
      std::snprintf(line, sizeof line, "\n%d [Empty]", int(i));
    listing += line;
  }
  return listing;
}

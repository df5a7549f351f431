#pragma once
// The carrier's side of carrying: the items it has put away, through which
// it cycles one item at a time into its hand. The hand is not kept here:
// the caller keeps its list of carried entities, whose first element is the
// item in hand, and passes it in; the list is only read. With at most
// SlotCount items stored the cycle passes through an empty hand; with more
// it wraps around. An item goes back to the index it was taken from, so the
// stored order stays stable.

#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NSerialComponent.h"

class NEntity;

class NInventoryComponent : public NSerialComponent {
  NRTTI_DECLARE(NInventoryComponent, NSerialComponent)

 public:
  NInventoryComponent();
  // Destroys the stored items through the entity factory, which saves each
  // (and keeps its handle for its GUID) before deleting it.
  ~NInventoryComponent() override;

  NHashedString GetSerialDataTag() override;
  // Nothing.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Puts the item in hand (carried's first element) away and takes out the
  // next stored item in the direction (+1 forward, anything else back).
  void Cycle(NUtilVector<NEntity*>& carried, int direction);
  void CycleNext(NUtilVector<NEntity*>& carried) { Cycle(carried, 1); }
  void CyclePrev(NUtilVector<NEntity*>& carried) { Cycle(carried, -1); }
  // The item in hand left without being stored.
  void ThrewCarried() { Selection = -1; }
  // One line per slot: "\n<i> [<address>]" or "\n<i> [Empty]".
  NString HACK_GetInvString();

  int32_t SlotCount = 4;
  // Where in StoredItems the item in hand came from; -1 when the hand was
  // emptied by cycling or throwing.
  int32_t Selection = -1;
  // Owned.
  NUtilVector<NEntity*> StoredItems;
};

#pragma once
// What an entity has equipped: named locations, each with a capacity and an
// ordered list of item definition names. Equipping runs the "OnEquipped"
// events of the item's own definition file. Saved in the definition's own
// layout, so a rebuilt entity reads its save like its definition.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NSerialComponent.h"

class BaseNode;
class NDialogProviderComponent;

struct EquipmentLocation {
  // Only Equip heeds it; data may list more items than it allows.
  int32_t capacity = 0;
  NUtilVector<NString> items;
};

class EquipmentComponent : public NSerialComponent {
  NRTTI_DECLARE(EquipmentComponent, NSerialComponent)

 public:
  EquipmentComponent();
  ~EquipmentComponent() override;

  // "Location" children with "Name" and "Capacity", each with its
  // "Equipment" "Definition" items; a location replaces its namesake whole.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Capacity 1 replaces what the location holds; otherwise the item is
  // appended while there is room. A stored item runs its "OnEquipped" events.
  // An unknown location is added empty with capacity 0 (and so refuses).
  void Equip(NHashedString location, NString const& item);
  // Removes the first entry equal to item, byte for byte.
  void Unequip(NHashedString location, NString const& item);
  // The location, or DummyLocation for an unknown name (never added).
  EquipmentLocation const& GetEquipmentList(NHashedString location) const;

  // The dialog builder "Equipment": the status text listing the location
  // named by the callback node's "List" "Location"; null without equipment.
  static BaseNode* OutputDialogTree(NDialogProviderComponent* provider, NHandle consumer,
                                    NDefFileNode const& node, BaseNode* parent);

  static const EquipmentLocation DummyLocation;

  NUtilMap<EquipmentLocation, NHashedString> Locations;

 private:
  void RunEquippedEvents(NString const& item);
};

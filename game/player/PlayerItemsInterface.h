#pragma once
// What the player needs of the items: the first item of a location of its
// equipment. The items folder registers itself here when it starts; until
// then no entity has equipment.

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"

class NEntity;

class PlayerItemsInterface {
 public:
  virtual ~PlayerItemsInterface() = default;

  // The entity definition name of the first item of the location ("Primary",
  // "Secondary") of the entity's equipment in item; false (item untouched)
  // without equipment, with the location empty, or when this build has no
  // definition of that item (nothing can be swung or thrown with it).
  virtual bool FirstEquipped(NEntity* entity, NHashedString location, NString& item) = 0;
  // Binds the equipment's dialog output as the entity's dialog provider
  // callback "Equipment" (the status screen lists the equipment with it).
  virtual void BindEquipmentDialog(NEntity* /*entity*/) {}

  // The registered items, or null. Not owned: whoever registers it clears it
  // (SetInstance(nullptr)) before it dies.
  static PlayerItemsInterface* Instance;
  static void SetInstance(PlayerItemsInterface* items) { Instance = items; }

  // FirstEquipped, false while no items are registered.
  static bool First(NEntity* entity, NHashedString location, NString& item) {
    return Instance && Instance->FirstEquipped(entity, location, item);
  }
};

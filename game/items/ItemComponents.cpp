/*
 * Connects the item components to the rest of the game: the classes go into the creation
 * callbacks, and two file-local adapter objects answer the player's and the HUD's questions about
 * equipment. Register installs all of it and queues Withdraw for shut-down. Both adapters read
 * through FirstItem, but the player's also demands a definition for the item, so the HUD can still
 * name an item that the player cannot use.
 */
#include "game/items/ItemComponents.h"

#include "engine/app/NStartup.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NEntity.h"
#include "engine/gameplay/NDialogProviderComponent.h"
#include "game/crt/HUDComponent.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/items/AutoCollectComponent.h"
#include "game/items/EquipmentComponent.h"
#include "game/items/HiddenComponent.h"
#include "game/items/LootComponent.h"
#include "game/items/PopComponent.h"
#include "game/items/SecretComponent.h"
#include "game/player/PlayerItemsInterface.h"

namespace {

// The first item of a location of the equipment reachable from the entity.
bool FirstItem(NEntity* entity, NHashedString location, NString& item) {
  EquipmentComponent* equipment = Resolve<EquipmentComponent>(entity);
  if (!equipment) return false;
  // An unknown location yields DummyLocation rather than null, so the size test is the one check
  // needed before reading entry 0.
  const EquipmentLocation& list = equipment->GetEquipmentList(location);
  if (list.items.size() == 0) return false;
  item = list.items[0];
  return true;
}

// Whether this build has a definition to build the item from.
bool Defined(NString const& item) {
  // A name can fail in two ways, no entry at all or an entry with an empty file hash; both count
  // as undefined.
  const NHashedString* file = NDefMgr::GetInstance()->NameToFile(item.GetHashed());
  return file && *file != NHashedString();
}

class PlayerItems : public PlayerItemsInterface {
 public:
  bool FirstEquipped(NEntity* entity, NHashedString location, NString& item) override {
    // An item a save kept from another build stays carried, but an attack
    // with it would build a bare entity and spend the throw's cost on it.
    NString first;
    // Reads into a local, so item keeps the caller's value when the definition test refuses.
    if (!FirstItem(entity, location, first) || !Defined(first)) return false;
    item = first;
    return true;
  }
  void BindEquipmentDialog(NEntity* entity) override {
    NDialogProviderComponent* provider = Resolve<NDialogProviderComponent>(entity);
    if (!provider) return;
    static const NHashedString name("Equipment");
    NDialogProviderComponent::Builder& builder = provider->Builders[name];
    // Cleared first, so binding the same provider again leaves one function and the dialog is not
    // built twice.
    builder.functions.clear();
    builder.add(&EquipmentComponent::OutputDialogTree);
  }
};

class HUDItems : public HUDEquipmentInterface {
 public:
  bool GetFirstItem(NEntity* entity, NHashedString location, NString& name) override {
    return FirstItem(entity, location, name);
  }
};

// The interfaces keep plain pointers to these two objects, so they need static lifetime.
PlayerItems gPlayerItems;
HUDItems gHUDItems;

using ItemClasses = VorlikCreationCallbacks::Classes<EquipmentComponent, LootComponent, AutoCollectComponent,
                                                     HiddenComponent, PopComponent, SecretComponent>;

}  // namespace

void ItemComponents::Register() {
  ItemClasses::Register();
  PlayerItemsInterface::SetInstance(&gPlayerItems);
  HUDEquipmentInterface::Instance = &gHUDItems;
  NShutdown::AddRelease(&ItemComponents::Withdraw);
}

void ItemComponents::Withdraw() {
  ItemClasses::Withdraw();
  // Compared before clearing, so an instance that something else installed after Register stays in
  // place.
  if (PlayerItemsInterface::Instance == &gPlayerItems) PlayerItemsInterface::SetInstance(nullptr);
  if (HUDEquipmentInterface::Instance == &gHUDItems) HUDEquipmentInterface::Instance = nullptr;
}

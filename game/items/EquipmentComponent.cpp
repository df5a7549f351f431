/*
 * Keeps named equipment locations, with a capacity and a list of item definition names, and turns
 * them into saved data and into a dialog listing. ApplyDefinitionData and CollateSerialData use
 * the same node layout, so what one writes the other reads back. Equip changes a location's list
 * and then runs the item's equip events, while Unequip only takes the item out. Items are held by
 * name, and their definitions are looked up when events run or titles are shown.
 */
#include "game/items/EquipmentComponent.h"

#include "engine/core/NCore.h"
#include "engine/core/NText.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NEntity.h"
#include "engine/gameplay/NDialogProviderComponent.h"
#include "engine/ui/NLocMgr.h"
#include "game/frame/VorlikGame.h"

namespace {

// Hashed once, on first use, and shared by loading, saving and the dialog, so a key read and a key
// written cannot differ in spelling.
struct EquipmentNames {
  NHashedString location{"Location"};
  NHashedString name{"Name"};
  NHashedString capacity{"Capacity"};
  NHashedString equipment{"Equipment"};
  NHashedString definition{"Definition"};
  NHashedString event{"Event"};
  NHashedString title{"Title"};
  NHashedString text{"Text"};
  NHashedString section{"Section"};
  NHashedString list{"List"};
  NHashedString dialog{"Dialog"};
  NHashedString noLoc{"NoLoc"};
  NHashedString inventory{"Inventory"};
  NHashedString vorlikGame{"VorlikGame"};
  NHashedString status{"Status"};
};

const EquipmentNames& EquipmentNameSet() {
  static const EquipmentNames names;
  return names;
}

NString ResolveTitle(NHashedString section, NHashedString text) {
  // Asked without making a game object where there is none.
  if (VorlikGame* game = VorlikGame::Running())
    return game->ResolveLocSource("Strings", section, text);
  return VorlikGame::ResolveLocSource(NString(), NString(), "Strings", section, text);
}

}  // namespace

// GetEquipmentList returns a reference, so it needs an object that outlives the call when the
// location is unknown.
const EquipmentLocation EquipmentComponent::DummyLocation;

EquipmentComponent::EquipmentComponent() = default;
EquipmentComponent::~EquipmentComponent() = default;

void EquipmentComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                             bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  const EquipmentNames& n = EquipmentNameSet();
  for (const NDefFileNode& child : node.Children) {
    if (child.Name != n.location) continue;
    const NString* name = child.Keys(n.name);
    const NString* capacity = child.Keys(n.capacity);
    // A location lacking either key is skipped whole, with its items.
    if (!name || !capacity) continue;
    EquipmentLocation location;
    location.capacity = capacity->GetInt();
    for (const NDefFileNode& item : child.Children) {
      if (item.Name != n.equipment) continue;
      // Kept as written, defined in this build or not: a save gives back
      // exactly what it holds.
      if (const NString* definition = item.Keys(n.definition)) location.items.push(*definition);
    }
    // Replaces the entry instead of merging: a later node of the same name, in this call or a
    // following one, overrides both capacity and items.
    Locations[name->GetHashed()] = location;
  }
}

NHashedString EquipmentComponent::GetSerialDataTag() {
  static const NHashedString tag("Equipment");
  return tag;
}

// A location of capacity 2 holding two items becomes one Location node with Name and Capacity keys
// and two Equipment children, the form ApplyDefinitionData expects.
void EquipmentComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  const EquipmentNames& n = EquipmentNameSet();
  for (auto& it : Locations) {
    NDefFileNode location;
    location.Name = n.location;
    const char* name = it.key.getString();
    location.SetKeyValue(n.name, name ? name : "");
    location.SetKeyValue(n.capacity, NString(Text("%d", it.value.capacity)));
    for (const NString& item : it.value.items) {
      NDefFileNode equipment;
      equipment.Name = n.equipment;
      equipment.SetKeyValue(n.definition, item);
      location.AddChild(std::move(equipment));
    }
    section.AddChild(std::move(location));
  }
}

// With capacity 1 the new item takes the place of the old one. A larger capacity appends until
// full: at capacity 3 a third item goes in, and a fourth changes nothing and runs no events.
void EquipmentComponent::Equip(NHashedString name, NString const& item) {
  EquipmentLocation& location = Locations[name];
  if (location.capacity == 1) {
    location.items.setSize(1);
    location.items[0] = item;
  } else if (location.capacity > 0 && location.items.size() < unsigned(location.capacity)) {
    location.items.push(item);
  } else {
    return;
  }
  RunEquippedEvents(item);
}

// Works from the file that defines the item, and an item no file defines ends here quietly, since
// saved names are kept even when this build lacks them.
void EquipmentComponent::RunEquippedEvents(NString const& item) {
  NDefMgr* definitions = NDefMgr::GetInstance();
  const NHashedString* file = definitions->NameToFile(item.GetHashed());
  if (!file || *file == NHashedString()) return;
  const NDefFileNode& root = definitions->GetDefMapRef(*file);
  if (root.Null) return;
  const EquipmentNames& n = EquipmentNameSet();
  const NHandle self = GetHandle();
  for (const NDefFileNode& equipment : root.Children) {
    if (equipment.Name != n.equipment) continue;
    for (const NDefFileNode& event : equipment.Children) {
      if (event.Name != n.event) continue;
      const NString* eventName = event.Keys(n.name);
      // Lowered before comparing, so a definition may write OnEquipped in any letter case.
      if (eventName && eventName->GetLower() == "onequipped") RunFunction_Internal(event, self, self);
    }
  }
}

// Takes out one match only, so of two equal items one stays. An unknown location or item changes
// nothing.
void EquipmentComponent::Unequip(NHashedString name, NString const& item) {
  EquipmentLocation* location = Locations(name);
  if (!location) return;
  for (unsigned i = 0; i < location->items.size(); ++i) {
    if (location->items[i] == item) {
      location->items.erase(i);
      return;
    }
  }
}

EquipmentLocation const& EquipmentComponent::GetEquipmentList(NHashedString name) const {
  const EquipmentLocation* location = Locations(name);
  return location ? *location : DummyLocation;
}

// The provider's equipment is preferred over the consumer's. The list becomes the text of a dialog
// node made on the spot, which the provider then builds like one from a definition.
BaseNode* EquipmentComponent::OutputDialogTree(NDialogProviderComponent* provider, NHandle consumer,
                                               NDefFileNode const& node, BaseNode* parent) {
  if (!provider) return nullptr;
  EquipmentComponent* equipment = Resolve<EquipmentComponent>(provider);
  if (!equipment) equipment = Resolve<EquipmentComponent>(static_cast<NRTTIBase*>(consumer));
  // Neither side has equipment: there is nothing to list.
  if (!equipment) return nullptr;

  const EquipmentNames& n = EquipmentNameSet();
  NString text = NLocMgr::GetInstance()->GetString(n.vorlikGame, n.status, n.equipment);
  text += "\n";
  const NDefFileNode& list = node.GetChildByName(n.list);
  const NHashedString name = list.Null ? NHashedString() : list.GetKeyValue(n.location).GetHashed();
  if (name == n.inventory) text += "\n<img>hud:gem<img>[gems]";

  const EquipmentLocation& location = equipment->Locations[name];
  for (const NString& item : location.items) {
    // Stays empty when the item has no definition or no usable title, which leaves a blank line in
    // the list. With several usable titles the last one wins.
    NString line;
    const NDefFileNode& definition = NDefMgr::GetInstance()->GetDefByName(item.GetHashed());
    if (!definition.Null) {
      for (const NDefFileNode& title : definition.Children) {
        if (title.Name != n.title) continue;
        const NString* key = title.Keys(n.text);
        if (!key) continue;
        line = ResolveTitle(title.GetKeyValue(n.section).GetHashed(), key->GetHashed());
      }
    }
    text += "\n";
    text += line;
  }

  NDefFileNode dialog;
  dialog.Name = n.dialog;
  dialog.SetKeyValue(n.text, text);
  dialog.SetKeyValue(n.noLoc, "true");
  return provider->BuildTree_Rec(dialog, parent);
}

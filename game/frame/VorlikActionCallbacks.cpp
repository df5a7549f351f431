#include "game/frame/VorlikActionCallbacks.h"

#include "engine/entity/NEntity.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NLogicCore.h"
#include "game/items/EquipmentComponent.h"
#include "game/items/LootComponent.h"

NUtilMap<VorlikActionCallbacks::Handler, NHashedString> VorlikActionCallbacks::TagMap;

void VorlikActionCallbacks::TryInitMap() {
  if (TagMap.size() != 0) return;
  TagMap[NHashedString("equip")] = &Act_Equip;
  TagMap[NHashedString("droploot")] = &Act_DropLoot;
}

bool VorlikActionCallbacks::ExtendedAction(const NHashedString& name, const NUtilVector<NString>& words,
                                           NHandle self, NHandle other) {
  TryInitMap();
  const Handler* handler = TagMap(name);
  if (!handler || !*handler) return false;
  (*handler)(words, self, other);
  return true;
}

void VorlikActionCallbacks::Act_Equip(NUtilVector<NString> const& words, NHandle self, NHandle other) {
  if (words.size() < 4) return;
  EquipmentComponent* equipment = NLogicCore::ResolveFromToken<EquipmentComponent>(words[1], self, other);
  if (!equipment) return;
  GenericData item;
  NLogicCore::GetDataFromLiteralOrVariable(self, other, words[3], item);
  equipment->Equip(words[2].GetHashed(), item.GetString());
}

void VorlikActionCallbacks::Act_DropLoot(NUtilVector<NString> const& /*words*/, NHandle self, NHandle /*other*/) {
  if (LootComponent* loot = Resolve<LootComponent>(static_cast<NRTTIBase*>(self))) loot->DropLoot(nullptr);
}

#include "engine/present2d/NLightComponent.h"

#include "engine/app/NBaseGame.h"

NLightMgr* NLightComponent::FindLightManager() {
  static const NHashedString name("Light Manager");
  // Looked up without adding an empty entry, and without making a game
  // object where there is none.
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  return game ? Cast<NLightMgr>(game->GetPersistentEntity(name)) : nullptr;
}

NLightComponent::NLightComponent() {
  if (NLightMgr* manager = FindLightManager()) manager->lights.pushUniqueElement(this);
}

NLightComponent::~NLightComponent() {
  if (NLightMgr* manager = FindLightManager()) manager->lights.eraseElement(this);
}

NHashedString NLightComponent::GetSerialDataTag() {
  static const NHashedString tag("Light");
  return tag;
}

void NLightComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

#include "game/frame/VorlikGame.h"

#include "engine/app/NStartup.h"
#include "engine/core/NText.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/ui/NLocMgr.h"
#include "game/actors/ActorComponents.h"
#include "game/actors/DamageComponent.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/player/PlayerComponents.h"

VorlikGame* VorlikGame::GetInstance() {
  // Made whatever the quit flag says: the program entry asks exactly once.
  if (!NCore::Instance) NCore::Instance = new VorlikGame;
  return dynamic_cast<VorlikGame*>(NCore::Instance);
}

void VorlikGame::preinit() {
  NBaseGame::preinit();
  // A failed start registered none of the engine's handlers, and the run
  // ends here; the game's must not stand first on a chain.
  if (!NStartup::Succeeded) return;
  NEntityFactory::AddEntityCreationCallback(&VorlikEntityCreationCallbacks::ExtendedEntityCreation);
  NDefinitionApplicator::AddCreationCallback(&VorlikCreationCallbacks::ExtendedCreation);
  ActorComponents::Register();
  PlayerComponents::Register();
  // The game's damage rules are the one modifier of every damage call.
  NHealthInterface::dModifyDamage.functions.pushUniqueElement(&VorlikDamageModifiers::ModifyDamage);
}

NString VorlikGame::ResolveLocSource(const char* file, NHashedString section, NHashedString key) {
  return ResolveLocSource(KernelPrefix, CampaignPrefix, file, section, key);
}

NString VorlikGame::ResolveLocSource(NString const& kernelPrefix, NString const& campaignPrefix,
                                     const char* file, NHashedString section, NHashedString key) {
  NLocMgr* loc = NLocMgr::GetInstance();
  for (const NString* prefix : {&kernelPrefix, &campaignPrefix}) {
    const NHashedString prefixed = (*prefix + file).GetHashed();
    bool localised = false;
    if (loc->HasString(prefixed, section, key, localised)) return loc->GetString(prefixed, section, key);
  }
  const char* sectionText = section.getString();
  const char* keyText = key.getString();
  return NString(Text("[Unable to resolve string %s.%s.%s.]", file ? file : "",
                      sectionText ? sectionText : "", keyText ? keyText : ""));
}

void VorlikGame::OnSetScreenRes() {
  SetViewports();
  ScreenWidth = 256;
  HalfScreenWidth = 128;
  InvHalfScreenWidth = 0.0078125f;
}

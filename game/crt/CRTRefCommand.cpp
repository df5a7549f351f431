// The game's console command that belongs to the picture: "crtref".
#include "engine/core/NCore.h"
#include "game/crt/CRTRef.h"
#include "game/frame/VorlikGame.h"

// Inverts the reference picture's visibility; without the picture (assets
// not made, or gone) it does nothing.
void VorlikGame::CC_CRTRef(NUtilVector<char*>& /*args*/, void* /*context*/) {
  VorlikGame* game = VorlikGame::Running();
  NEntity* entity = game ? game->GetPersistentEntity(CRTRef::PersistentName()) : nullptr;
  CRTRef* reference = entity && entity->IsA(CRTRef::StaticGetClassName()) ? static_cast<CRTRef*>(entity) : nullptr;
  if (NRenderableInterface* quad = reference ? reference->GetQuad() : nullptr) quad->visible = !quad->visible;
}

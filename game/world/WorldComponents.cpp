#include "game/world/WorldComponents.h"

#include "engine/app/NStartup.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikGame.h"
#include "game/world/CampaignWorldInterface.h"
#include "game/world/DynEntRecComponent.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldMesh.h"

namespace {

using WorldClasses = VorlikCreationCallbacks::Classes<WorldComponent, DynEntRecComponent>;

WorldComponent* Location() {
  VorlikGame* game = VorlikGame::GetInstance();
  return game ? game->GetWorldComponent() : nullptr;
}

// Campaign selection and map loading reach the world component through this.
class CampaignWorld : public CampaignWorldInterface {
 public:
  bool HasWorldComponent() override { return Location() != nullptr; }
  NHashedString GetCurrentCampaign() override {
    WorldComponent* location = Location();
    return location ? location->CurrentLoc.Campaign : NHashedString();
  }
  void SetPendingMapRoom(NHashedString map, POINT room) override {
    if (WorldComponent* location = Location()) {
      location->NextLoc.Map = map;
      location->NextLoc.Room = room;
    }
  }
  void CommitPending(const char* reason, uint32_t flags) override {
    if (WorldComponent* location = Location())
      location->CommitPending(NString(reason), LoadFlags(uint16_t(flags & 0xFFFF)));
  }
};

CampaignWorld gCampaignWorld;

POINT CurrentRoom() {
  WorldComponent* location = Location();
  return location ? location->CurrentLoc.Room : POINT();
}

}  // namespace

void WorldComponents::Register() {
  WorldClasses::Register();
  CampaignWorldInterface::SetInstance(&gCampaignWorld);
  WorldMesh::CurrentRoomSource = &CurrentRoom;
  NShutdown::AddRelease(&WorldComponents::Withdraw);
}

void WorldComponents::Withdraw() {
  WorldClasses::Withdraw();
  if (CampaignWorldInterface::Instance == &gCampaignWorld) CampaignWorldInterface::SetInstance(nullptr);
  if (WorldMesh::CurrentRoomSource == &CurrentRoom) WorldMesh::CurrentRoomSource = nullptr;
}

/*
 * Answers the transition code by forwarding each request to the running game. Calls go through
 * Get(), which prefers a registered instance and otherwise uses one file-local object. That object
 * keeps no pointer to a game or player: it looks them up again on every call, so a replaced game
 * or player needs no notice here. Where the game, player or component is missing, the answer is
 * null, a zero vector or no action.
 */
#include "game/world/TransitionGameInterface.h"

#include "engine/app/NConfigFile.h"
#include "engine/entity/NEntity.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NSubPalMgr.h"
#include "game/actors/Cam2DComponent.h"
#include "game/crt/VorResolutionSensitive.h"
#include "game/frame/VorlikGame.h"
#include "game/player/PlayerBase.h"

TransitionGameInterface* TransitionGameInterface::Instance = nullptr;

namespace {

class RunningGame : public TransitionGameInterface {
 public:
  NEntity* GetPlayer() override {
    VorlikGame* game = VorlikGame::Running();
    return game ? Cast<NEntity>(static_cast<NRTTIBase*>(game->GetPlayerHandle())) : nullptr;
  }
  NVec3 GetAltCameraPosition(NEntity* player, NVec3 const& shift, POINT direction) override {
    Cam2DComponent* cam = player ? player->GetComponent<Cam2DComponent>() : nullptr;
    return cam ? cam->GetAltCameraPositionForTransition(shift, direction) : NVec3();
  }
  NVec3 GetCameraPosition(NEntity* player) override {
    Cam2DComponent* cam = player ? player->GetComponent<Cam2DComponent>() : nullptr;
    return cam ? cam->GetCameraPositionForTransitionEnd() : NVec3();
  }
  NVec3 GetDeltaToNearestAxis(NEntity* player, NVec3 const& position, bool useStoredPosition,
                              int32_t type) override {
    // The step is PlayerBase's own, so an entity of another class gets a zero vector, the same
    // answer as a step of no length.
    PlayerBase* base = Cast<PlayerBase>(player);
    return base ? base->GetDeltaToNearestAxis(position, useStoredPosition, type) : NVec3();
  }
  NCamera* GetMainCamera() override {
    VorlikGame* game = VorlikGame::Running();
    return game ? game->DefaultGameCamera.get() : nullptr;
  }
  NCamera* GetOutgoingCamera() override {
    VorlikGame* game = VorlikGame::Running();
    return game ? game->SecondGameCamera.get() : nullptr;
  }
  float GetTransitionSpeed() override {
    const NConfigFile* config = NConfigFile::GetInstance();
    // The key is built once, on the first call, but the value is read on every call, so a changed
    // setting counts from the next call on.
    static const NHashedString key("TransitionSpeed");
    if (!config->HasVariable(gNullStr, key)) return 1.0f;
    return config->GetVariableValue_Float(gNullStr, key);
  }
  void PrimaryRoomLoad(NString const& map, POINT room, NHashedString entrance, uint32_t flags) override {
    if (VorlikGame* game = VorlikGame::Running()) game->PrimaryRoomLoad(map, room, entrance, flags);
  }
  void SetFadePct(float fraction) override { NSubPalMgr::GetInstance()->SetFadePct(fraction); }
  void EndCycleMeshes() override {
    if (VorlikGame* game = VorlikGame::Running()) game->EndCycleMeshes();
  }
  void CreatePendingEntities(bool deferSpawns) override {
    if (VorlikGame* game = VorlikGame::Running()) game->CreatePendingEntities(deferSpawns);
  }
};

RunningGame gRunningGame;

}  // namespace

// The choice is made at each call, so registering or clearing an instance takes effect at once. A
// reference kept from an earlier call still points to the former choice.
TransitionGameInterface& TransitionGameInterface::Get() { return Instance ? *Instance : gRunningGame; }

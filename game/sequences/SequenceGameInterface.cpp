#include "game/sequences/SequenceGameInterface.h"

#include "engine/app/NBaseGame.h"
#include "game/frame/VorlikGame.h"

SequenceGameInterface* SequenceGameInterface::Instance = nullptr;

namespace {

NBaseGame* Game() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

}  // namespace

NHandle SequenceGameInterface::GetPlayerHandle() {
  NBaseGame* game = Game();
  return game ? game->GetPlayerHandle() : NHandle();
}

NFont* SequenceGameInterface::GetInGameFont() {
  NBaseGame* game = Game();
  return game ? game->GetDefaultInGameFont() : nullptr;
}

NGameMenu* SequenceGameInterface::NewTitleScreenMenu() {
  NBaseGame* game = Game();
  return game ? game->GetTitleScreenMenu(false) : nullptr;
}

void SequenceGameInterface::ClearDynamicEntities() {
  if (NBaseGame* game = Game()) game->ClearDynamicEntities(false);
}

void SequenceGameInterface::ResetGame(bool destroyPlayer) {
  if (NBaseGame* game = Game()) game->ResetGame(destroyPlayer);
}

NPlayerProfile SequenceGameInterface::GetCurrentProfile() {
  VorlikGame* game = VorlikGame::Running();
  return game ? NPlayerProfile(game->ProfileName) : NPlayerProfile();
}

void SequenceGameInterface::RerollFixedTimeSeed(bool step) {
  if (NBaseGame* game = Game()) game->RerollFixedTimeSeed(step);
}

void SequenceGameInterface::DestroySessionEntity() {
  if (VorlikGame* game = VorlikGame::Running()) game->DestroySessionEntity();
}

void SequenceGameInterface::DestroyWorldLootEntity() {
  if (VorlikGame* game = VorlikGame::Running()) game->DestroyWorldLootEntity();
}

void SequenceGameInterface::PrimaryRoomLoad(NString const& map, POINT room, NHashedString entrance,
                                            uint32_t flags) {
  if (VorlikGame* game = VorlikGame::Running()) game->PrimaryRoomLoad(map, room, entrance, flags);
}

void SequenceGameInterface::EndCycleMeshes() {
  if (VorlikGame* game = VorlikGame::Running()) game->EndCycleMeshes();
}

bool SequenceGameInterface::GetBothSaves(const NPlayerProfile& profile, NHashedString& gameOver,
                                         NHashedString& death) {
  return VorlikGame::GetBothSaves(profile, gameOver, death);
}

SequenceGameInterface& SequenceGameInterface::Get() {
  static SequenceGameInterface neutral;
  return Instance ? *Instance : neutral;
}

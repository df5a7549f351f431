#include "game/sequences/SequenceGameInterface.h"

#include "engine/app/NBaseGame.h"
#include "engine/entity/NSerialResource.h"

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

bool SequenceGameInterface::GetBothSaves(const NPlayerProfile& profile, NHashedString& gameOver,
                                         NHashedString& death) {
  static const NHashedString kGameOver("checkpoint_gameover"), kDeath("checkpoint_death");
  NSerialResource* saves = NSerialResource::GetInstance();
  const NSavedGame save = saves->GetSavedGame(profile, NHashedString("defaultsave"));
  const bool hasGameOver = saves->HasDataSet(profile, save, kGameOver);
  const bool hasDeath = saves->HasDataSet(profile, save, kDeath);
  if (hasGameOver) gameOver = kGameOver;
  if (hasDeath) death = kDeath;
  return hasGameOver && hasDeath;
}

SequenceGameInterface& SequenceGameInterface::Get() {
  static SequenceGameInterface neutral;
  return Instance ? *Instance : neutral;
}

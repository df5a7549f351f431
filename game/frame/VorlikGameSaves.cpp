#include "engine/entity/NSerialResource.h"
#include "game/frame/VorlikGame.h"

bool VorlikGame::GetBothSaves(const NPlayerProfile& profile, NHashedString& gameOver, NHashedString& death) {
  static const NHashedString kGameOver("checkpoint_gameover"), kDeath("checkpoint_death");
  NSerialResource* saves = NSerialResource::GetInstance();
  // Answered from the file on disk, so a slot shows what a restart would find.
  const NSavedGame save = saves->GetSavedGame(profile, NHashedString("defaultsave"));
  const bool hasGameOver = saves->HasDataSet(profile, save, kGameOver);
  const bool hasDeath = saves->HasDataSet(profile, save, kDeath);
  if (hasGameOver) gameOver = kGameOver;
  if (hasDeath) death = kDeath;
  return hasGameOver && hasDeath;
}

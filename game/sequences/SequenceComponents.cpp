#include "game/sequences/SequenceComponents.h"

#include "engine/app/NStartup.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/VorlikTitleScreenMenu.h"
#include "game/player/PlayerGameInterface.h"
#include "game/sequences/AttractMode.h"
#include "game/sequences/StagingSequences.h"

namespace {

// The player's death handler gets "Death and Dying". The game's
// synthesizer is not in yet: tunes are skipped, as with nothing registered.
class SequencePlayerHooks : public PlayerGameInterface {
 public:
  void StopTune(NHashedString) override {}
  void PlayTune(const char*, NHashedString, int) override {}
  NSubroutine* NewDeathStaging(NHandle player) override { return new Staging_Death(player); }
};

SequencePlayerHooks gHooks;

NSubroutine* NewTitleCard(bool freshStart, float playTime) { return new Staging_LevelTitleCard(freshStart, playTime); }

}  // namespace

void SequenceComponents::Register() {
  if (!PlayerGameInterface::Instance) PlayerGameInterface::SetInstance(&gHooks);
  VorlikGameFactories::NewLevelTitleCard = &NewTitleCard;
  VorlikTitleScreenMenu::StartAttractMode = &AttractMode::Start;
  NShutdown::AddRelease(&SequenceComponents::Withdraw);
}

void SequenceComponents::Withdraw() {
  if (PlayerGameInterface::Instance == &gHooks) PlayerGameInterface::SetInstance(nullptr);
  if (VorlikGameFactories::NewLevelTitleCard == &NewTitleCard) VorlikGameFactories::NewLevelTitleCard = nullptr;
  if (VorlikTitleScreenMenu::StartAttractMode == &AttractMode::Start) VorlikTitleScreenMenu::StartAttractMode = nullptr;
}

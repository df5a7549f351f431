/*
 * Connects the player code, the game's factories and the title screen to the staged sequences
 * through one interface pointer and two function pointers. Register fills them and queues Withdraw
 * for shut-down, which takes back what is still ours.
 */
#include "game/sequences/SequenceComponents.h"

#include "engine/app/NStartup.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/VorlikTitleScreenMenu.h"
#include "game/player/PlayerGameInterface.h"
#include "game/sequences/AttractMode.h"
#include "game/sequences/StagingSequences.h"

namespace {

// The player's death handler gets the game's synthesizer for its fanfare and
// "Death and Dying". Without a synthesizer the tunes are skipped.
class SequencePlayerHooks : public PlayerGameInterface {
 public:
  void StopTune(NHashedString name) override {
    VorlikGame* game = VorlikGame::Running();
    if (NStreamingAudio_NMS* synth = game ? game->GetSynth() : nullptr) synth->StopTune(name);
  }
  // Goes through the game rather than the synthesizer; a null file is dropped before a string is
  // built from it.
  void PlayTune(const char* file, NHashedString name, int usage) override {
    VorlikGame* game = VorlikGame::Running();
    if (game && file) game->PlayTuneFile(NString(file), name, usage);
  }
  NSubroutine* NewDeathStaging(NHandle player) override { return new Staging_Death(player); }
};

// Static storage keeps the registered pointer valid until Withdraw, which also recognises our
// registration by this address.
SequencePlayerHooks gHooks;

NSubroutine* NewTitleCard(bool freshStart, float playTime) { return new Staging_LevelTitleCard(freshStart, playTime); }

}  // namespace

void SequenceComponents::Register() {
  if (!PlayerGameInterface::Instance) PlayerGameInterface::SetInstance(&gHooks);
  VorlikGameFactories::NewLevelTitleCard = &NewTitleCard;
  VorlikTitleScreenMenu::StartAttractMode = &AttractMode::Start;
  NShutdown::AddRelease(&SequenceComponents::Withdraw);
}

// Each pointer is compared before it is cleared, so a hook that someone else installed after
// Register stays in place.
void SequenceComponents::Withdraw() {
  if (PlayerGameInterface::Instance == &gHooks) PlayerGameInterface::SetInstance(nullptr);
  if (VorlikGameFactories::NewLevelTitleCard == &NewTitleCard) VorlikGameFactories::NewLevelTitleCard = nullptr;
  if (VorlikTitleScreenMenu::StartAttractMode == &AttractMode::Start) VorlikTitleScreenMenu::StartAttractMode = nullptr;
}

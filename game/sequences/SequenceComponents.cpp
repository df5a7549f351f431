#include "game/sequences/SequenceComponents.h"

#include "engine/app/NStartup.h"
#include "engine/audio/NM2Tune.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/core/NLogger.h"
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
  void PlayTune(const char* file, NHashedString name, int usage) override {
    VorlikGame* game = VorlikGame::Running();
    NStreamingAudio_NMS* synth = game ? game->GetSynth() : nullptr;
    if (!synth || !file) return;
    const NString path = game->ResolveSource(NString(file));
    if (!path.text || path.length <= 0) {
      NLog("SequenceComponents: no tune \"%s\" found", file);
      return;
    }
    // An unknown usage plays unscaled rather than at a volume nobody set.
    const NMSTuneUsage kind = usage >= NMSTU_None && usage <= NMSTU_Sound ? NMSTuneUsage(usage) : NMSTU_None;
    synth->PlayTune(NM2Tune(path.text), name, kind);
  }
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

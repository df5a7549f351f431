// What the title screen, the intro and a new game expect of the game: a
// title that keeps nothing of a game in progress and plays its theme, and a
// new game that starts without an earlier game's dynamic entities.
#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NM2Tune.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/present2d/NCamera.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderer.h"
#include "game/crt/VorResolutionSensitive.h"
#include "game/frame/VorlikGame.h"
#include "game/world/DynEntRecComponent.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldEntity.h"
#include "game/world/WorldSmallComponents.h"

namespace {

const NHashedString& TitleThemeName() {
  static const NHashedString name("TitleThemeTune");
  return name;
}

NStreamingAudio_NMS* TitleSynth(NAudioInterface* sound) {
  return sound ? dynamic_cast<NStreamingAudio_NMS*>(sound->GetStreamingSound()) : nullptr;
}

}  // namespace

void VorlikGame::OnTitleScreenOpened(NGameMenu* menu) {
  NBaseGame::OnTitleScreenOpened(menu);
  CheckpointsReached.clear();
  PostIntro();
  World.ClearMapData();
  if (WorldComponent* location = StaticWorldEntity ? StaticWorldEntity->GetComponent<WorldComponent>() : nullptr)
    location->Clear();
  ToggleGameAssetVisibility(false);
  ClearDynamicEntities(false);
  DestroySessionEntity();
  DestroyWorldLootEntity();
  // No group value may survive into the next game.
  if (GroupManagerEntity) GroupManagerEntity->Clear();
  NSubroutineMgr::GetInstance()->FinishAllSubroutines(false);
  // The room music and every other tune stop before the theme starts. A
  // theme already playing (the title opened again) goes on where it is
  // rather than starting over.
  if (NStreamingAudio_NMS* synth = TitleSynth(SynthSound)) {
    if (!synth->IsTunePlaying(TitleThemeName())) {
      synth->ClearTunes();
    } else {
      NUtilVector<NM2Tune_Playing> playing;
      synth->GetTunesPlaying(playing);
      for (const NM2Tune_Playing& tune : playing)
        if (tune.Name != TitleThemeName() && tune.Name != gNullStr) synth->StopTune(tune.Name);
    }
  }
  PlayTitleTheme();
  if (NCamera* engineCamera = GetCamera()) {
    engineCamera->setPos(NVec3(-2.35f, 0.0f, 0.0f));
    engineCamera->setForward(NVec3(1.0f, 0.0f, 0.0f));
    OnSetFOV();
  }
  ResetGameCameras();
  if (NRenderer* renderer = NRenderer::Instance) {
    static const NHashedString kLayerClear("World Layer 0 Clear");
    if (auto* clear = renderer->GetRenderPass<NRenderPass_Clear>(kLayerClear)) clear->color = NColor8(0, 0, 0, 0);
  }
  ProfileName = NHashedString("etc");
}

bool VorlikGame::OnNewGameStart() {
  // Unlike the engine's, the dynamic entities stay hidden: the new game's
  // own start shows what it builds.
  if (DynEntRecComponent* records = StaticWorldEntity ? StaticWorldEntity->GetComponent<DynEntRecComponent>() : nullptr)
    records->ClearRecords();
  if (WipeQuad) WipeQuad->visible = false;
  if (TunerBackMesh) TunerBackMesh->visible = false;
  if (TunerBallMesh) TunerBallMesh->visible = false;
  return false;
}

void VorlikGame::PlayTitleTheme() {
  NStreamingAudio_NMS* synth = TitleSynth(SynthSound);
  if (!synth || synth->IsTunePlaying(TitleThemeName())) return;
  // Read as named: the theme is the game's own, never a campaign's.
  synth->PlayTune(NM2Tune("theme.nm2"), TitleThemeName(), NMSTU_Music);
}

void VorlikGame::StopTitleTheme() {
  NStreamingAudio_NMS* synth = TitleSynth(SynthSound);
  if (synth && synth->IsTunePlaying(TitleThemeName())) synth->StopTune(TitleThemeName());
}

// Runs the engine's base game on its own: the window opens, frames run until
// the window is closed (or the program is asked to quit), and every service
// is shut down in order. Used while the game itself does not exist yet. The
// renderer draws the engine's render path with the default title picture
// and a chime plays through the audio device at start; "Menus" "Accept"
// (Return, keypad Enter, a pad's A or Start) hides and shows the picture,
// and "General" "Pause" (Escape, a pad's Start) pauses and resumes.

#include <cstdio>
#include <memory>

#include "engine/app/NBaseGame.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NAudioServices.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NInputServices.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NLogicServices.h"
#include "engine/renderer/NDefaultTitleScreenMaterial.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NPrimGen.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NRendererServices.h"
#include "engine/ui/NUIServices.h"

namespace {

class DemoGame : public NBaseGame {
 public:
  void PreLoadEngineAssets() override {
    NBaseGame::PreLoadEngineAssets();
    NRenderer* r = NRenderer::Instance;
    if (!r) return;
    // Nothing copies the pre-HUD and final targets to the window yet, so
    // draw straight to it, as the high-performance path does.
    for (NHashedString setter : {GetPreHUDRTSetterName(), GetFinalRTSetterName(), GetActualRTSetterName()})
      if (auto* pass = r->GetRenderPass<NRenderPass_SetTarget>(setter)) pass->target = nullptr;
    for (NHashedString copy : {GetPreHUDPassName(), GetFinalPassName()})
      if (auto* pass = r->GetRenderPass<NRenderPassInterface>(copy)) pass->visible = false;

    // The title picture, as the default title menu shows it.
    titleMaterial = std::make_unique<NDefaultTitleScreenMaterial>();
    titleQuad = std::make_unique<NMesh>();
    NPrimGen::CreateFullscreenQuad(*titleQuad, 0, 0, false);
    titleQuad->material = titleMaterial.get();
    r->AddRenderableToRenderGroup(titleQuad.get(), GetDefaultTitleScreenGroupName());
  }

  void postinit() override {
    NBaseGame::postinit();
    static const NHashedString chime("Chime");
    NAudioMgr* audio = NAudioMgr::GetInstance();
    if (audio->LoadSound("Sounds\\Chime.wav", chime, GetAudioGroupSFX(), false)) audio->PlaySound(chime, false);
  }

  // Actions deferred during a game step run once it is done, as the game's
  // own step will run them.
  void update_game() override {
    NBaseGame::update_game();
    NLogicCore::RunDeferredActions();
  }

  void update_engine() override {
    NBaseGame::update_engine();
    static const NHashedString menus("Menus"), accept("Accept"), general("General"), pause("Pause");
    NControlConfig* controls = NControlConfig::GetInstance();
    if (controls->IsDownEdge(menus, accept, 0.5f) && titleQuad) {
      titleQuad->visible = !titleQuad->visible;
      std::printf("Accept: title picture %s\n", titleQuad->visible ? "shown" : "hidden");
    }
    if (controls->IsDownEdge(general, pause, 0.5f)) {
      paused = !paused;
      PauseGame(paused);
      std::printf("Pause: game %s\n", paused ? "paused" : "resumed");
    }
    std::fflush(stdout);
  }

  void deinit() override {
    titleQuad.reset();
    titleMaterial.reset();
    NBaseGame::deinit();
  }

 private:
  std::unique_ptr<NDefaultTitleScreenMaterial> titleMaterial;
  std::unique_ptr<NMesh> titleQuad;
  bool paused = false;
};

}  // namespace

int main(int, char**) {
  NRendererServices::Install();
  NInputServices::Install();
  NLogicServices::Install();
  NUIServices::Install();
  NAudioServices::Install();
  NBaseGame* game = new DemoGame;
  NCore::Instance = game;
  const int result = game->run(nullptr, nullptr, "", 1);
  delete game;
  NCore::Instance = nullptr;
  // Only a failed start reports a failure.
  return result;
}

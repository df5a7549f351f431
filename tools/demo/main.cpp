// Runs the engine's base game on its own: the window opens, frames run until
// the window is closed (or the program is asked to quit), and every service
// is shut down in order. Used while the game itself does not exist yet. The
// renderer draws the engine's render path with the default title picture.

#include <memory>

#include "engine/app/NBaseGame.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NLogicServices.h"
#include "engine/present2d/NPresentationServices.h"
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

    // The title picture, as the default title menu shows it.
    titleMaterial = std::make_unique<NDefaultTitleScreenMaterial>();
    titleQuad = std::make_unique<NMesh>();
    NPrimGen::CreateFullscreenQuad(*titleQuad, 0, 0, false);
    titleQuad->material = titleMaterial.get();
    r->AddRenderableToRenderGroup(titleQuad.get(), GetDefaultTitleScreenGroupName());
  }

  // Actions deferred during a game step run once it is done, as the game's
  // own step will run them.
  void update_game() override {
    NBaseGame::update_game();
    NLogicCore::RunDeferredActions();
  }

  void deinit() override {
    titleQuad.reset();
    titleMaterial.reset();
    NBaseGame::deinit();
  }

 private:
  std::unique_ptr<NDefaultTitleScreenMaterial> titleMaterial;
  std::unique_ptr<NMesh> titleQuad;
};

}  // namespace

int main(int, char**) {
  NRendererServices::Install();
  NLogicServices::Install();
  NPresentationServices::Install();
  NUIServices::Install();
  NBaseGame* game = new DemoGame;
  NCore::Instance = game;
  const int result = game->run(nullptr, nullptr, "", 1);
  delete game;
  NCore::Instance = nullptr;
  // Only a failed start reports a failure.
  return result;
}

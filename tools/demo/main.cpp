// Runs the engine's base game on its own: the window opens, frames run until
// the window is closed (or the program is asked to quit), and every service
// is shut down in order. Used while the game itself does not exist yet. The
// renderer draws the engine's render path, through the pre-HUD and final
// passes, with the test creature below the title picture, blinking and
// hopping in turns of three seconds of game time and recoloured through a
// new sub-palette every second, the default title picture over it, and a chime
// plays through the audio device at start; "Menus" "Accept" (Return, keypad
// Enter, a pad's A or Start) hides and shows the picture, and "General"
// "Pause" (Escape, a pad's Start) pauses and resumes.

#include <cstdio>
#include <memory>

#include "tools/demo/DemoGame.h"
#include "engine/app/NBaseGame.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NAudioServices.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NInputServices.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NLogicServices.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NPresentationServices.h"
#include "engine/present2d/NSprite.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NDefaultTitleScreenMaterial.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NPrimGen.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NRendererServices.h"
#include "engine/ui/NUIServices.h"

namespace {

NHashedString H(const char* text) { return NHashedString(text); }

// The demo's sub-palettes: three master-palette colours each, by column and row.
struct DemoSubpalette {
  const char* name;
  int slots[3][2];
};
const DemoSubpalette kSubpalettes[] = {{"Ember", {{3, 3}, {2, 2}, {1, 0}}},
                                       {"Frost", {{8, 3}, {9, 2}, {10, 0}}},
                                       {"Moss", {{5, 3}, {6, 1}, {6, 0}}},
                                       {"Dusk", {{12, 3}, {11, 2}, {11, 0}}}};
constexpr int kSubpaletteCount = int(sizeof kSubpalettes / sizeof kSubpalettes[0]);

// An atlas image and its definition, as a campaign would ship them.
void UploadDemoAtlas() {
  NSubPalMgr* palette = NSubPalMgr::GetInstance();
  NImage atlas;
  if (!atlas.init(3 * kSubpaletteCount, 1, 3, -1)) return;
  NDefFileNode root, list;
  list.Name = H("Subpalettes");
  for (int i = 0; i < kSubpaletteCount; ++i) {
    for (int slot = 0; slot < 3; ++slot) {
      const int* at = kSubpalettes[i].slots[slot];
      atlas.setPixel(3 * i + slot, 0, palette->byteColors[at[1] * NSubPalMgr::kColumns + at[0]]);
    }
    NDefFileNode entry;
    entry.Name = H("Subpalette");
    entry.SetKeyValue(H("Name"), kSubpalettes[i].name);
    entry.SetKeyValue(H("X"), 3 * i);
    entry.SetKeyValue(H("Y"), 0);
    list.AddChild(entry);
  }
  root.AddChild(list);
  NSpriteComponent::UploadSubPalAtlas(root, atlas);
}

class DemoGame : public NBaseGame {
 public:
  NRenderable* GetSpriteRenderableTemplate() override { return spriteQuad.get(); }
  NMaterial* GetSpriteRenderableMaterial() override { return spriteMaterial.get(); }

  void PreLoadEngineAssets() override {
    NBaseGame::PreLoadEngineAssets();
    NRenderer* r = NRenderer::Instance;
    if (!r) return;

    // The quad every sprite's frame is drawn on.
    spriteQuad = std::make_unique<NMesh>();
    NSprite::CreateQuadTemplate(*spriteQuad);
    spriteMaterial = std::make_unique<NMaterial>();
    spriteMaterial->SetDefaultTechnique(r->loadShader("Effects/Sprite.fxo", H("Demo Sprite")), H("SpriteTech"));
    UploadDemoAtlas();

    // The title picture, as the default title menu shows it.
    titleMaterial = std::make_unique<NDefaultTitleScreenMaterial>();
    titleQuad = std::make_unique<NMesh>();
    NPrimGen::CreateFullscreenQuad(*titleQuad, 0, 0, false);
    titleQuad->material = titleMaterial.get();
    r->AddRenderableToRenderGroup(titleQuad.get(), GetDefaultTitleScreenGroupName());
  }

  // The creature is a persistent entity: starting the game clears only the
  // dynamic ones.
  void postinit() override {
    NBaseGame::postinit();
    if (NEntity* creature = NEntityFactory::BuildEntity(H("Entities/Creature.ndd"), H("NEntity")))
      SetPersistentEntity(H("Creature"), creature);
    static const NHashedString chime("Chime");
    NAudioMgr* audio = NAudioMgr::GetInstance();
    if (audio->LoadSound("Sounds\\Chime.wav", chime, GetAudioGroupSFX(), false)) audio->PlaySound(chime, false);
  }

  // Actions deferred during a game step run once it is done, as the game's
  // own step will run them. The creature stays below the title picture;
  // it hops for three seconds of game time out of six and takes the next
  // sub-palette every second.
  void update_game() override {
    NBaseGame::update_game();
    NLogicCore::RunDeferredActions();
    NEntity* creature = GetPersistentEntity(H("Creature"));
    if (!creature) return;
    if (NSpatialComponent* spatial = creature->GetComponent<NSpatialComponent>()) {
      spatial->Game_Curr.Position.x = float(screenWidth) / 2.0f;
      spatial->Game_Curr.Position.y = float(screenHeight) * 0.75f;
    }
    static const NHashedString hop("Hop");
    const bool hopping = int(gameTime) / 3 % 2 == 1;
    NAnimComponent* anim = creature->GetComponent<NAnimComponent>();
    if (anim && hopping != anim->IsPlayingSequence(hop, false)) {
      if (hopping)
        anim->Play(hop, true);
      else
        anim->Stop(hop, true);
    }
    const int shown = int(gameTime) % kSubpaletteCount;
    if (shown == shownSubpalette) return;
    shownSubpalette = shown;
    if (NSpriteComponent* sprite = creature->GetComponent<NSpriteComponent>()) {
      sprite->subpaletteName = H(kSubpalettes[shown].name);
      sprite->TrySubpaletteLookup();
    }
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
    // The entities go first (with their sprites), then what they were drawn with.
    ClearPersistentEntities(false);
    spriteMaterial.reset();
    if (NRenderer::Instance) NRenderer::Instance->unloadShader(H("Demo Sprite"));
    spriteQuad.reset();
    NBaseGame::deinit();
  }

 private:
  std::unique_ptr<NMesh> spriteQuad;
  std::unique_ptr<NMaterial> spriteMaterial;
  int shownSubpalette = -1;
  std::unique_ptr<NDefaultTitleScreenMaterial> titleMaterial;
  std::unique_ptr<NMesh> titleQuad;
  bool paused = false;
};

}  // namespace

void InstallDemoServices() {
  NRendererServices::Install();
  NInputServices::Install();
  NPhysicsServices::Install();
  NLogicServices::Install();
  NPresentationServices::Install();
  NUIServices::Install();
  NAudioServices::Install();
}

NBaseGame* NewDemoGame() { return new DemoGame; }

#ifndef TROV_DEMO_LIBRARY
int main(int, char**) {
  InstallDemoServices();
  NBaseGame* game = NewDemoGame();
  NCore::Instance = game;
  const int result = game->run(nullptr, nullptr, "", 1);
  delete game;
  NCore::Instance = nullptr;
  // Only a failed start reports a failure.
  return result;
}
#endif

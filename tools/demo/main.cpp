// Runs the engine's base game on its own: the window opens, frames run until
// the window is closed (or the program is asked to quit), and every service
// is shut down in order. Used while the game itself does not exist yet. The
// renderer draws the engine's render path, through the pre-HUD and final
// passes. The program starts with the engine's logo splash, then the
// engine's title screen, the default title picture fading in with New Game,
// Options and Exit (with "QuickStart: true" in Config.ini it starts in play). In play the test
// creature blinks and hops in turns of three seconds of game time and is
// recoloured through a new sub-palette every second, and a chime plays
// through the audio device at start. In play a line of HUD text names the
// key (or pad button) of "General" "Pause" (Escape, a pad's Start), which
// opens the engine's pause menu. In the menus the arrow keys or the pad move, Return
// accepts, Escape goes back. Options lead to the engine's settings menus:
// video (resolution, window mode, vertical sync), brightness and colour
// filters with the calibration picture, audio volumes, controls (bindings
// with the capture menu, mouse speed, joysticks and button pictures),
// language (with the export of the English texts) and the about screen.
// The pause menu's Title asks, then goes back to the title screen; the
// creature, a persistent entity, stays. Exit asks, then quits.
// The back-quote key opens the in-game console over it all, which runs the
// engine's console commands as they are typed ("version", "listconfig", "uitest" ...).

#include <cmath>
#include <memory>

#include "tools/demo/DemoGame.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NStartup.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/core/NStandardDescriptors.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/gameplay/NEngineServices.h"
#include "engine/input/NCachedControlString.h"
#include "engine/logic/NLogicCore.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NSprite.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NRenderer.h"
#include "engine/ui/NMenuMgr.h"

namespace {

NHashedString H(const char* text) { return NHashedString(text); }

// The sub-palettes the creature takes in turn, from the engine's atlas
// ("Subpalettes.ndd").
const char* const kSubpalettes[] = {"Ember", "Frost", "Moss", "Dusk"};
constexpr int kSubpaletteCount = int(sizeof kSubpalettes / sizeof kSubpalettes[0]);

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
    NSpriteComponent::LoadSubPalAtlas("Subpalettes.ndd");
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
    // The engine's logo splash, started by the base postinit, opens the
    // title screen when it ends; with a quick start it ends at once and the
    // title never shows.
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
      // Placed, not moved: with fixed steps (a recording or its playback)
      // drawing would otherwise slide it from where it was built.
      spatial->Init();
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
      sprite->subpaletteName = H(kSubpalettes[shown]);
      sprite->TrySubpaletteLookup();
    }
  }

  // The HUD lines at the foot of the screen, below the engine's overlays, in
  // play only (a menu's own buttons take the foot of the screen): what opens
  // the menu, in the key's name or the pad's button picture, and the pad's
  // buttons for the menus.
  void update_engine() override {
    NBaseGame::update_engine();
    NFont* font = GetDefaultFont();
    if (!font) return;
    static const NHashedString general("General"), pause("Pause");
    pauseControl.group = general;
    pauseControl.control = pause;
    pauseControl.bracketed = true;
    // Built again only when the key's name changes (a rebinding, another
    // device, another language), so steady frames allocate nothing.
    bool changed = false;
    const NString& key = pauseControl.GetString(&changed);
    if (changed || hudText.length == 0) hudText = NString("TROV demo. ") + key + " for the menu";
    if (hudPads.length == 0)
      hudPads = NString::ResolveMarkup(NString("Pads: <img>xbox:dp_up<img><img>xbox:dp_down<img> move, "
                                               "<img>xbox:a<img> accept, <img>xbox:b<img> back"));
    // Two lines at twice the font's size, kept with their shadows off the
    // picture's edges by its action-safe margin (3.5% of each side).
    const float line = 2.0f * float(font->GetLineHeight());
    const float shadow = 2.0f;
    const float left = std::ceil(float(screenWidth) * 0.035f);
    const float foot = float(screenHeight) - std::ceil(float(screenHeight) * 0.035f) - shadow;
    // The title screen and the menus take the pause key for themselves, and
    // the logo splash shows nothing but itself.
    const bool inPlay = (!NMenuMgr::Instance || NMenuMgr::Instance->Empty()) &&
                        !(NSubroutineMgr::Instance && NSubroutineMgr::Instance->IsBlockingInput());
    if (!inPlay) return;
    const NColor8 gold(248, 216, 120, 255), orange(228, 92, 16, 255);
    font->DrawShadowedText_Legacy(hudText.text, hudText.length, left, foot - 2 * line, 2, 2, gold, orange, true,
                                  0, 0, 1, shadow, shadow);
    // White, so the button pictures keep their own colours.
    const NColor8 white(255, 255, 255, 255);
    font->DrawShadowedText_Legacy(hudPads.text, hudPads.length, left, foot - line, 2, 2, white, white, false,
                                  0, 0, 1, shadow, shadow);
  }

  // Everything the engine's services fill; the program installs them all.
  void ListSeamSlots(NSeamReport& report) override { NEngineServices::ListSeamSlots(report); }

  void deinit() override {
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
  NCachedControlString pauseControl;
  NString hudText;
  NString hudPads;
};

}  // namespace

void InstallDemoServices() { NEngineServices::InstallAll(); }

NBaseGame* NewDemoGame() { return new DemoGame; }

#ifndef TROV_DEMO_LIBRARY
int main(int, char**) {
  OpenStandardDescriptors();
  InstallDemoServices();
  NShutdown::CheckLeaksBeforeSDLQuit();
  NBaseGame* game = NewDemoGame();
  NCore::Instance = game;
  const int result = game->run(nullptr, nullptr, "", 1);
  delete game;
  NCore::Instance = nullptr;
  // Only a failed start reports a failure.
  return result;
}
#endif

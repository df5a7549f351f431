// Runs the engine's base game on its own: the window opens, frames run until
// the window is closed (or the program is asked to quit), and every service
// is shut down in order. Used while the game itself does not exist yet. The
// renderer draws the engine's render path, through the pre-HUD and final
// passes, with the test creature below the title picture, blinking and
// hopping in turns of three seconds of game time and recoloured through a
// new sub-palette every second, the default title picture over it, and a chime
// plays through the audio device at start. A line of HUD text names the key
// (or pad button) of "General" "Pause" (Escape, a pad's Start), which opens
// a small menu: the arrow keys or the pad move through it, Return accepts,
// Escape leaves; it resumes the game, hides and shows the picture, runs the
// console command "uitest" (the engine's widget test menu: a text field, a
// "FOV" slider row and a free slider; Accept leaves it), or quits.
// The back-quote key opens the in-game console over it all, which runs the
// engine's console commands as they are typed ("version", "listconfig", "uitest" ...).

#include <memory>

#include "tools/demo/DemoGame.h"
#include "engine/app/NBaseGame.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NAudioServices.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/gameplay/NGameplayServices.h"
#include "engine/input/NCachedControlString.h"
#include "engine/input/NInputServices.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NLogicServices.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NPresentationServices.h"
#include "engine/present2d/NSprite.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NDefaultTitleScreenMaterial.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NPrimGen.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NRendererServices.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NUIServices.h"

namespace {

NHashedString H(const char* text) { return NHashedString(text); }

// The sub-palettes the creature takes in turn, from the engine's atlas
// ("Subpalettes.ndd").
const char* const kSubpalettes[] = {"Ember", "Frost", "Moss", "Dusk"};
constexpr int kSubpaletteCount = int(sizeof kSubpalettes / sizeof kSubpalettes[0]);

class DemoGame;

// The pause menu: a heading and three buttons in the engine's menu font,
// inside an underlay. The texts are the demo's own.
class DemoMenu : public NGameMenu {
 public:
  explicit DemoMenu(DemoGame& owner);
  void Handle(const EMenuMessage& message, void* parameter) override;
  // The first menu fades the backdrop in, the last one out.
  bool CanFadeBackgroundIn() override { return true; }
  bool CanFadeBackgroundOut() override { return true; }

 private:
  NMenuButton* Add(NMenuButton* widget, const char* name, const char* text, float y, float scale);
  NString PictureText() const;
  DemoGame& game;
};

class DemoGame : public NBaseGame {
 public:
  NGameMenu* GetPauseMenu() override { return new DemoMenu(*this); }
  bool TitleShown() const { return titleQuad && titleQuad->visible; }
  void ToggleTitle() {
    if (titleQuad) titleQuad->visible = !titleQuad->visible;
  }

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

    // The title picture, as the default title menu shows it.
    titleMaterial = std::make_unique<NDefaultTitleScreenMaterial>();
    titleQuad = std::make_unique<NMesh>();
    NPrimGen::CreateFullscreenQuad(*titleQuad, 0, 0, true);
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
      sprite->subpaletteName = H(kSubpalettes[shown]);
      sprite->TrySubpaletteLookup();
    }
  }

  // The HUD line: what opens the menu, in the key's name or the pad's
  // button picture, and the pad's buttons for the menus.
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
    const NColor8 gold(248, 216, 120, 255), orange(228, 92, 16, 255);
    font->DrawShadowedText_Legacy(hudText.text, hudText.length, 8, 8, 2, 2, gold, orange, true, 0, 0, 1, 2, 2);
    // White, so the button pictures keep their own colours.
    const NColor8 white(255, 255, 255, 255);
    font->DrawShadowedText_Legacy(hudPads.text, hudPads.length, 8, 28, 2, 2, white, white, false, 0, 0, 1, 2, 2);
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
  NCachedControlString pauseControl;
  NString hudText;
  NString hudPads;
};

DemoMenu::DemoMenu(DemoGame& owner) : game(owner) {
  // Below the title picture; scales of n / 7 draw the 8-pixel font in whole
  // pixels of n units.
  Add(new NMenuLabel(), "Heading", "Paused", 440, 6.0f / 7.0f);
  Add(new NMenuButton(), "Resume", "Resume", 520, 5.0f / 7.0f);
  Add(new NMenuButton(), "Picture", PictureText().text, 570, 5.0f / 7.0f);
  Add(new NMenuButton(), "Widgets", "Widget test", 620, 5.0f / 7.0f);
  Add(new NMenuButton(), "Quit", "Quit", 670, 5.0f / 7.0f);
  Select(1);
  AddEncompassingUnderlay(NVec2(kUnderlayMarginX, kUnderlayMarginY));
}

NMenuButton* DemoMenu::Add(NMenuButton* widget, const char* name, const char* text, float y, float scale) {
  widget->SetFont(game.GetDefaultMenuFont());
  widget->SetScale(scale);
  widget->SetText(NString(text));
  widget->SetLocation(Pin_Center, 512, y);
  widget->Name = NHashedString(name);
  AddButton(widget);
  return widget;
}

NString DemoMenu::PictureText() const {
  return NString(game.TitleShown() ? "Hide the picture" : "Show the picture");
}

void DemoMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  NMenuButton* chosen = Selected();
  if (message != MenuMsg_Accept || !chosen) return;
  if (chosen->Name == NHashedString("Resume")) {
    NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
  } else if (chosen->Name == NHashedString("Picture")) {
    game.ToggleTitle();
    chosen->SetText(PictureText());
  } else if (chosen->Name == NHashedString("Widgets")) {
    game.consoleCommand("uitest");
  } else if (chosen->Name == NHashedString("Quit")) {
    game.QuitGame();
  }
}

}  // namespace

void InstallDemoServices() {
  NRendererServices::Install();
  NInputServices::Install();
  NPhysicsServices::Install();
  NLogicServices::Install();
  NPresentationServices::Install();
  NUIServices::Install();
  NAudioServices::Install();
  NGameplayServices::Install();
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

#include "game/frame/VorlikGame.h"

#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_scancode.h>

#include <cmath>
#include <cstring>

#include "engine/app/NConfigFile.h"
#include "engine/app/NLocSetup.h"
#include "engine/app/NStartup.h"
#include "engine/core/NLogger.h"
#include "engine/core/NSeamCheck.h"
#include "engine/core/NStreamMgr.h"
#include "engine/core/NText.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NWander.h"
#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NInputHandler.h"
#include "engine/logic/NLogicCore.h"
#include "engine/present2d/NFont.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/renderer/NRenderPathApplicator.h"
#include "engine/ui/NDefaultOptionsMenu.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NPopupBackdrop.h"
#include "game/actors/ActorComponents.h"
#include "game/actors/DamageComponent.h"
#include "engine/present2d/NDepthBackdrop.h"
#include "engine/present2d/NDialogBackdrop.h"
#include "engine/present2d/NGlyphSetMgr.h"
#include "engine/present2d/NInterfaceAssets.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NShadowComponent.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NTexMgr.h"
#include "game/crt/CRTRef.h"
#include "game/crt/FrameMaterials.h"
#include "game/crt/GameFonts.h"
#include "game/crt/HUDComponent.h"
#include "game/crt/SpriteMaterials.h"
#include "game/crt/VorResolutionSensitive.h"
#include "game/crt/VorlikRenderPathHandlers.h"
#include "game/frame/VorlikActionCallbacks.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/frame/VorlikQueryCallbacks.h"
#include "game/frame/VorlikVersion.h"
#include "game/frame/SeedComponent.h"
#include "game/items/ItemComponents.h"
#include "game/menus/VorlikMenus.h"
#include "game/player/PlayerComponents.h"
#include "game/sequences/SequenceComponents.h"
#include "game/sequences/StartupSequences.h"
#include "game/world/WorldComponents.h"
#include "game/world/WorldEntity.h"
#include "game/world/WorldSmallComponents.h"

VorlikGame* VorlikGame::GetInstance() {
  // Made whatever the quit flag says: the program entry asks exactly once.
  if (!NCore::Instance) NCore::Instance = new VorlikGame;
  return VorlikGame::Running();
}

// Every factory once: the list defines them and names them to the seam check.
#define VORLIK_GAME_FACTORIES_SLOTS(X)          \
  X(VorlikGameFactories, NewTitleScreenMenu)    \
  X(VorlikGameFactories, NewOptionsMenu)        \
  X(VorlikGameFactories, NewAudioMenu)          \
  X(VorlikGameFactories, NewGameOptionsMenu)    \
  X(VorlikGameFactories, NewSplashCinematic)    \
  X(VorlikGameFactories, NewPreTitleSubroutine) \
  X(VorlikGameFactories, NewDemoIdleMenu)       \
  X(VorlikGameFactories, NewLevelTitleCard)     \
  X(VorlikGameFactories, FirstPlayableCharacter)

VORLIK_GAME_FACTORIES_SLOTS(TROV_SEAM_SLOT_DEFINE)

void VorlikGameFactories::ListSlots(NSeamReport& report) { VORLIK_GAME_FACTORIES_SLOTS(TROV_SEAM_SLOT_REPORT) }

#undef VORLIK_GAME_FACTORIES_SLOTS

VorlikGame::VorlikGame() = default;

const char* VorlikGame::GetProjectVersion() { return Text("%d.%02d.%04d", 0, 2, GetProjectChangelist()); }

int VorlikGame::GetProjectChangelist() { return VorlikVersion::GetChangelistNumber(); }

namespace {
template <typename T>
T* Made(T* (*factory)()) {
  return factory ? factory() : nullptr;
}

// The engine's sub-palettes, beside the program: the definition names its atlas picture.
const char kEngineSubpalettes[] = "Subpalettes.ndd";
}  // namespace

NGameMenu* VorlikGame::GetTitleScreenMenu(bool flag) {
  return VorlikGameFactories::NewTitleScreenMenu ? VorlikGameFactories::NewTitleScreenMenu(flag) : nullptr;
}

NGameMenu* VorlikGame::GetOptionsMenu() {
  NDefaultOptionsMenu* menu = Made(VorlikGameFactories::NewOptionsMenu);
  // Only now does the derived class's list of sub-menus answer.
  if (menu) menu->SetUpButtons();
  return menu;
}

NGameMenu* VorlikGame::GetAudioMenu() { return Made(VorlikGameFactories::NewAudioMenu); }
NGameMenu* VorlikGame::GetGameOptionsMenu() { return Made(VorlikGameFactories::NewGameOptionsMenu); }
NSubroutine* VorlikGame::GetSplashCinematic() { return Made(VorlikGameFactories::NewSplashCinematic); }
NSubroutine* VorlikGame::GetPreTitleSubroutine() { return Made(VorlikGameFactories::NewPreTitleSubroutine); }

VorlikGame::~VorlikGame() {
  // Only what the game owns outright: the entities are the factory's, and
  // deinit has given them back already.
  World.BeforePalettesCleared = nullptr;
  DeleteFontAssets();
  DeleteSpriteAssets();
  DeleteCameraAssets();
  // Kept to the end: the menus' shared underlay quad may hold it until then.
  UnderlayMaterial.reset();
}

void VorlikGame::preinit() {
  NBaseGame::preinit();
  // A failed start registered none of the engine's handlers, and the run
  // ends here; the game's must not stand first on a chain.
  if (!NStartup::Succeeded) return;
  NEntityFactory::AddEntityCreationCallback(&VorlikEntityCreationCallbacks::ExtendedEntityCreation);
  NDefinitionApplicator::AddCreationCallback(&VorlikCreationCallbacks::ExtendedCreation);
  NRenderPathApplicator::AddHandler(&VorlikRenderPathHandlers::ExtendedHandler);
  ActorComponents::Register();
  PlayerComponents::Register();
  HUDComponent::Register();
  ItemComponents::Register();
  WorldEntity::RegisterClasses();
  WorldComponents::Register();
  NLogicApplicator::AddActionCallback(&VorlikActionCallbacks::ExtendedAction);
  NLogicApplicator::AddQueryCallback(&VorlikQueryCallbacks::ExtendedQuery);
  SequenceComponents::Register();
  WorldSmallComponents::Register();
  VorlikEntityCreationCallbacks::RegisterEntityClass<CRTRef>();
  StartupSequences::Register();
  vorlik_menus::Register();
  SeedComponent::Register();
  // The game's damage rules are the one modifier of every damage call.
  NHealthInterface::dModifyDamage.functions.pushUniqueElement(&VorlikDamageModifiers::ModifyDamage);
}

void VorlikGame::init() {
  NBaseGame::init();
  CreateAssets();
}

void VorlikGame::deinit() {
  // No menu may outlive the assets it draws with.
  if (NMenuMgr* menus = NMenuMgr::Instance) menus->PrepareForShutdown();
  DeleteAssets();
  NBaseGame::deinit();
  vorlik_menus::Unregister();
}

void VorlikGame::CreateGroupManager() {
  // Built once; its saved group values come back with it.
  if (GroupManagerEntity) return;
  static const NHashedString kGroupManager("GroupManager");
  NEntity* built = NEntityFactory::BuildEntity(gNullStr, kGroupManager);
  GroupManagerEntity = dynamic_cast<GroupManager*>(built);
  if (built && !GroupManagerEntity) NEntityFactory::DestroyEntity(built);
}

NHandle VorlikGame::GetPlayerHandle() { return PlayerEntity ? PlayerEntity->GetHandle() : NHandle(); }

void VorlikGame::update_game() {
  // A step that a staging ends in is still the staging's: a press read in it
  // was made while the death or the card played out.
  const bool stagedAtStart = DeathIsStaged();
  InGameStep = true;
  NBaseGame::update_game();
  NLogicCore::RunDeferredActions();
  UpdateWorld(gameStepSize);
  InGameStep = false;
  TakeCheckpointsOfStep();
  if (GamePaused()) return;
  if (KeptDamagedName.length > 0) TellOfKeptDamagedSave();
  if (const NControlConfig* controls = NControlConfig::Instance)
    TakeQuickSaveKeys(*controls, stagedAtStart || DeathIsStaged());
}

void VorlikGame::TakeQuickSaveKeys(const NControlConfig& controls, bool staged) {
  static const NHashedString GameUtil("GameUtil"), QuickSave("QuickSave"), QuickLoad("QuickLoad");
  if (staged) {
    QuickSaveKeysWait = true;
    const NInputHandler* input = NInputHandler::Instance;
    QuickSaveKeysStagedPoll = input ? input->PollCount() : 0;
    return;
  }
  if (QuickSaveKeysWait) {
    // Presses made while play was staged end first: both keys read up
    // before this step (IsUp reads the previous value), and no change of
    // theirs that was made before the staged step's poll still waits in the
    // input handler for a later poll. A press in this step is then one made
    // in play. Other keys' waiting changes, and the keys' own made since,
    // say nothing of when these keys were pressed.
    const uint32_t before = QuickSaveKeysStagedPoll;
    if (!controls.IsUp(GameUtil, QuickSave, 0.5f) || !controls.IsUp(GameUtil, QuickLoad, 0.5f) ||
        controls.KeyChangeWaitsFrom(GameUtil, QuickSave, before) ||
        controls.KeyChangeWaitsFrom(GameUtil, QuickLoad, before))
      return;
    QuickSaveKeysWait = false;
  }
  // Both on one step: the save is written before it is loaded.
  if (controls.IsDownEdge(GameUtil, QuickSave, 0.5f)) DoQuickSave();
  if (controls.IsDownEdge(GameUtil, QuickLoad, 0.5f)) DoQuickLoad();
}

void VorlikGame::UpdateWorld(float stepSeconds) { World.Update(stepSeconds); }

const char* const VorlikGame::DemoHashtag = "@Cindervale";

float VorlikGame::WindowTextInset(int length) { return length > 0 ? std::ceil(0.04f * float(length)) : 0.0f; }

namespace {

bool DemoModeOn() {
  static const NHashedString demoMode("DemoMode");
  NConfigFile* config = NConfigFile::Instance;
  return config && config->GetVariableValue_Bool(gNullStr, demoMode);
}

// Left Control held and R gone down since the previous poll; R first and
// Control after is no press.
bool DemoIdleKeysPressed() {
  const NInputHandler* input = NInputHandler::Instance;
  if (!input) return false;
  const CompleteInputState& now = input->currentState;
  const CompleteInputState& before = input->previousState;
  return now.keys[SDL_SCANCODE_LCTRL] && now.keys[SDL_SCANCODE_R] && !before.keys[SDL_SCANCODE_R];
}

}  // namespace

int32_t VorlikGame::FirstPressOpeningOverPlay() {
  const int32_t engine = NBaseGame::FirstPressOpeningOverPlay();
  const NInputHandler* input = NInputHandler::Instance;
  if (!DemoModeOn() || !input) return engine;
  for (int i = 0; i < input->PollPressCount() && (engine == 0 || i + 1 < engine); ++i) {
    const NInputHandler::PressedKey& press = input->PollPress(i);
    if (press.scancode == SDL_SCANCODE_R && (press.modifiers & KMOD_LCTRL)) return i + 1;
  }
  return engine;
}

// After the subroutines' step, which fades and dims: the scene's picture is
// chosen for what this frame draws.
void VorlikGame::prerender() { ChooseScenePicture(); }

void VorlikGame::update_engine() {
  SwapCompositeFrames();
  NBaseGame::update_engine();
  if (DemoModeOn()) {
    if (NFont* font = DemoFont.get()) {
      // Top right, inside what every screen shows, the same size on every
      // screen height.
      const float scale = VorlikWatermarkScale(screenHeight);
      const int32_t length = int32_t(std::strlen(DemoHashtag));
      float width = 0, height = 0;
      font->MeasureText_Legacy(DemoHashtag, length, width, height, scale, scale, 0, 0, 1, false);
      font->DrawText_Legacy(DemoHashtag, length, float(screenWidth) - width - WindowTextInset(screenWidth),
                            WindowTextInset(screenHeight), scale, scale,
                            NColor8(255, 255, 255, 96), NColor8(255, 255, 255, 255), false, 0, 0, 1, false);
    }
    if (DemoIdleKeysPressed()) {
      NMenuMgr* menus = NMenuMgr::GetInstance();
      menus->CloseAll(MenuNav_Back);
      // Without a maker there is no prompt to open.
      if (VorlikGameFactories::NewDemoIdleMenu)
        menus->OpenMenu(VorlikGameFactories::NewDemoIdleMenu(true, 5.99f), MenuNav_Forward);
    }
  }
  UpdateWandering(false);
  const float opacity = NMenuMgr::Instance ? NMenuMgr::Instance->GetOpacityForBackdrop() : 0.0f;
  float volume = 0.0f;
  if (MusicDucking.Update(engineDelta, opacity, SynthSound != nullptr, volume)) SynthSound->SetVolume(volume);
}

void VorlikGame::QuitGame() {
  // The music stops before any entity goes. Without an audio manager there
  // is nothing loaded to unload.
  static const NHashedString multiSynth("MultiSynth");
  if (NAudioMgr* audio = NAudioMgr::Instance) audio->UnloadSound(multiSynth);
  SynthSound = nullptr;
  NBaseGame::QuitGame();
}

void VorlikGame::EndGame(bool destroyPlayer) {
  if (destroyPlayer && PlayerEntity) {
    NEntityFactory::DestroyEntity(PlayerEntity);
    PlayerEntity = nullptr;
  }
  NBaseGame::EndGame(destroyPlayer);
}

void VorlikGame::ActivateWindow() { NBaseGame::ActivateWindow(false); }

void VorlikGame::ToggleGameAssetVisibility(bool visible) {
  if (StaticWorldEntity) StaticWorldEntity->ToggleVisFromGame(visible);
  if (AnimatedWorldEntity) AnimatedWorldEntity->ToggleVisFromGame(visible);
  if (PlayerEntity) {
    NRenderableComponent* component = PlayerEntity->GetComponent<NRenderableComponent>();
    if (NRenderableInterface* sprite = component ? component->GetRenderableByName(gEmptyStr) : nullptr)
      sprite->visible = visible;
  }
  ToggleDynamicEntityVisibility(visible);
}

void VorlikGame::CreateAssets() {
  CreateAudioAssets();
  CreateCameraAssets();
  CreateGroupManager();
  if (!NRenderer::Instance || !NRenderer::Instance->initialised) return;
  CreateRenderChainAssets();
  CreateSpriteAssets();
  CreateWorldAssets();
  // The dialog box's frame, drawn with the HUD backdrops; the entity list
  // owns it from here and the entities' clearing gives it back.
  if (!GetPersistentEntity(NDialogBackdrop::PersistentName())) {
    static const NHashedString kGroup("HUD Backdrop Group");
    NDialogBackdrop* backdrop = new NDialogBackdrop;
    backdrop->InitializeForRenderGroup(kGroup);
    SetPersistentEntity(NDialogBackdrop::PersistentName(), backdrop);
  }
  CreatePopupBackdrop();
}

void VorlikGame::CreatePopupBackdrop() {
  if (GetPersistentEntity(NPopupBackdrop::PersistentName()) || !NRenderer::Instance) return;
  NEntity* built = NEntityFactory::ConstructEntity(NPopupBackdrop::StaticGetClassName());
  NPopupBackdrop* backdrop = Cast<NPopupBackdrop>(built);
  if (!backdrop) {
    if (built) NEntityFactory::DestroyEntity(built);
    NLog("VorlikGame: no popup backdrop could be made; popup messages show without their panel");
    return;
  }
  // Drawn first in the engine's HUD pass, under the message the default
  // font draws after it.
  static const NHashedString kGroup("Popup Backdrop Group");
  NRenderableComponent* component = backdrop->GetComponent<NRenderableComponent>();
  if (NRenderableInterface* quad = component ? component->GetRenderableByName(gEmptyStr) : nullptr)
    NRenderer::Instance->AddRenderableToRenderGroup(quad, kGroup);
  SetPersistentEntity(NPopupBackdrop::PersistentName(), backdrop);
}

void VorlikGame::DeleteAssets() {
  // Fixed order: what draws goes before what it draws with, the player
  // before the other entities, the cameras before the world. Everything is
  // skipped when not there, so this runs twice or on nothing made.
  DeleteRenderChainAssets();
  DeleteFontAssets();
  if (PlayerEntity) {
    NEntityFactory::DestroyEntity(PlayerEntity);
    PlayerEntity = nullptr;
  }
  ClearDynamicEntities(false);
  // The persistent entities' sprites share the sprite quad below, so they
  // go with the other entities rather than after it.
  ClearPersistentEntities(false);
  DeleteSpriteAssets();
  DeleteCameraAssets();
  DeleteWorldAssets();
  DeleteAudioAssets();
  // The tile atlas, the NTSC colour cube and the sub-palette atlas, each
  // released once by name; a name never loaded is skipped.
  if (NRenderer* renderer = NRenderer::Instance; renderer && NTexMgr::Instance) {
    static const NHashedString kTiles("Texture_WorldTiles"), kLUT("NTSC_LUT_Texture"),
        kSubPal("Texture_Subpalette_Atlas");
    renderer->unloadTexture(kTiles);
    if (NTSCLUTTexture) renderer->unloadTexture(kLUT);
    renderer->unloadTexture(kSubPal);
  }
  NTSCLUTTexture = nullptr;
  if (GroupManagerEntity) {
    NEntityFactory::DestroyEntity(GroupManagerEntity);
    GroupManagerEntity = nullptr;
  }
}

namespace {

NHashedString GameHash(const char* text) { return NHashedString(text); }

// A renderable's material goes with it.
template <typename R>
void DeleteWithMaterial(std::unique_ptr<R>& renderable) {
  if (!renderable) return;
  NMaterialInterface* material = renderable->material;
  renderable.reset();
  delete material;
}

template <typename M>
M* NewScreenMaterial() {
  M* material = new M();
  material->Init();
  return material;
}

std::unique_ptr<NFont> MakeFont(NFont* font, const char* mapping, NMaterial* material, NHashedString group,
                                std::initializer_list<std::pair<const char*, const char*>> overrides) {
  font->LoadMapping(mapping);
  font->material = material;
  for (const auto& [glyphGroup, setName] : overrides)
    font->glyphSetNames.insert(GameHash(setName), GameHash(glyphGroup));
  NRenderer::GetInstance()->AddRenderableToRenderGroup(font, group);
  return std::unique_ptr<NFont>(font);
}

}  // namespace

void VorlikGame::PreLoadEngineAssets() {
  NBaseGame::PreLoadEngineAssets();
  DeleteFontAssets();
  // Fonts and glyph sets hold GPU buffers: nothing to make them on without
  // a running renderer.
  if (!NRenderer::Instance || !NRenderer::Instance->initialised) return;
  const NHashedString glyphGroup = GameHash("Glyph Group");
  struct Set {
    const char* group;
    const char* name;
  };
  const Set kSets[4] = {{"xbox", "xbox_pixel"}, {"ps", "ps_pixel"}, {"gen", "gen_pixel"}, {"hud", "hud_glyphs"}};
  for (int i = 0; i < 4; ++i) {
    const NHashedString group = GameHash(kSets[i].group);
    NGlyphSet* set = i < 3 ? (NInterfaceAssets::NewControllerGlyphs ? NInterfaceAssets::NewControllerGlyphs(group)
                                                                     : nullptr)
                           : new HUDGlyphs();
    if (!set) continue;
    NMaterial* material = nullptr;
    switch (i) {
      case 0:
        material = NewScreenMaterial<XboxGlyphsMaterial_Screen>();
        break;
      case 1:
        material = NewScreenMaterial<PSGlyphsMaterial_Screen>();
        break;
      case 2:
        material = NewScreenMaterial<GenGlyphsMaterial_Screen>();
        break;
      default:
        material = NewScreenMaterial<HUDGlyphsMaterial_Screen>();
        break;
    }
    set->material = material;
    NRenderer::GetInstance()->AddRenderableToRenderGroup(set, glyphGroup);
    NGlyphSetMgr::GetInstance()->AddGlyphSet(set, group, GameHash(kSets[i].name));
    GameGlyphSets[i].reset(set);
  }
  MenuFontObject = MakeFont(new MenuFont(), MenuFont::kMapping, NHUDMaterialFactory::BuildHUDMaterial<MenuFontMaterial>(),
                            GetMenuGroupName(),
                            {{"xbox", "xbox_menu"}, {"ps", "ps_menu"}, {"gen", "gen_menu"}, {"ui", "ui_menu"}});
  DemoFont = MakeFont(new DemoHashtagFont(), MenuFont::kMapping, NewScreenMaterial<DemoHashtagFontMaterial>(),
                      GetMenuGroupName(), {});
  GameFontObject = MakeFont(new GameFont(), GameFont::kMapping, NewScreenMaterial<GameFontMaterial>(),
                            GameHash("Font Group"),
                            {{"xbox", "xbox_pixel"},
                             {"ps", "ps_pixel"},
                             {"gen", "gen_pixel"},
                             {"stat", "stat_glyphs"},
                             {"hud", "hud_glyphs"}});
  GameFontObject->keepImageColours = true;
}

void VorlikGame::DeleteFontAssets() {
  for (std::unique_ptr<NGlyphSet>& set : GameGlyphSets) {
    if (set && NGlyphSetMgr::Instance) NGlyphSetMgr::Instance->RemoveGlyphSet(set.get());
    DeleteWithMaterial(set);
  }
  DeleteWithMaterial(MenuFontObject);
  DeleteWithMaterial(DemoFont);
  DeleteWithMaterial(GameFontObject);
}

NFont* VorlikGame::GetDefaultMenuFont() {
  return MenuFontObject.get();
}

NFont* VorlikGame::GetDefaultInGameFont() {
  return GameFontObject.get();
}

NFont* VorlikGame::GetPopupFont() { return DemoFont ? DemoFont.get() : NBaseGame::GetPopupFont(); }

NMaterial* VorlikGame::GetMeshUnderlayMaterial() {
  if (!UnderlayMaterial) UnderlayMaterial.reset(NHUDMaterialFactory::BuildHUDMaterial<VorlikUnderlayMaterial>());
  return UnderlayMaterial.get();
}

void VorlikGame::CreateSpriteAssets() {
  DeleteSpriteAssets();
  SpriteMat = std::make_unique<SpriteMaterial>();
  SpriteTemplate = std::make_unique<VorlikSprite>();
  ShadowMat = std::make_unique<ShadowMaterial>();
  ShadowTemplate = std::make_unique<VorlikShadow>();
  // Sprites shown before any campaign is selected (the save slots' frames
  // and marker) take their colours from the engine's sub-palettes; the
  // first campaign selected replaces them with its own.
  if (NSpriteComponent::SubPalMap.empty()) NSpriteComponent::LoadSubPalAtlas(kEngineSubpalettes);
}

void VorlikGame::DeleteSpriteAssets() {
  ShadowTemplate.reset();
  ShadowMat.reset();
  SpriteTemplate.reset();
  SpriteMat.reset();
}

void VorlikGame::GiveShadow(NEntity* entity) {
  NShadowComponent* shadow = entity ? entity->GetComponent<NShadowComponent>() : nullptr;
  if (!shadow || shadow->shadowRenderable || !ShadowTemplate || !NRenderer::Instance) return;
  NRenderableInst* drawn = new NRenderableInst();
  drawn->SetTemplate(ShadowTemplate.get());
  drawn->material = ShadowMat.get();
  static const NHashedString kGroup("World Shadows Group");
  NRenderer::Instance->AddRenderableToRenderGroup(drawn, kGroup);
  shadow->SetShadowRenderable(drawn);
}

NRenderable* VorlikGame::GetSpriteRenderableTemplate() { return SpriteTemplate.get(); }

NMaterial* VorlikGame::GetSpriteRenderableMaterial() { return SpriteMat.get(); }

NHashedString VorlikGame::GetSpriteRenderableGroupName() {
  static const NHashedString name("World Sprites Group");
  return name;
}

NMaterial* VorlikGame::GetNewDepthBackdropMaterial() { return new VorlikBackdropMaterial(); }

void VorlikGame::PostIntro() {
  if (NRenderer* r = NRenderer::Instance) {
    static const NHashedString kScreen("Screen Group"), kNoCRT("No CRT Group");
    const bool crt = UseCRTSim();
    if (NRenderGroup* g = r->GetRenderGroup(kScreen)) g->visible = crt;
    if (NRenderGroup* g = r->GetRenderGroup(kNoCRT)) g->visible = !crt;
  }
  ResetGameCameras();
  NEntity* backdrop = GetPersistentEntity(NDepthBackdrop::PersistentName());
  NRenderableComponent* component = backdrop ? backdrop->GetComponent<NRenderableComponent>() : nullptr;
  NRenderableInterface* renderable = component ? component->GetRenderableByName(gEmptyStr) : nullptr;
  if (auto* material = renderable ? dynamic_cast<VorlikBackdropMaterial*>(renderable->material) : nullptr)
    material->useOwnColor = false;
}

void VorlikGame::OnSetScreenRes() {
  SetViewports();
  ScreenWidth = 256;
  HalfScreenWidth = 128;
  InvHalfScreenWidth = 0.0078125f;
}

#include "game/sequences/StagingSequences.h"

#include <algorithm>

#include "engine/core/NLogger.h"
#include "engine/core/NRTTIBase.h"
#include "engine/core/NText.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderer.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NPopupComponent.h"
#include "game/actors/ClimbComponent.h"
#include "game/crt/HUDComponent.h"
#include "game/frame/VorlikGame.h"
#include "game/player/LivesComponent.h"
#include "game/player/PlayTimeComponent.h"
#include "game/player/Player.h"
#include "game/player/PlayerBase.h"
#include "game/sequences/SequenceGameInterface.h"

namespace {

constexpr float kFadeTime = 0.65f;
// The cards fade in until kFadeTime, hold, and fade out from here.
constexpr float kCardFadeOut = 2.15f;
constexpr unsigned kPlayerGUID = 0x80000001u;

const NHashedString& StagingDefaultSave() {
  static const NHashedString name("defaultsave");
  return name;
}
const NHashedString& DeathSet() {
  static const NHashedString name("checkpoint_death");
  return name;
}

void StagingSetFade(float fraction) {
  NSubPalMgr::GetInstance()->SetFadePct(std::clamp(fraction, 0.0f, 1.0f));
}

// In, hold, out: 1 at 0 s, 0 from kFadeTime to kCardFadeOut, 1 again at the end.
float CardFade(float elapsed) {
  if (elapsed <= kFadeTime) return std::clamp(1.0f - elapsed / kFadeTime, 0.0f, 1.0f);
  if (elapsed >= kCardFadeOut) return std::clamp((elapsed - kCardFadeOut) / kFadeTime, 0.0f, 1.0f);
  return 0.0f;
}

NEntity* PlayerEntity() {
  return Cast<NEntity>(static_cast<NRTTIBase*>(SequenceGameInterface::Get().GetPlayerHandle()));
}

// Only the card is drawn while the scene pass and the HUD are hidden. What
// play had to say (a pickup's hint, "Game saved.") belongs to the life the
// card ends, so it goes with the scene rather than showing over the card.
void ShowScene(NEntity* player, bool shown) {
  if (NRenderer* renderer = NRenderer::Instance)
    if (NRenderPassInterface* pass = renderer->GetRenderPass<NRenderPassInterface>(PlayerBase::ScenePassName()))
      pass->visible = shown;
  if (HUDComponent* hud = player ? player->GetComponent<HUDComponent>() : nullptr) hud->bHUDShown = shown;
  if (!shown)
    if (NPopupComponent* popup = player ? player->GetComponent<NPopupComponent>() : nullptr) popup->Clear();
}

// One line centred on the 256-pixel game screen.
void DrawCentred(NFont* font, const NString& text, float y) {
  if (!font || !text.text || text.length <= 0) return;
  float width = 0.0f, height = 0.0f;
  font->MeasureText_Legacy(text.text, -1, width, height, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, false);
  const float x = float(int((256.0f - width) * 0.5f));
  const NColor8 ink(252, 252, 252, 255);
  font->DrawText_Legacy(text.text, text.length, x, y, 1.0f, 1.0f, ink, ink, false, 0.0f, 0.0f, 1.0f, false);
}

NString GameString(const char* section, const char* key) {
  return NLocMgr::GetInstance()->GetString(NHashedString("VorlikGame"), NHashedString(section), NHashedString(key));
}

// The live set becomes the death checkpoint and "defaultsave" goes to disk.
void WriteDeathCheckpoint() {
  NEntityFactory::ForceSaveAllEntities();
  NSerialResource* saves = NSerialResource::GetInstance();
  saves->CopyLiveDataSet(NHashedString(), DeathSet());
  const NPlayerProfile profile = SequenceGameInterface::Get().GetCurrentProfile();
  if (!saves->Save(profile, saves->GetSavedGame(profile, StagingDefaultSave())))
    NLog("Staging: \"defaultsave\" could not be written; the previous save stands");
}

// A start from a Deinit: the manager holds it until its current update ends.
void RunNext(NSubroutine* next) { NSubroutineMgr::GetInstance()->RunSubroutine(next, NHashedString(), -1); }

// The "EZNode" value key of the package's component child, or null.
const NString* SavedValue(const NSerialDataPackage& package, const char* component, const char* key) {
  const NDefFileNode& child = package.node.GetChildByName(NHashedString(component));
  if (child.Null) return nullptr;
  const NDefFileNode& values = child.GetChildByName(NHashedString("EZNode"));
  if (values.Null) return nullptr;
  return &values.GetKeyValue(NHashedString(key));
}

}  // namespace

// ---- Death and Dying ----

Staging_Death::Staging_Death(NHandle player) : DyingPlayer(player) {
  Name = NHashedString("Death and Dying");
  Duration = 1.15f;
  TickFlags = kTickMaskGame;
  Priority = 0;
}

void Staging_Death::Init() {
  NTimedSubroutine::Init();
  StagingSetFade(0.0f);
}

bool Staging_Death::Update(float time, float delta) {
  const bool running = NTimedSubroutine::Update(time, delta);
  const float e = Elapsed;
  if (e > 0.5f) StagingSetFade((e - 0.5f) / kFadeTime);
  return running;
}

void Staging_Death::Deinit(bool forced) {
  NTimedSubroutine::Deinit(forced);
  StagingSetFade(1.0f);
  if (forced) return;
  NEntity* player = Cast<NEntity>(static_cast<NRTTIBase*>(DyingPlayer));
  LivesComponent* lives = player ? player->GetComponent<LivesComponent>() : nullptr;
  PlayTimeComponent* played = player ? player->GetComponent<PlayTimeComponent>() : nullptr;
  const float playTime = played ? played->PlayTime : -1.0f;
  if (lives && lives->Lives <= 0)
    RunNext(new Staging_GameOver());
  else
    RunNext(new Staging_LevelTitleCard(true, playTime));
}

// ---- Game Over Card ----

Staging_GameOver::Staging_GameOver() {
  Name = NHashedString("Game Over Card");
  Duration = 2.8f;
  TickFlags = kTickMaskRender;
  Priority = 0;
}

void Staging_GameOver::Init() {
  StagingSetFade(1.0f);
  ShowScene(PlayerEntity(), false);
}

bool Staging_GameOver::Update(float time, float delta) {
  const bool running = NTimedSubroutine::Update(time, delta);
  VorlikGame::ConfigCallback_CameraEffects();
  StagingSetFade(CardFade(Elapsed));
  DrawCentred(SequenceGameInterface::Get().GetInGameFont(), GameString("GameOver", "GameOver"), 120.0f);
  return running;
}

void Staging_GameOver::OverrideFilmicScalar(float& scalar) {
  if (Elapsed >= kCardFadeOut) scalar = std::clamp((Elapsed - kCardFadeOut) / kFadeTime, 0.0f, 1.0f);
}

void Staging_GameOver::Deinit(bool forced) {
  NTimedSubroutine::Deinit(forced);
  SequenceGameInterface& game = SequenceGameInterface::Get();
  NEntity* entity = PlayerEntity();
  ShowScene(entity, true);
  StagingSetFade(1.0f);
  // The game-over state is kept even on an early finish, so a quit during
  // the card does not lose the game over.
  if (::Player* player = Cast<::Player>(entity)) player->OnInitialLevelLoad(true, -1.0f);
  WriteDeathCheckpoint();
  // The run is over: a quick save of it would bring back the lives it had
  // left, in the run its continue starts with the starting lives.
  game.SetQuickSaveAside();
  // Finished early (quitting, or everything being finished): the reset and
  // the title screen would work against whatever ended the card.
  if (forced) return;
  game.ResetGame(true);
  NMenuMgr* menus = NMenuMgr::GetInstance();
  menus->CloseAll(MenuNav_Back);
  if (NGameMenu* title = game.NewTitleScreenMenu()) menus->OpenMenu(title, MenuNav_Forward);
}

// ---- Level Title Card ----

Staging_LevelTitleCard::Staging_LevelTitleCard(bool freshStart, float playTime)
    : FreshStart(freshStart), PlayTime(playTime) {
  Name = NHashedString("Level Title Card");
  Duration = 2.8f;
  TickFlags = kTickMaskRender;
  Priority = 0;
}

CheckpointChoice Staging_LevelTitleCard::ChooseCheckpoint(bool bothSaves, bool found,
                                                          const NSerialDataPackage& player, bool freshStart,
                                                          float playTime) {
  CheckpointChoice choice;
  choice.FreshStart = freshStart;
  choice.PlayTime = playTime;
  if (!bothSaves) return choice;
  choice.Restore = true;
  choice.Set = DeathSet();
  choice.StepSeed = true;
  if (!VorlikGame::ContinuesFromGameOver(found, player)) return choice;
  if (found) {
    const NString* played = SavedValue(player, "PlayTime", "PlayTime");
    if (played && played->GetFloat() > 0.0f) choice.PlayTime = played->GetFloat();
  }
  choice.Set = NHashedString("checkpoint_gameover");
  choice.FreshStart = true;
  choice.StepSeed = false;
  choice.NewRun = true;
  return choice;
}

NString Staging_LevelTitleCard::LivesLine(int lives) {
  const NString count(Text("%d", lives));
  const NString line = GameString("LevelIntro", "LivesRem").Replace(NString("%d"), count);
  return line.Replace(NString("%s"), GameString("LevelIntro", lives == 1 ? "LivesSing" : "LivesPlur"));
}

void Staging_LevelTitleCard::Init() {
  SequenceGameInterface& game = SequenceGameInterface::Get();
  const NPlayerProfile profile = game.GetCurrentProfile();
  NHashedString gameOverSet, deathSet;
  const bool both = SequenceGameInterface::GetBothSaves(profile, gameOverSet, deathSet);
  NSerialDataPackage package;
  bool found = false;
  if (both) {
    NSerialResource* saves = NSerialResource::GetInstance();
    found = saves->SnoopAtDisk(package, kPlayerGUID, profile,
                               saves->GetSavedGame(profile, StagingDefaultSave()), DeathSet());
  }
  const CheckpointChoice choice = ChooseCheckpoint(both, found, package, FreshStart, PlayTime);
  FreshStart = choice.FreshStart;
  PlayTime = choice.PlayTime;

  if (choice.Restore) {
    game.ClearDynamicEntities();
    game.ClearDynEntRecords();
    game.ClearMapData();
    if (NEntity* player = PlayerEntity()) NEntityFactory::DestroyEntity(player);
    game.ForgetPlayer();
    game.DestroySessionEntity();
    game.DestroyWorldLootEntity();
    game.ClearWorld();
    NSerialResource::GetInstance()->CopyLiveDataSet(choice.Set, NHashedString());
    if (FreshStart) game.RerollFixedTimeSeed(choice.StepSeed);
    // The world takes its saved components again and reloads the saved
    // location, which rebuilds the player.
    if (NEntity* world = game.GetWorldEntity()) NEntityFactory::PostBuildEntity(world, NHashedString(), NHandle());
  }

  StagingSetFade(1.0f);
  NEntity* player = PlayerEntity();
  if (player) {
    // Play restarts at the checkpoint with the player drawn and on its feet:
    // a checkpoint taken while a door's transition hid the player, a hit's
    // blink had it off or the player climbed past it holds it so, and
    // nothing of that goes on after the restart to undo it.
    if (choice.Restore) {
      if (NRenderableComponent* drawn = player->GetComponent<NRenderableComponent>()) drawn->SetVisibility(true);
      if (ClimbComponent* climb = player->GetComponent<ClimbComponent>()) climb->Dismount();
    }
    // The game-over set holds the lives of whenever it was taken; a new run
    // starts with the starting lives instead, less the one the start takes.
    if (choice.NewRun)
      if (LivesComponent* lives = player->GetComponent<LivesComponent>()) lives->Lives = lives->StartingLives;
    if (PlayerBase* base = Cast<PlayerBase>(player)) {
      base->OnInitialLevelLoad(FreshStart, PlayTime);
      base->TryEnterRoomFromTeleport();
    }
    // The room's music waits for the card's fade-out.
    game.SetRoomMusicAutoPlay(player, false);
  }
  ShowScene(player, false);
}

bool Staging_LevelTitleCard::Update(float time, float delta) {
  const bool running = NTimedSubroutine::Update(time, delta);
  SequenceGameInterface& game = SequenceGameInterface::Get();
  NEntity* player = PlayerEntity();
  StagingSetFade(CardFade(Elapsed));
  if (Elapsed >= kCardFadeOut && player) game.SetRoomMusicAutoPlay(player, true);

  NFont* font = game.GetInGameFont();
  if (!font) return running;
  DrawCentred(font, game.GetMapText(NHashedString("NameHeader")), 72.0f);
  DrawCentred(font, game.GetMapText(NHashedString("Name")), 80.0f);
  DrawCentred(font, game.GetMapText(NHashedString("DescHeader")), 96.0f);
  DrawCentred(font, game.GetMapText(NHashedString("Desc")), 104.0f);
  // Lives counts the spare lives; the card counts the one being played too.
  LivesComponent* lives = player ? player->GetComponent<LivesComponent>() : nullptr;
  DrawCentred(font, LivesLine(lives ? lives->Lives + 1 : 0), 136.0f);
  return running;
}

void Staging_LevelTitleCard::Deinit(bool forced) {
  NTimedSubroutine::Deinit(forced);
  ShowScene(PlayerEntity(), true);
  StagingSetFade(1.0f);
  if (!forced) RunNext(new Staging_LevelIntro());
}

// ---- Level Intro ----

Staging_LevelIntro::Staging_LevelIntro() {
  Name = NHashedString("Level Intro");
  Duration = 0.65f;
  TickFlags = kTickMaskGame;
  Priority = 0;
}

void Staging_LevelIntro::Init() { StagingSetFade(1.0f); }

bool Staging_LevelIntro::Update(float time, float delta) {
  const bool running = NTimedSubroutine::Update(time, delta);
  StagingSetFade(1.0f - Elapsed / Duration);
  return running;
}

void Staging_LevelIntro::Deinit(bool forced) {
  NTimedSubroutine::Deinit(forced);
  StagingSetFade(0.0f);
  // Finished early the world is being torn down (quit, title screen): the
  // pending entities and a checkpoint of that half-state would be broken.
  if (forced) return;
  SequenceGameInterface::Get().CreatePendingEntities(false);
  WriteDeathCheckpoint();
}

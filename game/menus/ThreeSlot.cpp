#include "game/menus/ThreeSlot.h"

#include <SDL2/SDL_keycode.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "engine/app/NConfigFile.h"
#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/core/NLogger.h"
#include "engine/core/NRTTIBase.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/input/NControlConfig.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/VorlikMenus.h"
#include "game/player/PlayerBase.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldSmallComponents.h"

namespace {

NHashedString SlotHash(const char* text) { return NHashedString(text); }

const NHashedString& SlotDefaultSave() {
  static const NHashedString name("defaultsave");
  return name;
}
const NHashedString& ScreenName() {
  static const NHashedString name("Three Slot");
  return name;
}

const NColor8 kWhite(252, 252, 252, 255);
// The slot frames and summaries stand 56 pixels apart.
constexpr float kSlotPitch = 56.0f;

NVec2 FramePosition(int slot) { return NVec2(48.0f, 16.0f + kSlotPitch * float(slot)); }
NVec2 MarkerPosition(int slot) { return NVec2(24.0f, 16.0f + kSlotPitch * float(slot)); }
NVec2 SummaryOrigin(int slot) { return NVec2(56.0f, 32.0f + kSlotPitch * float(slot)); }
// The summary's lines, and the prompts', stand a line and two clear rows
// apart: the 8-pixel font keeps one clear row under its letters, which the
// television's blur closes, and the HUD's pictures fill their whole cell.
constexpr float kLinePitch = 10.0f;
// The summary's lines under the origin: 0 the slot's name with the play
// time or "NO DATA" (on the frame's open top), 1 the map's name with the
// lives, 2 the coins and keys, 3 the ammunition and bombs; the hearts on
// line 3, a second row of them on line 2.
float Line(float y, int line) { return y + kLinePitch * float(line); }
// The map's name ends a cell short of the lives.
constexpr float kMapNameRoom = 144.0f - 8.0f - 8.0f;

NString GameText(const char* key) {
  return NLocMgr::GetInstance()->GetString(SlotHash("VorlikGame"), SlotHash("ThreeSlot"), SlotHash(key));
}

NFont* InGameFont() {
  VorlikGame* game = VorlikGame::Running();
  return game ? game->GetDefaultInGameFont() : nullptr;
}

void Draw(NFont* font, const NString& text, float x, float y, NColor8 ink) {
  if (!font || !text.text || text.length <= 0) return;
  font->DrawText_Legacy(text.text, text.length, x, y, 1.0f, 1.0f, ink, ink, false, 0.0f, 0.0f, 1.0f, false);
}

// The longest start of text, whole characters, no wider than room.
NString FitWidth(NFont* font, const NString& text, float room) {
  if (!font || !text.text || text.length <= 0) return text;
  for (int count = text.CalcPercLen(); count > 0; --count) {
    float width = 0.0f, height = 0.0f;
    font->MeasureText_Legacy(text.text, count, width, height, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, false);
    if (width <= room) return text.Left(text.PercToRealLen(count));
  }
  return NString();
}

// Right-aligned so that the text ends 24 pixels short of the screen's edge.
void DrawRightAligned(NFont* font, const NString& text, float y, NColor8 ink) {
  if (!font || !text.text) return;
  float width = 0.0f, height = 0.0f;
  font->MeasureText_Legacy(text.text, -1, width, height, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, false);
  Draw(font, text, 256.0f - width - 24.0f, y, ink);
}

// The entity's spatial component placed at pos, its previous and drawn
// copies with it.
void PlaceSlotEntity(NEntity* entity, NVec2 pos) {
  NSpatialComponent* spatial = entity ? entity->GetComponent<NSpatialComponent>() : nullptr;
  if (!spatial) return;
  spatial->Game_Curr.Position = NVec3(pos.x, pos.y, 0.0f);
  spatial->Init();
}

void PlayAnim(NEntity* entity, const char* name) {
  if (NAnimComponent* anim = entity ? entity->GetComponent<NAnimComponent>() : nullptr)
    anim->StopAllAndPlay(SlotHash(name), false);
}

NEntity* Build(const char* definition, NVec2 pos) {
  NEntity* entity = NEntityFactory::BuildEntity<NEntity>(SlotHash(definition), NHandle());
  PlaceSlotEntity(entity, pos);
  return entity;
}

void DestroySlotEntity(NEntity*& entity) {
  if (entity) NEntityFactory::DestroyEntity(entity);
  entity = nullptr;
}

void SlotSetFade(float fraction) { NSubPalMgr::GetInstance()->SetFadePct(fraction); }

// Play cannot start: the screen fades back in on the title.
void ReturnToTitle(VorlikGame& game) {
  SlotSetFade(0.0f);
  NMenuMgr* menus = NMenuMgr::GetInstance();
  menus->CloseAll(MenuNav_Back);
  if (NGameMenu* title = game.GetTitleScreenMenu(false)) menus->OpenMenu(title, MenuNav_Forward);
}

// The "EZNode" values of a package's component child; the null node when
// either is missing.
const NDefFileNode& Values(const NDefFileNode& component) {
  return component.GetChildByName(SlotHash("EZNode"));
}

bool IsPlainName(const NString& text) {
  if (!text.text || text.length <= 0) return false;
  for (int32_t i = 0; i < text.length; ++i) {
    const char c = text.text[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Whether a continue of the slot restarts from its game-over set, as the
// level title card decides. player receives the death set's player package.
bool IsGameOverSlot(const NPlayerProfile& profile, NSerialDataPackage& player) {
  NSerialResource* saves = NSerialResource::GetInstance();
  const bool found = saves->SnoopAtDisk(player, ThreeSlot::kPlayerGUID, profile,
                                        saves->GetSavedGame(profile, SlotDefaultSave()), SlotHash("checkpoint_death"));
  return VorlikGame::ContinuesFromGameOver(found, player);
}

}  // namespace

// ---- Construction ----

ThreeSlot::ThreeSlot() {
  BlockInput = false;
  SkipDelay = -1.0f;
  Duration = -1.0f;
  Priority = -1;
  TickFlags = kTickMaskRender;
}

ThreeSlot::~ThreeSlot() = default;

NPlayerProfile ThreeSlot::SlotProfile(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "slot%d", index + 1);
  return NPlayerProfile(SlotHash(name));
}

void ThreeSlot::Open() {
  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  subroutines->FinishSubroutine(ScreenName());
  subroutines->RunSubroutine(new ThreeSlot(), ScreenName(), -1);
}

// ---- Start ----

void ThreeSlot::Init() {
  NTimedSubroutine::Init();
  Selection = 0;
  Chosen = false;
  Confirming = false;
  Question.Reset();
  FadeInStart = 0.1f;
  FadeInEnd = 0.75f;
  FadeOutStart = FadeOutEnd = -1.0f;

  for (int i = 0; i < kSlots; ++i) SlotFrames[i] = Build("ThreeSlot.ndd", FramePosition(i));
  Marker = Build("ThreeSlotMarker.ndd", MarkerPosition(Selection));
  PlayAnim(Marker, "Walk");

  HeartFull = NString::ResolveMarkup(NString("<img>hud:heart_full<img>"));
  HeartHalf = NString::ResolveMarkup(NString("<img>hud:heart_half<img>"));
  HeartEmpty = NString::ResolveMarkup(NString("<img>hud:heart_empty<img>"));

  SlotSetFade(1.0f);

  for (int i = 0; i < kSlots; ++i) {
    Slots[i] = SnoopedData();
    const NPlayerProfile profile = SlotProfile(i);
    NHashedString gameOverSet, deathSet;
    if (!VorlikGame::GetBothSaves(profile, gameOverSet, deathSet)) continue;
    NSerialDataPackage death;
    const bool gameOver = IsGameOverSlot(profile, death);
    FillOutSlotFromSave(Slots[i], profile, SlotHash(gameOver ? "checkpoint_gameover" : "checkpoint_death"),
                        gameOver);
    Slots[i].GameOver = gameOver;
    // A continue after a game over carries on the play time of the game
    // over, which the death set holds, not that of the older game-over set.
    if (gameOver && Slots[i].HasData) {
      const NDefFileNode& played = Values(death.node.GetChildByName(SlotHash("PlayTime")));
      const float t = played.GetKeyValue(SlotHash("PlayTime")).GetFloat();
      if (std::isfinite(t) && t > 0.0f) Slots[i].PlayTime = std::fmin(t, kMaxPlayTime);
    }
  }
}

// ---- The summary ----

void ThreeSlot::FillOutSlotFromSave(SnoopedData& slot, const NPlayerProfile& profile,
                                    const NHashedString& dataSet, bool gameOver) {
  NSerialResource* saves = NSerialResource::GetInstance();
  const NSavedGame save = saves->GetSavedGame(profile, SlotDefaultSave());
  NSerialDataPackage player, world;
  // The file was listed as holding both sets a moment ago; one that cannot
  // be read now is shown as empty rather than as a save of zeros.
  if (!saves->SnoopAtDisk(player, kPlayerGUID, profile, save, dataSet)) {
    const char* name = profile.name.getString();
    NLog("ThreeSlot: the save of profile \"%s\" cannot be read; its slot shows no data", name ? name : "");
    slot = SnoopedData();
    return;
  }
  saves->SnoopAtDisk(world, kWorldGUID, profile, save, dataSet);
  FillOutSlotFromPackages(slot, player, world, gameOver);
}

void ThreeSlot::FillOutSlotFromPackages(SnoopedData& slot, const NSerialDataPackage& player,
                                        const NSerialDataPackage& world, bool gameOver) {
  const NDefFileNode& health = player.node.GetChildByName(SlotHash("Health"));
  const NDefFileNode& playTime = player.node.GetChildByName(SlotHash("PlayTime"));
  const NDefFileNode& data = player.node.GetChildByName(SlotHash("Data"));
  const NDefFileNode& lives = player.node.GetChildByName(SlotHash("Lives"));
  const NDefFileNode& worldNode = world.node.GetChildByName(SlotHash("World"));

  slot.HasData = true;
  if (!health.Null) {
    // The heart loop runs over these: a forged save may not make it endless.
    slot.Health =
        int32_t(Clamp<int64_t>(Values(health).GetKeyValue(SlotHash("Health")).GetInt(), 0, kMaxHealthPoints));
    slot.MaxHealth = int32_t(
        Clamp<int64_t>(Values(health).GetKeyValue(SlotHash("MaxHealth")).GetInt(), 0, kMaxHealthPoints));
    // A continue after a game over starts the run afresh, its hearts full,
    // whatever they were when its set was taken.
    if (gameOver) slot.Health = slot.MaxHealth;
  }
  if (!playTime.Null) {
    const float t = Values(playTime).GetKeyValue(SlotHash("PlayTime")).GetFloat();
    // Shown as hours, minutes and seconds: up to 99:59:59, which fits beside
    // the slot's name.
    slot.PlayTime = std::isfinite(t) && t > 0.0f ? std::fmin(t, kMaxPlayTime) : 0.0f;
  }
  if (!data.Null) {
    static const NHashedString kDatum("Datum"), kName("Name"), kValue("Value"), kKeys("Keys"), kCoins("Coins"),
        kAmmo("Ammo"), kBombs("Bombs");
    for (NDefFileNodeIterator it = data.IterBegin(kDatum); it(); it.Advance()) {
      const NDefFileNode& datum = it.Get();
      const NHashedString name = datum.GetKeyValue(kName).GetHashed(false);
      int32_t* field = name == kKeys ? &slot.Keys
                       : name == kCoins ? &slot.Coins
                       : name == kAmmo  ? &slot.Ammo
                       : name == kBombs ? &slot.Bombs
                                        : nullptr;
      if (field) *field = int32_t(Clamp<int64_t>(datum.GetKeyValue(kValue).GetInt(), 0, kMaxCount));
    }
  }
  if (!lives.Null) {
    const int64_t spare = Values(lives).GetKeyValue(SlotHash("Lives")).GetInt();
    const int64_t starting = Values(lives).GetKeyValue(SlotHash("StartingLives")).GetInt();
    // One more than the spare lives: the one being played.
    slot.Lives = int32_t(Clamp<int64_t>(gameOver ? starting : spare + 1, 0, kMaxCount));
  }
  if (!worldNode.Null) {
    const NDefFileNode& values = Values(worldNode);
    slot.MapName = values.GetKeyValue(SlotHash("NextLoc.Map")).GetHashed(false);
    // Through a hashed string and back, as every saved name is kept.
    const NString campaign(values.GetKeyValue(SlotHash("NextLoc.Campaign")).GetHashed(false));
    slot.StringsFile = StringsFileFor(campaign);
  }
}

NHashedString ThreeSlot::StringsFileFor(const NString& campaign) {
  NUtilVector<NString> pieces;
  campaign.Split(NString("_"), pieces);
  const NString name = (pieces.size() > 0 ? pieces[0] : NString()) + "_Strings";
  // The name comes from a save file: only a plain name the game lists as a
  // string file may pick the file the map's title is read from.
  if (!IsPlainName(name)) return NHashedString();
  const NHashedString hashed = name.GetHashed(false);
  for (const NLocMgr::TOCEntry& entry : NLocMgr::GetInstance()->TableOfContents)
    if (entry.base == hashed) return hashed;
  return NHashedString();
}

NString ThreeSlot::ReplaceNumber(const NString& text, int value) {
  char padded[16], plain[16];
  std::snprintf(padded, sizeof padded, "%02d", value);
  std::snprintf(plain, sizeof plain, "%d", value);
  return text.Replace(NString("%02d"), NString(padded)).Replace(NString("%d"), NString(plain));
}

NString ThreeSlot::PlayTimeText(float seconds) {
  const double t = std::isfinite(seconds) && seconds > 0.0f ? double(seconds) : 0.0;
  const int64_t whole = int64_t(t);
  const int h = int(whole / 3600), m = int((whole / 60) % 60), s = int(whole % 60);
  NLocMgr* loc = NLocMgr::GetInstance();
  const NHashedString file("General"), section("DialogHints");
  NString text = ReplaceNumber(loc->GetString(file, section, SlotHash("Hours")), h);
  text += ReplaceNumber(loc->GetString(file, section, SlotHash("Minutes")), m);
  text += ReplaceNumber(loc->GetString(file, section, SlotHash("Seconds")), s);
  return text;
}

NColor8 ThreeSlot::FlashInk(float runningTime) {
  static const NColor8 kInks[4] = {NColor8(252, 224, 168, 255), NColor8(252, 160, 68, 255),
                                   NColor8(228, 92, 16, 255), NColor8(252, 160, 68, 255)};
  const double phase = std::floor(8.0 * double(runningTime));
  const int n = std::isfinite(phase) ? int(std::fmod(std::fabs(phase), 4.0)) : 0;
  return kInks[n & 3];
}

void ThreeSlot::DrawHUDAt(int index, const NVec2& origin) {
  NFont* font = InGameFont();
  if (!font || index < 0 || index >= kSlots) return;
  const SnoopedData& slot = Slots[index];
  const float x = origin.x, y = origin.y;
  char key[16];
  std::snprintf(key, sizeof key, "Slot%d", index + 1);
  const NString slotName = GameText(key);

  if (!slot.HasData) {
    Draw(font, slotName, x + 8.0f, y, kWhite);
    DrawRightAligned(font, GameText("NoData"), y, kWhite);
    return;
  }

  VorlikGame* game = VorlikGame::Running();
  const NColor8 ink = Confirming && index == Selection ? FlashInk(game ? game->engineTime : 0.0f) : kWhite;

  const int32_t maxHealth = int32_t(Clamp<int64_t>(slot.MaxHealth, 0, kMaxHealthPoints));
  const int32_t health = int32_t(Clamp<int64_t>(slot.Health, 0, kMaxHealthPoints));
  for (int32_t i = 0; i < maxHealth; i += 2) {
    const NString& heart = health > i + 1 ? HeartFull : health == i + 1 ? HeartHalf : HeartEmpty;
    Draw(font, heart, x + 8.0f + 8.0f * float((i / 2) % 8), Line(y, 3 - i / 16), ink);
  }

  // A map the strings do not name is left unnamed: the lookup's own notice
  // of a missing string would run out of the slot's frame.
  NLocMgr* loc = NLocMgr::GetInstance();
  bool localised = false;
  const NString mapName = loc->HasString(slot.StringsFile, slot.MapName, SlotHash("Name"), localised)
                              ? loc->GetString(slot.StringsFile, slot.MapName, SlotHash("Name"))
                              : NString();

  // The HUD's counters, a line each; the braces that hold the secondary
  // weapon there stand beside both lines.
  char counters[256];
  std::snprintf(counters, sizeof counters, " <img>hud:coin<img>%02d <img>hud:key<img>%02d", int(slot.Coins),
                int(slot.Keys));
  Draw(font, NString::ResolveMarkup(NString(counters)), x + 72.0f, Line(y, 2), ink);
  std::snprintf(counters, sizeof counters, " <img>hud:ammo<img>%02d <img>hud:bomb<img>%02d", int(slot.Ammo),
                int(slot.Bombs));
  Draw(font, NString::ResolveMarkup(NString(counters)), x + 72.0f, Line(y, 3), ink);
  // Sixteen rows high, between the top of the one line and the foot of the other.
  Draw(font, NString::ResolveMarkup(NString("<img>hud:brace_left<img>  <img>hud:brace_right<img>")), x + 144.0f,
       Line(y, 2) + 1.0f, ink);

  char livesText[256];
  std::snprintf(livesText, sizeof livesText, "<img>hud:lives<img>%02d", int(slot.Lives));
  Draw(font, NString::ResolveMarkup(NString(livesText)), x + 144.0f, Line(y, 1), ink);

  NString title = slotName;
  NConfigFile* config = NConfigFile::Instance;
  if (slot.GameOver && config && config->GetVariableValue_Bool(gNullStr, SlotHash("DevMode")))
    title = title + " " + GameText("FromGameOver");
  Draw(font, title, x + 8.0f, y, ink);
  Draw(font, FitWidth(font, mapName, kMapNameRoom), x + 8.0f, Line(y, 1), ink);
  DrawRightAligned(font, PlayTimeText(slot.PlayTime), y, ink);
}

// ---- Each frame ----

bool ThreeSlot::Update(float time, float delta) {
  const bool keep = NTimedSubroutine::Update(time, delta);
  // A question asked last frame is drawn first in this one; this frame's
  // presses were made before.
  if (Confirming) Question.Shown(true, delta);

  if (!Chosen) {
    for (int i = 0; i < kSlots; ++i) DrawHUDAt(i, SummaryOrigin(i));
  } else {
    DrawHUDAt(Selection, SummaryOrigin(Selection));
  }

  VorlikGame* game = VorlikGame::Running();
  // The pause control must not open the pause menu over the question.
  if (Confirming && game) game->suppressPauseMenu = true;

  NFont* font = InGameFont();
  if (!Chosen && font) {
    RefreshPrompts();
    DrawPrompts(font);
  }

  const float t = Elapsed;
  if (FadeOutStart > 0.0f && FadeOutEnd > FadeOutStart) {
    SlotSetFade(std::clamp((t - FadeOutStart) / (FadeOutEnd - FadeOutStart), 0.0f, 1.0f));
  } else if (t < FadeInEnd || t - delta < FadeInEnd) {
    // The frame that crosses the end of the fade-in lands on 0 too, so no
    // trace of the fade stays for the rest of the screen.
    SlotSetFade(std::clamp((t - FadeInEnd) / (FadeInStart - FadeInEnd), 0.0f, 1.0f));
  }

  NMenuMgr* menus = NMenuMgr::GetInstance();
  if (Chosen || (game && game->GamePaused())) {
    // A menu over the screen took what was pressed since.
    menus->DropLeftOverPresses();
  } else {
    const NFramePresses frame = PressedActions();
    if (t > FadeInEnd) {
      // The held presses are older than this frame's.
      ActOnHeldPresses(*menus);
      ActOnFrame(frame);
    } else {
      for (int i = 0; i < frame.Count(); ++i) menus->HoldForScreen(frame.Press(i));
      menus->KeepForScreen();
    }
  }
  return keep;
}

void ThreeSlot::RefreshPrompts() {
  struct Row {
    NCachedControlString* control;
    NString* prompt;
    const char* key;
    const char* group;
    const char* name;
  };
  const Row rows[] = {{&SelectControl, &SelectPrompt, "Select", "Menus", "Accept"},
                      {&DeleteControl, &DeletePrompt, "Delete", "Gameplay", "AltWeapon"},
                      {&AcceptControl, &AcceptPrompt, "Accept", "Menus", "Accept"},
                      {&CancelControl, &CancelPrompt, "Cancel", "Menus", "Cancel"}};
  for (const Row& row : rows) {
    row.control->group = SlotHash(row.group);
    row.control->control = SlotHash(row.name);
    row.control->bracketed = true;
    bool changed = false;
    const NString& text = row.control->GetString(&changed);
    if (!changed) continue;
    *row.prompt = text.length > 0 ? GameText(row.key).Replace(NString("%s"), text) : NString();
  }
}

void ThreeSlot::DrawPrompts(NFont* font) {
  if (Confirming) {
    Draw(font, GameText("Confirm"), 64.0f, Line(200.0f, 0), kWhite);
    Draw(font, AcceptPrompt, 80.0f, Line(200.0f, 1), kWhite);
    Draw(font, CancelPrompt, 80.0f, Line(200.0f, 2), kWhite);
    return;
  }
  Draw(font, SelectPrompt, 64.0f, Line(200.0f, 0), kWhite);
  if (Slots[Selection].HasData) Draw(font, DeletePrompt, 64.0f, Line(200.0f, 1), kWhite);
}

NFramePresses ThreeSlot::PressedActions() const {
  NFramePresses frame;
  NControlConfig* controls = NControlConfig::Instance;
  if (!controls) return frame;
  static const NHashedString kMenus("Menus"), kGameplay("Gameplay"), kCancel("Cancel"), kAccept("Accept"),
      kNavUp("NavUp"), kNavDown("NavDown"), kInteract("Interact"), kAltWeapon("AltWeapon");
  // Alt+Return switches the window mode: it neither chooses nor deletes.
  static const NPressTest kQuestion[] = {{Slot_Cancel, kMenus, kCancel},
                                         {Slot_Delete, kMenus, kAccept, false, KMOD_ALT}};
  static const NPressTest kBrowsing[] = {{Slot_Up, kMenus, kNavUp, true},
                                         {Slot_Down, kMenus, kNavDown, true},
                                         {Slot_Cancel, kMenus, kCancel},
                                         {Slot_Choose, kGameplay, kInteract, false, KMOD_ALT},
                                         {Slot_Choose, kMenus, kAccept, false, KMOD_ALT},
                                         {Slot_AskDelete, kGameplay, kAltWeapon}};
  if (Confirming)
    controls->ReadPresses(kQuestion, int(std::size(kQuestion)), frame);
  else
    controls->ReadPresses(kBrowsing, int(std::size(kBrowsing)), frame);
  // Cancel ends the frame's input: a press of it with Accept does nothing.
  for (int i = 0; i < frame.Count(); ++i)
    if (frame.Press(i) == Slot_Cancel) frame.KeepFirst(i + 1);
  return frame;
}

void ThreeSlot::Act(SlotAction action) {
  switch (action) {
    case Slot_Up:
      Selection = Selection == 0 ? kSlots - 1 : Selection - 1;
      MoveMarker();
      break;
    case Slot_Down:
      Selection = Selection == kSlots - 1 ? 0 : Selection + 1;
      MoveMarker();
      break;
    case Slot_Cancel:
      if (Confirming) Confirming = false;
      break;
    case Slot_Choose:
      ChooseSelected();
      break;
    case Slot_AskDelete:
      if (Slots[Selection].HasData) {
        Confirming = true;
        Question.Reset();
      }
      break;
    case Slot_Delete:
      DeleteSelected();
      break;
    default:
      // A menu message the screen has no use for (left, right, next).
      break;
  }
}

void ThreeSlot::ActOnHeldPresses(NMenuMgr& menus) {
  int32_t press = Slot_None;
  while (!Chosen && !Confirming && menus.TakeLeftOverPress(press)) Act(SlotAction(press));
  menus.DropLeftOverPresses();
}

void ThreeSlot::ActOnFrame(const NFramePresses& frame) {
  for (int i = 0; i < frame.Count() && !Chosen; ++i) {
    // Read before the question had shown at rest: made before the player
    // saw it.
    if (Confirming && !Question.TakesPresses(kQuestionRest)) return;
    Act(SlotAction(frame.Press(i)));
  }
}

void ThreeSlot::MoveMarker() { PlaceSlotEntity(Marker, MarkerPosition(Selection)); }

void ThreeSlot::ChooseSelected() {
  PlayAnim(Marker, "AttackHighWindup");
  if (VorlikGame* game = VorlikGame::Running())
    game->PlayTuneFile(NString("threeslotwhish.nm2"), SlotHash("ThreeSlotAudio"), NMSTU_Sound);
  Chosen = true;
  FadeOutStart = Elapsed + 0.8f;
  FadeOutEnd = FadeOutStart + 0.65f;
  Duration = FadeOutEnd;
  for (int i = 0; i < kSlots; ++i)
    if (i != Selection) DestroySlotEntity(SlotFrames[i]);
}

void ThreeSlot::DeleteSelected() {
  Confirming = false;
  Slots[Selection] = SnoopedData();
  NSerialResource::GetInstance()->DeleteProfile(SlotProfile(Selection));
}

// ---- End ----

void ThreeSlot::Deinit(bool aborted) {
  for (NEntity*& frame : SlotFrames) DestroySlotEntity(frame);
  DestroySlotEntity(Marker);
  if (!Chosen || aborted) {
    SlotSetFade(0.0f);
    NTimedSubroutine::Deinit(aborted);
    return;
  }
  StartPlay();
  NTimedSubroutine::Deinit(aborted);
}

void ThreeSlot::StartPlay() {
  VorlikGame* game = VorlikGame::Running();
  if (!game) {
    NLog("ThreeSlot: no game object to start play in");
    SlotSetFade(0.0f);
    return;
  }
  const NPlayerProfile profile = SlotProfile(Selection);
  game->ProfileName = profile.name;
  SlotSetFade(1.0f);
  game->PreSelectZeroContent();
  NHashedString gameOverSet, deathSet;
  bool saved = VorlikGame::GetBothSaves(profile, gameOverSet, deathSet);
  if (saved) {
    NSerialResource* saves = NSerialResource::GetInstance();
    // A save that cannot be read starts the slot afresh rather than
    // restoring nothing.
    saved = saves->Load(profile, saves->GetSavedGame(profile, SlotDefaultSave()));
    if (!saved) NLog("ThreeSlot: the save of slot %d cannot be loaded; a new game starts", int(Selection) + 1);
  }
  if (!saved) {
    game->SetQuickSaveAside();
    game->PreSelectZeroContent();
    WorldComponent* world = game->GetWorldComponent();
    if (!world) {
      NLog("ThreeSlot: the game has no world component; back to the title");
      ReturnToTitle(*game);
      return;
    }
    vorlik_menus::CommitCampaignEntry(*game, *world, "ThreeSlot");
    // Loading the map builds the player when there was none.
    PlayerBase* player = Cast<PlayerBase>(game->PlayerEntity);
    if (!player) {
      NLog("ThreeSlot: no player after loading the entry map; back to the title");
      ReturnToTitle(*game);
      return;
    }
    player->OnRoomLoad(game->DebugStartHandles, NHashedString());
    if (BGMusicComponent* music = player->GetComponent<BGMusicComponent>()) music->SetAutoPlay(false);
  }
  NSubroutine* card =
      VorlikGameFactories::NewLevelTitleCard ? VorlikGameFactories::NewLevelTitleCard(!saved, -1.0f) : nullptr;
  if (card) NSubroutineMgr::GetInstance()->RunSubroutine(card, NHashedString(), -1);
}

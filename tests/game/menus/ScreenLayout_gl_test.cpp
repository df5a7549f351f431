// The layout check of every screen the game's program shows, in the running
// program at 1024 x 768, at 1280 x 720 and at 1280 x 1024 (the default
// fullscreen size, in a window as large as the test's screen), the save
// slots also at 800 x 600 and 1920 x 1080: each screen
// is opened through the program's own factories and commands, and the text
// its frame would draw is measured (tests/engine/ui/ScreenLayout.h) against
// the picture's safe area, the panel behind it and the other texts. One run
// of the program visits every screen at every size; the cases below read its
// captures.
// Shut-down takes the process's engine state down, so this runs in an
// executable of its own.
//
// The engine's screens come from tests/engine/ui/EngineScreens.h. A screen
// of the game is added with a ScreenCase in Cases() (how to open it; panels
// the capture cannot find go in its amend) and a TEST_F that names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NNameComponent.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/gameplay/NDialogConsumerComponent.h"
#include "engine/logic/NLogicCore.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NDialogBackdrop.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderer.h"
#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NMenuQuads.h"
#include "game/actors/CombatComponent.h"
#include "game/crt/VorResolutionSensitive.h"
#include "game/items/EquipmentComponent.h"
#include "game/menus/CRTTunerMenu.h"
#include "game/menus/CampaignMenu.h"
#include "game/menus/CharSelMenu.h"
#include "game/menus/CreditsMenu.h"
#include "game/menus/ThreeSlot.h"
#include "game/menus/VorlikCRTMenu.h"
#include "game/player/Player.h"
#include "game/sequences/PublicTestIntroSplash.h"
#include "game/sequences/StagingSequences.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldMesh.h"
#include "tests/engine/ui/EngineScreens.h"
#include "tests/engine/ui/ScreenLayout.h"
#include "tests/game/QuietGame.h"
#include "tests/game/RunGame.h"
#include "tests/game/WindowShot.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace {

using layout_test::Capture;
using layout_test::ScreenCase;
using layout_test::ScreenLayoutRun;
using layout_test::Size;

NHashedString H(const char* text) { return NHashedString(text); }

const std::vector<Size> kSizes = {{1024, 768}, {1280, 720}, {1280, 1024}};
// The save slots also in a window smaller than most screens and at the
// common fullscreen sizes.
const std::vector<Size> kSlotSizes = {{800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}};

VorlikGame* Game() { return VorlikGame::GetInstance(); }

void Open(NGameMenu* menu) { NMenuMgr::GetInstance()->OpenMenu(menu, MenuNav_Forward); }

// ---- The game's own screens ----

// The game frame's layer: the HUD, the dialog, the save slots, the cards.
const char* const kFrameLayer = "Clean Frame";
// The game frame keeps one 8-pixel cell clear at each edge, as its HUD does;
// the television's overscan takes about half of that.
layout_test::Rules FrameRules() {
  layout_test::Rules rules;
  rules.layerMargins[kFrameLayer] = 8.0f / 256.0f;
  return rules;
}

// A panel of the game's own, under every text of its layer.
layout_test::Panel PanelOn(const std::string& layer, const std::string& name, layout_test::Rect box) {
  layout_test::Panel panel;
  panel.name = name;
  panel.layer = layer;
  panel.box = box;
  return panel;
}

// The menu font's line is 42 pixels with its letters on 24 rows, 9 clear
// rows above and 9 below (vor_menu_font.uv.txt, drawn by
// tools/fontbake/draw_game_fonts.py). Rows the game's menus set closer than a
// line apart (the developer's lists 0.68 of a line, the credits and the
// title's rows a line apart, which pixel rounding brings a little closer)
// share those clear rows; their letters do not meet.
layout_test::Rules SharedClearRows(float scale, layout_test::Rules rules = layout_test::Rules()) {
  // In the window's pixels at the smaller of the two sizes' menu scales.
  float menuScale = 1.0f;
  for (const Size& size : kSizes)
    menuScale = std::min(menuScale, std::min(float(size.width) / 1024.0f, float(size.height) / 768.0f));
  rules.lineOverlap = 18.0f / 42.0f * 56.0f * scale * menuScale;
  return rules;
}

NSubroutine* Running(const char* name) { return NSubroutineMgr::GetInstance()->GetSubroutine(H(name)); }
void Finish(const char* name) { NSubroutineMgr::GetInstance()->FinishSubroutine(H(name)); }
void Run(NSubroutine* sub) { NSubroutineMgr::GetInstance()->RunSubroutine(sub, NHashedString(), -1); }

void WithDevMode(bool on) { NConfigFile::GetInstance()->Access(gNullStr, H("DevMode")) = on; }

// Play in a room of the game's campaign, as the command line starts it.
void PlayIn(const char* map, int x, int y) {
  std::string words[] = {"QuickStart", "ZT_Vorlik Sidra.xdd", map, std::to_string(x), std::to_string(y)};
  NUtilVector<char*> args;
  for (std::string& word : words) args.push(word.data());
  Game()->runCommandLine(args, true);
}

Player* ThePlayer() { return Cast<Player>(Game()->PlayerEntity); }

// Back to no play, as the title leaves the game: the next screens see no HUD.
// The sequences leave the palette faded to black for what they start.
// The world forgets its place too, so that the next start loads its room
// (and builds its player) again.
void EndPlay() {
  Game()->ResetGame(true);
  NSerialResource::GetInstance()->ClearMemory();
  if (WorldComponent* world = Game()->GetWorldComponent()) world->Clear();
  NSubPalMgr::GetInstance()->SetFadePct(0.0f);
}

NEntity* EntityNamed(const char* name) {
  for (auto& listed : NEntityFactory::AllEntities) {
    NEntity* entity = listed.key;
    NNameComponent* named = entity ? entity->GetComponent<NNameComponent>() : nullptr;
    if (named && named->name == H(name)) return entity;
  }
  return nullptr;
}

NDialogConsumerComponent* Listener() {
  Player* player = ThePlayer();
  return player ? player->GetComponent<NDialogConsumerComponent>() : nullptr;
}

// The rows of the 240-row game frame a viewport pass of the render path
// covers; the whole frame when the path has no such pass.
struct Rows {
  float top = 0, height = 240;
};
Rows ViewRows(const char* pass) {
  auto* view = NRenderer::GetInstance()->GetRenderPass<NRenderPass_SetViewport>(H(pass));
  return view ? Rows{view->viewport.Y * 240.0f, view->viewport.H * 240.0f} : Rows();
}

// A world point drawn through the default game camera, in the game frame's
// pixels: the camera's view fills the rows of the room's viewport.
NVec2 FramePoint(NVec3 world) {
  NCamera* camera = Game()->DefaultGameCamera.get();
  const NVec3 clip = camera ? camera->project(world) : NVec3();
  const Rows rows = ViewRows("Room View");
  return NVec2((clip.x + 1.0f) * 0.5f * 256.0f, rows.top + (1.0f - clip.y) * 0.5f * rows.height);
}

// The box a world sprite is drawn in, in the game frame's pixels.
layout_test::Rect SpriteBox(NEntity* entity) {
  NSpatialComponent* spatial = entity ? entity->GetComponent<NSpatialComponent>() : nullptr;
  NAnimComponent* anim = entity ? entity->GetComponent<NAnimComponent>() : nullptr;
  const NAnimFrame* frame = anim ? anim->GetCurrFrame() : nullptr;
  if (!spatial || !frame) return layout_test::Rect();
  const NVec3 at = spatial->Game_Curr.Position;
  const NVec3 centre(at.x + frame->quadOffsetX, at.y + frame->quadOffsetY, at.z);
  const NVec2 a = FramePoint(NVec3(centre.x - frame->quadWidth * 0.5f, centre.y - frame->quadHeight * 0.5f, at.z));
  const NVec2 b = FramePoint(NVec3(centre.x + frame->quadWidth * 0.5f, centre.y + frame->quadHeight * 0.5f, at.z));
  return layout_test::Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The dialog box as its placement puts it in the rows of its viewport.
layout_test::Rect DialogBox() {
  DialogBackdropQuad* quad =
      NDialogBackdrop::QuadOf(Game()->GetPersistentEntity(NDialogBackdrop::PersistentName()));
  NMat4 placement;
  if (!quad || !quad->visible || !quad->GetDialogMaterial() || !quad->GetDialogMaterial()->GetPlacement(placement))
    return layout_test::Rect();
  // The placement is applied to the quad's corners as a row vector times
  // the matrix, as its effect reads it.
  const float* m = placement.m;
  const Rows rows = ViewRows("Dialog Box View");
  layout_test::Rect box{1e9f, 1e9f, -1e9f, -1e9f};
  for (float u : {-1.0f, 1.0f})
    for (float v : {-1.0f, 1.0f}) {
      const float cx = u * m[0] + v * m[4] + m[12], cy = u * m[1] + v * m[5] + m[13];
      const float x = (cx + 1.0f) * 0.5f * 256.0f, y = rows.top + (1.0f - cy) * 0.5f * rows.height;
      box.Join(layout_test::Rect{x, y, x, y});
    }
  return box;
}

// The room's tiles in front of its backdrop (its walls, floors and
// ledges), which no prompt may be drawn over.
void AddRoomTiles(Capture& capture) {
  const VorlikWorld& world = Game()->World;
  const POINT room = WorldMesh::CurrentRoom();
  for (int layer = 1; layer < VorlikRoom::Layers; ++layer)
    for (int cx = 0; cx < VorlikRoom::Width; ++cx)
      for (int cy = 0; cy < VorlikRoom::Height; ++cy) {
        RoomExistence existence = RE_Present;
        if (world.GetTileAt(room, POINT(cx, cy), layer, existence).IsEmpty()) continue;
        const NVec2 a = FramePoint(NVec3(8.0f * float(cx), 8.0f * float(cy), 0.0f));
        const NVec2 b = FramePoint(NVec3(8.0f * float(cx + 1), 8.0f * float(cy + 1), 0.0f));
        layout_test::Panel tile = PanelOn(kFrameLayer, "the tile at (" + std::to_string(cx) + ", " +
                                                           std::to_string(cy) + ") of layer " + std::to_string(layer),
                                          layout_test::Rect{std::min(a.x, b.x), std::min(a.y, b.y),
                                                            std::max(a.x, b.x), std::max(a.y, b.y)});
        capture.covers.push_back(tile);
      }
}

// The HUD's band over the room: hearts and counters stand there.
void AddHUDBand(Capture& capture) {
  capture.panels.push_back(PanelOn(kFrameLayer, "HUD band", layout_test::Rect{0, 0, 256, 32}));
}

// The colour the dialog box's inside took in the hermit's hall.
NColor8& DialogInside() {
  static NColor8 colour(1, 2, 3, 4);
  return colour;
}

// The dialog box's inside, within its frame of 4 pixels (two white rows,
// a grey one and the clear one under the mask). Its font fills the whole
// 8-pixel line, and each text has a shadow a pixel lower: lines keep two
// rows apart, the shadow's and a clear one.
void AddDialogPanels(Capture& capture) {
  AddHUDBand(capture);
  layout_test::Rect inside = DialogBox();
  inside.left += 4;
  inside.top += 4;
  inside.right -= 4;
  inside.bottom -= 4;
  layout_test::Panel box = PanelOn(kFrameLayer, "dialog box inside its frame", inside);
  box.lineGap = 2;
  capture.panels.push_back(box);
}

// A package child of a save with its values under "EZNode", as the game
// saves its components.
NDefFileNode SavedComponent(const char* name, std::vector<std::pair<const char*, std::string>> values) {
  NDefFileNode ez;
  ez.Name = H("EZNode");
  for (const auto& [key, value] : values) ez.SetKeyValue(H(key), value.c_str());
  NDefFileNode child;
  child.Name = H(name);
  child.AddChild(ez);
  return child;
}

NDefFileNode SavedCounters(int coins, int keys, int ammo, int bombs) {
  NDefFileNode data;
  data.Name = H("Data");
  const std::pair<const char*, int> kValues[] = {{"Coins", coins}, {"Keys", keys}, {"Ammo", ammo}, {"Bombs", bombs}};
  for (const auto& [name, value] : kValues) {
    NDefFileNode datum;
    datum.Name = H("Datum");
    datum.SetKeyValue(H("Name"), name);
    datum.SetKeyValue(H("Value"), std::to_string(value).c_str());
    data.AddChild(datum);
  }
  return data;
}

// The longest map name of the campaign's string file, and its map.
NHashedString LongestMapName() {
  NHashedString best;
  int longest = -1;
  for (const char* map : {"Sample", "Annex", "Overworld", "Grotto"}) {
    const NString name = NLocMgr::GetInstance()->GetString(H("ZT_Strings"), H(map), H("Name"));
    if (name.length > longest) {
      longest = name.length;
      best = H(map);
    }
  }
  return best;
}

// Fills the open save-slot screen's slots from packages as a save would
// give them: every slot at its fullest, or damaged ones (forged values, a
// world that names no campaign the game knows, nothing at all).
void FillSlots(bool damaged) {
  auto* screen = dynamic_cast<ThreeSlot*>(Running("Three Slot"));
  if (!screen) return;
  for (int i = 0; i < ThreeSlot::kSlots; ++i) {
    NSerialDataPackage player, world;
    if (!damaged) {
      player.node.AddChild(SavedComponent("Health", {{"Health", "31"}, {"MaxHealth", "32"}}));
      player.node.AddChild(SavedComponent("PlayTime", {{"PlayTime", "359999"}}));
      player.node.AddChild(SavedCounters(99, 99, 99, 99));
      player.node.AddChild(SavedComponent("Lives", {{"Lives", "98"}, {"StartingLives", "3"}}));
      world.node.AddChild(SavedComponent(
          "World", {{"NextLoc.Map", LongestMapName().getString()}, {"NextLoc.Campaign", "ZT_Vorlik Sidra.xdd"}}));
    } else if (i == 0) {
      player.node.AddChild(SavedComponent("Health", {{"Health", "-7"}, {"MaxHealth", "2000000000"}}));
      player.node.AddChild(SavedComponent("PlayTime", {{"PlayTime", "1e30"}}));
      player.node.AddChild(SavedCounters(2000000000, -5, 123456, 1000));
      player.node.AddChild(SavedComponent("Lives", {{"Lives", "2147483647"}}));
      world.node.AddChild(SavedComponent("World", {{"NextLoc.Map", "Nowhere"}, {"NextLoc.Campaign", "XX_Lost.xdd"}}));
    } else if (i == 1) {
      world.node.AddChild(SavedComponent("World", {{"NextLoc.Map", "Sample"}}));
    }
    ThreeSlot::FillOutSlotFromPackages(screen->Slots[i], player, world, damaged && i == 2);
    screen->Slots[i].GameOver = damaged && i == 2;
  }
}

// The save-slot screen's frames, and the band under them that holds the
// prompts. Every line drawn on them stands two clear rows of the game frame
// above the next: one, which the 8-pixel font keeps under its letters
// anyway, the television's blur closes.
void AddSlotPanels(Capture& capture) {
  auto* screen = dynamic_cast<ThreeSlot*>(Running("Three Slot"));
  if (!screen) return;
  constexpr float kClearRows = 2;
  float bottom = 0;
  for (int i = 0; i < ThreeSlot::kSlots; ++i) {
    const layout_test::Rect box = SpriteBox(screen->SlotFrames[i]);
    capture.panels.push_back(PanelOn(kFrameLayer, "slot frame " + std::to_string(i + 1), box));
    capture.panels.back().inkGap = kClearRows;
    bottom = std::max(bottom, box.bottom);
  }
  capture.panels.push_back(PanelOn(kFrameLayer, "prompt band", layout_test::Rect{0, bottom, 256, 240}));
  capture.panels.back().inkGap = kClearRows;
}

// The rows of a tuner page have no panel of their own: the picture being
// tuned shows behind them. Their place is the left half of the menu space,
// one 28-unit row each from y 64.
void AddSliderRows(Capture& capture, uint32_t rows) {
  NGameMenu* menu = NMenuMgr::GetInstance()->TopMenu();
  if (!menu || menu->Underlays.empty() || !menu->Underlays[0]->Instance) return;
  NMenuBounds place;
  place.top = 64 - 14;
  place.width = 512;
  place.height = 28.0f * float(rows);
  capture.panels.push_back(PanelOn(layout_test::LayerOfGroup(Game()->GetMenuUnderlayGroupName()), "slider rows",
                                   layout_test::MapMenuBox(menu->Underlays[0]->Instance->GetMaterial(), place)));
}

// The title's version notice and a demo's watermark stand on no panel but in
// corners of their own: the notice in the window's lower left quarter, the
// watermark in its top right third. The notice's corner ends short of the
// middle, where the menu's rows stand.
void AddTitleCorners(Capture& capture) {
  const std::string layer = layout_test::LayerOfGroup(Game()->GetMenuUnderlayGroupName());
  auto found = capture.layers.find(layer);
  if (found == capture.layers.end()) return;
  const float w = found->second.width, h = found->second.height;
  capture.panels.push_back(PanelOn(layer, "version notice corner", layout_test::Rect{0, h * 0.75f, w * 0.4f, h}));
  capture.panels.push_back(PanelOn(layer, "watermark corner", layout_test::Rect{w * 2 / 3, 0, w, h / 8}));
}

// A list of one page parks its paging widgets far below the screen, where
// nothing of them is seen: they are left out of the check.
void DropParkedWidgets(Capture& capture) {
  auto parked = [&capture](const std::string& layer, const layout_test::Rect& box) {
    auto found = capture.layers.find(layer);
    return found != capture.layers.end() && box.top > found->second.height;
  };
  std::erase_if(capture.texts, [&](const layout_test::Text& t) { return parked(t.layer, t.box); });
  std::erase_if(capture.bands, [&](const layout_test::Band& b) { return parked(b.layer, b.box); });
}

// Each tuner page's rows, by page name.
struct TunerPage {
  const char* name;
  CRTTunerMenu* (*make)();
  CRTTunerRows rows;
};
std::vector<TunerPage> TunerPages() {
  return {{"Shape", [] { return static_cast<CRTTunerMenu*>(new CRTTunerMenu_Shape()); }, CRTTunerMenu::ShapeRows()},
          {"Color", [] { return static_cast<CRTTunerMenu*>(new CRTTunerMenu_Color()); }, CRTTunerMenu::ColorRows()},
          {"Lighting", [] { return static_cast<CRTTunerMenu*>(new CRTTunerMenu_Lighting()); },
           CRTTunerMenu::LightingRows()},
          {"Post", [] { return static_cast<CRTTunerMenu*>(new CRTTunerMenu_Post()); }, CRTTunerMenu::PostRows()},
          {"Camera", [] { return static_cast<CRTTunerMenu*>(new CRTTunerMenu_Camera()); },
           CRTTunerMenu::CameraRows()}};
}
std::string TunerOpened(const char* page) { return std::string("tuner ") + page + " as opened"; }
std::string TunerRow(const char* page, uint32_t row) {
  return std::string("tuner ") + page + " row " + std::to_string(row);
}

// The campaign's doors, by the name their entity carries, and their rooms.
struct DoorAt {
  const char* name;
  const char* map;
  int x, y;
};
const DoorAt kDoors[] = {
    {"SampleDoor", "Sample", 1, 0},         {"VaultDoor", "Sample", 3, 0}, {"AnnexDoor", "Annex", 0, 0},
    {"AnnexVaultDoor", "Annex", 1, 0}, {"AnnexLoftDoor", "Annex", 1, 0}, {"LoftDoor", "Grotto", 1, 0},
};

// The game's questions, each in the box that asks it.
struct GameQuestion {
  const char* name;
  const char* section;
  const char* key;
  bool screenMenus;  // the screen menu's own box, with Cancel and no backdrop
};
const GameQuestion kGameQuestions[] = {
    {"title exit question", "VorlikTitleMenu", "ConfirmExit", false},
    {"new game question", "VorlikTitleMenu", "ConfirmNewGame", false},
    {"screen reset question", "VorlikCRTMenu", "ConfirmReset", true},
};


void AddGameCases(std::vector<ScreenCase>& cases) {
  auto add = [&](std::string name, std::function<void()> open) -> ScreenCase& {
    ScreenCase c;
    c.name = std::move(name);
    c.open = std::move(open);
    cases.push_back(std::move(c));
    return cases.back();
  };
  // The title's press-start face once its fade-in has ended, and its main
  // menu with and without the developer's entry; the version notice on both.
  add("title press start", [] { Open(Game()->GetTitleScreenMenu(false)); }).frames = 120;
  add("title main menu", [] { Open(Game()->GetTitleScreenMenu(true)); }).amend = AddTitleCorners;
  {
    ScreenCase& c = add("title main menu for developers", [] {
      WithDevMode(true);
      Open(Game()->GetTitleScreenMenu(true));
    });
    c.amend = AddTitleCorners;
    c.close = [] { WithDevMode(false); };
  }
  {
    // A demo build: the title's menu without Options and Exit, and the
    // watermark at the top right.
    ScreenCase& c = add("title main menu in a demo", [] {
      NConfigFile::GetInstance()->Access(gNullStr, H("DemoMode")) = true;
      Open(Game()->GetTitleScreenMenu(true));
    });
    c.amend = AddTitleCorners;
    c.close = [] { NConfigFile::GetInstance()->Access(gNullStr, H("DemoMode")) = false; };
  }
  add("options menu", [] { Open(Game()->GetOptionsMenu()); });
  add("audio menu", [] { Open(Game()->GetAudioMenu()); });
  add("game options menu", [] { Open(Game()->GetGameOptionsMenu()); });
  add("screen menu", [] { Open(new VorlikCRTMenu()); });
  {
    ScreenCase& c = add("screen menu for developers", [] {
      WithDevMode(true);
      Open(new VorlikCRTMenu());
    });
    c.close = [] { WithDevMode(false); };
  }
  // Every tuner page as it opens, Back selected and no description shown,
  // then with every row selected, its description shown.
  for (const TunerPage& page : TunerPages()) {
    ScreenCase& opened = add(TunerOpened(page.name), [make = page.make] {
      CRTTunerMenu* menu = make();
      menu->SetUpButtons();
      Open(menu);
    });
    opened.amend = [rows = page.rows.count](Capture& capture) { AddSliderRows(capture, rows); };
    for (uint32_t k = 0; k < page.rows.count; ++k) {
      ScreenCase& c = add(TunerRow(page.name, k), [make = page.make] {
        CRTTunerMenu* menu = make();
        menu->SetUpButtons();
        Open(menu);
      });
      c.then.push_back([k] { NMenuMgr::GetInstance()->TopMenu()->Select(int(4 + 3 * k)); });
      c.amend = [rows = page.rows.count](Capture& capture) { AddSliderRows(capture, rows); };
    }
  }
  add("credits", [] { Open(new CreditsMenu()); });
  for (const GameQuestion& q : kGameQuestions) {
    add(q.name, [q] {
      auto* box = q.screenMenus ? new NoBackdropConfirmationMenu(true)
                                : static_cast<NDefaultConfirmationMenu*>(Game()->GetConfirmationMenu(false));
      box->SetConfirmationText(
          NString::ResolveEscapeChars(NLocMgr::GetInstance()->GetString(H("VorlikMenus"), H(q.section), H(q.key))));
      Open(box);
    });
  }
  add("demo idle prompt", [] { Open(VorlikGameFactories::NewDemoIdleMenu(false, -1.0f)); });
  add("demo idle prompt without resume", [] { Open(VorlikGameFactories::NewDemoIdleMenu(true, 5.99f)); });
  add("campaign list", [] { Open(new CampaignMenu()); }).amend = DropParkedWidgets;
  add("map list", [] { Open(new MapSelectMenu(NString("ZT_Vorlik Sidra.xdd"))); }).amend = DropParkedWidgets;
  add("character list", [] {
    NUtilVector<CharacterInfo> characters;
    CharSelMenu::EnumerateCharacters(characters);
    Open(new CharSelMenu(characters));
  }).amend = DropParkedWidgets;

  // The start-up notice, then with its skip prompt up. Its end would start
  // the intro, which would open the title: both are ended again.
  auto endNotice = [] {
    Finish("Intro Splash Cinematic (PUBLIC_TEST_BUILD)");
    Finish("Vorlik Intro Sequence");
  };
  // A quick start (the play cases start one) makes the notice end at once:
  // it is given its full length here.
  auto notice = [] {
    auto* splash = new PublicTestIntroSplash();
    splash->Duration = PublicTestIntroSplash::kDuration;
    Run(splash);
  };
  {
    ScreenCase& c = add("start-up notice", notice);
    c.frames = 20;
    c.close = endNotice;
  }
  {
    ScreenCase& c = add("start-up notice with its prompt", notice);
    c.frames = 20;
    c.then.push_back([] {
      if (auto* notice = dynamic_cast<NTimedSubroutine*>(Running("Intro Splash Cinematic (PUBLIC_TEST_BUILD)")))
        notice->SkipPromptTimer = 4.0f;
    });
    c.close = endNotice;
  }

  // The save slots, after their fade-in: empty, each at its fullest, being
  // deleted, and damaged; what their texts drew in the game frame is read
  // back.
  auto slots = [&](const char* name, std::function<void()> fill) {
    ScreenCase& c = add(name, [] { ThreeSlot::Open(); });
    c.frames = 60;
    if (fill) c.then.push_back(std::move(fill));
    c.amend = AddSlotPanels;
    c.close = [] { Finish("Three Slot"); };
    c.inkLayers = {kFrameLayer};
    c.sizes = kSlotSizes;
  };
  slots("save slots empty", nullptr);
  slots("save slots full", [] { FillSlots(false); });
  slots("save slots delete question", [] {
    FillSlots(false);
    if (auto* screen = dynamic_cast<ThreeSlot*>(Running("Three Slot"))) screen->Confirming = true;
  });
  slots("save slots damaged", [] { FillSlots(true); });

  // In play. The level title card (the campaign's texts and the lives),
  // after its fade-in.
  {
    ScreenCase& c = add("level title card", [] { PlayIn("Sample", 0, 0); });
    c.then.push_back([] { Run(new Staging_LevelTitleCard(true, -1.0f)); });
    c.frames = 60;
    c.close = [] {
      Finish("Level Title Card");
      EndPlay();
    };
  }
  // The hermit's conversation, each page typed out: the line that offers
  // his two questions, and the campaign's longest line, his answer to the
  // first. The HUD stays over the room.
  auto advance = [] {
    if (NDialogConsumerComponent* listener = Listener()) listener->AdvanceDialog();
  };
  auto talk = [&](const char* name, bool answer) {
    ScreenCase& c = add(name, [] { PlayIn("Grotto", 0, 1); });
    c.then.push_back([] {
      NEntity* hermit = EntityNamed("Hermit");
      Player* player = ThePlayer();
      if (hermit && player) NLogicCore::Action(NString("initdialog Other"), hermit->GetHandle(), player->GetHandle());
    });
    // Each line typed out, then the next: the greeting, the warning, and
    // the farewell that offers the questions.
    for (int i = 0; i < 5; ++i) c.then.push_back(advance);
    if (answer) {
      c.then.push_back([] {
        if (NDialogConsumerComponent* listener = Listener()) listener->MoveSelectedOption(-1);
      });
      c.then.push_back(advance);
      c.then.push_back(advance);
    }
    c.amend = AddDialogPanels;
    c.close = [] {
      if (NDialogConsumerComponent* listener = Listener()) listener->CloseDialog();
      EndPlay();
    };
  };
  talk("dialog with a choice", false);
  // What the box's inside shows there, for the test below.
  cases.back().amend = [](Capture& capture) {
    AddDialogPanels(capture);
    DialogBackdropQuad* quad =
        NDialogBackdrop::QuadOf(Game()->GetPersistentEntity(NDialogBackdrop::PersistentName()));
    if (quad && quad->GetDialogMaterial()) DialogInside() = quad->GetDialogMaterial()->backdropColour;
  };
  talk("dialog longest line", true);
  // The status box with every item the campaign gives equipped: its first
  // page, and its second, one advance on.
  for (int page : {1, 2}) {
    ScreenCase& c = add(page == 1 ? "status box" : "status box second page", [] { PlayIn("Grotto", 0, 1); });
    c.then.push_back([] {
      Player* player = ThePlayer();
      EquipmentComponent* equipment = player ? player->GetComponent<EquipmentComponent>() : nullptr;
      if (equipment) {
        equipment->Equip(H("Primary"), NString("Sword"));
        equipment->Equip(H("Secondary"), NString("Knife"));
        equipment->Equip(H("Trinket"), NString("Charm"));
      }
      // Shown whole at once.
      if (player) player->ShowStatusScreen();
    });
    if (page == 2) c.then.push_back(advance);
    c.amend = AddDialogPanels;
    c.close = [] {
      if (NDialogConsumerComponent* listener = Listener()) listener->CloseDialog();
      EndPlay();
    };
  }
  // The prompt of each door of the campaign's rooms, the player standing at
  // the door: drawn in the open, over no wall or ledge.
  for (const DoorAt& door : kDoors) {
    ScreenCase& c = add(std::string("door prompt ") + door.name, [door] { PlayIn(door.map, door.x, door.y); });
    c.then.push_back([door] {
      NEntity* entity = EntityNamed(door.name);
      Player* player = ThePlayer();
      NSpatialComponent* at = entity ? entity->GetComponent<NSpatialComponent>() : nullptr;
      NSpatialComponent* spatial = player ? player->GetComponent<NSpatialComponent>() : nullptr;
      if (!at || !spatial) return;
      // Standing on the floor under the door's middle.
      spatial->Game_Curr.Position = NVec3(at->Game_Curr.Position.x, at->Game_Curr.Position.y + 8.0f, 0.0f);
      spatial->Init();
    });
    c.amend = [](Capture& capture) {
      AddHUDBand(capture);
      capture.panels.push_back(PanelOn(kFrameLayer, "room", layout_test::Rect{0, 32, 256, 240}));
      AddRoomTiles(capture);
    };
    c.close = [] { EndPlay(); };
  }
  // The HUD with the health bar of the enemy the player fights.
  {
    ScreenCase& c = add("enemy health bar", [] { PlayIn("Grotto", 0, 1); });
    c.then.push_back([] {
      Player* player = ThePlayer();
      CombatComponent* combat = player ? player->GetComponent<CombatComponent>() : nullptr;
      NEntity* enemy = EntityNamed("Skulker");
      if (combat && enemy) combat->TargetEnemy = enemy->GetHandle();
    });
    c.amend = AddHUDBand;
    c.close = [] { EndPlay(); };
  }
  // The game-over card.
  {
    ScreenCase& c = add("game over card", [] { PlayIn("Sample", 0, 0); });
    c.then.push_back([] { Run(new Staging_GameOver()); });
    c.frames = 60;
    c.close = [] {
      Finish("Game Over Card");
      EndPlay();
    };
  }
}

// The engine's screens, then the game's own.
std::vector<ScreenCase> Cases() {
  std::vector<ScreenCase> cases = layout_test::EngineScreenCases();
  AddGameCases(cases);
  return cases;
}

class LayoutGame : public game_test::QuietGame {
 public:
  void addStreamSources() override {
    VorlikGame::addStreamSources();
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  }
  void preinit() override {
    QuietGame::preinit();
    NConfigFile* config = NConfigFile::GetInstance();
    // One engine step a frame, so fades take frames rather than time.
    config->Access(gNullStr, H("FixedEngineFPS")) = 60.0f;
    config->Access(H("Video"), H("Fullscreen")) = false;
    config->Access(H("Video"), H("WidthWindowed")) = int32_t(kSizes[0].width);
    config->Access(H("Video"), H("HeightWindowed")) = int32_t(kSizes[0].height);
    ScreenLayoutRun::Install(Cases(), kSizes, [this] { return ++framesSeen > 10; });
    // With TROV_LAYOUT_SCREENSHOT_DIR set, each captured screen is saved there.
    if (const char* dir = std::getenv("TROV_LAYOUT_SCREENSHOT_DIR"); dir && *dir)
      ScreenLayoutRun::DrawCaptures([this](const std::string& key) {
        game_test::WindowShot::Read(windowWidth, windowHeight).Save("TROV_LAYOUT_SCREENSHOT_DIR", "", key);
      });
  }
  // Straight to a picture with nothing on it; each case opens its screen.
  NSubroutine* GetSplashCinematic() override { return nullptr; }

 private:
  int framesSeen = 0;
};

class ScreenLayout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) return;
    trov_test::TempUserFolder folder;
    ran = game_test::RunGameProgram(new LayoutGame) == 0;
  }

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    ASSERT_TRUE(ran);
    ASSERT_TRUE(ScreenLayoutRun::Finished())
        << "the run ended after " << ScreenLayoutRun::Frames() << " frames";
  }

  static void ExpectLaidOut(const std::string& name, const layout_test::Rules& rules = layout_test::Rules()) {
    layout_test::ExpectLaidOut(name, kSizes, rules);
  }

  static bool ran;
};
bool ScreenLayout::ran = false;

TEST_F(ScreenLayout, PauseMenu) { ExpectLaidOut("pause menu"); }
TEST_F(ScreenLayout, VideoMenu) { ExpectLaidOut("video menu"); }
TEST_F(ScreenLayout, BrightnessMenu) { ExpectLaidOut("brightness menu"); }
// With each colour filter's name in the spinner.
TEST_F(ScreenLayout, AccessibilityMenu) {
  for (int type = 0; type < layout_test::kColourFilterTypes; ++type)
    ExpectLaidOut(layout_test::AccessibilityMenu(type));
}
TEST_F(ScreenLayout, ControlsMenu) { ExpectLaidOut("controls menu"); }
TEST_F(ScreenLayout, MouseMenu) { ExpectLaidOut("mouse menu"); }
TEST_F(ScreenLayout, JoysticksMenu) { ExpectLaidOut("joysticks menu"); }
TEST_F(ScreenLayout, LanguageMenu) { ExpectLaidOut("language menu"); }
TEST_F(ScreenLayout, LanguageHelpMenu) { ExpectLaidOut("language help menu"); }
TEST_F(ScreenLayout, AboutMenu) { ExpectLaidOut("about menu"); }
// The console's "uitest" panel stands in the middle of the menus' space.
TEST_F(ScreenLayout, TextEntryMenu) {
  ExpectLaidOut("text entry menu");
  layout_test::ExpectPanelCentred("text entry menu", kSizes);
}

// Every page of every visible group's bindings.
TEST_F(ScreenLayout, BindingsPages) { layout_test::ExpectBindingsPagesLaidOut(kSizes); }

TEST_F(ScreenLayout, RebindingPrompt) { ExpectLaidOut("rebinding prompt"); }

TEST_F(ScreenLayout, ConfirmationBoxes) {
  for (const std::string& name : layout_test::QuestionCases()) ExpectLaidOut(name);
}

TEST_F(ScreenLayout, ExportMessageBox) { ExpectLaidOut("export message box"); }

TEST_F(ScreenLayout, Console) { ExpectLaidOut("console"); }

// ---- The game's own screens ----

TEST_F(ScreenLayout, TitleScreen) {
  for (const char* name :
       {"title press start", "title main menu", "title main menu for developers", "title main menu in a demo"})
    ExpectLaidOut(name, SharedClearRows(0.8f, FrameRules()));
}

// The version notice keeps clear of the main menu's panel: at least the
// height of its own letters (24 of the menu font's 42-row line) lies
// between them.
TEST_F(ScreenLayout, TheVersionNoticeKeepsClearOfTheMenu) {
  for (const char* name : {"title main menu", "title main menu for developers", "title main menu in a demo"})
    for (const Size& size : kSizes) {
      SCOPED_TRACE(ScreenLayoutRun::Key(name, size));
      const Capture* found = ScreenLayoutRun::Find(name, size);
      ASSERT_NE(found, nullptr);
      const Capture& capture = *found;
      const std::vector<const layout_test::Text*> notices = capture.Find("Version");
      ASSERT_EQ(notices.size(), 1u) << capture.List();
      const layout_test::Text& notice = *notices[0];
      ASSERT_FALSE(notice.quads.empty());
      const float letters = notice.quads[0].Height() * 24.0f / 42.0f;
      const layout_test::Rect clear{notice.box.left - letters, notice.box.top - letters, notice.box.right + letters,
                                    notice.box.bottom + letters};
      int menuPanels = 0;
      for (const layout_test::Panel& panel : capture.panels) {
        if (panel.layer != notice.layer || panel.name.rfind("underlay", 0) != 0) continue;
        ++menuPanels;
        EXPECT_FALSE(clear.Overlaps(panel.box, 0.0f))
            << "the notice " << notice.box.Describe() << " comes within " << letters << " of " << panel.name << " "
            << panel.box.Describe();
      }
      EXPECT_GT(menuPanels, 0) << capture.List();
    }
}

TEST_F(ScreenLayout, GameOptionsMenus) {
  for (const char* name : {"options menu", "audio menu", "game options menu", "screen menu", "screen menu for developers"})
    ExpectLaidOut(name);
}

// Each tuner page as it opens and with each of its rows selected, so that
// every description is shown once.
TEST_F(ScreenLayout, TunerPages) {
  for (const TunerPage& page : TunerPages()) {
    ExpectLaidOut(TunerOpened(page.name));
    for (uint32_t k = 0; k < page.rows.count; ++k) ExpectLaidOut(TunerRow(page.name, k));
  }
}

TEST_F(ScreenLayout, Credits) { ExpectLaidOut("credits", SharedClearRows(0.6f)); }

TEST_F(ScreenLayout, GameQuestions) {
  for (const GameQuestion& q : kGameQuestions) ExpectLaidOut(q.name);
}

TEST_F(ScreenLayout, DemoIdlePrompt) {
  ExpectLaidOut("demo idle prompt");
  ExpectLaidOut("demo idle prompt without resume");
}

TEST_F(ScreenLayout, DeveloperLists) {
  for (const char* name : {"campaign list", "map list", "character list"}) ExpectLaidOut(name, SharedClearRows(0.8f));
}

TEST_F(ScreenLayout, StartUpNotice) {
  ExpectLaidOut("start-up notice", FrameRules());
  ExpectLaidOut("start-up notice with its prompt", FrameRules());
}

TEST_F(ScreenLayout, SaveSlots) {
  for (const char* name : {"save slots empty", "save slots full", "save slots delete question", "save slots damaged"})
    layout_test::ExpectLaidOut(name, kSlotSizes, FrameRules());
}

// The in-game font's cells keep a single clear row under the letters, which
// the television's blur closes: texts set a line apart look joined. A
// slot's top row (its name, and its play time or "NO DATA") keeps at least
// a further row clear between its cells and those of every text under it:
// the map's name under the slot's name, the lives under the play time.
TEST_F(ScreenLayout, ASlotsTopRowKeepsClearOfTheLinesUnderIt) {
  for (const char* name : {"save slots empty", "save slots full", "save slots damaged"})
    for (const Size& size : kSlotSizes) {
      SCOPED_TRACE(ScreenLayoutRun::Key(name, size));
      const Capture* found = ScreenLayoutRun::Find(name, size);
      ASSERT_NE(found, nullptr);
      const Capture& capture = *found;
      int slots = 0, under = 0;
      for (const layout_test::Text* slot : capture.Find("SLOT ")) {
        ++slots;
        for (const layout_test::Text& top : capture.texts) {
          // The texts of the slot's top row.
          if (top.layer != slot->layer || std::fabs(top.box.top - slot->box.top) > 0.5f) continue;
          for (const layout_test::Text& other : capture.texts) {
            const float wide = std::min(top.box.right, other.box.right) - std::max(top.box.left, other.box.left);
            if (other.layer != top.layer || !(other.box.top > top.box.top + 0.5f) || wide <= 0.5f) continue;
            // Only the lines of this slot, within its 56 rows.
            if (other.box.top >= slot->box.top + 56.0f) continue;
            ++under;
            EXPECT_GE(other.box.top - top.box.bottom, 1.0f)
                << "\"" << top.text << "\" " << top.box.Describe() << " touches \"" << other.text << "\" "
                << other.box.Describe();
          }
        }
      }
      EXPECT_EQ(slots, ThreeSlot::kSlots) << capture.List();
      if (std::string(name) == "save slots full") {
        EXPECT_GT(under, 0) << capture.List();
      }
    }
}

TEST_F(ScreenLayout, LevelTitleCard) { ExpectLaidOut("level title card", FrameRules()); }

TEST_F(ScreenLayout, DialogBox) {
  ExpectLaidOut("dialog with a choice", FrameRules());
  ExpectLaidOut("dialog longest line", FrameRules());
}

// A box that is not solid black hides the room behind it with the map's
// backdrop colour (the grotto's #101820), so no ladder or tile shows
// through.
TEST_F(ScreenLayout, TheDialogBoxTakesTheMapsBackdropColour) {
  EXPECT_EQ(DialogInside(), NColor8(0x10, 0x18, 0x20, 0xFF));
}

TEST_F(ScreenLayout, StatusBox) {
  ExpectLaidOut("status box", FrameRules());
  ExpectLaidOut("status box second page", FrameRules());
}

// The bar keeps clear of the frame's edge, where the tube's corner cuts it,
// and a cell clear of the bracket that ends the counters.
TEST_F(ScreenLayout, EnemyHealthBar) {
  ExpectLaidOut("enemy health bar", FrameRules());
  for (const Size& size : kSizes) {
    SCOPED_TRACE(size.width);
    const Capture* found = ScreenLayoutRun::Find("enemy health bar", size);
    ASSERT_NE(found, nullptr);
    const Capture& capture = *found;
    const std::vector<const layout_test::Text*> counters = capture.Find("|");
    ASSERT_EQ(counters.size(), 1u) << capture.List();
    float barLeft = 256, barRight = 0;
    int pieces = 0;
    for (const layout_test::Text& t : capture.texts) {
      // The bar's row: images in the HUD band right of the counters.
      if (t.text != "[img]" || t.box.top < 23 || t.box.left < counters[0]->box.left) continue;
      barLeft = std::min(barLeft, t.box.left);
      barRight = std::max(barRight, t.box.right);
      ++pieces;
    }
    ASSERT_GE(pieces, 8) << capture.List();
    EXPECT_GE(barLeft - counters[0]->box.right, 8.0f) << capture.List();
    EXPECT_LE(barRight, 248.0f);
  }
}

TEST_F(ScreenLayout, DoorPrompts) {
  for (const DoorAt& door : kDoors) {
    const std::string name = std::string("door prompt ") + door.name;
    ExpectLaidOut(name, FrameRules());
    // The prompt was drawn: a text in the room's rows.
    const Capture* found = ScreenLayoutRun::Find(name, kSizes[0]);
    ASSERT_NE(found, nullptr) << name;
    const Capture& capture = *found;
    bool prompt = false;
    for (const layout_test::Text& t : capture.texts) prompt = prompt || (t.box.top >= 32 && !t.imagesOnly);
    EXPECT_TRUE(prompt) << name << "\n" << capture.List();
  }
}

TEST_F(ScreenLayout, GameOverCard) { ExpectLaidOut("game over card", FrameRules()); }

}  // namespace

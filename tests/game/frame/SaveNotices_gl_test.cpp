// What the game tells the player with the popup, read back on a real GL
// context: a quick save that works, a quick save or quick load that cannot
// do its work, and a save that replaced a file that did not read. The
// shipped player carries a popup, the game makes the popup panel, and the
// message of the game's strings shows over the panel at the foot of the
// screen, in the game's popup font while the engine's overlays keep the
// engine's font. The disk refusing a write is played by the save file's
// fault hook; the previous good quick save stays usable.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/core/NFileIO.h"
#include "engine/entity/NSaveFile.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NTickable.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NInputHandler.h"
#include "engine/present2d/NFont.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NPopupBackdrop.h"
#include "engine/ui/NPopupComponent.h"
#include "game/menus/ThreeSlot.h"
#include "game/player/PlayerBase.h"
#include "game/sequences/SequenceComponents.h"
#include "game/world/WorldComponent.h"
#include "tests/game/world/CampaignRunStage.h"
#include "tests/support/CapturedOutput.h"

namespace {

using namespace campaign_run;

// A grey ground, then the panel and the text over it, as the game's HUD
// and menu passes draw them.
const char* kPopupPath = R"(
<pass Name="Popup Check">
  <clear Name="Popup Check Ground" Color="#808080FF" Depth="1"/>
  <draw Name="Popup Check Draw">
    <group Name="Popup Backdrop Group"/>
    <group Name="__TROV_HUD_Group"/>
    <group Name="__TROV_Menu_Group"/>
  </draw>
</pass>)";

constexpr int kWindowW = 640, kWindowH = 480;

bool RefuseEveryStep(ESaveFileStep, size_t) { return false; }

class SaveNotices : public CampaignRun {
 protected:
  SaveNotices() : CampaignRun(kWindowW, kWindowH) {}
  void SetUp() override {
    CampaignRun::SetUp();
    if (!started) return;
    s.ApplyPath(kPopupPath);
    // The engine's assets as start-up makes them; the default font draws
    // the message.
    game.PreLoadEngineAssets();
    game.LoadEngineAssets();
    NLocMgr* loc = NLocMgr::GetInstance();
    loc->AddStringFile("VorlikGame.txt");
    loc->SetDefaultPath("", false);
    // As the game's start-up makes it, before any player.
    game.CreatePopupBackdrop();
    game.ProfileName = H("slot1");
    // The window's size, as the frame keeps it.
    game.screenWidth = kWindowW;
    game.screenHeight = kWindowH;
  }
  void TearDown() override {
    NSaveFile::FaultHook = nullptr;
    if (started) {
      NLocMgr::DestroyInstance();
      game.UnloadEngineAssets();
    }
    CampaignRun::TearDown();
  }

  static NString Text(const char* key) {
    return NLocMgr::GetInstance()->GetString(H("VorlikGame"), H("Saves"), H(key));
  }
  bool QuickSaveUsable() { return game.CanRebuildFrom(H("quicksave")); }
};

TEST_F(SaveNotices, AQuickSaveOrAFailedQuickLoadShowsItsMessageOverThePanel) {
  enum Before { kGoodSaveThenTheDiskRefuses, kNothing, kDamagedSave };
  struct Case {
    const char* name;
    Before before;
    bool save;  // F5, else F8
    const char* key;
  };
  const Case kCases[] = {
      {"a quick save that works", kNothing, true, "QuickSaved"},
      {"the disk refuses the quick save", kGoodSaveThenTheDiskRefuses, true, "QuickSaveFailed"},
      {"no quick save", kNothing, false, "NoQuickSave"},
      {"a damaged quick save", kDamagedSave, false, "QuickLoadFailed"},
  };
  std::vector<std::string> shown;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    trov_test::TempUserFolder fresh;
    auto* player = Cast<PlayerBase>(Enter("Sample", POINT(0, 0), nullptr));
    ASSERT_NE(player, nullptr);
    NPopupComponent* popup = player->GetComponent<NPopupComponent>();
    ASSERT_NE(popup, nullptr) << "the shipped player has no popup";
    if (c.before != kNothing) {
      game.DoQuickSave();
      ASSERT_TRUE(QuickSaveUsable());
    }
    if (c.before == kGoodSaveThenTheDiskRefuses) NSaveFile::FaultHook = &RefuseEveryStep;
    if (c.before == kDamagedSave) {
      const NString path = NSerialResource::GetInstance()->GetNSDFilename(NPlayerProfile(game.ProfileName),
                                                                         NSavedGame(H("quicksave")), false);
      std::ofstream(path.text, std::ios::binary | std::ios::trunc) << "not a save";
    }
    // The same player goes on from case to case.
    popup->queue.clear();

    if (c.save)
      game.DoQuickSave();
    else
      game.DoQuickLoad();
    NSaveFile::FaultHook = nullptr;
    // The running game goes on with the same player.
    ASSERT_EQ(game.PlayerEntity, player);
    ASSERT_EQ(popup->queue.size(), 1u);
    const NString& text = popup->queue[0].text;
    ASSERT_GT(text.length, 0);
    EXPECT_NE(text.text[0], '[') << "unresolved: " << text.text;
    EXPECT_TRUE(text == Text(c.key)) << text.text;
    shown.push_back(text.text);
    if (c.save) {
      EXPECT_TRUE(QuickSaveUsable()) << "the previous quick save was lost";
    }

    // Past its fade-in, in the player's render tick: the panel lies on the
    // bottom edge, darker than the ground, the message lit over it, and the
    // screen above is left alone.
    player->Tick_CommitUpdate(0.6f, 4);
    PopupBackdropQuad* quad = NPopupBackdrop::FindQuad();
    ASSERT_NE(quad, nullptr);
    EXPECT_TRUE(quad->visible);
    const float height = quad->GetPopupMaterial()->height;
    ASSERT_GT(height, 0.0f);
    EXPECT_LT(height, 0.5f);
    s.Draw();
    const int panelRows = int(height * kWindowH);
    int darkest = 3 * 255, brightest = 0;
    for (int y = 1; y < panelRows - 1; ++y)
      for (int x = 0; x < kWindowW; ++x) {
        const crt_gl::RGB c = crt_gl::At(s.ctx, x, y);
        darkest = std::min(darkest, c.r + c.g + c.b);
        brightest = std::max(brightest, c.r + c.g + c.b);
      }
    EXPECT_LT(darkest, 3 * 0x80 / 2) << "no panel at the foot of the screen";
    EXPECT_GT(brightest, 3 * 200) << "no text on the panel";
    const crt_gl::RGB above = crt_gl::At(s.ctx, kWindowW / 2, panelRows + 8);
    EXPECT_EQ(above.r + above.g + above.b, 3 * 0x80);
  }
  // Each outcome says its own thing.
  ASSERT_EQ(shown.size(), 4u);
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) EXPECT_NE(shown[i], shown[j]) << i << " " << j;
}

// Whether the font was asked this frame to draw text holding `what`.
bool Queued(const NFont* font, const std::string& what) {
  for (const NFont::QueuedString& q : font->queue)
    if (std::string(q.text, size_t(q.length)).find(what) != std::string::npos) return true;
  return false;
}

void ClearQueue(NFont* font) {
  font->queue.clear();
  font->charactersUsed = 0;
}

// The game gives its popups the watermark's font; the engine's frame-rate
// overlay keeps the engine's own default font.
TEST_F(SaveNotices, PopupsUseTheGamesFontAndTheEngineOverlaysTheEngines) {
  NLocMgr::GetInstance()->AddStringFile("General.txt");
  NLocMgr::GetInstance()->SetDefaultPath("", false);
  NFont* engineFont = game.defaultFont;
  NFont* gameFont = game.DemoFont.get();
  ASSERT_NE(engineFont, nullptr);
  ASSERT_NE(gameFont, nullptr);

  NConfigFile::GetInstance()->Access(NHashedString(), H("ShowFPS")) = true;
  ClearQueue(engineFont);
  ClearQueue(gameFont);
  game.update_engine();
  NConfigFile::GetInstance()->Access(NHashedString(), H("ShowFPS")) = false;
  EXPECT_TRUE(Queued(engineFont, "FPS: ")) << "no frame-rate line in the engine's font";
  EXPECT_FALSE(Queued(gameFont, "FPS"));

  auto* player = Cast<PlayerBase>(Enter("Sample", POINT(0, 0), nullptr));
  ASSERT_NE(player, nullptr);
  NPopupComponent* popup = player->GetComponent<NPopupComponent>();
  ASSERT_NE(popup, nullptr);
  popup->queue.clear();
  popup->QueueMessage(NString("Popup line"));
  ClearQueue(engineFont);
  ClearQueue(gameFont);
  player->Tick_CommitUpdate(0.6f, 4);
  EXPECT_TRUE(Queued(gameFont, "Popup line"));
  EXPECT_FALSE(Queued(engineFont, "Popup line"));
}

// A new game started over a slot, empty or with a save that no longer
// reads, leaves the slot's quick save of the game before out of play: F8 in
// the new game says there is none and leaves the new game as it is, and
// the old quick save's bytes are kept beside its place.
TEST_F(SaveNotices, ANewGameOverASlotLeavesNoQuickSaveOfTheGameBefore) {
  struct Case {
    const char* slot;
    bool damagedSave;
  };
  const Case kCases[] = {{"an empty slot", false}, {"a slot whose save no longer reads", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.slot);
    trov_test::TempUserFolder fresh;
    NSerialResource* saves = NSerialResource::GetInstance();
    const NPlayerProfile profile = ThreeSlot::SlotProfile(0);
    game.ProfileName = profile.name;
    // The game before, quick saved in the caves.
    ASSERT_NE(Enter("Sample", POINT(0, 0), nullptr), nullptr);
    game.DoQuickSave();
    ASSERT_TRUE(QuickSaveUsable());
    const NString quickFile = saves->GetNSDFilename(profile, NSavedGame(H("quicksave")), false);
    std::vector<uint8_t> oldQuickSave;
    {
      std::ifstream in(quickFile.text, std::ios::binary);
      oldQuickSave.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (c.damagedSave) {
      const NString file = saves->GetNSDFilename(profile, saves->GetSavedGame(profile, H("defaultsave")), false);
      std::ofstream(file.text, std::ios::binary | std::ios::trunc) << "not a save";
    }

    // The slot chosen: a new game at the campaign's entry, the overworld.
    ThreeSlot screen;
    screen.Selection = 0;
    screen.Chosen = true;
    screen.Deinit(false);
    WorldComponent* world = game.GetWorldComponent();
    ASSERT_NE(world, nullptr);
    const NHashedString entry = world->CurrentLoc.Map;
    ASSERT_NE(entry, H("Sample"));
    auto* player = Cast<PlayerBase>(game.PlayerEntity);
    ASSERT_NE(player, nullptr);
    NPopupComponent* popup = player->GetComponent<NPopupComponent>();
    ASSERT_NE(popup, nullptr);
    popup->queue.clear();

    game.DoQuickLoad();
    EXPECT_EQ(world->CurrentLoc.Map, entry) << "F8 brought back the game before";
    ASSERT_EQ(popup->queue.size(), 1u);
    EXPECT_TRUE(popup->queue[0].text == Text("NoQuickSave")) << popup->queue[0].text.text;
    EXPECT_FALSE(saves->HasSavedGame(profile, H("quicksave")));
    // The old bytes stay beside the quick save's place.
    std::vector<std::filesystem::path> kept;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(quickFile.text).parent_path()))
      if (e.path().filename().string().rfind("packages.nsd.replaced-", 0) == 0) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    std::ifstream in(kept[0], std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), oldQuickSave);
  }
}

// A slot whose save no longer reads shows no data; choosing it starts a new
// game, and the new game's first save keeps the old bytes beside the new
// file, logs where and tells the player with a popup that shows once the
// room does.
TEST_F(SaveNotices, AStartOverADamagedSlotKeepsItsOldBytesAndSaysWhere) {
  SequenceComponents::Register();  // the level title card the slot screen starts
  NControlConfig* controls = NControlConfig::GetInstance();
  if (!controls->GetNamedControl(H("Menus"), H("Accept"))) {
    controls->RegisterGroup(H("Menus"), false, false, false, false);
    controls->RegisterControl(H("Menus"), H("Accept"), false);
  }
  NNamedControl* accept = controls->GetNamedControl(H("Menus"), H("Accept"));
  ASSERT_NE(accept, nullptr);
  // The new game starts in the sample caves, whose player carries the popup.
  game.EntryMapOverride = NString("Sample");

  const unsigned seed = 20240611;
  std::mt19937 random(seed);
  const struct {
    const char* what;
    bool cut;
  } kCases[] = {{"cut short", true}, {"random bytes", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.what << " (seed " << seed << ")");
    trov_test::TempUserFolder fresh;
    NSerialResource* saves = NSerialResource::GetInstance();
    const NPlayerProfile profile = ThreeSlot::SlotProfile(0);
    const NSavedGame save = saves->GetSavedGame(profile, H("defaultsave"));
    const NString file = saves->GetNSDFilename(profile, save, false);

    // A game saved in the slot, then damaged on disk.
    saves->ClearMemory();
    NSerialDataPackage player;
    NDefFileNode lives;
    lives.Name = H("Lives");
    player.node.AddChild(lives);
    saves->SetSerialData(ThreeSlot::kPlayerGUID, player, H("checkpoint_death"));
    saves->SetSerialData(ThreeSlot::kPlayerGUID, player, H("checkpoint_gameover"));
    ASSERT_TRUE(saves->Save(profile, save));
    saves->ClearMemory();
    std::vector<uint8_t> damaged;
    {
      std::ifstream in(file.text, std::ios::binary);
      damaged.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(damaged.size(), 24u);
    if (c.cut) {
      damaged.resize(damaged.size() / 2);
    } else {
      for (uint8_t& b : damaged) b = uint8_t(random());
    }
    std::ofstream(file.text, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));

    // The title's world: the slot screen opens over it, and the slot is chosen.
    ASSERT_NE(Enter("Sample", POINT(0, 0), nullptr), nullptr);
    trov_test::CapturedOutput output;
    game_test::QuietGame::Loud = true;
    ThreeSlot::Open();
    NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
    bool chose = false;
    float time = 0.0f;
    const float step = 1.0f / 30.0f;
    // The slot screen takes its press from the control set here; from the
    // level title card on the game runs its steps as the frame loop does.
    int shown = -1;
    for (int frame = 0; frame < 30 * 20 && (shown < 0 || frame < shown + 30); ++frame) {
      auto* screen = dynamic_cast<ThreeSlot*>(subroutines->GetSubroutine(H("Three Slot")));
      if (screen && !chose && screen->Elapsed > screen->FadeInEnd + step) {
        EXPECT_FALSE(screen->Slots[0].HasData);
        accept->previousValue = 0.0f;
        accept->value = 1.0f;
        chose = true;
      }
      time += step;
      if (screen) {
        subroutines->Update(time, step, kTickMaskRender);
        subroutines->Update(time, step, kTickMaskGame);
      } else {
        game.gameTime = game.gameClock = time;
        game.gameStepSize = game.gameDelta = step;
        game.update_game();
        game.update_render();
      }
      accept->previousValue = accept->value = 0.0f;
      if (chose && shown < 0 && !subroutines->IsSubroutineRunning(H("Three Slot")) &&
          !subroutines->IsSubroutineRunning(H("Level Title Card")) && !subroutines->IsSubroutineRunning(H("Level Intro")))
        shown = frame;
    }
    ASSERT_GE(shown, 0) << "the new game never came into view";
    game_test::QuietGame::Loud = false;
    ASSERT_TRUE(chose);

    // The old bytes lie beside the new save, under a name that says so.
    const std::filesystem::path folder = std::filesystem::path(file.text).parent_path();
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename().string().rfind("packages.nsd.damaged-", 0) == 0) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u) << "the first save kept no copy of the damaged file";
    std::vector<uint8_t> keptBytes;
    {
      std::ifstream in(kept[0], std::ios::binary);
      keptBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(keptBytes, damaged);
    EXPECT_EQ(output.Lines(("its bytes are kept in " + kept[0].string()).c_str()), 1) << output.Text();
    // The new game's save is whole.
    EXPECT_TRUE(saves->HasDataSet(profile, save, H("checkpoint_death")));

    // The player is told where to look: the folder under the per-user
    // folder and the kept name.
    ASSERT_NE(game.PlayerEntity, nullptr);
    NPopupComponent* popup = game.PlayerEntity->GetComponent<NPopupComponent>();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->queue.size(), 1u) << "the popup ran out before the room came into view";
    // A second after the room shows, most of the message's time is left: it
    // was not counted down behind the title card and the fade.
    EXPECT_GT(popup->queue[0].remaining, NPopupComponent::kMessageTime - 1.5f);
    const std::string told(popup->queue[0].text.text, size_t(popup->queue[0].text.length));
    EXPECT_NE(told.find(" Saves/slot1/defaultsave/ "), std::string::npos) << told;
    EXPECT_NE(told.find(kept[0].filename().string()), std::string::npos) << told;
    EXPECT_EQ(told.rfind(std::string(Text("DamagedSaveKept").text).substr(0, 20), 0), 0u) << told;
    popup->queue.clear();
  }
  game.EntryMapOverride = NString();
  SequenceComponents::Withdraw();
}

}  // namespace

namespace {

// A message goes on showing when the player walks into the other kind of
// map, which makes a new player of the other kind: the sword's, taken in the
// grotto's hall, out west onto the fields (a newcomer who went west first
// turns back that way); a quick save's, on the fields, into the grotto. It
// goes on from where it was, neither cut off nor shown anew.
TEST_F(SaveNotices, AMessageGoesOnShowingWhenThePlayerWalksIntoTheOtherKindOfMap) {
  trov_test::TempUserFolder fresh;
  constexpr float kStep = 1.0f / 60.0f;
  // The game's controls with their default keys; exactly `held` down.
  game.CreateControls();
  game.SetUpDefaultControlBindings();
  NInputHandler* keys = NInputHandler::GetInstance();
  auto steps = [&](int count, SDL_Scancode held) {
    for (int i = 0; i < count; ++i) {
      keys->previousState = keys->currentState;
      for (uint8_t& key : keys->currentState.keys) key = 0;
      if (held != SDL_SCANCODE_UNKNOWN) keys->currentState.keys[held] = 1;
      game.gameTime += kStep;
      game.gameClock += kStep;
      game.renderTime = game.gameTime;
      game.gameStepSize = game.gameDelta = kStep;
      game.update_game();
      game.update_render();
    }
  };
  struct Case {
    const char* name;
    const char* map;
    POINT room;
    const char* entrance;
    bool sword;          // walking onto the sword, else a quick save
    float x;             // where the player starts: on the way to the sword
    SDL_Scancode out;    // the way out into the other kind of map
    const char* says;
  };
  const Case kCases[] = {
      {"the sword's, out of the grotto onto the fields", "Grotto", POINT(0, 1), "GrottoStart", true, 84.0f,
       SDL_SCANCODE_LEFT, "Sword"},
      {"a quick save's, off the fields into the grotto", "Overworld", POINT(2, 0), "GrottoMouth", false, 0.0f,
       SDL_SCANCODE_RIGHT, "saved"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto* before = Cast<PlayerBase>(Enter(c.map, c.room, c.entrance));
    ASSERT_NE(before, nullptr);
    NPopupComponent* popup = before->GetComponent<NPopupComponent>();
    ASSERT_NE(popup, nullptr);
    popup->queue.clear();
    if (c.sword) {
      // The hall's Skulker paces over the sword: taken away, so the walk to
      // the sword and out is about the message, not a fight.
      if (NEntity* skulker = NEntityFactory::FindEntityByGUID(0x106u)) NEntityFactory::DestroyEntity(skulker);
      NSpatialComponent* body = before->GetComponent<NSpatialComponent>();
      body->Game_Curr.Position = NVec3(c.x, 168.0f, 0.0f);
      body->Init();
      for (int i = 0; i < 60 && popup->queue.empty(); ++i) steps(1, SDL_SCANCODE_RIGHT);
    } else {
      game.DoQuickSave();
    }
    ASSERT_EQ(popup->queue.size(), 1u) << "no message";
    const std::string text = popup->queue[0].text.text;
    ASSERT_NE(text.find(c.says), std::string::npos) << text;

    // Straight out the way the player came in, through the game's own
    // transition, with time to spare before the message's five seconds end.
    PlayerBase* after = before;
    int walked = 0;
    for (; walked < 240 && after == before; ++walked) {
      steps(1, c.out);
      after = Cast<PlayerBase>(game.PlayerEntity);
    }
    ASSERT_NE(after, before) << "the player did not leave the map";
    ASSERT_NE(after, nullptr);
    NPopupComponent* carried = after->GetComponent<NPopupComponent>();
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->queue.size(), 1u) << "the message was lost with the player";
    if (carried->queue.size() != 1u) continue;
    EXPECT_EQ(std::string(carried->queue[0].text.text), text);
    // It goes on from where it was: neither cut off nor shown anew.
    EXPECT_GT(carried->queue[0].remaining, NPopupComponent::kMessageTime - kStep * float(walked + 2));
    EXPECT_LT(carried->queue[0].remaining, NPopupComponent::kMessageTime - kStep * float(walked - 2));
    // Drawn by the new player over the panel, past the transition too.
    steps(120, SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(game.PlayerEntity, after);
    EXPECT_EQ(carried->queue.size(), 1u);
    ClearQueue(game.DemoFont.get());
    game.update_render();
    EXPECT_TRUE(Queued(game.DemoFont.get(), text));
    EXPECT_TRUE(NPopupBackdrop::FindQuad()->visible);
    carried->queue.clear();
  }
  NControlConfig::DestroyInstance();
  NInputHandler::DestroyInstance();
}

}  // namespace

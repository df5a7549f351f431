// The save-slot screen in the running game. It first opens as on a fresh
// launch, before any game was started, and the window is read back for its
// frames. Then the game plays into each of the three slots in turn: it loads
// the sample caves' first room, gives its player some health, lives, play
// time and bombs, and saves both checkpoint sets of "defaultsave" in that
// slot's profile, as a checkpoint does. Then the screen opens again over the
// cleared world: what it read from each save is checked, and the window is
// read back for the three summaries, the three slot frames and the marker.
// Shut-down takes the process's engine state down, so this runs in an
// executable of its own. With TROV_SLOT_SAVES_DIR set, the three saves are
// copied there.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/NWindowFactory.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/ThreeSlot.h"
#include "game/player/LivesComponent.h"
#include "game/player/PlayTimeComponent.h"
#include "game/world/WorldComponent.h"
#include "tests/game/RunGame.h"
#include "tests/game/WindowShot.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace {

using Shot = game_test::WindowShot;

// The screen on a fresh launch, and over the saves.
Shot gFreshShot;
bool gFreshShotTaken = false;
Shot gShot;
bool gShotTaken = false;
int gSavesWritten = 0;
std::vector<SnoopedData> gSlots;

NHashedString H(const char* text) { return NHashedString(text); }

class SlotsGame : public VorlikGame {
 public:
  void addStreamSources() override {
    VorlikGame::addStreamSources();
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  }
  void preinit() override {
    VorlikGame::preinit();
    game_test::UseReadableFlatPicture();
  }
  NSubroutine* GetSplashCinematic() override { return nullptr; }

  void update_engine() override {
    VorlikGame::update_engine();
    ++frame;
    if (frame == 2) {
      // As the intro leaves the screen: the picture shown at full strength,
      // the slots as a fresh launch's title opens them.
      PostIntro();
      screenFade = 1.0f;
      ThreeSlot::Open();
    }
    if (gFreshShotTaken && !played) {
      NSubroutineMgr::GetInstance()->FinishSubroutine(H("Three Slot"));
      for (int slot = 0; slot < ThreeSlot::kSlots; ++slot) PlayIntoSlot(slot);
      ClearPlay();
      ThreeSlot::Open();
      played = true;
      capture = 0;
    }
    ThreeSlot* screen = dynamic_cast<ThreeSlot*>(NSubroutineMgr::GetInstance()->GetSubroutine(H("Three Slot")));
    if (played && screen && gSlots.empty() && screen->Elapsed > 0.0f)
      gSlots.assign(screen->Slots, screen->Slots + ThreeSlot::kSlots);
    // Past the fade-in, with a few frames to spare.
    if (screen && screen->Elapsed > 1.0f && !capture) capture = frame + 2;
    if (gShotTaken || frame > 3000) game_test::CloseGameWindow(*this);
  }

  void postrender() override {
    if (capture && frame == capture) {
      if (!played && !gFreshShotTaken) {
        gFreshShot = Shot::Read(windowWidth, windowHeight);
        gFreshShot.Save("TROV_CRT_SCREENSHOT_DIR", "three_slot_", "fresh");
        gFreshShotTaken = true;
      } else if (played && !gShotTaken) {
        gShot = Shot::Read(windowWidth, windowHeight);
        gShot.Save("TROV_CRT_SCREENSHOT_DIR", "three_slot_", "screen");
        gShotTaken = true;
      }
    }
    VorlikGame::postrender();
  }

 private:
  // A new game at the campaign's entry, the player changed a little per
  // slot, every entity saved and the live set copied into both checkpoint
  // sets of the slot's "defaultsave".
  void PlayIntoSlot(int slot) {
    PreSelectZeroContent();
    WorldComponent* world = GetWorldComponent();
    if (!world) return;
    world->NextLoc.Campaign = CampaignFile.GetHashed(false);
    // The sample caves, where the campaign's side-view play and its
    // checkpoints begin (its entry, the overworld, has no checkpoints).
    world->NextLoc.Map = H("Sample");
    world->NextLoc.Room = POINT(0, 0);
    world->CommitPending(NString("ThreeSlotRun"), LoadFlags(256));
    if (!PlayerEntity) return;
    if (NHealthComponent* health = PlayerEntity->GetComponent<NHealthComponent>()) {
      health->SetMaxHealth(8 + 4 * slot);
      health->SetHealth(5 + slot);
    }
    if (LivesComponent* lives = PlayerEntity->GetComponent<LivesComponent>()) lives->Lives = slot;
    if (PlayTimeComponent* played = PlayerEntity->GetComponent<PlayTimeComponent>())
      played->PlayTime = 3725.9f + 600.0f * float(slot);
    if (NDataComponent* data = PlayerEntity->GetComponent<NDataComponent>())
      data->SetValue(H("Bombs"), GenericData::MakeInt(10 + slot));

    NEntityFactory::ForceSaveAllEntities();
    NSerialResource* saves = NSerialResource::GetInstance();
    saves->CopyLiveDataSet(NHashedString(), H("checkpoint_death"));
    saves->CopyLiveDataSet(NHashedString(), H("checkpoint_gameover"));
    const NPlayerProfile profile = ThreeSlot::SlotProfile(slot);
    const NSavedGame save = saves->GetSavedGame(profile, H("defaultsave"));
    if (!saves->Save(profile, save)) return;
    ++gSavesWritten;
    if (const char* dir = std::getenv("TROV_SLOT_SAVES_DIR")) {
      std::error_code error;
      std::filesystem::copy_file(saves->GetNSDFilename(profile, save, false).text,
                                 std::string(dir) + "/valid-game-slot" + std::to_string(slot + 1) + ".nsd",
                                 std::filesystem::copy_options::overwrite_existing, error);
    }
  }

  // Back to an empty world, as the title screen leaves it.
  void ClearPlay() {
    EndGame(true);
    PlayerEntity = nullptr;
    if (WorldComponent* world = GetWorldComponent()) world->Clear();
    World.ClearMapData();
    ToggleGameAssetVisibility(false);
    ResetGameCameras();
    NSerialResource::GetInstance()->ClearMemory();
  }

  int frame = 0;
  int capture = 0;
  bool played = false;
};

// Lit pixels (any channel above 60) in a rectangle of game pixels, the
// 256 x 240 game picture stretched over the window.
int Lit(const Shot& s, int left, int top, int right, int bottom) {
  int lit = 0;
  for (int y = top * s.height / 240; y < bottom * s.height / 240; ++y)
    for (int x = left * s.width / 256; x < right * s.width / 256; ++x)
      lit += std::max({s.R(x, y), s.G(x, y), s.B(x, y)}) > 60;
  return lit;
}

// The slot frames are world sprites in the "Frost" sub-palette, drawn
// through the game camera, whose room fills the frame's rows 32 to 240 one
// to one: each frame's bottom bar (its top edge is open for the slot's first
// line) lies under its summary, at the summaries' pitch, and its sides run
// down beside the summary. Frost's colours are blue over red; a frame drawn
// in the default slots' white and greys is not.
bool Frost(const Shot& s, int x, int y) { return s.B(x, y) > 100 && s.B(x, y) > s.R(x, y) + 40; }

void ExpectFramesInFrost(const Shot& s) {
  std::vector<int> bars;
  bool inBar = false;
  for (int y = 0; y < s.height; ++y) {
    int blue = 0;
    for (int x = 60 * s.width / 256; x < 228 * s.width / 256; ++x) blue += Frost(s, x, y);
    const bool bar = blue > (168 * s.width / 256) * 6 / 10;
    if (bar && !inBar) bars.push_back(y);
    inBar = bar;
  }
  ASSERT_EQ(bars.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const int y = 32 + 56 * i;
    EXPECT_GE(bars[unsigned(i)], (y + 32) * s.height / 240);
    EXPECT_LT(bars[unsigned(i)], (y + 48) * s.height / 240);
    int side = 0;
    for (int row = (y + 2) * s.height / 240; row < (y + 36) * s.height / 240; ++row) {
      bool blue = false;
      for (int x = 48 * s.width / 256; x < 53 * s.width / 256; ++x) blue = blue || Frost(s, x, row);
      side += blue;
    }
    EXPECT_GT(side, 30 * s.height / 240);
  }
}

TEST(ThreeSlotRun, ThreeSavedSlotsShowTheirFramesAndSummaries) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  ASSERT_EQ(game_test::RunGameProgram(new SlotsGame), 0);
  ASSERT_EQ(gSavesWritten, 3);
  ASSERT_TRUE(gShotTaken);
  // On a fresh launch, before any game has brought its campaign's
  // sub-palettes, the frames are in theirs already.
  ASSERT_TRUE(gFreshShotTaken);
  {
    SCOPED_TRACE("fresh launch");
    ExpectFramesInFrost(gFreshShot);
  }

  // What the screen read from the saves the game wrote.
  ASSERT_EQ(gSlots.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(gSlots[i].HasData);
    EXPECT_FALSE(gSlots[i].GameOver);
    EXPECT_EQ(gSlots[i].MaxHealth, 8 + 4 * i);
    EXPECT_EQ(gSlots[i].Health, 5 + i);
    EXPECT_EQ(gSlots[i].Lives, i + 1);
    EXPECT_EQ(gSlots[i].Bombs, 10 + i);
    EXPECT_NEAR(gSlots[i].PlayTime, 3725.9f + 600.0f * float(i), 0.01f);
    EXPECT_EQ(gSlots[i].MapName, H("Sample"));
    EXPECT_EQ(gSlots[i].StringsFile, H("ZT_Strings"));
  }

  const Shot& s = gShot;
  // The summaries, in game-screen pixels: each slot's name at the left, its
  // play time at the right, its hearts on the row at the bottom.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const int y = 32 + 56 * i;
    EXPECT_GT(Lit(s, 64, y, 110, y + 8), 20);
    EXPECT_GT(Lit(s, 168, y, 232, y + 8), 20);
    EXPECT_GT(Lit(s, 64, y + 30, 100, y + 38), 20);
  }
  ExpectFramesInFrost(s);
  // The marker stands left of the frames beside the first slot only.
  EXPECT_GT(Lit(s, 16, 16, 44, 80), 10);
  EXPECT_EQ(Lit(s, 16, 100, 44, 200), 0);
}

}  // namespace

// The attract mode in the running game with the shipped loop: the title
// screen left alone starts it once more than 20.75 s have passed, the
// recording moves the player, its end fades out to a new title screen, and
// a second playback ends where the first did, with the same random state.
// The engine runs at a fixed 10 frames a second, so every time here is
// counted in frames, not read from a clock. Shut-down takes the process's
// engine state down, so this runs in an executable of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/app/NWindowFactory.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/gameplay/NRNGComponent.h"
#include "engine/input/NInputRecorder.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/VorlikTitleScreenMenu.h"
#include "game/sequences/AttractMode.h"
#include "tests/game/RunGame.h"
#include "tests/support/TempUserFolder.h"

namespace {

NHashedString H(const char* text) { return NHashedString(text); }

// Where a playback left the game.
struct Ending {
  // The recorder's step when the demo counted as over, and its last event's.
  int step = 0;
  int lastEvent = 0;
  NVec3 player;
  unsigned seed = 0;
  // Per random stream of every entity, the number it would give next.
  std::vector<std::string> streams;
};

struct Observed {
  float idleAtStart = -1;  // the title's time on screen when the demo began
  NVec3 start;             // the player once the lead-in was over
  std::vector<Ending> endings;
  std::vector<float> fadeOut;  // the palette fade after the first ending
  bool newTitle = false;       // a press-start title opened by the demo's end
  int frames = 0;
};
Observed gSeen;

std::vector<std::string> RandomStreams() {
  std::vector<std::string> out;
  for (auto& entry : NEntityFactory::AllEntities) {
    NRNGComponent* rng = entry.key ? entry.key->GetComponent<NRNGComponent>() : nullptr;
    if (!rng) continue;
    for (auto& stream : rng->Streams) {
      if (!stream.value.Twister) continue;
      NMersenne next(*stream.value.Twister);
      out.push_back(std::string(stream.key.getString()) + " " + std::to_string(next.GetRand()));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

class AttractGame : public game_test::DataBuildGame {
 public:
  void preinit() override {
    DataBuildGame::preinit();
    // Six recorded steps a frame. Nothing here is read off the screen: a
    // small flat picture keeps the frames cheap.
    NConfigFile::GetInstance()->Access(gNullStr, H("FixedEngineFPS")) = 10.0f;
    game_test::UseSmallFlatWindow();
  }
  NSubroutine* GetSplashCinematic() override { return nullptr; }

  // Taken in the game step itself, so a frame's further steps do not count.
  void update_game() override {
    VorlikGame::update_game();
    const NInputRecorder* recorder = NInputRecorder::GetInstance();
    if (!NSubroutineMgr::GetInstance()->IsSubroutineRunning(H("The Attract Mode")) ||
        recorder->state != RecorderState_Playing)
      return;
    if (recorder->leadIn == 0 && !startTaken) {
      startTaken = true;
      gSeen.start = PlayerPosition();
    }
    if (!recorder->playing && !ended) {
      ended = true;
      const NUtilVector<RecEvent>& events = recorder->events;
      gSeen.endings.push_back(Ending{recorder->frame, events.size() > 0 ? events[events.size() - 1].frame : -1,
                                     PlayerPosition(), GetFixedTimeSeed(), RandomStreams()});
    }
  }

  void update_engine() override {
    VorlikGame::update_engine();
    ++frame;
    NMenuMgr* menus = NMenuMgr::GetInstance();
    auto* title = dynamic_cast<VorlikTitleScreenMenu*>(menus->TopMenu());
    const bool running = NSubroutineMgr::GetInstance()->IsSubroutineRunning(H("The Attract Mode"));
    if (frame == 2) {
      PostIntro();
      menus->OpenMenu(GetTitleScreenMenu(false), MenuNav_Forward);
    }
    // The title stays on top while it fades out; its time on screen is its
    // idle time, as nothing was pressed.
    if (running && !wasRunning && gSeen.endings.empty()) gSeen.idleAtStart = title ? title->TimeIn : -2.0f;
    if (ended && gSeen.endings.size() == 1 && running)
      gSeen.fadeOut.push_back(NSubPalMgr::GetInstance()->GetFadePct());
    if (!running && wasRunning) {
      ended = false;
      startTaken = false;
      afterEnd = true;
    }
    // Once the new title is up, the second playback starts from it.
    if (afterEnd && title && menus->AcceptingInput()) {
      afterEnd = false;
      gSeen.newTitle = gSeen.newTitle || (title->PressStartMode && gSeen.endings.size() == 1);
      if (gSeen.endings.size() == 1 && VorlikTitleScreenMenu::StartAttractMode)
        VorlikTitleScreenMenu::StartAttractMode(VorlikTitleScreenMenu::AttractModeLoops[0]);
    }
    wasRunning = running;
    if ((gSeen.endings.size() == 2 && !running) || frame > 4000) {
      gSeen.frames = frame;
      game_test::CloseGameWindow(*this);
    }
  }

 private:
  NVec3 PlayerPosition() {
    NSpatialComponent* spatial = PlayerEntity ? PlayerEntity->GetComponent<NSpatialComponent>() : nullptr;
    return spatial ? spatial->Game_Curr.Position : NVec3(-1, -1, -1);
  }

  int frame = 0;
  bool wasRunning = false;
  bool ended = false;
  bool startTaken = false;
  bool afterEnd = false;
};


TEST(AttractRun, IdleTitlePlaysTheShippedLoopTheSameWayTwice) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  ASSERT_EQ(game_test::RunGameProgram(new AttractGame), 0);

  // The first frame past 20.1 + 0.65 s of idle time, at 1/10 s a frame.
  EXPECT_GT(gSeen.idleAtStart, 20.75f);
  EXPECT_LE(gSeen.idleAtStart, 20.75f + 1.5f / 10);
  ASSERT_EQ(gSeen.endings.size(), 2u) << "ran " << gSeen.frames << " frames";
  const Ending& first = gSeen.endings[0];
  const Ending& second = gSeen.endings[1];
  // The shipped loop plays to its last recorded change: nothing in it kills
  // the player or touches a deadly surface, which would end it early.
  EXPECT_GE(first.step, first.lastEvent);
  EXPECT_GT(first.lastEvent, 0);
  EXPECT_EQ(second.step, first.step);
  // The recording walked the player somewhere.
  EXPECT_GT(std::abs(first.player.x - gSeen.start.x) + std::abs(first.player.y - gSeen.start.y), 4.0f);
  EXPECT_EQ(second.player.x, first.player.x);
  EXPECT_EQ(second.player.y, first.player.y);
  EXPECT_EQ(second.seed, first.seed);
  EXPECT_EQ(second.streams, first.streams);

  // The end fades the palette out to black, then a new press-start title opens.
  ASSERT_FALSE(gSeen.fadeOut.empty());
  EXPECT_TRUE(std::is_sorted(gSeen.fadeOut.begin(), gSeen.fadeOut.end()));
  EXPECT_GT(gSeen.fadeOut.back(), 0.9f);
  EXPECT_TRUE(gSeen.newTitle);
}

}  // namespace

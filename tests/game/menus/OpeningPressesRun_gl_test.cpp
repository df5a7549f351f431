// Keys pressed in one frame around the key that opens the pause menu or
// the console over play, in the running game at a low frame rate: every
// frame lasts 0.3 s on the test's clock, and each press is a tap SDL queues
// between two frames. A press made after the opening key is for what it
// opens alone: the overworld's walker and the caves' hero neither move nor
// turn for it, while the pause menu moves its cursor for it and the console
// takes its letter. A press made before that key in its frame still acts in
// play. Shut-down takes the process's engine state down, so this runs in an
// executable of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/core/NTimer.h"
#include "engine/entity/NEntity.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/ui/NDefaultPauseMenu.h"
#include "engine/ui/NGameConsole.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/CharSelMenu.h"
#include "game/player/OverworldComponent.h"
#include "game/world/WorldComponent.h"
#include "tests/game/RunGame.h"
#include "tests/support/KeyEvents.h"
#include "tests/support/TempUserFolder.h"

namespace {

constexpr uint64_t kTicksPerFrame = 300;  // 0.3 s at 1000 ticks a second

// What each step found, checked once the program has ended.
std::vector<std::pair<std::string, std::string>> gSeen;
std::string gFailure;

const int kDown = SDL_SCANCODE_DOWN, kLeft = SDL_SCANCODE_LEFT, kEscape = SDL_SCANCODE_ESCAPE,
          kGrave = SDL_SCANCODE_GRAVE, kS = SDL_SCANCODE_S;

// One frame's events: each key's tap, with the text it types as a keyboard
// sends it, between its press and its release.
struct Tap {
  int scancode;
  const char* text;
};
void Send(const std::vector<Tap>& taps) {
  for (const Tap& tap : taps) {
    trov_test::PushKeyEvents({{tap.scancode, true}}, false);
    if (tap.text) {
      SDL_Event e;
      SDL_zero(e);
      e.type = SDL_TEXTINPUT;
      std::snprintf(e.text.text, sizeof e.text.text, "%s", tap.text);
      SDL_PushEvent(&e);
    }
    trov_test::PushKeyEvents({{tap.scancode, false}}, false);
  }
}

// One step: the frame's taps, what shows once they have settled, and the
// taps that go back to play.
struct Step {
  const char* what;
  std::vector<Tap> taps;
  std::vector<Tap> back;
};

class OpeningGame : public game_test::TitleFirstGame {
 public:
  OpeningGame() : TitleFirstGame(kTicksPerFrame) {}
  void preinit() override {
    TitleFirstGame::preinit();
    game_test::UseSmallFlatWindow();
  }
  void update_engine() override {
    TitleFirstGame::update_engine();
    Script();
    if (Frame > 2000 && gFailure.empty()) gFailure = "the script stopped at stage " + std::to_string(stage);
    if (!gFailure.empty() || stage == kDone) game_test::CloseGameWindow(*this);
  }

 private:
  static constexpr int kDone = 100;

  NVec3 Position() {
    const NSpatialComponent* spatial =
        PlayerEntity ? PlayerEntity->GetComponent<NSpatialComponent>() : nullptr;
    return spatial ? spatial->Game_Curr.Position : NVec3();
  }

  // The walker's or the hero's place and the way it faces, in words.
  std::string PlayerState() {
    const NVec3 at = Position();
    std::string facing = "?";
    if (PlayerEntity) {
      if (const auto* walker = PlayerEntity->GetComponent<OverworldComponent>()) {
        const NVec2 d = walker->MoveDirection;
        facing = d.y > 0.5f    ? "south"
                 : d.y < -0.5f ? "north"
                 : d.x > 0.5f  ? "east"
                 : d.x < -0.5f ? "west"
                               : "none";
      } else if (const auto* face = PlayerEntity->GetComponent<NFacingComponent>()) {
        facing = face->Facing == EFacing_Left ? "left" : face->Facing == EFacing_Right ? "right" : "none";
      }
    }
    char text[64];
    std::snprintf(text, sizeof text, "(%.1f, %.1f) facing %s", double(at.x), double(at.y), facing.c_str());
    return text;
  }

  // The pause menu and its selection, the console and its line, or play.
  static std::string Shown() {
    if (NGameConsole::Instance && NGameConsole::Instance->open)
      return std::string("console \"") + NGameConsole::Instance->input + "\"";
    NGameMenu* top = NMenuMgr::Instance ? NMenuMgr::Instance->TopMenu() : nullptr;
    if (!top) return "play";
    if (dynamic_cast<NDefaultPauseMenu*>(top)) return "pause " + std::to_string(top->SelectedIndex);
    return "another menu";
  }

  // Menus at rest (or none) and the player standing still for a few frames.
  bool Settled() {
    NMenuMgr* menus = NMenuMgr::GetInstance();
    const bool menusAtRest = menus->Queue.empty() && (menus->Empty() || menus->AcceptingInput());
    const NVec3 at = Position();
    const bool still = at.x == lastAt.x && at.y == lastAt.y;
    lastAt = at;
    restFrames = menusAtRest && still ? restFrames + 1 : 0;
    return restFrames > 3;
  }

  // Runs the steps in turn; true once all have gone back to play.
  bool RunSteps(const std::vector<Step>& steps) {
    if (stepIndex >= steps.size()) return true;
    const Step& step = steps[stepIndex];
    if (!Settled()) return false;
    switch (phase) {
      case 0:
        before = PlayerState();
        Send(step.taps);
        phase = 1;
        break;
      case 1: {
        const std::string after = PlayerState();
        gSeen.push_back(
            {step.what, Shown() + ", " + (after == before ? "player as before" : "player moved or turned")});
        Send(step.back);
        phase = 2;
        break;
      }
      default:
        if (Shown() != "play") return false;
        phase = 0;
        ++stepIndex;
        break;
    }
    restFrames = 0;
    return false;
  }

  void Script() {
    // On the first field: the walker turns toward any way pressed, free or
    // not, so a turn or a step shows that play took the press.
    static const std::vector<Step> kField = {
        {"field: Escape then Down", {{kEscape, nullptr}, {kDown, nullptr}}, {{kEscape, nullptr}}},
        {"field: back-quote then S", {{kGrave, "`"}, {kS, "s"}}, {{kGrave, "`"}}},
        {"field: Down then Escape", {{kDown, nullptr}, {kEscape, nullptr}}, {{kEscape, nullptr}}},
    };
    // The hero stands facing right where the caves' first room starts him.
    static const std::vector<Step> kCaves = {
        {"caves: Escape then Left", {{kEscape, nullptr}, {kLeft, nullptr}}, {{kEscape, nullptr}}},
        {"caves: Left then Escape", {{kLeft, nullptr}, {kEscape, nullptr}}, {{kEscape, nullptr}}},
    };
    switch (stage) {
      case 0:  // the title shows: straight into a new game on the first field
        if (Frame > 3) {
          PreSelectZeroContent();
          NUtilVector<CharacterInfo> characters;
          CharSelMenu::EnumerateCharacters(characters);
          if (characters.size() == 0) {
            gFailure = "no playable character is listed";
            return;
          }
          CharSelMenu::StartPlay(characters[0]);
          stage = 1;
        }
        break;
      case 1:
        if (PlayerEntity && PlayerEntity->GetComponent<OverworldComponent>() && RunSteps(kField)) {
          // Into the caves' first room, as the field's cave mouth leads.
          WorldComponent* world = GetWorldComponent();
          if (!world) {
            gFailure = "the game has no world";
            return;
          }
          world->NextLoc.Map = NHashedString("Sample");
          world->NextLoc.Room = POINT(0, 0);
          world->CommitPending(NString("OpeningPressesRun"), LoadFlags(256));
          stepIndex = 0;
          stage = 2;
        }
        break;
      case 2:
        if (PlayerEntity && !PlayerEntity->GetComponent<OverworldComponent>() && RunSteps(kCaves))
          stage = kDone;
        break;
      default:
        break;
    }
  }

  int stage = 0;
  int restFrames = 0;
  int phase = 0;
  size_t stepIndex = 0;
  NVec3 lastAt;
  std::string before;
};

TEST(OpeningPressesRun, APressAfterTheKeyThatOpensAMenuOverPlayIsTheMenusAlone) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  NTimer::SetClock(&game_test::SteppedClock::Counter, &game_test::SteppedClock::Frequency);
  ASSERT_EQ(game_test::RunGameProgram(new OpeningGame), 0);
  NTimer::SetClock(nullptr, nullptr);
  // The pause menu's second row is Options; the console's line holds the
  // letter typed after its key; a press before the opening key turns the
  // player.
  const std::pair<const char*, const char*> kExpected[] = {
      {"field: Escape then Down", "pause 1, player as before"},
      {"field: back-quote then S", "console \"s\", player as before"},
      {"field: Down then Escape", "pause 0, player moved or turned"},
      {"caves: Escape then Left", "pause 0, player as before"},
      {"caves: Left then Escape", "pause 0, player moved or turned"},
  };
  ASSERT_EQ(gFailure, "");
  ASSERT_EQ(gSeen.size(), std::size(kExpected));
  for (size_t i = 0; i < gSeen.size(); ++i) {
    EXPECT_EQ(gSeen[i].first, kExpected[i].first);
    EXPECT_EQ(gSeen[i].second, kExpected[i].second) << gSeen[i].first;
  }
}

}  // namespace

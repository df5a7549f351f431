// A run's lives through a game over, its continue, a quit to the title and
// a second continue, in the running game with the player's keys: the title
// screen's Play and the first slot start a new game on the overworld, which
// the player walks east into the grotto; three deaths on the hall's spikes
// end in the game-over card and the title screen. Play and the slot
// continue the game; the pause menu's Title leaves it, and Play and the
// slot continue it again; three more deaths on the spikes end it again.
// Then once more with a death before the quit, which the lives keep.
// Every card is read as the player sees it: the lives line of each level
// title card and the game-over card's text. Each death is a walk (or a
// drop) onto the spikes from beside them, as the hall's Skulker stands
// between the flag and the spikes. The frame clock is the test's, 1/60 s
// a frame. Shut-down takes the process's engine state down, so this runs
// in an executable of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/NTimer.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NFont.h"
#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NDefaultPauseMenu.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/ThreeSlot.h"
#include "game/menus/VorlikTitleScreenMenu.h"
#include "game/player/Player.h"
#include "game/player/PlayerBase.h"
#include "game/world/WorldComponent.h"
#include "tests/game/RunGame.h"
#include "tests/support/KeyEvents.h"
#include "tests/support/TempUserFolder.h"

namespace {

constexpr uint64_t kTicksPerFrame = 17;  // about 1/60 s at 1000 ticks a second
constexpr int kFrameLimit = 20000;

NHashedString H(const char* text) { return NHashedString(text); }

// What the player saw, in order: each card's text.
std::vector<std::string> gCards;
// Where the script was when it ended, and why it stopped short.
std::string gFailure;
int gDeaths = 0;

using trov_test::KeyEvent;
const int kReturn = SDL_SCANCODE_RETURN, kEscape = SDL_SCANCODE_ESCAPE, kLeft = SDL_SCANCODE_LEFT,
          kRight = SDL_SCANCODE_RIGHT;

bool SubroutineRuns(const char* name) { return NSubroutineMgr::GetInstance()->IsSubroutineRunning(H(name)); }

ThreeSlot* SlotScreen() {
  return dynamic_cast<ThreeSlot*>(NSubroutineMgr::GetInstance()->GetSubroutine(H("Three Slot")));
}

class LivesGame : public game_test::TitleFirstGame {
 public:
  LivesGame() : TitleFirstGame(kTicksPerFrame) {}
  void preinit() override {
    TitleFirstGame::preinit();
    game_test::UseSmallFlatWindow();
  }
  void update_engine() override {
    TitleFirstGame::update_engine();
    Script();
    if (Frame > kFrameLimit && gFailure.empty())
      gFailure = "the script stopped at stage " + std::to_string(stage);
    if (!gFailure.empty() || stage == kDone) {
      trov_test::PushKeyboardEvents({{kRight, false}}, false);
      game_test::CloseGameWindow(*this);
    }
  }

  // The cards' texts as queued for this frame's drawing: the lives line of
  // the level title card, the game-over card's one line; each once a card,
  // and again should it change while the card shows.
  void prerender() override {
    TitleFirstGame::prerender();
    const bool card = SubroutineRuns("Level Title Card"), gameOver = SubroutineRuns("Game Over Card");
    if (!card) cardText.clear();
    if (!gameOver) gameOverText.clear();
    NFont* font = GetDefaultInGameFont();
    if (!font) return;
    for (const NFont::QueuedString& q : font->queue) {
      const std::string text(q.text, size_t(q.length));
      std::string* shown = card && q.y == 136.0f       ? &cardText
                           : gameOver && q.y == 120.0f ? &gameOverText
                                                       : nullptr;
      if (!shown || *shown == text) continue;
      gCards.push_back(text);
      *shown = text;
    }
  }

 private:
  static constexpr int kDone = 100;

  static void Tap(const std::vector<KeyEvent>& events) { trov_test::PushKeyEvents(events, false); }

  // The top menu at rest for a few frames, or the slot screen past its
  // fade-in with the menus gone.
  bool Settled() {
    NMenuMgr* menus = NMenuMgr::GetInstance();
    auto* title = dynamic_cast<VorlikTitleScreenMenu*>(menus->TopMenu());
    const ThreeSlot* slots = SlotScreen();
    const bool rest =
        menus->Queue.empty() &&
        (slots ? menus->Empty() && !slots->Chosen && slots->Elapsed > slots->FadeInEnd
               : !menus->Empty() && menus->AcceptingInput() && (!title || title->CanAcceptInput()));
    restFrames = rest ? restFrames + 1 : 0;
    return restFrames > 3;
  }

  void Select(const char* name) {
    NGameMenu* top = NMenuMgr::GetInstance()->TopMenu();
    for (unsigned i = 0; top && i < top->Buttons.size(); ++i)
      if (top->Buttons[i]->Name == H(name)) top->Select(int32_t(i));
  }

  // From the title screen, as it shows, into the first slot: press start,
  // Play, the slot. True once the slot is chosen.
  bool IntoFirstSlot() {
    if (!Settled()) return false;
    restFrames = 0;
    NMenuMgr* menus = NMenuMgr::GetInstance();
    if (auto* title = dynamic_cast<VorlikTitleScreenMenu*>(menus->TopMenu())) {
      if (!title->PressStartMode) Select("PlayGame");
      Tap(trov_test::Taps({kReturn}));
      return false;
    }
    ThreeSlot* slots = SlotScreen();
    if (!slots) return false;
    if (slots->Selection != 0) {
      gFailure = "the slot screen opened on slot " + std::to_string(slots->Selection + 1);
      return false;
    }
    Tap(trov_test::Taps({kReturn}));
    return true;
  }

  // The player in play: its level started, no staging, menu or transition,
  // and alive.
  Player* Free() {
    Player* player = Cast<Player>(PlayerEntity);
    NHealthComponent* health = player ? player->GetComponent<NHealthComponent>() : nullptr;
    if (!player || !health || health->Health <= 0 || player->IsIndisposed()) return nullptr;
    return player;
  }
  bool InGrottoHall() {
    const WorldComponent* world = GetWorldComponent();
    return world && world->CurrentLoc.Map == H("Grotto") && world->CurrentLoc.Room.x == 0 &&
           world->CurrentLoc.Room.y == 1;
  }

  // One death on the hall's spikes, which fill x 160 to 184 on the floor:
  // a walk in from the floor beside them, or every other time a drop onto
  // their middle. True once the player has died.
  bool DieOnTheSpikes() {
    if (!dying) {
      Player* player = Free();
      if (!player) return false;
      if (!InGrottoHall()) {
        gFailure = "play went on outside the grotto's hall";
        return false;
      }
      // A few frames of play first, as a player takes them.
      if (++freeFrames < 10) return false;
      freeFrames = 0;
      const bool drop = gDeaths % 2 == 1;
      NSpatialComponent* body = player->GetComponent<NSpatialComponent>();
      body->Game_Curr.Position = drop ? NVec3(172.0f, 130.0f, 0.0f) : NVec3(150.0f, 169.0f, 0.0f);
      body->Game_Curr.Velocity = NVec3();
      body->Init();
      if (!drop) trov_test::PushKeyboardEvents({{kRight, true}}, false);
      dying = true;
      dyingFrames = 0;
      return false;
    }
    Player* player = Cast<Player>(PlayerEntity);
    NHealthComponent* health = player ? player->GetComponent<NHealthComponent>() : nullptr;
    if (health && health->Health > 0) {
      if (++dyingFrames > 300) gFailure = "the spikes did not kill the player";
      return false;
    }
    trov_test::PushKeyboardEvents({{kRight, false}}, false);
    dying = false;
    ++gDeaths;
    return true;
  }

  // What the player does, in turn.
  enum Action {
    kNewGame,        // a new game in the first slot, walked east into the grotto's hall
    kContinue,       // the first slot continued from the title
    kQuit,           // the pause menu's Title, and yes
    kDieOnce,        // a death on the spikes, and its card
    kDieToGameOver,  // deaths on the spikes until the game-over card
  };
  static constexpr Action kPlan[] = {
      kNewGame,
      kDieToGameOver,
      kContinue,
      kQuit,
      kContinue,
      kDieToGameOver,
      // The same with a death before the quit.
      kContinue,
      kDieOnce,
      kQuit,
      kContinue,
      kDieToGameOver,
  };

  void Next() {
    ++stage;
    step = 0;
    restFrames = freeFrames = 0;
  }

  void Script() {
    if (stage >= int(std::size(kPlan))) {
      stage = kDone;
      return;
    }
    NMenuMgr* menus = NMenuMgr::GetInstance();
    switch (kPlan[stage]) {
      case kNewGame:
        if (step == 0) {
          if (IntoFirstSlot()) step = 1;
        } else if (step == 1) {
          // East on the overworld, once the level has started.
          if (!SlotScreen() && Cast<PlayerBase>(PlayerEntity) && !SubroutineRuns("Level Title Card") &&
              !SubroutineRuns("Level Intro") && menus->Empty()) {
            trov_test::PushKeyboardEvents({{kRight, true}}, false);
            step = 2;
          }
        } else if (InGrottoHall()) {
          trov_test::PushKeyboardEvents({{kRight, false}}, false);
          Next();
        }
        break;
      case kContinue:
        // The title shows once the game-over card has ended.
        if (SubroutineRuns("Game Over Card")) break;
        if (IntoFirstSlot()) Next();
        break;
      case kQuit:
        if (step == 0 && Free() && ++freeFrames >= 10) {
          Tap(trov_test::Taps({kEscape}));
          step = 1;
        } else if (step == 1 && Settled()) {
          restFrames = 0;
          if (!dynamic_cast<NDefaultPauseMenu*>(menus->TopMenu())) {
            gFailure = "Escape did not pause";
            break;
          }
          Select("Title");
          Tap(trov_test::Taps({kReturn}));
          step = 2;
        } else if (step == 2 && Settled()) {
          restFrames = 0;
          if (!dynamic_cast<NDefaultConfirmationMenu*>(menus->TopMenu())) {
            gFailure = "the pause menu's Title asked nothing";
            break;
          }
          // The question opens on No; Yes is to its left.
          Tap(trov_test::Taps({kLeft}));
          step = 3;
        } else if (step == 3 && Settled()) {
          restFrames = 0;
          Tap(trov_test::Taps({kReturn}));
          step = 4;
        } else if (step == 4 && !PlayerEntity && dynamic_cast<VorlikTitleScreenMenu*>(menus->TopMenu())) {
          Next();
        }
        break;
      case kDieOnce:
        if (step == 0) {
          if (DieOnTheSpikes()) step = 1;
        } else if (SubroutineRuns("Game Over Card")) {
          gFailure = "a death with lives to spare ended the game";
        } else if (Free()) {
          Next();
        }
        break;
      case kDieToGameOver:
        if (SubroutineRuns("Game Over Card")) {
          Next();
          break;
        }
        DieOnTheSpikes();
        break;
    }
  }

  int stage = 0;
  int step = 0;
  int restFrames = 0;
  int freeFrames = 0;
  int dyingFrames = 0;
  bool dying = false;
  // What the card showing has drawn so far.
  std::string cardText, gameOverText;
};

TEST(LivesRun, AContinuedRunHasItsLivesAfterAQuitToTheTitleAndAContinue) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  NTimer::SetClock(&game_test::SteppedClock::Counter, &game_test::SteppedClock::Frequency);
  ASSERT_EQ(game_test::RunGameProgram(new LivesGame), 0);
  NTimer::SetClock(nullptr, nullptr);
  trov_test::ClearKeyboardState();
  EXPECT_EQ(gFailure, "");
  // A card counts the life being played with the spare ones: "1 life" is
  // the last.
  const std::vector<std::string> expected = {
      // The new game, and its three deaths.
      "3 lives", "2 lives", "1 life", "GAME OVER",
      // The continue after the game over starts the run afresh; the quit
      // and the continue after it go on with the lives it had.
      "3 lives", "3 lives",
      // Three deaths, the last of them the game over.
      "2 lives", "1 life", "GAME OVER",
      // Continued again, one death, the quit and the continue: the death
      // before the quit counts, and two more end the run.
      "3 lives", "2 lives", "2 lives", "1 life", "GAME OVER"};
  EXPECT_EQ(gCards, expected);
  EXPECT_EQ(gDeaths, 3 + 3 + 1 + 2);
}

}  // namespace

// The room's prompts and the full-screen cards in the running game: the
// player starts in the sample caves' first room and is stood facing its
// sign, whose "Interact" prompt shows over it, with a pickup's hint at the
// foot of the screen. Then the death, the level title card, the level
// intro and the game-over card run in turn, each started with the hint
// showing and read back once its card shows, while the player still has
// the sign as its target: no prompt is drawn where it stood, and the level
// title and game-over cards show no hint. The frame clock is the test's,
// 1/30 s a frame.
// Shut-down takes the process's engine state down, so this runs in an
// executable of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/NTimer.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/gameplay/NFrobComponent.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/ui/NPopupComponent.h"
#include "game/crt/CRTParams.h"
#include "game/crt/NoCRTMaterial.h"
#include "game/frame/VorlikGame.h"
#include "game/sequences/StagingSequences.h"
#include "tests/game/RunGame.h"
#include "tests/game/WindowShot.h"
#include "tests/support/TempUserFolder.h"

namespace {

using Shot = game_test::WindowShot;

constexpr uint64_t kTicksPerFrame = 33;  // about 1/30 s at 1000 ticks a second

NHashedString H(const char* text) { return NHashedString(text); }

// The cell the prompt's one letter is drawn in, as the frob component
// places it over its target: in game-frame pixels, then in the window's;
// empty without a target.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
};

// Game-frame pixels to the window's in the flat picture: the 256 x 240
// frame fitted to the window at its pixel aspect and shrunk by the
// overscan about its centre, as its effect samples it.
Box InWindow(const Box& frame, int width, int height) {
  if (frame.Empty()) return Box();
  NVec4 scale, offset;
  NoCRTMaterial::CurrentFit(scale, offset);
  const crt::Names& n = crt::N();
  const float overscan = 1.0f / std::clamp(crt::Float(n.crt, n.overscan), crt::kOverscanMin, crt::kOverscanMax);
  auto x = [&](int gx) { return int(std::lround(((gx / 256.0f - 0.5f) / (scale.x * overscan) + 0.5f) * width)); };
  auto y = [&](int gy) { return int(std::lround(((gy / 240.0f - 0.5f) / (scale.y * overscan) + 0.5f) * height)); };
  return Box{x(frame.left), y(frame.top), x(frame.right), y(frame.bottom)};
}

// One reading: the window, where the prompt would stand, and the messages
// the player's popup had queued.
struct Reading {
  std::string what;
  Shot shot;
  Box prompt;
  unsigned popups;
};
std::vector<Reading> gReadings;
std::string gFailure;

// A card to run, how long after its start it shows with the palette
// unfaded or (the intro's) nearly so, and whether it hides the room.
struct Card {
  const char* name;
  NSubroutine* (*make)(NHandle player);
  float shownAt;
  bool hidesRoom;
};
const Card kCards[] = {
    {"Death and Dying", [](NHandle player) -> NSubroutine* { return new Staging_Death(player); }, 0.3f, false},
    {"Level Title Card", [](NHandle) -> NSubroutine* { return new Staging_LevelTitleCard(true, -1.0f); }, 1.0f,
     true},
    {"Level Intro", [](NHandle) -> NSubroutine* { return new Staging_LevelIntro(); }, 0.5f, false},
    // Last: its end resets the game and opens the title.
    {"Game Over Card", [](NHandle) -> NSubroutine* { return new Staging_GameOver(); }, 1.0f, true},
};

class CardsGame : public game_test::SteppedGame {
 public:
  CardsGame() : SteppedGame(kTicksPerFrame) {}
  void preinit() override {
    SteppedGame::preinit();
    game_test::UsePlainWindow(640, 480);
    game_test::UseReadableFlatPicture();
  }
  NSubroutine* GetSplashCinematic() override { return nullptr; }

  void update_engine() override {
    SteppedGame::update_engine();
    if (Frame == 2) {
      std::string words[] = {"QuickStart", "ZT_Vorlik Sidra.xdd", "Sample", "0", "0"};
      NUtilVector<char*> args;
      for (std::string& word : words) args.push(word.data());
      runCommandLine(args, true);
    }
    Script();
    if (Frame > 3000 && gFailure.empty()) gFailure = "the script stopped at step " + std::to_string(step);
    if (!gFailure.empty() || step > int(std::size(kCards))) game_test::CloseGameWindow(*this);
  }

  void postrender() override {
    if (capture) {
      NPopupComponent* popup = PlayerEntity ? PlayerEntity->GetComponent<NPopupComponent>() : nullptr;
      gReadings.push_back({capture, Shot::Read(windowWidth, windowHeight),
                           InWindow(PromptBox(), windowWidth, windowHeight), popup ? popup->queue.count : 0u});
      capture = nullptr;
    }
    VorlikGame::postrender();
  }

 private:
  NSubroutine* Running(const char* name) { return NSubroutineMgr::GetInstance()->GetSubroutine(H(name)); }

  // Step 0: play, until the sign's prompt has shown a while. Step k: card k
  // runs and is read back, then ended; play shows again for a while.
  void Script() {
    if (Frame < 3) return;
    if (step == 0) {
      if (PromptBox().Empty()) {
        if (!facingSign) facingSign = FaceTheSign();
        return;
      }
      // The sword's hint, as taking it shows: faded in by the reading.
      if (++playFrames == 1) TellPlayer("Equipped", H("Sword"));
      if (playFrames == 15) capture = "play";
      if (playFrames > 16) {
        sign = Frob()->FrobTarget;
        ++step;
      }
      return;
    }
    if (step > int(std::size(kCards))) return;
    // The player keeps the sign as its target through every card, as a
    // death leaves it (a card's player takes no new one): only the rule can
    // keep its prompt off the card.
    if (NFrobComponent* frob = Frob()) frob->FrobTarget = sign;
    const Card& card = kCards[step - 1];
    NTimedSubroutine* running = dynamic_cast<NTimedSubroutine*>(Running(card.name));
    if (!started) {
      // The hint shows as the card starts.
      NPopupComponent* popup = PlayerEntity ? PlayerEntity->GetComponent<NPopupComponent>() : nullptr;
      if (popup && popup->queue.empty()) TellPlayer("Equipped", H("Sword"));
      NSubroutineMgr::GetInstance()->RunSubroutine(card.make(GetPlayerHandle()), NHashedString(), -1);
      started = true;
      return;
    }
    if (!running) {
      gFailure = std::string(card.name) + " did not run";
      return;
    }
    if (!taken && running->Elapsed >= card.shownAt) {
      capture = card.name;
      taken = true;
      return;
    }
    if (taken && !capture) {
      NSubroutineMgr::GetInstance()->FinishSubroutine(H(card.name));
      started = taken = false;
      ++step;
    }
  }

  // The sign stands by the sill, west of the flag behind the ladder, the
  // room's one thing to frob: the player is set down east of that flag,
  // within reach of the sign, and turned to it. False until both are there.
  bool FaceTheSign() {
    NEntity* player = PlayerEntity;
    NSpatialComponent* body = player ? player->GetComponent<NSpatialComponent>() : nullptr;
    NFacingComponent* facing = player ? player->GetComponent<NFacingComponent>() : nullptr;
    if (!body || !facing) return false;
    for (auto& entry : NEntityFactory::AllEntities) {
      NEntity* sign = entry.key;
      NSpatialComponent* at = sign && sign != player ? sign->GetComponent<NSpatialComponent>() : nullptr;
      if (!at || !sign->GetComponent<NFrobComponent>()) continue;
      body->Game_Curr.Position.x = at->Game_Curr.Position.x + 24.0f;
      body->Game_Curr.Velocity = NVec3();
      body->Init();
      facing->Facing = EFacing_Left;
      return true;
    }
    return false;
  }

  // Where NFrobComponent draws its one-letter prompt: centred over the
  // target, its offset above the target's place, the room 32 rows down the
  // game frame.
  NFrobComponent* Frob() { return PlayerEntity ? PlayerEntity->GetComponent<NFrobComponent>() : nullptr; }

  Box PromptBox() {
    NEntity* player = PlayerEntity;
    NFrobComponent* frob = Frob();
    NEntity* target = frob ? Resolve<NEntity>(static_cast<NRTTIBase*>(frob->FrobTarget)) : nullptr;
    NFrobComponent* frobbable = target ? target->GetComponent<NFrobComponent>() : nullptr;
    NSpatialComponent* at = target ? target->GetComponent<NSpatialComponent>() : nullptr;
    NCameraComponent* eye = Resolve<NCameraComponent>(player);
    if (!frobbable || !at || !eye || !eye->camera) return Box();
    const float x = std::floor(at->Render_Curr.Position.x - eye->camera->position.x + 128.0f + 0.5f);
    const float y = std::floor(at->Render_Curr.Position.y - eye->camera->position.y + 104.0f +
                               (frobbable->Offset - 16.0f) + 0.5f);
    return Box{int(x) - 4, int(y) - 4 + 32, int(x) + 4, int(y) + 4 + 32};
  }

  int step = 0;
  int playFrames = 0;
  bool facingSign = false;
  bool started = false;
  bool taken = false;
  const char* capture = nullptr;
  NHandle sign;
};

// The foot of the window, where a popup's panel and text stand.
Box Foot(const Shot& s) { return Box{0, s.height * 85 / 100, s.width, s.height}; }

// Near-white pixels (the prompt's ink) in a box of the window's pixels.
int White(const Shot& s, const Box& b) {
  int white = 0;
  for (int y = std::max(0, b.top); y < std::min(s.height, b.bottom); ++y)
    for (int x = std::max(0, b.left); x < std::min(s.width, b.right); ++x)
      white += std::min({s.R(x, y), s.G(x, y), s.B(x, y)}) > 200;
  return white;
}

TEST(CardPromptsRun, NoPromptOfTheRoomIsDrawnOverACard) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  NTimer::SetClock(&game_test::SteppedClock::Counter, &game_test::SteppedClock::Frequency);
  ASSERT_EQ(game_test::RunGameProgram(new CardsGame), 0);
  NTimer::SetClock(nullptr, nullptr);
  EXPECT_EQ(gFailure, "");
  ASSERT_EQ(gReadings.size(), std::size(kCards) + 1);

  // In play the prompt shows where it is looked for.
  const Reading& play = gReadings[0];
  ASSERT_FALSE(play.prompt.Empty());
  EXPECT_GT(White(play.shot, play.prompt), 10);
  play.shot.Save("TROV_CRT_SCREENSHOT_DIR", "card_prompts_", "play");
  // So does the hint, at the foot of the screen.
  EXPECT_EQ(play.popups, 1u);
  EXPECT_GT(White(play.shot, Foot(play.shot)), 50);

  for (size_t i = 1; i < gReadings.size(); ++i) {
    const Reading& card = gReadings[i];
    SCOPED_TRACE(card.what);
    card.shot.Save("TROV_CRT_SCREENSHOT_DIR", "card_prompts_", card.what);
    // The sign is the player's target: without the rule its prompt would
    // be drawn.
    ASSERT_FALSE(card.prompt.Empty());
    EXPECT_EQ(White(card.shot, card.prompt), 0);
    // A card over the room ends what play had to say.
    if (kCards[i - 1].hidesRoom) {
      EXPECT_EQ(card.popups, 0u);
      EXPECT_EQ(White(card.shot, Foot(card.shot)), 0);
    }
  }
}

}  // namespace

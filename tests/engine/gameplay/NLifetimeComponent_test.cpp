// Timed lives: the count-down in game steps, the blink of the last three
// seconds read at the render time (drawn only, never saved), deletion at 0
// and the saved stagger.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NTickable.h"
#include "engine/gameplay/NLifetimeComponent.h"
#include "engine/renderer/NRenderable.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"

namespace {

using gameplay_test::Node;
using gameplay_test::kStep;

class LifetimeComponent : public gameplay_test::GameplayTest {
 protected:
  // With a drawn renderable, so the blink shows on it.
  NEntity* Vanishing(gameplay_test::KeyList keys) {
    NEntity* entity = Make({Node("Renderable"), Node("Delete"), Node("Lifetime", keys)});
    entity->GetComponent<NRenderableComponent>()->AddRenderable(new NRenderableInst, gEmptyStr);
    return entity;
  }
  // One game step, then one frame drawn at the end of it.
  void Step(int n) {
    NTickableManager::GetInstance()->Tick(kStep, 2);
    game.renderTime = float(n) * kStep;
    NTickableManager::GetInstance()->Tick(kStep, 4);
  }
};

}  // namespace

TEST_F(LifetimeComponent, ShowsTheSpriteAtTheRenderTimeForTheBlinkRate) {
  struct Case {
    float remaining, stagger, time;
    bool shown;
  };
  // 10 blinks a second from 3 s left, 20 in the last second: shown in the
  // first half of each turn, the stagger shifting the turn.
  const Case kCases[] = {
      {2.0f, 0.0f, 0.025f, true},
      {2.0f, 0.0f, 0.075f, false},
      {2.0f, kPi, 0.025f, false},
      {2.0f, kPi, 0.075f, true},
      {0.5f, 0.0f, 0.0125f, true},
      {0.5f, 0.0f, 0.0375f, false},
      {0.5f, 0.0f, 0.025f + 0.0125f / 2.0f, false},
      {2.9f, 0.0f, 3.125f, true},
      {2.9f, 0.0f, 3.175f, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.remaining << " left, stagger " << c.stagger << " at " << c.time);
    EXPECT_EQ(NLifetimeComponent::IsShownAt(c.remaining, c.stagger, c.time), c.shown);
  }
}

TEST_F(LifetimeComponent, FiveSecondsShowSteadilyThenBlinkFasterAndEndInTheStepThatReachesZero) {
  NEntity* entity = Vanishing({{"Lifetime", "5"}});
  NLifetimeComponent* lifetime = entity->GetComponent<NLifetimeComponent>();
  NRenderableComponent* renderable = entity->GetComponent<NRenderableComponent>();
  NDeleteComponent* deletion = entity->GetComponent<NDeleteComponent>();
  lifetime->FlickerStagger = 0.0f;
  // Hidden by someone else: the first two seconds leave that alone.
  renderable->SetVisibility(false);

  for (int n = 1; n <= 320; ++n) {
    SCOPED_TRACE(testing::Message() << "step " << n);
    Step(n);
    EXPECT_EQ(deletion->deleted, n == 320);
    if (n == 320) break;
    // The flag that is saved stays as the game left it.
    EXPECT_FALSE(renderable->visibility);
    if (n <= 128) {
      EXPECT_FALSE(renderable->GetVisibility());
      continue;
    }
    // Turns of 64/10 steps while 1 s or more is left, then of 64/20 steps;
    // the two instants of each turn where the sprite changes are left out.
    const int slot = n <= 256 ? (5 * n) % 32 : (5 * n) % 16;
    const int half = n <= 256 ? 16 : 8;
    if (slot == 0 || slot == half) continue;
    EXPECT_EQ(renderable->GetVisibility(), slot < half);
  }
  EXPECT_TRUE(deletion->permanent);
}

TEST_F(LifetimeComponent, LifetimesBelowOneSecondBlinkFastAtOnceAndTheDefaultIsTen) {
  NEntity* brief = Vanishing({{"Lifetime", "0.5"}});
  NLifetimeComponent* lifetime = brief->GetComponent<NLifetimeComponent>();
  lifetime->FlickerStagger = 0.0f;
  NRenderableComponent* renderable = brief->GetComponent<NRenderableComponent>();
  std::vector<bool> seen;
  for (int n = 1; n <= 4; ++n) {
    Step(n);
    seen.push_back(renderable->GetVisibility());
  }
  // 20 blinks a second, a turn of 3.2 steps: 0.3125, 0.625, 0.9375 and 1.25
  // turns, shown in the first half of each.
  EXPECT_EQ(seen, (std::vector<bool>{true, false, false, true}));
  for (int n = 5; n < 32; ++n) Step(n);
  EXPECT_FALSE(brief->GetComponent<NDeleteComponent>()->deleted);
  Step(32);
  EXPECT_TRUE(brief->GetComponent<NDeleteComponent>()->deleted);

  EXPECT_EQ(Vanishing({})->GetComponent<NLifetimeComponent>()->LifetimeRemaining, 10.0f);
}

TEST_F(LifetimeComponent, WithoutADeleteComponentTheTimeRunsOnBelowZero) {
  NEntity* entity = Make({Node("Lifetime", {{"Lifetime", "0.25"}})});
  for (int n = 1; n <= 32; ++n) Step(n);
  EXPECT_EQ(entity->GetComponent<NLifetimeComponent>()->LifetimeRemaining, -0.25f);
}

TEST_F(LifetimeComponent, EachKeepsItsOwnStaggerAndRemainingTimeThroughASave) {
  NLifetimeComponent* first = Vanishing({{"Lifetime", "7"}})->GetComponent<NLifetimeComponent>();
  NLifetimeComponent* second = Vanishing({{"Lifetime", "7"}})->GetComponent<NLifetimeComponent>();
  EXPECT_NE(first->FlickerStagger, second->FlickerStagger);
  for (NLifetimeComponent* lifetime : {first, second}) {
    EXPECT_GE(lifetime->FlickerStagger, 0.0f);
    EXPECT_LT(lifetime->FlickerStagger, 2.0f * kPi);
  }
  for (int n = 1; n <= 100; ++n) Step(n);

  for (NLifetimeComponent* lifetime : {first, second}) {
    NDefFileNode section = Node("Lifetime");
    NUtilVector<NString> strings;
    lifetime->CollateSerialData(section, strings);
    // Rebuilt from the definition, then given the saved section.
    NLifetimeComponent* again = Vanishing({{"Lifetime", "7"}})->GetComponent<NLifetimeComponent>();
    again->ApplyDefinitionData(section, strings, true);
    EXPECT_EQ(again->LifetimeRemaining, 7.0f - 100.0f * kStep);
    EXPECT_EQ(again->FlickerStagger, lifetime->FlickerStagger);
  }
}

// The blink follows the frames: drawn at other times between the same game
// steps it shows otherwise, but the saved visibility is the game's, the same
// however the frames fell. After 41 steps of 1/64 s a frame drawn at the
// step falls in a shown half of the 10 Hz blink, one 0.9 of a step later in
// a hidden half.
TEST_F(LifetimeComponent, TheSavedVisibilityIsTheSameWhateverTheFrameTimes) {
  const gameplay_test::FramePace kPaces[] = {
      {"one frame at each step", {0.0f}},
      {"three frames a step", {0.3f, 0.6f, 0.9f}},
      {"one frame a quarter into each step", {0.25f}},
  };
  std::vector<std::string> saves;
  for (const gameplay_test::FramePace& pace : kPaces) {
    SCOPED_TRACE(pace.name);
    NEntity* entity = Vanishing({{"Lifetime", "2"}});
    entity->GetComponent<NLifetimeComponent>()->FlickerStagger = 0.0f;
    NRenderableComponent* renderable = entity->GetComponent<NRenderableComponent>();
    std::vector<bool> drawn;
    for (int n = 1; n <= 41; ++n) {
      NTickableManager::GetInstance()->Tick(kStep, 2);
      for (float fraction : pace.frames) {
        game.renderTime = (float(n) + fraction) * kStep;
        NTickableManager::GetInstance()->Tick(kStep / float(pace.frames.size()), 4);
        drawn.push_back(renderable->GetVisibility());
      }
    }
    // It did blink.
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), true), 0);
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), false), 0);
    saves.push_back(gameplay_test::SavedVisibility(*renderable));
  }
  EXPECT_EQ(saves, std::vector<std::string>(std::size(kPaces), "shown"));
}

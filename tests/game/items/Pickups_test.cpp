// The launch of auto-collected pickups and the hidden things.

#include <cmath>
#include <cstdlib>

#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NTickable.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "game/items/AutoCollectComponent.h"
#include "game/items/HiddenComponent.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/game/items/ItemsTestSupport.h"

namespace {

using namespace items_test;

using PickupTest = ItemsTest;

// Ticks entities through the tickable manager and checks two item components. The launch tests
// predict a pickup's random velocity by seeding rand(), computing the expected vector, then
// seeding again so that the component draws the same number. The hidden tests read visibility and
// the deleted flag straight after building, with no tick between. Both tick helpers use the same
// time step and differ in the second argument, 2 or 4.
void GameStep() { NTickableManager::GetInstance()->Tick(1.0f / 60, 2); }
void RenderFrame() { NTickableManager::GetInstance()->Tick(1.0f / 60, 4); }

// The launch of a seeded rand(): 100 along the angle of its first draw.
NVec3 Launch(unsigned seed) {
  // This uses up the first draw, so a test must seed again with the same value before the step
  // that launches.
  std::srand(seed);
  // The factor is about 1/2^31: a draw of 2^30 gives half a turn, so the launch points along -x.
  const float angle = float(std::rand()) * 4.656613e-10f * 6.2831855f;
  return NVec3(100.0f * std::cos(angle), 100.0f * std::sin(angle), 0.0f);
}

TEST_F(PickupTest, APickupIsLaunchedOnceOnItsFirstGameStep) {
  NEntity* pickup = Make({physics_test::Spatial(10, 20), Node("AutoCollect")});
  NSpatialComponent* spatial = pickup->GetComponent<NSpatialComponent>();
  ASSERT_NE(pickup->GetComponent<AutoCollectComponent>(), nullptr);
  spatial->Game_Curr.Velocity = NVec3(0, -200, 0);

  const NVec3 launch = Launch(1234);
  std::srand(1234);
  // A tick with 4 must neither launch the pickup nor take a draw, or the comparison after the game
  // step would fail.
  RenderFrame();
  EXPECT_TRUE(physics_test::Near(spatial->Game_Curr.Velocity, NVec3(0, -200, 0)));
  GameStep();
  const NVec3 launched = spatial->Game_Curr.Velocity;
  // The launch is added to the velocity the body already had; it does not replace it.
  EXPECT_TRUE(physics_test::Near(launched, NVec3(0, -200, 0) + launch));
  EXPECT_NEAR((launched - NVec3(0, -200, 0)).length(), 100.0f, 1e-3f);
  EXPECT_TRUE(physics_test::Near(spatial->Game_Prev.Velocity, launched));
  GameStep();
  EXPECT_TRUE(physics_test::Near(spatial->Game_Curr.Velocity, launched));

  // A rebuilt pickup is launched again.
  pickup->GetComponent<AutoCollectComponent>()->PostLoad(NHandle(), true);
  const NVec3 again = Launch(99);
  std::srand(99);
  GameStep();
  // The second launch adds to the first, so the velocity now holds the starting value and both
  // launches.
  EXPECT_TRUE(physics_test::Near(spatial->Game_Curr.Velocity, launched + again));
}

TEST_F(PickupTest, APickupWithoutABodySpendsItsLaunch) {
  NEntity* pickup = Make({Node("AutoCollect")});
  AutoCollectComponent* collect = pickup->GetComponent<AutoCollectComponent>();
  GameStep();
  // The flag is set even though there was no body to push, so the body added next stays at rest.
  EXPECT_TRUE(collect->Launched);
  NSpatialComponent* spatial = pickup->AddComponent<NSpatialComponent>();
  GameStep();
  EXPECT_TRUE(physics_test::Near(spatial->Game_Curr.Velocity, NVec3(0, 0, 0)));
}

TEST_F(PickupTest, HiddenThingsAreInvisibleAndFullyHiddenOnesDeleted) {
  struct Case {
    const char* fully;
    bool deleted;
  };
  // Letter case does not matter, but "yes" and "1" do not count as true.
  const Case kCases[] = {{nullptr, false}, {"TRUE", true}, {"true", true}, {"yes", false}, {"1", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fully ? c.fully : "(none)");
    NDefFileNode hidden = c.fully ? Node("Hidden", {{"Fully", c.fully}}) : Node("Hidden");
    NEntity* thing = Make({Node("Renderable"), Node("Delete"), hidden});
    NRenderableComponent* renderable = thing->GetComponent<NRenderableComponent>();
    ASSERT_NE(renderable, nullptr);
    EXPECT_FALSE(renderable->visibility);
    EXPECT_EQ(thing->GetComponent<NDeleteComponent>()->deleted, c.deleted);
  }

  // Without a delete component a fully hidden thing stays, hidden; data
  // without "Fully" leaves it set.
  NEntity* stays = Make({Node("Renderable"), Node("Hidden", {{"Fully", "True"}})});
  HiddenComponent* component = stays->GetComponent<HiddenComponent>();
  EXPECT_TRUE(component->Fully);
  NUtilVector<NString> strings;
  component->ApplyDefinitionData(Node("Hidden", {{"Fully", "no"}}), strings, false);
  component->ApplyDefinitionData(Node("Hidden"), strings, false);
  // Neither "no" nor a missing value clears the flag once it is set.
  EXPECT_TRUE(component->Fully);
  EXPECT_FALSE(stays->GetComponent<NRenderableComponent>()->visibility);
}

}  // namespace

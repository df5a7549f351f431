// Drops from a dropper whose stream "Loot" is scripted draw by draw. The
// drop definitions: a coin and a gem with bodies, a rock without one.

#include "game/items/LootComponent.h"

#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/game/items/ItemsTestSupport.h"

namespace {

using namespace items_test;

NDefFileNode Roll(const char* drop, const char* weight) {
  if (!weight) return Node("Roll", {{"Drop", drop}});
  return Node("Roll", {{"Drop", drop}, {"Weight", weight}});
}

class LootTest : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    folder = std::make_unique<gameplay_test::DefinitionFolder>("loot");
    folder->Define("Coin.ndd", {physics_test::Spatial(0, 0)});
    folder->Define("Gem.ndd", {physics_test::Spatial(0, 0)});
    folder->Define("Rock.ndd", {Node("Data")});
  }
  void TearDown() override {
    ClearDrops();
    ItemsTest::TearDown();
    folder.reset();
  }

  void ClearDrops() {
    for (NHandle handle : game.dynamicEntities)
      if (NEntity* entity = Cast<NEntity>(static_cast<NRTTIBase*>(handle))) {
        NEntityFactory::UnlistEntity(entity);
        delete entity;
      }
    game.dynamicEntities.clear();
  }

  // A dropper at (40, 30) with the loot node and, unless told otherwise, a
  // random-number component.
  LootComponent* Dropper(NDefFileNode loot, bool withRNG = true) {
    NEntity* entity = withRNG ? Make({physics_test::Spatial(40, 30), Node("RNG"), loot})
                              : Make({physics_test::Spatial(40, 30), loot});
    dropper = entity;
    return entity->GetComponent<LootComponent>();
  }
  void Script(std::vector<uint32_t> draws) {
    ScriptStream(dropper->GetComponent<NRNGComponent>(), H("Loot"), draws);
  }
  // What the drops built, in order: definition names.
  std::vector<std::string> Dropped() {
    std::vector<std::string> names;
    for (NHandle handle : game.dynamicEntities) {
      NEntity* entity = Cast<NEntity>(static_cast<NRTTIBase*>(handle));
      names.push_back(entity ? entity->DefinitionName.getString() : "(gone)");
    }
    return names;
  }
  SpatialState& Body(unsigned index) {
    return Cast<NEntity>(static_cast<NRTTIBase*>(game.dynamicEntities[index]))
        ->GetComponent<NSpatialComponent>()
        ->Game_Curr;
  }

  std::unique_ptr<gameplay_test::DefinitionFolder> folder;
  NEntity* dropper = nullptr;
};

TEST_F(LootTest, AWeightedDrawChoosesTheRollWhoseShareHoldsIt) {
  // Weights 1 and 3: a draw below 0.25 is the coin's, from 0.25 on the gem's.
  struct Case {
    uint32_t draw;
    const char* expected;
  };
  const Case kCases[] = {{0x00000000u, "Coin.ndd"},
                         {0x3FFFFF00u, "Coin.ndd"},
                         {0x40000000u, "Gem.ndd"},
                         {0xFFFFFF00u, "Gem.ndd"}};
  LootComponent* loot = Dropper(Node("Loot", {{"RNG", "Loot"}},
                                     {Node("Opportunity", {}, {Roll("Coin", "1"), Roll("Gem", "3")})}));
  ASSERT_NE(loot, nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.draw);
    Script({c.draw, 0, 0, 0, 0});
    ClearDrops();
    loot->DropLoot(nullptr);
    EXPECT_EQ(Dropped(), std::vector<std::string>{c.expected});
  }
}

TEST_F(LootTest, RollsWithoutWeightOrWithNoneLeftDropNothing) {
  // Missing and negative weights count as nothing; an opportunity without
  // rolls or weight drops nothing, but still takes its draw.
  LootComponent* loot = Dropper(Node(
      "Loot", {{"RNG", "Loot"}, {"VelXRange", "4"}},
      {Node("Opportunity", {}, {Roll("Coin", nullptr), Roll("Gem", "2")}),
       Node("Opportunity", {}, {Roll("Coin", "-5"), Roll("Gem", "1")}),
       Node("Opportunity"),
       Node("Opportunity", {}, {Roll("Coin", "0"), Roll("Gem", "-1")}),
       Node("Opportunity", {}, {Roll("", "1")}),
       Node("Opportunity", {}, {Roll("Coin", "1")})}));
  Script({0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, /**/ 0xFFFFFF00u, /**/ 0xFFFFFF00u, /**/ 0, /**/ 0, 0, 0, 0xFFFFFFFFu, 0});
  loot->DropLoot(nullptr);
  EXPECT_EQ(Dropped(), (std::vector<std::string>{"Gem.ndd", "Gem.ndd", "Coin.ndd"}));
  // The coin's x spread draw was the scripted 1: the draws stayed in step.
  ASSERT_EQ(Dropped().size(), 3u);
  EXPECT_FLOAT_EQ(Body(0).Velocity.x, -2.0f);
  EXPECT_FLOAT_EQ(Body(2).Velocity.x, 2.0f);
}

TEST_F(LootTest, EachOpportunityDrawsItsRollThenItsSpawnDraws) {
  // Radius 10, launch (30, -200 by default) with spreads 4 and 6. Draws:
  // roll, angle, distance, x spread, y spread; then the same again.
  LootComponent* loot =
      Dropper(Node("Loot", {{"RNG", "Loot"}, {"Radius", "10"}, {"VelX", "30"}, {"VelXRange", "4"}, {"VelYRange", "6"}},
                   {Node("Opportunity", {}, {Roll("Coin", "1")}), Node("Opportunity", {}, {Roll("Gem", "1")})}));
  Script({0, 0x40000000u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0, /**/ 0, 0, 0xFFFFFFFFu, 0, 0x7FFFFFFFu});
  NVec2 at(100, 50);
  loot->DropLoot(&at);
  ASSERT_EQ(Dropped(), (std::vector<std::string>{"Coin.ndd", "Gem.ndd"}));
  // A quarter turn at half the radius: straight down the screen by 5.
  EXPECT_TRUE(physics_test::Near(Body(0).Position, NVec3(100, 55, 0)));
  EXPECT_TRUE(physics_test::Near(Body(0).Velocity, NVec3(32, -203, 0)));
  // No turn at the full radius.
  EXPECT_TRUE(physics_test::Near(Body(1).Position, NVec3(110, 50, 0)));
  EXPECT_TRUE(physics_test::Near(Body(1).Velocity, NVec3(28, -200, 0)));
  // Init copied the new state.
  NSpatialComponent* spatial =
      Cast<NEntity>(static_cast<NRTTIBase*>(game.dynamicEntities[1]))->GetComponent<NSpatialComponent>();
  EXPECT_TRUE(physics_test::Near(spatial->Game_Prev.Position, NVec3(110, 50, 0)));
}

TEST_F(LootTest, ZeroRadiusStillDrawsAndFacingMirrorsOnlyTheLaunch) {
  LootComponent* loot = Dropper(Node("Loot", {{"RNG", "Loot"}, {"VelX", "30"}, {"VelXRange", "4"}},
                                     {Node("Opportunity", {}, {Roll("Coin", "1")}),
                                      Node("Opportunity", {}, {Roll("Gem", "1")})}));
  NFacingComponent* facing = dropper->AddComponent<NFacingComponent>();
  facing->Facing = EFacing_Left;
  ASSERT_EQ(facing->GetFacingScalar().x, -1.0f);
  Script({0, 0x40000000u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0, /**/ 0, 0, 0xFFFFFFFFu, 0, 0});
  loot->DropLoot(nullptr);
  ASSERT_EQ(Dropped().size(), 2u);
  // At the dropper's position exactly; -30 mirrored, then +2 of spread.
  EXPECT_EQ(Body(0).Position.x, 40.0f);
  EXPECT_EQ(Body(0).Position.y, 30.0f);
  EXPECT_TRUE(physics_test::Near(Body(0).Velocity, NVec3(-28, -200, 0)));
  EXPECT_TRUE(physics_test::Near(Body(1).Velocity, NVec3(-32, -200, 0)));
}

TEST_F(LootTest, DropPointsAndMissingPartsFallBackQuietly) {
  // No stream: the first roll with weight, no scatter, no spread.
  LootComponent* loot = Dropper(Node("Loot", {{"VelXRange", "50"}},
                                     {Node("Opportunity", {}, {Roll("Coin", "0"), Roll("Gem", "1")}),
                                      Node("Opportunity", {}, {Roll("Rock", "1")}),
                                      Node("Opportunity", {}, {Roll("Nowhere", "1")})}),
                                false);
  loot->DropLoot(nullptr);
  loot->DropLoot(nullptr);
  // The rock has no body and is listed; the missing file builds nothing.
  EXPECT_EQ(Dropped(), (std::vector<std::string>{"Gem.ndd", "Rock.ndd", "Gem.ndd", "Rock.ndd"}));
  EXPECT_TRUE(physics_test::Near(Body(0).Position, NVec3(40, 30, 0)));
  EXPECT_TRUE(physics_test::Near(Body(0).Velocity, NVec3(0, -200, 0)));

  // An attachment point without an animation drops at the origin.
  ClearDrops();
  LootComponent* attached =
      Dropper(Node("Loot", {{"AttPoint", "Mouth"}}, {Node("Opportunity", {}, {Roll("Gem", "1")})}), false);
  attached->DropLoot(nullptr);
  ASSERT_EQ(Dropped().size(), 1u);
  EXPECT_TRUE(physics_test::Near(Body(0).Position, NVec3(0, 0, 0)));
}

TEST_F(LootTest, TheDropLootActionDropsFromSelf) {
  LootComponent* loot = Dropper(Node("Loot", {}, {Node("Opportunity", {}, {Roll("Coin", "1")})}), false);
  RunAction({"droploot"}, loot->GetHandle());
  RunAction({"droploot"}, NHandle());
  EXPECT_EQ(Dropped(), std::vector<std::string>{"Coin.ndd"});
}

}  // namespace

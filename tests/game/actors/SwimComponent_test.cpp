// Swimming: the two water sources, the slower physics rebuilt from the base
// set, splashes and the cell under the swimmer.

#include "game/actors/SwimComponent.h"

#include <gtest/gtest.h>

#include "engine/physics/NPhysicsComponent.h"
#include "tests/game/actors/ActorTestSupport.h"

namespace {

using actor_test::ActorTest;

// Fixture with one swimmer built from its definition. The tests switch its two water sources, line
// and region, and compare the physics set in use with the base set it is rebuilt from. bSwimming
// is the joint result of both sources, and splashes are found by reading the game's list of
// dynamic entities.
class SwimTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    swimmer = Spawn("Swimmer.ndd");
    ASSERT_NE(swimmer, nullptr);
    swim = swimmer->GetComponent<SwimComponent>();
    physics = swimmer->GetComponent<NPhysicsComponent>();
    ASSERT_NE(swim, nullptr);
    ASSERT_NE(physics, nullptr);
    swim->SetSwimmingProps();
  }
  void TearDown() override {
    // The list is emptied before the base takes the world down, so no splash stays listed past its
    // test.
    scoped.game.dynamicEntities.clear();
    ActorTest::TearDown();
  }
  float& Fall() { return SpatialOf(swimmer)->Game_Curr.Velocity.y; }
  // The splashes listed with the room's entities.
  std::vector<NEntity*> Splashes() {
    std::vector<NEntity*> out;
    for (unsigned i = 0; i < scoped.game.dynamicEntities.size(); ++i)
      if (NEntity* e = Cast<NEntity>(static_cast<NRTTIBase*>(scoped.game.dynamicEntities[i]))) out.push_back(e);
    return out;
  }
  // In water the foot speed and the falling limit are halved and the jump time is doubled. The
  // last two checks guard the rule behind this: the result is derived from DefConstants, which
  // stays as it was, and fields that water does not concern are carried over.
  void ExpectPhysics(bool inWater) {
    EXPECT_FLOAT_EQ(physics->MyConstants.FootSpeed, inWater ? 30.0f : 60.0f);
    EXPECT_FLOAT_EQ(physics->MyConstants.JumpTime, inWater ? 1.0f : 0.5f);
    EXPECT_FLOAT_EQ(physics->TERMINAL_VELOCITY, inWater ? 64.0f : 128.0f);
    EXPECT_FLOAT_EQ(physics->MyConstants.ShortJumpScalar, 0.5f) << "other fields stay the base set's";
    EXPECT_FLOAT_EQ(physics->DefConstants.FootSpeed, 60.0f) << "the base set never changes";
  }

  NEntity* swimmer = nullptr;
  SwimComponent* swim = nullptr;
  NPhysicsComponent* physics = nullptr;
};

TEST_F(SwimTest, EnteringByASurfaceSlowsTheSwimmerAndSplashesRaised) {
  ExpectPhysics(false);
  Fall() = 100;
  swim->SetSwimmingLineDef(true, false, true, true);
  EXPECT_TRUE(swim->bSwimming);
  ExpectPhysics(true);
  // The speed is scaled by the ratio of the new falling limit to the old, 64 / 128, so 100 becomes
  // 50. On leaving, the ratio is 128 / 64 and brings it back to 100.
  EXPECT_FLOAT_EQ(Fall(), 50.0f) << "vertical speed scaled by the new falling limit";
  std::vector<NEntity*> splashes = Splashes();
  ASSERT_EQ(splashes.size(), 1u);
  EXPECT_FLOAT_EQ(SpatialOf(splashes[0])->Game_Curr.Position.x, 100.0f);
  // Raised means a smaller y, as y grows downward: 102 here against 104 for the low splash on
  // leaving.
  EXPECT_FLOAT_EQ(SpatialOf(splashes[0])->Game_Curr.Position.y, 102.0f);
  EXPECT_EQ(SpatialOf(splashes[0])->Game_Prev.Position, SpatialOf(splashes[0])->Game_Curr.Position);

  // Leaving by a water exit: a low splash, speed doubled back.
  swim->SetSwimmingLineDef(false, false, true, false);
  EXPECT_FALSE(swim->bSwimming);
  ExpectPhysics(false);
  EXPECT_FLOAT_EQ(Fall(), 100.0f);
  splashes = Splashes();
  ASSERT_EQ(splashes.size(), 2u);
  EXPECT_FLOAT_EQ(SpatialOf(splashes[1])->Game_Curr.Position.y, 104.0f);
}

// Only a change of swimming rebuilds the physics or splashes.
TEST_F(SwimTest, SplashesOnlyWhenTheLineSourceChangesSwimming) {
  // Swimming holds when either source is set, so a change of the line inside an underwater region
  // changes nothing. The splash count is 1 only in the two rows where the joint result flips.
  const struct Case {
    const char* name;
    bool region;
    bool lineBefore;
    bool lineAfter;
    bool swimming;
    size_t splashes;
  } kCases[] = {
      {"dry to wet", false, false, true, true, 1},
      {"wet to dry", false, true, false, false, 1},
      {"already wet by the line", false, true, true, true, 0},
      {"out of the line inside an underwater region", true, true, false, true, 0},
      {"into the line inside an underwater region", true, false, true, true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    swim->Reset();
    swim->SetSwimmingRegion(c.region, false);
    swim->SetSwimmingLineDef(c.lineBefore, false, false, false);
    // Forgets whatever the set-up calls may have listed, so the count below belongs to the one
    // call under test.
    scoped.game.dynamicEntities.clear();
    swim->SetSwimmingLineDef(c.lineAfter, false, true, true);
    EXPECT_EQ(swim->bSwimming, c.swimming);
    ExpectPhysics(c.swimming);
    EXPECT_EQ(Splashes().size(), c.splashes);
  }
}

TEST_F(SwimTest, TheRegionSourceNeverSplashes) {
  swim->SetSwimmingRegion(true, true);
  EXPECT_TRUE(swim->bSwimming);
  ExpectPhysics(true);
  swim->SetSwimmingRegion(false, false);
  EXPECT_FALSE(swim->bSwimming);
  EXPECT_TRUE(Splashes().empty());
}

TEST_F(SwimTest, InAndOutAHundredTimesNeverCompounds) {
  Fall() = 96;
  // Each round halves the speed and doubles it again, 96 to 48 to 96. Factors of two are exact in
  // floating point, so a drift after a hundred rounds would mean the constants were scaled from
  // the current set and not from the base.
  for (int i = 0; i < 100; ++i) {
    swim->SetSwimmingLineDef(true, false, false, false);
    swim->SetSwimmingLineDef(false, false, false, false);
  }
  ExpectPhysics(false);
  EXPECT_FLOAT_EQ(Fall(), 96.0f);
  swim->SetSwimmingLineDef(true, false, false, false);
  ExpectPhysics(true);
  EXPECT_FLOAT_EQ(Fall(), 48.0f);
}

TEST_F(SwimTest, WithoutAFallingLimitTheVerticalSpeedStays) {
  NPhysicsConstants flat = physics->DefConstants;
  // With no jump heights there is no falling limit to form a ratio from. The foot speed must still
  // be halved, while the vertical speed is left alone.
  flat.JumpHeights.clear();
  physics->InitConstants(flat, true);
  Fall() = 100;
  swim->SetSwimmingRegion(true, false);
  EXPECT_FLOAT_EQ(physics->MyConstants.FootSpeed, 30.0f);
  EXPECT_FLOAT_EQ(Fall(), 100.0f);
}

// The cell under the swimmer, by truncation toward zero: x -3 is cell 0.
TEST_F(SwimTest, TheCellUnderTheSwimmerSetsTheLineSource) {
  world.Water(0, 0, 0, 25);
  const struct Case {
    // x 4 and x 8 fall on either side of a cell border. Rounding down would put x -3 in cell -1
    // and find it dry. The third row follows a wet one, so it also checks that the line source is
    // cleared again.
    float x, y;
    bool wet;
  } kCases[] = {{4, 100, true}, {-3, 100, true}, {8, 100, false}, {100, 100, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.x);
    Place(swimmer, c.x, c.y);
    swim->InitUnderwater();
    EXPECT_EQ(swim->bSwimmingLineDef, c.wet);
    EXPECT_EQ(swim->bSwimming, c.wet);
    ExpectPhysics(c.wet);
  }
  EXPECT_TRUE(Splashes().empty());
}

TEST_F(SwimTest, ResetThenADryRoomLoadRestoresTheBasePhysics) {
  world.Water(0, 0, 0, 25);
  Place(swimmer, 4, 100);
  swim->InitUnderwater();
  // Both sources are set before the reset. If the region source survived it, the dry cell below
  // could not end the swimming.
  swim->SetSwimmingRegion(true, false);
  swim->Reset();
  EXPECT_TRUE(swim->bSwimming) << "a reset leaves swimming until the next call";
  ExpectPhysics(true);
  Place(swimmer, 100, 100);
  swim->InitUnderwater();
  EXPECT_FALSE(swim->bSwimming);
  ExpectPhysics(false);
}

TEST_F(SwimTest, WithoutAWorldTheRoomLoadTestIsSkipped) {
  ActorWorldInterface::SetInstance(nullptr);
  // Set by hand to a value the room test would have to replace if it ran. The world is put back at
  // the end because the instance is shared beyond this test.
  swim->bSwimmingLineDef = true;
  swim->InitUnderwater();
  EXPECT_TRUE(swim->bSwimmingLineDef);
  ActorWorldInterface::SetInstance(&world);
}

}  // namespace

// Crossing room edges on the compiled four-room map, the distance to the
// room's centre lines, and placing the player in a loaded room.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/app/NBaseGame.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NTickable.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/present2d/NRenderableComponent.h"
#include "game/actors/Cam2DComponent.h"
#include "game/player/PlayerBase.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace {

using namespace player_test;

class TransitionTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    world.Load("TwoByTwo", POINT(0, 0));
  }
  // A player in room r whose last step went from (x0, y0) to (x, y).
  TestPlayer* CrossFrom(POINT r, float x0, float y0, float x, float y, std::vector<NDefFileNode> extra = {}) {
    world.Compile(r);
    TestPlayer* player = MakePlayer(x0, y0, extra);
    Stepped(player, x0, y0, x, y);
    return player;
  }
  static bool NothingRuns() {
    return !Running("Room Transition") && !Running("Door Transition") && !Running("Instant Transition") &&
           NSubroutineMgr::GetInstance()->Deferred.size() == 0;
  }
  combat_test::FakeHealthComponent* HealthOf(NEntity* e) { return e->GetComponent<combat_test::FakeHealthComponent>(); }

  MapWorld world;
  combat_test::FakeHealth health;
};

TEST_F(TransitionTest, WalkingOffTheRightEdgeCrossesAtTheMomentOfCrossing) {
  NCamera second{1.0f, 1.0f, 0.1f, 100.0f};
  world.secondCamera = &second;
  camera.setPos(NVec3(128, 104, -17));
  TestPlayer* player = CrossFrom(POINT(0, 0), 255.5f, 100, 256.5f, 110);
  NSpatialComponent* spatial = SpatialOf(player);
  spatial->Game_Prev.Velocity = NVec3(10, 0, 0);
  spatial->Game_Curr.Velocity = NVec3(30, 20, 0);

  player->CheckTransitionRooms();

  // t = 0.5: half way in y and in velocity; x at the entered room's left.
  EXPECT_FLOAT_EQ(spatial->Game_Curr.Position.x, 0.0f);
  EXPECT_FLOAT_EQ(spatial->Game_Curr.Position.y, 105.0f);
  EXPECT_FLOAT_EQ(spatial->Game_Curr.Velocity.x, 20.0f);
  EXPECT_FLOAT_EQ(spatial->Game_Curr.Velocity.y, 10.0f);
  // Placed, not moved there: nothing to interpolate from.
  EXPECT_FLOAT_EQ(spatial->Game_Prev.Position.x, 0.0f);
  ASSERT_EQ(world.commits.size(), 1u);
  EXPECT_EQ(world.commits[0], POINT(1, 0));
  EXPECT_EQ(world.meshCycles, 1);
  EXPECT_FLOAT_EQ(second.position.x, 128.0f) << "the second camera keeps showing the room being left";
  // The room's right edge is of kind 1: the extended camera.
  EXPECT_TRUE(player->GetComponent<Cam2DComponent>()->bExtendedCamera);
  RecordingSubroutine* scroll = MapWorld::Running("Room Transition");
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->type, 1);
  EXPECT_EQ(scroll->room, POINT(1, 0)) << "the scroll still covers one room across";
  EXPECT_FLOAT_EQ(scroll->shift.x, 0.0f);
  EXPECT_FLOAT_EQ(world.stored.x, 255.5f);
}

TEST_F(TransitionTest, TheBottomEdgeLeadsOnlyWhereTheMapContinuesOrItsRecordSays) {
  // Nothing below room (0, 1): no crossing, and y is not held.
  TestPlayer* player = CrossFrom(POINT(0, 1), 100, 207.5f, 100, 208.5f);
  player->CheckTransitionRooms();
  EXPECT_FLOAT_EQ(SpatialOf(player)->Game_Curr.Position.y, 208.5f);
  EXPECT_TRUE(world.commits.empty());
  EXPECT_TRUE(NothingRuns());

  // Room (1, 1)'s bottom record leads to room (0, 0).
  TestPlayer* faller = CrossFrom(POINT(1, 1), 100, 207.5f, 100, 208.5f);
  faller->CheckTransitionRooms();
  ASSERT_EQ(world.commits.size(), 1u);
  EXPECT_EQ(world.commits[0], POINT(0, 0));
  EXPECT_FLOAT_EQ(SpatialOf(faller)->Game_Curr.Position.y, 0.0f);
  ASSERT_NE(MapWorld::Running("Room Transition"), nullptr);
  EXPECT_EQ(MapWorld::Running("Room Transition")->type, 2);
}

TEST_F(TransitionTest, WalkingOutWhileHeldAboveARoomlessTopStaysInTheRow) {
  TestPlayer* player = CrossFrom(POINT(0, 0), 255.5f, -10, 256.5f, -20);
  player->CheckTransitionRooms();
  ASSERT_EQ(world.commits.size(), 1u);
  EXPECT_EQ(world.commits[0], POINT(1, 0)) << "delta (1, 0)";
  EXPECT_FLOAT_EQ(SpatialOf(player)->Game_Curr.Position.x, 0.0f);
  EXPECT_FLOAT_EQ(SpatialOf(player)->Game_Curr.Position.y, -15.0f) << "the negative y is kept";
}

// While something blocks, a player with a box is held inside the bounds:
// the skin distance from them, plus its half width under the event lock.
TEST_F(TransitionTest, BlockedPlayersAreHeldInsideTheBounds) {
  const float skin = NCollisionSpace::GetSkin();
  const struct Case {
    const char* name;
    bool lock;
    float hurtTimer;
    int health;
    bool knockedBack;
    float heldAt;
  } kCases[] = {
      {"event lock", true, 0, 5, false, 256 - skin - 8},
      {"stunned", false, 0.5f, 5, false, 256 - skin},
      {"at 0 health", false, 0, 0, false, 256 - skin},
      {"knocked back", false, 0, 5, true, 256 - skin},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    world.locked = c.lock;
    TestPlayer* player = CrossFrom(POINT(0, 0), 255.5f, 100, 256.5f, 100, {Node("Health")});
    HealthOf(player)->HurtTimer = c.hurtTimer;
    HealthOf(player)->Health = c.health;
    HealthOf(player)->KnockedBack = c.knockedBack;
    player->CheckTransitionRooms();
    EXPECT_NEAR(SpatialOf(player)->Game_Curr.Position.x, c.heldAt, 1e-4);
    EXPECT_TRUE(world.commits.empty());
    EXPECT_TRUE(NothingRuns());
    Drop(player);
  }
  // The lock holds a player that is not crossing too.
  world.locked = true;
  TestPlayer* player = CrossFrom(POINT(0, 0), 2, 100, 1, 100);
  player->CheckTransitionRooms();
  EXPECT_NEAR(SpatialOf(player)->Game_Curr.Position.x, skin + 8, 1e-4);
}

// A side leading to a room the map lacks is a wall, unless its record names
// where it leads (room (1, 0)'s right edge names a map).
TEST_F(TransitionTest, ASideIntoNoRoomIsAWallUnlessItsRecordLeadsOn) {
  const float skin = NCollisionSpace::GetSkin();
  TestPlayer* right = CrossFrom(POINT(1, 1), 255.5f, 100, 256.5f, 100);
  right->CheckTransitionRooms();
  EXPECT_NEAR(SpatialOf(right)->Game_Curr.Position.x, 256 - skin - 8, 1e-4);
  TestPlayer* left = CrossFrom(POINT(0, 0), 0.5f, 100, -0.5f, 100);
  left->CheckTransitionRooms();
  EXPECT_NEAR(SpatialOf(left)->Game_Curr.Position.x, skin + 8, 1e-4);
  EXPECT_TRUE(world.commits.empty());
  EXPECT_TRUE(NothingRuns());

  TestPlayer* named = CrossFrom(POINT(1, 0), 255.5f, 100, 256.5f, 100);
  named->CheckTransitionRooms();
  EXPECT_EQ(NSubroutineMgr::GetInstance()->Deferred.size(), 1u);
}

TEST_F(TransitionTest, RidingAcrossAnEdgeLeavesThePlatformAndGoesBack) {
  NEntity* lift = Build({anim_test::Spatial(250, 120), Node("Basing", {{"Role", "parent"}})});
  TestPlayer* player = CrossFrom(POINT(0, 0), 255.5f, 100, 256.5f, 100);
  player->GetComponent<NBasingComponent>()->TryBaseOn(lift->GetHandle());
  ASSERT_EQ(player->GetComponent<NBasingComponent>()->Parent, lift);
  player->CheckTransitionRooms();
  EXPECT_EQ(player->GetComponent<NBasingComponent>()->Parent, nullptr);
  EXPECT_FLOAT_EQ(SpatialOf(player)->Game_Curr.Position.x, 255.5f);
  EXPECT_TRUE(world.commits.empty());
  EXPECT_TRUE(NothingRuns());
}

TEST_F(TransitionTest, ADoorEdgeStartsTheDoorTransitionAndNothingElse) {
  Define("Crate", {anim_test::Spatial(40, 40)});
  NEntity* crate = NEntityFactory::BuildEntity(H("Crate.ndd"), H("NPlainEntity"));
  ASSERT_NE(crate, nullptr);
  const NHandle crateHandle = crate->GetHandle();
  scoped.game.AddDynamicEntity(crate);

  TestPlayer* player = CrossFrom(POINT(0, 1), 0.5f, 100, -0.5f, 100, {Node("Renderable")});
  player->CheckTransitionRooms();
  RecordingSubroutine* door = MapWorld::Running("Door Transition");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->map, NHashedString("Other"));
  EXPECT_EQ(door->room, POINT(2, 3));
  EXPECT_EQ(door->entrance, NHashedString("Gate"));
  EXPECT_FALSE(player->GetComponent<NRenderableComponent>()->GetVisibility());
  EXPECT_EQ(static_cast<NRTTIBase*>(crateHandle), nullptr) << "the room's entities are gone";
  EXPECT_TRUE(world.commits.empty());
  EXPECT_FALSE(Running("Room Transition"));

  // While the door runs, edges do nothing.
  Stepped(player, 0.5f, 100, -0.5f, 100);
  player->CheckTransitionRooms();
  EXPECT_FLOAT_EQ(SpatialOf(player)->Game_Curr.Position.x, -0.5f);
}

TEST_F(TransitionTest, AMapOnlyEdgeDefersTheInstantTransitionAndCommitsNothing) {
  TestPlayer* player = CrossFrom(POINT(1, 0), 255.5f, 100, 256.5f, 100);
  player->CheckTransitionRooms();
  EXPECT_TRUE(world.commits.empty());
  EXPECT_EQ(world.meshCycles, 0);
  EXPECT_FALSE(Running("Room Transition"));
  EXPECT_FALSE(Running("Instant Transition")) << "deferred, not started";
  NSubroutineMgr::GetInstance()->RunDeferred();
  RecordingSubroutine* jump = MapWorld::Running("Instant Transition");
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->map, NHashedString("Far"));
}

// The player's own tick clears the room's entities: the entities ticking
// after it in the same walk are gone safely, and the player itself, even
// when listed among them, survives its own tick.
TEST_F(TransitionTest, ClearingTheRoomInsideThePlayersTickIsSafe) {
  Define("Crate", {anim_test::Spatial(40, 40)});
  std::vector<NHandle> crates;
  for (int i = 0; i < 3; ++i) {
    NEntity* crate = NEntityFactory::BuildEntity(H("Crate.ndd"), H("NPlainEntity"));
    ASSERT_NE(crate, nullptr);
    // One ticks before the player, two after it.
    crate->GetComponent<NSpatialComponent>()->SetPriority(i == 0 ? 0 : 100);
    scoped.game.AddDynamicEntity(crate);
    crates.push_back(crate->GetHandle());
  }
  world.Compile(POINT(0, 1));
  TestPlayer* player = MakePlayer(0.5f, 100, {Node("Renderable")});
  scoped.game.AddDynamicEntity(player);
  SpatialOf(player)->Game_Curr.Velocity = NVec3(-60, 0, 0);

  NTickableManager::GetInstance()->Tick(1.0f / 60.0f, 2);
  NTickableManager::GetInstance()->Tick(1.0f / 60.0f, 4);

  ASSERT_TRUE(Running("Door Transition"));
  for (NHandle crate : crates) EXPECT_EQ(static_cast<NRTTIBase*>(crate), nullptr);
  ASSERT_EQ(scoped.game.dynamicEntities.size(), 1u);
  EXPECT_EQ(scoped.game.dynamicEntities[0], player->GetHandle());
  scoped.game.dynamicEntities.clear();
}

TEST_F(TransitionTest, NonFinitePositionsAreRefused) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  for (float bad : {kNaN, kInf, -kInf}) {
    TestPlayer* player = CrossFrom(POINT(0, 0), 255.5f, 100, bad, 100);
    player->CheckTransitionRooms();
    EXPECT_FLOAT_EQ(SpatialOf(player)->Game_Curr.Position.x, 255.5f) << "the step's start is kept";
    EXPECT_TRUE(NothingRuns());
    Drop(player);
  }
}

// Wrapping goes as far as whole-room steps would, in one go, for any size.
TEST(WrapIntoRoom, MatchesWholeRoomStepsAtEveryScale) {
  const struct Case {
    float v, expected;
  } kCases[] = {
      {-10, 246},   {-256, 0},     {-256.5f, 255.5f}, {0, 0},    {128, 128},
      {256, 256},   {256.5f, 0.5f}, {300, 44},         {512, 256}, {-512, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.v);
    EXPECT_FLOAT_EQ(PlayerBase::WrapIntoRoom(c.v, 256), c.expected);
  }
  for (float huge : {1e30f, -1e30f, 3.0e38f, -3.0e38f}) {
    const float w = PlayerBase::WrapIntoRoom(huge, 208);
    EXPECT_GE(w, 0.0f);
    EXPECT_LE(w, 208.0f);
  }
}

TEST_F(TransitionTest, DeltaToTheNearestAxis) {
  TestPlayer* player = MakePlayer(300, 100);
  EXPECT_EQ(player->GetDeltaToNearestAxis(NVec3(300, 104, 7), false, 0), NVec3(0, 0, 0));
  EXPECT_EQ(player->GetDeltaToNearestAxis(NVec3(300, 104, 7), false, 1), NVec3(84, 0, 7));
  // The stored position decides the wrap when asked for.
  world.StoreTransitionPosition(player, NVec3(-10, 100, 0));
  EXPECT_EQ(player->GetDeltaToNearestAxis(NVec3(-10, 104, 0), true, 2), NVec3(-118, 0, 0));
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(player->GetDeltaToNearestAxis(NVec3(kNaN, 0, 3), false, 1), NVec3(0, 0, 3));
}

TEST_F(TransitionTest, RoomLoadPlacesThePlayer) {
  Define("Gate", {anim_test::Spatial(40, 60), Node("Name", {{"Name", "Gate"}})});
  NEntity* gate = NEntityFactory::BuildEntity(H("Gate.ndd"), H("NPlainEntity"));
  ASSERT_NE(gate, nullptr);
  scoped.game.AddDynamicEntity(gate);
  // The world's order prefers the entity made first; the list comes in the
  // other order.
  NEntity* first = Build({anim_test::Spatial(70, 80)});
  NEntity* second = Build({anim_test::Spatial(20, 30)});

  const struct Case {
    const char* name;
    const char* entrance;
    bool starts;
    NVec3 place;
    bool byComponent = false;
  } kCases[] = {
      {"nothing given", nullptr, false, NVec3(128, 120, 0)},
      {"the preferred start point", nullptr, true, NVec3(70, 80, 0)},
      // Rooms list their start points by the start components' handles.
      {"a start point listed by a component of its entity", nullptr, true, NVec3(70, 80, 0), true},
      {"an entrance wins over start points", "Gate", true, NVec3(40, 60, 0)},
      {"an unknown entrance", "Nowhere", true, NVec3(128, 120, 0)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TestPlayer* player = MakePlayer(5, 5);
    // Still moving as the player that left the last map was: placed, it
    // stands.
    SpatialOf(player)->Game_Curr.Velocity = NVec3(-72, 150, 0);
    SpatialOf(player)->Game_Curr.Acceleration = NVec3(0, 400, 0);
    NUtilVector<NHandle> starts;
    if (c.starts && c.byComponent) {
      starts.push(first->GetComponent<NSpatialComponent>()->GetHandle());
    } else if (c.starts) {
      starts.push(second->GetHandle());
      starts.push(first->GetHandle());
    }
    player->OnRoomLoad(starts, c.entrance ? NHashedString(c.entrance) : NHashedString());
    EXPECT_EQ(SpatialOf(player)->Game_Curr.Position, c.place);
    EXPECT_EQ(SpatialOf(player)->Game_Prev.Position, c.place);
    EXPECT_EQ(SpatialOf(player)->Game_Curr.Velocity, NVec3(0, 0, 0));
    EXPECT_EQ(SpatialOf(player)->Game_Curr.Acceleration, NVec3(0, 0, 0));
    // Box half height 12: lift 12 - 8 + 4.
    ASSERT_EQ(player->grounds.size(), 1u);
    EXPECT_FLOAT_EQ(player->grounds[0].lift, 8.0f);
    EXPECT_FLOAT_EQ(player->grounds[0].reach, 12.0f);
    ASSERT_EQ(player->calls.size(), 1u);
    EXPECT_EQ(player->calls[0], "teleport");
    Drop(player);
  }
  scoped.game.dynamicEntities.clear();
}

}  // namespace

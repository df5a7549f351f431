// The overworld avatar on the compiled three-room region: grid steps, the
// probe against walls, facing, the input lock and crossing out of the
// region.

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "engine/entity/NEntityFactory.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NCameraComponent.h"
#include "game/player/MapPlayer.h"
#include "game/player/OverworldComponent.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace {

using namespace player_test;

// Fixture that puts one avatar in the loaded region and steps it by hand. Tests call Avatar, then
// Hold, then Update, and compare positions after an exact number of updates. Cells are 16 wide
// with centres at 8, 24, 40 and so on, and an ordinary step covers 4 units per update.
class OverworldTest : public PlayerTest {
 protected:
  static constexpr float kDt = 0.0625f;  // four updates a step

  void SetUp() override {
    PlayerTest::SetUp();
    world.Load("Overworld", POINT(0, 0));
  }
  // Builds an avatar at the given position and points the fixture's controller at its pad, so Hold
  // acts on the latest avatar only and must come after this call. Unless told otherwise it clears
  // the input lock, letting the first update read the controls. It returns null after a failed
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  MapPlayer* Avatar(float x, float y, bool unlocked = true) {
    NEntity* made = NEntityFactory::BuildEntity(H("MapPlayer.ndd"), H("MapPlayer"));
    MapPlayer* avatar = Cast<MapPlayer>(made);
    EXPECT_NE(avatar, nullptr);
    if (!avatar) return nullptr;
    avatar->PostDefinition();
    controller = avatar->AddComponent<FakeController>();
    SpatialOf(avatar)->Game_Curr.Position = NVec3(x, y, 0);
    SpatialOf(avatar)->Init();
    if (unlocked) avatar->GetComponent<OverworldComponent>()->InputLockTimer = 0.0f;
    return avatar;
  }
  void Hold(std::map<std::string, float> values) { controller->values = std::move(values); }
  static NVec3 At(NEntity* e) { return SpatialOf(e)->Game_Curr.Position; }
  // Calls the avatar directly with tick kind 2, the game step, so the number of updates is exact
  // and nothing else is ticked.
  static void Update(MapPlayer* avatar, int times = 1) {
    for (int i = 0; i < times; ++i) avatar->Tick_CalcUpdate(kDt, 2);
  }
  // Facing is judged by the animation sequence that is playing, which is named after the
  // direction.
  static bool Facing(NEntity* e, const char* name) {
    return e->GetComponent<NAnimComponent>()->IsPlayingSequence(H(name), true);
  }

  MapWorld world;
  FakeController* controller = nullptr;
};

TEST_F(OverworldTest, HoldingEastWalksCellToCellWithoutPausing) {
  MapPlayer* avatar = Avatar(8, 104);
  Hold({{"MoveEast", 1.0f}});
  Update(avatar);
  EXPECT_FLOAT_EQ(At(avatar).x, 12.0f) << "the first update of a step already moves";
  Update(avatar, 3);
  EXPECT_FLOAT_EQ(At(avatar).x, 24.0f);
  Update(avatar);
  EXPECT_FLOAT_EQ(At(avatar).x, 28.0f) << "arrival and the next step in one update";
  Update(avatar, 3);
  EXPECT_FLOAT_EQ(At(avatar).x, 40.0f);
  EXPECT_TRUE(Facing(avatar, "East"));
  // Let go half way: the step still ends on a cell centre.
  Update(avatar, 2);
  Hold({});
  // Release came at x 48. Two of these updates finish the step to 56, and the other two show that
  // no new step begins.
  Update(avatar, 4);
  EXPECT_FLOAT_EQ(At(avatar).x, 56.0f);
  EXPECT_FLOAT_EQ(At(avatar).y, 104.0f);
  EXPECT_EQ(avatar->GetComponent<OverworldComponent>()->MoveState, int(OverworldComponent::Idle));
  // The controls are read in the overworld context, in this order.
  ASSERT_GE(controller->asked.size(), 4u);
  EXPECT_EQ(controller->asked[0], "Overworld/MoveEast");
  EXPECT_EQ(controller->asked[1], "Overworld/MoveWest");
  EXPECT_EQ(controller->asked[2], "Overworld/MoveSouth");
  EXPECT_EQ(controller->asked[3], "Overworld/MoveNorth");
}

TEST_F(OverworldTest, InputPicksOneAxisAndStepsEndOnCellCentres) {
  // Vertical input wins over horizontal, and opposite keys cancel, leaving the starting South
  // facing. The target is one cell away, moved to the centre of the cell it falls in: from 128,
  // east gives 144 and so 152, west gives 112 and so 120. Both take four updates, so a step has a
  // fixed duration and not a fixed speed.
  const struct Case {
    const char* name;
    float x, y;
    std::map<std::string, float> held;
    float endX, endY;
    const char* facing;
  } kCases[] = {
      {"east and south: south", 8, 104, {{"MoveEast", 1}, {"MoveSouth", 1}}, 8, 120, "South"},
      {"east and north: north", 8, 104, {{"MoveEast", 1}, {"MoveNorth", 1}}, 8, 88, "North"},
      {"east and west cancel", 8, 104, {{"MoveEast", 1}, {"MoveWest", 1}}, 8, 104, "South"},
      {"half a stick walks a whole cell", 8, 104, {{"MoveEast", 0.5f}}, 24, 104, "East"},
      {"off the grid, east", 128, 104, {{"MoveEast", 1}}, 152, 104, "East"},
      {"off the grid, west", 128, 104, {{"MoveWest", 1}}, 120, 104, "West"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MapPlayer* avatar = Avatar(c.x, c.y);
    Hold(c.held);
    Update(avatar, 4);
    EXPECT_FLOAT_EQ(At(avatar).x, c.endX);
    EXPECT_FLOAT_EQ(At(avatar).y, c.endY);
    EXPECT_TRUE(Facing(avatar, c.facing));
    NEntityFactory::DestroyEntity(avatar);
  }
}

TEST_F(OverworldTest, AWallWithinTheProbeBlocksTheStepButTurnsTheAvatar) {
  Define("Block", {anim_test::Spatial(28, 104), anim_test::Collision(8, 8, {{"Blocker", "true"}})});
  // The blocker at x 28 stands just past the next cell centre, 24, where the step would have
  // ended.
  ASSERT_NE(NEntityFactory::BuildEntity(H("Block.ndd"), H("NPlainEntity")), nullptr);
  MapPlayer* avatar = Avatar(8, 104);
  Hold({{"MoveEast", 1}});
  Update(avatar, 4);
  EXPECT_FLOAT_EQ(At(avatar).x, 8.0f);
  EXPECT_TRUE(Facing(avatar, "East"));
  // The other way is free.
  Hold({{"MoveWest", 1}});
  // One update is enough to show movement, from 8 towards the west, and stops short of the room's
  // edge at 0.
  Update(avatar);
  EXPECT_LT(At(avatar).x, 8.0f);
}

TEST_F(OverworldTest, InputIsIgnoredForTheFirstMomentsOnly) {
  MapPlayer* avatar = Avatar(8, 104, false);
  Hold({{"MoveEast", 1}});
  // After three updates 0.1875 s have passed, still under 0.2 s. The fourth runs the lock out but
  // does not move yet; the fifth makes the first 4 units.
  Update(avatar, 4);  // 0.25 s, of which the first 0.2 s are locked
  EXPECT_FLOAT_EQ(At(avatar).x, 8.0f);
  Update(avatar);
  EXPECT_FLOAT_EQ(At(avatar).x, 12.0f);
}

TEST_F(OverworldTest, RoomsOfTheRegionAreWalkedWithoutTransitions) {
  // 248 is the last cell centre of the first room, which is 256 wide. The step ends at 264 in the
  // next room and the fifth update goes on to 268, with positions counted across the whole region.
  MapPlayer* avatar = Avatar(248, 104);
  Hold({{"MoveEast", 1}});
  Update(avatar, 5);
  EXPECT_FLOAT_EQ(At(avatar).x, 268.0f);
  EXPECT_TRUE(world.commits.empty());
  EXPECT_FALSE(Running("Room Transition"));
}

TEST_F(OverworldTest, LeavingTheRegionCrossesWithTheLeftRoomsRecord) {
  MapPlayer* avatar = Avatar(760, 104);
  Hold({{"MoveEast", 1}});
  // From the last centre of the third room the step ends at 776, beyond the region's width of 768.
  // Arrival is handled only by the following update, so no crossing has been committed yet.
  Update(avatar, 4);
  EXPECT_FLOAT_EQ(At(avatar).x, 776.0f);
  Update(avatar);
  ASSERT_EQ(world.commits.size(), 1u);
  EXPECT_EQ(world.commits[0], POINT(3, 0));
  RecordingSubroutine* scroll = MapWorld::Running("Room Transition");
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->type, 0) << "room (2, 0)'s east record";
  // Wrapped to the first cell centre, and the held key started the next
  // step in the same update.
  EXPECT_FLOAT_EQ(At(avatar).x, 12.0f);
  // The transition holds the avatar.
  Update(avatar, 2);
  EXPECT_FLOAT_EQ(At(avatar).x, 12.0f);
  NSubroutineMgr::GetInstance()->FinishSubroutine(NHashedString("Room Transition"));
  // The step begun at the crossing was frozen, not dropped: three more updates of 4 units take it
  // from 12 to 24.
  Update(avatar, 3);
  EXPECT_FLOAT_EQ(At(avatar).x, 24.0f);
}

TEST_F(OverworldTest, ANonFiniteArrivalIsRefused) {
  MapPlayer* avatar = Avatar(8, 104);
  Hold({{"MoveEast", 1}});
  Update(avatar);
  OverworldComponent* overworld = avatar->GetComponent<OverworldComponent>();
  // The target is spoiled in the middle of a step. Three updates use up the rest of it, and the
  // next one handles the arrival, which must neither keep the infinite position nor cross into a
  // room worked out from it.
  overworld->StepTarget = NVec2(std::numeric_limits<float>::infinity(), 104);
  Update(avatar, 3);
  // With the key released, no new step can start in the arrival update and hide the position it
  // falls back to.
  Hold({});
  Update(avatar);
  EXPECT_FLOAT_EQ(At(avatar).x, 8.0f) << "back to the step's start";
  EXPECT_TRUE(world.commits.empty());
}

TEST_F(OverworldTest, TheAvatarIsHeldDuringTransitionsAndTheIntro) {
  for (const char* name : {"Room Transition", "Door Transition", "Intro Splash Cinematic"}) {
    SCOPED_TRACE(name);
    MapPlayer* avatar = Avatar(8, 104);
    Hold({{"MoveEast", 1}});
    Start(name);
    EXPECT_TRUE(avatar->IsIndisposed());
    Update(avatar, 4);
    EXPECT_FLOAT_EQ(At(avatar).x, 8.0f);
    // Each subroutine must end before the next case, or it would hold the next avatar too and the
    // new name would prove nothing.
    NSubroutineMgr::GetInstance()->FinishSubroutine(NHashedString(name));
    EXPECT_FALSE(avatar->IsIndisposed());
    NEntityFactory::DestroyEntity(avatar);
  }
}

TEST_F(OverworldTest, WithoutTheGridComponentTheAvatarReadsButNeverMoves) {
  // Built from a bare node list instead of MapPlayer.ndd, so there is no grid component. The four
  // reads, one per direction, therefore come from the avatar itself, while moving needs the
  // component.
  MapPlayer* avatar = BuildAs<MapPlayer>({anim_test::Spatial(8, 104), Node("Basing"), Node("Camera"), Node("Cam2D")});
  FakeController* pad = avatar->AddComponent<FakeController>();
  pad->values = {{"MoveEast", 1.0f}};
  avatar->Tick_CalcUpdate(kDt, 2);
  EXPECT_EQ(pad->asked.size(), 4u);
  EXPECT_FLOAT_EQ(At(avatar).x, 8.0f);
  // Outside game steps nothing is read.
  avatar->Tick_CalcUpdate(kDt, 4);
  EXPECT_EQ(pad->asked.size(), 4u);
}

TEST_F(OverworldTest, DefinitionBindsCameraCollisionAndTheProbePoint) {
  MapPlayer* avatar = Avatar(8, 104);
  EXPECT_EQ(avatar->GetComponent<NCameraComponent>()->camera, &camera);
  NSpatialComponent* spatial = SpatialOf(avatar);
  // Exactly one handler is expected: a second binding would report each collision twice.
  ASSERT_EQ(spatial->CollisionDelegate.functions.size(), 1u);
  EXPECT_EQ(spatial->CollisionDelegate.functions[0], &PlayerBase::OnCollision);
  NCollisionInterface* probe = avatar->GetComponent<NCollisionComponent>()->GetPrimitiveByName(H("FrobSweep"));
  ASSERT_NE(probe, nullptr);
  EXPECT_TRUE(probe->IsA(H("NCollisionPoint")));
  EXPECT_EQ(probe->GetCollisionFilterType(), 0u);
  EXPECT_TRUE(avatar->IsA(H("PlayerBase")));
}

}  // namespace

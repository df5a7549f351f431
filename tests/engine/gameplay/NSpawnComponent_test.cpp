// Spawners: the timer and the two limits, the "spawn" action and "canspawn"
// query, children learning of deaths at the end of the step, placement at
// the best tagged location, trapping, and which children a save keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NHandlerComponent.h"
#include "engine/entity/NSpawnInterface.h"
#include "engine/gameplay/NManaComponent.h"
#include "engine/gameplay/NRNGComponent.h"
#include "engine/gameplay/NSpawnComponent.h"
#include "engine/logic/NLogicCore.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using gameplay_test::H;
using gameplay_test::KeyList;
using gameplay_test::Node;
using gameplay_test::kStep;

// Builds the nested form Spatial, Position, Vector that a definition uses for a place. The numbers
// travel as text with six decimals (300 becomes "300.000000"), and the strings are named locals so
// that their c_str pointers stay valid while the nodes are built.
NDefFileNode At(float x, float y, float z) {
  const std::string xs = std::to_string(x), ys = std::to_string(y), zs = std::to_string(z);
  return Node(
      "Spatial", {},
      {Node("Position", {}, {Node("Vector", {{"X", xs.c_str()}, {"Y", ys.c_str()}, {"Z", zs.c_str()}})})});
}

// Gives a reference into the component's current state; the entity must have a Spatial component.
NVec3& PositionOf(NEntity* entity) { return entity->GetComponent<NSpatialComponent>()->Game_Curr.Position; }

// Spawners are driven in two ways here: by whole game steps, where the timer and the end-of-step
// sweep matter, and by direct calls such as DoAutonomousSpawn and AcquireChild, where only the
// result of one spawn counts. The helpers make the spawner, the tagged gates it may choose from
// and the player and camera those gates are ranked against.
class SpawnComponent : public gameplay_test::GameplayTest {
 protected:
  void SetUp() override {
    GameplayTest::SetUp();
    // Player() declares a "Camera" node, so its component class has to be registered before any
    // such entity is made.
    NDefaultCreationCallbacks::RegisterComponentClass<NCameraComponent>();
    // World up is a global, so the old value is kept for TearDown. With up along -y, raising a
    // child makes its y smaller.
    up_ = NPhysicsGlobals::WorldUp;
    NPhysicsGlobals::WorldUp = NVec3(0.0f, -1.0f, 0.0f);
    folder_.Define("Imp.ndd", {Node("Spatial"), Node("Delete"), Node("GUID", {{"GUID", "assign"}})});
    // A box twice the standard height, at its own depth, facing right.
    folder_.Define(
        "Brute.ndd",
        {At(0.0f, 0.0f, 5.0f), Node("Delete"), Node("Facing", {{"Facing", "right"}}), Node("Handler"),
         Node("Collision", {}, {physics_test::BoxPrimitive("Body", 8, 16, {{"Default", "true"}})})});
    game.gameStepSize = kStep;
  }
  // Spawned children go first, while the rest of the set-up still stands. The game's camera
  // pointer must be cleared because it points at a member of this fixture, which dies with the
  // test.
  void TearDown() override {
    game.ClearDynamicEntities(false);
    game.Player = NHandle();
    game.Camera = nullptr;
    NPhysicsGlobals::WorldUp = up_;
    GameplayTest::TearDown();
  }

  // The Delete component is what lets a spawner hear of its children's deaths. The extra nodes
  // become children of the "Spawn" node itself, which is where "Trap" entries belong.
  NSpawnComponent* Spawner(KeyList keys, std::initializer_list<NDefFileNode> more = {}) {
    NDefFileNode spawn = Node("Spawn", keys);
    for (const NDefFileNode& node : more) spawn.AddChild(node);
    return Make({Node("Spatial"), Node("Delete"), spawn})->GetComponent<NSpawnComponent>();
  }
  // A spawn location carrying the tag "Gate".
  NEntity* Gate(float x, float y) {
    NEntity* gate = Make({At(x, y, 0.0f), Node("Tag", {}, {Node("Tag", {{"Name", "Gate"}})})});
    return gate;
  }
  // The player at the origin with the camera at cameraX, facing right and
  // running at speed along x.
  NEntity* Player(float cameraX, float speed, const char* facing = "right") {
    // One camera serves every call, so a later Player() also moves the view that gates made
    // earlier are ranked by.
    camera_.position = NVec3(cameraX, 0.0f, 0.0f);
    game.Camera = &camera_;
    NEntity* player = Make({Node("Spatial"), Node("Facing", {{"Facing", facing}}), Node("Camera")});
    player->GetComponent<NSpatialComponent>()->Game_Curr.Velocity = NVec3(speed, 0.0f, 0.0f);
    game.Player = player->GetHandle();
    return player;
  }
  // The index-th child, counting the saved ones first.
  static NEntity* Child(NSpawnComponent* spawner, unsigned index) {
    const unsigned saved = spawner->SavedChildren.size();
    const NHandle handle =
        index < saved ? spawner->SavedChildren[index] : spawner->UnsavedChildren[index - saved];
    return Cast<NEntity>(static_cast<NRTTIBase*>(handle));
  }
  // One game step as the frame loop runs it, with the end-of-step sweep.
  void Step(int count = 1) {
    for (int i = 0; i < count; ++i) game.update_game();
  }

  gameplay_test::DefinitionFolder folder_{"spawn"};
  NCamera camera_{1.0f, 1.0f, 0.01f, 1000.0f};
  NVec3 up_;
};

}  // namespace

TEST_F(SpawnComponent, OneAtATimeAndTheNextTwoSecondsAfterTheChildIsDestroyed) {
  NSpawnComponent* spawner =
      Spawner({{"Template", "Imp"}, {"Autonomous", "true"}, {"MaxSpawn", "1"}, {"NextSpawn", "2"}});
  // The first child needs no wait, since the timer has nothing to run down before the first spawn;
  // NextSpawn is loaded into it by that spawn.
  Step();
  ASSERT_EQ(spawner->LiveCount(), 1);
  NEntity* child = Child(spawner, 0);
  ASSERT_NE(child, nullptr);
  // Built with the spawner as its creator, and listed with the game.
  EXPECT_EQ(spawner->SpawnTimer, 2.0f);
  // 300 steps are more than the 128 that make two seconds, yet the timer stays at 2: it does not
  // run while the spawner is full.
  Step(300);
  EXPECT_EQ(spawner->NumEver, 1);
  EXPECT_EQ(spawner->SpawnTimer, 2.0f);

  // TryDelete only asks for the deletion. The sweep at the end of the next step destroys the child
  // and tells the spawner, and the wait starts after that.
  child->GetComponent<NDeleteComponent>()->TryDelete(false);
  Step();
  EXPECT_EQ(spawner->LiveCount(), 0);
  // One step short of the two seconds; the 128th brings the next child.
  Step(127);
  EXPECT_EQ(spawner->NumEver, 1);
  Step();
  EXPECT_EQ(spawner->NumEver, 2);
  EXPECT_EQ(spawner->LiveCount(), 1);
}

TEST_F(SpawnComponent, MaxEverFreezesTheTimerForGood) {
  NSpawnComponent* spawner = Spawner({{"Template", "Imp"},
                                      {"Autonomous", "true"},
                                      {"MaxSpawn", "5"},
                                      {"MaxEver", "3"},
                                      {"NextSpawn", "0.25"}});
  // At 16 steps to a quarter second the third child is there by about step 33, and a fourth would
  // have come by about step 49, so 64 steps would show a limit that failed.
  Step(64);
  EXPECT_EQ(spawner->NumEver, 3);
  // The imps carry assigned GUIDs and so stand in the saved list. The list does not shrink under
  // the loop, because the spawner learns of the deaths only at the end of the step.
  for (unsigned i = 0; i < spawner->SavedChildren.size(); ++i)
    Child(spawner, i)->GetComponent<NDeleteComponent>()->TryDelete(false);
  // Eight times the interval with nobody alive: only the limit on children ever made can be
  // holding the timer at 0.25.
  Step(128);
  EXPECT_EQ(spawner->LiveCount(), 0);
  EXPECT_EQ(spawner->NumEver, 3);
  EXPECT_EQ(spawner->SpawnTimer, 0.25f);
  EXPECT_FALSE(NLogicCore::Query(NString("canspawn"), spawner->Owner->GetHandle(), NHandle()));
}

TEST_F(SpawnComponent, CanSpawnWeighsTheTimerAndBothLimits) {
  // The count is how many more are wanted. With two alive and MaxSpawn 3, one more makes 3 and
  // fits, two make 4 and do not. NumEver 4 plus one passes a MaxEver of 5 but not of 4, and a
  // MaxEver of 0 or less sets no limit. A timer that is not a number counts as still running.
  struct Case {
    const char* name;
    float timer;
    int maxSpawn, maxEver, numEver, count;
    bool expected;
  };
  // Two children alive in every case.
  const Case kCases[] = {
      {"one more fits", 0.0f, 3, 0, 2, 1, true},        {"two more do not", 0.0f, 3, 0, 2, 2, false},
      {"timer running", 0.5f, 3, 0, 2, 1, false},       {"timer run past zero", -3.0f, 3, 0, 2, 1, true},
      {"timer not a number", NAN, 3, 0, 2, 1, false},   {"ever limit reached", 0.0f, 9, 4, 4, 1, false},
      {"ever limit just fits", 0.0f, 9, 5, 4, 1, true}, {"no ever limit below 1", 0.0f, 9, -1, 400, 1, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NSpawnComponent* spawner = Spawner({});
    spawner->AcquireChild(Make({Node("Delete")}));
    spawner->AcquireChild(Make({Node("Delete")}));
    // These are written after the children are acquired, since acquiring a child counts it in
    // NumEver.
    spawner->SpawnTimer = c.timer;
    spawner->MaxSpawn = c.maxSpawn;
    spawner->MaxEver = c.maxEver;
    spawner->NumEver = c.numEver;
    EXPECT_EQ(spawner->CanSpawn(c.count), c.expected);
  }
  // The query asks the own entity's spawner, for one without a count.
  NSpawnComponent* spawner = Spawner({{"MaxSpawn", "3"}});
  spawner->AcquireChild(Make({Node("Delete")}));
  spawner->AcquireChild(Make({Node("Delete")}));
  spawner->SpawnTimer = 0.0f;
  const NHandle self = spawner->Owner->GetHandle();
  EXPECT_TRUE(NLogicCore::Query(NString("canspawn"), self, NHandle()));
  EXPECT_FALSE(NLogicCore::Query(NString("canspawn 2"), self, NHandle()));
  EXPECT_FALSE(NLogicCore::Query(NString("canspawn"), Make({Node("Spatial")})->GetHandle(), NHandle()));
}

TEST_F(SpawnComponent, TheSpawnActionIgnoresTheLimitsButCountsAndRestartsTheTimer) {
  NSpawnComponent* spawner = Spawner({{"Template", "Imp"}, {"MaxSpawn", "1"}, {"NextSpawn", "4"}});
  // This child takes the only place and the timer is then set to 9, so CanSpawn would refuse on
  // both counts; the action spawns all the same.
  spawner->AcquireChild(Make({Node("Delete")}));
  spawner->SpawnTimer = 9.0f;
  NLogicCore::Action(NString("spawn Self"), spawner->Owner->GetHandle(), NHandle());
  EXPECT_EQ(spawner->LiveCount(), 2);
  EXPECT_EQ(spawner->NumEver, 2);
  EXPECT_EQ(spawner->SpawnTimer, 4.0f);

  // Without a template nothing is built and nothing changes.
  NSpawnComponent* empty = Spawner({{"MaxSpawn", "1"}});
  empty->SpawnTimer = 0.5f;
  // No Template was given, so even the timer keeps its 0.5 instead of restarting.
  empty->DoAutonomousSpawn();
  EXPECT_EQ(empty->LiveCount(), 0);
  EXPECT_EQ(empty->NumEver, 0);
  EXPECT_EQ(empty->SpawnTimer, 0.5f);
}

TEST_F(SpawnComponent, LocationsRankOffScreenNearestThenAheadAndApproached) {
  // The distance d is taken from the camera, but "ahead" is judged from the player at 0. For
  // camera 0, place 300 and speed 50 the score is 10000 - 300 + 128 + 128 = 9956. Running away
  // loses the last 128, giving 9828, and so does standing still. For camera 1000 and place 900, d
  // is only 100, so the place is on screen: -10000 + 128 = -9872.
  struct Case {
    float cameraX, locationX, speed;
    int score;
  };
  // Off screen: 10000 - |d|; on screen (|d| <= 136): -10000; +128 ahead of
  // the player (facing right from 0), +128 when it runs toward the place.
  const Case kCases[] = {
      {0.0f, 300.0f, 50.0f, 9956}, {0.0f, -300.0f, 50.0f, 9700},   {0.0f, 300.0f, -50.0f, 9828},
      {0.0f, 100.0f, 0.0f, -9872}, {0.0f, 136.0f, 0.0f, -9872},    {0.0f, 137.5f, 0.0f, 9991},
      {0.0f, -137.0f, 0.0f, 9863}, {1000.0f, 1200.0f, 0.0f, 9928}, {1000.0f, 900.0f, 0.0f, -9872},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "camera " << c.cameraX << ", place " << c.locationX << ", speed "
                                    << c.speed);
    Player(c.cameraX, c.speed);
    NEntity* gate = Gate(c.locationX, 0.0f);
    EXPECT_EQ(NSpawnComponent::ScoreSpawnLocation(gate), c.score);
  }
  // The last case left the camera at 1000, so the gate at 500 is the better one: 10000 - 500 + 128
  // = 9628 against 10000 - 990 + 128 = 9138. A positive result puts the second argument first,
  // which sorts the best score to the front.
  NEntity* near = Gate(10.0f, 0.0f);
  NEntity* far = Gate(500.0f, 0.0f);
  const NHandle a = near->GetHandle(), b = far->GetHandle();
  EXPECT_GT(NSpawnComponent::SortSpawnLocations(&a, &b, nullptr), 0);
  EXPECT_LT(NSpawnComponent::SortSpawnLocations(&b, &a, nullptr), 0);
  EXPECT_EQ(NSpawnComponent::SortSpawnLocations(&a, &a, nullptr), 0);
}

TEST_F(SpawnComponent, AChildGoesToTheBestGateKeepsItsDepthStandsStillAndIsRaisedToItsHeight) {
  // The gates score 9700 at -300 (behind), 9956 at 300 (ahead and approached) and -9744 at 50 (on
  // screen), so the one at 300 wins although it is neither the first made nor the nearest.
  NEntity* player = Player(0.0f, 40.0f);
  Gate(-300.0f, 10.0f);
  NEntity* ahead = Gate(300.0f, 40.0f);
  Gate(50.0f, 20.0f);
  // The gate moves so that the check for a zero velocity proves the child does not take it over.
  ahead->GetComponent<NSpatialComponent>()->Game_Curr.Velocity = NVec3(3.0f, 4.0f, 0.0f);
  NSpawnComponent* spawner = Spawner({{"Template", "Brute"}, {"MaxSpawn", "1"}, {"Tag", "Gate"}});
  spawner->DoAutonomousSpawn();
  ASSERT_EQ(spawner->LiveCount(), 1);
  NEntity* child = Child(spawner, 0);
  ASSERT_NE(child, nullptr);
  NSpatialComponent* spatial = child->GetComponent<NSpatialComponent>();
  // Half height 16 along up (-y): raised by 8 from the gate's 40.
  EXPECT_EQ(spatial->Game_Curr.Position, NVec3(300.0f, 32.0f, 5.0f));
  // The previous position is moved along with the current one, so the child shows no jump from
  // where it was built.
  EXPECT_EQ(spatial->Game_Prev.Position, spatial->Game_Curr.Position);
  EXPECT_EQ(spatial->Game_Curr.Velocity, NVec3());
  // Right of the player: it turns to face it; it answers to the spawner.
  EXPECT_EQ(child->GetComponent<NFacingComponent>()->Facing, EFacing_Left);
  EXPECT_EQ(static_cast<NRTTIBase*>(child->GetComponent<NHandlerComponent>()->GetHandler()), spawner->Owner);
  (void)player;
}

TEST_F(SpawnComponent, OnScreenGatesStillSpawnAtTheBestAndEqualOnesAtTheFirstMade) {
  struct Case {
    const char* name;
    bool withPlayer;
    const char* facing;
    float expectedX;
  };
  // Both gates are on screen and the player stands still, so only the 128 for lying ahead can part
  // them: -9872 against -10000. Without a player neither gets it, and the tie goes to the gate at
  // -50.
  const Case kCases[] = {
      {"facing right", true, "right", 60.0f},
      {"facing left", true, "left", -50.0f},
      {"no player: all equal, first made", false, "right", -50.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Drops the player of the case before, which would otherwise still favour one side.
    game.Player = NHandle();
    if (c.withPlayer) Player(0.0f, 0.0f, c.facing);
    NEntity* first = Gate(-50.0f, 0.0f);
    NEntity* second = Gate(60.0f, 0.0f);
    NSpawnComponent* spawner = Spawner({{"Template", "Brute"}, {"MaxSpawn", "1"}, {"Tag", "Gate"}});
    spawner->DoAutonomousSpawn();
    ASSERT_EQ(spawner->LiveCount(), 1);
    NEntity* child = Child(spawner, 0);
    EXPECT_EQ(PositionOf(child).x, c.expectedX);
    // Without a player the child keeps the facing it was built with.
    if (!c.withPlayer) {
      EXPECT_EQ(child->GetComponent<NFacingComponent>()->Facing, EFacing_Right);
    }
    // Out of the way of the next case.
    for (NEntity* gate : {first, second}) Destroy(gate);
    // The step after it runs the sweep, so the child is really gone before the next case starts.
    child->GetComponent<NDeleteComponent>()->TryDelete(false);
    Step();
  }
}

TEST_F(SpawnComponent, InheritingTheLocationKeepsTheChildsDepthAndStillness) {
  NSpawnComponent* spawner = Spawner({{"InheritLocation", "true"}});
  NSpatialComponent* own = spawner->Owner->GetComponent<NSpatialComponent>();
  // Each value differs from the child's own, so the checks tell the sources apart: x, y and scale
  // come from the spawner, depth 3 stays the child's, and the speed of 5 is not passed on.
  own->Game_Curr.Position = NVec3(12.0f, -7.0f, 99.0f);
  own->Game_Curr.Velocity = NVec3(5.0f, 0.0f, 0.0f);
  own->Game_Curr.Scale = NVec3(2.0f, 2.0f, 1.0f);
  NEntity* child = Make({At(0.0f, 0.0f, 3.0f), Node("Delete")});
  spawner->AcquireChild(child);
  NSpatialComponent* spatial = child->GetComponent<NSpatialComponent>();
  EXPECT_EQ(spatial->Game_Curr.Position, NVec3(12.0f, -7.0f, 3.0f));
  EXPECT_EQ(spatial->Game_Curr.Scale, NVec3(2.0f, 2.0f, 1.0f));
  EXPECT_EQ(spatial->Game_Curr.Velocity, NVec3());
}

TEST_F(SpawnComponent, TrappedAttachmentsCountEvenWhenFull) {
  NSpawnComponent* spawner =
      Spawner({{"MaxSpawn", "1"}, {"NextSpawn", "3"}},
              {Node("Trap", {{"Name", "Spark"}}), Node("Trap"), Node("Trap", {{"Name", "Ember"}})});
  // Three "Trap" nodes give two names, because the one without a "Name" is skipped.
  EXPECT_EQ(spawner->TrapNames.size(), 2u);
  // This fills the single place, so the trapped spark goes over MaxSpawn. It still counts in
  // NumEver and restarts the timer at NextSpawn.
  spawner->AcquireChild(Make({Node("Delete")}));
  spawner->SpawnTimer = 0.5f;
  NEntity* spark = Make({Node("Delete")});
  NSpawnInterface::Instance->TryTrapping(spawner->Owner, spark, H("Spark"));
  EXPECT_EQ(spawner->LiveCount(), 2);
  EXPECT_EQ(spawner->NumEver, 2);
  EXPECT_EQ(spawner->SpawnTimer, 3.0f);
  // A name that is not on the trap list and a null entity both leave the spawner as it was.
  spawner->TryTrapping(Make({Node("Delete")}), H("Smoke"));
  spawner->TryTrapping(nullptr, H("Ember"));
  EXPECT_EQ(spawner->LiveCount(), 2);
}

TEST_F(SpawnComponent, OnlyChildrenASaveCanLinkAgainAreSavedAndAForgedCountIsBounded) {
  NSpawnComponent* spawner = Spawner({{"MaxSpawn", "4"}});
  NEntity* authored = Make({Node("GUID", {{"GUID", "00000c01"}}), Node("Delete")});
  NEntity* anonymous = Make({Node("Delete")});
  NEntity* runTime = Make({Node("GUID", {{"GUID", "assign"}}), Node("Delete")});
  NEntity* goneForGood = Make({Node("GUID", {{"GUID", "assign"}}), Node("Delete")});
  // Marked before it is acquired, because AcquireChild picks the list from the child's state at
  // that moment: this one goes to the unsaved list despite its GUID.
  goneForGood->GetComponent<NDeleteComponent>()->TryDelete(true);
  // Listed under their GUIDs, as the factory lists what it builds.
  for (NEntity* child : {authored, runTime, goneForGood})
    NEntityFactory::ListEntity(child, child->GetComponent<NGUIDComponent>()->GetGUID());
  for (NEntity* child : {authored, anonymous, runTime, goneForGood}) spawner->AcquireChild(child);
  EXPECT_EQ(spawner->SavedChildren.size(), 2u);
  EXPECT_EQ(spawner->UnsavedChildren.size(), 2u);
  EXPECT_EQ(spawner->LiveCount(), 4);

  NDefFileNode section = Node("Spawn");
  NUtilVector<NString> strings;
  spawner->CollateSerialData(section, strings);
  NSpawnComponent* reloaded = Spawner({{"MaxSpawn", "4"}});
  // Loading finds the children again by GUID among the listed entities. The two unsaved ones are
  // missing from LiveCount, while NumEver still tells of all four.
  reloaded->ApplyDefinitionData(section, strings, true);
  ASSERT_EQ(reloaded->SavedChildren.size(), 2u);
  EXPECT_EQ(static_cast<NRTTIBase*>(reloaded->SavedChildren[0]), authored);
  EXPECT_EQ(static_cast<NRTTIBase*>(reloaded->SavedChildren[1]), runTime);
  EXPECT_EQ(reloaded->LiveCount(), 2);
  EXPECT_EQ(reloaded->NumEver, 4);

  // A forged count never makes slots the save did not fill.
  NSpawnComponent* forged = Spawner({{"MaxSpawn", "4"}});
  // The section claims two billion handles but names one, the GUID of the authored child, so a
  // single slot is made.
  forged->ApplyDefinitionData(
      Node("Spawn", {},
           {Node("EZNode", {{"NumSpawnedHandles", "2000000000"}, {"SpawnedHandles[0]", "00000c01"}})}),
      strings, true);
  ASSERT_EQ(forged->SavedChildren.size(), 1u);
  EXPECT_EQ(static_cast<NRTTIBase*>(forged->SavedChildren[0]), authored);
}

TEST_F(SpawnComponent, ADestroyedChildIsForgottenOnlyThroughTheSpawnersDeleteCallback) {
  NSpawnComponent* spawner = Spawner({{"MaxSpawn", "2"}});
  NEntity* listed = Make({Node("Delete")});
  spawner->AcquireChild(listed);
  // The callback removes the child from whichever list holds it.
  NSpawnComponent::OnSpawnDestroyed(spawner->Owner, listed);
  EXPECT_EQ(spawner->LiveCount(), 0);
  // A null on either side is accepted and changes nothing.
  NSpawnComponent::OnSpawnDestroyed(nullptr, listed);
  NSpawnComponent::OnSpawnDestroyed(spawner->Owner, nullptr);

  // A spawner without a delete component is never told.
  NSpawnComponent* deaf = Make({Node("Spatial"), Node("Spawn", {{"Template", "Imp"}, {"MaxSpawn", "2"}})})
                              ->GetComponent<NSpawnComponent>();
  // The child is destroyed in the step below, but with nobody to tell the spawner it goes on
  // counting as alive and keeps its place.
  deaf->DoAutonomousSpawn();
  Child(deaf, 0)->GetComponent<NDeleteComponent>()->TryDelete(false);
  Step();
  EXPECT_EQ(deaf->LiveCount(), 1);
}

TEST_F(SpawnComponent, APlacementAdvancesTheSpawnersNamedStreamByOneNormalDraw) {
  Gate(0.0f, 0.0f);
  const NDefFileNode streams = Node("RNG", {}, {Node("Rand", {{"Name", "Place"}, {"Seed", "7"}})});
  NEntity* spawnerEntity =
      Make({Node("Spatial"), Node("Delete"), streams,
            Node("Spawn", {{"Template", "Imp"}, {"MaxSpawn", "2"}, {"Tag", "Gate"}, {"RNG", "Place"}})});
  // The second entity has the same stream from the same seed. One normal may use up a varying
  // number of outputs, so the test makes the same draw on both and compares what comes next
  // instead of counting.
  NRNGComponent* reference = Make({streams})->GetComponent<NRNGComponent>();
  spawnerEntity->GetComponent<NSpawnComponent>()->DoAutonomousSpawn();
  reference->GetNormal(0.0f, 1.0f, H("Place"));
  EXPECT_EQ(spawnerEntity->GetComponent<NRNGComponent>()->GetFloat_1Exc(H("Place")),
            reference->GetFloat_1Exc(H("Place")));
}

TEST_F(SpawnComponent, TheTemplateNameGoesThroughTheGamesContentRule) {
  folder_.Define("BigImp.ndd", {Node("Spatial"), Node("Delete"), Node("Mana")});
  // With this prefix "Imp" is looked up as "BigImp". Only that definition has a Mana component,
  // which shows which one was built.
  game.SourcePrefix = NString("Big");
  NSpawnComponent* spawner = Spawner({{"Template", "Imp"}, {"MaxSpawn", "1"}});
  spawner->DoAutonomousSpawn();
  // Cleared before the ASSERT, which would leave the test at once on failure.
  game.SourcePrefix = NString();
  ASSERT_EQ(spawner->LiveCount(), 1);
  EXPECT_NE(Child(spawner, 0)->GetComponent<NManaComponent>(), nullptr);
}

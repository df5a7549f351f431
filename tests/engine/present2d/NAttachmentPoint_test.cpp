// Attachment points of animation frames: templates and instances from
// definitions, points that follow the frame on display, hard-attached and
// free spawns with their placement, cost and hand-over, and requests passed
// on to hard-attached children.
#include "engine/present2d/NAttachmentPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/entity/NHandlerComponent.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NTagComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionSpace.h"
#include "tests/engine/present2d/AnimTestSupport.h"

namespace {

using anim_test::AnimTest;
using anim_test::Collision;
using anim_test::FakeBody;
using anim_test::Frame;
using anim_test::Node;
using anim_test::RecordingSpawn;
using anim_test::Sequence;
using anim_test::Spatial;
using anim_test::Vec;
using entity_test::KeyList;
using present_test::H;

// An "AttachInst" node placing the template at (x, y).
NDefFileNode Inst(const char* templateName, float x, float y, KeyList keys = {}) {
  NDefFileNode node = Node("AttachInst", keys, {Vec("Location", x, y)});
  node.SetKeyValue(H("Template"), templateName);
  return node;
}

NDefFileNode Temp(const char* name, KeyList keys) {
  NDefFileNode node = Node("AttachTemp", keys);
  node.SetKeyValue(H("Name"), name);
  return node;
}

// One looping second of equal frames, current from the start.
NDefFileNode Looping(const char* name, std::initializer_list<NDefFileNode> frames, KeyList keys = {}) {
  NDefFileNode node = Sequence(name, keys, frames);
  node.SetKeyValue(H("Duration"), "1");
  node.SetKeyValue(H("Loop"), "True");
  if (!node.Keys.exists(H("StartPlaying"))) node.SetKeyValue(H("StartPlaying"), "True");
  return node;
}

NVec3 PositionOf(NEntity* e) { return e->GetComponent<NSpatialComponent>()->Game_Curr.Position; }

class AttachmentTest : public AnimTest {
 protected:
  FakeBody body;
  RecordingSpawn spawner;
};

}  // namespace

TEST_F(AttachmentTest, FramesCopyTheirTemplatesByName) {
  NEntity* e = BuildAnimated(Node(
      "Anim", {},
      {Temp("Hand", {{"AutoSpawn", "Spark"}, {"HardAttach", "true"}}),
       Temp("Hand", {{"AutoSpawn", "Rock"}, {"AutoSpawnName", "Pebble"}, {"QueryCallback", "yes"}}),
       Looping("Throw", {Frame(0, 0, {}, {Inst("Hand", 3, -2, {{"Inherit", "true"}, {"Play", "Spin"}}),
                                          Inst("Nobody", 1, 1), Node("AttachInst", {{"Template", "Hand"}})})})}));
  const NUtilVector<NAttachmentPointInstance>& points = Anim(e)->GetSeqByName(H("Throw"))->frames[0]->attachments;
  ASSERT_EQ(points.count, 3u);
  // The later template of a name wins.
  EXPECT_EQ(points[0].name, H("Hand"));
  EXPECT_EQ(points[0].spawnName, H("Rock"));
  EXPECT_EQ(points[0].spawnAlias, H("Pebble"));
  EXPECT_FALSE(points[0].hardAttach);
  EXPECT_TRUE(points[0].queryCallback);
  EXPECT_TRUE(points[0].inherit);
  EXPECT_EQ(points[0].play, H("Spin"));
  EXPECT_EQ(points[0].location.x, 3.0f);
  EXPECT_EQ(points[0].location.y, -2.0f);
  EXPECT_TRUE(points[0].spawned.IsNull());
  // An unknown template is an empty one.
  EXPECT_EQ(points[1].name, gNullStr);
  EXPECT_EQ(points[1].spawnName, gNullStr);
  EXPECT_FALSE(points[1].hardAttach);
  EXPECT_FALSE(points[1].queryCallback);
  // Without a location, the entity's own position.
  EXPECT_EQ(points[2].location.x, 0.0f);
  EXPECT_EQ(points[2].location.y, 0.0f);
  EXPECT_EQ(points[2].location.z, 0.0f);
}

TEST_F(AttachmentTest, AHardAttachedChildFollowsItsPointAndDiesWithIt) {
  Define("Orb", {Spatial(0, 0)});
  // Frames end at 0.25, 0.5, 0.75 and 1; the point jitters, then moves,
  // then is gone.
  NEntity* owner = BuildAnimated(
      Node("Anim", {},
           {Temp("Hand", {{"AutoSpawn", "Orb"}, {"HardAttach", "true"}}),
            Looping("Swing", {Frame(0, 0, {}, {Inst("Hand", 10, -4)}), Frame(16, 0, {}, {Inst("Hand", 10.005f, -4)}),
                              Frame(32, 0, {}, {Inst("Hand", 10.02f, -4)}), Frame(48, 0)})}),
      {Spatial(100, 50), Node("Facing", {{"Facing", "right"}})});
  NAnimComponent* anim = Anim(owner);
  // Nothing is shown before the first update.
  EXPECT_EQ(anim->GetAttachmentPosition(H("Hand")).x, 0.0f);
  EXPECT_TRUE(Spawned("Orb").empty());

  anim->DoAnimUpdate(0.0f);
  ASSERT_EQ(Spawned("Orb").size(), 1u);
  NEntity* orb = Spawned("Orb")[0];
  ASSERT_EQ(anim->activeAttachments.count, 1u);
  EXPECT_EQ(anim->activeAttachments[0].spawned, orb->GetHandle());
  EXPECT_EQ(body.ParentOf(orb), owner);
  // Placed at the point, unmirrored; its drawn state starts there too.
  EXPECT_EQ(PositionOf(orb).x, 110.0f);
  EXPECT_EQ(PositionOf(orb).y, 46.0f);
  EXPECT_EQ(orb->GetComponent<NSpatialComponent>()->Render_Curr.Position.x, 110.0f);
  EXPECT_EQ(anim->GetAttachmentPosition(H("Hand")).x, 110.0f);
  EXPECT_EQ(anim->GetAttachmentPosition(H("Hand")).y, 46.0f);
  // No spawn is free of the handing over.
  ASSERT_EQ(spawner.offers.size(), 1u);
  EXPECT_EQ(spawner.offers[0].owner, owner);
  EXPECT_EQ(spawner.offers[0].name, H("Orb"));

  // 0.005 off: squared 0.000025, below the threshold; nothing moves.
  anim->DoAnimUpdate(0.3f);
  EXPECT_EQ(anim->activeAttachments[0].location.x, 10.0f);
  EXPECT_EQ(body.offsets.count(orb), 0u);
  // 0.02 off: squared 0.0004; the point and the child's offset move.
  anim->DoAnimUpdate(0.25f);
  EXPECT_FLOAT_EQ(anim->activeAttachments[0].location.x, 10.02f);
  ASSERT_EQ(body.offsets.count(orb), 1u);
  EXPECT_FLOAT_EQ(body.offsets[orb].x, 10.02f);
  EXPECT_FLOAT_EQ(body.offsets[orb].y, -4.0f);
  EXPECT_EQ(Spawned("Orb").size(), 1u);
  // Asked for, the point is mirrored with the facing.
  owner->GetComponent<NFacingComponent>()->Facing = EFacing_Left;
  EXPECT_FLOAT_EQ(anim->GetAttachmentPosition(H("Hand")).x, 100.0f - 10.02f);

  // A frame without the point takes the child down.
  anim->DoAnimUpdate(0.25f);
  EXPECT_EQ(anim->activeAttachments.count, 0u);
  EXPECT_TRUE(Spawned("Orb").empty());
  EXPECT_EQ(anim->GetAttachmentPosition(H("Hand")).x, 0.0f);
}

TEST_F(AttachmentTest, TheCurrentSequencesFrameDecidesWhichPointsLive) {
  Define("Orb", {Spatial(0, 0)});
  NEntity* owner = BuildAnimated(
      Node("Anim", {},
           {Temp("Hand", {{"AutoSpawn", "Orb"}, {"HardAttach", "true"}}), Temp("Blade", {}),
            Looping("Idle", {Frame(0, 0, {}, {Inst("Hand", 2, 2)})}),
            Looping("Attack", {Frame(16, 0, {}, {Inst("Blade", 8, 0)})}, {{"Priority", "5"}, {"StartPlaying", "False"}})}),
      {Spatial(0, 0)});
  NAnimComponent* anim = Anim(owner);
  anim->DoAnimUpdate(0.0f);
  ASSERT_EQ(Spawned("Orb").size(), 1u);
  const NHandle first = Spawned("Orb")[0]->GetHandle();

  // The attack's frame has no hand: the child dies in the same update.
  anim->Play(H("Attack"));
  EXPECT_TRUE(Spawned("Orb").empty());
  EXPECT_EQ(static_cast<NRTTIBase*>(first), nullptr);
  ASSERT_EQ(anim->activeAttachments.count, 1u);
  EXPECT_EQ(anim->activeAttachments[0].name, H("Blade"));
  EXPECT_EQ(anim->GetAttachmentPosition(H("Blade")).x, 8.0f);

  // Idle current again re-applies its frame: a new child, no blade.
  anim->Stop(H("Attack"), true);
  ASSERT_EQ(Spawned("Orb").size(), 1u);
  EXPECT_NE(Spawned("Orb")[0]->GetHandle(), first);
  ASSERT_EQ(anim->activeAttachments.count, 1u);
  EXPECT_EQ(anim->activeAttachments[0].name, H("Hand"));

  // Deleting the animation unbases and destroys the child.
  NEntity* orb = Spawned("Orb")[0];
  Drop(owner);
  EXPECT_TRUE(Spawned("Orb").empty());
  ASSERT_EQ(body.unbased.size(), 1u);
  EXPECT_EQ(body.unbased[0], orb);
}

TEST_F(AttachmentTest, AFreeSpawnIsMirroredWithItsOwnerAndLivesOnItsOwn) {
  Define("Rock", {Node("Handler"), Node("Facing"), Node("Spatial", {}, {Vec("Position", 0, 0, 3)})});
  Define("Hat", {Spatial(0, 0), Node("Renderable"),
                 Node("Sprite", {{"Name", "anim test sheet"}, {"Sheet", "test_sprite_sheet.bmp"}}),
                 Node("Anim", {}, {Looping("Rest", {Frame(0, 0)}), Looping("Spin", {Frame(16, 0)}, {{"StartPlaying", "False"}, {"Priority", "1"}})})});
  NEntity* owner = BuildAnimated(
      Node("Anim", {},
           {Temp("Throw", {{"AutoSpawn", "Rock"}}), Temp("Top", {{"AutoSpawn", "Hat"}, {"HardAttach", "true"}}),
            Looping("Toss", {Frame(0, 0, {}, {Inst("Throw", 10, -4), Inst("Top", 6, -9, {{"Play", "Spin"}})})})}),
      {Spatial(100, 50), Node("Facing", {{"Facing", "left"}})});
  Anim(owner)->AttachmentVelocityDelegate.add([](NEntity*, NHashedString) { return NVec3(50, -20, 0); });
  Anim(owner)->DoAnimUpdate(0.0f);

  ASSERT_EQ(Spawned("Rock").size(), 1u);
  NEntity* rock = Spawned("Rock")[0];
  // Facing against the art: the free spawn goes to the mirrored side and
  // faces as its owner does; its height stays its own.
  EXPECT_EQ(PositionOf(rock).x, 90.0f);
  EXPECT_EQ(PositionOf(rock).y, 46.0f);
  EXPECT_EQ(PositionOf(rock).z, 3.0f);
  EXPECT_EQ(rock->GetComponent<NFacingComponent>()->Facing, EFacing_Left);
  EXPECT_EQ(static_cast<NRTTIBase*>(rock->GetComponent<NHandlerComponent>()->GetHandler()), owner);
  EXPECT_EQ(rock->GetComponent<NSpatialComponent>()->Game_Curr.Velocity.x, 50.0f);
  EXPECT_EQ(rock->GetComponent<NSpatialComponent>()->Render_Curr.Position.x, 90.0f);
  // It is the game's to clear with the rooms, not the point's.
  EXPECT_EQ(static_cast<NRTTIBase*>(scoped.game.dynamicEntities[0]), rock);
  int index = -1;
  ASSERT_TRUE(NAnimSequence::IsAttachmentInSet(H("Throw"), Anim(owner)->activeAttachments, index));
  EXPECT_TRUE(Anim(owner)->activeAttachments[unsigned(index)].spawned.IsNull());

  // The hard-attached one keeps the art's offset (its attachment mirrors
  // it), rides on the owner, takes no velocity and plays what it is told.
  ASSERT_EQ(Spawned("Hat").size(), 1u);
  NEntity* hat = Spawned("Hat")[0];
  EXPECT_EQ(PositionOf(hat).x, 106.0f);
  EXPECT_EQ(PositionOf(hat).y, 41.0f);
  EXPECT_EQ(hat->GetComponent<NSpatialComponent>()->Game_Curr.Velocity.x, 0.0f);
  EXPECT_EQ(body.ParentOf(hat), owner);
  EXPECT_EQ(Anim(hat)->GetPlayingSequence(), H("Spin"));
  EXPECT_EQ(scoped.game.dynamicEntities.count, 1u);

  // A frame without the points: the hat goes, the rock stays.
  NAnimSequence* toss = Anim(owner)->GetSeqByName(H("Toss"));
  NUtilVector<NAttachmentPointInstance> none;
  toss->UpdateAttachmentsForFrame(none);
  EXPECT_TRUE(Spawned("Hat").empty());
  EXPECT_EQ(Spawned("Rock").size(), 1u);
}

// A wall between the hand and the point stops the stone at its face, and the
// stone hears of it as a move of its own would: its "OnBlocked" runs once,
// naming the wall, as it is placed. A wall that blocks nothing is met all the
// same (the placement takes the first hit) but raises no event.
TEST_F(AttachmentTest, AThrownObjectStopsAtTheFaceOfAWallInBetween) {
  // The owner's body, the wall and the stone are told apart by filters: the
  // stone sweeps only against walls.
  Define("Stone", {Node("Spatial", {},
                        {Vec("Position", 0, 0),
                         Node("Event", {{"Name", "OnBlocked"}}, {entity_test::Action("blocked")})}),
                   Collision(1, 1, {{"Sweep", "2"}})});
  struct Case {
    const char* what;
    const char* blocker;  // the wall's "Blocker", or null for no wall
    float x;
    bool blocked;
  };
  const Case kCases[] = {{"open ground", nullptr, 30.0f, false},
                         {"a wall at 18..22", "True", 18.0f - 1.0f, true},
                         {"a wall there that blocks nothing", "False", 18.0f - 1.0f, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    entity_test::RecordingLogic logic;
    NEntity* wall =
        c.blocker ? Build({Spatial(20, 0), Collision(2, 8, {{"Blocker", c.blocker}}, {{"Filter", "2"}})})
                  : nullptr;
    NEntity* owner = BuildAnimated(
        Node("Anim", {}, {Temp("Throw", {{"AutoSpawn", "Stone"}}), Looping("Toss", {Frame(0, 0, {}, {Inst("Throw", 30, 0)})})}),
        {Spatial(0, 0), Node("Facing", {{"Facing", "right"}}), Collision(2, 2, {}, {{"Filter", "1"}})});
    Anim(owner)->DoAnimUpdate(0.0f);
    ASSERT_EQ(Spawned("Stone").size(), 1u);
    NEntity* stone = Spawned("Stone")[0];
    EXPECT_NEAR(PositionOf(stone).x, c.x, 0.05f);
    EXPECT_NEAR(PositionOf(stone).y, 0.0f, 1e-4f);
    if (c.blocked) {
      EXPECT_EQ(logic.calls, std::vector<std::string>{"action:blocked"});
      ASSERT_EQ(logic.handles.size(), 1u);
      EXPECT_EQ(logic.handles[0].first, stone->GetComponent<NSpatialComponent>()->GetHandle());
      EXPECT_EQ(logic.handles[0].second,
                wall->GetComponent<NCollisionComponent>()->GetActivePrimitive()->GetHandle());
    } else {
      EXPECT_TRUE(logic.calls.empty());
    }
    NEntityFactory::DestroyEntity(stone);
    Drop(owner);
    if (wall) Drop(wall);
  }
}

TEST_F(AttachmentTest, PlacementSkipsTheStepsWhoseComponentsAreMissing) {
  struct Case {
    const char* what;
    bool ownerSpatial, ownerCollision, spawnSpatial, spawnCollision;
    NVec3 expected;
  };
  // The spawn's own definition puts it at (5, 6); the owner stands at
  // (100, 50) with the point 10 to the right.
  const Case kCases[] = {
      {"no spatial on the owner", false, true, true, true, {5, 6, 0}},
      {"no spatial on the spawn", true, true, false, true, {0, 0, 0}},
      {"no collision on the owner", true, false, true, true, {110, 50, 0}},
      {"no collision on the spawn", true, true, true, false, {110, 50, 0}},
      {"nothing at all", false, false, false, false, {0, 0, 0}},
  };
  int serial = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string name = "Thing" + std::to_string(serial++);
    std::vector<NDefFileNode> spawn;
    if (c.spawnSpatial) spawn.push_back(Spatial(5, 6));
    if (c.spawnCollision) spawn.push_back(Collision(1, 1));
    Define(name.c_str(), spawn);
    std::vector<NDefFileNode> rest;
    if (c.ownerSpatial) rest.push_back(Spatial(100, 50));
    if (c.ownerCollision) rest.push_back(Collision(2, 2));
    rest.push_back(Node("Facing", {{"Facing", "right"}}));
    NEntity* owner = BuildAnimated(
        Node("Anim", {}, {Temp("Point", {{"AutoSpawn", name.c_str()}}), Looping("Go", {Frame(0, 0, {}, {Inst("Point", 10, 0)})})}),
        rest);
    Anim(owner)->AttachmentVelocityDelegate.add([](NEntity*, NHashedString) { return NVec3(1, 2, 0); });
    Anim(owner)->DoAnimUpdate(0.0f);
    const std::vector<NEntity*> made = Spawned(name.c_str());
    ASSERT_EQ(made.size(), 1u);
    NSpatialComponent* spatial = made[0]->GetComponent<NSpatialComponent>();
    if (spatial) {
      EXPECT_NEAR(spatial->Game_Curr.Position.x, c.expected.x, 1e-4f);
      EXPECT_NEAR(spatial->Game_Curr.Position.y, c.expected.y, 1e-4f);
      EXPECT_EQ(spatial->Game_Curr.Velocity.y, 2.0f);
    }
    Drop(owner);
  }
}

TEST_F(AttachmentTest, APaidSpawnTakesItsCostFromTheOwnersDataOrNothingSpawns) {
  Define("Bolt", {Spatial(0, 0)});
  Define("Arrow", {Spatial(0, 0)});
  struct Case {
    const char* what;
    const char* have;  // null: no data component at all
    bool onHandler;
    bool spawns;
    int left;
  };
  const Case kCases[] = {
      {"3 of 5", "3", false, false, 3}, {"5 of 5", "5", false, true, 0}, {"7 of 5", "7", false, true, 2},
      {"on the handler", "5", true, true, 0}, {"without data it is free", nullptr, false, true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<NDefFileNode> data;
    if (c.have) data.push_back(Node("Data", {}, {Node("Datum", {{"Name", "Ammo"}, {"Type", "int"}, {"Value", c.have}})}));
    NEntity* payer = c.onHandler ? Build(data) : nullptr;
    std::vector<NDefFileNode> rest = {Spatial(0, 0)};
    if (c.onHandler) rest.push_back(Node("Handler"));
    else rest.insert(rest.end(), data.begin(), data.end());
    NEntity* owner = BuildAnimated(
        Node("Anim", {}, {Temp("Shot", {{"AutoSpawn", "Arrow"}, {"QueryCallback", "true"}}),
                          Looping("Loose", {Frame(0, 0, {}, {Inst("Shot", 4, 0)})})}),
        rest);
    if (payer) owner->GetComponent<NHandlerComponent>()->SetHandler(payer->GetHandle());
    NAnimComponent* anim = Anim(owner);
    // The informant names what to spawn and what it costs.
    anim->AttachmentEntityDelegate.add([](NEntity*, NHashedString) { return NString("Bolt"); });
    anim->AttachmentResourceDelegate.add([](NEntity*, NHashedString, NHashedString& name, int& cost) {
      name = NHashedString("Ammo");
      cost = 5;
    });
    anim->DoAnimUpdate(0.0f);
    EXPECT_TRUE(Spawned("Arrow").empty());
    EXPECT_EQ(Spawned("Bolt").size(), c.spawns ? 1u : 0u);
    // The point is there either way.
    EXPECT_EQ(anim->activeAttachments.count, 1u);
    if (c.have) {
      GenericData value;
      NDataComponent* d = (payer ? payer : owner)->GetComponent<NDataComponent>();
      ASSERT_TRUE(d->GetValue(H("Ammo"), value));
      EXPECT_EQ(value.GetInt(), c.left);
    }
    // A point that stays on is not paid for again.
    anim->DoAnimUpdate(0.1f);
    EXPECT_EQ(Spawned("Bolt").size(), c.spawns ? 1u : 0u);
    for (NEntity* bolt : Spawned("Bolt")) NEntityFactory::DestroyEntity(bolt);
    Drop(owner);
    if (payer) Drop(payer);
  }
}

TEST_F(AttachmentTest, RequestsPassOnToHardAttachedChildren) {
  const NDefFileNode anim = Node("Anim", {}, {Looping("Stand", {Frame(0, 0)}),
                                              Looping("Run", {Frame(16, 0)}, {{"StartPlaying", "False"}, {"Priority", "1"}})});
  NEntity* parent = BuildAnimated(anim);
  NEntity* child = BuildAnimated(anim);
  NEntity* grandchild = BuildAnimated(anim);
  NEntity* loose = BuildAnimated(anim);
  body.Ride(child, parent);
  body.Ride(grandchild, child);

  Anim(parent)->Play(H("Run"), false, 3.0f);
  for (NEntity* e : {parent, child, grandchild}) EXPECT_EQ(Anim(e)->GetPlayingSequence(), H("Run"));
  EXPECT_EQ(Anim(loose)->GetPlayingSequence(), H("Stand"));
  // The rate stays with the one asked.
  EXPECT_EQ(Anim(parent)->GetSeqByName(H("Run"))->Rate, 3.0f);
  EXPECT_EQ(Anim(grandchild)->GetSeqByName(H("Run"))->Rate, 1.0f);

  Anim(parent)->Stop(H("Run"), true);
  for (NEntity* e : {parent, child, grandchild}) EXPECT_EQ(Anim(e)->GetPlayingSequence(), H("Stand"));
  Anim(child)->Play(H("Run"));
  Anim(parent)->StopAll(true);
  EXPECT_EQ(Anim(grandchild)->GetPlayingSequence(), H("Stand"));
}

namespace {
NHandle gLeadAskedAbout;
float gLead = 0;
}  // namespace

TEST_F(AttachmentTest, AFreeSpawnIsAimedAtItsTargetWithOrWithoutGravity) {
  Register<NTagComponent>();
  Define("Dart", {Spatial(0, 0)});
  Define("Target", {Spatial(30, 40), Node("Tag", {}, {Node("Tag", {{"Name", "Mark"}})})});
  struct Case {
    const char* what;
    NVec3 launch;
    bool leading;
    bool body;
    NVec2 expected;
  };
  // The dart leaves (10, 0) at the launch velocity; the target stands at
  // (30, 40) moving at (-10, 0).
  const Case kCases[] = {
      // Straight at it at the launch speed: (20, 40) scaled to 10.
      {"at where it is", {10, 0, 0}, false, false, {4.472136f, 8.944272f}},
      // Half its velocity counted: |(20 - 5t, 40)| = 10t meets at t = 4,
      // at (0, 40): straight down the y axis.
      {"ahead of it", {10, 0, 0}, true, false, {0.0f, 10.0f}},
      // Thrown up at the full jump speed 50 under gravity 100: it comes
      // down through y = 40 at t = (50 + sqrt(10500)) / 100, covering 20
      // across by then.
      {"under gravity", {20, 0, 0}, false, true, {20.0f / ((50.0f + std::sqrt(10500.0f)) / 100.0f), -50.0f}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Tags name entities the factory lists.
    NEntity* target = NEntityFactory::BuildEntity(H("Target.ndd"), H("NEntity"));
    ASSERT_NE(target, nullptr);
    target->GetComponent<NSpatialComponent>()->Game_Curr.Velocity = NVec3(-10, 0, 0);
    NEntity* owner = BuildAnimated(
        Node("Anim", {}, {Temp("Throw", {{"AutoSpawn", "Dart"}}), Looping("Toss", {Frame(0, 0, {}, {Inst("Throw", 10, 0)})})}),
        {Spatial(0, 0)});
    NAnimComponent* anim = Anim(owner);
    static NVec3 launch;
    launch = c.launch;
    anim->AttachmentVelocityDelegate.add([](NEntity*, NHashedString) { return launch; });
    anim->AttachmentTargetDelegate.add([](NEntity*) { return NHashedString("Mark"); });
    gLead = 0.5f;
    gLeadAskedAbout = NHandle();
    if (c.leading)
      anim->AttachmentLeadingDelegate.add([](NEntity*, NHandle target) {
        gLeadAskedAbout = target;
        return gLead;
      });
    if (c.body) {
      // Known by the time it is built: every dart has a body.
      body.everyoneHasABody = true;
      body.shared.gravity = NVec3(0, 100, 0);
      body.shared.fullJump = 50;
    }
    anim->DoAnimUpdate(0.0f);
    body.everyoneHasABody = false;
    ASSERT_EQ(Spawned("Dart").size(), 1u);
    NEntity* dart = Spawned("Dart")[0];
    const NVec3 v = dart->GetComponent<NSpatialComponent>()->Game_Curr.Velocity;
    EXPECT_NEAR(v.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(v.y, c.expected.y, 1e-3f);
    EXPECT_EQ(v.z, 0.0f);
    if (c.leading) {
      EXPECT_EQ(static_cast<NRTTIBase*>(gLeadAskedAbout), target);
    }
    NEntityFactory::DestroyEntity(dart);
    NEntityFactory::DestroyEntity(target);
    Drop(owner);
  }
}

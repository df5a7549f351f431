// Pop blocks and secrets in a room of real collision: a block 16 x 16 at
// (100, 100) and a box 8 x 8 that sweeps at it. World up is -y.

#include <cmath>

#include "engine/entity/NTickable.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionInterface.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "game/items/PopComponent.h"
#include "game/items/SecretComponent.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/game/items/ItemsTestSupport.h"

namespace {

using namespace items_test;

// Builds pop blocks and secrets with colliding bodies and watches their visibility, their variable
// and the notes their events leave. Pop blocks are tested both by calling the contact filter
// directly with a chosen normal and by sweeping a box into them. Secrets need a sweep to start a
// touch, then a move away and a game step to end it. The notes list is shared by all entities in a
// test, so its size counts events across every block or secret built so far.
NDefFileNode BlockBody() {
  return Node("Collision", {{"Blocker", "true"}},
              {physics_test::BoxPrimitive("Body", 8, 8, {{"Default", "true"}})});
}

NDefFileNode PopDatum(const char* value) {
  return Node("Data", {}, {Node("Datum", {{"Name", "POPCOMPVIS"}, {"Type", "bool"}, {"Value", value}})});
}

class RoomTest : public ItemsTest {
 protected:
  // The default data node is empty but still gives the block a data component, which Variable()
  // reads without a null check. Passing another node starts the block with a stored value.
  NEntity* PopBlock(NDefFileNode data = Node("Data")) {
    return Make({physics_test::Spatial(100, 100), BlockBody(), Node("Renderable"), data,
                 Node("Pop", {}, {Event("OnPop", {Action("note popped")})})});
  }
  NEntity* Mover(float x, float y) {
    return Make({physics_test::Spatial(x, y),
                 Node("Collision", {}, {physics_test::BoxPrimitive("Body", 4, 4, {{"Default", "true"}})})});
  }
  static NVec3 SweepTo(NEntity* mover, float x, float y) {
    NSpatialComponent* spatial = mover->GetComponent<NSpatialComponent>();
    const NVec3 from = spatial->Game_Curr.Position;
    // The move may end short of the target, so callers get the position actually reached. Depth is
    // kept from the start.
    spatial->DoSweptMove(from, NVec3(x, y, from.z));
    return spatial->Game_Curr.Position;
  }
  static bool Visible(NEntity* entity) { return entity->GetComponent<NRenderableComponent>()->visibility; }
  static void GameStep() { NTickableManager::GetInstance()->Tick(1.0f / 60, 2); }
  static NCollisionInterface* Primitive(NEntity* entity) {
    return entity->GetComponent<NCollisionComponent>()->GetActivePrimitive();
  }
  // The filter's answer to a contact with this surface normal.
  static bool Contact(NEntity* block, NVec3 normal) {
    NCollisionResult result;
    // Both normals get the same value, so the result does not depend on which one the filter
    // reads. The other collider is null, which is why the pop event later reports an empty handle.
    result.Normal = normal;
    result.SurfaceNormal = normal;
    return PopComponent::BlocksOtherResult(Primitive(block), nullptr, result);
  }
  static GenericData Variable(NEntity* entity) {
    GenericData value;
    entity->GetComponent<NDataComponent>()->GetValue(H("POPCOMPVIS"), value);
    return value;
  }
};

TEST_F(RoomTest, APopBlockPopsOnlyFromBelowAndOnce) {
  // (normal of the struck face, pops): only a face turned down by more
  // than 45 degrees pops; the threshold itself does not.
  struct Case {
    const char* what;
    NVec3 normal;
    bool pops;
  };
  // With up at -y, a normal of (0, 1, 0) points down, as on an underside. 0.707107 is the cosine
  // of 45 degrees; the comparison is strict, so that value fails and 0.7071075 passes.
  const Case kCases[] = {
      {"from above", NVec3(0, -1, 0), false},
      {"from the side", NVec3(1, 0, 0), false},
      {"at the threshold", NVec3(0, 0.707107f, 0), false},
      {"just past it", NVec3(0, 0.7071075f, 0), true},
      {"from below", NVec3(0, 1, 0), true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Notes().clear();
    // Popping is permanent, so each case needs a fresh block. The earlier ones stay at the same
    // place, which does no harm because Contact() runs no sweep.
    NEntity* block = PopBlock();
    EXPECT_FALSE(Visible(block));
    // Built without the variable: the first look creates it, false.
    EXPECT_FALSE(Variable(block).GetBool());
    EXPECT_EQ(Variable(block).type, GenDataType::Bool);
    // This call does the popping as a side effect, so the checks of picture, variable and notes
    // must follow it.
    EXPECT_EQ(Contact(block, c.normal), c.pops);
    EXPECT_EQ(Visible(block), c.pops);
    EXPECT_EQ(Variable(block).GetBool(), c.pops);
    EXPECT_EQ(Notes().size(), c.pops ? 1u : 0u);
    if (!c.pops) continue;
    // The event runs with the component's own handle as self, not the entity's.
    EXPECT_EQ(Notes()[0].self, block->GetComponent<PopComponent>()->GetHandle());
    EXPECT_EQ(Notes()[0].other, NHandle());
    // Popped: solid from every side, and "OnPop" ran once.
    for (const Case& again : kCases) EXPECT_TRUE(Contact(block, again.normal));
    EXPECT_EQ(Notes().size(), 1u);
  }
}

TEST_F(RoomTest, TheFilterIsTheActivePrimitivesOnlyOne) {
  NEntity* block = PopBlock();
  auto* primitive = static_cast<NCollisionInstance*>(Primitive(block));
  // Contact() bypasses the primitive's delegate, so this is the check that building the block
  // bound the filter there, exactly once.
  ASSERT_EQ(primitive->BlockOtherResultDelegate().functions.size(), 1u);
  EXPECT_EQ(primitive->BlockOtherResultDelegate().functions[0], &PopComponent::BlocksOtherResult);
}

TEST_F(RoomTest, APoppedBlockIsRestoredWithoutPoppingAgain) {
  NEntity* block = PopBlock();
  ASSERT_TRUE(Contact(block, NVec3(0, 1, 0)));
  NDefFileNode saved;
  NUtilVector<NString> strings;
  block->GetComponent<NDataComponent>()->CollateSerialData(saved, strings);
  // The saved node stands in for the block's data node in the next build, so it must carry that
  // node's name.
  saved.Name = H("Data");

  Notes().clear();
  NEntity* loaded = PopBlock(saved);
  // The restored variable shows the block during the build, before any contact.
  EXPECT_TRUE(Visible(loaded));
  // A side contact would pass through an unpopped block, so a solid answer here proves the popped
  // state came back.
  EXPECT_TRUE(Contact(loaded, NVec3(1, 0, 0)));
  EXPECT_TRUE(Contact(loaded, NVec3(0, 1, 0)));
  EXPECT_TRUE(Notes().empty());

  // A definition that starts it popped; one that says false starts it hidden.
  EXPECT_TRUE(Visible(PopBlock(PopDatum("true"))));
  EXPECT_FALSE(Visible(PopBlock(PopDatum("false"))));
}

TEST_F(RoomTest, AVariableOfAnotherTypeCountsByItsTruth) {
  struct Case {
    const char* what;
    GenericData value;
    bool popped;
  };
  const Case kCases[] = {
      {"int 1", GenericData::MakeInt(1), true},       {"int 0", GenericData::MakeInt(0), false},
      {"float 0.5", GenericData::MakeFloat(0.5f), true}, {"float 0", GenericData::MakeFloat(0.0f), false},
      {"text true", GenericData::MakeString("true"), true}, {"a vector", GenericData::MakeVec2(NVec2(1, 1)), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NEntity* block = PopBlock();
    // The value is replaced after the build, so the type differs from the bool the component made
    // itself. A vector counts as false even with nonzero parts.
    block->GetComponent<NDataComponent>()->SetValue(H("POPCOMPVIS"), c.value);
    EXPECT_EQ(block->GetComponent<PopComponent>()->IsVisible(), c.popped);
    // Only the answer changes: the picture follows at the next build.
    EXPECT_FALSE(Visible(block));
  }
}

TEST_F(RoomTest, ABoxRisingIntoAPopBlockPopsItAndOneLandingPassesThrough) {
  NEntity* block = PopBlock();
  NEntity* riser = Mover(100, 140);
  // The box starts below and aims past the block. Its centre should stop near 108 + 4 = 112; the
  // checks allow a gap of less than one unit.
  const NVec3 stopped = SweepTo(riser, 100, 60);
  EXPECT_TRUE(Visible(block));
  EXPECT_EQ(NoteWords(), std::vector<std::string>{"popped"});
  // Stopped under the block's underside at 108, its own half height below.
  EXPECT_GE(stopped.y, 112.0f);
  EXPECT_LT(stopped.y, 113.0f);

  NEntity* other = PopBlock();
  // The first block is now solid, so the second is moved aside to keep the two sweeps apart.
  other->GetComponent<NSpatialComponent>()->Game_Curr.Position = NVec3(200, 100, 0);
  NEntity* lander = Mover(200, 60);
  const NVec3 landed = SweepTo(lander, 200, 140);
  EXPECT_FALSE(Visible(other));
  // Reaching the target exactly shows that the unpopped block did not hold the box up.
  EXPECT_EQ(landed.y, 140.0f);
  EXPECT_EQ(Notes().size(), 1u);
}

class SecretTest : public RoomTest {
 protected:
  NEntity* Secret() {
    return Make({physics_test::Spatial(100, 100), BlockBody(), Node("Touch"), Node("Renderable"),
                 Node("Secret", {}, {Event("OnRevealed", {Action("note revealed")})})});
  }
  // Sets the position directly without a sweep, so the end of a touch is noticed at the next game
  // step.
  static void Put(NEntity* mover, float x) {
    mover->GetComponent<NSpatialComponent>()->Game_Curr.Position = NVec3(x, 100, 0);
  }
};

TEST_F(SecretTest, LeavingRevealsOnceAndLaterTouchesHideIt) {
  NEntity* secret = Secret();
  EXPECT_FALSE(Visible(secret));
  EXPECT_TRUE(Query("secret", secret->GetHandle()));

  // Unrevealed: a touch changes nothing; the leaving reveals.
  NEntity* toucher = Mover(60, 100);
  SweepTo(toucher, 100, 100);
  EXPECT_FALSE(Visible(secret));
  EXPECT_TRUE(Notes().empty());
  // At 40 the box's right edge is at 44, well clear of the block's left edge at 92.
  Put(toucher, 40);
  GameStep();
  EXPECT_TRUE(Visible(secret));
  ASSERT_EQ(NoteWords(), std::vector<std::string>{"revealed"});
  // Here self is the entity's handle, unlike the pop event, and other is the primitive that left.
  EXPECT_EQ(Notes()[0].self, secret->GetHandle());
  EXPECT_EQ(Notes()[0].other, Primitive(toucher)->GetHandle());
  EXPECT_FALSE(Query("secret", secret->GetHandle()));

  // Revealed: a touch hides it, and nothing shows it again.
  SweepTo(toucher, 100, 100);
  EXPECT_FALSE(Visible(secret));
  Put(toucher, 40);
  // The same leaving that revealed the secret before now has no effect, and the note count stays
  // at one.
  GameStep();
  EXPECT_FALSE(Visible(secret));
  EXPECT_EQ(Notes().size(), 1u);

  // Nothing is saved: a rebuilt secret is unrevealed and reveals again.
  NDefFileNode saved;
  NUtilVector<NString> strings;
  secret->GetComponent<SecretComponent>()->CollateSerialData(saved, strings);
  EXPECT_EQ(saved.Children.size(), 0u);
  // The rebuilt secret takes the same place, so the old one must go first or the toucher would
  // meet both.
  Destroy(secret);
  NEntity* rebuilt = Secret();
  EXPECT_FALSE(Visible(rebuilt));
  EXPECT_TRUE(Query("secret", rebuilt->GetHandle()));
  Put(toucher, 60);
  SweepTo(toucher, 100, 100);
  Put(toucher, 40);
  GameStep();
  EXPECT_TRUE(Visible(rebuilt));
  // The notes were not cleared, so the second one comes from the rebuilt secret.
  EXPECT_EQ(Notes().size(), 2u);
}

TEST_F(SecretTest, TheQueryIsFalseWithoutASecret) {
  NEntity* plain = Mover(0, 0);
  EXPECT_FALSE(Query("secret", plain->GetHandle()));
  EXPECT_FALSE(Query("secret", NHandle()));
  // The entity does hold an unrevealed secret, so the false answer comes from the unknown word.
  // The helper also expects RunQuery to return true for it.
  EXPECT_FALSE(Query("whatever", Secret()->GetHandle()));
}

}  // namespace

/*
 * Checks how an attached entity follows the one it is based on. NBasingComponent supplies the base
 * and the recorded offset; NAttachmentComponent then copies facing and positions in game steps,
 * and shares sub-palettes and visibility in render updates as well. The tests build a base and a
 * child that differ in facing, place and visibility, so that a copy made or missed shows up. Calls
 * to the presentation land in FakePresentation, which must be alive before the tick that is being
 * observed.
 */
#include "engine/physics/NAttachmentComponent.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "engine/entity/NPresentationInterface.h"
#include "engine/entity/NTickable.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using entity_test::Node;
using physics_test::Build;
using physics_test::PhysicsTest;
using physics_test::SpatialOf;

// Sprites and renderables as the presentation would hold them: a visibility
// per entity that has a renderable, and the sub-palette copies asked for.
class FakePresentation : public NPresentationInterface {
 public:
  // The previous instance is read before this one replaces it, and the destructor puts it back, so
  // fakes must end in the reverse order of their creation.
  FakePresentation() : previous_(Instance) { SetInstance(this); }
  ~FakePresentation() override { SetInstance(previous_); }
  // A copy would restore the earlier instance a second time, possibly while the first fake is
  // still in use.
  FakePresentation(const FakePresentation&) = delete;
  FakePresentation& operator=(const FakePresentation&) = delete;

  void SetRenderableVisibility(NRTTIBase* object, bool visible) override {
    // Looked up with find rather than [], because an entity without an entry has no renderable and
    // must not gain one by being shown or hidden.
    auto it = visibility.find(Resolve<NEntity>(object));
    if (it != visibility.end()) it->second = visible;
  }
  void CopyRenderableVisibility(NRTTIBase* from, NRTTIBase* to) override {
    auto it = visibility.find(Resolve<NEntity>(from));
    // A source without a renderable leaves the target as it was. Going through the setter also
    // ignores a target that has none.
    if (it != visibility.end()) SetRenderableVisibility(to, it->second);
  }
  // Only recorded, in the order source then target, so a test can tell which way the palette went.
  void CopySubpalette(NEntity* from, NEntity* to) override { copies.emplace_back(from, to); }

  std::map<NEntity*, bool> visibility;
  std::vector<std::pair<NEntity*, NEntity*>> copies;

 private:
  NPresentationInterface* previous_;
};

NAttachmentComponent* AttachmentOf(NEntity& e) { return e.GetComponent<NAttachmentComponent>(); }

// All four positions of the entity's spatial component.
std::vector<NVec3> Positions(NEntity& e) {
  NSpatialComponent* s = SpatialOf(e);
  return {s->Game_Curr.Position, s->Game_Prev.Position, s->Render_Curr.Position, s->Render_Prev.Position};
}

class AttachmentTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    // Up is negative y here. It is set after the base fixture's SetUp so that nothing done there
    // can override it.
    NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
  }

  // A base facing left at (100, 50, 2), its four positions apart.
  std::unique_ptr<NEntity> MakeBase() {
    auto base = Build({physics_test::Spatial(100, 50), Node("Basing", {{"Role", "parent"}}),
                       Node("Facing", {{"Facing", "left"}})});
    NSpatialComponent* s = SpatialOf(*base);
    // Four different x values, 100 down to 97, reveal a child position that was taken from the
    // wrong one of the base's four.
    s->Game_Curr.Position = NVec3(100, 50, 2);
    s->Game_Prev.Position = NVec3(99, 50, 2);
    s->Render_Curr.Position = NVec3(98, 50, 2);
    s->Render_Prev.Position = NVec3(97, 50, 2);
    return base;
  }
  std::unique_ptr<NEntity> MakeChild(entity_test::KeyList attachKeys = {}) {
    // The child starts 8 to the right of the base and faces the other way, so both a copied facing
    // and a mirrored offset are visible.
    return Build({physics_test::Spatial(108, 50), Node("Basing", {{"Role", "child"}}),
                  Node("Facing", {{"Facing", "right"}}), Node("Attach", attachKeys)});
  }
};

TEST_F(AttachmentTest, ReadsItsKeysAndTicksAfterTheRest) {
  struct Case {
    const char* name;
    entity_test::KeyList keys;
    bool transmit, inherit, hasRelZ;
    float relZ;
  };
  // RelZ of 0 and no RelZ leave the same number in the field; only HasRelZ tells them apart.
  // Without it a requested depth of 0 would be taken for no request.
  const Case kCases[] = {
      {"defaults", {}, false, true, false, 0},
      {"depth 0 still follows", {{"RelZ", "0"}}, false, true, true, 0},
      {"all keys",
       {{"Transmit", "yes"}, {"RelZ", "0.5"}, {"InheritSubpalette", "false"}},
       true,
       false,
       true,
       0.5f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto child = MakeChild(c.keys);
    NAttachmentComponent* a = AttachmentOf(*child);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Transmit, c.transmit);
    EXPECT_EQ(a->InheritSubpalette, c.inherit);
    EXPECT_EQ(a->HasRelZ, c.hasRelZ);
    EXPECT_EQ(a->RelZ, c.relZ);
    EXPECT_EQ(a->GetPriority(), 100);
    // 6 is 2 | 4, so the component takes part in both game steps and render updates.
    EXPECT_EQ(a->TickFlags, 6);
  }
}

TEST_F(AttachmentTest, WithoutABaseNothingIsCopied) {
  FakePresentation presentation;
  auto base = MakeBase();
  auto child = MakeChild();
  // The base is hidden and the child shown, so a wrongly copied visibility would change the last
  // check.
  presentation.visibility[base.get()] = false;
  presentation.visibility[child.get()] = true;
  const std::vector<NVec3> before = Positions(*child);
  EXPECT_EQ(AttachmentOf(*child)->GetParent(), nullptr);
  // Called directly with both tick kinds at once, so neither the game nor the render part may act
  // without a base.
  AttachmentOf(*child)->Inherit(0, 6);
  EXPECT_EQ(Positions(*child), before);
  EXPECT_EQ(child->GetComponent<NFacingComponent>()->Facing, EFacing_Right);
  EXPECT_TRUE(presentation.copies.empty());
  EXPECT_TRUE(presentation.visibility[child.get()]);
}

TEST_F(AttachmentTest, AGameStepPutsTheChildAtItsMirroredOffsetOnEachPosition) {
  struct Case {
    const char* name;
    bool hardAttach;
    entity_test::KeyList keys;
    NVec3 offset;  // from the base, at each position
    float z;       // < 0: the base's z plus the offset's
  };
  // With the base at x 100, 99, 98 and 97, a hard-attached child ends at 92, 91, 90 and 89. One
  // based by contact alone has no recorded offset and lands on the base itself. RelZ replaces the
  // recorded depth: 2 + 0.5 = 2.5.
  const Case kCases[] = {
      // Recorded at +8 while facing right; the base faces left, so the child
      // turns left and sits 8 to the left.
      {"hard-attached", true, {}, NVec3(-8, 0, 0), -1},
      {"based by contact", false, {}, NVec3(), -1},
      {"with a depth", true, {{"RelZ", "0.5"}}, NVec3(-8, 0, 0), 2.5f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto base = MakeBase();
    auto child = MakeChild(c.keys);
    NBasingComponent* basing = child->GetComponent<NBasingComponent>();
    basing->TryBaseOn(base->GetHandle());
    // Set before HardAttach, which records the offset at that moment: 7 - 2 gives a depth of 5 and
    // 108 - 100 gives 8 to the right.
    SpatialOf(*child)->Game_Curr.Position.z = 7;
    if (c.hardAttach) basing->HardAttach();
    EXPECT_EQ(AttachmentOf(*child)->GetParent(), base.get());

    // A render update copies neither facing nor positions.
    NTickableManager::GetInstance()->Tick(0, 4);
    EXPECT_EQ(child->GetComponent<NFacingComponent>()->Facing, EFacing_Right);
    NTickableManager::GetInstance()->Tick(1.0f / 60, 2);
    EXPECT_EQ(child->GetComponent<NFacingComponent>()->Facing, EFacing_Left);
    // Read after the step, so the expected places are built on where the base is now.
    const std::vector<NVec3> base4 = Positions(*base);
    const std::vector<NVec3> child4 = Positions(*child);
    for (size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      // The 5 is the recorded depth, which mirroring does not touch. A row with its own z
      // overrides it on the next line.
      NVec3 expected = base4[i] + (c.hardAttach ? c.offset + NVec3(0, 0, 5) : c.offset);
      if (c.z >= 0) expected.z = c.z;
      EXPECT_EQ(child4[i], expected);
    }
  }
}

TEST_F(AttachmentTest, SubpalettesAndVisibilityAreSharedInEveryTick) {
  struct Case {
    const char* name;
    entity_test::KeyList keys;
    bool toBase, toChild;
  };
  // Transmit wins over InheritSubpalette, which is on by default, so the palette travels one way
  // at most. Visibility follows neither key and goes from base to child in all three rows.
  const Case kCases[] = {
      {"inherited", {}, false, true},
      {"transmitted, even when inheriting", {{"Transmit", "true"}}, true, false},
      {"neither", {{"InheritSubpalette", "false"}}, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePresentation presentation;
    auto base = MakeBase();
    auto child = MakeChild(c.keys);
    child->GetComponent<NBasingComponent>()->TryBaseOn(base->GetHandle());
    presentation.visibility[base.get()] = false;
    presentation.visibility[child.get()] = true;
    // Tick kind 4 is a render update: palettes and visibility are shared, while the facing stays
    // right, as the last check shows.
    AttachmentOf(*child)->Inherit(0, 4);
    std::vector<std::pair<NEntity*, NEntity*>> expected;
    if (c.toBase) expected.emplace_back(child.get(), base.get());
    if (c.toChild) expected.emplace_back(base.get(), child.get());
    EXPECT_EQ(presentation.copies, expected);
    EXPECT_FALSE(presentation.visibility[child.get()]) << "a hidden base hides the child";
    EXPECT_EQ(child->GetComponent<NFacingComponent>()->Facing, EFacing_Right);
  }
}

}  // namespace

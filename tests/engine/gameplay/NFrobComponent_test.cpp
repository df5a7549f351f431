// Interaction: which entity the search in front of the frobber finds (sweep
// first, overlaps only when it misses, the first thing met only, the two
// vetoes), what a frob runs, and where the "Interact" prompt is drawn.
#include "engine/gameplay/NFrobComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/entity/NInteractionInterface.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "tests/engine/gameplay/DialogTestSupport.h"
#include "tests/engine/gameplay/FixedFontSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

using dialog_test::Say;
using gameplay_test::Event;
using gameplay_test::Node;
using physics_test::BoxPrimitive;
using physics_test::Spatial;

namespace {

// Fixture that builds its entities from definition nodes. BoxPrimitive takes half sizes, so 4, 4
// is an 8 x 8 box and 1, 1 a 2 x 2 one.
class Frob : public dialog_test::DialogTest {
 protected:
  // The base teardown goes first and the collision space after it, so no primitive of one test can
  // be met by the search of the next.
  void TearDown() override {
    DialogTest::TearDown();
    NCollisionSpace::DestroyInstance();
  }

  // A frobber at the origin with an 8 x 8 body and a 2 x 2 sweep box,
  // searching 20 ahead.
  NFrobComponent* Frobber(const char* facing) {
    NEntity* entity = Make({Spatial(0, 0), Node("Facing", {{"Facing", facing}}),
                            Node("Collision", {}, {BoxPrimitive("Body", 4, 4, {{"Default", "true"}}),
                                                   BoxPrimitive("FrobSweep", 1, 1)}),
                            Node("Frob")});
    NFrobComponent* frob = entity->GetComponent<NFrobComponent>();
    frob->SweepDistance = 20.0f;
    // The name must match the second box above; the search looks up its sweep shape by it, not by
    // position in the list.
    frob->SweepPrimitive = NHashedString("FrobSweep");
    return frob;
  }
  // A 4 x 4 box at x, frobbable or not.
  NEntity* Thing(float x, bool frobbable, std::initializer_list<NDefFileNode> more = {}) {
    NEntity* entity = frobbable
                          ? Make({Spatial(x, 0), Node("Collision", {}, {BoxPrimitive("Body", 2, 2, {{"Default", "true"}})}),
                                  Node("Frob")})
                          : Make({Spatial(x, 0), Node("Collision", {}, {BoxPrimitive("Body", 2, 2, {{"Default", "true"}})})});
    // A definition root holds components as children, so each extra gets a root of its own. A
    // further "Frob" node configures the component the entity already has, which is how tests add
    // an event or an offset to a frobbable thing.
    for (const NDefFileNode& component : more) {
      NDefFileNode extra;
      extra.AddChild(component);
      NDefinitionApplicator::ApplyDefinitionRoot(entity, extra);
    }
    return entity;
  }
};

// A null entity gives the empty handle, the same value FrobTarget holds after a search that found
// nothing.
NHandle HandleOf(NEntity* entity) { return entity ? entity->GetHandle() : NHandle(); }

TEST_F(Frob, TheSearchSweepsAlongTheFacingAndFallsBackToOverlaps) {
  struct Case {
    const char* what;
    const char* facing;
    float ahead;        // x of a frobbable thing, or none when NaN
    float overlapping;  // x of another, or none when NaN
    int expected;       // 0 none, 1 the one ahead, 2 the overlapping one
  };
  // NaN marks an absent thing because 0 and negative numbers are valid positions. It never equals
  // itself, so the loop has to test it with std::isnan.
  const float kNone = std::nanf("");
  // A thing at 12 spans 10 to 14, and the probe, spanning -1 to 1, moves 20 and so reaches 21: a
  // hit. At 40 the near edge is 38, too far. A thing at 1 spans -1 to 3 and overlaps from the
  // start; the ninth row expects the one at 12 all the same, so a sweep must not stop at what it
  // already touches.
  const Case kCases[] = {
      {"right, ahead", "right", 12, kNone, 1},
      {"left, ahead on the right", "left", 12, kNone, 0},
      {"left, ahead on the left", "left", -12, kNone, 1},
      {"up sweeps nothing", "up", 12, kNone, 0},
      {"down sweeps nothing", "down", 12, kNone, 0},
      {"no facing sweeps nothing", "none", 12, kNone, 0},
      {"up finds an overlap", "up", kNone, 1, 2},
      {"no facing finds an overlap", "none", kNone, 1, 2},
      {"the sweep's hit wins over an overlap", "right", 12, 1, 1},
      {"out of reach", "right", 40, kNone, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NFrobComponent* frobber = Frobber(c.facing);
    NEntity* ahead = std::isnan(c.ahead) ? nullptr : Thing(c.ahead, true);
    NEntity* overlapping = std::isnan(c.overlapping) ? nullptr : Thing(c.overlapping, true);
    const NHandle expected = c.expected == 1 ? HandleOf(ahead) : c.expected == 2 ? HandleOf(overlapping) : NHandle();
    frobber->Update();
    EXPECT_EQ(frobber->FrobTarget, expected);
    // The rows share one collision space, so whatever stayed behind would be found by the next
    // row's search.
    Destroy(frobber->Owner);
    if (ahead) Destroy(ahead);
    if (overlapping) Destroy(overlapping);
  }
}

TEST_F(Frob, OnlyTheFirstThingMetCounts) {
  NFrobComponent* frobber = Frobber("right");
  // Spans 14 to 18, within the reach of 21, but behind the nearer thing at 6 to 10.
  NEntity* far = Thing(16, true);
  NEntity* near = Thing(8, false);
  frobber->Update();
  EXPECT_EQ(frobber->FrobTarget, NHandle()) << "the nearer thing cannot be frobbed, so nothing is";
  Destroy(near);
  // Each Update searches anew, so taking the blocker away is enough to uncover the farther thing.
  frobber->Update();
  EXPECT_EQ(frobber->FrobTarget, HandleOf(far));
}

bool Allow(NEntity*, NHandle) { return true; }
bool Refuse(NEntity*, NHandle) { return false; }

// The answers are not combined: a later function overrides an earlier one, so {Refuse, Allow}
// finds the thing and {Allow, Refuse} does not. Both sides must end in a yes, and a side with no
// functions counts as one.
TEST_F(Frob, EachVetoIsTheLastBoundFunctionsAnswer) {
  using Veto = bool (*)(NEntity*, NHandle);
  struct Case {
    const char* what;
    std::vector<Veto> frobberSide, targetSide;
    bool found;
  };
  // In the last row the null slot comes after Refuse and gives no answer of its own, so Refuse's
  // false still stands.
  const Case kCases[] = {
      {"no vetoes", {}, {}, true},
      {"the frobber's last refuses", {Allow, Refuse}, {}, false},
      {"the frobber's last allows", {Refuse, Allow}, {}, true},
      {"the target's last refuses", {}, {Allow, Refuse}, false},
      {"the target's last allows", {}, {Refuse, Allow}, true},
      {"an empty slot is skipped", {Refuse, nullptr}, {}, false},
  };
  NFrobComponent* frobber = Frobber("right");
  NEntity* thing = Thing(12, true);
  NFrobComponent* target = thing->GetComponent<NFrobComponent>();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // All rows reuse the same two components, so both lists are emptied first; otherwise functions
    // of earlier rows would still be bound.
    frobber->CanFrobDelegates.functions.clear();
    target->CanBeFrobbedByDelegates.functions.clear();
    for (Veto v : c.frobberSide) frobber->CanFrobDelegates.functions.push(v);
    for (Veto v : c.targetSide) target->CanBeFrobbedByDelegates.functions.push(v);
    frobber->Update();
    EXPECT_EQ(frobber->FrobTarget, c.found ? thing->GetHandle() : NHandle());
  }
}

// The delegates are plain functions and can capture nothing, so the count and the last frobber's
// handle are kept in globals.
int gFrobbedBy = 0;
NHandle gFrobber;
void CountFrob(NEntity*, NHandle frobber) {
  ++gFrobbedBy;
  gFrobber = frobber;
}

TEST_F(Frob, AFrobRunsTheTargetsDelegatesThenItsEvent) {
  NFrobComponent* frobber = Frobber("right");
  EXPECT_FALSE(frobber->Frob()) << "no target";

  NEntity* thing = Thing(12, true, {Node("Frob", {}, {Event("OnFrobbed", {Say("frobbed")})})});
  // Behind the frobber while it faces right, so it comes into play only after the turn.
  NEntity* plain = Thing(-12, true);
  gFrobbedBy = 0;
  thing->GetComponent<NFrobComponent>()->FrobbedByDelegates += &CountFrob;
  plain->GetComponent<NFrobComponent>()->FrobbedByDelegates += &CountFrob;
  // The thing is already within reach, but Frob acts on the stored FrobTarget and does not search;
  // Update has to run before it.
  EXPECT_FALSE(frobber->Frob()) << "no search yet";
  EXPECT_EQ(gFrobbedBy, 0);

  frobber->Update();
  EXPECT_TRUE(frobber->Frob());
  EXPECT_EQ(gFrobbedBy, 1);
  EXPECT_EQ(gFrobber, frobber->Owner->GetHandle());
  ASSERT_EQ(dialog_test::Ran().size(), 1u);
  EXPECT_EQ(dialog_test::Ran()[0].word, "frobbed");
  // The event runs with the target's frob component as self, not its entity, while other is the
  // frobber's entity.
  EXPECT_EQ(dialog_test::Ran()[0].self, thing->GetComponent<NFrobComponent>()->GetHandle());
  EXPECT_EQ(dialog_test::Ran()[0].other, frobber->Owner->GetHandle());

  // A target without the event still has its delegates called.
  frobber->Owner->GetComponent<NFacingComponent>()->Facing = EFacing_Left;
  // Turning alone leaves the old target in place; the search must run again to swap it for the one
  // on the left.
  frobber->Update();
  ASSERT_EQ(frobber->FrobTarget, plain->GetHandle());
  EXPECT_TRUE(frobber->Frob());
  EXPECT_EQ(gFrobbedBy, 2);
  // Still the one record from the first frob, since the second target has no "OnFrobbed" to run.
  EXPECT_EQ(dialog_test::Ran().size(), 1u);
}

TEST_F(Frob, TheInteractionSeamSetsTheProbeUpSearchesAndFrobs) {
  NInteractionInterface* seam = NInteractionInterface::Instance;
  ASSERT_NE(seam, nullptr);
  // Built without the Frobber helper, which would already set the reach and the primitive that
  // SetUpFrob is to provide.
  NEntity* frobber = Make({Spatial(0, 0), Node("Facing", {{"Facing", "right"}}),
                           Node("Collision", {}, {BoxPrimitive("Body", 4, 4, {{"Default", "true"}}),
                                                  BoxPrimitive("Probe", 1, 1)}),
                           Node("Frob")});
  NEntity* thing = Thing(12, true, {Node("Frob", {}, {Event("OnFrobbed", {Say("frobbed")})})});
  // Out of the default reach of 1 and swept with no primitive until set up.
  seam->UpdateFrob(frobber);
  EXPECT_FALSE(seam->Frob(frobber));

  seam->SetUpFrob(frobber, 20.0f, NHashedString("Probe"), NFrobComponent::kDefaultFrobMask);
  NFrobComponent* frob = frobber->GetComponent<NFrobComponent>();
  EXPECT_EQ(frob->SweepDistance, 20.0f);
  EXPECT_EQ(frob->SweepPrimitive, NHashedString("Probe"));
  seam->UpdateFrob(frobber);
  EXPECT_EQ(frob->FrobTarget, thing->GetHandle());
  EXPECT_TRUE(seam->Frob(frobber));
  ASSERT_EQ(dialog_test::Ran().size(), 1u);
  EXPECT_EQ(dialog_test::Ran()[0].word, "frobbed");

  // A filter the target's primitive does not carry finds nothing.
  seam->SetUpFrob(frobber, 20.0f, NHashedString("Probe"), 1u << 20);
  // The search replaces the target found before with the empty handle, so the Frob that follows
  // has nothing to act on.
  seam->UpdateFrob(frobber);
  EXPECT_EQ(frob->FrobTarget, NHandle());
  EXPECT_FALSE(seam->Frob(frobber));
  // Whatever has no interaction component is left alone.
  NEntity* plain = Make({Spatial(40, 0)});
  seam->SetUpFrob(plain, 20.0f, NHashedString("Probe"), 0);
  seam->UpdateFrob(plain);
  EXPECT_FALSE(seam->Frob(plain));
}

TEST_F(Frob, ThePromptIsCentredOverTheTargetAndLoweredByItsOffset) {
  gameplay_test::FixedFont fixed;
  // The game keeps a bare pointer to a font that the local object owns, so it has to be cleared
  // before this test returns.
  game.defaultFont = fixed.font.get();
  NCamera camera(1.0f, 1.0f, 0.1f, 100.0f);
  camera.position = NVec3(40.0f, 24.0f, 0.0f);
  NFrobComponent* frobber = Frobber("right");
  frobber->Owner->AddComponent<NCameraComponent>()->camera = &camera;
  // The text of a control without inputs stays as set: 16 x 8 here.
  frobber->PromptText.text = NString("ab");

  struct Case {
    const char* offset;
    // The offset is added to y, and a greater y is lower on the screen: 116 + 8 = 124.
    float y;
  };
  // Anchor (128, 88) for a target where the camera is: x = 128 - 8, y = 88 - 4 + 32.
  const Case kCases[] = {{"0", 116.0f}, {"8", 124.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.offset);
    NEntity* thing = Thing(12, true, {Node("Frob", {{"Offset", c.offset}})});
    // The search goes by the physical position, 12 ahead, while the prompt follows the render
    // position. Moving only the latter onto the camera fixes the anchor without putting the thing
    // out of reach.
    thing->GetComponent<NSpatialComponent>()->Render_Curr.Position = camera.position;
    frobber->Update();
    ASSERT_EQ(frobber->FrobTarget, thing->GetHandle());
    // Empties the record first, so that the two entries counted below come from this Render alone.
    fixed.Take();
    frobber->Render();
    // The black shadow a pixel down and right, then the text.
    ASSERT_EQ(fixed.font->queue.size(), 2u);
    EXPECT_EQ(fixed.font->queue[0].colour.r, 0);
    EXPECT_EQ(fixed.font->queue[0].x, 121.0f);
    EXPECT_EQ(fixed.font->queue[0].y, c.y + 1.0f);
    // The queue held two entries, but Take reports only the text and leaves out its shadow.
    const std::vector<gameplay_test::Drawn> drawn = fixed.Take();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "ab");
    EXPECT_EQ(drawn[0].x, 120.0f);
    EXPECT_EQ(drawn[0].y, c.y);
    // Both rows put their thing at the same spot, and after the last row the search has to come up
    // empty.
    Destroy(thing);
  }

  // Nothing to draw over: no target, or no camera.
  frobber->Update();
  frobber->Render();
  EXPECT_TRUE(fixed.Take().empty());
  game.defaultFont = nullptr;
}

}  // namespace

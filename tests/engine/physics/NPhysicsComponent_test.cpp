// The physics component as data: constant sets and what they derive, the
// definition keys, inertia taps and the saved form.

#include "engine/physics/NPhysicsComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/physics/PlatformerSupport.h"

namespace {

using entity_test::Node;
using physics_test::Build;
using physics_test::Constants;
using physics_test::Physics;
using physics_test::PhysicsOf;
using physics_test::PhysicsTest;
using physics_test::Spatial;

const NUtilVector<NString> kNoStrings;

class PhysicsComponentTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    // WorldUp is global and outlives a test, so it is set before each one; the vertical signs
    // below count on up being negative y.
    NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
  }
};

// Builds a set in code, without a definition node. Heights go in jump order, first jump first, and
// the foot speed of 60 is what the derivation test expects back as both MOVEMENT_SPEED and
// WALLJUMP_VELOCITY. Fields left out here keep their defaults, so a row can change one of them and
// see its effect alone.
NPhysicsConstants Set(std::initializer_list<float> heights, float jumpTime) {
  NPhysicsConstants c;
  for (float h : heights) c.JumpHeights.push(h);
  c.JumpTime = jumpTime;
  c.FootSpeed = 60;
  return c;
}

TEST_F(PhysicsComponentTest, ANewComponentHoldsTheDefaultSetAndOneTapAtRest) {
  auto entity = Build({Spatial(0, 0), Physics({})});
  NPhysicsComponent* p = PhysicsOf(*entity);
  EXPECT_EQ(p->NUM_JUMPS, 0);
  EXPECT_EQ(p->TERMINAL_VELOCITY, 0);
  EXPECT_EQ(p->MOVEMENT_SPEED, 0);
  EXPECT_EQ(p->CANON_GRAV_DOWN, 0);
  EXPECT_EQ(p->SHORT_JUMP_SCALAR, 1);
  EXPECT_EQ(p->CANON_GRAV_FASTFALL_MULT, 1);
  EXPECT_EQ(p->MyConstants.MovementThreshold, -1);
  EXPECT_EQ(p->GroundNormal, NVec3(0, -1, 0));
  // Tap zero exists without an Inertia node, so RefInertia[0] can be used on a component that was
  // given no taps.
  ASSERT_EQ(p->RefInertia.count, 1u);
  EXPECT_EQ(p->RefInertia[0].Friction, 0);
  for (float period : p->GracePeriods) EXPECT_EQ(period, -1);
  EXPECT_EQ(p->MaxJumps, 1);
  EXPECT_EQ(p->JumpsRemaining, 1);
  EXPECT_FALSE(p->bReleasedJump);
  EXPECT_EQ(p->LiveSetName, gNullStr);
}

TEST_F(PhysicsComponentTest, MakingASetLiveDerivesTakeOffGravityAndTerminalVelocity) {
  struct Case {
    const char* name;
    NPhysicsConstants set;
    float up, gravity, shortGravity, terminal, sum, movingDelta, effects;
  };
  // u = 2h/T, g = 2h/T^2; terminal velocity u * sqrt(sum / h).
  const float u = 2 * 32 / 0.3f;
  // With h = 32 and T = 0.3, u is about 213.3 and g about 711.1. Jumps of 32 and 16 sum to 48, so
  // the terminal velocity is 213.3 * sqrt(48 / 32), about 261.3, which is the speed reached by
  // falling the summed height under g.
  const float g = 2 * 32 / (0.3f * 0.3f);
  Case kCases[] = {
      {"one jump", Set({32}, 0.3f), u, g, g, u, 32, 0, 0},
      {"two jumps", Set({32, 16}, 0.3f), u, g, g, u * std::sqrt(1.5f), 48, 0, 0},
      {"short jumps at half height", Set({32}, 0.3f), u, g, 2 * g, u, 32, 0, 0},
      {"no short jumps", Set({32}, 0.3f), u, g, 0, u, 32, 0, 0},
      {"legacy moving factor", Set({32}, 0.3f), u, g, g, u, 32, 16, 0},
      {"moving delta wins", Set({32}, 0.3f), u, g, g, u, 32, 8, 0},
      {"effects threshold", Set({32}, 0.3f), u, g, g, u, 32, 0, -0.5f * u},
      {"effects threshold negative", Set({32}, 0.3f), u, g, g, u, 32, 0, -0.5f * u},
      {"no jump time", Set({32}, 0), 0, 0, 0, 0, 32, 0, 0},
      {"no jumps", Set({}, 0.3f), 0, 0, 0, 0, 0, 0, 0},
  };
  // The indices follow the row order above, so a row inserted before these must shift them.
  // Reaching half the height from the same take-off speed needs twice the gravity, g / 0.5. A
  // scalar of 0 gives a short gravity of 0, not a division by zero.
  kCases[2].set.ShortJumpScalar = 0.5f;
  kCases[3].set.ShortJumpScalar = 0;
  // The older factor is turned into a height: 32 * (1.5 - 1) = 16. The next row gives both forms,
  // and the explicit delta of 8 is taken over the 16 from the factor.
  kCases[4].set.MovingJumpScalar_DEPREC = 1.5f;
  kCases[5].set.MovingJumpScalar_DEPREC = 1.5f;
  kCases[5].set.MovingJumpDelta = 8;
  // The threshold is a share of the take-off speed and is stored negative whichever sign it was
  // given: 0.5 and -0.5 both end as about -106.7.
  kCases[6].set.EffectsThreshold = 0.5f;
  kCases[7].set.EffectsThreshold = -0.5f;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto entity = Build({Spatial(0, 0), Physics({})});
    NPhysicsComponent* p = PhysicsOf(*entity);
    // Values of a jump under way that none of the rows would produce, so InitConstants cannot
    // overwrite one of them unnoticed.
    p->THIS_JUMP_UP = 99;
    p->JumpsRemaining = 0;
    p->GravityAlpha = 0.25f;
    p->InitConstants(c.set, false);
    EXPECT_NEAR(p->CANON_JUMP_UP, c.up, 1e-3f);
    EXPECT_NEAR(p->CANON_GRAV_DOWN, c.gravity, 1e-2f);
    EXPECT_NEAR(p->CANON_GRAV_DOWN_SHORT, c.shortGravity, 1e-2f);
    EXPECT_NEAR(p->TERMINAL_VELOCITY, c.terminal, 1e-3f);
    EXPECT_EQ(p->MULTI_JUMP_HEIGHT_SUM, c.sum);
    EXPECT_EQ(p->NUM_JUMPS, int(c.set.JumpHeights.count));
    EXPECT_EQ(p->CANON_MOVING_JUMP_DELTA, c.movingDelta);
    EXPECT_NEAR(p->EFFECTS_THRESHOLD, c.effects, 1e-3f);
    EXPECT_EQ(p->MOVEMENT_SPEED, 60);
    EXPECT_EQ(p->WALLJUMP_VELOCITY, 60);
    // Only the default set, when asked, and never the jump in progress.
    EXPECT_EQ(p->DefConstants.JumpHeights.count, 0u);
    EXPECT_EQ(p->THIS_JUMP_UP, 99);
    EXPECT_EQ(p->JumpsRemaining, 0);
    EXPECT_EQ(p->GravityAlpha, 0.25f);
  }
}

TEST_F(PhysicsComponentTest, ConstantsNodesBuildNamedSetsAndMakeTheChosenOneLive) {
  // Unnamed and not marked: its null name is the live name, so it goes live.
  {
    auto entity = Build({Spatial(0, 0), Physics({Constants({{"FootSpeed", "40"}}, {20})})});
    NPhysicsComponent* p = PhysicsOf(*entity);
    EXPECT_EQ(p->MOVEMENT_SPEED, 40);
    EXPECT_EQ(p->DefConstants.FootSpeed, 40);
    EXPECT_EQ(p->NamedSets.size(), 1u);
  }
  // Two marked sets: the later wins, both are kept.
  {
    auto entity = Build(
        {Spatial(0, 0), Physics({Constants({{"Name", "Stroll"}, {"Default", "true"}, {"FootSpeed", "40"}}),
                                 Constants({{"Name", "Run"}, {"Default", "yes"}, {"FootSpeed", "90"}}),
                                 Constants({{"Name", "Swim"}, {"FootSpeed", "10"}})})});
    NPhysicsComponent* p = PhysicsOf(*entity);
    // Hashed names compare without regard to case: "Run" in the definition equals "run" here, and
    // "SWIM" below finds the set declared as "Swim".
    EXPECT_EQ(p->LiveSetName, NHashedString("run"));
    EXPECT_EQ(p->MOVEMENT_SPEED, 90);
    EXPECT_EQ(p->DefConstants.FootSpeed, 90);
    EXPECT_EQ(p->NamedSets.size(), 3u);
    p->InitNamedConstantsSet(NHashedString("SWIM"), false);
    EXPECT_EQ(p->MOVEMENT_SPEED, 10);
    EXPECT_EQ(p->DefConstants.FootSpeed, 90);
    // A name no definition declared: a new default set, and the body stops.
    p->InitNamedConstantsSet(NHashedString("Fly"), false);
    EXPECT_EQ(p->MOVEMENT_SPEED, 0);
    EXPECT_EQ(p->NamedSets.size(), 4u);
    EXPECT_EQ(p->LiveSetName, NHashedString("Fly"));
  }
  // A later node of the same name adds heights, unless it clears them first.
  for (bool clear : {false, true}) {
    SCOPED_TRACE(clear ? "cleared" : "appended");
    NDefFileNode second = Constants({{"Name", "Stroll"}, {"JumpTime", "0.5"}}, {8});
    // ClearJumps drops the heights that earlier nodes gave, not those of its own node: 32 and 16
    // go and 8 stays. Without it the list becomes 32, 16, 8.
    if (clear) second.AddChild(Node("ClearJumps"));
    auto entity =
        Build({Spatial(0, 0),
               Physics({Constants({{"Name", "Stroll"}, {"Default", "true"}, {"FootSpeed", "40"}}, {32, 16}),
                        second})});
    NPhysicsComponent* p = PhysicsOf(*entity);
    const NPhysicsConstants& set = p->NamedSets[NHashedString("Stroll")];
    ASSERT_EQ(set.JumpHeights.count, clear ? 1u : 3u);
    EXPECT_EQ(set.JumpHeights[set.JumpHeights.count - 1], 8);
    // The second node gives no FootSpeed, so the 40 comes from the first one. A later node edits
    // the stored set and changes just the keys it carries.
    EXPECT_EQ(set.FootSpeed, 40);
    EXPECT_EQ(set.JumpTime, 0.5f);
    // The set is live by name, so the second node made it live again.
    EXPECT_EQ(p->NUM_JUMPS, clear ? 1 : 3);
  }
}

TEST_F(PhysicsComponentTest, KeysOfASetReachTheirFieldsAndNegativeFrictionSwitchesTheModelOff) {
  auto entity = Build({Spatial(0, 0), Physics({Constants({{"FootSpeed", "1"},
                                                          {"JumpTime", "2"},
                                                          {"ShortJumpScalar", "3"},
                                                          {"EffectsThreshold", "4"},
                                                          {"MovingJumpScalar", "5"},
                                                          {"MovingJumpDelta", "6"},
                                                          {"FastFallGravMult", "7"},
                                                          {"MovementThreshold", "8"},
                                                          {"GroundFriction", "-1"},
                                                          {"AirFriction", "0"}})})});
  const NPhysicsConstants& c = PhysicsOf(*entity)->MyConstants;
  EXPECT_EQ(c.FootSpeed, 1);
  EXPECT_EQ(c.JumpTime, 2);
  EXPECT_EQ(c.ShortJumpScalar, 3);
  EXPECT_EQ(c.EffectsThreshold, 4);
  EXPECT_EQ(c.MovingJumpScalar_DEPREC, 5);
  EXPECT_EQ(c.MovingJumpDelta, 6);
  EXPECT_EQ(c.FastFallGravMult, 7);
  EXPECT_EQ(c.MovementThreshold, 8);
  // A negative friction clears the flag although the value -1 is kept, while 0 is a real friction
  // and leaves the flag set. The flag, not the value, tells whether a set has friction.
  EXPECT_FALSE(c.bHasGroundFriction);
  EXPECT_EQ(c.GroundFriction, -1);
  EXPECT_TRUE(c.bHasAirFriction);
  EXPECT_EQ(c.AirFriction, 0);
}

TEST_F(PhysicsComponentTest, InertiaTapsRiseInEqualRatiosOrStayAtTapZero) {
  struct Case {
    const char* name;
    float min, max;
    int taps;
    std::vector<float> frictions;
  };
  // Tap zero has friction 0, and the requested taps follow it from minimum to maximum by a
  // constant ratio. For 2, 8 and three taps the ratio is sqrt(8 / 2) = 2, giving 2, 4, 8. A single
  // tap leaves no step to take a ratio over, and a zero minimum or a maximum below it gives no
  // rising series, so tap zero stays alone.
  const Case kCases[] = {
      {"three taps", 2, 8, 3, {0, 2, 4, 8}},
      {"one tap", 2, 8, 1, {0}},
      {"no minimum", 0, 8, 3, {0}},
      {"maximum below minimum", 8, 2, 3, {0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NPhysicsComponent p;
    p.InitRefInertia(c.min, c.max, c.taps);
    ASSERT_EQ(p.RefInertia.count, c.frictions.size());
    for (unsigned i = 0; i < p.RefInertia.count; ++i) {
      EXPECT_NEAR(p.RefInertia[i].Friction, c.frictions[i], 1e-4f) << i;
      EXPECT_EQ(p.RefInertia[i].Move, NVec3());
    }
  }

  // From the definition only with all three keys; a huge count is held.
  auto partial =
      Build({Spatial(0, 0), Physics({Node("Inertia", {{"MinFriction", "2"}, {"MaxFriction", "8"}})})});
  EXPECT_EQ(PhysicsOf(*partial)->RefInertia.count, 1u);
  auto huge = Build(
      {Spatial(0, 0),
       Physics({Node("Inertia", {{"MinFriction", "2"}, {"MaxFriction", "8"}, {"NumTaps", "2147483647"}})})});
  const NUtilVector<NReferenceInertia>& taps = PhysicsOf(*huge)->RefInertia;
  // The extra one is tap zero, which the cap does not count. The last tap still reaches the
  // maximum of 8, so the ratio has to come from the held count; worked out from the requested
  // count it would be almost 1 and the taps would stay near 2.
  ASSERT_EQ(taps.count, unsigned(NPhysicsComponent::kMaxInertiaTaps) + 1);
  EXPECT_NEAR(taps[taps.count - 1].Friction, 8, 1e-3f);
}

TEST_F(PhysicsComponentTest, BounceAndSuppressionKeysSetTheirFields) {
  auto entity =
      Build({Spatial(0, 0),
             Physics({Node("Bounce", {{"Remaining", "-1"}, {"Dampening", "0.5"}, {"Threshold", "12"}})},
                     {{"SuppressPhysics", "false"}, {"Suppress", "on"}, {"SuppressTerminal", "1"}})});
  NPhysicsComponent* p = PhysicsOf(*entity);
  EXPECT_EQ(p->BouncesRemaining, -1);
  EXPECT_EQ(p->BounceDampening, 0.5f);
  EXPECT_EQ(p->BounceThreshold, 12);
  // SuppressPhysics and Suppress feed the same flag. The first says false and the second says on,
  // and the flag ends up set.
  EXPECT_TRUE(p->bSuppressPhysics);
  EXPECT_TRUE(p->bSuppressTerminalVelocity);
  // The save keys double as definition keys.
  auto walker = Build({Spatial(0, 0), Physics({}, {},
                                              {{"MaxJumps", "2"},
                                               {"bCanWallJump", "true"},
                                               {"bStickyWalking", "true"},
                                               {"StickyWalkingScalar", "3"}})});
  EXPECT_EQ(PhysicsOf(*walker)->MaxJumps, 2);
  EXPECT_TRUE(PhysicsOf(*walker)->bCanWallJump);
  EXPECT_TRUE(PhysicsOf(*walker)->bStickyWalking);
  EXPECT_EQ(PhysicsOf(*walker)->StickyWalkingScalar, 3);
}

TEST_F(PhysicsComponentTest, SaveDataKeepsEveryValueExactlyUnderItsKey) {
  auto entity = Build(
      {Spatial(0, 0),
       Physics({Constants({{"Name", "Stroll"}, {"Default", "true"}, {"FootSpeed", "60"}, {"JumpTime", "0.3"}},
                          {32, 16})})});
  NPhysicsComponent* p = PhysicsOf(*entity);
  // A null height array with a count of 0 leaves the live set without jumps, while the default set
  // keeps 32 and 16 from the definition. The two sets now differ, so a save that mixed them up
  // would fail below.
  p->InitConstants_DEPREC(45, nullptr, 0, 0.25f, 0.5f, 0.1f);
  p->GroundNormal = NVec3(0.6f, -0.8f, 0);
  p->bGrounded = true;
  p->THIS_JUMP_START_TIME = 12.5f;
  p->JumpsRemaining = -3;
  NDefFileNode saved;
  NUtilVector<NString> strings;
  p->CollateSerialData(saved, strings);
  const NDefFileNode& ez = saved.GetChildByName(NHashedString("EZNode"));
  ASSERT_FALSE(ez.Null);
  struct Case {
    const char* key;
    const char* text;
  };
  // Floats are written with nine significant digits, enough to bring a 32-bit float back bit for
  // bit: 0.1f becomes 0.100000001. With fewer digits a value could drift on its way through a save
  // and a load. JumpsRemaining is written as -3, without being clamped to zero.
  const Case kCases[] = {
      {"MyConstants.FootSpeed", "45"},
      {"MyConstants.JumpTime", "0.25"},
      {"MyConstants.EffectsThreshold", "0.100000001"},
      {"MyConstants.JumpHeights.size", "0"},
      {"DefConstants.JumpTime", "0.300000012"},
      {"DefConstants.JumpHeights.size", "2"},
      {"DefConstants.JumpHeights[0]", "32"},
      {"DefConstants.JumpHeights[1]", "16"},
      {"DefConstants.bHasAirFriction", "false"},
      {"GroundNormal", "0.600000024 -0.800000012 0"},
      {"bGrounded", "true"},
      {"JumpsRemaining", "-3"},
      {"THIS_JUMP_START_TIME", "12.5"},
      {"CANON_GRAV_DOWN", "0"},
      {"LiveSetName", "Stroll"},
      {"BounceDampening", "1"},
      {"bSkipInitialGrounding", "false"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    const NString* text = ez.Keys(NHashedString(c.key));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->text, c.text);
  }
  // Not saved: the grace periods, the taps and the named sets.
  EXPECT_EQ(ez.Keys(NHashedString("GracePeriods")), nullptr);
  EXPECT_EQ(ez.Keys(NHashedString("MyConstants.JumpHeights[0]")), nullptr);

  // Loaded over the same definition, every saved value comes back as it
  // was, the derived ones too, without being worked out again.
  auto loaded = Build(
      {Spatial(0, 0),
       Physics({Constants({{"Name", "Stroll"}, {"Default", "true"}, {"FootSpeed", "60"}, {"JumpTime", "0.3"}},
                          {32, 16})})});
  NPhysicsComponent* q = PhysicsOf(*loaded);
  // The definition derives a real gravity here, while the saved one is 0 because its live set has
  // no jumps. The final check for 0 passes only if the load overwrites this value and nothing
  // derives it again.
  EXPECT_NE(q->CANON_GRAV_DOWN, 0);
  q->ApplyDefinitionData(saved, strings, true);
  NDefFileNode again;
  q->CollateSerialData(again, strings);
  const NDefFileNode& ez2 = again.GetChildByName(NHashedString("EZNode"));
  // Equal counts, together with finding each key of the first save in the second, show that both
  // saves hold the same keys.
  EXPECT_EQ(ez2.Keys.size(), ez.Keys.size());
  for (const auto& key : ez.Keys) {
    const NString* text = ez2.Keys(key.key);
    ASSERT_NE(text, nullptr) << key.key.getString();
    EXPECT_STREQ(text->text, key.value.text) << key.key.getString();
  }
  EXPECT_EQ(q->CANON_GRAV_DOWN, 0);
  EXPECT_EQ(q->MyConstants.JumpHeights.count, 0u);
  EXPECT_EQ(q->DefConstants.JumpHeights.count, 2u);
}

TEST_F(PhysicsComponentTest, SavedListSizesAreHeldToWhatTheListsMayHold) {
  struct Case {
    const char* size;
    unsigned expected;
  };
  // The list starts as {32} and the node gives element 1 as 24, so a size of 3 yields 32, 24, 0. A
  // negative size or one that is not a number counts as 0, and a huge one is held to
  // kMaxJumpHeights, so a damaged save cannot ask for a billion elements.
  const Case kCases[] = {
      {"3", 3}, {"0", 0}, {"-5", 0}, {"1000000000", NPhysicsComponent::kMaxJumpHeights}, {"x", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.size);
    auto entity =
        Build({Spatial(0, 0), Physics({Constants({{"FootSpeed", "60"}, {"JumpTime", "0.3"}}, {32})})});
    NPhysicsComponent* p = PhysicsOf(*entity);
    NDefFileNode saved = Node(
        "Physics", {},
        {Node("EZNode", {{"DefConstants.JumpHeights.size", c.size}, {"DefConstants.JumpHeights[1]", "24"}})});
    p->ApplyDefinitionData(saved, kNoStrings, true);
    ASSERT_EQ(p->DefConstants.JumpHeights.count, c.expected);
    // Elements without a key of their own are 0; those with one are read.
    if (c.expected >= 3) {
      EXPECT_EQ(p->DefConstants.JumpHeights[0], 32);
      EXPECT_EQ(p->DefConstants.JumpHeights[1], 24);
      EXPECT_EQ(p->DefConstants.JumpHeights[2], 0);
    }
    EXPECT_EQ(p->MyConstants.JumpHeights.count, 1u);
  }

  // A saved jump count beyond the list reads nothing past it.
  auto entity =
      Build({Spatial(0, 0), Physics({Constants({{"FootSpeed", "60"}, {"JumpTime", "0.3"}}, {32})})});
  NPhysicsComponent* p = PhysicsOf(*entity);
  p->ApplyDefinitionData(Node("Physics", {}, {Node("EZNode", {{"NUM_JUMPS", "50"}, {"THIS_JUMP_UP", "7"}})}),
                         kNoStrings, true);
  // Index 10 lies within the loaded NUM_JUMPS of 50 but past the single height, so the length of
  // the list has to be the bound. THIS_JUMP_UP keeps the loaded 7. Index 0 is still valid and
  // gives 2 * 32 / 0.3, about 213.3.
  p->InitJumpConstants(10);
  EXPECT_EQ(p->THIS_JUMP_UP, 7);
  p->InitJumpConstants(0);
  EXPECT_NEAR(p->THIS_JUMP_UP, 2 * 32 / 0.3f, 1e-3f);
}

}  // namespace

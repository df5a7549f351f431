// The physics component as a whole: constant sets and their derived values,
// inertia taps, definition data and save data. The step is in
// NPhysicsStep.cpp, contacts, jumps and grounding in NPhysicsContacts.cpp.

#include "engine/physics/NPhysicsComponent.h"

#include <cmath>
#include <cstdio>
#include <type_traits>

#include "engine/physics/NPhysicsGlobals.h"

namespace {

// Every field of a set with its key, in save order.
template <typename Visit>
void VisitConstants(NPhysicsConstants& c, Visit&& visit) {
  // These names become part of the save keys, so renaming one stops older saves from matching it.
  // The definition key for MovingJumpScalar_DEPREC is spelled differently, without the suffix.
  visit("FootSpeed", c.FootSpeed);
  visit("JumpTime", c.JumpTime);
  visit("ShortJumpScalar", c.ShortJumpScalar);
  visit("EffectsThreshold", c.EffectsThreshold);
  visit("MovingJumpScalar_DEPREC", c.MovingJumpScalar_DEPREC);
  visit("MovingJumpDelta", c.MovingJumpDelta);
  visit("FastFallGravMult", c.FastFallGravMult);
  visit("bHasGroundFriction", c.bHasGroundFriction);
  visit("GroundFriction", c.GroundFriction);
  visit("bHasAirFriction", c.bHasAirFriction);
  visit("AirFriction", c.AirFriction);
  visit("MovementThreshold", c.MovementThreshold);
  visit("JumpHeights", c.JumpHeights);
}

// Joins the three parts before hashing: "MyConstants.", "JumpHeights" and "[0]" give
// "MyConstants.JumpHeights[0]". The buffer holds 95 characters and snprintf cuts off the rest, so
// names that differ only after that point would share a key.
NHashedString Key(const char* prefix, const char* name, const char* suffix = "") {
  char text[96];
  std::snprintf(text, sizeof text, "%s%s%s", prefix, name, suffix);
  return NHashedString(text);
}

// decltype(field) in the visitors is a reference type; decay strips the reference, without which
// the comparison would never match.
template <typename T>
constexpr bool kIsHeightList = std::is_same_v<std::decay_t<T>, NUtilVector<float>>;

}  // namespace

// Loading and saving both walk this one list, so a field added here is handled by both under the
// same key. The visitor must accept each field type in the list, including the height lists inside
// the constant sets.
template <typename Visit>
void NPhysicsComponent::VisitSavedFields(Visit&& visit) {
  visit("", "BouncesRemaining", BouncesRemaining);
  visit("", "BounceDampening", BounceDampening);
  visit("", "BounceThreshold", BounceThreshold);
  // The inner lambda adds the prefix that keeps the live set's keys apart from those of the
  // default set, since both use the same field names.
  VisitConstants(MyConstants, [&](const char* name, auto& field) { visit("MyConstants.", name, field); });
  VisitConstants(DefConstants, [&](const char* name, auto& field) { visit("DefConstants.", name, field); });
  visit("", "bGrounded", bGrounded);
  visit("", "bOldGrounded", bOldGrounded);
  visit("", "bSliding", bSliding);
  visit("", "GroundNormal", GroundNormal);
  visit("", "bWallHugging", bWallHugging);
  visit("", "bOldWallHugging", bOldWallHugging);
  visit("", "WallHugNormal", WallHugNormal);
  visit("", "DownJumpTime", DownJumpTime);
  visit("", "WallGripTimer", WallGripTimer);
  visit("", "MaxJumps", MaxJumps);
  visit("", "JumpsRemaining", JumpsRemaining);
  visit("", "GravityAlpha", GravityAlpha);
  visit("", "bCanWallJump", bCanWallJump);
  visit("", "bCanDownJump", bCanDownJump);
  visit("", "NUM_JUMPS", NUM_JUMPS);
  visit("", "TERMINAL_VELOCITY", TERMINAL_VELOCITY);
  visit("", "MOVEMENT_SPEED", MOVEMENT_SPEED);
  visit("", "THIS_JUMP_HEIGHT", THIS_JUMP_HEIGHT);
  visit("", "THIS_JUMP_UP", THIS_JUMP_UP);
  visit("", "THIS_JUMP_HEIGHT_SHORT", THIS_JUMP_HEIGHT_SHORT);
  visit("", "THIS_JUMP_START_HEIGHT", THIS_JUMP_START_HEIGHT);
  visit("", "THIS_JUMP_START_TIME", THIS_JUMP_START_TIME);
  visit("", "LATERAL_SPEED", LATERAL_SPEED);
  visit("", "bReleasedJump", bReleasedJump);
  visit("", "WallJumpNormal", WallJumpNormal);
  visit("", "WallJumpForceTime", WallJumpForceTime);
  visit("", "bDoGraceJumpNextTick", bDoGraceJumpNextTick);
  visit("", "MULTI_JUMP_HEIGHT_SUM", MULTI_JUMP_HEIGHT_SUM);
  visit("", "SHORT_JUMP_SCALAR", SHORT_JUMP_SCALAR);
  visit("", "CANON_JUMP_TIME", CANON_JUMP_TIME);
  visit("", "CANON_JUMP_HEIGHT", CANON_JUMP_HEIGHT);
  visit("", "CANON_JUMP_UP", CANON_JUMP_UP);
  visit("", "CANON_GRAV_DOWN", CANON_GRAV_DOWN);
  visit("", "CANON_GRAV_DOWN_SHORT", CANON_GRAV_DOWN_SHORT);
  visit("", "CANON_MOVING_JUMP_DELTA", CANON_MOVING_JUMP_DELTA);
  visit("", "CANON_GRAV_FASTFALL_MULT", CANON_GRAV_FASTFALL_MULT);
  visit("", "bEffectsReady_Land", bEffectsReady_Land);
  visit("", "bEffectsReady_Slide", bEffectsReady_Slide);
  visit("", "EFFECTS_THRESHOLD", EFFECTS_THRESHOLD);
  visit("", "WALLJUMP_VELOCITY", WALLJUMP_VELOCITY);
  visit("", "WALLJUMP_FORCE_DURATION", WALLJUMP_FORCE_DURATION);
  visit("", "bStickyWalking", bStickyWalking);
  visit("", "StickyWalkingScalar", StickyWalkingScalar);
  visit("", "bIgnoreStickyWalkingThisTick", bIgnoreStickyWalkingThisTick);
  visit("", "bPhysicsDisabled", bPhysicsDisabled);
  visit("", "bLastPhysicsDisabled", bLastPhysicsDisabled);
  visit("", "bAllowRejump", bAllowRejump);
  visit("", "bEffHasGroundFriction", bEffHasGroundFriction);
  visit("", "EffGroundFriction", EffGroundFriction);
  visit("", "bSuppressPhysics", bSuppressPhysics);
  visit("", "bSuppressTerminalVelocity", bSuppressTerminalVelocity);
  visit("", "bSkipInitialGrounding", bSkipInitialGrounding);
  visit("", "LiveSetName", LiveSetName);
}

// InitConstants fills the derived values from an empty set, so none of them depends on a
// definition being applied. The zero arguments make InitRefInertia stop after pushing tap 0.
NPhysicsComponent::NPhysicsComponent() : GroundNormal(NPhysicsGlobals::WorldUp) {
  InitConstants(NPhysicsConstants(), true);
  InitRefInertia(0.0f, 0.0f, 0);
}

NPhysicsComponent::~NPhysicsComponent() = default;

void NPhysicsComponent::OnSetOwner() { InitJumpConstants(0); }

void NPhysicsComponent::InitConstants(NPhysicsConstants const& constants, bool alsoDefault) {
  // A copy first: constants may be one of the two sets assigned here.
  const NPhysicsConstants c = constants;
  // The first height alone fixes take-off speed and gravity. A set without jumps counts as height
  // 0, which leaves speed, gravity and terminal velocity at 0.
  const float h = c.JumpHeights.count > 0 ? c.JumpHeights[0] : 0.0f;
  const float T = c.JumpTime;
  const float s = c.ShortJumpScalar;
  MyConstants = c;
  if (alsoDefault) DefConstants = c;

  NUM_JUMPS = int32_t(c.JumpHeights.count);
  // The sum feeds the terminal velocity below. With heights 100 and 44 and a take-off speed of
  // 400, it is 400 * sqrt(144 / 100) = 480.
  MULTI_JUMP_HEIGHT_SUM = 0.0f;
  for (float height : c.JumpHeights) MULTI_JUMP_HEIGHT_SUM += height;

  SHORT_JUMP_SCALAR = s;
  CANON_JUMP_TIME = T;
  MOVEMENT_SPEED = c.FootSpeed;
  CANON_JUMP_HEIGHT = h;
  // A jump of height h under constant gravity g from take-off speed u peaks
  // after T when u = 2h/T and g = 2h/T^2.
  if (T > 0.0f) {
    // For h = 100 and T = 0.5 the take-off speed is 400 and gravity 800: the speed is used up
    // after 400 / 800 = 0.5 seconds, at height 400 * 400 / (2 * 800) = 100.
    CANON_JUMP_UP = 2.0f * h / T;
    CANON_GRAV_DOWN = 2.0f * h / (T * T);
  } else {
    CANON_JUMP_UP = CANON_GRAV_DOWN = 0.0f;
  }
  // At the same take-off speed, height is inversely proportional to gravity, so dividing by s
  // scales the height by s. With gravity 800 and s = 0.5 the result is 1600, and a jump of 100
  // peaks at 50. A scalar of 0 or less gives 0 instead of a division by zero.
  CANON_GRAV_DOWN_SHORT = s > 0.0f ? CANON_GRAV_DOWN / s : 0.0f;
  // The speed reached by falling the sum of all jump heights.
  TERMINAL_VELOCITY = h > 0.0f ? CANON_JUMP_UP * std::sqrt(MULTI_JUMP_HEIGHT_SUM / h) : 0.0f;
  WALLJUMP_VELOCITY = c.FootSpeed;
  WALLJUMP_FORCE_DURATION = 0.4f;
  // The absolute value makes the sign in the definition irrelevant: 0.5 and -0.5 at a take-off
  // speed of 400 both give -200.
  EFFECTS_THRESHOLD = -std::fabs(c.EffectsThreshold) * CANON_JUMP_UP;
  CANON_MOVING_JUMP_DELTA = c.MovingJumpDelta;
  CANON_GRAV_FASTFALL_MULT = c.FastFallGravMult;
  // The older factor turned into a height; a value that is not a number
  // counts as small in the first test and not large in the second.
  const bool deltaSmall = !(std::fabs(c.MovingJumpDelta) >= 0.0001f);
  const bool scalarSet = std::fabs(1.0f - c.MovingJumpScalar_DEPREC) > 0.0001f;
  // A factor of 1.2 on a first jump of 100 becomes a delta of 20. A factor below 1 gives a
  // negative delta, which takes height away.
  if (deltaSmall && scalarSet) CANON_MOVING_JUMP_DELTA = (c.MovingJumpScalar_DEPREC - 1.0f) * h;
}

// The name is recorded before the set is derived, so a later definition node for the same name
// updates the live values as well as the stored set.
void NPhysicsComponent::InitNamedConstantsSet(NHashedString name, bool alsoDefault) {
  LiveSetName = name;
  InitConstants(NamedSets[name], alsoDefault);
}

// A null heights pointer gives a set without jumps, whatever count says. Neither DefConstants nor
// LiveSetName changes, so the named set last made live still counts as live when definitions are
// applied.
void NPhysicsComponent::InitConstants_DEPREC(float footSpeed, float* heights, int count, float jumpTime,
                                             float shortJumpScalar, float effectsThreshold) {
  NPhysicsConstants c;
  c.FootSpeed = footSpeed;
  for (int i = 0; heights && i < count; ++i) c.JumpHeights.push(heights[i]);
  c.JumpTime = jumpTime;
  c.ShortJumpScalar = shortJumpScalar;
  c.EffectsThreshold = effectsThreshold;
  InitConstants(c, false);
}

// Rebuilding the list discards the motion already filtered into the old taps. Tap 0 is pushed
// before the arguments are checked, so the list is never empty afterwards.
void NPhysicsComponent::InitRefInertia(float minFriction, float maxFriction, int numTaps) {
  RefInertia.clear();
  RefInertia.push(NReferenceInertia());
  // The negated comparisons also turn away values that are not numbers. Requiring more than one
  // tap keeps the exponent below from dividing by zero.
  if (!(minFriction > 0.0f) || numTaps <= 1 || !(maxFriction > minFriction)) return;
  // Capping before the ratio is worked out lets the reduced number of taps still span the whole
  // friction range.
  if (numTaps > kMaxInertiaTaps) numTaps = kMaxInertiaTaps;
  // There are numTaps - 1 steps between the first and last tap. From 1 to 8 with 4 taps, q is the
  // cube root of 8, so the taps lie at 1, 2, 4 and 8.
  const float q = float(std::pow(double(maxFriction / minFriction), 1.0 / double(numTaps - 1)));
  float friction = minFriction;
  for (int i = 0; i < numTaps; ++i) {
    NReferenceInertia tap;
    tap.Friction = friction;
    RefInertia.push(tap);
    friction *= q;
  }
}

// The order matters: making a set live overwrites the derived values, so the save keys are read
// last and have the final word. Named sets outlast the call, which lets a later definition change
// just some keys of an earlier one.
void NPhysicsComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                            bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);

  static const NHashedString constantsName("Constants");
  static const NHashedString nameKey("Name");
  static const NHashedString defaultKey("Default");
  static const NHashedString clearJumpsName("ClearJumps");
  static const NHashedString jumpName("Jump");
  static const NHashedString heightKey("Height");
  for (NDefFileNodeIterator it = node.IterBegin(constantsName); it(); it.Advance()) {
    const NDefFileNode& constants = it.Get();
    if (constants.Null) continue;
    const NString* nameText = constants.Keys(nameKey);
    // Nodes without a Name all share the one set stored under gNullStr.
    const NHashedString name = nameText ? nameText->GetHashed(false) : gNullStr;
    // A later node of the same name changes the same set.
    NPhysicsConstants& set = NamedSets[name];
    // Clearing has to come before the jumps are read. A set holding 100 that meets a node with a
    // jump of 80 ends as 100, 80; with ClearJumps it ends as 80 alone.
    if (!constants.GetChildByName(clearJumpsName).Null) set.JumpHeights.clear();
    for (NDefFileNodeIterator jump = constants.IterBegin(jumpName); jump(); jump.Advance())
      if (const NString* height = jump.Get().Keys(heightKey)) set.JumpHeights.push(height->GetFloat());

    // Pairs each key with a member pointer, so one loop can fill any of these fields. A key that
    // is absent leaves the value from an earlier node, or the field's default.
    struct FloatKey {
      const char* key;
      float NPhysicsConstants::*field;
    };
    static const FloatKey kFloatKeys[] = {{"FootSpeed", &NPhysicsConstants::FootSpeed},
                                          {"JumpTime", &NPhysicsConstants::JumpTime},
                                          {"ShortJumpScalar", &NPhysicsConstants::ShortJumpScalar},
                                          {"EffectsThreshold", &NPhysicsConstants::EffectsThreshold},
                                          {"MovingJumpScalar", &NPhysicsConstants::MovingJumpScalar_DEPREC},
                                          {"MovingJumpDelta", &NPhysicsConstants::MovingJumpDelta},
                                          {"FastFallGravMult", &NPhysicsConstants::FastFallGravMult},
                                          {"MovementThreshold", &NPhysicsConstants::MovementThreshold}};
    for (const FloatKey& k : kFloatKeys)
      if (const NString* text = constants.Keys(NHashedString(k.key))) set.*k.field = text->GetFloat();
    static const NHashedString groundFrictionKey("GroundFriction");
    static const NHashedString airFrictionKey("AirFriction");
    // A negative friction switches that friction model off.
    if (const NString* text = constants.Keys(groundFrictionKey)) {
      // The number is stored even when negative; only the flag tells whether it applies. A
      // friction of 0 keeps the model on, while -1 turns it off.
      set.GroundFriction = text->GetFloat();
      set.bHasGroundFriction = set.GroundFriction >= 0.0f;
    }
    if (const NString* text = constants.Keys(airFrictionKey)) {
      set.AirFriction = text->GetFloat();
      set.bHasAirFriction = set.AirFriction >= 0.0f;
    }

    const NString* isDefault = constants.Keys(defaultKey);
    // A node goes live when it is marked as default or when it changes the set already live, whose
    // derived values would otherwise be stale. If several nodes are marked, each takes over from
    // the one before, so the last wins. Other sets are only stored, for InitNamedConstantsSet.
    if ((isDefault && isDefault->GetBool()) || name == LiveSetName) {
      LiveSetName = name;
      InitConstants(set, true);
    }
  }

  static const NHashedString inertiaName("Inertia");
  static const NHashedString minFrictionKey("MinFriction");
  static const NHashedString maxFrictionKey("MaxFriction");
  static const NHashedString numTapsKey("NumTaps");
  const NDefFileNode& inertia = node.GetChildByName(inertiaName);
  // The taps are rebuilt only when all three keys are present; a partial Inertia node leaves them
  // alone. The Bounce keys further down each work on their own.
  const NString* minFriction = inertia.Keys(minFrictionKey);
  const NString* maxFriction = inertia.Keys(maxFrictionKey);
  const NString* numTaps = inertia.Keys(numTapsKey);
  if (minFriction && maxFriction && numTaps)
    InitRefInertia(minFriction->GetFloat(), maxFriction->GetFloat(), numTaps->GetInt());

  static const NHashedString bounceName("Bounce");
  static const NHashedString remainingKey("Remaining");
  static const NHashedString dampeningKey("Dampening");
  static const NHashedString thresholdKey("Threshold");
  const NDefFileNode& bounce = node.GetChildByName(bounceName);
  if (const NString* text = bounce.Keys(remainingKey)) BouncesRemaining = text->GetInt();
  if (const NString* text = bounce.Keys(dampeningKey)) BounceDampening = text->GetFloat();
  if (const NString* text = bounce.Keys(thresholdKey)) BounceThreshold = text->GetFloat();

  static const NHashedString suppressPhysicsKey("SuppressPhysics");
  static const NHashedString suppressKey("Suppress");
  static const NHashedString suppressTerminalKey("SuppressTerminal");
  if (const NString* text = node.Keys(suppressPhysicsKey)) bSuppressPhysics = text->GetBool();
  // Both keys write the same flag, so Suppress wins over SuppressPhysics when a node has both.
  if (const NString* text = node.Keys(suppressKey)) bSuppressPhysics = text->GetBool();
  if (const NString* text = node.Keys(suppressTerminalKey)) bSuppressTerminalVelocity = text->GetBool();

  // The save keys; derived values are taken as saved, not worked out again.
  VisitSavedFields([&](const char* prefix, const char* name, auto& field) {
    // The choice must be made at compile time, because a plain float or bool field has no count or
    // setSize and the list branch would not compile for it.
    if constexpr (kIsHeightList<decltype(field)>) {
      int size = int(field.count);
      if (DoEZLoad(node, Key(prefix, name, ".size"), size)) {
        // The limits must come before the cast to unsigned: a saved -1 would otherwise turn into a
        // request for 4294967295 entries.
        if (size < 0) size = 0;
        if (size > kMaxJumpHeights) size = kMaxJumpHeights;
        // Entries gained by growing are zeroed before they are loaded, so an index key absent from
        // the save gives height 0. When the list shrinks or keeps its size, this loop does not
        // run.
        const unsigned old = field.count;
        field.setSize(unsigned(size));
        for (unsigned i = old; i < field.count; ++i) field[i] = 0.0f;
        for (unsigned i = 0; i < field.count; ++i) {
          char index[24];
          std::snprintf(index, sizeof index, "[%u]", i);
          DoEZLoad(node, Key(prefix, name, index), field[i]);
        }
      }
    } else {
      DoEZLoad(node, Key(prefix, name), field);
    }
  });
}

NHashedString NPhysicsComponent::GetSerialDataTag() {
  static const NHashedString tag("Physics");
  return tag;
}

void NPhysicsComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  // Walks the same fields as loading and builds each key from the same parts, so the two branches
  // here must stay in step with those in ApplyDefinitionData.
  VisitSavedFields([&](const char* prefix, const char* name, auto& field) {
    if constexpr (kIsHeightList<decltype(field)>) {
      // The count is saved as an int because loading reads it into one. It is what tells the
      // loader how many index keys to ask for.
      DoEZSave(section, Key(prefix, name, ".size"), int(field.count));
      for (unsigned i = 0; i < field.count; ++i) {
        char index[24];
        std::snprintf(index, sizeof index, "[%u]", i);
        DoEZSave(section, Key(prefix, name, index), field[i]);
      }
    } else {
      DoEZSave(section, Key(prefix, name), field);
    }
  });
}

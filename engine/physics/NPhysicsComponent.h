#pragma once
// Platformer movement for an entity: gravity with a variable jump height, a
// row of jumps of set heights, ground and air control with friction and
// inertia, wall hugging and wall jumps, dropping through floors, bouncing,
// terminal velocity and grounding at spawn. Named constant sets from the
// definition drive it; one set is live at a time, and making a set live
// turns it into the derived values the step reads (take-off speed, gravity,
// terminal velocity).
//
// The component does not tick. The entity that owns it calls the step
// operations from its own game tick, in this order: Function1 to Function3
// in the calculate phase, Function4 to Function7 in the commit phase. The
// spatial component's swept move reports its contacts to Land and HitWall
// and asks the questions below while it sweeps.

#include <cstdint>

#include "engine/core/NDelegate.h"
#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"

class NBasingComponent;
class NEntity;
struct NCollisionResult;

// One constant set. Times in seconds, distances in world units.
struct NPhysicsConstants {
  // Speed of a full-strength move request, units per second.
  float FootSpeed = 0.0f;
  // Height of each jump in a row: the jump from the ground first, then each
  // jump in the air.
  NUtilVector<float> JumpHeights;
  // Seconds to the top of the first jump; with its height it fixes gravity.
  float JumpTime = 0.0f;
  // Short-jump height as a share of the jump's height.
  float ShortJumpScalar = 1.0f;
  // Downward speed, as a share of the first take-off speed, above which
  // landing and slide effects play.
  float EffectsThreshold = 0.0f;
  // Older form of MovingJumpDelta: a factor on the jump height at full
  // lateral speed, used only while MovingJumpDelta is 0.
  float MovingJumpScalar_DEPREC = 1.0f;
  // Extra jump height at full lateral speed.
  float MovingJumpDelta = 0.0f;
  // Factor on gravity while falling.
  float FastFallGravMult = 1.0f;
  bool bHasGroundFriction = false;
  float GroundFriction = 0.0f;
  bool bHasAirFriction = false;
  // 0 (within 0.001) means no air control: a body keeps its ground speed.
  float AirFriction = 0.0f;
  // Read and saved; nothing acts on it.
  float MovementThreshold = -1.0f;
};

// One inertia tap: the lateral move request filtered at the tap's rate.
struct NReferenceInertia {
  NVec3 Move;
  // The filter rate per second, and the friction at which the tap is read.
  float Friction = 0.0f;
};

class NPhysicsComponent : public NSerialComponent {
  NRTTI_DECLARE(NPhysicsComponent, NSerialComponent)

 public:
  // Indexes of GracePeriods. A timer runs while it is above 0.
  enum : int32_t {
    // Walking off an edge: a jump is still allowed, and gives back the jump
    // that leaving used.
    GracePeriod_Ledge = 0,
    // Right after a jump: a new request waits in the jump buffer.
    GracePeriod_JumpCooldown = 1,
    // A request that could not jump: landing meanwhile jumps on the next step.
    GracePeriod_JumpBuffer = 2,
    // Just off a hugged wall: a jump still counts as a wall jump.
    GracePeriod_WallJump = 3,
    GracePeriodCount = 4,
  };

  // Jump heights a saved list may hold, and inertia taps a set may ask for:
  // damaged data must not make either list take all memory.
  static constexpr int kMaxJumpHeights = 256;
  static constexpr int kMaxInertiaTaps = 64;

  // The default set live and default, tap 0 alone, GroundNormal the world's
  // up axis of the moment.
  NPhysicsComponent();
  ~NPhysicsComponent() override;

  // Clears bReleasedJump and restores full gravity.
  void OnSetOwner() override;
  // "Constants" sets, "Inertia", "Bounce", "SuppressPhysics", "Suppress",
  // "SuppressTerminal", then every save key from the "EZNode" child. A saved
  // node goes the same way; derived values read from it are taken as saved.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  // Grounds the entity once (TryGround(4, 12)) unless physics is suppressed
  // or a loaded game grounded it already.
  void PostLoad(NHandle parent, bool loaded) override;
  NHashedString GetSerialDataTag() override;
  // Every field with a save key; hooks, named sets, grace periods and
  // inertia taps are not saved.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // ---- Constant sets ----
  // Makes constants live and derives the canonical values from it; with
  // alsoDefault it becomes the default set too. The jump in progress keeps
  // its values until the next jump.
  void InitConstants(NPhysicsConstants const& constants, bool alsoDefault);
  // Makes the named set live; an unknown name is added as a default set
  // (no speed, no jumps, no gravity).
  void InitNamedConstantsSet(NHashedString name, bool alsoDefault);
  // A set from the arguments, every other field at its default, made live.
  void InitConstants_DEPREC(float footSpeed, float* heights, int count, float jumpTime, float shortJumpScalar,
                            float effectsThreshold);
  // Tap 0 (friction 0), then numTaps taps from minFriction to maxFriction in
  // equal ratios; tap 0 alone unless 0 < minFriction < maxFriction and
  // numTaps > 1. numTaps is held to kMaxInertiaTaps.
  void InitRefInertia(float minFriction, float maxFriction, int numTaps);

  // ---- The step ----
  // Variable jump height: letting go of jump settles the rest of the jump's
  // gravity between short and full in proportion to the height gained.
  void Function1_GravityUpkeep(bool jumpHeld);
  // Control, inertia, the collision response for the coming move and the
  // velocity. suppress (climbing) means direct control without gravity.
  void Function2_ApplyMoveAttempt(NVec3 const& moveAttempt, bool jumpPressed, bool jumpHeld,
                                  bool downJumpPressed, float dt, bool suppress);
  // The collision response of a body that makes no moves of its own:
  // bounce while it has bounces left, else stop (penetrate stays).
  void Function2_NonSentient();
  // The jump decision (with the grace periods) and gravity.
  void Function3_PrepareIntegration(NVec3 const& moveAttempt, bool jumpPressed, bool suppress);
  // The pull of a wall jump away from the wall.
  void Function4_CommitUpkeep(float dt);
  // The spatial component's Integrate, with no time while motion is held.
  void Function5_Integrate(float dt);
  // Limits the falling speed.
  void Function6_ApplyTerminalVelocity();
  // Counts every grace period down, never below -1.
  void Function7_TickGracePeriods(float dt);
  // Starts (or with -1 cancels) a grace period; other indexes are ignored.
  void SetGracePeriod(int index, float seconds);
  // Gravity for this step, short-jump gravity blended in by GravityAlpha.
  NVec3 GetEffectiveGravity();
  // Filters the lateral move request into the taps.
  void TickInertia(float dt, NVec3 const& moveAttempt);
  // The move request as inertia sees it at this friction.
  NVec3 GetInertialMoveAttempt(float friction, NVec3 const& moveAttempt);
  void KillInertia();
  // Keeps pressing into a hugged wall for a moment after the input turns
  // away from it, so a wall jump can still be pressed.
  void UpdateMoveAttemptForWallSliding(float& moveX, float dt);
  // Around a swept move: the ground and wall state is made again by the
  // move's contacts; a walking body that left the ground is probed back
  // onto it, or leaves the ground.
  void PreMove();
  void PostMove();

  // ---- Contacts, jumps and grounding ----
  // A blocking contact whose surface faces up at all.
  void Land(NCollisionResult const& result);
  // A blocking contact within 15 degrees of vertical.
  void HitWall(NCollisionResult const& result);
  // Carries out a jump: take-off speed, a base's share, a wall jump.
  void DoJump_Outer();
  // Spends a jump, or leaves the ground.
  void DoJump_Inner();
  // Take-off speed and heights of jump jumpIndex (0 the ground jump).
  void InitJumpConstants(int jumpIndex);
  bool CanJump();
  // Frame of a jump animation of numFrames frames: the first rising at
  // take-off speed, the middle one at the top, the last falling as fast.
  int GetJumpFrameNum(int numFrames);
  // Back to rest: jumps, ground state and motion; airborne spends one jump.
  void OnSpawn(bool airborne);
  // Lifts the body, probes down reach units, and stands it on what it
  // finds; without ground it goes back where it was.
  void TryGround(float lift, float reach);
  // The questions the hooks answer; an empty hook says yes.
  bool CanHugWall(NCollisionResult const& result);
  bool CanDownJump(NCollisionResult const& result);
  // True while a drop through the floor lasts, else what the hook says (no
  // when empty).
  bool IgnoreShallowLedges();
  // Asked of the hit body: false when it rises faster than the mover.
  bool AllowBasingCollision(NBasingComponent* mover, NBasingComponent* other, NCollisionResult const& result);
  // For a body that walked on the ground, a steep slope met by the move acts
  // on the velocity like a vertical wall.
  void OverrideCollisionResult(NCollisionResult& result);
  void OverrideSlideAlphas(float& alphaH, float& alphaV, bool third);

  // ---- Hooks, called with the owner entity first ----
  NDelegate<VOID_TYPE, NEntity*, int> OnJumpDelegate;
  NDelegate<VOID_TYPE, NEntity*, NCollisionResult const&> OnHitWallDelegate;
  // The bool asks for landing (or slide) effects.
  NDelegate<VOID_TYPE, NEntity*, NCollisionResult const&, bool> OnLandDelegate;
  NDelegate<VOID_TYPE, NEntity*, NCollisionResult const&, bool> OnSlideDelegate;
  NDelegate<VOID_TYPE, NEntity*> OnUngroundDelegate;
  NDelegate<VOID_TYPE, NEntity*, NCollisionResult const&> OnWallHugDelegate;
  NDelegate<bool, NEntity*, NCollisionResult const&> CanHugWallDelegate;
  NDelegate<bool, NEntity*, NCollisionResult const&> CanDownJumpDelegate;
  NDelegate<bool, NEntity*> PreserveGroundSpeedDelegate;
  NDelegate<bool, NEntity*> IgnoreShallowLedgesDelegate;

  // Bounces left: 0 none, negative without limit.
  int32_t BouncesRemaining = 0;
  float BounceDampening = 1.0f;
  // Speed at which an unlimited bouncer stops bouncing.
  float BounceThreshold = 0.0f;
  NPhysicsConstants MyConstants;
  NPhysicsConstants DefConstants;
  NUtilMap<NPhysicsConstants, NHashedString> NamedSets;
  NHashedString LiveSetName;
  bool bGrounded = false;
  bool bOldGrounded = false;
  bool bSliding = false;
  NVec3 GroundNormal;
  bool bWallHugging = false;
  bool bOldWallHugging = false;
  NVec3 WallHugNormal;
  float DownJumpTime = 0.0f;
  float WallGripTimer = 0.15f;
  int32_t MaxJumps = 1;
  int32_t JumpsRemaining = 1;
  // Blend from short-jump gravity (0) to full gravity (1).
  float GravityAlpha = 1.0f;
  bool bCanWallJump = false;
  bool bCanDownJump = false;
  int32_t NUM_JUMPS = 0;
  float TERMINAL_VELOCITY = 0.0f;
  float MOVEMENT_SPEED = 0.0f;
  float THIS_JUMP_HEIGHT = 0.0f;
  float THIS_JUMP_UP = 0.0f;
  float THIS_JUMP_HEIGHT_SHORT = 0.0f;
  float THIS_JUMP_START_HEIGHT = 0.0f;
  // Game time the jump began; -1 outside a jump.
  float THIS_JUMP_START_TIME = -1.0f;
  float LATERAL_SPEED = 0.0f;
  bool bReleasedJump = false;
  float GracePeriods[GracePeriodCount] = {-1.0f, -1.0f, -1.0f, -1.0f};
  NVec3 WallJumpNormal;
  float WallJumpForceTime = 0.0f;
  bool bDoGraceJumpNextTick = false;
  float MULTI_JUMP_HEIGHT_SUM = 0.0f;
  float SHORT_JUMP_SCALAR = 1.0f;
  float CANON_JUMP_TIME = 0.0f;
  float CANON_JUMP_HEIGHT = 0.0f;
  float CANON_JUMP_UP = 0.0f;
  float CANON_GRAV_DOWN = 0.0f;
  float CANON_GRAV_DOWN_SHORT = 0.0f;
  float CANON_MOVING_JUMP_DELTA = 0.0f;
  float CANON_GRAV_FASTFALL_MULT = 1.0f;
  bool bEffectsReady_Land = false;
  bool bEffectsReady_Slide = false;
  // Signed vertical speed below which effects play.
  float EFFECTS_THRESHOLD = 0.0f;
  float WALLJUMP_VELOCITY = 0.0f;
  float WALLJUMP_FORCE_DURATION = 0.4f;
  bool bStickyWalking = false;
  float StickyWalkingScalar = 1.0f;
  bool bIgnoreStickyWalkingThisTick = false;
  // Set by other components; read by none here.
  bool bPhysicsDisabled = false;
  bool bLastPhysicsDisabled = false;
  bool bAllowRejump = false;
  // Tap 0 (friction 0) first, the others by increasing friction.
  NUtilVector<NReferenceInertia> RefInertia;
  bool bEffHasGroundFriction = false;
  // The live set's ground friction, or the surface's landed on.
  float EffGroundFriction = 0.0f;
  // No gravity, no integration, direct control, no landing or wall events.
  bool bSuppressPhysics = false;
  bool bSuppressTerminalVelocity = false;
  bool bSkipInitialGrounding = false;

 private:
  // Every saved field with its key, in save order, handed to visit.
  template <typename Visit>
  void VisitSavedFields(Visit&& visit);
};

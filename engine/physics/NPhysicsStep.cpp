// The physics component's step: control and inertia, the collision response
// for the coming move, gravity and jumps, the wall-jump pull, integration,
// terminal velocity, the grace periods and the ground probe after a move.

#include <cmath>

#include "engine/entity/NEntity.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NLogicInterface.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NNestedScratch.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NSpatialComponent.h"

namespace {

// Both lookups accept a null owner and give null, so callers test one pointer for a lacking entity
// and a lacking component alike.
NSpatialComponent* StepSpatialOf(NEntity* owner) {
  return owner ? owner->GetComponent<NSpatialComponent>() : nullptr;
}
NCollisionComponent* CollisionOf(NEntity* owner) {
  return owner ? owner->GetComponent<NCollisionComponent>() : nullptr;
}

// 2 to the power of the entity's variable, or 1 without it.
float ControlBonus(NRTTIBase* object, const NHashedString& name) {
  // A variable of 1 doubles control, -1 halves it and 0 leaves it unchanged.
  float exponent = 0.0f;
  if (!NLogicInterface::Instance || !NLogicInterface::Instance->GetVariableFloat(object, name, exponent))
    return 1.0f;
  return std::exp2(exponent);
}

// Needs air friction to be switched on and practically zero. With it switched off the answer is
// false, because the air move is then the raw request and does not come from the inertia taps.
bool NoAirControl(NPhysicsConstants const& c) {
  return c.bHasAirFriction && std::fabs(c.AirFriction) <= 0.001f;
}

}  // namespace

// Settles how strongly gravity pulls for the rest of a jump. An early release derives GravityAlpha
// from the height gained so far; bReleasedJump latches the decision, so later releases cannot
// change it.
void NPhysicsComponent::Function1_GravityUpkeep(bool jumpHeld) {
  if (jumpHeld) {
    // Held past the canonical jump time: full height for good.
    if (NPhysicsGlobals::GetGameTime() - THIS_JUMP_START_TIME > CANON_JUMP_TIME) bReleasedJump = true;
    return;
  }
  NSpatialComponent* spatial = StepSpatialOf(Owner);
  if (!spatial || bReleasedJump) return;
  bReleasedJump = true;
  // The height gained is measured on y: the game's up axis is (0, -1, 0).
  const float gained = THIS_JUMP_START_HEIGHT - spatial->Game_Curr.Position.y;
  // With a short height of 20 and a full height of 60, a release 40 units up gives r = 0.5,
  // gravity halfway between the two canonical values.
  const float r = (gained - THIS_JUMP_HEIGHT_SHORT) / (THIS_JUMP_HEIGHT - THIS_JUMP_HEIGHT_SHORT);
  // The clamp also copes with two equal heights: in IEEE arithmetic the infinite or undefined
  // quotient ends as 0 or 1.
  GravityAlpha = r > 0.0f ? (r > 1.0f ? 1.0f : r) : 0.0f;
}

// Turns the requested move into the velocity the coming step starts with and picks that step's
// collision response. Without a spatial component the timer, the inertia and the response are
// still updated.
void NPhysicsComponent::Function2_ApplyMoveAttempt(NVec3 const& moveAttempt, bool jumpPressed, bool jumpHeld,
                                                   bool downJumpPressed, float dt, bool suppress) {
  // Counts down before the refresh, so a down jump accepted in this tick keeps its full 0.1
  // seconds.
  DownJumpTime = std::fmax(DownJumpTime - dt, 0.0f);
  if (downJumpPressed && bCanDownJump) DownJumpTime = 0.1f;
  const bool suppressed = suppress || bSuppressPhysics;

  static const NHashedString groundBonusName("GroundControlBonus");
  static const NHashedString airBonusName("AirControlBonus");
  const float groundBonus = ControlBonus(this, groundBonusName);
  const float airBonus = ControlBonus(this, airBonusName);

  // The taps must advance before they are read, so that G and A already contain this tick's
  // request.
  TickInertia(dt, moveAttempt);
  // The friction chooses where between the taps to read, so a control bonus changes how quickly
  // the body answers, not its top speed.
  const NVec3 G = GetInertialMoveAttempt(groundBonus * EffGroundFriction, moveAttempt);
  const NVec3 A = GetInertialMoveAttempt(airBonus * MyConstants.AirFriction, moveAttempt);
  bool hasMove = moveAttempt.lengthSquared() > 0.0f;
  // Left-over inertia counts as movement too; otherwise a body gliding to a halt would get the
  // Stop response meant for one that stands.
  if (!hasMove) hasMove = bGrounded ? G.lengthSquared() > 0.0f : A.lengthSquared() > 0.0f;

  const NVec3& up = NPhysicsGlobals::WorldUp;
  // For unit vectors 0.5 is the cosine of 60 degrees. Steeper ground, and the tick of a jump
  // press, are treated as air, so the vertical velocity below is kept.
  const bool onGround = bGrounded && !jumpPressed && GroundNormal.dot(up) >= 0.5f;
  // Keeps PostMove from pulling a jumping body back onto the ground it is just leaving.
  bIgnoreStickyWalkingThisTick = onGround ? false : jumpPressed;

  if (NCollisionComponent* collision = CollisionOf(Owner)) {
    // A body standing on a slope does not slide down it.
    if (onGround && !hasMove)
      collision->SetCollisionResponse(CollisionResponse_Stop);
    else if (jumpPressed || jumpHeld || bSliding)
      collision->SetCollisionResponse(CollisionResponse_Redirect);
    else
      collision->SetCollisionResponse(collision->GetDefaultCollisionResponse());
  }

  NSpatialComponent* spatial = StepSpatialOf(Owner);
  if (!spatial) return;
  const NVec3 v = spatial->Game_Curr.Velocity;
  LATERAL_SPEED = NPhysicsGlobals::Lateral(v).length();
  const bool friction = !suppressed && (onGround ? (MyConstants.bHasGroundFriction || bEffHasGroundFriction)
                                                 : MyConstants.bHasAirFriction);
  // Suppression bypasses the inertia: W is then the raw request, and it replaces the whole
  // velocity, vertical part included.
  const NVec3 W = (friction ? (onGround ? G : A) : moveAttempt) * MOVEMENT_SPEED;
  // In the air the request steers only across the up axis; the vertical
  // speed is left to gravity and jumps.
  spatial->Game_Curr.Velocity =
      onGround || suppressed ? W : NPhysicsGlobals::Lateral(W) + NPhysicsGlobals::Vertical(v);
}

// Picks the response from the bounce settings instead of a requested move. A default of Penetrate
// wins, then the bounce count decides; a negative count falls through to the speed test, so such a
// body bounces until it is too slow.
void NPhysicsComponent::Function2_NonSentient() {
  NCollisionComponent* collision = CollisionOf(Owner);
  if (!collision) return;
  const CollisionResponse d = collision->GetDefaultCollisionResponse();
  CollisionResponse response;
  if (d == CollisionResponse_Penetrate) {
    response = CollisionResponse_Penetrate;
  } else if (BouncesRemaining > 0) {
    response = CollisionResponse_Bounce;
  } else if (BouncesRemaining == 0) {
    response = CollisionResponse_Stop;
  } else if (!(BounceThreshold > 0.0f)) {
    response = CollisionResponse_Bounce;
  } else {
    NSpatialComponent* spatial = StepSpatialOf(Owner);
    // Squares are compared, so no root is needed. With a threshold of 3, a speed of exactly 3
    // gives 9 against 9 and stops the body, as does a lacking spatial component.
    const float speedSquared = spatial ? spatial->Game_Curr.Velocity.lengthSquared() : 0.0f;
    response =
        speedSquared > BounceThreshold * BounceThreshold ? CollisionResponse_Bounce : CollisionResponse_Stop;
  }
  collision->SetCollisionResponse(response);
}

// Decides whether a press becomes a jump in this step, then sets the acceleration that the
// integration will use.
void NPhysicsComponent::Function3_PrepareIntegration(NVec3 const& moveAttempt, bool jumpPressed,
                                                     bool suppress) {
  const bool suppressed = suppress || bSuppressPhysics;
  if (jumpPressed || bDoGraceJumpNextTick) {
    const bool ledge = GracePeriods[GracePeriod_Ledge] > 0.0f;
    bool allowed;
    // A wall within reach, or one left only a moment ago, refills the jumps first, so a wall jump
    // works even with none remaining.
    if (bCanWallJump && (bWallHugging || GracePeriods[GracePeriod_WallJump] > 0.0f)) {
      JumpsRemaining = MaxJumps;
      allowed = true;
    } else {
      allowed = JumpsRemaining > 0 || ledge;
    }
    // A jump asked for through bDoGraceJumpNextTick is not held back by the cooldown.
    const bool cooling = GracePeriods[GracePeriod_JumpCooldown] > 0.0f && !bDoGraceJumpNextTick;
    if (!allowed || cooling) {
      // A refused press opens the jump buffer period for 0.1 seconds, which
      // Function7_TickGracePeriods then counts down.
      GracePeriods[GracePeriod_JumpBuffer] = 0.1f;
    } else {
      // A body without air control keeps the direction it jumped in.
      if (NoAirControl(MyConstants)) RefInertia[0].Move = NPhysicsGlobals::Lateral(moveAttempt);
      DoJump_Outer();
    }
  }
  // Comes after the jump because GetEffectiveGravity looks at the vertical speed: a body just sent
  // upwards must not get the fast-fall multiplier.
  if (NSpatialComponent* spatial = StepSpatialOf(Owner))
    spatial->Game_Curr.Acceleration = suppressed ? NVec3() : GetEffectiveGravity();
}

// Pulls the lateral velocity towards the wall-jump velocity with a weight that fades as the timer
// runs out. With a duration of 0.2 and 0.1 left the weight is 0.5, so a lateral speed of 2 and a
// target of 6 give 4. The vertical part is untouched.
void NPhysicsComponent::Function4_CommitUpkeep(float dt) {
  if (!(WallJumpForceTime > 0.0f)) return;
  WallJumpForceTime -= dt;
  NSpatialComponent* spatial = StepSpatialOf(Owner);
  if (!spatial) return;
  const NVec3 v = spatial->Game_Curr.Velocity;
  const NVec3 L = NPhysicsGlobals::Lateral(v);
  // Not clamped: the last step may weigh a little below 0.
  const float w = WallJumpForceTime / WALLJUMP_FORCE_DURATION;
  const NVec3 target = WallJumpNormal * WALLJUMP_VELOCITY;
  spatial->Game_Curr.Velocity = NPhysicsGlobals::Vertical(v) + L + (target - L) * w;
}

void NPhysicsComponent::Function5_Integrate(float dt) {
  NSpatialComponent* spatial = StepSpatialOf(Owner);
  if (!spatial) return;
  // A hard-attached child is placed by its attachment.
  NBasingComponent* basing = Owner->GetComponent<NBasingComponent>();
  if (basing && basing->Parent && basing->HardAttached) return;
  // A held body is still integrated, over zero time: Game_Prev then catches up with Game_Curr, so
  // the drawn state comes to rest instead of replaying the last step.
  float time = dt;
  if (bSuppressPhysics || (NHealthInterface::Instance && NHealthInterface::Instance->SuppressMotion(this)))
    time = 0.0f;
  spatial->Integrate(time);
}

void NPhysicsComponent::Function6_ApplyTerminalVelocity() {
  NSpatialComponent* spatial = StepSpatialOf(Owner);
  if (!spatial || bSuppressTerminalVelocity) return;
  const NVec3 v = spatial->Game_Curr.Velocity;
  NVec3 P = NPhysicsGlobals::Vertical(v);
  // The signed speed along the up axis, negative when falling. With a limit of 300 and u = -400, P
  // is scaled by 0.75 and the fall becomes 300.
  const float u = NPhysicsGlobals::WorldUp.dot(P);
  // Sliding down a wall falls slower.
  const float limit = bWallHugging && bCanWallJump ? 0.2f * TERMINAL_VELOCITY : TERMINAL_VELOCITY;
  // Only falling is limited; u < 0 also keeps a limit read from damaged data
  // from dividing by zero.
  if (u < 0.0f && -limit > u) P *= -limit / u;
  spatial->Game_Curr.Velocity = NPhysicsGlobals::Lateral(v) + P;
}

// A period is open while it is above 0. The floor of -1 keeps long expired ones from drifting ever
// lower.
void NPhysicsComponent::Function7_TickGracePeriods(float dt) {
  for (float& period : GracePeriods) period = std::fmax(period - dt, -1.0f);
}

// The unsigned comparison also rejects negative indices, which turn into huge values; an index out
// of range changes nothing.
void NPhysicsComponent::SetGracePeriod(int index, float seconds) {
  if (unsigned(index) < unsigned(GracePeriodCount)) GracePeriods[index] = seconds;
}

// GravityAlpha blends from the short value at 0 to the normal one at 1. With 30 and 10, an alpha
// of 0.5 gives 20, and a fast-fall multiplier of 1.5 makes that 30 while falling.
NVec3 NPhysicsComponent::GetEffectiveGravity() {
  NSpatialComponent* spatial = StepSpatialOf(Owner);
  if (!spatial) return NVec3();
  const NVec3& up = NPhysicsGlobals::WorldUp;
  float g = CANON_GRAV_DOWN_SHORT + (CANON_GRAV_DOWN - CANON_GRAV_DOWN_SHORT) * GravityAlpha;
  if (spatial->Game_Curr.Velocity.dot(up) < 0.0f) g *= CANON_GRAV_FASTFALL_MULT;
  return up * -g;
}

// Each tap chases the lateral request at the rate of its own Friction. With dt 0.1 and Friction 5,
// alpha is 0.5, so a tap at 0 goes to 0.5 and then 0.75 for a request of 1.
void NPhysicsComponent::TickInertia(float dt, NVec3 const& moveAttempt) {
  const NVec3 L = NPhysicsGlobals::Lateral(moveAttempt);
  // Without a request, small remainders snap to zero. The filter alone only creeps towards it, and
  // Function2_ApplyMoveAttempt would go on seeing movement.
  if (L.length() < 0.0001f)
    for (NReferenceInertia& tap : RefInertia)
      if (tap.Move.length() < 0.05f) tap.Move = NVec3();
  for (NReferenceInertia& tap : RefInertia) {
    const float alpha = dt * tap.Friction;
    if (!(alpha > 0.0f)) continue;
    // An alpha of 1 or more lands on the request, so a long step cannot overshoot it.
    tap.Move = alpha < 1.0f ? tap.Move + (L - tap.Move) * alpha : L;
  }
  // Tap 0 never filters: it keeps the move of the last step on the ground
  // for a body without air control.
  if (NoAirControl(MyConstants) && RefInertia.count > 0 && (bGrounded || PreserveGroundSpeedDelegate(Owner)))
    RefInertia[0].Move = L;
}

// Reads the inertia at any friction by blending the two taps around it, which needs the taps in
// rising order of Friction. The vertical part of the request passes through unfiltered.
NVec3 NPhysicsComponent::GetInertialMoveAttempt(float friction, NVec3 const& moveAttempt) {
  NVec3 r;
  const unsigned n = RefInertia.count;
  bool matched = false;
  for (unsigned j = 0; j + 1 < n; ++j) {
    const NReferenceInertia& a = RefInertia[j];
    const NReferenceInertia& b = RefInertia[j + 1];
    // The strict upper bound means two taps of equal Friction never match, so the division below
    // cannot be by zero.
    if (a.Friction <= friction && friction < b.Friction) {
      // Taps at 2 and 6 read at a friction of 3 give k = 0.25.
      const float k = (friction - a.Friction) / (b.Friction - a.Friction);
      r = a.Move + (b.Move - a.Move) * k;
      matched = true;
      break;
    }
  }
  // Outside the taps' range the nearest end tap answers.
  if (!matched && n > 1 && friction > 0.0f) {
    if (friction < RefInertia[0].Friction)
      r = RefInertia[0].Move;
    else if (friction >= RefInertia[n - 1].Friction)
      r = RefInertia[n - 1].Move;
  }
  return r + NPhysicsGlobals::Vertical(moveAttempt);
}

void NPhysicsComponent::KillInertia() {
  for (NReferenceInertia& tap : RefInertia) tap.Move = NVec3();
}

// Holds the body to the wall for up to 0.15 seconds after the input stops pointing into it. With
// the wall on the right, w is -1: a moveX of 1 refreshes the timer, and letting go or steering
// away is replaced by 1 until it runs out.
void NPhysicsComponent::UpdateMoveAttemptForWallSliding(float& moveX, float dt) {
  if (!bWallHugging || !bCanWallJump) return;
  const float w = WallHugNormal.x;
  if ((moveX > 0.0f && w < 0.0f) || (moveX < 0.0f && w > 0.0f)) {
    WallGripTimer = 0.15f;
  } else if (WallGripTimer > 0.0f) {
    WallGripTimer -= dt;
    moveX = -w;
  }
}

// Saves the old contact flags before clearing them, since PostMove compares both. The move must
// then establish ground and wall contact afresh. NSpatialComponent::Integrate skips this when
// nothing moved, so a resting body keeps its flags.
void NPhysicsComponent::PreMove() {
  bCanDownJump = false;
  bOldGrounded = bGrounded;
  bGrounded = false;
  bOldWallHugging = bWallHugging;
  bWallHugging = false;
  WallHugNormal = NVec3();
}

// Acts only when the move took a grounded body off the ground: it is either set down again by a
// short downward sweep or treated as having left.
void NPhysicsComponent::PostMove() {
  if (!bOldGrounded || bGrounded) return;
  bool landed = false;
  NCollisionComponent* collision = CollisionOf(Owner);
  NSpatialComponent* spatial = StepSpatialOf(Owner);
  NCollisionInterface* primitive = collision ? collision->GetActivePrimitive() : nullptr;
  if (bStickyWalking && !bIgnoreStickyWalkingThisTick && spatial && primitive) {
    // A probe just one skin deep keeps a body walking down a slope or over
    // a small step on the ground.
    const float s = bSliding ? StickyWalkingScalar : 1.0f;
    const NVec3 p = spatial->Game_Curr.Position;
    const NVec3 to = p - NPhysicsGlobals::WorldUp * (NCollisionSpace::GetSkin() * s);
    static NNestedScratch<NCollisionResult> scratch;
    NNestedScratch<NCollisionResult>::Lease lease(scratch);
    NUtilVector<NCollisionResult>& results = *lease;
    const NHandle moverHandle = primitive->GetHandle();
    if (!NCollisionSpace::GetInstance()->Sweep(results, primitive, p, to, 2, kCollisionFilterAll)) {
      // The last record is left out: it marks the end of the sweep, as
      // NSpatialComponent::DoSweptMove uses it, and not a hit to land on.
      for (unsigned i = 0; i + 1 < results.count; ++i) {
        // Landing runs events, which may take primitives away.
        NCollisionInterface* mover = Cast<NCollisionInterface>(static_cast<NRTTIBase*>(moverHandle));
        NCollisionInterface* hit = Cast<NCollisionInterface>(static_cast<NRTTIBase*>(results[i].Hit));
        if (!mover || !hit || !hit->BlocksOtherResult(mover, results[i])) continue;
        if (!(results[i].SurfaceNormal.dot(NPhysicsGlobals::WorldUp) > 0.0f)) continue;
        // Set before Land, so that whatever the landing runs finds the body at the contact point.
        spatial->Game_Curr.Position = results[i].Position;
        Land(results[i]);
        landed = true;
        // If Land leaves the body ungrounded the next record is tried, but DoJump_Inner is skipped
        // all the same.
        if (bGrounded) break;
      }
    }
  }
  // The body has left the ground.
  if (!landed) DoJump_Inner();
}

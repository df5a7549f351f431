// The physics component at the contacts of a swept move and around jumps:
// landing and sliding, walls and wall hugging, jumping and leaving the
// ground, grounding at spawn, and the questions the collision code asks.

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

NSpatialComponent* ContactSpatialOf(NEntity* owner) {
  return owner ? owner->GetComponent<NSpatialComponent>() : nullptr;
}
NBasingComponent* ContactBasingOf(NEntity* owner) {
  return owner ? owner->GetComponent<NBasingComponent>() : nullptr;
}

// A question hook: yes when empty, else its last function's answer.
bool AskOrYes(NDelegate<bool, NEntity*, NCollisionResult const&> const& hook, NEntity* owner,
              NCollisionResult const& result) {
  return hook.empty() || hook(owner, result);
}

}  // namespace

void NPhysicsComponent::Land(NCollisionResult const& result) {
  const NVec3& up = NPhysicsGlobals::WorldUp;
  NSpatialComponent* spatial = ContactSpatialOf(Owner);

  // Landing on anything but the current base ends the ride.
  NBasingComponent* own = Resolve<NBasingComponent>(this);
  NBasingComponent* landedOn = Resolve<NBasingComponent>(static_cast<NRTTIBase*>(result.Hit));
  if (own && own->Parent && (!landedOn || own->Parent != landedOn->Owner)) own->TryUnbase(false);
  const NHandle landedOnHandle = NRTTIBase::GetHandle(landedOn);

  // A surface's own friction replaces the set's.
  bEffHasGroundFriction = MyConstants.bHasGroundFriction;
  if (bEffHasGroundFriction) EffGroundFriction = MyConstants.GroundFriction;
  if (result.Piece.bHasGroundFriction) {
    EffGroundFriction = result.Piece.GroundFriction;
    bEffHasGroundFriction = true;
  }

  const NVec3& N = result.SurfaceNormal;
  if (N.dot(up) < 0.5f) {
    // More than 60 degrees from flat: too steep to stand on.
    bSliding = true;
    if (!OnSlideDelegate.empty()) {
      const float rise = spatial ? up.dot(spatial->Game_Curr.Velocity) : 0.0f;
      OnSlideDelegate(Owner, result, bEffectsReady_Slide && EFFECTS_THRESHOLD > rise);
    }
    bEffectsReady_Slide = false;
    return;
  }

  bSliding = false;
  GroundNormal = N;
  bGrounded = true;
  if (CanDownJump(result)) bCanDownJump = true;

  if (bOldGrounded) {
    if (JumpsRemaining < MaxJumps) {
      JumpsRemaining = MaxJumps;
      GravityAlpha = 1.0f;
    }
    return;
  }

  // A landing: the first walkable contact after the air.
  GracePeriods[GracePeriod_Ledge] = -1.0f;
  GracePeriods[GracePeriod_JumpCooldown] = -1.0f;
  if (GracePeriods[GracePeriod_JumpBuffer] > 0.0f) bDoGraceJumpNextTick = true;

  const NVec3 w = spatial ? spatial->Game_Prev.Velocity : NVec3();
  bool big = false;
  if (EFFECTS_THRESHOLD > up.dot(w))
    big = true;
  else if (THIS_JUMP_START_TIME > 0.0f)
    big = NPhysicsGlobals::GetGameTime() - THIS_JUMP_START_TIME >= CANON_JUMP_TIME;

  static const NHashedString onLand("OnLand");
  RunEvent(onLand, GetHandle(), landedOnHandle);
  OnLandDelegate(Owner, result, bEffectsReady_Land && big);

  bEffectsReady_Land = false;
  bEffectsReady_Slide = true;
  THIS_JUMP_START_TIME = -1.0f;
  GravityAlpha = 1.0f;
  JumpsRemaining = MaxJumps;

  // Coming straight down, the body stands where the contact put it.
  if (!bSuppressPhysics && spatial && NPhysicsGlobals::Lateral(w).lengthSquared() < 0.001f)
    spatial->Game_Curr.Position = result.Position;
}

void NPhysicsComponent::HitWall(NCollisionResult const& result) {
  static const NHashedString onHitWall("OnHitWall");
  RunEvent(onHitWall, GetHandle(), NHandle());
  OnHitWallDelegate(Owner, result);

  if (bGrounded) {
    // Walking into a wall stops the inertia and nothing else.
    KillInertia();
    if (NHealthInterface::Instance) NHealthInterface::Instance->ConditionalKillKnockback(this, result);
    if (bGrounded) return;
  }

  if (!CanHugWall(result)) return;
  const NVec3& N = result.SurfaceNormal;
  bWallHugging = true;
  WallHugNormal = N;
  if (!bCanWallJump) return;
  if (JumpsRemaining < MaxJumps - 1) JumpsRemaining = MaxJumps - 1;
  WallJumpNormal = Normalize(NPhysicsGlobals::Lateral(N));
  GracePeriods[GracePeriod_WallJump] = 0.15f;
  GravityAlpha = 1.0f;
  if (!bOldWallHugging) OnWallHugDelegate(Owner, result);
}

void NPhysicsComponent::DoJump_Outer() {
  const bool ledge = GracePeriods[GracePeriod_Ledge] > 0.0f;
  bDoGraceJumpNextTick = false;
  GracePeriods[GracePeriod_JumpBuffer] = -1.0f;
  GracePeriods[GracePeriod_JumpCooldown] = 0.1f;
  if (ledge) {
    // The jump spent by walking off is given back.
    GracePeriods[GracePeriod_Ledge] = -1.0f;
    JumpsRemaining += 1;
  }
  const int j = MaxJumps - JumpsRemaining;
  InitJumpConstants(j);

  const NVec3& up = NPhysicsGlobals::WorldUp;
  NBasingComponent* basing = ContactBasingOf(Owner);
  if (NSpatialComponent* spatial = ContactSpatialOf(Owner)) {
    NVec3& v = spatial->Game_Curr.Velocity;
    v = NPhysicsGlobals::Lateral(v) + up * THIS_JUMP_UP;
    // A rising base passes on its share of its speed.
    if (basing && basing->Parent) {
      NBasingComponent* base = ContactBasingOf(basing->Parent);
      NSpatialComponent* baseSpatial = ContactSpatialOf(basing->Parent);
      if (base && base->Impart > 0.0f && baseSpatial) {
        const NVec3 P = NPhysicsGlobals::Vertical(baseSpatial->Game_Curr.Velocity);
        if (up.dot(P) > 0.0f) v += P * base->Impart;
      }
    }
    if (bCanWallJump && (bWallHugging || GracePeriods[GracePeriod_WallJump] > 0.0f)) {
      GracePeriods[GracePeriod_WallJump] = -1.0f;
      v = NPhysicsGlobals::Vertical(v) + WallJumpNormal * WALLJUMP_VELOCITY;
      WallJumpForceTime = WALLJUMP_FORCE_DURATION;
    }
  }

  // An air jump spends its jump now; one from the ground once the move has
  // taken the body off it (PostMove).
  if (basing && basing->Parent)
    basing->TryUnbase(false);
  else if (!bGrounded)
    DoJump_Inner();
  OnJumpDelegate(Owner, j);
}

void NPhysicsComponent::DoJump_Inner() {
  NSpatialComponent* spatial = ContactSpatialOf(Owner);
  const NVec3& up = NPhysicsGlobals::WorldUp;
  // A body without air control that walks or falls off loses its inertia.
  if (spatial && up.dot(spatial->Game_Curr.Velocity) <= 0.0f && MyConstants.bHasAirFriction &&
      std::fabs(MyConstants.AirFriction) <= 0.001f)
    KillInertia();
  bEffectsReady_Land = true;
  if (JumpsRemaining != MaxJumps) {
    JumpsRemaining -= 1;
    return;
  }
  // The first jump, or walking off.
  if (spatial && spatial->Game_Curr.Velocity.dot(GroundNormal) <= 0.0f)
    GracePeriods[GracePeriod_Ledge] = 0.1f;
  if (NBasingComponent* basing = ContactBasingOf(Owner))
    if (basing->Parent) basing->TryUnbase(false);
  static const NHashedString onUnground("OnUnground");
  RunEvent(onUnground, GetHandle(), NHandle());
  OnUngroundDelegate(Owner);
  JumpsRemaining -= 1;
}

void NPhysicsComponent::InitJumpConstants(int jumpIndex) {
  NSpatialComponent* spatial = ContactSpatialOf(Owner);
  // NUM_JUMPS comes from saved data too; the list itself bounds the index.
  if (jumpIndex >= 0 && spatial && jumpIndex < NUM_JUMPS &&
      unsigned(jumpIndex) < MyConstants.JumpHeights.count) {
    THIS_JUMP_HEIGHT = MyConstants.JumpHeights[unsigned(jumpIndex)];
    static const NHashedString bonusName("JumpHeightBonus");
    float bonus = 0.0f;
    if (NLogicInterface::Instance && NLogicInterface::Instance->GetVariableFloat(this, bonusName, bonus))
      THIS_JUMP_HEIGHT += bonus;
    const float h = THIS_JUMP_HEIGHT;
    THIS_JUMP_UP = std::sqrt(2.0f * h * CANON_GRAV_DOWN);
    THIS_JUMP_START_HEIGHT = spatial->Game_Curr.Position.y;
    THIS_JUMP_HEIGHT_SHORT = SHORT_JUMP_SCALAR * h;
    THIS_JUMP_START_TIME = NPhysicsGlobals::GetGameTime();
    // At full lateral speed the jump is CANON_MOVING_JUMP_DELTA higher.
    const float movingUp = std::sqrt(2.0f * (h + CANON_MOVING_JUMP_DELTA) * CANON_GRAV_DOWN);
    float r = 0.0f;
    if (MOVEMENT_SPEED != 0.0f)
      r = LATERAL_SPEED / MOVEMENT_SPEED;
    else if (LATERAL_SPEED > 0.0f)
      r = 1.0f;
    r = r > 0.0f ? (r > 1.0f ? 1.0f : r) : 0.0f;
    THIS_JUMP_UP = THIS_JUMP_UP + r * (movingUp - THIS_JUMP_UP);
  }
  bReleasedJump = false;
  GravityAlpha = 1.0f;
}

bool NPhysicsComponent::CanJump() { return JumpsRemaining > 0; }

int NPhysicsComponent::GetJumpFrameNum(int numFrames) {
  NSpatialComponent* spatial = ContactSpatialOf(Owner);
  if (!spatial) return 0;
  const float x = -NPhysicsGlobals::WorldUp.dot(spatial->Game_Curr.Velocity) / CANON_JUMP_UP;
  // Clamped as a float: a take-off speed of 0 gives no number here.
  const float frame = (x + 1.0f) * 0.5f * float(numFrames);
  if (!(frame >= 0.0f)) return 0;
  if (frame > float(numFrames - 1)) return numFrames - 1;
  return int(frame);
}

void NPhysicsComponent::OnSpawn(bool airborne) {
  GravityAlpha = 1.0f;
  JumpsRemaining = airborne ? MaxJumps - 1 : MaxJumps;
  bGrounded = bOldGrounded = !airborne;
  bSliding = false;
  GroundNormal = NPhysicsGlobals::WorldUp;
  if (NSpatialComponent* spatial = ContactSpatialOf(Owner)) {
    spatial->Game_Curr.Acceleration = NVec3();
    spatial->Game_Curr.Velocity = NVec3();
    spatial->Init();
  }
}

void NPhysicsComponent::TryGround(float lift, float reach) {
  NSpatialComponent* spatial = ContactSpatialOf(Owner);
  NCollisionComponent* collision = Owner ? Owner->GetComponent<NCollisionComponent>() : nullptr;
  if (!spatial || !collision) return;
  const NVec3& up = NPhysicsGlobals::WorldUp;
  spatial->Game_Curr.Position += up * lift;
  NCollisionInterface* primitive = collision->GetActivePrimitive();
  if (!primitive) {
    spatial->Init();
    return;
  }
  static NNestedScratch<NCollisionResult> scratch;
  NNestedScratch<NCollisionResult>::Lease lease(scratch);
  NUtilVector<NCollisionResult>& results = *lease;
  const NVec3 p = spatial->Game_Curr.Position;
  if (NCollisionSpace::GetInstance()->Sweep(results, primitive, p, p - up * reach, 0, collision->SweepMask)) {
    spatial->Game_Curr.Position -= up * lift;
    spatial->Init();
    return;
  }
  const NCollisionResult r = results[0];
  spatial->Game_Curr.Position = r.Position;
  OnSpawn(false);
  Land(r);
  // Pressed into the ground as if it had just landed at full speed.
  if (collision->GetDefaultCollisionResponse() != CollisionResponse_Bounce)
    spatial->Game_Curr.Velocity = up * -TERMINAL_VELOCITY;
  Function3_PrepareIntegration(NVec3(), false, false);
  static const NHashedString onSpawnGrounded("OnSpawnGrounded");
  RunEvent(onSpawnGrounded, NRTTIBase::GetHandle(Owner), r.Hit);
  spatial->Init();
}

void NPhysicsComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  if (bSuppressPhysics || bSkipInitialGrounding) return;
  // Once: the flag is saved, so a loaded game does not ground again.
  if (ContactSpatialOf(Owner) && Owner->GetComponent<NCollisionComponent>()) TryGround(4.0f, 12.0f);
  bSkipInitialGrounding = true;
}

bool NPhysicsComponent::CanHugWall(NCollisionResult const& result) {
  return AskOrYes(CanHugWallDelegate, Owner, result);
}

bool NPhysicsComponent::CanDownJump(NCollisionResult const& result) {
  return AskOrYes(CanDownJumpDelegate, Owner, result);
}

bool NPhysicsComponent::IgnoreShallowLedges() {
  return DownJumpTime > 0.0f || IgnoreShallowLedgesDelegate(Owner);
}

bool NPhysicsComponent::AllowBasingCollision(NBasingComponent* mover, NBasingComponent* other,
                                             NCollisionResult const& /*result*/) {
  if (!other || other->Owner != Owner) return true;
  NSpatialComponent* moverSpatial = Resolve<NSpatialComponent>(mover);
  NSpatialComponent* own = ContactSpatialOf(Owner);
  if (!moverSpatial || !own) return true;
  const NVec3& up = NPhysicsGlobals::WorldUp;
  const float a = up.dot(own->Game_Curr.Velocity);
  const float b = up.dot(moverSpatial->Game_Curr.Velocity);
  if (a <= 0.0f || b <= 0.0f) return true;
  // A body that rises faster than the mover is not based with it.
  return a <= b;
}

void NPhysicsComponent::OverrideCollisionResult(NCollisionResult& result) {
  if (bSliding || !bOldGrounded) return;
  const NVec3& up = NPhysicsGlobals::WorldUp;
  const NVec3& n = result.Normal;
  if (!(up.dot(n) < 0.5f)) return;
  // The slope's normal turned level: the velocity meets it like a wall,
  // while landing and sliding still see the surface as found.
  const NVec3 d = Normalize(up.cross(Normalize(n.cross(up))));
  if (d.dot(d) > 0.0f) result.Normal = d;
}

void NPhysicsComponent::OverrideSlideAlphas(float& /*alphaH*/, float& alphaV, bool third) {
  if (!third && !bSliding && bOldGrounded) alphaV = 0.0f;
}

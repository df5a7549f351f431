/*
 * Runs one weapon swing as a small state machine that movement, hit testing and drawing all read.
 * Attack fills in the phase lengths; after that only OverrideMoveAttempt moves time forward, so a
 * swing stands still unless that is called each step. SwingPosition, Reach and SwingAngle turn the
 * swing's progress into one curve, used by both the sweep in Tick and the matrix in GetWorldMat.
 * Tick works from the game transform, GetWorldMat from the render transform.
 */
#include "engine/gameplay/NMeleeComponent.h"

#include <cmath>

#include "engine/core/math/NMathFtns.h"
#include "engine/core/math/NQuat.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NSoundInterface.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/gameplay/NShieldComponent.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"

namespace {

NSpatialComponent* SpatialOf(NEntity* entity) {
  return entity ? entity->GetComponent<NSpatialComponent>() : nullptr;
}

}  // namespace

NMeleeComponent::NMeleeComponent() : HitSphere(std::make_unique<NCollisionSphere>(kHitRadius)) {
  HitSphere->SetDefaultCollisionResponseType(CollisionResponse_Penetrate);
}

// Defined here because deleting HitSphere needs the full NCollisionSphere type, which the header
// only forward-declares.
NMeleeComponent::~NMeleeComponent() { SetWeaponRenderable(nullptr); }

NHashedString NMeleeComponent::GetSerialDataTag() {
  static const NHashedString tag("Melee");
  return tag;
}

void NMeleeComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void NMeleeComponent::SetWeaponRenderable(NRenderableInterface* renderable) {
  // Without this return, setting the same pointer again would delete the renderable that is about
  // to be kept.
  if (renderable == WeaponRenderable) return;
  if (WeaponRenderable) {
    // Must come before the delete, or the renderer could be left with a freed pointer.
    if (NRenderer::Instance) NRenderer::Instance->RemoveRenderableFromAll(WeaponRenderable);
    delete WeaponRenderable;
  }
  WeaponRenderable = renderable;
  if (WeaponRenderable) WeaponRenderable->SetDeferredSPI(this);
}

void NMeleeComponent::Attack() {
  if (CurrentPhase != Idle) return;
  CurrentPhase = WindUp;
  PhaseDurations[WindUp] = kWindUpSeconds;
  PhaseDurations[Swing] = kSwingSeconds;
  PhaseDurations[Recovery] = kRecoverySeconds;
  // A finished swing leaves its elapsed times behind; if they stayed, the next wind-up would end
  // on its first step.
  for (float& elapsed : PhaseElapsed) elapsed = 0.0f;
}

float NMeleeComponent::Progress(int32_t phase) const {
  if (phase < 0 || phase > Recovery) return 0.0f;
  const float t = PhaseElapsed[phase] / PhaseDurations[phase];
  // 0 / 0 is NaN: Idle has no duration, and neither has any other phase before the first Attack.
  if (std::isnan(t)) return 0.0f;
  return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// The power makes the swing start fast and slow down: progress 0 gives -1, 0.5 gives about 0.19, 1
// gives 1. The middle, 0, is passed at about 40% of the time.
float NMeleeComponent::SwingPosition() const { return 2.0f * std::pow(Progress(Swing), 0.75f) - 1.0f; }

float NMeleeComponent::Reach() const { return std::sqrt(1.0f - std::fabs(SwingPosition())) * 0.65f + 0.35f; }

// The ends of the swing lie 0.15 of a turn, or 54 degrees, to either side of straight ahead.
float NMeleeComponent::SwingAngle() const { return SwingPosition() * 0.15f * kTwoPi; }

void NMeleeComponent::OverrideMoveAttempt(float dt, NVec3& move) {
  if (CurrentPhase == Idle) return;
  float damping = 0.0f;
  // With steps of 0.02 s the wind-up damps by 0.4, then 0.8; the third step reaches 0.06, past
  // 0.05, and enters the swing at full damping. The extra 0.01 is dropped, as the next phase
  // counts from 0.
  PhaseElapsed[CurrentPhase] += dt;
  bool over = false;
  if (PhaseElapsed[CurrentPhase] >= PhaseDurations[CurrentPhase]) {
    // Relies on the numeric order of Phase: each phase is followed by the next value, and anything
    // past Recovery means the swing is done.
    ++CurrentPhase;
    if (CurrentPhase == Swing && NSoundInterface::Instance)
      NSoundInterface::Instance->PlaySound(NHashedString("Throw"), false, kSwingVolume);
    if (CurrentPhase > Recovery) {
      CurrentPhase = Idle;
      over = true;
    }
  }
  if (!over) {
    switch (CurrentPhase) {
      case WindUp:
        damping = Progress(WindUp);
        break;
      case Swing:
        damping = 1.0f;
        break;
      case Recovery:
        damping = 1.0f - Progress(Recovery);
        break;
      default:
        break;
    }
  }
  move = move * (1.0f - damping);
}

void NMeleeComponent::SetHandVars(float& position, float& progress, float& extension) {
  // The position joins up across phases: 0 to -1, -1 to 1, then 1 to 0. It is linear in time,
  // unlike the eased curve of SwingPosition.
  const float t = Progress(CurrentPhase);
  progress = t;
  extension = t;
  switch (CurrentPhase) {
    case WindUp:
      position = -t;
      break;
    case Swing:
      position = 2.0f * t - 1.0f;
      extension = 1.0f;
      break;
    case Recovery:
      position = 1.0f - t;
      extension = 1.0f - t;
      break;
    default:
      break;
  }
}

void NMeleeComponent::Tick(float) {
  if (CurrentPhase != Swing) return;
  NSpatialComponent* spatial = SpatialOf(Owner);
  if (!spatial) return;
  LastHit = NHandle();
  LastHitShielded = false;
  const NVec3 reach(3.0f * Reach(), 0.0f, 0.0f);
  // The angle is negated and toMatrix(false) used because the matrices stand left of the vector
  // here; GetWorldMat lists its factors from the local shape outwards. Change both together.
  const NVec3 swing =
      spatial->Game_Curr.Rotation.toMatrix(false) * (CreateRotationMatrixZ(-SwingAngle()) * reach);
  const NVec3 start = spatial->Game_Curr.Position;
  // Reused: a swing tests every step.
  static NUtilVector<NCollisionResult> results;
  results.noShrink = true;
  // The list is shared by all melee components, so hits from an earlier sweep have to go first.
  results.setSize(0);
  const uint32_t flags = 1;
  const uint32_t mask = kHitMask;
  // A true result ends the test with LastHit still null; the hits are read only after a false one.
  if (NCollisionSpace::GetInstance()->Sweep(results, HitSphere.get(), start, start + swing, flags, mask))
    return;
  // Only the first hit counts: if it leads to no health component, later ones are not tried.
  NRTTIBase* primitive = results.size() > 0 ? static_cast<NRTTIBase*>(results[0].Hit) : nullptr;
  NHealthComponent* health = Resolve<NHealthComponent>(primitive);
  if (!health || !health->Owner) return;
  NEntity* target = health->Owner;
  NVec3 direction;
  if (NSpatialComponent* targetSpatial = SpatialOf(target)) {
    // Points from the target to the attacker, level with the ground: an offset of (3, 4, 2)
    // becomes (0.6, 0.8, 0).
    direction = start - targetSpatial->Game_Curr.Position;
    direction.z = 0.0f;
    direction.normalize();
  }
  LastHit = target->GetHandle();
  if (NShieldComponent* shield = target->GetComponent<NShieldComponent>())
    LastHitShielded = shield->Shields(direction);
}

NMat4 NMeleeComponent::GetWorldMat() {
  NSpatialComponent* spatial = SpatialOf(Owner);
  if (!spatial) return NMat4();
  const SpatialState& drawn = spatial->Render_Curr;
  NQuat rotation = drawn.Rotation;
  // Factors apply from left to right. Before the turn, the local origin ends up 2r + 1 units ahead
  // for reach r: 3 in mid-swing, 1.7 at the ends.
  return CreateScaleMatrix(drawn.Scale) * CreateTranslationMatrix(NVec3(1.0f, 0.0f, 0.0f)) *
         CreateScaleMatrix(NVec3(2.0f, 0.8f, 0.8f)) * CreateScaleMatrix(CurrentPhase == Swing ? 1.0f : 0.0f) *
         CreateScaleMatrix(Reach()) * CreateTranslationMatrix(NVec3(1.0f, 0.0f, 0.0f)) *
         CreateRotationMatrixZ(SwingAngle()) * rotation.toMatrix(true) *
         CreateTranslationMatrix(drawn.Position);
}

bool NMeleeComponent::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                               NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat");
  if (!mapping || mapping->name != kWvp) return NShaderParamInformant::SetParam(mapping, passName, asker);
  NMat4 m = GetWorldMat();
  NCameraComponent* camera = Owner ? Owner->GetComponent<NCameraComponent>() : nullptr;
  // Without a camera the plain world matrix is set, and the parameter still counts as handled.
  if (camera && camera->camera) m = m * camera->camera->getViewProjMatrix();
  mapping->SetMatrixValue(m);
  return true;
}

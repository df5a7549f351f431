/*
 * Counts down the distance walked to time footstep sounds and keeps a position in the walk cycle.
 * Walk does the work once per step, asking the physics component whether the entity is grounded
 * before it plays anything, while Landed only resets the timer and volume that Walk uses next.
 */
#include "engine/physics/NWalkComponent.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/NText.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NSoundInterface.h"
#include "engine/physics/NPhysicsComponent.h"

NWalkComponent::NWalkComponent() = default;
NWalkComponent::~NWalkComponent() = default;

void NWalkComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                         bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
}

NHashedString NWalkComponent::GetSerialDataTag() {
  static const NHashedString tag("Walk");
  return tag;
}

void NWalkComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

bool NWalkComponent::OnGround() {
  NPhysicsComponent* physics = Owner ? Owner->GetComponent<NPhysicsComponent>() : nullptr;
  return physics && physics->bGrounded;
}

void NWalkComponent::Walk(float dt, const NVec3& velocity) {
  const float amount = velocity.length() * dt;
  if (amount > 0.0f) {
    bool stepped = false;
    StepTimer -= amount;
    if (StepTimer <= 0.0f) {
      stepped = true;
      // The overshoot is dropped: with 1 unit left and 2.5 walked, the timer restarts at 3, so one
      // call plays at most one footstep.
      StepTimer = kStepLength;
      FootstepVolume *= 0.95f;
      // From 1.0 the volume falls to 0.95, 0.9025 and so on, meeting this floor at the seventh
      // step.
      if (FootstepVolume <= 0.7f) FootstepVolume = 0.7f;
    }
    // A remainder, not a loop of subtractions: a huge or infinite distance
    // must not keep the step busy for ever.
    Cycle = std::fmod(Cycle + amount, kCycleLength);
    if (!std::isfinite(Cycle)) Cycle = 0.0f;
    // Timer and cycle also run on in the air; only the sound needs ground.
    if (stepped && OnGround()) PlayFootstep();
  } else if (LastWalkAmount > 0.0f && velocity.x == 0.0f && velocity.y == 0.0f) {
    // Stopped: one last footstep at full volume.
    StepTimer = -1.0f;
    Cycle = 0.0f;
    FootstepVolume = 1.0f;
    if (OnGround()) PlayFootstep();
  }
  LastWalkAmount = amount;
}

void NWalkComponent::Landed() {
  StepTimer = -1.0f;
  FootstepVolume = 1.0f;
}

// Cycle 1.5 gives pi/2, 3 gives 0 and 4.5 gives -pi/2.
float NWalkComponent::GetCycleAngle() { return tsin(Cycle * kTwoPi / 6.0f) * kHalfPi; }

float NWalkComponent::GetCycleRadius() { return 3.0f / kTwoPi; }

void NWalkComponent::PlayFootstep() {
  // rand() spans 0 to 2^31 - 1: four sounds per foot.
  const int k = int((double(std::rand()) + 0.5) * (1.0 / 2147483648.0) * 4.0);
  NSoundInterface* sound = NSoundInterface::Instance;
  if (!sound) return;
  const char* side = FootSide == 0 ? "Right" : "Left";
  bool played = false;
  if (Surface != gNullStr)
    played = sound->PlaySound(NHashedString(Text("Footstep_%s_%s_%d", Surface.getString(), side, k + 1)), false,
                              FootstepVolume);
  if (!played) played = sound->PlaySound(NHashedString(Text("Footstep_%s_%d", side, k + 1)), false, FootstepVolume);
  if (played) FootSide = FootSide == 0 ? 1 : 0;
}

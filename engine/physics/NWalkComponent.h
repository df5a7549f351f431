#pragma once
// Turns walking into a cycle and footsteps. Fed each step's time and
// velocity, it runs a walk cycle of 6 units of distance (two steps), plays a
// footstep every 3 units while the entity stands on ground (right and left
// feet in turn, each a little softer, never below 0.7), and one more when the
// entity stops. A wheel turning with the walk reads its angle and radius.
// Whoever moves the entity may name the surface underfoot; its own
// footsteps, "Footstep_<surface>_<side>_<n>", are played where they exist.

#include <cstdint>

#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"

class NWalkComponent : public NSerialComponent {
  NRTTI_DECLARE(NWalkComponent, NSerialComponent)

 public:
  // Distance walked per footstep, and per whole cycle.
  static constexpr float kStepLength = 3.0f;
  static constexpr float kCycleLength = 6.0f;

  NWalkComponent();
  ~NWalkComponent() override;

  // Only the events: the component reads no keys.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: the walk starts afresh.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // One step of dt seconds at velocity.
  void Walk(float dt, const NVec3& velocity);
  // After a landing the first distance walked takes a step at once.
  void Landed();
  // A swing from -pi/2 to pi/2 and back over each cycle.
  float GetCycleAngle();
  // 3 / 2 pi: a wheel of this radius turns once per step.
  float GetCycleRadius();

  // Distance left to the next footstep.
  float StepTimer = -1.0f;
  // Position in the cycle, in [0, 6).
  float Cycle = 0.0f;
  float LastWalkAmount = 0.0f;
  float FootstepVolume = 1.0f;
  // 0: the next footstep is the right foot.
  int32_t FootSide = 0;
  // What the entity walks on ("Stone", "Wood", ...); null for the plain
  // footsteps. A surface without sounds of its own falls back to them.
  NHashedString Surface;

 private:
  // One of the four "Footstep_<side>_<n>" sounds of the foot due (the
  // surface's own first); the foot changes only when one played.
  void PlayFootstep();
  bool OnGround();
};

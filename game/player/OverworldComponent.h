#pragma once
// Moves the overworld avatar over the map in whole grid steps: a direction
// walks it one 16-pixel cell along one axis in StepTime seconds, held input
// chains steps without a pause, a wall closer than the probe stops a step
// before it starts (the avatar still turns to face it), and arriving beyond
// the camera bounds carries it into the neighbouring room through the player
// base's room transition. Cell centres lie at 8 + 16k.

#include <cstdint>

#include "engine/core/NUtilVector.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"

struct NCollisionResult;

class OverworldComponent : public NSerialComponent {
  NRTTI_DECLARE(OverworldComponent, NSerialComponent)

 public:
  enum : int32_t { Idle = 0, Moving = 1 };
  static constexpr float kCell = 16.0f;
  static constexpr float kProbeLength = 12.5f;
  static constexpr float kFacingThreshold = 0.707f;

  OverworldComponent();
  ~OverworldComponent() override;

  NHashedString GetSerialDataTag() override;
  // Nothing: the grid state is not saved.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // The whole behaviour, once per calculate-phase game tick; input x is east
  // minus west, y south minus north, each in [-1, 1].
  void HandleOverworldMovement(float dt, NVec2 input);
  // v divided by its length; (0, 0) for a zero vector.
  static NVec2 Normalize(const NVec2& v);
  // The nearest cell centre (8 + 16k) to v; half-way goes up.
  static float SnapToCell(float v);

  NVec2 MoveDirection;
  int32_t MoveState = Idle;
  NVec2 StepStart;
  NVec2 StepTarget;
  float StepTime = 0.25f;
  float StepElapsed = 0.0f;
  // Ignores input for the first moments after the avatar is made.
  float InputLockTimer = 0.2f;

  // South, north, east, west; built once.
  static const NVec2* Axes();
  // The probe's results, one list for every instance, kept between probes.
  static NUtilVector<NCollisionResult>& Results();

 private:
  // Advances the running step by dt and moves the avatar along it.
  void AdvanceStep(float dt);
  // Ends the step; crosses into the next room when it left the bounds.
  void Arrive();
  // Starts a step in the input's direction when the way is free, and
  // advances it by dt.
  void TryStartStep(float dt, NVec2 input);
  // True when nothing blocks a step along MoveDirection.
  bool ProbeIsFree();
  void PlayFacing();
};

#pragma once
// The scrolling move from one room into its neighbour: the room being left
// slides out through the outgoing camera while the entered room slides in
// through the main camera, and the player is carried a few pixels over the
// edge. Phase 1 aligns both views with the entered room's axis, phase 2
// scrolls one room over.

#include <cstdint>

#include "engine/core/math/NPointRect.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NSubroutine.h"

// Where the owner stood when it last crossed a room edge. Saves nothing.
class TransitionComponent : public NSerialComponent {
  NRTTI_DECLARE(TransitionComponent, NSerialComponent)

 public:
  TransitionComponent();
  ~TransitionComponent() override;

  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  NVec3 Position;
};

// The kind of the crossed edge: 0 cuts, 1 scrolls at "TransitionSpeed".
using TransitionType = int32_t;

class Transition : public NTimedSubroutine {
 public:
  static constexpr float kSecondsPerPixel = 0.002f;

  // direction: the step in rooms from the room left to the room entered;
  // shift: the pixel displacement of the outgoing view. Every path is worked
  // out here. A kind other than 1 cuts, so no edge can leave the
  // transition running for ever.
  Transition(TransitionType type, POINT direction, NVec3 const& shift);

  void Init() override;
  // Cameras and player at their ends, the outgoing meshes released and the
  // entered room's remaining entities built.
  void Deinit(bool forced) override;
  bool Update(float time, float delta) override;
  // Places both cameras and the player for a time since the start.
  void UpdateCameras(float time);

  TransitionType Type = 0;
  NVec3 OutgoingStart, OutgoingMiddle, OutgoingEnd;
  NVec3 MainStart, MainMiddle, MainEnd;
  float Phase1 = 0.0f;
  float Phase2 = 0.0f;
  NVec3 PlayerStart, PlayerEnd;
};

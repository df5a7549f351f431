#pragma once
// Holds a fixture's collision primitive at the room's origin, unscaled and
// owned by nothing, for the tile fixtures of tests and benchmarks.

#include "engine/physics/NCollisionInterface.h"

namespace actor_test {

class OriginController : public NCollisionInterfaceController {
 public:
  NVec3 GetPosition() override { return NVec3(); }
  NQuat GetRotation() override { return NQuat(); }
  NVec3 GetScale() override { return NVec3(1, 1, 1); }
  NRTTIBase* GetCollisionOwner() override { return nullptr; }
  void OverrideCollisionResult(NCollisionResult&) override {}
  void OverrideSlideAlphas(float&, float&, bool) override {}
};

}  // namespace actor_test

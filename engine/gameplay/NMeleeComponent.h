#pragma once
// A short three-phase melee swing: a wind-up, a swing and a recovery. The
// component times the phases from the move steps it is given, damps the
// entity's movement meanwhile, supplies hand values and a world matrix for
// drawing the weapon, and sweeps a sphere along the swing to find what it
// hits, asking the target's shield whether the blow is blocked. It deals no
// damage itself: the last hit and whether a shield blocked it are kept for
// whoever drives the swing. Nothing starts a swing unless told, so an idle
// component does nothing.

#include <cstdint>
#include <memory>

#include "engine/core/NHandle.h"
#include "engine/core/math/NMat4.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NShaderParamInformant.h"
#include "engine/physics/NCollisionInterface.h"

class NCollisionSphere;
class NRenderableInterface;

class NMeleeComponent : public NSerialComponent, public NShaderParamInformant {
  NRTTI_DECLARE(NMeleeComponent, NSerialComponent)

 public:
  enum Phase : int32_t { Idle = 0, WindUp = 1, Swing = 2, Recovery = 3 };
  static constexpr float kWindUpSeconds = 0.05f;
  static constexpr float kSwingSeconds = 0.125f;
  static constexpr float kRecoverySeconds = 0.1f;
  static constexpr float kHitRadius = 0.8f;
  static constexpr float kSwingVolume = 0.45f;
  // Every filter bit but the tiles' and 0x10.
  static constexpr uint32_t kHitMask = ~(kCollisionFilterTiles | 0x10u);

  NMeleeComponent();
  // Takes the weapon renderable out of every render group and deletes it.
  ~NMeleeComponent() override;

  NHashedString GetSerialDataTag() override;
  // Nothing: a swing is never saved.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Starts a swing when idle; ignored while one runs.
  void Attack();
  // One game step of the swing: at most one phase ends per call, whatever
  // the overshoot, and move is scaled by 1 - f for this step's damping f.
  void OverrideMoveAttempt(float dt, NVec3& move);
  // Hand values for drawing in the current phase; idle leaves position.
  void SetHandVars(float& position, float& progress, float& extension);
  // The swing's hit test, only while swinging; the argument is not used.
  void Tick(float);
  // The weapon's world matrix from the drawn transform; a point outside
  // the swing.
  NMat4 GetWorldMat();
  // "wvpMat": the world matrix times the view-projection of the entity's
  // camera; anything else goes down the chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // Takes the renderable over (deleting an earlier one) and becomes its
  // deferred informant. The caller puts it into a render group.
  void SetWeaponRenderable(NRenderableInterface* renderable);

  // t(p): elapsed over duration, held to [0, 1]; 0 for an undefined quotient.
  float Progress(int32_t phase) const;
  // From the swing phase's progress, whatever the current phase.
  float SwingPosition() const;  // a, from -1 to 1
  float Reach() const;          // r: 0.35 at the ends of the swing, 1 in its middle
  float SwingAngle() const;     // theta, radians

  int32_t CurrentPhase = Idle;
  float PhaseDurations[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float PhaseElapsed[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Owned; may be null.
  NRenderableInterface* WeaponRenderable = nullptr;
  std::unique_ptr<NCollisionSphere> HitSphere;
  // The entity the last hit test struck (null when it struck nothing with
  // health) and whether its shield blocked the blow.
  NHandle LastHit;
  bool LastHitShielded = false;
};

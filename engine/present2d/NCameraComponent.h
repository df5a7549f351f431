#pragma once
// Ties an entity to the camera it is drawn with. Its renderables ask it for
// the view-projection to draw with: the camera's own, shifted by the global
// camera shake, or for an "Adaptable" component a fixed pixel projection of
// the current viewport (origin at the top left, y downwards) for things drawn
// as part of the screen. The shake is one state shared by every camera
// component: an intensity that decays over game time and an offset direction
// drawn anew 24 times per game second, advanced by whichever component ticks
// first in a game step.

#include "engine/core/math/NMat4.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"

class NCamera;

class NCameraComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(NCameraComponent, NSerialComponent)

 public:
  struct ShakeState {
    // Share of the intensity removed per second of game time.
    float decayRate = 3.0f;
    float xAmplitude = 1.0f;
    float yAmplitude = 1.0f;
    // The offset's z is multiplied by this at every step.
    float zFactor = 0.0f;
    // Below kMinShake it counts as none.
    float intensity = 0.0f;
    float interval = 1.0f / 24.0f;
    // Game time of the last step.
    float lastStep = -1.0f;
    NVec3 offset{0.0f, 0.0f, 0.0f};
  };
  static constexpr float kMinShake = 0.5f;
  static ShakeState Shake;

  NCameraComponent();
  ~NCameraComponent() override;
  NCameraComponent(const NCameraComponent&) = delete;
  NCameraComponent& operator=(const NCameraComponent&) = delete;

  // Takes the game's default camera for components, then "Adaptable" (left
  // as it was when the key is missing).
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings, bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  void Tick_CalcUpdate(float delta, unsigned char mask) override;
  // Advances the shake to the game object's game time in the game phase.
  void Tick_CommitUpdate(float delta, unsigned char mask) override;

  // The matrix to draw with; the identity without a camera.
  NMat4 GetModifiedViewProj();
  // The camera's position, shifted by the shake while it runs; (0, 0, 0)
  // without a camera.
  NVec3 GetModifiedPos();

  // Catches the shared shake up with game time t, one step per interval.
  static void StepShake(float t);

  // Not owned.
  NCamera* camera = nullptr;
  bool adaptable = false;
};

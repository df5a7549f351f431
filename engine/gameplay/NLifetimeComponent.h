#pragma once
// A limited life: the remaining seconds run down with the game steps, the
// sprite blinks during the last three (10 times a second, 20 in the last
// one) and, once the time is up, the entity asks its delete component to
// remove it for good, in every step until it is gone. Each entity blinks with
// its own phase shift so that a batch made together does not blink in step.

#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"

class NLifetimeComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(NLifetimeComponent, NSerialComponent)

 public:
  NLifetimeComponent();
  ~NLifetimeComponent() override;

  // "Lifetime" (seconds), then the saved "LifetimeRemaining" and
  // "FlickerStagger".
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;
  // Counts down in the game phase and asks for deletion at 0.
  void Tick_CalcUpdate(float step, unsigned char mask) override;
  // Sets the renderable's visibility in the render phase.
  void Tick_CommitUpdate(float step, unsigned char mask) override;

  // Whether the sprite shows at render time t for the remaining time and
  // stagger; used by the render phase with the game's render time.
  static bool IsShownAt(float remaining, float stagger, float t);

  float LifetimeRemaining = 10.0f;
  // Radians in [0, 2 pi); cosmetic, so drawn from the C library generator.
  float FlickerStagger = 0.0f;
};

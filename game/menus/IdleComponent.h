#pragma once
// The demo's idle timer. In demo mode ("DemoMode" on) a machine left alone
// must go back to the title screen by itself: the timer counts the frame
// time without any input and opens the idle prompt after more than 45 s of
// play, or more than 15 s while the game is paused. It is frozen while a
// menu other than the pause menu is on top (the title screen, the options,
// the prompt itself), and counts in any case, so switching demo mode on
// mid-game acts on the time already idle.

#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"

class IdleComponent : public NSerialComponent, public NTickableEngine {
  NRTTI_DECLARE(IdleComponent, NSerialComponent)

 public:
  static constexpr float kPausedLimit = 15.0f;
  static constexpr float kPlayLimit = 45.0f;

  IdleComponent();
  ~IdleComponent() override;

  // Reads nothing of its own.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings, bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Saves nothing: a loaded game starts its idle time afresh.
  void CollateSerialData(NDefFileNode&, NUtilVector<NString>&) override {}

  // Engine tick (mask bit 1): input resets the time, a menu that allows no
  // demo reset freezes it, otherwise it grows by the frame time.
  void Tick_CalcUpdate(float delta, unsigned char mask) override;
  // Opens the prompt once the limit for the pause state is passed (strictly).
  void Tick_CommitUpdate(float delta, unsigned char mask) override;

  float IdleTime = 0.0f;

  static void Register();
  static void Withdraw();
};

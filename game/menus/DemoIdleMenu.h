#pragma once
// The demo's idle prompt: a countdown of whole seconds over a "Resume"
// button. Resume (or Cancel) closes every menu and play goes on; at zero the
// game is reset and a new title screen opens. The countdown is ticked in the
// engine phase, so it runs while the prompt itself pauses the game. Opened
// without Resume (the developer's reset keys) Cancel does nothing and only
// the countdown ends it.

#include "engine/core/NString.h"
#include "engine/entity/NTickable.h"
#include "engine/ui/NGameMenu.h"

class NMenuLabel;

class DemoIdleMenu : public NGameMenu, public NTickableEngine {
 public:
  // What the countdown starts from when the caller gives no time: the label
  // shows 15 for its first 0.99 s.
  static constexpr float kDefaultCountdown = 15.99f;

  // seconds > 0: the countdown; else kDefaultCountdown.
  DemoIdleMenu(bool noResume, float seconds);
  ~DemoIdleMenu() override;

  void Handle(const EMenuMessage& message, void* parameter) override;
  // Engine tick (mask bit 1): the countdown runs down by the frame time.
  void Tick_CalcUpdate(float delta, unsigned char mask) override;
  // At zero or below: reset, close everything, open a new title screen. Once:
  // the prompt stays on the stack while it fades out, and the reset must not
  // run again on the ticks of that fade.
  void Tick_CommitUpdate(float delta, unsigned char mask) override;

  // The "Countdown" text with every "%d" replaced by the whole seconds left.
  // The text is data: it is never used as a format.
  static NString CountdownText(float seconds);

  float Countdown = kDefaultCountdown;
  NMenuLabel* CountdownLabel = nullptr;  // in Buttons
  bool Expired = false;
};

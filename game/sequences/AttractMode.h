#pragma once
// "The Attract Mode": the demo the title screen plays when nobody touches
// it. A loop is a saved game state ("<loop>.nsd") and a recording of the
// player's inputs ("<loop>.nir"), both found through the data sources. The
// state is loaded, the recording drives the controls at its fixed step, and
// a press-start line blinks over the play until the recording runs out (or
// the player dies in it) or a skip press ends it; then a new title screen
// opens.

#include "engine/core/NString.h"
#include "engine/entity/NSubroutine.h"
#include "engine/input/NCachedControlString.h"
#include "engine/present2d/NFont.h"

class AttractMode : public NTimedSubroutine {
 public:
  static constexpr float kFadeTime = 0.65f;
  // The line is hidden while the blink value is at or above this (cos 45°).
  static constexpr float kBlinkThreshold = 0.707107f;
  static constexpr float kLineY = 120.0f;

  explicit AttractMode(NString const& loop);

  void Init() override;
  void Deinit(bool forced) override;
  bool Update(float time, float delta) override;

  // Rebuilds the press-start line when the bound input's name changed (or
  // always, with force).
  void SetPressStartText(bool force);

  // cos(4 e) read from the sine table; the line shows while it is below
  // kBlinkThreshold.
  static float BlinkValue(float elapsed);
  static bool PressStartVisible(float elapsed) { return BlinkValue(elapsed) < kBlinkThreshold; }
  // The palette fade at elapsed e: in over the first kFadeTime, out over the
  // last kFadeTime once a duration (> 0) is set, else 0.
  static float Fade(float elapsed, float duration);

  // Whether the loop's two files are there and whole; what is wrong is
  // logged. The shipped loop is data like any other: a bad one must leave
  // the title screen running, not throw the game away for nothing.
  static bool CanPlay(NString const& loop);
  // The title screen's starter: runs the loop when it can be played.
  static void Start(NString const& loop);

  // The press-start line as drawn, made with its text: a frame only places it.
  NFontParams PressStartLine;
  NCachedControlString PressStartControlText;
  NString LoopName;
};

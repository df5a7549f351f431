#pragma once
// Named pieces of scripted behaviour that run over many frames beside the
// entity world (splash, intro, transitions, title cards). The subroutine
// manager owns each one from its start, updates it in the phases it asks for
// and ends it once, with Deinit(false) when it finished by itself or
// Deinit(true) when it was ended from outside.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/entity/NControlInterface.h"
#include "engine/entity/NTickable.h"

class NSubroutine {
 public:
  NSubroutine() = default;
  NSubroutine(const NSubroutine&) = delete;
  NSubroutine& operator=(const NSubroutine&) = delete;
  virtual ~NSubroutine() = default;

  virtual void Init() {}
  // forced: ended from outside (finish by name, finish all, free), so a
  // follow-up it would start may be left out.
  virtual void Deinit(bool forced) { (void)forced; }
  // time is the calling phase's running clock, delta its step. Returns
  // whether the subroutine is still running; the manager reads Finished.
  virtual bool Update(float time, float delta) {
    (void)time;
    (void)delta;
    return true;
  }
  virtual float GetElapsedTime() { return 0.0f; }
  // False for a one-shot step: Init and Deinit(false) run at its start and
  // it is deleted at once.
  virtual bool NeedsRecord() { return true; }

  // Set by the subroutine (or the skip rule) when done; the manager ends it
  // right after the update in which it became true.
  bool Finished = false;
  // While any running subroutine sets this, blockable control groups read as
  // not pressed.
  bool BlockInput = false;
  // Elapsed seconds from which a skip press counts; negative: not skippable.
  float SkipDelay = -1.0f;
  // Tick phase bits (kTickMaskEngine, Game, Render) the manager updates it in.
  unsigned char TickFlags = kTickMaskGame;
  // How long the prompt shows after a first skip press; zero or negative: the
  // first press skips.
  float SkipPromptTime = -1.0f;
  // Remaining time of the visible prompt; counts down only while at or above 0.
  float SkipPromptTimer = -1.0f;
  // Used when the starter gives the null name.
  NHashedString Name;
  // Used when the starter gives a negative priority.
  int32_t Priority = -1;
  // The control last used to skip, as shown in the prompt.
  NControlTextCache SkipControlText;
  NString SkipPromptText;
};

// A subroutine with a run time and the rule by which a player may skip it.
class NTimedSubroutine : public NSubroutine {
 public:
  void Init() override { Elapsed = 0.0f; }
  bool Update(float time, float delta) override;
  float GetElapsedTime() override { return Elapsed; }
  bool NeedsRecord() override;

  // Screen placement of the skip prompt: its lower right corner, its line
  // height in screen units and its shadow offset. The corner keeps the text
  // and its shadow inside the part of the picture every screen shows.
  static constexpr float kPromptRight = 984.0f;
  static constexpr float kPromptBottom = 736.0f;
  static constexpr float kPromptLineHeight = 0.65f * 56.0f;
  static constexpr float kPromptShadow = 2.0f;

  float Elapsed = 0.0f;
  // Finishes when Elapsed reaches it; negative: no limit; within 0.0001 of
  // zero: a one-shot step.
  float Duration = -1.0f;

 private:
  // The skip press of this update: a down edge of Accept, Cancel or Click in
  // the group for this subroutine's phase, with no Alt key held.
  bool SkipPressed() const;
  void DrawSkipPrompt();
};

#pragma once
// The base of the splash shown once at start-up. By itself it shows nothing
// and lasts no time; its job is its end, the hand-over: a quick-started new
// game, else the game's pre-title subroutine, else the title-screen menu.
// Every concrete splash ends through this class's Deinit.

#include "engine/entity/NSubroutine.h"

class NDefaultSplashCinematic : public NTimedSubroutine {
 public:
  // "Intro Splash Cinematic", duration 0 (a one-shot step), skippable from
  // the first update with one press, game-step ticks, priority 0.
  NDefaultSplashCinematic();

  void Init() override;
  bool Update(float time, float delta) override;
  // The hand-over; forced changes nothing, a splash ended from outside hands
  // over like one that ran out.
  void Deinit(bool forced) override;

  // The hand-over alone, for a quick-start value of 0, 1 or 2.
  static void HandOver(int quickStart);
};

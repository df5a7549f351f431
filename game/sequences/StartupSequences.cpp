/*
 * Plugs two factory functions into VorlikGameFactories, so the splash and the intro are built only
 * when those pointers are called, and registers the card class that the intro's Init builds by
 * name.
 */
#include "game/sequences/StartupSequences.h"

#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/frame/VorlikGame.h"
#include "game/sequences/PublicTestIntroSplash.h"
#include "game/sequences/VorlikIntroSequence.h"

namespace {
NSubroutine* NewSplash() { return new PublicTestIntroSplash(); }
NSubroutine* NewIntro() { return new VorlikIntroSequence(); }
}  // namespace

void StartupSequences::Register() {
  VorlikGameFactories::NewSplashCinematic = &NewSplash;
  VorlikGameFactories::NewPreTitleSubroutine = &NewIntro;
  VorlikEntityCreationCallbacks::RegisterEntityClass<IntroCard>();
}

void StartupSequences::Withdraw() {
  // Cleared only while it still holds this function, so a later replacement stays.
  if (VorlikGameFactories::NewSplashCinematic == &NewSplash) VorlikGameFactories::NewSplashCinematic = nullptr;
  if (VorlikGameFactories::NewPreTitleSubroutine == &NewIntro) VorlikGameFactories::NewPreTitleSubroutine = nullptr;
  VorlikEntityCreationCallbacks::WithdrawEntityClass<IntroCard>();
}

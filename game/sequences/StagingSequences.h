#pragma once
// The staged sequences that join pieces of play: dying, the game-over card,
// the level title card that restores the right checkpoint, and the level
// intro that fades the world in and writes the death checkpoint. Each is a
// timed subroutine that starts its successor from its own Deinit; none can
// be skipped by input.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/entity/NSubroutine.h"
#include "game/crt/FilmicCamera.h"

class NSerialDataPackage;

// "Death and Dying": fades to black while the world runs on, then goes on
// to the title card with lives left, else to the game-over card.
class Staging_Death : public NTimedSubroutine {
 public:
  explicit Staging_Death(NHandle player);

  void Init() override;
  void Deinit(bool forced) override;
  bool Update(float time, float delta) override;

  NHandle DyingPlayer;
};

// "Game Over Card": the game-over text over black; its end saves the
// game-over state as the death checkpoint, resets the game and opens the
// title screen.
class Staging_GameOver : public NTimedSubroutine, public FilmicScalarOverride {
 public:
  Staging_GameOver();

  void Init() override;
  void Deinit(bool forced) override;
  bool Update(float time, float delta) override;
  // From 2.15 s on, the card's fade-out drives the filmic strength 0..1.
  void OverrideFilmicScalar(float& scalar) override;
};

// Which checkpoint set the title card restores and how.
struct CheckpointChoice {
  // False: the sets are not both saved; nothing is restored.
  bool Restore = false;
  NHashedString Set;
  bool FreshStart = false;
  // True steps the session seed by one, false re-rolls it from the clock.
  bool StepSeed = false;
  float PlayTime = -1.0f;
  // The game-over set is restored: play continues as a new run, with the
  // starting lives the slot screen shows for a game over.
  bool NewRun = false;
};

// "Level Title Card": restores the checkpoint, then shows the map's title
// texts and the lives over black.
class Staging_LevelTitleCard : public NTimedSubroutine {
 public:
  Staging_LevelTitleCard(bool freshStart, float playTime);

  void Init() override;
  void Deinit(bool forced) override;
  bool Update(float time, float delta) override;

  // The choice for a save that holds both sets (bothSaves) and the death
  // set's player package (found: the package was read).
  static CheckpointChoice ChooseCheckpoint(bool bothSaves, bool found, const NSerialDataPackage& player,
                                           bool freshStart, float playTime);
  // The card's last line for n lives: "LivesRem" with "%d" as n and "%s" as
  // "LivesSing" (n = 1) or "LivesPlur".
  static NString LivesLine(int lives);

  bool FreshStart;
  float PlayTime;
};

// "Level Intro": fades the running world in; its end builds the pending
// room entities and writes the death checkpoint to disk.
class Staging_LevelIntro : public NTimedSubroutine {
 public:
  Staging_LevelIntro();

  void Init() override;
  void Deinit(bool forced) override;
  bool Update(float time, float delta) override;
};

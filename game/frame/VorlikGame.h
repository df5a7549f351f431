#pragma once
// The game's application object: the engine's game with the game's own steps
// added to each phase of the life cycle. There is one, held in
// NCore::Instance, which every engine singleton getter reads.

#include "engine/app/NBaseGame.h"
#include "game/world/VorlikWorld.h"

class VorlikGame : public NBaseGame {
 public:
  // The game object in NCore::Instance; one is made and stored there first
  // when it is empty. Null when that slot holds an object of another class.
  static VorlikGame* GetInstance();

  VorlikGame() = default;
  ~VorlikGame() override = default;

  // The engine's start-up, then the game's hooks on the engine's chains,
  // each after the engine's own.
  void preinit() override;

  // The tile world of the loaded map.
  VorlikWorld World;
};

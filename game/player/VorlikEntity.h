#pragma once
// The game's entity for actors other than the player: enemies, creatures and
// other movers built from definitions of class "VorlikEntity". Each game
// step it moves its owner as a crawler, while its crawl component clings to a
// surface (or it has no physics to fall with), or else through the engine's
// platformer physics, steered by its AI when it has one. An actor with
// physics and no AI only reacts to what it meets and never jumps.

#include "engine/entity/NActorEntity.h"

class VorlikEntity : public NActorEntity {
  NRTTI_DECLARE(VorlikEntity, NActorEntity)

 public:
  VorlikEntity();
  ~VorlikEntity() override;

  // Game steps only: the crawler's move, or the physics' calculate steps
  // with the AI's move and jump (none while the health holds the actor).
  void Tick_CalcUpdate(float dt, unsigned char mask) override;
  // Game steps only: the crawler's integration, or the physics' commit
  // steps with the knockback upkeep; a bare spatial component integrates.
  void Tick_CommitUpdate(float dt, unsigned char mask) override;
  // Adds no parameters of its own.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // Whether the entity moves as a crawler in this phase.
  bool MovesAsCrawler();
};

#pragma once
// The player entity of overworld maps: a small avatar that walks the map's
// grid. It reads the "Overworld" controls and hands the movement to its
// OverworldComponent; the commit tick, the camera, the room transitions and
// the prompts are the player base's. Every side-view hook does nothing.

#include "game/player/PlayerBase.h"

class MapPlayer : public PlayerBase {
  NRTTI_DECLARE(MapPlayer, PlayerBase)

 public:
  MapPlayer();
  ~MapPlayer() override;

  // Reads "MoveEast", "MoveWest", "MoveSouth", "MoveNorth" in the
  // "Overworld" context and steps the overworld component; nothing while
  // indisposed or outside game steps.
  void Tick_CalcUpdate(float dt, unsigned char mask) override;

  // A room transition or the intro runs, or a menu is open.
  bool IsIndisposed() override;
  void ReactToSurfaceType(NHashedString const&, NCollisionResult const&) override {}
  // Drives the default game camera, reports collisions to the player base
  // alone, and adds the "FrobSweep" probe point that no sweep hits.
  void PostDefinition() override;
  void TryGround(float, float) override {}
  void SetUpPhysComp() override {}
  void TryEnterRoomFromTeleport() override {}
  void UpdateAnims(float) override {}
  // A level started afresh on the overworld refills the hearts and costs
  // the life the side-view start costs, so a run has as many hearts and
  // lives wherever it starts, and takes the play time a continue carries;
  // the avatar has nothing else to reset.
  void OnInitialLevelLoad(bool respawn, float playTime) override;
};

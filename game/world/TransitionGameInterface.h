#pragma once
// What the room and door transitions move and call in the running game: the
// player and its 2D camera's answers, the two world cameras, the palette
// fade, the room load and the end of the mesh cycle. The running game
// answers unless a stand-in is registered (tests register small doubles).

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/math/NPointRect.h"
#include "engine/core/math/NVecMath.h"

class NCamera;
class NEntity;

class TransitionGameInterface {
 public:
  virtual ~TransitionGameInterface() = default;

  // The current player, or null.
  virtual NEntity* GetPlayer() = 0;
  // The player's 2D camera: where the outgoing view starts and where the
  // followed view stands now; (0, 0, 0) without the component.
  virtual NVec3 GetAltCameraPosition(NEntity* player, NVec3 const& shift, POINT direction) = 0;
  virtual NVec3 GetCameraPosition(NEntity* player) = 0;
  // The player's alignment step toward the nearest room axis; zero without
  // a player class that knows it.
  virtual NVec3 GetDeltaToNearestAxis(NEntity* player, NVec3 const& position, bool useStoredPosition,
                                      int32_t type) = 0;
  // The camera that draws the current room, and the one that draws the
  // room being left while meshes cycle; null before the game's cameras exist.
  virtual NCamera* GetMainCamera() = 0;
  virtual NCamera* GetOutgoingCamera() = 0;
  // "TransitionSpeed": 1 when the setting is not registered.
  virtual float GetTransitionSpeed() = 0;
  virtual void PrimaryRoomLoad(NString const& map, POINT room, NHashedString entrance, uint32_t flags) = 0;
  virtual void SetFadePct(float fraction) = 0;
  virtual void EndCycleMeshes() = 0;
  virtual void CreatePendingEntities(bool deferSpawns) = 0;

  // A registered stand-in, or null. Not owned: whoever registers it clears
  // it (SetInstance(nullptr)) before it dies.
  static TransitionGameInterface* Instance;
  static void SetInstance(TransitionGameInterface* game) { Instance = game; }
  // The stand-in, else the running game's answers.
  static TransitionGameInterface& Get();
};

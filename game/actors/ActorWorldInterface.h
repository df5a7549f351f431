#pragma once
// What the actors need of the tile world: the room the player is in, the
// collision type of a cell, the camera bounds of the latest room compile and
// of the one before, breaking blocks, and the second game camera that a room
// transition starts from. The world registers itself here once its world
// component and room compile are in place; until then the neutral answers of
// the static helpers hold: every cell is empty, the bounds are the room at
// the origin alone, nothing breaks and there is no second camera.

#include <cstdint>

#include "engine/core/math/NPointRect.h"
#include "engine/core/math/NVecMath.h"
#include "game/world/VorlikRoomSize.h"

class NCamera;

// In pixels relative to the current room's origin, y growing downward.
struct ActorCameraBounds {
  float Top = 0.0f;
  float Bottom = kRoomHeight;
  float Left = 0.0f;
  float Right = kRoomWidth;
};

class ActorWorldInterface {
 public:
  virtual ~ActorWorldInterface() = default;

  // The room of the current location, in map room coordinates.
  virtual POINT GetCurrentRoom() = 0;
  // The collision tile type of a cell counted from the given room's origin,
  // reaching into the neighbouring rooms.
  virtual int GetCellType(int32_t roomX, int32_t roomY, int32_t cellX, int32_t cellY) = 0;
  // The current bounds, or those the latest room compile replaced.
  virtual ActorCameraBounds GetCameraBounds(bool previous) = 0;
  // Breaks the destructible cells within the box (centre, half extents).
  virtual void Destroy(NVec2 const& centre, NVec2 const& halfExtents, bool strong) = 0;
  // The camera that keeps showing the room being left; null when none.
  virtual NCamera* GetTransitionCamera() = 0;

  // The registered world, or null. Not owned: whoever registers it clears it
  // (SetInstance(nullptr)) before it dies.
  static ActorWorldInterface* Instance;
  static void SetInstance(ActorWorldInterface* world) { Instance = world; }

  // The calls above with their neutral answers when no world is registered.
  static int CellTypeInCurrentRoom(int32_t cellX, int32_t cellY);
  static ActorCameraBounds CameraBounds(bool previous);
  static void DestroyBlocks(NVec2 const& centre, NVec2 const& halfExtents, bool strong);
  static NCamera* TransitionCamera();
};

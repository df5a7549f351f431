#pragma once
// What compiling a room decides before it builds anything: the rooms shown
// together, their clear colour, tune and water, and the camera bounds in
// pixels of the room's frame.

#include "engine/core/NString.h"
#include "engine/core/math/NColor.h"
#include "engine/core/math/NPointRect.h"
#include "game/world/VorlikRoomSize.h"

class VorlikWorld;

struct RoomAreaSettings {
  NColor8 Color;
  NString Music;
  bool Underwater = false;
  bool Toxic = false;
  // In rooms; right and bottom exclusive.
  RECT Area;
  // Top, bottom, left, right.
  float CameraBounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The map's defaults, then every scroll region holding the room in list
// order: the last one gives the area, colours and tunes override, water
// only turns on.
RoomAreaSettings ComputeRoomArea(VorlikWorld const& world, POINT room);

// The origin of room in the frame of the current room, in pixels.
inline float RoomOriginX(POINT room, POINT current) { return float((room.x - current.x) * kRoomPixelsX); }
inline float RoomOriginY(POINT room, POINT current) { return float((room.y - current.y) * kRoomPixelsY); }

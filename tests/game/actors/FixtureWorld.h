#pragma once
// The tile world as the actors see it, for tests and benchmarks: a map world
// made in code behind the world seam, with camera bounds, a second camera
// and a record of the blocks asked to break. Registered for its life.

#include <cstdint>
#include <vector>

#include "engine/core/math/NVecMath.h"
#include "game/actors/ActorWorldInterface.h"
#include "game/world/VorlikWorld.h"

namespace actor_test {

// Room bounds in pixels: columns and rows of rooms from the current room's
// origin.
inline ActorCameraBounds Rooms(int left, int top, int right, int bottom) {
  return ActorCameraBounds{top * 208.0f, bottom * 208.0f, left * 256.0f, right * 256.0f};
}

class FixtureWorld : public ActorWorldInterface {
 public:
  // Sheet tile (column 1, row 0) of palette 0 is a ladder, (column 2,
  // row 0) water, every other one empty. Room (0, 0) exists and is the current room.
  static constexpr int kLadderColumn = 1;
  static constexpr int kWaterColumn = 2;
  static constexpr int kStride = 16;

  FixtureWorld() : previous_(Instance) {
    PerPaletteDatum palette;
    palette.CollisionStride = kStride;
    palette.CollisionColumns = kStride;
    palette.CollisionTypes.reset(new uint8_t[kStride * kStride]());
    palette.CollisionTypes[kLadderColumn * kStride] = 9;
    palette.CollisionTypes[kWaterColumn * kStride] = 4;
    world.Palettes.push(palette);
    (void)world.Rooms[0][0];
    SetInstance(this);
  }
  ~FixtureWorld() override { SetInstance(previous_); }
  FixtureWorld(const FixtureWorld&) = delete;
  FixtureWorld& operator=(const FixtureWorld&) = delete;

  // Makes cells of the current room ladder cells on the main layer.
  void Ladder(int xFirst, int xLast, int yFirst, int yLast) {
    VorlikRoom& r = world.Rooms[room.x][room.y];
    for (int x = xFirst; x <= xLast; ++x)
      for (int y = yFirst; y <= yLast; ++y) r.Tiles[1][x][y] = VorlikTile{kLadderColumn, 0, TK_Static, 0, 0};
  }

  // Makes cells of the current room water cells on the main layer.
  void Water(int xFirst, int xLast, int yFirst, int yLast) {
    VorlikRoom& r = world.Rooms[room.x][room.y];
    for (int x = xFirst; x <= xLast; ++x)
      for (int y = yFirst; y <= yLast; ++y) r.Tiles[1][x][y] = VorlikTile{kWaterColumn, 0, TK_Static, 0, 0};
  }
  POINT GetCurrentRoom() override { return room; }
  int GetCellType(int32_t roomX, int32_t roomY, int32_t cellX, int32_t cellY) override {
    return world.GetCellType(roomX, roomY, cellX, cellY);
  }
  ActorCameraBounds GetCameraBounds(bool previousBounds) override {
    return previousBounds ? before : current;
  }
  void Destroy(NVec2 const& centre, NVec2 const& halfExtents, bool strong) override {
    ++destroyCalls;
    if (recordDestroyed) destroyed.push_back({centre, halfExtents, strong});
  }
  NCamera* GetTransitionCamera() override { return secondCamera; }

  struct Broken {
    NVec2 centre, halfExtents;
    bool strong;
  };
  VorlikWorld world;
  POINT room;
  ActorCameraBounds current;
  ActorCameraBounds before;
  NCamera* secondCamera = nullptr;
  // Benchmarks count the calls without keeping them.
  bool recordDestroyed = true;
  int destroyCalls = 0;
  std::vector<Broken> destroyed;

 private:
  ActorWorldInterface* previous_;
};

}  // namespace actor_test

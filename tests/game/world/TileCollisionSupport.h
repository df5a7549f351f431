#pragma once
// Rooms of tiles drawn as text for the tile collision's tests and benchmark:
// a map world whose palette 0 gives each character's sheet column one tile
// type, rooms filled from rows of characters, and the room's tile collision
// held at the origin as the world entity holds it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/world/CollisionDynamic.h"
#include "game/world/VorlikWorld.h"
#include "tests/game/actors/OriginController.h"

namespace tile_test {

// '.' None, '#' Solid, 'D' Deadly, '=' Ledge, '~' Water, 'I' Ice, 'T' Toxic,
// 'H' Ladder, 'V' VKill, 'K' HKill, 'C' Crumbling; the character's place in
// this text is its sheet column.
inline const char* const kTileChars = ".#D=~ITHVKC";
inline const VorlikTileType kTileTypes[] = {VTT_None,  VTT_Solid, VTT_Deadly,   VTT_Ledge,
                                            VTT_Water, VTT_Ice,   VTT_Toxic,    VTT_Ladder,
                                            VTT_VKill, VTT_HKill, VTT_Crumbling};

class TileRooms {
 public:
  static constexpr int kStride = 16;

  TileRooms() {
    PerPaletteDatum palette;
    palette.CollisionStride = kStride;
    palette.CollisionColumns = kStride;
    palette.CollisionTypes.reset(new uint8_t[kStride * kStride]());
    for (int column = 0; kTileChars[column]; ++column)
      palette.CollisionTypes[size_t(column) * kStride] = uint8_t(kTileTypes[column]);
    world.Palettes.push(palette);
  }

  // Room (roomX, roomY), made empty when missing; rows of characters from
  // cell (x0, y0) on the main layer. Every room made joins the active region.
  void Draw(int x0, int y0, const std::vector<std::string>& rows, int roomX = 0, int roomY = 0) {
    VorlikRoom& room = world.Rooms[roomX][roomY];
    if (!made_) {
      made_ = true;
      world.ActiveRegion = RECT{roomX, roomY, roomX + 1, roomY + 1};
    }
    RECT& r = world.ActiveRegion;
    if (roomX < r.left) r.left = roomX;
    if (roomY < r.top) r.top = roomY;
    if (roomX >= r.right) r.right = roomX + 1;
    if (roomY >= r.bottom) r.bottom = roomY + 1;
    for (size_t j = 0; j < rows.size(); ++j)
      for (size_t i = 0; i < rows[j].size(); ++i) {
        const char* at = std::char_traits<char>::find(kTileChars, 11, rows[j][i]);
        const int column = at ? int(at - kTileChars) : 0;
        room.Tiles[1][x0 + int(i)][y0 + int(j)] = VorlikTile{column, 0, TK_Static, 0, 0};
      }
  }

  // The room's tile collision, made as the world entity makes it.
  std::unique_ptr<CollisionDynamic> Collision(POINT room = POINT{0, 0}) {
    return std::unique_ptr<CollisionDynamic>(CollisionDynamic::Create(nullptr, &origin, world, room));
  }

  VorlikWorld world;
  actor_test::OriginController origin;

 private:
  bool made_ = false;
};

}  // namespace tile_test

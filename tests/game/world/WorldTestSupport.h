#pragma once
// Helpers of the world tests: map and side-file sources compiled by the map
// compiler, text grids for them, worlds built in code, and a fingerprint of
// everything a map file replaces so a refused file can be shown to change
// nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/world/VorlikWorld.h"
#include "tools/mapc/MapCompiler.h"

namespace world_test {

using Bytes = std::vector<uint8_t>;

// A source through the compiler; a map at `version` when given. A source
// the compiler refuses fails the test.
inline Bytes Compiled(const std::string& source, const mapc::Version* version = nullptr) {
  Bytes out;
  std::string error;
  EXPECT_TRUE(mapc::Compile(source, "test source", out, error, version)) << error;
  return out;
}

inline Bytes CompiledMap(const std::string& source, int major, int minor) {
  const mapc::Version version{major, minor};
  return Compiled(source, &version);
}

// A grid of `height` lines of `width` characters of `fill`, with single
// cells set: {x, y, character}.
struct Mark {
  int x, y;
  char c;
};
inline std::string Grid(char fill, std::initializer_list<Mark> marks, int width = 32, int height = 26) {
  std::vector<std::string> rows(size_t(height), std::string(size_t(width), fill));
  for (const Mark& m : marks) rows[size_t(m.y)][size_t(m.x)] = m.c;
  std::string out;
  for (const std::string& row : rows) out += row + "\n";
  return out;
}

// Tile (column, row) of a static kind in palette 0.
inline VorlikTile Static(int column, int row) { return VorlikTile{column, row, TK_Static, 0, 0}; }

// A palette whose collision table is `stride` x `columns`, with the given
// sheet tiles set: {column, row, type}.
struct Type {
  int column, row;
  uint8_t type;
};
inline PerPaletteDatum Palette(std::initializer_list<Type> types, int stride = 16, int columns = 16) {
  PerPaletteDatum datum;
  datum.CollisionStride = stride;
  datum.CollisionColumns = columns;
  datum.CollisionTypes.reset(new uint8_t[size_t(stride) * size_t(columns)]());
  for (const Type& t : types) datum.CollisionTypes[size_t(t.column) * size_t(stride) + size_t(t.row)] = t.type;
  return datum;
}

// A room at (x, y), made when missing.
inline VorlikRoom& RoomAt(VorlikWorld& world, int x, int y) { return world.Rooms[x][y]; }

// Everything a map file replaces, as bytes.
inline std::string Fingerprint(const VorlikWorld& world) {
  std::string out;
  const auto put = [&out](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
  for (const auto& column : world.Rooms) {
    for (const auto& node : column.value) {
      put(&column.key, sizeof(column.key));
      put(&node.key, sizeof(node.key));
      const VorlikRoom& room = node.value;
      put(room.Tiles, sizeof(room.Tiles));
      for (const EdgeTransition& e : room.Edges) {
        const int32_t fields[] = {e.Kind,          e.HasTargetRoom,  e.TargetRoom.x,  e.TargetRoom.y,
                                  e.HasTargetMap,  e.TargetMap.id,   e.HasTargetEntry, e.TargetEntry.id,
                                  e.HasAltTarget,  e.AltTarget.x,    e.AltTarget.y,   e.EdgeFlagA,
                                  e.EdgeFlagB};
        put(fields, sizeof(fields));
      }
      for (const EntityInstance& i : room.EntityInstances) put(&i.GUID, sizeof(i.GUID));
      out += '|';
    }
  }
  for (const ScrollRegion& r : world.ScrollRegions) {
    put(&r.Rect, sizeof(r.Rect));
    out += char(r.HasColor);
    put(&r.Color, sizeof(r.Color));
    out += std::string(r.MetadataXML.text, size_t(r.MetadataXML.length)) + '|';
  }
  for (const auto& pair : world.SubpaletteRemap) {
    put(&pair.key, sizeof(pair.key));
    put(&pair.value, sizeof(pair.value));
  }
  out += "destroyed " + std::to_string(world.DestroyedTiles.size()) + " crumbling " +
         std::to_string(world.CrumblingTiles.size());
  return out;
}

}  // namespace world_test

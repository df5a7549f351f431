// Entry points of the tile world's readers: the map file and a palette's
// collision, animations and customs side files.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/NMessageBox.h"
#include "fuzz/FuzzEntries.h"
#include "engine/entity/NSerialResource.h"
#include "game/world/DynEntRecComponent.h"
#include "game/world/VorlikWorld.h"
#include "game/world/WorldComponent.h"

namespace {

// A broken expectation ends the process through abort, so the fuzzer records the input as a crash.
// stderr is flushed first because abort need not flush open streams, and the message would
// otherwise risk being lost.
[[noreturn]] void Broken(const char* target, const char* what) {
  std::fprintf(stderr, "fuzz %s: %s\n", target, what);
  std::fflush(stderr);
  std::abort();
}

// The do/while wrapper makes the macro one statement, so it can stand unbraced under an if or a
// for, as FuzzMap uses it. The condition's own text becomes the failure message.
#define WORLD_CHECK(target, condition)            \
  do {                                            \
    if (!(condition)) Broken(target, #condition); \
  } while (0)

// Rooms of other sizes show a warning box; a fuzzer has no one to close it.
class SilentBoxes : public NMessageBoxSink {
 public:
  // Installing the sink yields the one it displaced, which the destructor puts back. Instances
  // therefore have to end in the reverse order of their creation, which scoped locals such as the
  // one in FuzzMap do.
  SilentBoxes() : previous_(NMessageBox::SetSink(this)) {}
  ~SilentBoxes() override { NMessageBox::SetSink(previous_); }
  int OnMessageBox(const char*, const char*, NMessageBoxStyle) override { return 0; }

 private:
  NMessageBoxSink* previous_;
};

// The type every sheet tile of the test palette has: a pattern that tells
// the tiles apart.
uint8_t PatternType(int column, int row) { return uint8_t((column * 7 + row) % 15); }

// Builds a 32 by 32 table stored column by column: the tile at column 3, row 4 sits at index 3 *
// 32 + 4 = 100 and has type (3 * 7 + 4) % 15 = 10. The array starts uninitialised, so the loops
// must cover it whole.
PerPaletteDatum PatternPalette() {
  constexpr int kSide = 32;
  PerPaletteDatum datum;
  datum.CollisionStride = kSide;
  datum.CollisionColumns = kSide;
  datum.CollisionTypes.reset(new uint8_t[kSide * kSide]);
  for (int c = 0; c < kSide; ++c)
    for (int r = 0; r < kSide; ++r) datum.CollisionTypes[c * kSide + r] = PatternType(c, r);
  return datum;
}

// The answer UnpackTile should give for a tile resolved through the pattern palette. Off the 32 by
// 32 sheet that is 0, so column 32 gives 0; a tile on the sheet can give 0 too, such as column 4,
// row 2, where 30 % 15 = 0.
int ExpectedType(int column, int row) {
  return column >= 0 && row >= 0 && column < 32 && row < 32 ? PatternType(column, row) : 0;
}

// Tiles are compared byte for byte, but entity instances, scroll regions and subpalette remaps by
// count alone. Rooms is keyed by column and then by row, so its size is the number of columns.
bool SameRooms(const VorlikWorld& a, const VorlikWorld& b) {
  if (a.Rooms.size() != b.Rooms.size() || a.ScrollRegions.size() != b.ScrollRegions.size() ||
      a.SubpaletteRemap.size() != b.SubpaletteRemap.size())
    return false;
  for (const auto& column : a.Rooms)
    for (const auto& node : column.value) {
      const VorlikRoom* other = b.FindRoom(column.key, node.key);
      if (!other || std::memcmp(other->Tiles, node.value.Tiles, sizeof(other->Tiles)) != 0 ||
          other->EntityInstances.size() != node.value.EntityInstances.size())
        return false;
    }
  return true;
}

}  // namespace

int FuzzMap(const uint8_t* data, size_t size) {
  const char* target = "map";
  SilentBoxes boxes;
  VorlikWorld world;
  // Pushed before the load so that tiles naming palette 0 have known types to be checked against
  // further down.
  world.Palettes.push(PatternPalette());
  // A room already there: a refused file must leave it alone.
  world.Rooms[-100][-100].Tiles[1][0][0] = VorlikTile{3, 4, TK_Static, 0, 0};
  if (!world.OpenMapFromMemory(data, size, "fuzz")) {
    WORLD_CHECK(target, world.Rooms.size() == 1 && world.FindRoom(-100, -100));
    WORLD_CHECK(target, world.FindRoom(-100, -100)->Tiles[1][0][0].Row == 4);
    return 0;
  }

  // The same bytes read again, into a world that holds them already, give
  // the same world.
  VorlikWorld again;
  // This world starts empty while the first one held the planted room, so the comparison also
  // expects a successful load to replace what was there before.
  WORLD_CHECK(target, again.OpenMapFromMemory(data, size, "fuzz again"));
  WORLD_CHECK(target, SameRooms(world, again));

  // Every cell of the first rooms and a ring around each, with the room as
  // the region and with the lock shut: static tiles collide as their sheet
  // tile, every other answer is a tile type.
  static bool locked = false;
  // The lock flag is static, so the lambda reads it without a capture and sees each change made
  // between passes. It keeps its value across calls, which is why each pass sets it before
  // querying.
  world.EventLockQuery = [] { return locked; };
  int rooms = 0;
  for (const auto& column : world.Rooms) {
    for (const auto& node : column.value) {
      // Leaves the inner loop only; later columns are still entered, but their first room pushes
      // the count past four again and ends them at once.
      if (++rooms > 4) break;
      // The region spans exactly one room, with exclusive right and bottom edges. The addition is
      // done unsigned because a file may place a room at 2147483647, where a signed + 1 would be
      // undefined behaviour.
      world.ActiveRegion =
          RECT{column.key, node.key, int32_t(uint32_t(column.key) + 1u), int32_t(uint32_t(node.key) + 1u)};
      for (int l = 0; l < VorlikRoom::Layers; ++l)
        for (int x = 0; x < VorlikRoom::Width; ++x)
          for (int y = 0; y < VorlikRoom::Height; ++y) {
            const VorlikTile& tile = node.value.Tiles[l][x][y];
            if (tile.Kind == TK_Static && tile.Palette == 0 && !tile.IsEmpty())
              WORLD_CHECK(target, world.UnpackTile(tile, RE_Present) == ExpectedType(tile.Column, tile.Row));
          }
      for (int pass = 0; pass < 2; ++pass) {
        locked = pass == 1;
        for (int x = -1; x <= VorlikRoom::Width; ++x)
          for (int y = -1; y <= VorlikRoom::Height; ++y) {
            // Coordinates run from -1 to Width and Height inclusive, so the ring asks for cells of
            // neighbouring rooms, which may not exist. An answer counts as a tile type when it
            // maps to a non-empty physical material name.
            const int type = world.GetCellType(column.key, node.key, x, y);
            WORLD_CHECK(target, VorlikWorld::GetPhysMatForTileType(VorlikTileType(type)) != NHashedString());
          }
      }
    }
  }
  return 1;
}

int FuzzTileCollision(const uint8_t* data, size_t size) {
  const char* target = "tile_collision";
  PerPaletteDatum datum = PatternPalette();
  // Remembering the address lets the refusal check show that the table was not swapped for
  // another, without comparing its contents.
  const uint8_t* before = datum.CollisionTypes.get();
  if (!VorlikWorld::ReadCollision(data, size, "fuzz", datum)) {
    WORLD_CHECK(target, datum.CollisionTypes.get() == before && datum.CollisionStride == 32);
    return 0;
  }
  // The table holds the file's bytes after the 10-byte header, then zeros.
  const uint64_t entries = uint64_t(datum.CollisionStride) * uint64_t(datum.CollisionColumns);
  // The product is taken in 64 bits so two large 32-bit dimensions cannot overflow it. A table
  // with no entries must have no storage, and one with entries must have some.
  WORLD_CHECK(target, (entries == 0) == !datum.CollisionTypes);
  // An empty table may still claim a vast number of empty columns.
  for (int32_t c = 0; entries > 0 && c < datum.CollisionColumns; ++c)
    for (int32_t r = 0; r < datum.CollisionStride; ++r) {
      const size_t i = size_t(c) * size_t(datum.CollisionStride) + size_t(r);
      // A filler value that exposes a lookup reporting success without writing its result, unless
      // the file's byte happens to be the same.
      uint8_t type = 0xEE;
      WORLD_CHECK(target, datum.GetCollisionType(c, r, type));
      // With a stride of 4, column 2, row 1 is entry 9 and comes from byte 19; in a 15-byte file
      // that byte is absent, so the entry must read 0.
      WORLD_CHECK(target, type == (10 + i < size ? data[10 + i] : 0));
    }
  uint8_t type = 0;
  // The first column and row past the end and a negative column must be refused, also when the
  // table is empty.
  WORLD_CHECK(target, !datum.GetCollisionType(datum.CollisionColumns, 0, type));
  WORLD_CHECK(target, !datum.GetCollisionType(0, datum.CollisionStride, type));
  WORLD_CHECK(target, !datum.GetCollisionType(-1, 0, type));
  return 1;
}

int FuzzTileAnimations(const uint8_t* data, size_t size) {
  const char* target = "tile_animations";
  PerPaletteDatum datum = PatternPalette();
  // One tile without frames is planted so that a refused file can be seen to leave the list as it
  // was.
  datum.AnimatedTiles.push(AnimatedTile());
  if (!VorlikWorld::ReadAnimations(data, size, "fuzz", datum)) {
    WORLD_CHECK(target, datum.AnimatedTiles.size() == 1 && datum.AnimatedTiles[0].Frames.empty());
    return 0;
  }
  VorlikWorld world;
  world.Palettes.push(datum);
  const int count = int(datum.AnimatedTiles.size());
  // Starts one before the first tile and runs one past the last to cover indices out of range; the
  // cap bounds the work on long lists.
  for (int i = -1; i <= count && i < 1000; ++i) {
    // For an animated tile the column field is the index into AnimatedTiles. The world has not
    // been advanced, so the tile should collide as its first frame; a bad index or a tile without
    // frames gives 0.
    const int type = world.UnpackTile(VorlikTile{i, 0, TK_Animated, 0, 0}, RE_Present);
    int expected = 0;
    if (i >= 0 && i < count && !datum.AnimatedTiles[unsigned(i)].Frames.empty()) {
      const AnimatedTileFrame& first = datum.AnimatedTiles[unsigned(i)].Frames[0];
      expected = ExpectedType(first.Column, first.Row);
    }
    WORLD_CHECK(target, type == expected);
  }
  return 1;
}

int FuzzTileCustoms(const uint8_t* data, size_t size) {
  const char* target = "tile_customs";
  PerPaletteDatum datum = PatternPalette();
  datum.CustomTiles.push(CustomTile());
  if (!VorlikWorld::ReadCustoms(data, size, "fuzz", datum)) {
    WORLD_CHECK(target, datum.CustomTiles.size() == 1 && datum.CustomTiles[0].States.empty());
    return 0;
  }
  VorlikWorld world;
  world.Palettes.push(datum);
  const int count = int(datum.CustomTiles.size());
  for (int i = -1; i <= count && i < 1000; ++i) {
    const CustomTileState* collide = nullptr;
    if (i >= 0 && i < count) {
      const CustomTile& tile = datum.CustomTiles[unsigned(i)];
      for (int aspect = 0; aspect < 3; ++aspect) {
        const CustomTileState* state = tile.ChooseState(CustomTileSwitch{aspect});
        // A tile with states must yield one for each of the three aspects, and the pointer must
        // lie within that tile's own list; null is reserved for a tile with no states.
        WORLD_CHECK(target, (state == nullptr) == tile.States.empty());
        WORLD_CHECK(target, !state || (state >= tile.States.begin() && state < tile.States.end()));
        // The present collides as the state chosen for aspect 1, so that one is kept for the
        // comparison with UnpackTile. It stays null for an index out of range.
        if (aspect == 1) collide = state;
      }
    }
    const int expected = collide ? ExpectedType(collide->Column, collide->Row) : 0;
    WORLD_CHECK(target, world.UnpackTile(VorlikTile{i, 0, TK_Custom, 0, 0}, RE_Present) == expected);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// The world entity's save sections

void CheckWorldSaveSections(NSerialResource& store, const char* target) {
  // The live store is shared by the whole process, so it is emptied here and again at the end to
  // keep one input's entities from affecting the next. It must be filled before the records are
  // read below.
  NSerialResource* live = NSerialResource::GetInstance();
  live->ClearMemory();
  // The records reader keeps only GUIDs whose entities have saved data.
  for (auto& set : store.dataSets)
    if (set.key == NHashedString())
      for (auto& package : set.value.packages) live->SetSerialData(package.key, package.value);
  static const NHashedString kWorld("World"), kDynEntRec("DynEntRec");
  for (auto& set : store.dataSets) {
    for (auto& package : set.value.packages) {
      const NDefFileNode& world = package.value.node.GetChildByName(kWorld);
      if (!world.Null) {
        WorldComponent location;
        location.ApplyDefinitionData(world, package.value.strings, true);
        for (auto& map : location.DestructionRecords)
          for (auto& wx : map.value)
            for (auto& wy : wx.value)
              for (auto& rx : wy.value)
                for (auto& ry : rx.value) {
                  WORLD_CHECK(target, rx.key >= 0 && rx.key < WorldComponent::kCellsX);
                  WORLD_CHECK(target, ry.key >= 0 && ry.key < WorldComponent::kCellsY);
                }
        // What was read writes and reads back to the same records.
        NDefFileNode written;
        // Both passes write into this one string list, and the first reader resolves its node
        // through it. The second node may therefore refer to strings differently, so the two are
        // compared by their number of destruction records.
        NUtilVector<NString> strings;
        location.CollateSerialData(written, strings);
        WorldComponent again;
        again.ApplyDefinitionData(written, strings, true);
        WORLD_CHECK(target, again.NextLoc == location.NextLoc);
        NDefFileNode rewritten;
        again.CollateSerialData(rewritten, strings);
        WORLD_CHECK(target, rewritten.GetChildByName(NHashedString("DestRec")).Children.size() ==
                                written.GetChildByName(NHashedString("DestRec")).Children.size());
      }
      const NDefFileNode& records = package.value.node.GetChildByName(kDynEntRec);
      if (!records.Null) {
        DynEntRecComponent read;
        read.ApplyDefinitionData(records, package.value.strings, true);
        // No GUID stands in two rooms: it would be rebuilt twice.
        NUtilMap<bool, unsigned int> seen;
        for (auto& c : read.Records)
          for (auto& m : c.value)
            for (auto& x : m.value)
              for (auto& y : x.value)
                for (const DynEntRecord& record : y.value) {
                  // The check has to come before the insert, or each record would find itself.
                  // insert takes the value first and the key second, matching the map's template
                  // order.
                  WORLD_CHECK(target, !seen.exists(record.GUID));
                  WORLD_CHECK(target, live->HasSerialData(record.GUID));
                  seen.insert(true, record.GUID);
                }
      }
    }
  }
  live->ClearMemory();
}

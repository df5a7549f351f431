// The world's three binary readers: the map file and a palette's collision,
// animations and customs side files. Every one reads its file whole, checks
// each count and length against the bytes left before it trusts it, builds
// the result aside and hands it over only once the whole file has been read.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/NByteCursor.h"
#include "engine/core/NLogger.h"
#include "engine/core/NMessageBox.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NXMLTools.h"
#include "game/world/VorlikWorld.h"

namespace {

void Report(const char* what, const char* source, size_t offset, const char* outcome, const char* format,
            va_list args) __attribute__((format(printf, 5, 0)));
void Report(const char* what, const char* source, size_t offset, const char* outcome, const char* format,
            va_list args) {
  char text[256];
  std::vsnprintf(text, sizeof(text), format, args);
  NLog("%s %s, byte %zu: %s; %s", what, PrintablePath(source ? source : "(memory)").c_str(), offset, text,
       outcome);
}

bool Refuse(const char* what, const char* source, size_t offset, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
bool Refuse(const char* what, const char* source, size_t offset, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(what, source, offset, "not loaded", format, args);
  va_end(args);
  return false;
}

// A flaw in one record that the rest of the file does not share: logged,
// and the record kept as far as it reads.
void Note(const char* what, const char* source, size_t offset, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void Note(const char* what, const char* source, size_t offset, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(what, source, offset, "kept as far as it reads", format, args);
  va_end(args);
}

// The whole file through the stream manager; false (logged) when no source
// holds it.
bool ReadWhole(const char* what, const char* path, std::unique_ptr<uint8_t[]>& bytes, size_t& size) {
  if (!path || !*path) return false;
  uint8_t* data = nullptr;
  int length = -1;
  NStreamMgr::GetInstance()->ReadContentsAlloc(path, data, length, SourceFlag_Packs | SourceFlag_Folders);
  bytes.reset(data);
  if (length < 0 || (!data && length > 0)) {
    NLog("%s %s: not found; not loaded", what, PrintablePath(path).c_str());
    return false;
  }
  size = size_t(length);
  return true;
}

// A length-prefixed text of the world's files: an int32 length, then the
// bytes without a terminator. Fails on a negative length or one past the end.
bool ReadText(NByteReader& reader, const char*& text, uint32_t& length) {
  int32_t n = 0;
  if (!reader.read(n) || n < 0 || uint32_t(n) > reader.remaining()) return false;
  text = reinterpret_cast<const char*>(reader.cursor());
  length = uint32_t(n);
  return reader.skip(length);
}

bool ReadText(NByteReader& reader, NString& out) {
  const char* text = nullptr;
  uint32_t length = 0;
  if (!ReadText(reader, text, length)) return false;
  out = length ? NString(text, int(length)) : NString();
  return true;
}

bool SkipText(NByteReader& reader) {
  const char* text = nullptr;
  uint32_t length = 0;
  return ReadText(reader, text, length);
}

bool ReadName(NByteReader& reader, NHashedString& out) {
  const char* text = nullptr;
  uint32_t length = 0;
  if (!ReadText(reader, text, length)) return false;
  // Names are cut where the table cuts them.
  char name[NHashedStringTable::kMaxLength + 1];
  const size_t n = length < sizeof(name) - 1 ? length : sizeof(name) - 1;
  std::memcpy(name, text, n);
  name[n] = '\0';
  out = NHashedString(name);
  return true;
}

// An XML definition text into a node tree; an empty text leaves the node
// empty. False, with what was wrong in problem, when the XML reader refuses
// the text (an element left open, nesting past its depth); the node then
// holds what was read before.
bool BuildDefinition(const NString& xml, NDefFileNode& node, NString* problem = nullptr) {
  if (xml.length <= 0) return true;
  NUtilVector<NXMLTree*> trees;
  const bool ok = NXMLFile::ParseTreesFromText(trees, xml.text, xml.length, nullptr, problem);
  NDefFile::BuildFromXMLFile_TreeArray(node, trees);
  for (NXMLTree* tree : trees) delete tree;
  return ok;
}

// A count of records of at least minSize bytes each that the rest can hold.
bool ReadCount(NByteReader& reader, size_t minSize, int32_t& count) {
  return reader.read(count) && count >= 0 && uint64_t(count) <= reader.remaining() / minSize;
}

// ---------------------------------------------------------------------------
// Map file

constexpr const char* kMapWhat = "Map file";
// Rooms a map may hold: each costs a whole room of tiles however little of
// the file it took, so hostile files cannot make a tiny record cost much.
constexpr size_t kMaxRooms = 2048;
constexpr size_t kVersion2Padding = 3072;

struct MapVersion {
  uint8_t major = 0;
  uint8_t minor = 0;
  bool AtLeast(int ma, int mi) const { return major > ma || (major == ma && minor >= mi); }
};

// Everything a map file replaces, read aside first.
struct ParsedMap {
  NUtilMap<VorlikWorld::RoomColumn, int> Rooms;
  size_t RoomCount = 0;
  NUtilVector<ScrollRegion> ScrollRegions;
  NUtilMap<int, int> SubpaletteRemap;
  int32_t Width = VorlikRoom::Width;
  int32_t Height = VorlikRoom::Height;
};

int32_t FilesWrappingAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

bool ReadEdge(NByteReader& reader, EdgeTransition& edge) {
  edge = EdgeTransition();
  uint8_t kind = 0, flags = 0;
  if (!reader.read(kind) || !reader.read(flags)) return false;
  edge.Kind = kind;
  if (flags & 1) {
    edge.HasTargetRoom = true;
    if (!reader.read(edge.TargetRoom.x) || !reader.read(edge.TargetRoom.y)) return false;
  }
  if (flags & 2) {
    edge.HasTargetMap = true;
    if (!ReadName(reader, edge.TargetMap)) return false;
  }
  if (flags & 4) {
    edge.HasTargetEntry = true;
    if (!ReadName(reader, edge.TargetEntry)) return false;
  }
  if (flags & 8) {
    edge.HasAltTarget = true;
    if (!reader.read(edge.AltTarget.x) || !reader.read(edge.AltTarget.y)) return false;
  }
  if (flags & 16) edge.EdgeFlagA = edge.EdgeFlagB = true;
  return true;
}

bool ParseMap(const uint8_t* data, size_t size, const char* source, ParsedMap& map) {
  NByteReader reader(data, size);
  MapVersion version;
  int32_t layers = 0, roomCount = 0;
  if (!reader.read(version.major) || !reader.read(version.minor) || !reader.read(map.Width) ||
      !reader.read(map.Height) || !reader.read(layers) || !reader.skip(16))
    return Refuse(kMapWhat, source, reader.offset(), "the header is cut short");
  if (version.major < 2 || version.major > 5)
    return Refuse(kMapWhat, source, 0, "format version %d.%d is not one this game reads", version.major,
                  version.minor);
  if (map.Width <= 0 || map.Height <= 0)
    return Refuse(kMapWhat, source, 2, "rooms of %d x %d cells", map.Width, map.Height);
  if (layers < 1 || layers > VorlikRoom::Layers)
    return Refuse(kMapWhat, source, 10, "%d layers where a room has 1 to %d", layers, VorlikRoom::Layers);

  const size_t cellSize = 3 + (version.AtLeast(3, 2) ? 1 : 0) + (version.AtLeast(4, 3) ? 1 : 0);
  const uint64_t cellsPerRoom = uint64_t(map.Width) * uint64_t(map.Height) * uint64_t(layers);
  const size_t instanceMinSize =
      4 + 4 + (version.AtLeast(3, 4) ? 4 : 0) + 4 + 8 + (version.AtLeast(3, 3) ? 8 : 0);
  // Position, instance count and four bare edges around the cells.
  constexpr size_t kRoomFrameSize = 4 + 4 + 4 + 4 * 2;
  const size_t roomCountAt = reader.offset();
  if (!reader.read(roomCount) || roomCount < 0)
    return Refuse(kMapWhat, source, roomCountAt, "room count %d", roomCount);
  if (roomCount > 0 &&
      (cellsPerRoom > reader.remaining() / cellSize ||
       uint64_t(roomCount) > reader.remaining() / (kRoomFrameSize + cellsPerRoom * cellSize)))
    return Refuse(kMapWhat, source, roomCountAt,
                  "%d rooms of %d x %d x %d cells do not fit in the %zu bytes left", roomCount, map.Width,
                  map.Height, layers, reader.remaining());

  // Cells stored at another room size are centred: stored (sx, sy) lands on
  // (sx - dx, sy - dy), and cells that fall outside are dropped.
  const int32_t dx = (map.Width - VorlikRoom::Width) / 2;
  const int32_t dy = (map.Height - VorlikRoom::Height) / 2;
  const size_t cellBytes = size_t(cellsPerRoom) * cellSize;
  const bool hasPalette = version.AtLeast(3, 2);
  const bool hasSubpalette = version.AtLeast(4, 3);

  for (int32_t i = 0; i < roomCount; ++i) {
    const size_t recordAt = reader.offset();
    int32_t x = 0, y = 0, instanceCount = 0;
    if (!reader.read(x) || !reader.read(y))
      return Refuse(kMapWhat, source, recordAt, "room %d is cut short", i);
    if (!ReadCount(reader, instanceMinSize, instanceCount))
      return Refuse(kMapWhat, source, reader.offset(), "room (%d, %d): instance count %d does not fit", x, y,
                    instanceCount);
    VorlikWorld::RoomColumn* column = map.Rooms(x);
    if (!column || !column->exists(y)) {
      if (map.RoomCount == kMaxRooms)
        return Refuse(kMapWhat, source, recordAt, "more than %zu rooms", kMaxRooms);
      ++map.RoomCount;
    }
    // A second record of the same room adds its instances and overwrites
    // its cells and edges.
    VorlikRoom& room = map.Rooms[x][y];
    for (int32_t k = 0; k < instanceCount; ++k) {
      int32_t guid = 0, unused = 0;
      const bool ok = SkipText(reader) && SkipText(reader) && (!version.AtLeast(3, 4) || SkipText(reader)) &&
                      reader.read(guid) && reader.read(unused) && reader.read(unused) &&
                      (!version.AtLeast(3, 3) || reader.skip(8));
      if (!ok)
        return Refuse(kMapWhat, source, reader.offset(), "room (%d, %d): instance %d is cut short", x, y, k);
      room.EntityInstances.push(EntityInstance{uint32_t(guid)});
    }

    if (reader.remaining() < cellBytes)
      return Refuse(kMapWhat, source, reader.offset(), "room (%d, %d): cells are cut short", x, y);
    const uint8_t* cell = reader.cursor();
    reader.skip(cellBytes);
    for (int32_t sx = 0; sx < map.Width; ++sx) {
      const int32_t tx = sx - dx;
      const bool columnKept = tx >= 0 && tx < VorlikRoom::Width;
      for (int32_t sy = 0; sy < map.Height; ++sy) {
        const int32_t ty = sy - dy;
        const bool kept = columnKept && ty >= 0 && ty < VorlikRoom::Height;
        for (int32_t l = 0; l < layers; ++l, cell += cellSize) {
          if (!kept) continue;
          VorlikTile& tile = room.Tiles[l][tx][ty];
          tile.Column = int8_t(cell[0]);
          tile.Row = int8_t(cell[1]);
          tile.Kind = cell[2];
          tile.Palette = hasPalette ? cell[3] : 0;
          // The file counts sub-palettes from 0 with 255 for none; the game from 1.
          tile.Subpalette = hasSubpalette ? (cell[cellSize - 1] >= 254 ? 255 : cell[cellSize - 1] + 1) : 0;
        }
      }
    }
    for (int e = 0; e < 4; ++e)
      if (!ReadEdge(reader, room.Edges[e]))
        return Refuse(kMapWhat, source, reader.offset(), "room (%d, %d): edge %d is damaged or cut short", x,
                      y, e);
  }

  if (version.major == 2 && !reader.skip(kVersion2Padding))
    return Refuse(kMapWhat, source, reader.offset(), "the padding after the rooms is cut short");

  const bool regionExtras = version.AtLeast(3, 1);
  int32_t regionCount = 0;
  if (!ReadCount(reader, regionExtras ? 16 + 1 + 4 + 4 : 16, regionCount))
    return Refuse(kMapWhat, source, reader.offset(), "scroll region count %d does not fit", regionCount);
  for (int32_t i = 0; i < regionCount; ++i) {
    ScrollRegion region;
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool ok = reader.read(x) && reader.read(y) && reader.read(width) && reader.read(height);
    region.Rect = RECT{x, y, FilesWrappingAdd(x, width), FilesWrappingAdd(y, height)};
    if (ok && regionExtras) {
      uint8_t hasColor = 0;
      uint32_t color = 0;
      ok = reader.read(hasColor) && reader.read(color) && ReadText(reader, region.MetadataXML);
      region.HasColor = hasColor != 0;
      region.Color = NColor8(uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), uint8_t(color >> 24));
    }
    if (!ok) return Refuse(kMapWhat, source, reader.offset(), "scroll region %d is cut short", i);
    BuildDefinition(region.MetadataXML, region.Metadata);
    map.ScrollRegions.push(region);
  }

  if (version.AtLeast(4, 4)) {
    int32_t remapCount = 0;
    if (!ReadCount(reader, 8, remapCount))
      return Refuse(kMapWhat, source, reader.offset(), "remap count %d does not fit", remapCount);
    for (int32_t i = 0; i < remapCount; ++i) {
      int32_t from = 0, to = 0;
      reader.read(from);
      reader.read(to);
      map.SubpaletteRemap.insert(FilesWrappingAdd(to, 1), FilesWrappingAdd(from, 1));
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Palette side files

// A sheet of 256 x 256 tiles (2048 pixels a side) is the most a collision
// table describes without bytes in the file to back it.
constexpr uint64_t kMaxUnbackedCollisionEntries = 256 * 256;

}  // namespace

bool VorlikWorld::OpenMapFile(const char* path) {
  if (!path || !*path) return false;
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  if (!ReadWhole(kMapWhat, path, bytes, size)) return false;
  return OpenMapFromMemory(bytes.get(), size, path);
}

bool VorlikWorld::OpenMapFromMemory(const uint8_t* data, size_t size, const char* source) {
  ParsedMap map;
  if (!ParseMap(data, size, source, map)) return false;
  if (map.Width != VorlikRoom::Width || map.Height != VorlikRoom::Height) {
    char text[160];
    std::snprintf(text, sizeof(text),
                  "Map dimensions mismatch.\nExpected (%d, %d), got (%d, %d).\nMay not load properly.",
                  VorlikRoom::Width, VorlikRoom::Height, map.Width, map.Height);
    NMessageBox::Show(text, "Warning", MBStyle_Warning);
  }
  Rooms = std::move(map.Rooms);
  ScrollRegions = map.ScrollRegions;
  SubpaletteRemap = std::move(map.SubpaletteRemap);
  DestroyedTiles.clear();
  CrumblingTiles.clear();
  return true;
}

bool VorlikWorld::LoadCollisionFile(const char* path, PerPaletteDatum& datum) {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  if (!ReadWhole("Collision file", path, bytes, size)) return false;
  return ReadCollision(bytes.get(), size, path, datum);
}

bool VorlikWorld::LoadAnimationsFile(const char* path, PerPaletteDatum& datum) {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  if (!ReadWhole("Animations file", path, bytes, size)) return false;
  return ReadAnimations(bytes.get(), size, path, datum);
}

bool VorlikWorld::LoadCustomsFile(const char* path, PerPaletteDatum& datum) {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  if (!ReadWhole("Customs file", path, bytes, size)) return false;
  return ReadCustoms(bytes.get(), size, path, datum);
}

bool VorlikWorld::ReadCollision(const uint8_t* data, size_t size, const char* source,
                                PerPaletteDatum& datum) {
  constexpr const char* kWhat = "Collision file";
  NByteReader reader(data, size);
  uint8_t major = 0, minor = 0;
  int32_t stride = 0, columns = 0;
  if (!reader.read(major) || !reader.read(minor) || !reader.read(stride) || !reader.read(columns))
    return Refuse(kWhat, source, reader.offset(), "the header is cut short");
  if (stride < 0 || columns < 0)
    return Refuse(kWhat, source, 2, "a table of %d x %d entries", stride, columns);
  const uint64_t entries = uint64_t(stride) * uint64_t(columns);
  const size_t present = entries < reader.remaining() ? size_t(entries) : reader.remaining();
  if (entries > reader.remaining()) {
    if (entries > kMaxUnbackedCollisionEntries)
      return Refuse(kWhat, source, 2, "a table of %d x %d entries in a file of %zu bytes", stride, columns,
                    size);
    NLog("%s %s: the table of %d x %d entries holds only %zu; the rest read as None", kWhat,
         PrintablePath(source ? source : "(memory)").c_str(), stride, columns, present);
  }
  std::shared_ptr<uint8_t[]> table;
  if (entries > 0) {
    table.reset(new uint8_t[size_t(entries)]());
    reader.readBytes(table.get(), present);
  }
  datum.CollisionStride = stride;
  datum.CollisionColumns = columns;
  datum.CollisionTypes = std::move(table);
  return true;
}

bool VorlikWorld::ReadAnimations(const uint8_t* data, size_t size, const char* source,
                                 PerPaletteDatum& datum) {
  constexpr const char* kWhat = "Animations file";
  // Name length, frame count, duration, random phase.
  constexpr size_t kMinRecord = 4 + 4 + 4 + 1;
  NByteReader reader(data, size);
  uint8_t major = 0, minor = 0;
  int32_t count = 0;
  if (!reader.read(major) || !reader.read(minor) || !ReadCount(reader, kMinRecord, count))
    return Refuse(kWhat, source, reader.offset(), "the count is damaged or cut short");
  NUtilVector<AnimatedTile> tiles;
  for (int32_t i = 0; i < count; ++i) {
    AnimatedTile tile;
    int32_t frames = 0;
    if (!ReadText(reader, tile.Name) || !ReadCount(reader, 8, frames))
      return Refuse(kWhat, source, reader.offset(), "animated tile %d is damaged or cut short", i);
    for (int32_t f = 0; f < frames; ++f) {
      AnimatedTileFrame frame;
      reader.read(frame.Column);
      reader.read(frame.Row);
      tile.Frames.push(frame);
    }
    uint8_t randomPhase = 0;
    if (!reader.read(tile.Duration) || !reader.read(randomPhase))
      return Refuse(kWhat, source, reader.offset(), "animated tile %d is cut short", i);
    tile.RandomPhase = randomPhase != 0;
    tiles.push(tile);
  }
  datum.AnimatedTiles = tiles;
  return true;
}

bool VorlikWorld::ReadCustoms(const uint8_t* data, size_t size, const char* source, PerPaletteDatum& datum) {
  constexpr const char* kWhat = "Customs file";
  // Name and definition lengths and the state count; a state adds its column and row.
  constexpr size_t kMinRecord = 4 + 4 + 4;
  constexpr size_t kMinState = 4 + 4 + 4 + 4;
  NByteReader reader(data, size);
  uint8_t major = 0, minor = 0;
  int32_t count = 0;
  if (!reader.read(major) || !reader.read(minor) || !ReadCount(reader, kMinRecord, count))
    return Refuse(kWhat, source, reader.offset(), "the count is damaged or cut short");
  // A definition the XML reader refuses is logged and kept as far as the
  // reader got, like any other: cells name custom tiles by their place in
  // the file, so one bad entry must not take the others with it.
  NString problem;
  NUtilVector<CustomTile> tiles;
  for (int32_t i = 0; i < count; ++i) {
    CustomTile tile;
    int32_t states = 0;
    const bool named = ReadText(reader, tile.Name);
    const size_t definitionAt = reader.offset();
    if (!named || !ReadText(reader, tile.DefinitionXML) || !ReadCount(reader, kMinState, states))
      return Refuse(kWhat, source, reader.offset(), "custom tile %d is damaged or cut short", i);
    for (int32_t s = 0; s < states; ++s) {
      CustomTileState state;
      const bool stateNamed = ReadText(reader, state.Name);
      const size_t stateDefinitionAt = reader.offset();
      if (!stateNamed || !ReadText(reader, state.DefinitionXML) || !reader.read(state.Column) ||
          !reader.read(state.Row))
        return Refuse(kWhat, source, reader.offset(), "custom tile %d, state %d is damaged or cut short", i,
                      s);
      if (!BuildDefinition(state.DefinitionXML, state.Definition, &problem))
        Note(kWhat, source, stateDefinitionAt,
             "custom tile %d, state %d: the definition is not well-formed XML (%s)", i, s,
             PrintableText(problem.text, kPrintableWholeText).c_str());
      tile.States.push(state);
    }
    if (!BuildDefinition(tile.DefinitionXML, tile.Definition, &problem))
      Note(kWhat, source, definitionAt, "custom tile %d: the definition is not well-formed XML (%s)", i,
           PrintableText(problem.text, kPrintableWholeText).c_str());
    tiles.push(tile);
  }
  datum.CustomTiles = tiles;
  return true;
}

/*
 * Serialises maps, collision data, animations and custom tiles into byte vectors, each opening
 * with a one-byte major and a one-byte minor version. The functions share no state: each fills its
 * own NByteWriter and returns the bytes. Fields carry no tags, so a reader has to take them in
 * exactly the order written here. The map alone changes layout with the version, and what an older
 * version cannot hold is left out and noted through Dropped.
 */
#include "tools/mapc/MapCompiler.h"

#include <set>
#include <string>
#include <vector>

#include "engine/core/NByteCursor.h"

namespace mapc {
namespace {

// The length is a byte count with no terminator after the text: "abc" takes 4 + 3 bytes, an empty
// text just the zero count.
void WriteText(NByteWriter& w, const std::string& text) {
  w.write<int32_t>(int32_t(text.size()));
  w.writeBytes(text.data(), text.size());
}

// Lists each kind of loss once, however many cells or instances share it.
class Dropped {
 public:
  explicit Dropped(std::vector<std::string>* out) : out_(out) {}
  // Asked for every cell, so nothing is built unless it happened.
  void Note(bool happened, const char* what) {
    if (!happened || !out_ || seen_.count(what)) return;
    seen_.insert(what);
    out_->push_back(what);
  }

 private:
  std::vector<std::string>* out_;
  std::set<std::string> seen_;
};

}  // namespace

// A null droppedOut only silences the notes; the bytes come out the same.
std::vector<uint8_t> WriteMap(const MapSource& map, const Version& v, std::vector<std::string>* droppedOut) {
  Dropped dropped(droppedOut);
  NByteWriter w;
  // The cells are most of the file: room for them at once.
  const size_t cells = size_t(map.width) * size_t(map.height) * size_t(map.layers);
  w.bytes().reserve(64 + map.rooms.size() * (64 + cells * sizeof(Cell)));
  w.write<uint8_t>(uint8_t(v.major));
  w.write<uint8_t>(uint8_t(v.minor));
  w.write<int32_t>(map.width);
  w.write<int32_t>(map.height);
  w.write<int32_t>(map.layers);
  // These zeros hold their place in every version, so the room count starts at offset 30: 2 bytes
  // of version, 12 of sizes, 16 here.
  for (int i = 0; i < 16; ++i) w.write<uint8_t>(0);
  w.write<int32_t>(int32_t(map.rooms.size()));
  for (const Room& room : map.rooms) {
    w.write<int32_t>(room.x);
    w.write<int32_t>(room.y);
    w.write<int32_t>(int32_t(room.instances.size()));
    for (const Instance& instance : room.instances) {
      WriteText(w, instance.texts[0]);
      WriteText(w, instance.texts[1]);
      if (v.AtLeast(3, 4))
        WriteText(w, instance.texts[2]);
      else
        dropped.Note(!instance.texts[2].empty(), "the third text of instances (3.4)");
      w.write<uint32_t>(instance.guid);
      w.write<int32_t>(instance.numbers[0]);
      w.write<int32_t>(instance.numbers[1]);
      if (v.AtLeast(3, 3)) {
        w.writeBytes(instance.extra, sizeof(instance.extra));
      } else {
        // An all-zero block counts as nothing lost, so it is left out without a note.
        bool any = false;
        for (uint8_t b : instance.extra) any = any || b;
        dropped.Note(any, "the extra bytes of instances (3.3)");
      }
    }
    // Unlike rooms and instances, cells and edges get no count of their own, so a reader must
    // already know how many to expect.
    for (const Cell& cell : room.cells) {
      w.write<uint8_t>(cell.column);
      w.write<uint8_t>(cell.row);
      w.write<uint8_t>(cell.kind);
      if (v.AtLeast(3, 2))
        w.write<uint8_t>(cell.palette);
      else
        dropped.Note(cell.palette != 0, "palettes other than 0 (3.2)");
      // A cell takes 3 bytes before 3.2, 4 from there and 5 from 4.3. Here 0xFF is the value that
      // loses nothing; for the palette it is 0.
      if (v.AtLeast(4, 3))
        w.write<uint8_t>(cell.subpalette);
      else
        dropped.Note(cell.subpalette != 0xFF, "sub-palettes (4.3)");
    }
    for (const Edge& edge : room.edges) {
      w.write<uint8_t>(edge.kind);
      w.write<uint8_t>(edge.flags);
      // The flags tell the reader which parts follow, lowest bit first: flags of 5 give roomX,
      // roomY and entry, with no map or alt pair.
      if (edge.flags & 1) {
        w.write<int32_t>(edge.roomX);
        w.write<int32_t>(edge.roomY);
      }
      if (edge.flags & 2) WriteText(w, edge.map);
      if (edge.flags & 4) WriteText(w, edge.entry);
      if (edge.flags & 8) {
        w.write<int32_t>(edge.altX);
        w.write<int32_t>(edge.altY);
      }
    }
  }
  // Major version 2 alone has this block; without it the region count would sit 3072 bytes too
  // early.
  if (v.major == 2)
    for (int i = 0; i < 3072; ++i) w.write<uint8_t>(0);
  w.write<int32_t>(int32_t(map.regions.size()));
  for (const Region& region : map.regions) {
    w.write<int32_t>(region.x);
    w.write<int32_t>(region.y);
    w.write<int32_t>(region.width);
    w.write<int32_t>(region.height);
    if (v.AtLeast(3, 1)) {
      w.write<uint8_t>(region.hasColor ? 1 : 0);
      // Written even when hasColor is 0, so the metadata stays at a fixed distance.
      w.write<uint32_t>(region.color);
      WriteText(w, region.metadata);
    } else {
      dropped.Note(region.hasColor || !region.metadata.empty(), "region colours and metadata (3.1)");
    }
  }
  if (v.AtLeast(4, 4)) {
    w.write<int32_t>(int32_t(map.remap.size()));
    for (const auto& pair : map.remap) {
      w.write<int32_t>(pair.first);
      w.write<int32_t>(pair.second);
    }
  } else {
    dropped.Note(!map.remap.empty(), "the sub-palette remap (4.4)");
  }
  return w.bytes();
}

std::vector<uint8_t> WriteCollision(const CollisionSource& collision) {
  NByteWriter w;
  w.write<uint8_t>(uint8_t(collision.version.major));
  w.write<uint8_t>(uint8_t(collision.version.minor));
  w.write<int32_t>(collision.stride);
  w.write<int32_t>(collision.columns);
  // The types run to the end of the buffer with no count before them.
  w.writeBytes(collision.types.data(), collision.types.size());
  return w.bytes();
}

std::vector<uint8_t> WriteAnimations(const AnimationSource& animations) {
  NByteWriter w;
  w.write<uint8_t>(uint8_t(animations.version.major));
  w.write<uint8_t>(uint8_t(animations.version.minor));
  w.write<int32_t>(int32_t(animations.tiles.size()));
  for (const AnimationSource::Tile& tile : animations.tiles) {
    WriteText(w, tile.name);
    // The duration is found through this count: three frames put 24 bytes before it.
    w.write<int32_t>(int32_t(tile.frames.size()));
    for (const auto& frame : tile.frames) {
      w.write<int32_t>(frame.first);
      w.write<int32_t>(frame.second);
    }
    w.write<float>(tile.duration);
    w.write<uint8_t>(tile.randomPhase);
  }
  return w.bytes();
}

std::vector<uint8_t> WriteCustoms(const CustomSource& customs) {
  NByteWriter w;
  w.write<uint8_t>(uint8_t(customs.version.major));
  w.write<uint8_t>(uint8_t(customs.version.minor));
  w.write<int32_t>(int32_t(customs.tiles.size()));
  for (const CustomSource::Tile& tile : customs.tiles) {
    WriteText(w, tile.name);
    WriteText(w, tile.definition);
    // A tile without states still writes its zero here.
    w.write<int32_t>(int32_t(tile.states.size()));
    for (const CustomSource::State& state : tile.states) {
      WriteText(w, state.name);
      WriteText(w, state.definition);
      w.write<int32_t>(state.column);
      w.write<int32_t>(state.row);
    }
  }
  return w.bytes();
}

}  // namespace mapc

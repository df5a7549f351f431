#pragma once
// The map compiler: readable map and palette side-file sources become the
// binary files the game reads. One source holds one file; its first statement
// names the kind and the version written:
//
//   map 5.0          rooms as text grids per layer, edges, instances,
//                    scroll regions and the sub-palette remap
//   collision 1.0    the collision type of every tile of a sheet
//   animations 1.0   a sheet's animated tiles
//   customs 1.0      a sheet's custom tiles, their states and definitions
//
// The writer writes every map version the game reads (2.x to 5.0), leaving
// out what an older version has no room for, so the same sources make the
// game's data, the tests' fixtures and the fuzzers' seeds.
//
// Source rules: one statement per line; blank lines and lines whose first
// non-blank character is '#' are skipped (grid lines are taken as they
// stand). Words are separated by blanks; "quoted text" may hold blanks and
// the escapes \" \\ \n \t, and no other backslash escape. "metadata" and
// "definition" take the rest of the line as it stands (XML).
//
// Map statements:
//   map M.m
//   size W H [L]            cells across and down and layers per stored room
//                           (32 26 3 unless given; other sizes are for tests)
//   tile C FORM [palette P] [sub S|none]
//       C is one non-blank character of the grids; FORM is one of
//       empty | static COLUMN ROW | animated INDEX | custom INDEX |
//       raw COLUMN ROW KIND. '.' starts as empty. sub is the file's
//       sub-palette number (none = 255, the default).
//   room X Y                starts a room; the statements up to the next
//                           room, region or remap belong to it. One room a
//                           place: a second record at X Y would overwrite
//                           the first's every cell and edge
//   instance GUID [text "A" "B" "C"] [numbers N1 N2] [extra B0 ... B7]
//   edge top|bottom|left|right [kind K] [room X Y] [map NAME] [entry NAME]
//        [alt X Y] [flagged]      each side once a room
//   layer N                 followed by H grid lines of W characters;
//                           layers not given are empty
//   region X Y W H [color RRGGBB[AA]] [metadata XML...]
//                           W and H 1 or more, X + W and Y + H within 32 bits
//   remap FROM TO           sub-palette numbers as "sub" gives them, 0 to
//                           254 (254 is none); TO may also be -1, the
//                           atlas's first sub-palette, which no cell names
//
// Collision statements:
//   collision M.m
//   size STRIDE COLUMNS     entries per sheet column (rows), and columns
//   type C NAME|NUMBER      '.' starts as None
//   grid                    followed by STRIDE lines of COLUMNS characters:
//                           line r, character c is sheet tile (c, r)
//
// Animations statements:
//   animations M.m
//   animation NAME duration SECONDS [random | phase BYTE] frames C R [C R ...]
//                           SECONDS 0 or more; each frame a sheet tile, C and
//                           R from 0 to 127
//
// Customs statements:
//   customs M.m
//   custom NAME [definition XML...]
//   state NAME COLUMN ROW [definition XML...]    a state of the last custom tile,
//                           its sheet tile -1 (none) to 127 each way
// A definition is refused unless the game's XML reader takes it whole: every
// element closed, no comment or section left open, at most 256 levels deep.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mapc {

struct Version {
  int major = 0;
  int minor = 0;
  bool AtLeast(int ma, int mi) const { return major > ma || (major == ma && minor >= mi); }
};

// One stored cell: the bytes as the newest version writes them.
struct Cell {
  uint8_t column = 0xFF;
  uint8_t row = 0xFF;
  uint8_t kind = 3;
  uint8_t palette = 0;
  uint8_t subpalette = 0xFF;
};

struct Instance {
  uint32_t guid = 0;
  std::string texts[3];
  int32_t numbers[2] = {0, 0};
  uint8_t extra[8] = {};
};

struct Edge {
  uint8_t kind = 0;
  uint8_t flags = 0;  // bit 0 room, 1 map, 2 entry, 3 alt, 4 flagged
  int32_t roomX = 0, roomY = 0;
  std::string map;
  std::string entry;
  int32_t altX = 0, altY = 0;
};

struct Room {
  int32_t x = 0, y = 0;
  std::vector<Instance> instances;
  // width x height x layers, x outermost, then y, then layer.
  std::vector<Cell> cells;
  Edge edges[4];
};

struct Region {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool hasColor = false;
  // As stored: alpha in bits 24..31, red 16..23, green 8..15, blue 0..7.
  uint32_t color = 0xFF000000u;
  std::string metadata;
};

struct MapSource {
  Version version{5, 0};
  int32_t width = 32, height = 26, layers = 3;
  std::vector<Room> rooms;
  std::vector<Region> regions;
  std::vector<std::pair<int32_t, int32_t>> remap;
};

struct CollisionSource {
  Version version{1, 0};
  int32_t stride = 0, columns = 0;
  // Entry c * stride + r is sheet tile (c, r).
  std::vector<uint8_t> types;
};

struct AnimationSource {
  struct Tile {
    std::string name;
    std::vector<std::pair<int32_t, int32_t>> frames;
    float duration = 0.0f;
    uint8_t randomPhase = 0;
  };
  Version version{1, 0};
  std::vector<Tile> tiles;
};

struct CustomSource {
  struct State {
    std::string name;
    std::string definition;
    int32_t column = 0, row = 0;
  };
  struct Tile {
    std::string name;
    std::string definition;
    std::vector<State> states;
  };
  Version version{1, 0};
  std::vector<Tile> tiles;
};

enum class Kind { Map, Collision, Animations, Customs };

// Any of the four sources; `kind` says which member the parse filled.
struct Source {
  Kind kind = Kind::Map;
  MapSource map;
  CollisionSource collision;
  AnimationSource animations;
  CustomSource customs;
};

// Reading sources (MapParser.cpp). Parse: false with `error` as
// "<name>:<line>: <what>". ParseVersion reads "<major>.<minor>", each 0 to 255.
bool Parse(const std::string& text, const std::string& name, Source& out, std::string& error);
bool ParseVersion(const std::string& word, Version& version);

// Writing the binary files (MapWriter.cpp). The map file at a version; the
// map's own version when none is given.
// Features the version cannot hold are left out, each named once in
// `dropped` when given.
std::vector<uint8_t> WriteMap(const MapSource& map, const Version& version,
                              std::vector<std::string>* dropped = nullptr);
std::vector<uint8_t> WriteCollision(const CollisionSource& collision);
std::vector<uint8_t> WriteAnimations(const AnimationSource& animations);
std::vector<uint8_t> WriteCustoms(const CustomSource& customs);

// Parse and write in one step; a map is written at `version` when given.
bool Compile(const std::string& text, const std::string& name, std::vector<uint8_t>& out, std::string& error,
             const Version* version = nullptr, std::vector<std::string>* dropped = nullptr);

// The command line: mapc [--version M.m] <source> <output>. Returns the
// process exit code.
int Run(int argc, const char* const* argv);

}  // namespace mapc

// The seeds of the fuzz targets that read maps and their side files, through
// the map compiler, and the shipped maps.
#include "fuzz/CorpusWriter.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/mapc/MapCompiler.h"

namespace corpus {
namespace {

// Map and side-file sources through the map compiler.
Bytes Compiled(const std::string& source, const mapc::Version* version = nullptr) {
  Bytes out;
  std::string error;
  // A failed compile does not stop the run: the reason is printed, gOk is cleared, and whatever
  // out holds goes back to the caller, which still writes it as a seed.
  if (!mapc::Compile(source, "seed", out, error, version)) {
    std::fprintf(stderr, "cannot compile a seed: %s\n", error.c_str());
    gOk = false;
  }
  return out;
}

// The small map's third record stands at the first room's place, which the
// game's reader merges into it; the compiler refuses a second record at one
// place, so the record is moved there after parsing.
Bytes SmallMap(const std::string& source, const mapc::Version& version) {
  mapc::Source parsed;
  std::string error;
  // The count of rooms is checked along with the parse because rooms[2] is changed below. A change
  // to the source text that adds or drops a room must change the 3 as well.
  if (!mapc::Parse(source, "seed", parsed, error) || parsed.map.rooms.size() != 3) {
    std::fprintf(stderr, "cannot compile a seed: %s\n", error.c_str());
    gOk = false;
    return Bytes();
  }
  // The text places this record at "room 2 0"; with x set to 0 it stands at 0 0, the same place as
  // the first.
  parsed.map.rooms[2].x = 0;
  return mapc::WriteMap(parsed.map, version);
}

}  // namespace

// Writes one small map in ten format versions, one map of full-sized rooms, and four damaged
// copies of the 5.0 form. The damaged ones change or cut bytes at fixed offsets, so they depend on
// the header layout of that version.
void Maps() {
  // Short rooms keep the seeds small; the reader centres them.
  const std::string small =
      "map 5.0\nsize 4 3 3\ntile # static 1 0 palette 0 sub 2\ntile ~ animated 0 sub none\ntile C custom 0\n"
      "tile x raw 255 7 1\n"
      "room 0 0\ninstance 7 text \"Bat\" \"Bat.ndd\" \"x\" numbers 1 2 extra 1 2 3 4 5 6 7 8\n"
      "edge top kind 1 room 0 -1 map \"Other\" entry \"Door\" alt 2 3 flagged\nedge right room 1 0\n"
      "layer 1\n#~C#\n#..x\n####\nlayer 0\n....\n.##.\n....\n"
      "room 1 0\nlayer 2\n#..#\n....\n#..#\n"
      "room 2 0\ninstance 8\n"
      "region 0 0 2 1 color 203040 metadata <BGMusic Name=\"Cave\"/><Underwater Toxic=\"true\"/>\n"
      "remap 0 5\nremap 3 -1\n";
  // The version given to WriteMap decides the form written, not the "map 5.0" that heads the text,
  // so one source yields all ten, such as valid-small-3.1.map for {3, 1}.
  const int versions[][2] = {{2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {4, 2}, {4, 3}, {4, 4}, {5, 0}};
  for (const auto& v : versions) {
    const mapc::Version version{v[0], v[1]};
    Put("map", "valid-small-" + std::to_string(v[0]) + "." + std::to_string(v[1]) + ".map", SmallMap(small, version));
  }
  // There is no size line here, so the grid must fit the compiler's default room: 26 rows, of
  // which rows 0 to 21 are open between walls and rows 22 to 25 are solid.
  std::string full = "map 5.0\ntile # static 1 0\ntile H static 3 0 sub 1\nroom 0 0\nlayer 1\n";
  for (int y = 0; y < 26; ++y) full += y < 22 ? "#......................HH......#\n" : "################################\n";
  full += "room 1 0\nregion 0 0 2 1\n";
  Put("map", "valid-full-rooms.map", Compiled(full));

  const Bytes base = SmallMap(small, mapc::Version{5, 0});
  Put("map", "cut-in-a-room.map", Bytes(base.begin(), base.begin() + 60));
  Bytes layers = base;
  layers[10] = 4;
  Put("map", "four-layers.map", layers);
  Bytes rooms = base;
  // Low byte first, FF FF FF 7F is 0x7FFFFFFF, or 2147483647: the largest signed 32-bit count, far
  // more rooms than the few bytes that follow can hold.
  rooms[30] = 0xFF;
  rooms[31] = 0xFF;
  rooms[32] = 0xFF;
  rooms[33] = 0x7F;
  Put("map", "room-count-past-end.map", rooms);
  Bytes major = base;
  major[0] = 6;
  Put("map", "unknown-major.map", major);
}

// The shipped maps and palette side files, compiled from data/maps/Maps as the
// data build compiles them: real content as seeds next to the small ones.
void CampaignMaps() {
  // The path starts at the source folder fixed when the program is built, so the seeds do not
  // depend on where the writer is started.
  const std::string folder = std::string(TROV_SOURCE_DIR) + "/data/maps/Maps";
  struct Kind {
    const char* suffix;
    const char* target;
  };
  // No suffix here is the ending of another, so a file name matches at most one entry and is
  // compiled for one target.
  const Kind kKinds[] = {{".map.txt", "map"},
                         {".col.txt", "tile_collision"},
                         {".anim.txt", "tile_animations"},
                         {".cust.txt", "tile_customs"}};
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) names.push_back(entry->d_name);
    ::closedir(dir);
  }
  // readdir gives names in no fixed order; sorting them makes each run write the seeds, and print
  // its errors, in the same order.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    for (const Kind& kind : kKinds) {
      const size_t n = std::strlen(kind.suffix);
      // A name must be longer than the suffix, which also keeps name.size() - n from wrapping
      // below zero. The folder entries "." and ".." drop out here too.
      if (name.size() <= n || name.compare(name.size() - n, n, kind.suffix) != 0) continue;
      FILE* f = std::fopen((folder + "/" + name).c_str(), "rb");
      std::string text;
      char chunk[4096];
      size_t got;
      while (f && (got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
      if (f) std::fclose(f);
      // "Sample.map.txt" becomes "valid-data-Sample.map".
      Put(kind.target, "valid-data-" + name.substr(0, name.size() - 4), Compiled(text));
    }
  }
}

// Seeds for the three side-file readers. Each kind gets well-formed files, one of them with
// nothing in it, and then copies of a compiled file that are cut or have one byte changed.
void SideFiles() {
  Put("tile_collision", "valid-sheet.col",
      Compiled("collision 1.0\nsize 4 3\ntype # Solid\ntype H Ladder\ntype w HintWall\ngrid\n#H.\n.w#\n#..\nH.#\n"));
  Put("tile_collision", "valid-empty.col", Compiled("collision 1.0\nsize 0 8\n"));
  const Bytes sheet = Compiled("collision 1.0\nsize 4 4\ntype # Solid\ngrid\n####\n####\n####\n####\n");
  // Only the first 15 bytes are kept, so the 4 by 4 table is incomplete; the "valid-" in the name
  // marks it as a file the reader still takes.
  Put("tile_collision", "valid-short-table.col", Bytes(sheet.begin(), sheet.begin() + 15));
  Bytes negative = sheet;
  // In the top byte of a little-endian 32-bit number, 0x80 sets the sign bit, which turns a small
  // positive value negative.
  negative[5] = 0x80;
  Put("tile_collision", "negative-stride.col", negative);
  Bytes huge = sheet;
  // Here 0x7F leaves the sign bit clear, so the number stays positive but becomes at least
  // 0x7F000000, over two billion.
  huge[9] = 0x7F;
  Put("tile_collision", "huge-columns.col", huge);

  // The three entries differ on purpose: one random with three frames, one with a quoted name and
  // no frames, and one with a phase. The cut seed below is taken from the same bytes.
  const Bytes animations = Compiled(
      "animations 1.0\nanimation Water duration 0.5 random frames 4 0 4 1 4 2\nanimation \"No Frames\" duration 1\n"
      "animation Phase duration 0.125 phase 2 frames 0 0\n");
  Put("tile_animations", "valid-three.anim", animations);
  Put("tile_animations", "valid-none.anim", Compiled("animations 1.0\n"));
  Put("tile_animations", "cut-in-frames.anim", Bytes(animations.begin(), animations.begin() + 30));

  // Spikes has a definition on itself and on one of its two states, Ladder only on itself, and
  // Bare has neither a definition nor states.
  const Bytes customs = Compiled(
      "customs 1.0\ncustom Spikes definition <Replace Visual=\"1\" Collision=\"0\"/>\n"
      "state Down 0 2\nstate Up 1 2 definition <Sound Name=\"up\"/>\n"
      "custom Ladder definition <NoClimb/>\nstate A 3 0\nstate B 3 1\ncustom Bare\n");
  Put("tile_customs", "valid-three.cust", customs);
  Put("tile_customs", "valid-none.cust", Compiled("customs 1.0\n"));
  Put("tile_customs", "cut-in-a-definition.cust", Bytes(customs.begin(), customs.begin() + 25));
}

}  // namespace corpus

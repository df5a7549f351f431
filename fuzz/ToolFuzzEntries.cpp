// Entry points of the host tools' readable sources: map and side-file
// sources, tune texts, sound descriptions, pixel fonts, mesh descriptions
// and the definition cooker's XML and INI. Whatever a tool accepts, the
// engine's or the game's reader of what it wrote accepts too and finds what
// the source said; whatever it refuses, it says why.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/NM2Tune.h"
#include "engine/audio/NWaveFile.h"
#include "engine/core/NByteCursor.h"
#include "engine/core/NMessageBox.h"
#include "engine/deffile/NDefFile.h"
#include "engine/present2d/NFont.h"
#include "engine/renderer/NDDSFile.h"
#include "engine/renderer/NM3D.h"
#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzFiles.h"
#include "game/world/VorlikWorld.h"
#include "tools/crtmesh/CRTMesh.h"
#include "tools/fontbake/FontBake.h"
#include "tools/mapc/MapCompiler.h"
#include "tools/nddcook/nddcook.h"
#include "tools/nm2c/Nm2c.h"
#include "tools/sfxgen/SfxGen.h"

namespace {

[[noreturn]] void Broken(const char* target, const char* what) {
  std::fprintf(stderr, "fuzz %s: %s\n", target, what);
  std::fflush(stderr);
  std::abort();
}

#define TOOL_CHECK(target, condition)             \
  do {                                            \
    if (!(condition)) Broken(target, #condition); \
  } while (0)

std::string SourceText(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// Rooms of other sizes show a warning box; a fuzzer has no one to close it.
class QuietBoxes : public NMessageBoxSink {
 public:
  QuietBoxes() : previous_(NMessageBox::SetSink(this)) {}
  ~QuietBoxes() override { NMessageBox::SetSink(previous_); }
  int OnMessageBox(const char*, const char*, NMessageBoxStyle) override { return 0; }

 private:
  NMessageBoxSink* previous_;
};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A refusal quotes the source's words escaped: no control byte of a garbage
// source reaches the terminal.
bool Printable(const std::string& message) {
  for (const char c : message)
    if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F) return false;
  return true;
}

// ---------------------------------------------------------------------------
// mapc

void CheckCompiledMap(const char* target, const mapc::MapSource& map, const std::vector<uint8_t>& bytes) {
  QuietBoxes boxes;
  VorlikWorld world;
  TOOL_CHECK(target, world.OpenMapFromMemory(bytes.data(), bytes.size(), "fuzz compiled map"));
  // Every room of the source stands at a place of its own.
  size_t rooms = 0;
  for (const auto& column : world.Rooms) rooms += column.value.size();
  TOOL_CHECK(target, rooms == map.rooms.size());
  for (const mapc::Room& room : map.rooms) TOOL_CHECK(target, world.FindRoom(room.x, room.y) != nullptr);
  TOOL_CHECK(target, world.ScrollRegions.size() == map.regions.size());
}

}  // namespace

int FuzzMapSource(const uint8_t* data, size_t size) {
  const char* target = "mapc";
  mapc::Source source;
  std::string error;
  if (!mapc::Parse(SourceText(data, size), "fuzz", source, error)) {
    // "<name>:<line>: <what>"
    TOOL_CHECK(target, StartsWith(error, "fuzz:") && error.size() > 5 && std::isdigit(uint8_t(error[5])));
    TOOL_CHECK(target, Printable(error));
    return 0;
  }
  PerPaletteDatum datum;
  switch (source.kind) {
    case mapc::Kind::Map: {
      CheckCompiledMap(target, source.map, mapc::WriteMap(source.map, source.map.version));
      // And at one of the older versions the game reads, picked by the input.
      static const mapc::Version kVersions[] = {{2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3},
                                                {3, 4}, {4, 2}, {4, 3}, {4, 4}};
      const mapc::Version older = kVersions[size % (sizeof(kVersions) / sizeof(kVersions[0]))];
      CheckCompiledMap(target, source.map, mapc::WriteMap(source.map, older));
      break;
    }
    case mapc::Kind::Collision: {
      const mapc::CollisionSource& c = source.collision;
      const std::vector<uint8_t> bytes = mapc::WriteCollision(c);
      TOOL_CHECK(target, VorlikWorld::ReadCollision(bytes.data(), bytes.size(), "fuzz compiled", datum));
      TOOL_CHECK(target, datum.CollisionStride == c.stride && datum.CollisionColumns == c.columns);
      for (int32_t column = 0; column < c.columns; ++column)
        for (int32_t row = 0; row < c.stride; ++row) {
          uint8_t type = 0;
          TOOL_CHECK(target, datum.GetCollisionType(column, row, type));
          TOOL_CHECK(target, type == c.types[size_t(column) * size_t(c.stride) + size_t(row)]);
        }
      break;
    }
    case mapc::Kind::Animations: {
      const std::vector<uint8_t> bytes = mapc::WriteAnimations(source.animations);
      TOOL_CHECK(target, VorlikWorld::ReadAnimations(bytes.data(), bytes.size(), "fuzz compiled", datum));
      TOOL_CHECK(target, datum.AnimatedTiles.size() == source.animations.tiles.size());
      for (unsigned i = 0; i < datum.AnimatedTiles.size(); ++i) {
        TOOL_CHECK(target, datum.AnimatedTiles[i].Frames.size() == source.animations.tiles[i].frames.size());
        // Every frame is a tile a sheet can hold.
        for (const AnimatedTileFrame& frame : datum.AnimatedTiles[i].Frames)
          TOOL_CHECK(target, frame.Column >= 0 && frame.Column <= 127 && frame.Row >= 0 && frame.Row <= 127);
      }
      break;
    }
    case mapc::Kind::Customs: {
      const std::vector<uint8_t> bytes = mapc::WriteCustoms(source.customs);
      TOOL_CHECK(target, VorlikWorld::ReadCustoms(bytes.data(), bytes.size(), "fuzz compiled", datum));
      TOOL_CHECK(target, datum.CustomTiles.size() == source.customs.tiles.size());
      for (unsigned i = 0; i < datum.CustomTiles.size(); ++i)
        TOOL_CHECK(target, datum.CustomTiles[i].States.size() == source.customs.tiles[i].states.size());
      break;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// nm2c

namespace {

// About eighteen minutes of rows.
constexpr size_t kMaxReadRows = 65536;

// Compiling a two-hour tune, the tool's own limit, takes the fuzzer most of a
// second: a few bytes of nested repeats get there. A quarter of that meets
// every check at its edge as often, in a quarter of the time.
const nm2c::Limits kFuzzLimits{131072, 262144};

}  // namespace

int FuzzTuneSource(const uint8_t* data, size_t size) {
  const char* target = "nm2c";
  nm2c::Tune tune;
  std::string error;
  if (!nm2c::Compile(SourceText(data, size), tune, error, kFuzzLimits)) {
    TOOL_CHECK(target, !error.empty());
    return 0;
  }
  TOOL_CHECK(target, tune.Rows() > 0 && tune.words.size() == tune.Rows() * 4);
  const std::vector<uint8_t> bytes = nm2c::Encode(tune);
  const size_t header = (tune.major > 1 || (tune.major == 1 && tune.minor >= 1)) ? 29 : 28;
  TOOL_CHECK(target, bytes.size() == header + tune.words.size() * 4);
  // The engine reads longer tunes the same way; the fuzzer would spend its
  // time filling the rows of a two-hour tune.
  if (tune.Rows() > kMaxReadRows) return 1;
  NM2Tune read;
  TOOL_CHECK(target, read.ReadFromBytes(bytes.data(), bytes.size(), "fuzz compiled"));
  TOOL_CHECK(target, read.Rows.size() == tune.Rows());
  TOOL_CHECK(target, read.bLoop == tune.loop);
  TOOL_CHECK(target, std::memcmp(&read.LoopPoint, &tune.loopPoint, sizeof(float)) == 0);
  // The rows at both ends play the words compiled for them (a long tune's
  // middle would cost the fuzzer a power a word).
  const unsigned rows = read.Rows.size();
  for (unsigned r = 0; r < rows; r = (r == 255 && rows > 512) ? rows - 256 : r + 1)
    for (int c = 0; c < 4; ++c) {
      const NM2SingleDatum expected(tune.words[size_t(r) * 4 + size_t(c)]);
      const NM2SingleDatum& got = read.Rows[r].Channel(c);
      TOOL_CHECK(target, got.PhaseStep == expected.PhaseStep && got.Volume == expected.Volume);
    }
  return 1;
}

// ---------------------------------------------------------------------------
// sfxgen

namespace {

// Longer sounds are parsed but not rendered: a fuzzer would spend its time
// summing samples rather than reading descriptions.
constexpr double kMaxRenderedSampleVoices = 200000;

double LongestEnd(const sfxgen::Description& d) {
  double end = std::max(d.length, 0.0);
  for (const sfxgen::Voice& v : d.voices) end = std::max(end, v.start + std::max(v.length, 0.0));
  return end;
}

}  // namespace

int FuzzSoundSource(const uint8_t* data, size_t size) {
  const char* target = "sfxgen";
  sfxgen::Description description;
  std::string error;
  if (!sfxgen::Parse(SourceText(data, size), description, error)) {
    TOOL_CHECK(target, !error.empty() && Printable(error));
    return 0;
  }
  TOOL_CHECK(target, description.channels == 1 || description.channels == 2);
  const double samples = LongestEnd(description) * sfxgen::kSampleRate * double(description.voices.size() + 1);
  if (samples > kMaxRenderedSampleVoices) return 1;

  const std::vector<int16_t> rendered = sfxgen::Render(description);
  TOOL_CHECK(target, rendered.size() % size_t(description.channels) == 0);
  // Written as a wave, the engine reads it back: the format and every sample.
  const std::vector<uint8_t> wave = sfxgen::EncodeWave16(rendered, description.channels);
  FuzzMemoryFile file(wave.data(), wave.size());
  FILE* handle = file.ok() ? std::fopen(file.path(), "rb") : nullptr;
  if (!handle) return 1;
  NWaveFile read;
  read.FileSize = int32_t(wave.size());
  TOOL_CHECK(target, read.ReadFromHandle(handle, "fuzz rendered"));
  TOOL_CHECK(target, read.Format[0] == description.channels && read.Format[1] == 16);
  TOOL_CHECK(target, read.Format[2] == sfxgen::kSampleRate);
  TOOL_CHECK(target, size_t(read.DataLength) == rendered.size() * 2);
  TOOL_CHECK(target, size_t(read.DataStart) + size_t(read.DataLength) <= wave.size());
  TOOL_CHECK(target, rendered.empty() || std::memcmp(wave.data() + read.DataStart, rendered.data(),
                                                     rendered.size() * 2) == 0);
  return 1;
}

// ---------------------------------------------------------------------------
// fontbake

namespace {

// Larger sheets are packed and mapped but not drawn.
constexpr int64_t kMaxDrawnSheetPixels = 512 * 512;

}  // namespace

int FuzzFontSource(const uint8_t* data, size_t size) {
  const char* target = "fontbake";
  fontbake::Font font;
  std::string error;
  if (!fontbake::Parse(SourceText(data, size), font, error)) {
    TOOL_CHECK(target, !error.empty() && Printable(error));
    return 0;
  }
  TOOL_CHECK(target, font.height >= 1 && font.sheetWidth >= 1 && font.sheetHeight >= 1);
  if (!fontbake::Pack(font, error)) {
    TOOL_CHECK(target, !error.empty());
    return 0;
  }
  // Every picture's cell (a line high, its rows below the clear ones) lies
  // on the sheet, and no two overlap.
  const int cell = font.LineHeight();
  TOOL_CHECK(target, cell >= font.above + font.height);
  for (size_t i = 0; i < font.glyphs.size(); ++i) {
    const fontbake::Glyph& g = font.glyphs[i];
    if (g.width == 0) continue;
    TOOL_CHECK(target, g.x >= 0 && g.y >= 0 && g.x + g.width <= font.sheetWidth && g.y + cell <= font.sheetHeight);
    for (size_t j = 0; j < i; ++j) {
      const fontbake::Glyph& h = font.glyphs[j];
      if (h.width == 0) continue;
      const bool apart =
          g.x >= h.x + h.width || h.x >= g.x + g.width || g.y >= h.y + cell || h.y >= g.y + cell;
      TOOL_CHECK(target, apart);
    }
  }
  // The mapping reads back whole, one record per glyph, each inside the sheet.
  const std::vector<uint8_t> mapping = fontbake::BuildMapping(font);
  uint8_t metrics[NFont::kMetricsSize] = {};
  NUtilMap<NFontMapping, unsigned short> glyphs;
  TOOL_CHECK(target, NFont::ParseMapping(mapping.data(), mapping.size(), "fuzz baked", metrics, glyphs));
  TOOL_CHECK(target, glyphs.size() == font.glyphs.size());
  int32_t lineHeight = 0;
  std::memcpy(&lineHeight, metrics, sizeof lineHeight);
  TOOL_CHECK(target, lineHeight == cell);
  for (const auto& g : glyphs) {
    const NFontMapping& m = g.value;
    TOOL_CHECK(target, m.uMin >= 0.0f && m.uMin <= m.uMax && m.uMax <= 1.0f);
    TOOL_CHECK(target, m.vMin >= 0.0f && m.vMax <= 1.0f);
  }

  if (int64_t(font.sheetWidth) * font.sheetHeight > kMaxDrawnSheetPixels) return 1;
  std::vector<uint8_t> sheet;
  TOOL_CHECK(target, fontbake::BuildSheetDDS(font, sheet));
  NDDSInfo info;
  TOOL_CHECK(target, NParseDDS(sheet.data(), sheet.size(), info, "fuzz baked"));
  TOOL_CHECK(target, info.width == font.sheetWidth && info.height == font.sheetHeight);
  return 1;
}

// ---------------------------------------------------------------------------
// crtmesh

int FuzzMeshSource(const uint8_t* data, size_t size) {
  const char* target = "crtmesh";
  NMeshData mesh;
  std::string error;
  if (!crtmesh::BuildFromDescription(SourceText(data, size), mesh, error)) {
    TOOL_CHECK(target, !error.empty());
    return 0;
  }
  std::vector<uint8_t> bytes;
  TOOL_CHECK(target, crtmesh::WriteMesh(mesh, bytes));
  NMeshData read;
  TOOL_CHECK(target, ParseM3D(bytes.data(), bytes.size(), "fuzz built", read));
  TOOL_CHECK(target, read.vertexCount == mesh.vertexCount && read.indices == mesh.indices);
  for (uint16_t index : read.indices) TOOL_CHECK(target, index < read.vertexCount);
  // Every number of the mesh is a number.
  for (const NMeshStream& stream : read.streams) {
    const size_t floats = stream.data.size() / sizeof(float);
    for (size_t i = 0; i < floats; ++i) {
      float v = 0.0f;
      std::memcpy(&v, stream.data.data() + i * sizeof(float), sizeof v);
      TOOL_CHECK(target, std::isfinite(v));
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// nddcook

namespace {

// A data folder on the memory file system: the source, what it may
// include, and the cooked output.
struct CookFolder {
  CookFolder() {
    root = FuzzScratchFolder() + "/cook";
    ::mkdir(root.c_str(), 0777);
    Put("Base.ndd.xml", "<Name Value=\"Base\"/><Spatial X=\"1\"/><Include File=\"Inner.xml\"/>");
    Put("Inner.xml", "<Inner A=\"1\"><Child/></Inner>");
    Put("Loop.xml", "<Include File=\"Loop.xml\"/>");
    Put("Broken.xml", "<a><b></a>");
    std::atexit([] {
      for (const char* name : {"Base.ndd.xml", "Inner.xml", "Loop.xml", "Broken.xml"})
        ::unlink((Folder().root + "/" + name).c_str());
      ::rmdir(Folder().root.c_str());
    });
  }
  void Put(const char* name, const char* text) {
    FuzzWriteFile(root + "/" + name, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
  }
  static CookFolder& Folder() {
    static CookFolder* folder = new CookFolder;
    return *folder;
  }

  std::string root;
};

int RunCooker(std::vector<std::string> args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("nddcook"));
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return nddcook::Run(int(argv.size() - 1), argv.data());
}

int FuzzCook(const char* target, const char* sourceName, const uint8_t* data, size_t size) {
  const std::string& root = CookFolder::Folder().root;
  const std::string source = root + "/" + sourceName;
  const std::string out = root + "/out.ndd";
  const std::string depfile = root + "/out.d";
  if (!FuzzWriteFile(source, data, size)) return 0;
  ::unlink(out.c_str());
  const int code = RunCooker({"cook", "--root", root, "--depfile", depfile, source, out});
  int accepted = 0;
  if (code != 0) {
    // A refused source leaves no output behind.
    TOOL_CHECK(target, code == 1 && ::access(out.c_str(), F_OK) != 0);
  } else {
    // The cooked file reads back and cooks the same again (the ndd target
    // takes cooked files further), and the depfile names what was read.
    const std::vector<uint8_t> cooked = FuzzReadFile(out);
    NDefFile def;
    TOOL_CHECK(target, def.LoadCookedFromMemory(cooked.data(), cooked.size(), "fuzz cooked"));
    NByteWriter again;
    TOOL_CHECK(target, def.SaveCookedToMemory(again));
    TOOL_CHECK(target, again.bytes() == cooked);
    struct stat made {};
    TOOL_CHECK(target, ::stat(depfile.c_str(), &made) == 0 && size_t(made.st_size) > out.size() + source.size());
    accepted = 1;
  }
  for (const std::string& path : {source, out, depfile}) ::unlink(path.c_str());
  return accepted;
}

}  // namespace

int FuzzCookXml(const uint8_t* data, size_t size) { return FuzzCook("nddcook_xml", "Source.ndd.xml", data, size); }

int FuzzCookIni(const uint8_t* data, size_t size) { return FuzzCook("nddcook_ini", "Source.ini", data, size); }

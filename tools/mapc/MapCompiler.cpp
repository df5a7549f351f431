#include "tools/mapc/MapCompiler.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/NByteCursor.h"
#include "engine/core/NFileIO.h"
#include "game/world/VorlikTileType.h"

namespace mapc {
namespace {

// ---------------------------------------------------------------------------
// Lines and words

class Line {
 public:
  Line(const std::string& text, size_t number) : text_(text), number_(number) {}

  size_t number() const { return number_; }
  bool atEnd() {
    skipBlanks();
    return at_ >= text_.size();
  }

  // The next word or quoted text; false at the end of the line or on a
  // quote left open (then `open` is set).
  bool next(std::string& word) {
    word.clear();
    skipBlanks();
    if (at_ >= text_.size()) return false;
    if (text_[at_] != '"') {
      while (at_ < text_.size() && !IsBlank(text_[at_])) word += text_[at_++];
      return true;
    }
    ++at_;
    while (at_ < text_.size()) {
      char c = text_[at_++];
      if (c == '"') return true;
      if (c == '\\' && at_ < text_.size()) {
        c = text_[at_++];
        if (c == 'n') c = '\n';
        if (c == 't') c = '\t';
      }
      word += c;
    }
    open_ = true;
    return false;
  }

  // The rest of the line as it stands, trimmed.
  std::string rest() {
    skipBlanks();
    size_t end = text_.size();
    while (end > at_ && IsBlank(text_[end - 1])) --end;
    std::string out = text_.substr(at_, end - at_);
    at_ = text_.size();
    return out;
  }

  bool open() const { return open_; }

  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

 private:
  void skipBlanks() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
  }

  const std::string& text_;
  size_t number_;
  size_t at_ = 0;
  bool open_ = false;
};

// Reports the first problem with the source and its line.
class Problems {
 public:
  explicit Problems(const std::string& name) : name_(name) {}
  bool Fail(size_t line, const std::string& what) {
    if (error_.empty()) error_ = name_ + ":" + std::to_string(line) + ": " + what;
    return false;
  }
  const std::string& error() const { return error_; }

 private:
  std::string name_;
  std::string error_;
};

bool ToInt(const std::string& word, int64_t lo, int64_t hi, int64_t& out) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(word.c_str(), &end, 0);
  if (errno || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ToFloat(const std::string& word, float& out) {
  if (word.empty()) return false;
  char* end = nullptr;
  const float v = std::strtof(word.c_str(), &end);
  if (*end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Reads one integer word within lo..hi.
template <typename T>
bool Int(Line& line, Problems& p, const char* what, int64_t lo, int64_t hi, T& out) {
  std::string word;
  int64_t v = 0;
  if (!line.next(word)) return p.Fail(line.number(), std::string("expected ") + what);
  if (!ToInt(word, lo, hi, v))
    return p.Fail(line.number(), std::string(what) + " \"" + word + "\" is not a number from " +
                                     std::to_string(lo) + " to " + std::to_string(hi));
  out = T(v);
  return true;
}

bool Int32(Line& line, Problems& p, const char* what, int32_t& out) {
  return Int(line, p, what, INT32_MIN, INT32_MAX, out);
}

bool Word(Line& line, Problems& p, const char* what, std::string& out) {
  if (!line.next(out))
    return p.Fail(line.number(), line.open() ? "a quote is left open" : std::string("expected ") + what);
  return true;
}

bool ParseVersion(const std::string& word, Version& version) {
  int64_t major = 0, minor = 0;
  const size_t dot = word.find('.');
  if (dot == std::string::npos) return false;
  if (!ToInt(word.substr(0, dot), 0, 255, major) || !ToInt(word.substr(dot + 1), 0, 255, minor)) return false;
  version = Version{int(major), int(minor)};
  return true;
}

// The source split into lines, CR LF or LF.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool IsSkipped(const std::string& text) {
  for (char c : text) {
    if (Line::IsBlank(c)) continue;
    return c == '#';
  }
  return true;
}

std::string Trimmed(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && Line::IsBlank(text[a])) ++a;
  while (b > a && Line::IsBlank(text[b - 1])) --b;
  return text.substr(a, b - a);
}

// Reads `count` grid lines of `width` characters after line index `at`.
bool ReadGrid(const std::vector<std::string>& lines, size_t& at, int64_t count, int64_t width, Problems& p,
              std::vector<std::string>& grid) {
  const size_t header = at + 1;
  for (int64_t i = 0; i < count; ++i) {
    ++at;
    if (at >= lines.size())
      return p.Fail(header, "the grid has " + std::to_string(i) + " lines of " + std::to_string(count));
    std::string row = Trimmed(lines[at]);
    if (int64_t(row.size()) != width)
      return p.Fail(at + 1, "a grid line of " + std::to_string(row.size()) + " characters where " +
                                std::to_string(width) + " are wanted");
    grid.push_back(row);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Map sources

bool ParseTileSpec(Line& line, Problems& p, Cell& cell) {
  std::string form;
  if (!Word(line, p, "a tile: empty, static, animated, custom or raw", form)) return false;
  cell = Cell();
  if (form == "empty") {
  } else if (form == "static") {
    cell.kind = 0;
    if (!Int(line, p, "sheet column", -1, 127, cell.column) || !Int(line, p, "sheet row", -1, 127, cell.row))
      return false;
  } else if (form == "animated" || form == "custom") {
    cell.kind = form == "animated" ? 1 : 2;
    cell.row = 0;
    if (!Int(line, p, "tile index", -1, 127, cell.column)) return false;
  } else if (form == "raw") {
    if (!Int(line, p, "column byte", -128, 255, cell.column) ||
        !Int(line, p, "row byte", -128, 255, cell.row) || !Int(line, p, "kind byte", 0, 255, cell.kind))
      return false;
  } else {
    return p.Fail(line.number(), "unknown tile \"" + form + "\"");
  }
  std::string option;
  while (line.next(option)) {
    if (option == "palette") {
      if (!Int(line, p, "palette", 0, 255, cell.palette)) return false;
    } else if (option == "sub") {
      std::string word;
      int64_t v = 0;
      if (!Word(line, p, "sub-palette", word)) return false;
      if (word == "none")
        v = 255;
      else if (!ToInt(word, 0, 255, v))
        return p.Fail(line.number(), "sub-palette \"" + word + "\" is not none or 0 to 255");
      cell.subpalette = uint8_t(v);
    } else {
      return p.Fail(line.number(), "unknown tile option \"" + option + "\"");
    }
  }
  return !line.open() || p.Fail(line.number(), "a quote is left open");
}

bool ParseInstance(Line& line, Problems& p, Instance& instance) {
  if (!Int(line, p, "GUID", 0, UINT32_MAX, instance.guid)) return false;
  std::string option;
  while (line.next(option)) {
    if (option == "text") {
      for (std::string& text : instance.texts)
        if (!Word(line, p, "three texts", text)) return false;
    } else if (option == "numbers") {
      if (!Int32(line, p, "number", instance.numbers[0]) || !Int32(line, p, "number", instance.numbers[1]))
        return false;
    } else if (option == "extra") {
      for (uint8_t& byte : instance.extra)
        if (!Int(line, p, "extra byte", 0, 255, byte)) return false;
    } else {
      return p.Fail(line.number(), "unknown instance option \"" + option + "\"");
    }
  }
  return !line.open() || p.Fail(line.number(), "a quote is left open");
}

bool ParseEdge(Line& line, Problems& p, Room& room) {
  static const char* const kSides[] = {"top", "bottom", "left", "right"};
  std::string side;
  if (!Word(line, p, "top, bottom, left or right", side)) return false;
  int index = -1;
  for (int i = 0; i < 4; ++i)
    if (side == kSides[i]) index = i;
  if (index < 0) return p.Fail(line.number(), "unknown edge \"" + side + "\"");
  Edge edge;
  std::string option;
  while (line.next(option)) {
    if (option == "kind") {
      if (!Int(line, p, "edge kind", 0, 255, edge.kind)) return false;
    } else if (option == "room") {
      edge.flags |= 1;
      if (!Int32(line, p, "room x", edge.roomX) || !Int32(line, p, "room y", edge.roomY)) return false;
    } else if (option == "map") {
      edge.flags |= 2;
      if (!Word(line, p, "map name", edge.map)) return false;
    } else if (option == "entry") {
      edge.flags |= 4;
      if (!Word(line, p, "entry name", edge.entry)) return false;
    } else if (option == "alt") {
      edge.flags |= 8;
      if (!Int32(line, p, "second x", edge.altX) || !Int32(line, p, "second y", edge.altY)) return false;
    } else if (option == "flagged") {
      edge.flags |= 16;
    } else {
      return p.Fail(line.number(), "unknown edge option \"" + option + "\"");
    }
  }
  if (line.open()) return p.Fail(line.number(), "a quote is left open");
  room.edges[index] = edge;
  return true;
}

bool ParseColor(const std::string& word, uint32_t& color) {
  std::string hex = word[0] == '#' ? word.substr(1) : word;
  if (hex.size() != 6 && hex.size() != 8) return false;
  for (char c : hex)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  const uint32_t v = uint32_t(std::strtoul(hex.c_str(), nullptr, 16));
  // RRGGBB[AA] as written; stored with alpha on top.
  color = hex.size() == 6 ? (0xFF000000u | v) : ((v & 0xFFu) << 24 | v >> 8);
  return true;
}

bool ParseRegion(Line& line, Problems& p, Region& region) {
  if (!Int32(line, p, "x", region.x) || !Int32(line, p, "y", region.y) ||
      !Int32(line, p, "width", region.width) || !Int32(line, p, "height", region.height))
    return false;
  std::string option;
  while (line.next(option)) {
    if (option == "color") {
      std::string word;
      if (!Word(line, p, "colour", word)) return false;
      if (!ParseColor(word, region.color))
        return p.Fail(line.number(), "colour \"" + word + "\" is not RRGGBB or RRGGBBAA");
      region.hasColor = true;
    } else if (option == "metadata") {
      region.metadata = line.rest();
    } else {
      return p.Fail(line.number(), "unknown region option \"" + option + "\"");
    }
  }
  return !line.open() || p.Fail(line.number(), "a quote is left open");
}

// Map statements after the "map" line.
bool ParseMap(const std::vector<std::string>& lines, size_t at, Problems& p, MapSource& map) {
  std::map<char, Cell> legend;
  legend['.'] = Cell();
  Room* room = nullptr;
  std::set<int> layersGiven;
  const auto cellsPerRoom = [&map] { return size_t(map.width) * size_t(map.height) * size_t(map.layers); };

  for (; at < lines.size(); ++at) {
    if (IsSkipped(lines[at])) continue;
    Line line(lines[at], at + 1);
    std::string word;
    line.next(word);

    if (word == "size") {
      if (!map.rooms.empty()) return p.Fail(at + 1, "size must come before the first room");
      if (!Int(line, p, "width", 1, 1024, map.width) || !Int(line, p, "height", 1, 1024, map.height))
        return false;
      if (!line.atEnd() && !Int(line, p, "layers", 1, 3, map.layers)) return false;
    } else if (word == "tile") {
      std::string c;
      if (!Word(line, p, "a grid character", c)) return false;
      if (c.size() != 1) return p.Fail(at + 1, "a tile is named by one character, not \"" + c + "\"");
      if (!ParseTileSpec(line, p, legend[c[0]])) return false;
    } else if (word == "room") {
      map.rooms.emplace_back();
      room = &map.rooms.back();
      layersGiven.clear();
      if (!Int32(line, p, "room x", room->x) || !Int32(line, p, "room y", room->y)) return false;
      room->cells.assign(cellsPerRoom(), Cell());
    } else if (word == "instance" || word == "edge" || word == "layer") {
      if (!room) return p.Fail(at + 1, word + " outside a room");
      if (word == "instance") {
        room->instances.emplace_back();
        if (!ParseInstance(line, p, room->instances.back())) return false;
      } else if (word == "edge") {
        if (!ParseEdge(line, p, *room)) return false;
      } else {
        int layer = 0;
        if (!Int(line, p, "layer", 0, map.layers - 1, layer)) return false;
        if (!layersGiven.insert(layer).second)
          return p.Fail(at + 1, "layer " + std::to_string(layer) + " given twice");
        if (!line.atEnd()) return p.Fail(at + 1, "unexpected words after layer");
        std::vector<std::string> grid;
        if (!ReadGrid(lines, at, map.height, map.width, p, grid)) return false;
        for (int32_t y = 0; y < map.height; ++y) {
          for (int32_t x = 0; x < map.width; ++x) {
            const auto tile = legend.find(grid[size_t(y)][size_t(x)]);
            if (tile == legend.end())
              return p.Fail(at + 1 - size_t(map.height) + size_t(y) + 1,
                            std::string("no tile is named '") + grid[size_t(y)][size_t(x)] + "'");
            room->cells[(size_t(x) * size_t(map.height) + size_t(y)) * size_t(map.layers) + size_t(layer)] =
                tile->second;
          }
        }
        continue;
      }
    } else if (word == "region") {
      room = nullptr;
      map.regions.emplace_back();
      if (!ParseRegion(line, p, map.regions.back())) return false;
    } else if (word == "remap") {
      room = nullptr;
      std::pair<int32_t, int32_t> pair;
      if (!Int32(line, p, "from", pair.first) || !Int32(line, p, "to", pair.second)) return false;
      map.remap.push_back(pair);
    } else {
      return p.Fail(at + 1, "unknown map statement \"" + word + "\"");
    }
    if (!line.atEnd()) return p.Fail(at + 1, "unexpected words after " + word);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Side-file sources

bool TileType(const std::string& word, uint8_t& type) {
  int64_t v = 0;
  if (ToInt(word, 0, 255, v)) {
    type = uint8_t(v);
    return true;
  }
  for (int value = 0; value < 256; ++value) {
    const char* name = GetTileTypeName(value);
    if (name && word == name) {
      type = uint8_t(value);
      return true;
    }
  }
  return false;
}

bool ParseCollision(const std::vector<std::string>& lines, size_t at, Problems& p,
                    CollisionSource& collision) {
  std::map<char, uint8_t> legend;
  legend['.'] = VTT_None;
  bool sized = false, gridded = false;
  for (; at < lines.size(); ++at) {
    if (IsSkipped(lines[at])) continue;
    Line line(lines[at], at + 1);
    std::string word;
    line.next(word);
    if (word == "size") {
      if (!Int(line, p, "stride", 0, 4096, collision.stride) ||
          !Int(line, p, "columns", 0, 4096, collision.columns))
        return false;
      sized = true;
    } else if (word == "type") {
      std::string c, name;
      if (!Word(line, p, "a grid character", c) || !Word(line, p, "a tile type", name)) return false;
      if (c.size() != 1) return p.Fail(at + 1, "a type is named by one character, not \"" + c + "\"");
      if (!TileType(name, legend[c[0]])) return p.Fail(at + 1, "\"" + name + "\" is no tile type");
    } else if (word == "grid") {
      if (!sized) return p.Fail(at + 1, "grid before size");
      if (gridded) return p.Fail(at + 1, "a second grid");
      gridded = true;
      std::vector<std::string> grid;
      const size_t gridAt = at;
      if (!ReadGrid(lines, at, collision.stride, collision.columns, p, grid)) return false;
      collision.types.assign(size_t(collision.stride) * size_t(collision.columns), 0);
      for (int32_t r = 0; r < collision.stride; ++r)
        for (int32_t c = 0; c < collision.columns; ++c) {
          const auto type = legend.find(grid[size_t(r)][size_t(c)]);
          if (type == legend.end())
            return p.Fail(gridAt + 2 + size_t(r),
                          std::string("no type is named '") + grid[size_t(r)][size_t(c)] + "'");
          collision.types[size_t(c) * size_t(collision.stride) + size_t(r)] = type->second;
        }
      continue;
    } else {
      return p.Fail(at + 1, "unknown collision statement \"" + word + "\"");
    }
    if (!line.atEnd()) return p.Fail(at + 1, "unexpected words after " + word);
  }
  if (sized && !gridded) collision.types.assign(size_t(collision.stride) * size_t(collision.columns), 0);
  return true;
}

bool ParseAnimations(const std::vector<std::string>& lines, size_t at, Problems& p,
                     AnimationSource& animations) {
  for (; at < lines.size(); ++at) {
    if (IsSkipped(lines[at])) continue;
    Line line(lines[at], at + 1);
    std::string word;
    line.next(word);
    if (word != "animation") return p.Fail(at + 1, "unknown animations statement \"" + word + "\"");
    AnimationSource::Tile tile;
    if (!Word(line, p, "a name", tile.name)) return false;
    std::string option;
    bool framesGiven = false;
    while (!framesGiven && line.next(option)) {
      if (option == "duration") {
        std::string value;
        if (!Word(line, p, "seconds", value)) return false;
        if (!ToFloat(value, tile.duration))
          return p.Fail(at + 1, "duration \"" + value + "\" is not a number");
      } else if (option == "random") {
        tile.randomPhase = 1;
      } else if (option == "phase") {
        if (!Int(line, p, "phase byte", 0, 255, tile.randomPhase)) return false;
      } else if (option == "frames") {
        framesGiven = true;
        while (!line.atEnd()) {
          std::pair<int32_t, int32_t> frame;
          if (!Int32(line, p, "frame column", frame.first) || !Int32(line, p, "frame row", frame.second))
            return false;
          tile.frames.push_back(frame);
        }
      } else {
        return p.Fail(at + 1, "unknown animation option \"" + option + "\"");
      }
    }
    if (line.open()) return p.Fail(at + 1, "a quote is left open");
    animations.tiles.push_back(tile);
  }
  return true;
}

bool ParseCustoms(const std::vector<std::string>& lines, size_t at, Problems& p, CustomSource& customs) {
  for (; at < lines.size(); ++at) {
    if (IsSkipped(lines[at])) continue;
    Line line(lines[at], at + 1);
    std::string word, name, option;
    line.next(word);
    if (word == "custom") {
      CustomSource::Tile tile;
      if (!Word(line, p, "a name", tile.name)) return false;
      if (line.next(option)) {
        if (option != "definition") return p.Fail(at + 1, "unknown custom option \"" + option + "\"");
        tile.definition = line.rest();
      }
      customs.tiles.push_back(tile);
    } else if (word == "state") {
      if (customs.tiles.empty()) return p.Fail(at + 1, "a state before the first custom tile");
      CustomSource::State state;
      if (!Word(line, p, "a name", state.name) || !Int32(line, p, "sheet column", state.column) ||
          !Int32(line, p, "sheet row", state.row))
        return false;
      if (line.next(option)) {
        if (option != "definition") return p.Fail(at + 1, "unknown state option \"" + option + "\"");
        state.definition = line.rest();
      }
      customs.tiles.back().states.push_back(state);
    } else {
      return p.Fail(at + 1, "unknown customs statement \"" + word + "\"");
    }
    if (line.open()) return p.Fail(at + 1, "a quote is left open");
  }
  return true;
}

// ---------------------------------------------------------------------------
// Writers

void WriteText(NByteWriter& w, const std::string& text) {
  w.write<int32_t>(int32_t(text.size()));
  w.writeBytes(text.data(), text.size());
}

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

bool Parse(const std::string& text, const std::string& name, Source& out, std::string& error) {
  out = Source();
  Problems p(name);
  const std::vector<std::string> lines = SplitLines(text);
  size_t at = 0;
  while (at < lines.size() && IsSkipped(lines[at])) ++at;
  if (at == lines.size()) {
    p.Fail(1, "empty source: the first statement names map, collision, animations or customs");
    error = p.error();
    return false;
  }
  Line line(lines[at], at + 1);
  std::string kind, versionWord;
  line.next(kind);
  Version version;
  bool ok = true;
  if (!line.next(versionWord) || !ParseVersion(versionWord, version) || !line.atEnd()) {
    ok = p.Fail(at + 1, "the first statement is \"<kind> <major>.<minor>\"");
  } else if (kind == "map") {
    out.kind = Kind::Map;
    out.map.version = version;
    if (version.major < 2 || version.major > 5) ok = p.Fail(at + 1, "map versions run from 2.0 to 5.0");
    ok = ok && ParseMap(lines, at + 1, p, out.map);
  } else if (kind == "collision") {
    out.kind = Kind::Collision;
    out.collision.version = version;
    ok = ParseCollision(lines, at + 1, p, out.collision);
  } else if (kind == "animations") {
    out.kind = Kind::Animations;
    out.animations.version = version;
    ok = ParseAnimations(lines, at + 1, p, out.animations);
  } else if (kind == "customs") {
    out.kind = Kind::Customs;
    out.customs.version = version;
    ok = ParseCustoms(lines, at + 1, p, out.customs);
  } else {
    ok = p.Fail(at + 1, "unknown kind \"" + kind + "\": map, collision, animations or customs");
  }
  error = p.error();
  return ok;
}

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
        bool any = false;
        for (uint8_t b : instance.extra) any = any || b;
        dropped.Note(any, "the extra bytes of instances (3.3)");
      }
    }
    for (const Cell& cell : room.cells) {
      w.write<uint8_t>(cell.column);
      w.write<uint8_t>(cell.row);
      w.write<uint8_t>(cell.kind);
      if (v.AtLeast(3, 2))
        w.write<uint8_t>(cell.palette);
      else
        dropped.Note(cell.palette != 0, "palettes other than 0 (3.2)");
      if (v.AtLeast(4, 3))
        w.write<uint8_t>(cell.subpalette);
      else
        dropped.Note(cell.subpalette != 0xFF, "sub-palettes (4.3)");
    }
    for (const Edge& edge : room.edges) {
      w.write<uint8_t>(edge.kind);
      w.write<uint8_t>(edge.flags);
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

bool Compile(const std::string& text, const std::string& name, std::vector<uint8_t>& out, std::string& error,
             const Version* version, std::vector<std::string>* dropped) {
  Source source;
  if (!Parse(text, name, source, error)) return false;
  switch (source.kind) {
    case Kind::Map:
      out = WriteMap(source.map, version ? *version : source.map.version, dropped);
      break;
    case Kind::Collision:
      out = WriteCollision(source.collision);
      break;
    case Kind::Animations:
      out = WriteAnimations(source.animations);
      break;
    case Kind::Customs:
      out = WriteCustoms(source.customs);
      break;
  }
  return true;
}

int Run(int argc, const char* const* argv) {
  const char* usage = "usage: mapc [--version M.m] <source> <output>\n";
  Version version;
  bool versionGiven = false;
  std::vector<const char*> paths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0 && i + 1 < argc) {
      if (!ParseVersion(argv[++i], version) || version.major < 2 || version.major > 5) {
        std::fprintf(stderr, "mapc: map versions run from 2.0 to 5.0, not \"%s\"\n", argv[i]);
        return 2;
      }
      versionGiven = true;
    } else {
      paths.push_back(argv[i]);
    }
  }
  if (paths.size() != 2) {
    std::fputs(usage, stderr);
    return 2;
  }
  FILE* in = std::fopen(paths[0], "rb");
  if (!in) {
    std::fprintf(stderr, "mapc: cannot read \"%s\"\n", paths[0]);
    return 1;
  }
  std::string text;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, n);
  const bool readOk = !std::ferror(in);
  std::fclose(in);
  if (!readOk) {
    std::fprintf(stderr, "mapc: cannot read \"%s\"\n", paths[0]);
    return 1;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  std::vector<std::string> dropped;
  if (!Compile(text, paths[0], bytes, error, versionGiven ? &version : nullptr, &dropped)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  for (const std::string& what : dropped)
    std::fprintf(stderr, "mapc: %s: the version written has no room for %s; left out\n", paths[0],
                 what.c_str());
  if (!WriteFileReplacing(paths[1], bytes.data(), bytes.size(), "mapc output")) {
    std::fprintf(stderr, "mapc: cannot write \"%s\"\n", paths[1]);
    return 1;
  }
  return 0;
}

}  // namespace mapc

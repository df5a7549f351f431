/*
 * Reads the text of a source into a Source. Parse skips to the first statement, takes the kind and
 * version from it and hands the lines after it to the statement parser of that kind. That parser
 * walks the lines by index, splits each statement into words with a Line and reads them through
 * small typed helpers. Grids are the exception: ReadGrid takes whole lines and moves the caller's
 * index past them. All of them report to one Problems object, which keeps the first message, and a
 * false result travels straight up to Parse, which copies that message out.
 */
#include "tools/mapc/MapCompiler.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/NPrintableText.h"
#include "engine/deffile/NXMLTools.h"
#include "game/world/VorlikTileType.h"
#include "game/world/VorlikWorld.h"

namespace mapc {
namespace {

// The game's map reader keeps at most 2048 rooms of VorlikRoom's size. A
// source's rooms are held to as many cells in all, so a short source of huge
// or repeated rooms cannot cost gigabytes here.
constexpr size_t kMaxMapRooms = 2048;
// The limit counts cells, not rooms, so rooms smaller than VorlikRoom may number more than 2048.
constexpr size_t kMaxMapCells =
    kMaxMapRooms * size_t(VorlikRoom::Width) * size_t(VorlikRoom::Height) * size_t(VorlikRoom::Layers);

// A map cell names its sheet tile in a signed byte each way, so no tile of a
// sheet lies past column or row 127; frames and states are held to the same.
constexpr int64_t kMaxSheetTile = 127;

// The game reads a remap pair's numbers one above the file's, as it reads a
// cell's sub-palette byte: no cell holds a number past 254 (none). A pair
// may also lead to -1, the atlas's first sub-palette, which no cell names.
constexpr int64_t kMaxRemappedSubpalette = 254;
constexpr int64_t kFirstSubpaletteOfTheAtlas = -1;

// ---------------------------------------------------------------------------
// Lines and words

class Line {
 public:
  Line(const std::string& text, size_t number) : text_(text), number_(number) {}

  size_t number() const { return number_; }
  // Also true after a fault, since next() has then run to the end of the line. Callers that must
  // tell a clean end from a broken quote ask fault() as well.
  bool atEnd() {
    skipBlanks();
    return at_ >= text_.size();
  }

  // The next word or quoted text; false at the end of the line, on a quote
  // left open or on an escape other than \" \\ \n \t (then `fault` says
  // which, and the rest of the line is not read).
  bool next(std::string& word) {
    // After a fault `word` may hold the part read so far, so the return value has to be checked
    // before it is used.
    word.clear();
    skipBlanks();
    if (at_ >= text_.size() || !fault_.empty()) return false;
    // Quotes count only at the start of a word: ab"c is one plain word of four characters, and a
    // backslash in it stays a backslash.
    if (text_[at_] != '"') {
      while (at_ < text_.size() && !IsBlank(text_[at_])) word += text_[at_++];
      return true;
    }
    ++at_;
    while (at_ < text_.size()) {
      char c = text_[at_++];
      // The closing quote ends the word even with no blank after it. An empty pair of quotes gives
      // an empty word and true, which keeps an empty text apart from the end of the line.
      if (c == '"') return true;
      // A backslash that is the line's last character has nothing to escape; it is taken as itself
      // and the loop then ends with the quote still open.
      if (c == '\\' && at_ < text_.size()) {
        c = text_[at_++];
        if (c == 'n') {
          c = '\n';
        } else if (c == 't') {
          c = '\t';
        } else if (c != '"' && c != '\\') {
          fault_ = "unknown escape \"\\" + PrintableText(std::string(1, c)) +
                   "\" in quoted text; the escapes are \\\" \\\\ \\n \\t";
          at_ = text_.size();
          return false;
        }
      }
      word += c;
    }
    fault_ = "a quote is left open";
    return false;
  }

  // The rest of the line as it stands, trimmed.
  std::string rest() {
    // Quotes and backslashes are kept as they are, which XML attributes need. Gives an empty
    // string when only blanks are left.
    skipBlanks();
    size_t end = text_.size();
    while (end > at_ && IsBlank(text_[end - 1])) --end;
    std::string out = text_.substr(at_, end - at_);
    // Nothing is left to read, so an option loop that calls rest() ends at its next call of
    // next().
    at_ = text_.size();
    return out;
  }

  // Empty unless a quoted text was left open or held an unknown escape.
  const std::string& fault() const { return fault_; }

  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

 private:
  void skipBlanks() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
  }

  // Held by reference: the string must outlive the Line. The parsers pass elements of their line
  // vector, which they never change.
  const std::string& text_;
  size_t number_;
  size_t at_ = 0;
  std::string fault_;
};

// A word of the source as a message quotes it: escaped, and cut when long.
std::string Quoted(const std::string& word, char quote = '"') {
  return quote + PrintableText(word) + quote;
}

// Reports the first problem with the source and its line.
class Problems {
 public:
  explicit Problems(const std::string& name) : name_(name) {}
  // The result is false in every case, so callers can return the call itself. `line` counts from
  // 1, while the parsers' index `at` counts from 0; hence their `at + 1`.
  bool Fail(size_t line, const std::string& what) {
    if (error_.empty()) error_ = name_ + ":" + std::to_string(line) + ": " + what;
    return false;
  }
  const std::string& error() const { return error_; }

 private:
  std::string name_;
  std::string error_;
};

// Base 0 lets a number be written in decimal, as 0x1F (31) or with a leading 0 as octal, so 010 is
// 8. The whole word must be used up, and `out` is untouched on failure.
bool ToInt(const std::string& word, int64_t lo, int64_t hi, int64_t& out) {
  // Without this an empty word would pass as 0, since strtoll stops at once on the terminator.
  if (word.empty()) return false;
  // strtoll reports overflow only through errno and never clears it, so an older error would
  // otherwise refuse a good number.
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
  // Refuses the words strtof itself accepts for infinity and NaN, and numbers too large for a
  // float, such as 1e50, which come back as infinity.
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
    return p.Fail(line.number(), std::string(what) + " " + Quoted(word) + " is not a number from " +
                                     std::to_string(lo) + " to " + std::to_string(hi));
  // The bounds must fit T unless wrapping is wanted: for a uint8_t cell byte, -1 is stored as 255
  // and -128 as 128, the same bits as the signed byte.
  out = T(v);
  return true;
}

bool Int32(Line& line, Problems& p, const char* what, int32_t& out) {
  return Int(line, p, what, INT32_MIN, INT32_MAX, out);
}

bool Word(Line& line, Problems& p, const char* what, std::string& out) {
  // A fault is the more exact reason, so it goes before the plain "expected" message.
  if (!line.next(out))
    return p.Fail(line.number(), !line.fault().empty() ? line.fault() : std::string("expected ") + what);
  return true;
}

// The source split into lines, CR LF or LF.
std::vector<std::string> SplitLines(const std::string& text) {
  // Element i is line i + 1 of the source. A line feed at the very end adds no empty line after
  // it, and an empty text gives no lines.
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The first non-blank character decides, so '#' later in a line is an ordinary character and can
// name a tile. ReadGrid does not ask this function, which lets a grid line begin with '#'.
bool IsSkipped(const std::string& text) {
  for (char c : text) {
    if (Line::IsBlank(c)) continue;
    return c == '#';
  }
  return true;
}

// Lets grid lines be indented. A blank at either end is therefore never part of a grid line.
std::string Trimmed(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && Line::IsBlank(text[a])) ++a;
  while (b > a && Line::IsBlank(text[b - 1])) --b;
  return text.substr(a, b - a);
}

// Reads `count` grid lines of `width` characters after line index `at`.
bool ReadGrid(const std::vector<std::string>& lines, size_t& at, int64_t count, int64_t width, Problems& p,
              std::vector<std::string>& grid) {
  // On entry `at` is the index of the statement before the grid; adding 1 turns it into that
  // line's number for the message about missing lines.
  const size_t header = at + 1;
  for (int64_t i = 0; i < count; ++i) {
    // Stepping before each read leaves `at` on the last grid line, so the caller's own loop step
    // lands on the next statement. A count of 0 leaves it where it was.
    ++at;
    if (at >= lines.size())
      return p.Fail(header, "the grid has " + std::to_string(i) + " lines of " + std::to_string(count));
    // The width is compared in bytes, just as a legend name is one byte, so a character of several
    // UTF-8 bytes cannot stand for one cell.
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
  // Starts from the defaults each time, so a tile named again keeps nothing of its earlier form.
  // These defaults are the whole of "empty".
  cell = Cell();
  if (form == "empty") {
  } else if (form == "static") {
    // A column or row of -1 wraps to 255, the byte an empty cell holds there.
    cell.kind = 0;
    if (!Int(line, p, "sheet column", -1, kMaxSheetTile, cell.column) ||
        !Int(line, p, "sheet row", -1, kMaxSheetTile, cell.row))
      return false;
  } else if (form == "animated" || form == "custom") {
    // The index goes into the column byte, and the row is set to 0 instead of its default 255.
    cell.kind = form == "animated" ? 1 : 2;
    cell.row = 0;
    if (!Int(line, p, "tile index", -1, 127, cell.column)) return false;
  } else if (form == "raw") {
    // Column and row may be spelled signed or unsigned: -1 and 255 store the same byte.
    if (!Int(line, p, "column byte", -128, 255, cell.column) ||
        !Int(line, p, "row byte", -128, 255, cell.row) || !Int(line, p, "kind byte", 0, 255, cell.kind))
      return false;
  } else {
    return p.Fail(line.number(), "unknown tile " + Quoted(form));
  }
  // Options come in any order, and a repeated one overwrites the first. The loop ends at the end
  // of the line or at a fault, which the return below tells apart.
  std::string option;
  while (line.next(option)) {
    if (option == "palette") {
      if (!Int(line, p, "palette", 0, 255, cell.palette)) return false;
    } else if (option == "sub") {
      std::string word;
      int64_t v = 0;
      if (!Word(line, p, "sub-palette", word)) return false;
      // "none" and 255 give the same byte, which is also the default when "sub" is left out.
      if (word == "none")
        v = 255;
      else if (!ToInt(word, 0, 255, v))
        return p.Fail(line.number(), "sub-palette " + Quoted(word) + " is not none or 0 to 255");
      cell.subpalette = uint8_t(v);
    } else {
      return p.Fail(line.number(), "unknown tile option " + Quoted(option));
    }
  }
  return line.fault().empty() || p.Fail(line.number(), line.fault());
}

// The GUID comes first and is required. The options may be left out, and then their fields stay
// empty or zero; a "text" must bring all three texts, with "" for one that has nothing to say.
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
      return p.Fail(line.number(), "unknown instance option " + Quoted(option));
    }
  }
  return line.fault().empty() || p.Fail(line.number(), line.fault());
}

// The edges in the order a room record stores them.
const char* const kSides[] = {"top", "bottom", "left", "right"};

// An edge of the room; `index` is the side it was given for.
bool ParseEdge(Line& line, Problems& p, Room& room, int& index) {
  std::string side;
  if (!Word(line, p, "top, bottom, left or right", side)) return false;
  // Stays -1 when no side matches, which is how an unknown name is noticed. A match gives the
  // side's place in kSides, also its place in room.edges.
  index = -1;
  for (int i = 0; i < 4; ++i)
    if (side == kSides[i]) index = i;
  if (index < 0) return p.Fail(line.number(), "unknown edge " + Quoted(side));
  // Filled apart and copied into the room only after the whole line has been read without a fault.
  Edge edge;
  std::string option;
  while (line.next(option)) {
    if (option == "kind") {
      if (!Int(line, p, "edge kind", 0, 255, edge.kind)) return false;
    } else if (option == "room") {
      // Each flag records that its option was given, which the values cannot show: "room 0 0"
      // leaves the same zeros as no room at all. For "top room 3 4 map cave" the flags are 1 | 2 =
      // 3, and "flagged" makes that 19.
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
      return p.Fail(line.number(), "unknown edge option " + Quoted(option));
    }
  }
  if (!line.fault().empty()) return p.Fail(line.number(), line.fault());
  room.edges[index] = edge;
  return true;
}

bool ParseColor(const std::string& word, uint32_t& color) {
  // An empty word, as "" gives, reads the string's terminator here and is then refused by the
  // length check.
  std::string hex = word[0] == '#' ? word.substr(1) : word;
  if (hex.size() != 6 && hex.size() != 8) return false;
  for (char c : hex)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  // All characters are known to be hex digits and there are at most eight, so the value fits 32
  // bits. For FF800040 the low byte 40 moves to the top and the rest down by eight bits, giving
  // 0x40FF8000; FF8000 gets full alpha and becomes 0xFFFF8000.
  const uint32_t v = uint32_t(std::strtoul(hex.c_str(), nullptr, 16));
  // RRGGBB[AA] as written; stored with alpha on top.
  color = hex.size() == 6 ? (0xFF000000u | v) : ((v & 0xFFu) << 24 | v >> 8);
  return true;
}

// A region covers at least one room each way, and the game keeps its far
// sides, x + width and y + height, in 32-bit numbers.
bool ParseRegion(Line& line, Problems& p, Region& region) {
  if (!Int32(line, p, "x", region.x) || !Int32(line, p, "y", region.y) ||
      !Int(line, p, "width", 1, INT32_MAX, region.width) ||
      !Int(line, p, "height", 1, INT32_MAX, region.height))
    return false;
  // Summed in 64 bits so that the check itself cannot overflow: x 2147483647 with width 1 gives
  // 2147483648 and is refused. Width and height are at least 1, so the sums can leave the 32-bit
  // range only at the top.
  const int64_t right = int64_t(region.x) + region.width, bottom = int64_t(region.y) + region.height;
  if (right > INT32_MAX || bottom > INT32_MAX)
    return p.Fail(line.number(), std::string(right > INT32_MAX ? "x + width" : "y + height") + " is " +
                                     std::to_string(right > INT32_MAX ? right : bottom) + ", past " +
                                     std::to_string(INT32_MAX));
  std::string option;
  while (line.next(option)) {
    if (option == "color") {
      std::string word;
      if (!Word(line, p, "colour", word)) return false;
      if (!ParseColor(word, region.color))
        return p.Fail(line.number(), "colour " + Quoted(word) + " is not RRGGBB or RRGGBBAA");
      // Keeps a colour that was written apart from the default one, which may have the same value.
      region.hasColor = true;
    } else if (option == "metadata") {
      // Takes everything to the end of the line, so it has to be the last option: a "color" after
      // it becomes part of the metadata.
      region.metadata = line.rest();
    } else {
      return p.Fail(line.number(), "unknown region option " + Quoted(option));
    }
  }
  return line.fault().empty() || p.Fail(line.number(), line.fault());
}

// Map statements after the "map" line.
bool ParseMap(const std::vector<std::string>& lines, size_t at, Problems& p, MapSource& map) {
  // Grids copy cells out of the legend, so a "tile" statement affects only the layers that follow
  // it. The '.' entry can be redefined like any other.
  std::map<char, Cell> legend;
  legend['.'] = Cell();
  // The room that instance, edge and layer statements belong to, or null outside a room. It points
  // into map.rooms, whose growth may move the elements, so it is set anew each time a room is
  // added.
  Room* room = nullptr;
  std::set<int> layersGiven, edgesGiven;
  // Where each room was started: a second record at one place would
  // overwrite every cell and edge of the first.
  std::map<std::pair<int32_t, int32_t>, size_t> roomLines;
  size_t cellsTaken = 0;
  // Works from the size in force when it is called. At the largest size, 1024 x 1024 x 3, a room
  // is 3145728 cells.
  const auto cellsPerRoom = [&map] { return size_t(map.width) * size_t(map.height) * size_t(map.layers); };

  for (; at < lines.size(); ++at) {
    if (IsSkipped(lines[at])) continue;
    Line line(lines[at], at + 1);
    std::string word;
    line.next(word);

    if (word == "size") {
      // Rooms get their cells at the current size and grids are indexed by it, so a later change
      // would no longer match the rooms already stored.
      if (!map.rooms.empty()) return p.Fail(at + 1, "size must come before the first room");
      if (!Int(line, p, "width", 1, 1024, map.width) || !Int(line, p, "height", 1, 1024, map.height))
        return false;
      // The layer count is optional; left out, it keeps the value it had.
      if (!line.atEnd() && !Int(line, p, "layers", 1, 3, map.layers)) return false;
    } else if (word == "tile") {
      std::string c;
      if (!Word(line, p, "a grid character", c)) return false;
      if (c.size() != 1) return p.Fail(at + 1, "a tile is named by one character, not " + Quoted(c));
      // The index creates the entry if the character is new, and ParseTileSpec fills it in place.
      // A half-filled entry is never used, because a failure ends the parse.
      if (!ParseTileSpec(line, p, legend[c[0]])) return false;
    } else if (word == "room") {
      // Checked before the cells are allocated. `cellsTaken` never passes the limit, so the
      // subtraction cannot wrap as an unsigned number.
      if (cellsPerRoom() > kMaxMapCells - cellsTaken)
        return p.Fail(at + 1, "the rooms would hold more than " + std::to_string(kMaxMapCells) +
                                  " cells, the most the game keeps");
      cellsTaken += cellsPerRoom();
      map.rooms.emplace_back();
      room = &map.rooms.back();
      layersGiven.clear();
      edgesGiven.clear();
      if (!Int32(line, p, "room x", room->x) || !Int32(line, p, "room y", room->y)) return false;
      // emplace leaves an existing entry alone, so on a duplicate `first` still holds the line of
      // the earlier room for the message.
      const auto [first, added] = roomLines.emplace(std::make_pair(room->x, room->y), at + 1);
      if (!added)
        return p.Fail(at + 1, "room " + std::to_string(room->x) + " " + std::to_string(room->y) +
                                  " given twice; it was started at line " + std::to_string(first->second));
      // Every cell starts empty, which is what a layer without a grid keeps.
      room->cells.assign(cellsPerRoom(), Cell());
    } else if (word == "instance" || word == "edge" || word == "layer") {
      if (!room) return p.Fail(at + 1, word + " outside a room");
      if (word == "instance") {
        room->instances.emplace_back();
        if (!ParseInstance(line, p, room->instances.back())) return false;
      } else if (word == "edge") {
        int side = -1;
        if (!ParseEdge(line, p, *room, side)) return false;
        // By now ParseEdge has already replaced the first edge, which does no harm because the
        // whole parse fails here.
        if (!edgesGiven.insert(side).second)
          return p.Fail(at + 1, "this room's " + std::string(kSides[side]) + " edge given twice");
      } else {
        int layer = 0;
        if (!Int(line, p, "layer", 0, map.layers - 1, layer)) return false;
        if (!layersGiven.insert(layer).second)
          return p.Fail(at + 1, "layer " + std::to_string(layer) + " given twice");
        // Asked here because the `continue` after the grid passes over the common check at the end
        // of the loop, and `at` must still be on the statement's own line for the message.
        if (!line.atEnd()) return p.Fail(at + 1, "unexpected words after layer");
        std::vector<std::string> grid;
        if (!ReadGrid(lines, at, map.height, map.width, p, grid)) return false;
        for (int32_t y = 0; y < map.height; ++y) {
          for (int32_t x = 0; x < map.width; ++x) {
            const auto tile = legend.find(grid[size_t(y)][size_t(x)]);
            if (tile == legend.end())
              return p.Fail(at + 1 - size_t(map.height) + size_t(y) + 1,
                            "no tile is named " + Quoted(std::string(1, grid[size_t(y)][size_t(x)]), '\''));
            // Cells run down a column first, with the layers of one cell side by side. In a 32 x
            // 26 x 3 room, x 2, y 5, layer 1 is (2 * 26 + 5) * 3 + 1 = 172.
            room->cells[(size_t(x) * size_t(map.height) + size_t(y)) * size_t(map.layers) + size_t(layer)] =
                tile->second;
          }
        }
        continue;
      }
    } else if (word == "region") {
      // Ends the current room: an instance, edge or layer after this is refused until the next
      // "room".
      room = nullptr;
      map.regions.emplace_back();
      if (!ParseRegion(line, p, map.regions.back())) return false;
    } else if (word == "remap") {
      room = nullptr;
      std::pair<int32_t, int32_t> pair;
      if (!Int(line, p, "from", 0, kMaxRemappedSubpalette, pair.first) ||
          !Int(line, p, "to", kFirstSubpaletteOfTheAtlas, kMaxRemappedSubpalette, pair.second))
        return false;
      map.remap.push_back(pair);
    } else {
      return p.Fail(at + 1, "unknown map statement " + Quoted(word));
    }
    // Catches extra words after statements of fixed length, such as a third number after "room X
    // Y". Statements with options have already read their line to the end.
    if (!line.atEnd()) return p.Fail(at + 1, "unexpected words after " + word);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Side-file sources

bool TileType(const std::string& word, uint8_t& type) {
  int64_t v = 0;
  // A number is taken as it is, whether or not the type has a name; only other words go on to the
  // names.
  if (ToInt(word, 0, 255, v)) {
    type = uint8_t(v);
    return true;
  }
  for (int value = 0; value < 256; ++value) {
    const char* name = GetTileTypeName(value);
    // Values without a name give null and are passed over. The lowest value with a matching name
    // wins.
    if (name && word == name) {
      type = uint8_t(value);
      return true;
    }
  }
  return false;
}

bool ParseCollision(const std::vector<std::string>& lines, size_t at, Problems& p,
                    CollisionSource& collision) {
  // Read only while the grid is being filled, so the types a grid uses have to stand before it.
  std::map<char, uint8_t> legend;
  legend['.'] = VTT_None;
  bool sized = false, gridded = false;
  for (; at < lines.size(); ++at) {
    if (IsSkipped(lines[at])) continue;
    Line line(lines[at], at + 1);
    std::string word;
    line.next(word);
    if (word == "size") {
      // The grid is read at the size then given; a later size would
      // describe a table the grid never filled.
      if (sized) return p.Fail(at + 1, "size given twice");
      // Zero is allowed both ways and gives an empty table. The largest table is 4096 * 4096 =
      // 16777216 bytes.
      if (!Int(line, p, "stride", 0, 4096, collision.stride) ||
          !Int(line, p, "columns", 0, 4096, collision.columns))
        return false;
      sized = true;
    } else if (word == "type") {
      std::string c, name;
      if (!Word(line, p, "a grid character", c) || !Word(line, p, "a tile type", name)) return false;
      if (c.size() != 1) return p.Fail(at + 1, "a type is named by one character, not " + Quoted(c));
      if (!TileType(name, legend[c[0]])) return p.Fail(at + 1, Quoted(name) + " is no tile type");
    } else if (word == "grid") {
      if (!sized) return p.Fail(at + 1, "grid before size");
      if (gridded) return p.Fail(at + 1, "a second grid");
      gridded = true;
      std::vector<std::string> grid;
      // Kept because ReadGrid moves `at`. Row r stands on line gridAt + 2 + r: one for the step
      // past the statement and one for counting from 1.
      const size_t gridAt = at;
      if (!ReadGrid(lines, at, collision.stride, collision.columns, p, grid)) return false;
      collision.types.assign(size_t(collision.stride) * size_t(collision.columns), 0);
      for (int32_t r = 0; r < collision.stride; ++r)
        for (int32_t c = 0; c < collision.columns; ++c) {
          const auto type = legend.find(grid[size_t(r)][size_t(c)]);
          if (type == legend.end())
            return p.Fail(gridAt + 2 + size_t(r),
                          "no type is named " + Quoted(std::string(1, grid[size_t(r)][size_t(c)]), '\''));
          // The source is written row by row but stored column by column: with a stride of 4, tile
          // (2, 1) goes to entry 2 * 4 + 1 = 9.
          collision.types[size_t(c) * size_t(collision.stride) + size_t(r)] = type->second;
        }
      continue;
    } else {
      return p.Fail(at + 1, "unknown collision statement " + Quoted(word));
    }
    if (!line.atEnd()) return p.Fail(at + 1, "unexpected words after " + word);
  }
  // A size without a grid still gives a full table, all zero bytes, so the table always has stride
  // * columns entries.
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
    if (word != "animation") return p.Fail(at + 1, "unknown animations statement " + Quoted(word));
    AnimationSource::Tile tile;
    if (!Word(line, p, "a name", tile.name)) return false;
    std::string option;
    bool framesGiven = false;
    // "frames" takes the rest of the line, so the other options must come before it and the loop
    // stops once it has been read.
    while (!framesGiven && line.next(option)) {
      if (option == "duration") {
        std::string value;
        if (!Word(line, p, "seconds", value)) return false;
        // Time runs one way: a negative pass would only ever show the first frame.
        if (!ToFloat(value, tile.duration) || tile.duration < 0.0f)
          return p.Fail(at + 1, "duration " + Quoted(value) + " is not a number of 0 or more seconds");
      } else if (option == "random") {
        // "random" and "phase" fill the same byte: "random" equals "phase 1", and the later of the
        // two wins.
        tile.randomPhase = 1;
      } else if (option == "phase") {
        if (!Int(line, p, "phase byte", 0, 255, tile.randomPhase)) return false;
      } else if (option == "frames") {
        framesGiven = true;
        // The word promises frames: with none after it the line was cut.
        if (line.atEnd())
          return p.Fail(at + 1, "frames with no frame after it: give each frame's column and row");
        // Numbers are taken in pairs, so an odd count fails when the last column finds no row
        // after it.
        while (!line.atEnd()) {
          std::pair<int32_t, int32_t> frame;
          // A frame is a tile of the sheet, which has no tiles left of or above
          // its first and no more across or down than a static tile can name.
          if (!Int(line, p, "frame column", 0, kMaxSheetTile, frame.first) ||
              !Int(line, p, "frame row", 0, kMaxSheetTile, frame.second))
            return false;
          tile.frames.push_back(frame);
        }
      } else {
        return p.Fail(at + 1, "unknown animation option " + Quoted(option));
      }
    }
    // A broken quote in the place of an option ends the loop just as the end of the line does;
    // only the fault tells them apart.
    if (!line.fault().empty()) return p.Fail(at + 1, line.fault());
    animations.tiles.push_back(tile);
  }
  return true;
}

// A definition is read by the game's XML reader; text it refuses (an element
// left open, nesting past its depth) is refused here with its reason.
bool CheckDefinition(const std::string& xml, size_t line, Problems& p) {
  // An entry without a definition has an empty one, which is accepted without asking the XML
  // reader.
  if (xml.empty()) return true;
  // The reader takes the length as an int, so a longer text has to be stopped before the cast
  // below.
  if (xml.size() > size_t(INT32_MAX)) return p.Fail(line, "the definition is too long");
  NUtilVector<NXMLTree*> trees;
  NString problem;
  const bool ok = NXMLFile::ParseTreesFromText(trees, xml.data(), int(xml.size()), nullptr, &problem);
  // Only the verdict is wanted. The trees belong to this function and are deleted on failure too,
  // since the reader may have added some before it stopped.
  for (NXMLTree* tree : trees) delete tree;
  return ok ||
         p.Fail(line, "the definition is not well-formed XML: " + PrintableText(problem.text, 256));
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
      // The only option is "definition", which takes the rest of the line, so no words can be left
      // over to check for. A false here may also mean a fault, which the check at the end of the
      // loop reports.
      if (line.next(option)) {
        if (option != "definition") return p.Fail(at + 1, "unknown custom option " + Quoted(option));
        tile.definition = line.rest();
        if (!CheckDefinition(tile.definition, at + 1, p)) return false;
      }
      customs.tiles.push_back(tile);
    } else if (word == "state") {
      // A state is stored in the latest custom tile, so at least one must exist before back() is
      // called below.
      if (customs.tiles.empty()) return p.Fail(at + 1, "a state before the first custom tile");
      CustomSource::State state;
      // A state shows a sheet tile as a static tile does, -1 for none.
      if (!Word(line, p, "a name", state.name) ||
          !Int(line, p, "sheet column", -1, kMaxSheetTile, state.column) ||
          !Int(line, p, "sheet row", -1, kMaxSheetTile, state.row))
        return false;
      if (line.next(option)) {
        if (option != "definition") return p.Fail(at + 1, "unknown state option " + Quoted(option));
        state.definition = line.rest();
        if (!CheckDefinition(state.definition, at + 1, p)) return false;
      }
      customs.tiles.back().states.push_back(state);
    } else {
      return p.Fail(at + 1, "unknown customs statement " + Quoted(word));
    }
    if (!line.fault().empty()) return p.Fail(at + 1, line.fault());
  }
  return true;
}

}  // namespace

// Splits at the first dot, so "5.0.1" fails because "0.1" is no integer, and "5." fails because
// its minor part is empty. `version` changes only on success.
bool ParseVersion(const std::string& word, Version& version) {
  int64_t major = 0, minor = 0;
  const size_t dot = word.find('.');
  if (dot == std::string::npos) return false;
  if (!ToInt(word.substr(0, dot), 0, 255, major) || !ToInt(word.substr(dot + 1), 0, 255, minor)) return false;
  version = Version{int(major), int(minor)};
  return true;
}

bool Parse(const std::string& text, const std::string& name, Source& out, std::string& error) {
  // Clears what an earlier parse left. After a failure `out` may hold the statements read before
  // the problem, so it is of use only when the result is true.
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
  // The order matters: the version word is read, then parsed, and only then is the line checked
  // for extra words.
  if (!line.next(versionWord) || !ParseVersion(versionWord, version) || !line.atEnd()) {
    ok = p.Fail(at + 1, "the first statement is \"<kind> <major>.<minor>\"");
  } else if (kind == "map") {
    out.kind = Kind::Map;
    out.map.version = version;
    // Only maps have their version limited here; the other kinds keep any version ParseVersion can
    // read. A refused version also stops ParseMap from running.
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
    ok = p.Fail(at + 1, "unknown kind " + Quoted(kind) + ": map, collision, animations or customs");
  }
  // Empty after a successful parse, since nothing has called Fail.
  error = p.error();
  return ok;
}

}  // namespace mapc

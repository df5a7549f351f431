#include "tools/fontbake/FontBake.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "engine/core/NPrintableText.h"
#include "engine/core/NRunInputs.h"
#include "engine/renderer/NImage.h"
#include "tools/common/ReadSource.h"
#include "tools/common/Usage.h"
#include "tools/common/WriteOutput.h"
#include "tools/ddsconv/DDSConv.h"

namespace fontbake {

namespace {

constexpr int kMetricsSize = 56;
constexpr int kMaxSide = 4096;

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// The digits of word from `from` on as a code: digits alone, since strtoull
// would also take a sign, blanks or "0x". A number past 32 bits reads as
// UINT32_MAX, past U+FFFF, never wrapped onto a code below.
bool ReadDigits(const std::string& word, size_t from, int base, uint32_t& code) {
  const char* digits = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
  if (word.size() <= from || word.find_first_not_of(digits, from) != std::string::npos) return false;
  errno = 0;
  const unsigned long long v = std::strtoull(word.c_str() + from, nullptr, base);
  code = errno == ERANGE || v > UINT32_MAX ? UINT32_MAX : uint32_t(v);
  return true;
}

// "U+" and at least one more byte, which ReadDigits takes as hex.
bool IsUPlus(const std::string& word) {
  return word.size() > 2 && (word[0] == 'U' || word[0] == 'u') && word[1] == '+';
}

// One UTF-8 character (or U+XXXX) as a code; false for anything else.
bool ReadCode(const std::string& word, uint32_t& code) {
  if (IsUPlus(word)) return ReadDigits(word, 2, 16, code);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(word.data());
  const size_t n = word.size();
  if (n == 1 && b[0] < 0x80) {
    code = b[0];
    return true;
  }
  if (n == 2 && (b[0] & 0xE0) == 0xC0 && (b[1] & 0xC0) == 0x80) {
    code = uint32_t(b[0] & 0x1F) << 6 | (b[1] & 0x3F);
    return code >= 0x80;
  }
  if (n == 3 && (b[0] & 0xF0) == 0xE0 && (b[1] & 0xC0) == 0x80 && (b[2] & 0xC0) == 0x80) {
    code = uint32_t(b[0] & 0x0F) << 12 | uint32_t(b[1] & 0x3F) << 6 | (b[2] & 0x3F);
    return code >= 0x800;
  }
  return false;
}

// A space's code: a decimal number or U+ and hex digits.
bool ReadSpaceCode(const std::string& word, uint32_t& code) {
  const bool hex = IsUPlus(word);
  return ReadDigits(word, hex ? 2 : 0, hex ? 16 : 10, code);
}

bool ReadInt(const std::string& word, int& out) {
  if (word.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (*end != 0 || v < -kMaxSide || v > kMaxSide) return false;
  out = int(v);
  return true;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutFloat(std::vector<uint8_t>& out, float f) {
  uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  Put32(out, bits);
}

}  // namespace

bool Parse(const std::string& text, Font& font, std::string& error) {
  font = Font();
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  std::set<uint32_t> seen;
  Glyph* open = nullptr;  // a glyph still taking rows
  int openLine = 0;       // where it was named
  bool anyStatement = false;
  std::set<std::string> given;  // height, line and sheet, each said once
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  auto addCode = [&](uint32_t code) {
    if (code > 0xFFFF) return fail("code past U+FFFF");
    if (!seen.insert(code).second) return fail("code given twice");
    return true;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    anyStatement = true;
    if (open) {
      if (line.find_first_not_of("#.") != std::string::npos) return fail("a row holds only '#' and '.'");
      if (open->rows.empty()) open->width = int(line.size());
      if (int(line.size()) != open->width) return fail("rows of one glyph are equally wide");
      open->rows.push_back(line);
      if (int(open->rows.size()) == font.height) {
        // A glyph moves the pen by A + B + C; backwards would draw the next
        // character over this one.
        if (open->before + open->width + open->after < 0) {
          lineNo = openLine;
          return fail("before + width + after is " + std::to_string(open->before + open->width + open->after) +
                      ": a glyph may not move the pen back");
        }
        open = nullptr;
      }
      continue;
    }
    std::istringstream words(line);
    std::string key;
    words >> key;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    // A second height would leave the glyphs before it with other rows than
    // the line was checked against.
    if ((key == "height" || key == "line" || key == "sheet") && !given.insert(key).second)
      return fail(key + " given twice");
    if (key == "height") {
      if (args.size() != 1 || !ReadInt(args[0], font.height) || font.height < 1)
        return fail("height <pixels>");
    } else if (key == "line") {
      if (args.size() != 2 || !ReadInt(args[0], font.line) || !ReadInt(args[1], font.above) ||
          font.line < 1 || font.above < 0)
        return fail("line <pixels> <clear rows above>");
      if (font.height < 1) return fail("height comes before line");
      if (font.above + font.height > font.line) return fail("the line is lower than its rows");
    } else if (key == "sheet") {
      if (args.size() != 2 || !ReadInt(args[0], font.sheetWidth) || !ReadInt(args[1], font.sheetHeight) ||
          font.sheetWidth < 1 || font.sheetHeight < 1)
        return fail("sheet <width> <height>");
    } else if (key == "space") {
      Glyph g;
      if (args.size() != 2 || !ReadSpaceCode(args[0], g.code) || !ReadInt(args[1], g.after))
        return fail("space <code> <advance>");
      if (g.after < 0) return fail("a space moves the pen by 0 or more pixels, not " + std::to_string(g.after));
      if (!addCode(g.code)) return false;
      font.glyphs.push_back(g);
    } else if (key == "glyph") {
      if (font.height < 1) return fail("height comes before the first glyph");
      Glyph g;
      if (args.empty() || !ReadCode(args[0], g.code))
        return fail("glyph <character or U+XXXX> [before after]");
      if (args.size() == 3) {
        if (!ReadInt(args[1], g.before) || !ReadInt(args[2], g.after))
          return fail("before and after are numbers");
      } else if (args.size() != 1) {
        return fail("glyph <character or U+XXXX> [before after]");
      }
      if (!addCode(g.code)) return false;
      font.glyphs.push_back(g);
      open = &font.glyphs.back();
      openLine = lineNo;
    } else {
      return fail("unknown directive \"" + PrintableText(key) + "\"");
    }
  }
  if (open) return fail("glyph cut short: " + std::to_string(font.height) + " rows each");
  if (!anyStatement) {
    // No line to name: nothing in the source says anything.
    error = "empty source: a font needs height, sheet and its glyphs";
    return false;
  }
  if (font.height < 1 || font.sheetWidth < 1) return fail("height and sheet are needed");
  return true;
}

bool Pack(Font& font, std::string& error) {
  // Each picture takes a cell as high as the line, its clear rows included.
  const int cell = font.LineHeight();
  int x = 1, y = 1;
  for (Glyph& g : font.glyphs) {
    if (g.width == 0) continue;
    if (x + g.width + 1 > font.sheetWidth) {
      x = 1;
      y += cell + 1;
    }
    if (x + g.width + 1 > font.sheetWidth || y + cell + 1 > font.sheetHeight) {
      error = "the glyphs do not fit a " + std::to_string(font.sheetWidth) + " x " +
              std::to_string(font.sheetHeight) + " sheet";
      return false;
    }
    g.x = x;
    g.y = y;
    x += g.width + 1;
  }
  return true;
}

std::vector<uint8_t> BuildMapping(const Font& font) {
  std::vector<const Glyph*> sorted;
  for (const Glyph& g : font.glyphs) sorted.push_back(&g);
  std::sort(sorted.begin(), sorted.end(), [](const Glyph* a, const Glyph* b) { return a->code < b->code; });
  std::vector<uint8_t> out = {'f', 'o', 'n', 't'};
  Put32(out, 1);
  Put32(out, uint32_t(sorted.size()));
  Put32(out, uint32_t(font.LineHeight()));
  out.resize(out.size() + kMetricsSize - 4, 0);
  const float w = float(font.sheetWidth), h = float(font.sheetHeight);
  for (const Glyph* g : sorted) {
    out.push_back(uint8_t(g->code));
    out.push_back(uint8_t(g->code >> 8));
    Put32(out, uint32_t(g->width));
    PutFloat(out, float(g->x) / w);
    PutFloat(out, float(g->y) / h);
    PutFloat(out, float(g->x + g->width) / w);
    // A glyph without a picture has no cell.
    PutFloat(out, g->width > 0 ? float(g->y + font.LineHeight()) / h : 0.0f);
    Put32(out, uint32_t(g->before));
    Put32(out, uint32_t(g->after));
  }
  return out;
}

std::vector<uint8_t> BuildSheet(const Font& font) {
  std::vector<uint8_t> pixels(size_t(font.sheetWidth) * size_t(font.sheetHeight) * 4, 0);
  for (const Glyph& g : font.glyphs) {
    for (int r = 0; r < int(g.rows.size()); ++r) {
      for (int c = 0; c < g.width; ++c) {
        uint8_t* p = &pixels[(size_t(g.y + font.above + r) * size_t(font.sheetWidth) + size_t(g.x + c)) * 4];
        // Clear pixels are white too, so filtering never darkens an edge.
        p[0] = p[1] = p[2] = 255;
        p[3] = g.rows[size_t(r)][size_t(c)] == '#' ? 255 : 0;
      }
    }
  }
  // The rest of the sheet is clear white as well.
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
  return pixels;
}

bool BuildSheetDDS(const Font& font, std::vector<uint8_t>& out) {
  const std::vector<uint8_t> pixels = BuildSheet(font);
  NImage image;
  if (!image.init(font.sheetWidth, font.sheetHeight, 4, -1)) return false;
  for (int y = 0; y < font.sheetHeight; ++y) {
    for (int x = 0; x < font.sheetWidth; ++x) {
      const uint8_t* p = &pixels[(size_t(y) * size_t(font.sheetWidth) + size_t(x)) * 4];
      image.setPixel(x, y, NColor8(p[0], p[1], p[2], p[3]));
    }
  }
  return ddsconv::BuildDDS(image, ddsconv::Format::RGBA, false, out);
}

int Run(int argc, char** argv) {
  const NRunInputs inputs;  // no output of the run replaces a file it reads
  const char* usage = "usage: fontbake <source.uv.txt> <out.uv> <out.dds>\n";
  const tools::Arguments words = tools::ReadArguments(argc, argv);
  if (!words.Usable() || words.operands.size() != 3) return tools::SayUsage("fontbake", usage, words);
  const char* const* paths = words.operands.data();
  // Before anything is said: it would land in an output.
  if (tools::StandardErrorHoldsAnOutput({paths[1], paths[2]})) return 1;
  std::string text;
  if (!tools::ReadSource("fontbake", paths[0], text)) return 1;
  const std::string source = PrintablePath(paths[0]);

  Font font;
  std::string error;
  if (!Parse(text, font, error) || !Pack(font, error)) {
    std::fprintf(stderr, "fontbake: %s: %s\n", source.c_str(), error.c_str());
    return 1;
  }
  std::vector<uint8_t> sheet;
  if (!BuildSheetDDS(font, sheet)) {
    std::fprintf(stderr, "fontbake: %s: the sheet could not be encoded\n", source.c_str());
    return 1;
  }
  // The mapping and the sheet are one font: both are written or neither.
  const std::vector<uint8_t> mapping = BuildMapping(font);
  const bool written = tools::WriteTogether(
      "fontbake", {{paths[1], mapping.data(), mapping.size()}, {paths[2], sheet.data(), sheet.size()}});
  return written ? 0 : 1;
}

}  // namespace fontbake

#pragma once
// Bakes a pixel font drawn as text into the engine's glyph mapping (".uv",
// current form with 16-bit codes) and its texture sheet (".dds", white ink
// whose alpha is the coverage). The data build turns every "<name>.uv.txt"
// into "<name>.uv" and "<name>.dds".
//
// A source has one directive per line; ';' starts a comment line.
//
//   height 8            every glyph has this many rows
//   line 14 3           optional: the line height in pixels and the clear
//                       rows above the drawn ones (the rest lie below);
//                       without it the line is as high as the rows
//   sheet 128 64        size of the texture sheet in pixels
//   space 32 4          a code drawn as nothing that moves the pen 4 pixels
//                       (0 or more); the code as a number or U+ and hex
//                       digits, up to U+FFFF
//   glyph A [before after]
//   .###.               then `height` rows of '#' (ink) and '.' (clear), all
//   #...#               as wide as the picture; before and after are the
//   ...                 pixels left clear around it (0 and 1 by default); a
//                       negative one lets the picture reach into its
//                       neighbour's, but before + width + after, the pen's
//                       move, is 0 or more
//
// height, line and sheet are each given once. The glyph is named by the one
// character after "glyph " (UTF-8) or as U+ and hex digits. Pictures are
// packed left to right, top to bottom, one pixel apart; sheet row 0 is the
// top of the picture.

#include <cstdint>
#include <string>
#include <vector>

namespace fontbake {

struct Glyph {
  uint32_t code = 0;
  int before = 0;  // A
  int after = 1;   // C
  int width = 0;   // B; 0 for a space
  std::vector<std::string> rows;
  // Where packing put the picture.
  int x = 0, y = 0;
};

struct Font {
  int height = 0;
  int line = 0;   // 0: height
  int above = 0;  // clear rows above the drawn ones in every cell
  int LineHeight() const { return line > 0 ? line : height; }
  int sheetWidth = 0, sheetHeight = 0;
  std::vector<Glyph> glyphs;  // in source order
};

// False with a message naming the line for anything malformed: a repeated
// code, a row of another width or with other characters, a missing row, a
// code past U+FFFF, a line lower than its rows, a height, line or sheet
// given twice, a space or glyph that moves the pen back.
bool Parse(const std::string& text, Font& font, std::string& error);
// Places every picture on the sheet; false when they do not fit.
bool Pack(Font& font, std::string& error);
// The ".uv" bytes: records in ascending code order.
std::vector<uint8_t> BuildMapping(const Font& font);
// The sheet as 32-bit pixels, top row first, red green blue alpha each.
std::vector<uint8_t> BuildSheet(const Font& font);
// The ".dds" bytes of the sheet.
bool BuildSheetDDS(const Font& font, std::vector<uint8_t>& out);

// fontbake <source.uv.txt> <out.uv> <out.dds>; the process exit code.
int Run(int argc, char** argv);

}  // namespace fontbake

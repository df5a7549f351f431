// Entry points of the 2D presentation's readers: the master palette and the
// fonts' glyph mapping.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/present2d/NFont.h"
#include "engine/present2d/NSubPalMgr.h"
#include "fuzz/FuzzEntries.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "fuzz present2d reader: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

#define PRESENT_CHECK(condition)        \
  do {                                  \
    if (!(condition)) Broken(#condition); \
  } while (0)

bool Same(NColor8 a, NColor8 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

bool InPalette(const NSubPalMgr& p, NColor8 c) {
  for (const NColor8& colour : p.byteColors)
    if (Same(colour, c)) return true;
  return false;
}

}  // namespace

int FuzzMasterPalette(const uint8_t* data, size_t size) {
  NSubPalMgr p(data, size, "fuzz");
  // Whatever the bytes, 56 colours are defined and every key names a
  // position that holds a colour of that key.
  PRESENT_CHECK(p.keyMap.size() >= 1 && p.keyMap.size() <= 56);
  for (int i = 0; i < NSubPalMgr::kColorCount; ++i) {
    const NColor8 c = p.byteColors[i];
    const POINT* at = p.keyMap(NSubPalMgr::GetColorKey(c));
    PRESENT_CHECK(at != nullptr);
    PRESENT_CHECK(at->x >= 0 && at->x < NSubPalMgr::kColumns && at->y >= 0 && at->y < NSubPalMgr::kRows);
    PRESENT_CHECK(NSubPalMgr::GetColorKey(p.byteColors[at->y * NSubPalMgr::kColumns + at->x]) ==
                  NSubPalMgr::GetColorKey(c));
    const NColor32f f = p.GetColor(NSubPalMgr::GetColorKey(c));
    PRESENT_CHECK(f.r >= 0.0f && f.r <= 1.0f && f.a >= 0.0f && f.a <= 1.0f);
    // Any shift, even one outside the fade's, lands on a palette colour.
    for (int shift = -3; shift <= 7; ++shift) PRESENT_CHECK(InPalette(p, p.GetShiftedColor(c, shift)));
  }
  return p.keyMap.size() > 1 ? 1 : 0;
}

int FuzzGlyphMapping(const uint8_t* data, size_t size) {
  uint8_t metrics[NFont::kMetricsSize] = {};
  NUtilMap<NFontMapping, unsigned short> glyphs;
  const bool whole = NFont::ParseMapping(data, size, "fuzz", metrics, glyphs);
  // Never more glyphs than whole records fit the bytes, even the one-byte
  // codes of the legacy form; the metrics are the bytes after the header.
  const bool current = size >= 4 && std::memcmp(data, "font", 4) == 0;
  const size_t header = current ? 68 : 60;
  const size_t records = size >= header ? (size - header) / (current ? 30 : 29) : 0;
  PRESENT_CHECK(glyphs.size() <= records);
  if (size >= header) PRESENT_CHECK(std::memcmp(metrics, data + header - NFont::kMetricsSize, sizeof metrics) == 0);
  if (!current) for (const auto& g : glyphs) PRESENT_CHECK(g.key < 256);
  // The same bytes read again over what was read change nothing.
  uint8_t again[NFont::kMetricsSize] = {};
  NUtilMap<NFontMapping, unsigned short> twice = glyphs;
  PRESENT_CHECK(NFont::ParseMapping(data, size, "fuzz", again, twice) == whole);
  PRESENT_CHECK(twice.size() == glyphs.size());
  return whole ? 1 : 0;
}

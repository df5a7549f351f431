// Entry point of the 2D presentation's reader: the master palette.

#include <cstdio>
#include <cstdlib>

#include "engine/present2d/NSubPalMgr.h"
#include "fuzz/FuzzEntries.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "fuzz master_palette: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

#define PALETTE_CHECK(condition)        \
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
  PALETTE_CHECK(p.keyMap.size() >= 1 && p.keyMap.size() <= 56);
  for (int i = 0; i < NSubPalMgr::kColorCount; ++i) {
    const NColor8 c = p.byteColors[i];
    const POINT* at = p.keyMap(NSubPalMgr::GetColorKey(c));
    PALETTE_CHECK(at != nullptr);
    PALETTE_CHECK(at->x >= 0 && at->x < NSubPalMgr::kColumns && at->y >= 0 && at->y < NSubPalMgr::kRows);
    PALETTE_CHECK(NSubPalMgr::GetColorKey(p.byteColors[at->y * NSubPalMgr::kColumns + at->x]) ==
                  NSubPalMgr::GetColorKey(c));
    const NColor32f f = p.GetColor(NSubPalMgr::GetColorKey(c));
    PALETTE_CHECK(f.r >= 0.0f && f.r <= 1.0f && f.a >= 0.0f && f.a <= 1.0f);
    // Any shift, even one outside the fade's, lands on a palette colour.
    for (int shift = -3; shift <= 7; ++shift) PALETTE_CHECK(InPalette(p, p.GetShiftedColor(c, shift)));
  }
  return p.keyMap.size() > 1 ? 1 : 0;
}

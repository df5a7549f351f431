/*
 * Finds places for 8-bit tile sheets in one square image, copies them in and expands the result to
 * RGBA. Pack tries PackShelves with growing sides; the placements then give the positions for
 * CopySheet, and ToRGBA takes the filled atlas. Placements keep the order of the sheets, so one
 * index names both a sheet and its place.
 */
#include "game/world/TileAtlas.h"

#include <algorithm>
#include <cstring>

#include "engine/renderer/NImage.h"

namespace TileAtlas {

int32_t SideForArea(const NUtilVector<AtlasSheet>& sheets) {
  int64_t area = 0;
  for (const AtlasSheet& sheet : sheets)
    if (sheet.Width > 0 && sheet.Height > 0) area += int64_t(sheet.Width) * int64_t(sheet.Height);
  // Sheets of 128 x 64 and 64 x 64 sum to 12288, more than 64 squared, so the side is 128. This is
  // only a lower bound, as shelves can leave gaps.
  int64_t side = 1;
  while (side * side < area && side < (int64_t(1) << 30)) side *= 2;
  return int32_t(side);
}

bool PackShelves(const NUtilVector<AtlasSheet>& sheets, int32_t side, NUtilVector<AtlasPlacement>& out) {
  out.clear();
  bool all = true;
  // 64-bit sums: a column or row plus a size never wraps.
  int64_t column = 0, row = 0, shelfHeight = 0;
  for (const AtlasSheet& sheet : sheets) {
    AtlasPlacement place;
    place.Width = std::max(sheet.Width, 0);
    place.Height = std::max(sheet.Height, 0);
    // Too large for any shelf: an unplaced entry is still pushed to keep the indices in step, and
    // the current shelf is left as it was.
    if (place.Width > side || place.Height > side) {
      out.push(place);
      all = false;
      continue;
    }
    // With side 128, a 100 x 20 sheet followed by one of 50 x 30 puts the second at (0, 20).
    if (column + place.Width > side) {
      row += shelfHeight;
      column = 0;
      shelfHeight = 0;
    }
    // The shelf position is not advanced, so a lower sheet later in the list may still fit here.
    if (row + place.Height > side) {
      out.push(place);
      all = false;
      continue;
    }
    place.X = int32_t(column);
    place.Y = int32_t(row);
    place.Placed = true;
    out.push(place);
    shelfHeight = std::max<int64_t>(shelfHeight, place.Height);
    column += place.Width;
  }
  return all;
}

int32_t Pack(const NUtilVector<AtlasSheet>& sheets, int32_t maxSide, NUtilVector<AtlasPlacement>& out) {
  maxSide = std::max(maxSide, 1);
  int32_t side = std::min(SideForArea(sheets), maxSide);
  // Packing comes first in the condition, so `out` always matches the side returned. The last side
  // need not be a power of two: with maxSide 3000, 2048 is followed by 3000.
  while (!PackShelves(sheets, side, out) && side < maxSide)
    side = int32_t(std::min<int64_t>(int64_t(side) * 2, maxSide));
  return side;
}

bool CopySheet(NImage& atlas, const NImage& sheet, int32_t x, int32_t y) {
  if (atlas.bytesPerPixel != 1 || sheet.bytesPerPixel != 1 || !atlas.pixels || !sheet.pixels) return false;
  // The part of the sheet that lands inside the atlas.
  const int64_t left = std::max<int64_t>(0, -int64_t(x));
  const int64_t top = std::max<int64_t>(0, -int64_t(y));
  const int64_t right = std::min<int64_t>(sheet.width, int64_t(atlas.width) - x);
  const int64_t bottom = std::min<int64_t>(sheet.height, int64_t(atlas.height) - y);
  // A sheet wholly outside the atlas is a success with nothing to copy.
  if (left >= right || top >= bottom) return true;
  for (int64_t sy = top; sy < bottom; ++sy) {
    const uint8_t* from = sheet.rowPointer(int(sy)) + left;
    // left is at least -x, so the column is never negative: an 8 wide sheet at x = -3 skips 3
    // pixels and writes its other 5 from column 0, if the atlas is that wide.
    uint8_t* to = atlas.rowPointer(int(y + sy)) + (x + left);
    std::memcpy(to, from, size_t(right - left));
  }
  return true;
}

void ToRGBA(const NImage& atlas, uint8_t* out) {
  if (atlas.bytesPerPixel != 1 || !atlas.pixels) return;
  // One lookup table of four bytes per pixel value, then a copy per pixel.
  uint8_t table[256][4];
  for (int i = 0; i < 256; ++i) {
    uint8_t r = uint8_t(i), g = uint8_t(i), b = uint8_t(i);
    if (atlas.palette && atlas.paletteSize > 0) {
      // A palette shorter than 256 repeats instead of being read past its end: with 16 entries,
      // value 17 takes entry 1.
      const NPaletteEntry& e = atlas.palette[i % atlas.paletteSize];
      r = e.red;
      g = e.green;
      b = e.blue;
    }
    table[i][0] = r;
    table[i][1] = g;
    table[i][2] = b;
    table[i][3] = 255;
  }
  for (int y = 0; y < atlas.height; ++y) {
    const uint8_t* row = atlas.rowPointer(y);
    for (int x = 0; x < atlas.width; ++x) {
      std::memcpy(out, table[row[x]], 4);
      out += 4;
    }
  }
}

}  // namespace TileAtlas

#pragma once
// Packing a map's tile sheets into one square 8-bit atlas and turning it into
// texels. Pure functions over sizes and images, so the placement rules can be
// checked without a renderer: shelves left to right, top to bottom; the side
// grows in powers of two until every sheet fits, and a sheet that cannot fit
// even at the largest side is left out rather than drawn over another.

#include <cstdint>

#include "engine/core/NUtilVector.h"

class NImage;

struct AtlasSheet {
  int32_t Width = 0;
  int32_t Height = 0;
};

// Where one sheet went. Placed is false for a sheet that fit nowhere; its
// position is then meaningless.
struct AtlasPlacement {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool Placed = false;
};

namespace TileAtlas {

// The smallest power of two whose square holds the sheets' summed area; 1
// for no sheets or only empty ones. Capped at 1 << 30.
int32_t SideForArea(const NUtilVector<AtlasSheet>& sheets);

// Shelf packing into side x side, in list order. A sheet that does not fit
// beside the current shelf starts a new shelf below the tallest sheet of the
// closed one; one that then passes the bottom, or is larger than the side,
// is not placed and the sheets after it go on. `out` is replaced, one entry
// per sheet. True when every sheet was placed.
bool PackShelves(const NUtilVector<AtlasSheet>& sheets, int32_t side, NUtilVector<AtlasPlacement>& out);

// Packs from SideForArea, doubling the side until every sheet fits or the
// side reaches maxSide (at least 1). Answers the side of the packing in
// `out`; at maxSide some sheets may be unplaced.
int32_t Pack(const NUtilVector<AtlasSheet>& sheets, int32_t maxSide, NUtilVector<AtlasPlacement>& out);

// Copies an 8-bit sheet's pixel values unchanged into an 8-bit atlas with
// its top-left corner at (x, y); whatever falls outside the atlas is cut
// off. False, copying nothing, unless both images hold one byte per pixel.
bool CopySheet(NImage& atlas, const NImage& sheet, int32_t x, int32_t y);

// The atlas as RGBA bytes, four per pixel, the top row first: each texel
// the palette colour of its pixel, opaque. `out` holds width x height x 4
// bytes. An atlas without a palette gives grey levels of the pixel values.
void ToRGBA(const NImage& atlas, uint8_t* out);

}  // namespace TileAtlas

// Packing tile sheets into the square atlas: the side from the summed area
// and its growth, shelf placement, sheets that fit nowhere, copies that
// never reach outside the atlas, and the texels of an 8-bit atlas.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/present2d/NSpriteComponent.h"
#include "engine/renderer/NImage.h"
#include "game/world/TileAtlas.h"

namespace {

// The part of a placement that the packing table compares. A sheet that was left out is expected
// at (0, 0) with placed false, so the position means something only when placed is true.
struct Box {
  int x, y;
  bool placed;
  bool operator==(const Box& o) const { return x == o.x && y == o.y && placed == o.placed; }
};
// gtest prints a mismatch through this operator and finds it by argument lookup, so it has to stay
// in the same namespace as Box.
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.x << ", " << b.y << (b.placed ? ")" : ") unplaced");
}

NUtilVector<AtlasSheet> Sheets(std::initializer_list<AtlasSheet> list) {
  NUtilVector<AtlasSheet> out;
  for (const AtlasSheet& s : list) out.push(s);
  return out;
}

// Keeps one box per placement, in sheet order. Width and height are dropped here; the packing test
// checks them against the side separately.
std::vector<Box> Boxes(const NUtilVector<AtlasPlacement>& places) {
  std::vector<Box> out;
  for (const AtlasPlacement& p : places) out.push_back(Box{p.X, p.Y, p.Placed});
  return out;
}

TEST(TileAtlas, PackingGrowsTheSideUntilEveryShelfFits) {
  struct Case {
    const char* what;
    std::vector<AtlasSheet> sheets;
    int32_t maxSide;
    // areaSide is the first guess from the summed area, side the result after growth and the
    // limit. Two 160 x 160 sheets cover 51200 pixels, whose root is about 226, so the guess is
    // 256; they do not fit there and the side becomes 512.
    int32_t areaSide, side;
    std::vector<Box> boxes;
  };
  // In the row with the 200 x 30 sheet the area is 15600, giving 128, but that sheet is wider than
  // 128, so the side doubles. At 256 the first two sheets end at x = 128, and 128 + 200 passes the
  // edge, so the third opens a shelf at y = 100, the height of the tallest sheet above it.
  const Case kCases[] = {
      {"no sheet: a single pixel", {}, 16384, 1, 1, {}},
      {"an empty sheet takes no room", {{0, 0}}, 16384, 1, 1, {{0, 0, true}}},
      {"four 128 x 128 fill 256 in two shelves of two",
       {{128, 128}, {128, 128}, {128, 128}, {128, 128}},
       16384,
       256,
       256,
       {{0, 0, true}, {128, 0, true}, {0, 128, true}, {128, 128, true}}},
      {"two 160 x 160 fit neither beside nor below at 256, so the side doubles",
       {{160, 160}, {160, 160}},
       16384,
       256,
       512,
       {{0, 0, true}, {160, 0, true}}},
      {"a shelf whose first sheet is tallest: the next shelf starts below it",
       {{64, 100}, {64, 50}, {200, 30}},
       16384,
       128,
       256,
       {{0, 0, true}, {64, 0, true}, {0, 100, true}}},
      {"the side stops at the maximum; a sheet wider than it is left out, the next still placed",
       {{32, 32}, {100, 10}, {32, 32}},
       64,
       64,
       64,
       {{0, 0, true}, {0, 0, false}, {32, 0, true}}},
      {"a sheet taller than the room below its shelf is left out at the maximum",
       {{64, 40}, {64, 40}, {10, 10}},
       64,
       128,
       64,
       {{0, 0, true}, {0, 0, false}, {0, 40, true}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NUtilVector<AtlasSheet> sheets;
    for (const AtlasSheet& s : c.sheets) sheets.push(s);
    EXPECT_EQ(TileAtlas::SideForArea(sheets), c.areaSide);
    NUtilVector<AtlasPlacement> places;
    // SideForArea knows no maximum; the limit is applied here. In the last row the area of 5220
    // asks for 128, yet Pack stays at 64 and leaves a sheet out.
    EXPECT_EQ(TileAtlas::Pack(sheets, c.maxSide, places), c.side);
    EXPECT_EQ(Boxes(places), c.boxes);
    for (unsigned i = 0; i < places.size(); ++i) {
      // A sheet left out has no real position, so only placed ones are held to the bounds.
      // Touching the edge is allowed, since X + Width is one past the last column.
      if (!places[i].Placed) continue;
      EXPECT_LE(places[i].X + places[i].Width, c.side);
      EXPECT_LE(places[i].Y + places[i].Height, c.side);
    }
  }
}

TEST(TileAtlas, PlacedSheetsNeverOverlap) {
  // Mixed sizes at a side too small for them all: whatever is placed is
  // disjoint, so no sheet is drawn over another.
  const NUtilVector<AtlasSheet> sheets =
      Sheets({{100, 60}, {50, 120}, {90, 30}, {120, 120}, {30, 90}, {70, 70}, {128, 8}, {8, 128}});
  NUtilVector<AtlasPlacement> places;
  // The sheets cover 38748 pixels and the side offers 128 x 128 = 16384, so they cannot all fit
  // and the answer must be false.
  EXPECT_FALSE(TileAtlas::PackShelves(sheets, 128, places));
  // Sheets left out still get an entry, which keeps the indices of places and sheets in step.
  ASSERT_EQ(places.size(), sheets.size());
  for (unsigned a = 0; a < places.size(); ++a) {
    for (unsigned b = a + 1; b < places.size(); ++b) {
      if (!places[a].Placed || !places[b].Placed) continue;
      const AtlasPlacement& p = places[a];
      const AtlasPlacement& q = places[b];
      // Two rectangles are disjoint when one ends at or before the other's start on either axis;
      // sheets that share an edge count as apart.
      const bool apart =
          p.X + p.Width <= q.X || q.X + q.Width <= p.X || p.Y + p.Height <= q.Y || q.Y + q.Height <= p.Y;
      EXPECT_TRUE(apart) << "sheets " << a << " and " << b;
    }
  }
}

// An 8-bit image whose pixel (x, y) is the value given row by row, top first.
NImage Image8(int w, int h, std::vector<uint8_t> values) {
  // values must hold at least w * h entries, as the index y * w + x is not checked.
  NImage image;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot be
  // used in a function that returns an image.
  EXPECT_TRUE(image.init(w, h, 1, 8));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, values[size_t(y * w + x)]);
  return image;
}

// Reads one byte per pixel in the order Image8 takes them, so it suits 8-bit images only.
std::vector<uint8_t> Values(const NImage& image) {
  std::vector<uint8_t> out;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) out.push_back(image.rowPointer(y)[x]);
  return out;
}

// At (-1, -2) the sheet's first column and first two rows fall outside, so its pixel (1, 2), value
// 8, lands on the atlas's (0, 0) with 9 beside it. At (2, 2) only the top left 1, 2, 4, 5 remain.
TEST(TileAtlas, CopiesAreCutAtTheAtlasEdges) {
  struct Case {
    const char* what;
    int x, y;
    std::vector<uint8_t> expected;
  };
  // A 3 x 3 sheet of 1..9 into a 4 x 4 atlas of zeros.
  const Case kCases[] = {
      {"inside", 0, 0, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 0}},
      {"over the right and bottom edges", 2, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 4, 5}},
      {"over the left and top edges", -1, -2, {8, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"wholly outside", 4, 0, std::vector<uint8_t>(16, 0)},
  };
  const NImage sheet = Image8(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NImage atlas = Image8(4, 4, std::vector<uint8_t>(16, 0));
    // A copy that is cut, or that misses the atlas altogether, still succeeds; being outside is
    // not an error.
    EXPECT_TRUE(TileAtlas::CopySheet(atlas, sheet, c.x, c.y));
    EXPECT_EQ(Values(atlas), c.expected);
  }
}

TEST(TileAtlas, OnlyEightBitSheetsAreCopied) {
  NImage atlas = Image8(2, 2, {0, 0, 0, 0});
  NImage rgb;
  ASSERT_TRUE(rgb.init(2, 2, 3, -1));
  // A sheet with three bytes per pixel is refused before anything is written, so the atlas keeps
  // its zeros.
  EXPECT_FALSE(TileAtlas::CopySheet(atlas, rgb, 0, 0));
  EXPECT_EQ(Values(atlas), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(TileAtlas, TexelsAreThePaletteColoursWithTheSubPaletteSlotsRedGreenBlue) {
  NImage atlas = Image8(2, 2, {0, 16, 32, 7});
  atlas.palette[7] = NPaletteEntry{30, 20, 10, 0};  // blue, green, red as BMP stores them
  // Entry 0 gets a dark grey first so that the red expected at (0, 0) can only come from the slot
  // colour replacing it.
  atlas.palette[0] = NPaletteEntry{1, 1, 1, 0};
  NSpriteComponent::PrepareTextureForSubpalette(atlas);
  // Four texels of four bytes each. ToRGBA is given no size, so the caller must provide width *
  // height * 4 bytes.
  uint8_t texels[16] = {};
  TileAtlas::ToRGBA(atlas, texels);
  // Bytes run red, green, blue, alpha, the reverse of the palette's blue, green, red. Entry 7 has
  // 0 as its fourth byte yet comes out with alpha 255, so that byte is not used as alpha.
  const uint8_t kExpected[16] = {
      255, 0,   0,   255,  // (0, 0): entry 0, red
      0,   255, 0,   255,  // (1, 0): entry 16, green
      0,   0,   255, 255,  // (0, 1): entry 32, blue
      10,  20,  30,  255,  // (1, 1): entry 7 as it is, opaque
  };
  for (int i = 0; i < 16; ++i) EXPECT_EQ(texels[i], kExpected[i]) << "byte " << i;
}

}  // namespace

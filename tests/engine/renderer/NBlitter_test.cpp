/*
 * Checks the blitter by drawing small images into one another and comparing the destination's
 * pixels with values worked out by hand. Filled and Ramp make images whose colours show where a
 * pixel came from, and the return value tells whether a blit was accepted. Plain copies come
 * first, then the keyed, opacity and alpha blends, then scaling down and up. Where the destination
 * of a refused blit is checked, it must be as it was.
 */
#include "engine/renderer/NBlitter.h"

#include <gtest/gtest.h>

#include "engine/renderer/NImage.h"

namespace {

NImage Filled(int w, int h, int bpp, NColor8 color) {
  NImage image;
  image.init(w, h, bpp, -1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, color);
  return image;
}

// Column x of a one-row source has red x * 10.
NImage Ramp(int w, int bpp) {
  NImage image;
  image.init(w, 1, bpp, -1);
  // Red is one byte, so x * 10 holds only up to x = 25; the widest ramp here is 12, ending at 110.
  for (int x = 0; x < w; ++x) image.setPixel(x, 0, NColor8(uint8_t(x * 10), 1, 2, 255));
  return image;
}

}  // namespace

TEST(NBlitter, ClippedBlitTrimsTheDestination) {
  const NImage src = Ramp(12, 3);
  NImage dst = Filled(5, 1, 3, NColor8(0, 0, 0, 255));
  // The rectangle starts three columns left of the destination, so clipping drops three columns
  // and moves the source start from 1 to 4. Of the seven left, five fit: columns 0 to 4 get reds
  // 40 to 80.
  ASSERT_TRUE(NBlitter::Blit(dst, src, -3, 0, 1, 0, 10, 1, true));
  for (int x = 0; x < 5; ++x) EXPECT_EQ(dst.getPixel(x, 0).r, (1 + 3 + x) * 10) << x;

  // Past the right and bottom edges.
  NImage big = Filled(4, 3, 3, NColor8(0, 0, 0, 255));
  NImage block = Filled(3, 3, 3, NColor8(7, 7, 7, 255));
  // Only columns 2 and 3 of rows 1 and 2 lie inside the image, so (3, 2) is drawn while (1, 2),
  // left of the block, and (3, 0), above it, stay black.
  ASSERT_TRUE(NBlitter::Blit(big, block, 2, 1, 0, 0, 3, 3, true));
  EXPECT_EQ(big.getPixel(3, 2).r, 7);
  EXPECT_EQ(big.getPixel(1, 2).r, 0);
  EXPECT_EQ(big.getPixel(3, 0).r, 0);
}

TEST(NBlitter, RefusedBlitsDrawNothing) {
  const NImage src = Ramp(4, 3);
  const NImage src4 = Ramp(4, 4);
  const NImage one = Filled(4, 1, 1, NColor8());
  struct Case {
    const char* what;
    const NImage* source;
    int dx, dy, sx, sy, w, h;
    bool clip;
  };
  // Clipping trims against the destination, not the source: columns 1 to 4 of a source four wide
  // are refused even with clip set. A rectangle that clipping leaves empty is refused too, such as
  // x = -2 with width 2, which ends at column 0.
  const Case kCases[] = {
      {"source one pixel too wide", &src, 0, 0, 1, 0, 4, 1, true},
      {"source above the image", &src, 0, 0, 0, -1, 1, 1, true},
      {"pixel sizes differ", &src4, 0, 0, 0, 0, 1, 1, true},
      {"pixel sizes differ, unclipped", &src4, 0, 0, 0, 0, 1, 1, false},
      {"1-byte source into 3 bytes, unclipped", &one, 0, 0, 0, 0, 1, 1, false},
      {"zero width", &src, 0, 0, 0, 0, 0, 1, true},
      {"wholly left of the destination", &src, -2, 0, 0, 0, 2, 1, true},
      {"wholly below the destination", &src, 0, 1, 0, 0, 2, 1, true},
      {"unclipped past the destination", &src, 3, 0, 0, 0, 2, 1, false},
      {"unclipped past the source", &src, 0, 0, 3, 0, 2, 1, false},
      {"width that overflows", &src, 2, 0, 0, 0, 0x7FFFFFFF, 1, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NImage dst = Filled(4, 1, 3, NColor8(99, 99, 99, 255));
    EXPECT_FALSE(NBlitter::Blit(dst, *c.source, c.dx, c.dy, c.sx, c.sy, c.w, c.h, c.clip));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.getPixel(x, 0), NColor8(99, 99, 99, 255));
  }
}

TEST(NBlitter, BlitCopiesPaletteIndicesUnchanged) {
  NImage src;
  src.init(2, 2, 1, 8);
  src.setPixel(1, 1, uint8_t(200));
  NImage dst;
  dst.init(4, 4, 1, 8);
  ASSERT_TRUE(NBlitter::Blit(dst, src, 2, 2, 0, 0, 2, 2, false));
  EXPECT_EQ(dst.rowPointer(3)[3], 200);
}

TEST(NBlitter, MaskedBlitSkipsTheSourceKey) {
  NImage src;
  src.init(3, 1, 4, -1);
  src.colorKey = NColor8(255, 0, 255, 255);
  src.setPixel(0, 0, NColor8(255, 0, 255, 255));  // opaque magenta: skipped
  src.setPixel(1, 0, NColor8(255, 0, 255, 0));    // transparent magenta: copied
  src.setPixel(2, 0, NColor8(1, 2, 3, 4));
  NImage dst = Filled(3, 1, 4, NColor8(9, 9, 9, 9));
  ASSERT_TRUE(NBlitter::MaskedBlit(dst, src, 0, 0, 0, 0, 3, 1, true));
  EXPECT_EQ(dst.getPixel(0, 0), NColor8(9, 9, 9, 9));
  EXPECT_EQ(dst.getPixel(1, 0), NColor8(255, 0, 255, 0));
  EXPECT_EQ(dst.getPixel(2, 0), NColor8(1, 2, 3, 4));

  NImage dst3 = Filled(3, 1, 3, NColor8(9, 9, 9, 255));
  EXPECT_FALSE(NBlitter::MaskedBlit(dst3, src, 0, 0, 0, 0, 3, 1, false));
  EXPECT_FALSE(NBlitter::MaskedBlit(dst3, src, 0, 0, 0, 0, 3, 1, true));
  EXPECT_EQ(dst3.getPixel(1, 0), NColor8(9, 9, 9, 255));
}

TEST(NBlitter, TransparentBlitBlendsByOpacity) {
  struct Case {
    float opacity;
    uint8_t dst, src, expected;
  };
  // The expected values are dst + (src - dst) * opacity with the fraction cut off: 10 and 13 at
  // one half give 11.5, stored as 11. At 0.5006, 12 and 10 give 10.9988, stored as 10, while
  // 0.5004 counts as exactly one half and gives 11.
  const Case kCases[] = {{0.5f, 10, 13, 11}, {0.25f, 100, 200, 125}, {0.0f, 50, 250, 50}, {1.0f, 50, 250, 250},
                         // Within the tolerance of one half the exact average wins.
                         {0.5004f, 12, 10, 11}, {0.5006f, 12, 10, 10}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.opacity);
    NImage dst = Filled(1, 1, 4, NColor8(c.dst, c.dst, c.dst, 77));
    const NImage src = Filled(1, 1, 4, NColor8(c.src, c.src, c.src, 3));
    ASSERT_TRUE(NBlitter::TransparentBlit(dst, src, 0, 0, 0, 0, 1, 1, true, c.opacity));
    EXPECT_EQ(dst.getPixel(0, 0), NColor8(c.expected, c.expected, c.expected, 77));
  }
  NImage dst = Filled(1, 1, 3, NColor8(5, 5, 5, 255));
  const NImage src = Filled(1, 1, 3, NColor8(7, 7, 7, 255));
  EXPECT_FALSE(NBlitter::TransparentBlit(dst, src, 0, 0, 0, 0, 1, 1, true, 1.5f));
  EXPECT_FALSE(NBlitter::TransparentBlit(dst, src, 0, 0, 0, 0, 1, 1, false, -0.1f));
  // The only source pixel matches the key, so the blit succeeds but draws nothing: red stays 5,
  // where a blend would give 6.
  NImage keyed = src;
  keyed.colorKey = NColor8(7, 7, 7, 255);
  ASSERT_TRUE(NBlitter::TransparentBlit(dst, keyed, 0, 0, 0, 0, 1, 1, true, 0.5f));
  EXPECT_EQ(dst.getPixel(0, 0).r, 5);
  NImage indexed;
  indexed.init(1, 1, 1, 8);
  EXPECT_FALSE(NBlitter::TransparentBlit(indexed, indexed, 0, 0, 0, 0, 1, 1, false, 0.5f));
}

TEST(NBlitter, AlphaBlitBlendsBySourceAlpha) {
  struct Case {
    uint8_t alpha, src, dst, expected;
  };
  // The expected values fit (src * alpha + dst * (256 - alpha)) / 256, rounded down, so alpha 255
  // is not quite opaque: 200 over 100 gives 51100 / 256 = 199.6, stored as 199.
  const Case kCases[] = {{128, 255, 0, 127}, {255, 200, 100, 199}, {0, 200, 100, 100}, {128, 0, 255, 127}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.alpha));
    for (int dstBytes : {3, 4}) {
      NImage dst = Filled(1, 1, dstBytes, NColor8(c.dst, c.dst, c.dst, 33));
      const NImage src = Filled(1, 1, 4, NColor8(c.src, c.src, c.src, c.alpha));
      ASSERT_TRUE(NBlitter::AlphaBlit(dst, src, 0, 0, 0, 0, 1, 1, true));
      EXPECT_EQ(dst.getPixel(0, 0).r, c.expected);
      // A 4-byte destination keeps its own alpha; a 3-byte one has none to keep and reads back as
      // 255.
      EXPECT_EQ(dst.getPixel(0, 0).a, dstBytes == 4 ? 33 : 255);
    }
  }
  NImage dst3 = Filled(1, 1, 3, NColor8(1, 1, 1, 255));
  NImage indexed;
  indexed.init(1, 1, 1, 8);
  const NImage src4 = Filled(1, 1, 4, NColor8(9, 9, 9, 255));
  EXPECT_FALSE(NBlitter::AlphaBlit(dst3, dst3, 0, 0, 0, 0, 1, 1, true)) << "3-byte source";
  EXPECT_FALSE(NBlitter::AlphaBlit(dst3, dst3, 0, 0, 0, 0, 1, 1, false)) << "3-byte source, unclipped";
  EXPECT_FALSE(NBlitter::AlphaBlit(indexed, src4, 0, 0, 0, 0, 1, 1, false)) << "1-byte destination";
  EXPECT_EQ(indexed.rowPointer(0)[0], 0);
}

TEST(NBlitter, ScaleDownAveragesOrPicksTheTopLeft) {
  NImage src;
  src.init(4, 4, 4, -1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.setPixel(x, y, NColor8(uint8_t(x * 10 + y), uint8_t(y * 50), 255, uint8_t(x)));
  NImage box;
  box.init(2, 2, 4, -1);
  ASSERT_TRUE(NBlitter::ScaleDownBlit(box, src, 0, 0, 0, 0, 2, 2, 4, 4, false, true));
  // Block (0,0): reds 0,10,1,11 -> 5.5 -> 5; greens 0,0,50,50 -> 25; alphas 0,1,0,1 -> 0.
  EXPECT_EQ(box.getPixel(0, 0), NColor8(5, 25, 255, 0));
  // Block (1,1): reds 22,32,23,33 -> 27.5 -> 27; greens 100,100,150,150 -> 125; alphas 2,3,2,3 -> 2.
  EXPECT_EQ(box.getPixel(1, 1), NColor8(27, 125, 255, 2));

  NImage point;
  point.init(2, 2, 4, -1);
  ASSERT_TRUE(NBlitter::ScaleDownBlit(point, src, 0, 0, 0, 0, 2, 2, 4, 4, false, false));
  EXPECT_EQ(point.getPixel(0, 0), src.getPixel(0, 0));
  EXPECT_EQ(point.getPixel(1, 0), src.getPixel(2, 0));
  EXPECT_EQ(point.getPixel(1, 1), src.getPixel(2, 2));

  // Source pixels outside the image count as zero; writes outside are dropped.
  NImage edge;
  edge.init(1, 1, 4, -1);
  // Each destination pixel covers a 2 by 2 block. The first starts at source (3, 3), where only
  // that corner pixel exists, so blue is 255 / 4 = 63. The second falls outside the 1 by 1
  // destination.
  ASSERT_TRUE(NBlitter::ScaleDownBlit(edge, src, 0, 0, 3, 3, 2, 1, 4, 2, false, true));
  EXPECT_EQ(edge.getPixel(0, 0).b, 255 / 4);
}

TEST(NBlitter, ScaleUpPointAndBilinear) {
  NImage row;
  row.init(2, 1, 4, -1);
  const NColor8 a(10, 20, 30, 40), b(21, 40, 60, 81);
  row.setPixel(0, 0, a);
  row.setPixel(1, 0, b);

  NImage point;
  point.init(4, 1, 4, -1);
  ASSERT_TRUE(NBlitter::ScaleUpBlit(point, row, 0, 0, 0, 0, 4, 1, 2, 1, true, false));
  const NColor8 kPoint[4] = {a, a, b, b};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(point.getPixel(x, 0), kPoint[x]) << x;

  NImage smooth;
  smooth.init(4, 1, 4, -1);
  ASSERT_TRUE(NBlitter::ScaleUpBlit(smooth, row, 0, 0, 0, 0, 4, 1, 2, 1, true, true));
  // The values fit sampling at x / 2 - 0.5, held at the first pixel on the left: positions 0, 0,
  // 0.5 and 1. Column 2 is thus the midpoint, where red 15.5 and alpha 60.5 are rounded down.
  const NColor8 kSmooth[4] = {a, a, NColor8(15, 30, 45, 60), b};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(smooth.getPixel(x, 0), kSmooth[x]) << x;

  // The source rectangle's corner is where sampling starts.
  const NImage ramp = Ramp(12, 4);
  NImage wide;
  wide.init(4, 1, 4, -1);
  ASSERT_TRUE(NBlitter::ScaleUpBlit(wide, ramp, 0, 0, 10, 0, 4, 1, 2, 1, true, true));
  EXPECT_EQ(wide.getPixel(0, 0).r, 100);
  EXPECT_EQ(wide.getPixel(3, 0).r, 110);

  // Written only inside the destination, even partly off its left edge.
  NImage part;
  part.init(2, 1, 4, -1);
  // The whole result would be a, a, b, b; its first two columns fall left of the image, so columns
  // 0 and 1 both get b.
  ASSERT_TRUE(NBlitter::ScaleUpBlit(part, row, -2, 0, 0, 0, 4, 1, 2, 1, true, false));
  EXPECT_EQ(part.getPixel(0, 0), b);
  EXPECT_EQ(part.getPixel(1, 0), b);
}

TEST(NBlitter, ScaleUpRefusals) {
  NImage row;
  row.init(2, 1, 4, -1);
  NImage rgb;
  rgb.init(4, 1, 3, -1);
  NImage dst;
  dst.init(4, 1, 4, -1);
  EXPECT_FALSE(NBlitter::ScaleUpBlit(rgb, row, 0, 0, 0, 0, 4, 1, 2, 1, true, false)) << "pixel sizes";
  EXPECT_FALSE(NBlitter::ScaleUpBlit(dst, row, 0, 0, 1, 0, 4, 1, 2, 1, true, false)) << "source outside";
  EXPECT_FALSE(NBlitter::ScaleUpBlit(dst, row, 0, 0, 0, 0, 0, 1, 2, 1, true, false)) << "zero width";
  // A start at column 5 of an image four wide is refused, yet 4 and -4, which also leave nothing
  // to draw, are accepted. Blit is stricter: it refuses a rectangle wholly left of the
  // destination.
  EXPECT_FALSE(NBlitter::ScaleUpBlit(dst, row, 5, 0, 0, 0, 4, 1, 2, 1, true, false)) << "right of the image";
  EXPECT_TRUE(NBlitter::ScaleUpBlit(dst, row, 4, 0, 0, 0, 4, 1, 2, 1, true, false)) << "starts at the right edge";
  EXPECT_TRUE(NBlitter::ScaleUpBlit(dst, row, -4, 0, 0, 0, 4, 1, 2, 1, true, false)) << "ends at the left edge";
}

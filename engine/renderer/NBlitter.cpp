/*
 * Copies rectangles of pixels between software images, unscaled or scaled. The four unscaled
 * operations share one path: Prepare checks the pixel sizes, trims or verifies the rectangle, and
 * the method then loops over the coordinates Prepare left behind, writing through raw pointers
 * with no further bounds check. Prepare changes its coordinate arguments in place, so after it
 * they no longer hold what the caller passed. The two scaling operations bypass Prepare and move
 * NColor8 values through getPixel and setPixel.
 */
#include "engine/renderer/NBlitter.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/NLogger.h"
#include "engine/renderer/NImage.h"

namespace {

// Selects the pixel-size rule in Prepare and, through Name, the operation its log lines mention.
enum class Kind { Plain, Masked, Transparent, Alpha };

const char* Name(Kind kind) {
  switch (kind) {
    case Kind::Plain: return "Blit";
    case Kind::Masked: return "MaskedBlit";
    case Kind::Transparent: return "TransparentBlit";
    default: return "AlphaBlit";
  }
}

bool SameColor(const NColor8& a, const NColor8& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The casts keep only the low eight bits, so callers must pass channels already in 0 to 255; 256
// would become 0.
NColor8 BlitterRgba(int r, int g, int b, int a) {
  NColor8 c;
  c.r = uint8_t(r);
  c.g = uint8_t(g);
  c.b = uint8_t(b);
  c.a = uint8_t(a);
  return c;
}

// The parameters are 64-bit so that x + w cannot wrap when both come from large ints. A rectangle
// ending exactly on the right or bottom edge counts as inside.
bool Inside(const NImage& image, int64_t x, int64_t y, int64_t w, int64_t h) {
  return x >= 0 && y >= 0 && x + w <= image.width && y + h <= image.height;
}

// Checks the pixel sizes (always, since the arithmetic depends on them) and
// then clips or verifies the rectangles. Returns false to refuse; sets
// `empty` when there is nothing to draw.
bool Prepare(Kind kind, NImage& dst, const NImage& src, int& dx, int& dy, int& sx, int& sy, int& w, int& h,
             bool clip, float opacity, bool& empty) {
  // Callers pass this flag uninitialised and read it after a true result, so it is set before
  // anything can return.
  empty = false;
  bool sizesFit;
  // Plain and masked copies move whole pixels, so the two sizes must match. The blends work on
  // three colour bytes, which calls for 3 or 4 bytes per pixel, and the alpha blend also reads a
  // fourth source byte.
  switch (kind) {
    case Kind::Plain:
    case Kind::Masked: sizesFit = dst.bytesPerPixel == src.bytesPerPixel && src.bytesPerPixel >= 1; break;
    case Kind::Transparent:
      sizesFit = dst.bytesPerPixel == src.bytesPerPixel && (src.bytesPerPixel == 3 || src.bytesPerPixel == 4);
      break;
    default: sizesFit = src.bytesPerPixel == 4 && (dst.bytesPerPixel == 3 || dst.bytesPerPixel == 4); break;
  }
  if (!sizesFit) {
    NLog("NBlitter::%s: refused between images of %d and %d bytes per pixel", Name(kind), dst.bytesPerPixel,
         src.bytesPerPixel);
    return false;
  }
  // Written as a negated range test so that a NaN opacity is refused too, since every comparison
  // with NaN is false.
  if (kind == Kind::Transparent && !(opacity >= 0.0f && opacity <= 1.0f)) {
    if (!clip) NLog("NBlitter::TransparentBlit: refused opacity %g", double(opacity));
    return false;
  }
  if (!clip) {
    // An empty rectangle counts as success here, while the clipped path below returns false for
    // it.
    if (w < 1 || h < 1) {
      empty = true;
      return true;
    }
    if (!Inside(src, sx, sy, w, h) || !Inside(dst, dx, dy, w, h) || !src.pixels || !dst.pixels) {
      NLog("NBlitter::%s: unclipped rectangle %d x %d from (%d, %d) to (%d, %d) lies outside the images",
           Name(kind), w, h, sx, sy, dx, dy);
      return false;
    }
    return true;
  }
  if (w < 1 || h < 1) return false;
  // Clipping trims against the destination only; the source rectangle has to fit as the caller
  // gave it.
  if (!Inside(src, sx, sy, w, h) || !src.pixels) return false;
  // Past this test at least one column and one row overlap the destination, so the trimming below
  // cannot bring w or h under 1.
  if (dx <= -w || dx >= dst.width || dy <= -h || dy >= dst.height || !dst.pixels) return false;
  // Moving the left edge to 0 must advance the source by the same amount to keep the pixels
  // aligned. With dx = -3, sx = 5 and w = 10 the result is dx = 0, sx = 8 and w = 7. The rows
  // below work the same way.
  if (dx < 0) {
    sx -= dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    h += dy;
    dy = 0;
  }
  // The sum is taken in 64 bits because dx + w may exceed an int. With dx = 95, w = 10 and a
  // destination 100 wide, w becomes 5.
  if (int64_t(dx) + w > dst.width) w = dst.width - dx;
  if (int64_t(dy) + h > dst.height) h = dst.height - dy;
  return true;
}

// No bounds check: x and y must come from a rectangle Prepare has accepted.
uint8_t* PixelAt(NImage& image, int x, int y) {
  return image.rowPointer(y) + size_t(x) * size_t(image.bytesPerPixel);
}
const uint8_t* PixelAt(const NImage& image, int x, int y) {
  return image.rowPointer(y) + size_t(x) * size_t(image.bytesPerPixel);
}

}  // namespace

bool NBlitter::Blit(NImage& dst, const NImage& src, int dx, int dy, int sx, int sy, int w, int h, bool clip) {
  bool empty;
  if (!Prepare(Kind::Plain, dst, src, dx, dy, sx, sy, w, h, clip, 0.0f, empty)) return false;
  if (empty) return true;
  const size_t rowBytes = size_t(w) * size_t(src.bytesPerPixel);
  // Whole rows are copied at once; memmove permits the two spans of a row to overlap, as they can
  // when both arguments are the same image.
  for (int y = 0; y < h; ++y) std::memmove(PixelAt(dst, dx, dy + y), PixelAt(src, sx, sy + y), rowBytes);
  return true;
}

bool NBlitter::MaskedBlit(NImage& dst, const NImage& src, int dx, int dy, int sx, int sy, int w, int h,
                          bool clip) {
  bool empty;
  if (!Prepare(Kind::Masked, dst, src, dx, dy, sx, sy, w, h, clip, 0.0f, empty)) return false;
  if (empty) return true;
  const size_t bpp = size_t(src.bytesPerPixel);
  // The key test compares all four channels, so a pixel with the key's colour but a different
  // alpha is still copied.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!SameColor(src.getPixel(sx + x, sy + y), src.colorKey))
        std::memmove(PixelAt(dst, dx + x, dy + y), PixelAt(src, sx + x, sy + y), bpp);
  return true;
}

bool NBlitter::TransparentBlit(NImage& dst, const NImage& src, int dx, int dy, int sx, int sy, int w, int h,
                               bool clip, float opacity) {
  bool empty;
  if (!Prepare(Kind::Transparent, dst, src, dx, dy, sx, sy, w, h, clip, opacity, empty)) return false;
  if (empty) return true;
  const float a = opacity;
  // Opacities within a hair of one half take the exact averaging path.
  const bool half = std::fabs(a - 0.5f) <= 0.001f * std::fmin(std::fabs(a), 0.5f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (SameColor(src.getPixel(sx + x, sy + y), src.colorKey)) continue;
      uint8_t* d = PixelAt(dst, dx + x, dy + y);
      const uint8_t* s = PixelAt(src, sx + x, sy + y);
      // Only the three colour bytes are written; a fourth destination byte keeps its value. Both
      // paths round down: at one half, 100 and 51 give 151 >> 1 = 75, and at opacity 0.25, a
      // destination of 200 and a source of 100 give 150 + 25 = 175.
      for (int c = 0; c < 3; ++c)
        d[c] = half ? uint8_t((d[c] + s[c]) >> 1) : uint8_t(int(float(d[c]) * (1.0f - a) + float(s[c]) * a));
    }
  return true;
}

bool NBlitter::AlphaBlit(NImage& dst, const NImage& src, int dx, int dy, int sx, int sy, int w, int h, bool clip) {
  bool empty;
  if (!Prepare(Kind::Alpha, dst, src, dx, dy, sx, sy, w, h, clip, 0.0f, empty)) return false;
  if (empty) return true;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (SameColor(src.getPixel(sx + x, sy + y), src.colorKey)) continue;
      uint8_t* d = PixelAt(dst, dx + x, dy + y);
      const uint8_t* s = PixelAt(src, sx + x, sy + y);
      const int alpha = s[3];
      // Equals (alpha * s + (256 - alpha) * d) / 256, so the shifted value is never negative. With
      // alpha 128, s = 200 and d = 100 it is (12800 + 25600) >> 8 = 150. Alpha 0 leaves d as it
      // was.
      for (int c = 0; c < 3; ++c) d[c] = uint8_t((alpha * (int(s[c]) - d[c]) + 256 * d[c]) >> 8);
    }
  return true;
}

bool NBlitter::ScaleDownBlit(NImage& dst, const NImage& src, int dx, int dy, int sx, int sy, int dw, int dh, int sw,
                             int sh, bool /*clip*/, bool filter) {
  // Source pixels per destination pixel, which fixes the box each destination pixel covers.
  // Shrinking 8 columns to 4 gives 2.0, so column 1 spans source columns 2 up to, not including,
  // 4.
  const float scaleX = float(sw) / float(dw);
  const float scaleY = float(sh) / float(dh);
  for (int col = 0; col < dw; ++col) {
    for (int row = 0; row < dh; ++row) {
      const float x0 = float(sx) + float(col) * scaleX;
      const float x1 = float(sx) + float(col + 1) * scaleX;
      const float y0 = float(sy) + float(row) * scaleY;
      const float y1 = float(sy) + float(row + 1) * scaleY;
      const int64_t i0 = int64_t(x0), j0 = int64_t(y0);
      // The box starts as the single pixel at i0, j0, which is the whole of point sampling. The
      // filter only ever widens it, so count is at least 1 and the division below is defined.
      int64_t i1 = i0 + 1, j1 = j0 + 1;
      if (filter) {
        if (int64_t(x1) > i1) i1 = int64_t(x1);
        if (int64_t(y1) > j1) j1 = int64_t(y1);
      }
      // Pixels outside the source count as zero, so only the part of the box
      // inside the image is visited while the whole box is counted.
      const double count = double(i1 - i0) * double(j1 - j0);
      const int64_t ci0 = i0 < 0 ? 0 : i0, cj0 = j0 < 0 ? 0 : j0;
      const int64_t ci1 = i1 > src.width ? src.width : i1, cj1 = j1 > src.height ? src.height : j1;
      double sum[4] = {0, 0, 0, 0};
      for (int64_t j = cj0; j < cj1; ++j)
        for (int64_t i = ci0; i < ci1; ++i) {
          const NColor8 c = src.getPixel(int(i), int(j));
          sum[0] += c.r;
          sum[1] += c.g;
          sum[2] += c.b;
          sum[3] += c.a;
        }
      // Dividing by the full count darkens boxes that hang over the source edge: four pixels with
      // one outside and the others at 200 give 600 / 4 = 150.
      dst.setPixel(
          dx + col, dy + row,
          BlitterRgba(int(sum[0] / count), int(sum[1] / count), int(sum[2] / count), int(sum[3] / count)));
    }
  }
  return true;
}

bool NBlitter::ScaleUpBlit(NImage& dst, const NImage& src, int dx, int dy, int sx, int sy, int dw, int dh, int sw,
                           int sh, bool clip, bool bilinear) {
  if (clip) {
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return false;
    if (dst.bytesPerPixel != src.bytesPerPixel) {
      NLog("NBlitter::ScaleUpBlit: refused between images of %d and %d bytes per pixel", dst.bytesPerPixel,
           src.bytesPerPixel);
      return false;
    }
    if (!Inside(src, sx, sy, sw, sh)) return false;
    // A rectangle that only touches an edge passes this test; the per-pixel check in the loop then
    // draws nothing and the call still returns true.
    if (dx < -dw || dx > dst.width || dy < -dh || dy > dst.height) return false;
  }
  const float scaleX = float(sw) / float(dw);
  const float scaleY = float(sh) / float(dh);
  // Last column and row of the source rectangle, not of the image, so interpolation never blends
  // in pixels lying beside the rectangle.
  const int lastX = sx + sw - 1;
  const int lastY = sy + sh - 1;
  for (int row = 0; row < dh; ++row) {
    for (int col = 0; col < dw; ++col) {
      if (!dst.contains(dx + col, dy + row)) continue;
      // Point sampling truncates: enlarging 2 columns to 4 reads source columns 0, 0, 1, 1.
      if (!bilinear) {
        dst.setPixel(dx + col, dy + row,
                     src.getPixel(sx + int(float(col) * scaleX), sy + int(float(row) * scaleY)));
        continue;
      }
      // The half-pixel shift lines up samples, and the clamp holds the first ones on the edge.
      // Enlarging 2 columns to 4 gives u = 0, 0, 0.5, 1, so column 2 is an even mix of both source
      // columns and column 3 is purely the second.
      const float u = std::fmax(float(col) * scaleX - 0.5f, 0.0f);
      const float v = std::fmax(float(row) * scaleY - 0.5f, 0.0f);
      const int x = sx + int(u);
      const int y = sy + int(v);
      const int x2 = x + 1 < lastX ? x + 1 : lastX;
      const int y2 = y + 1 < lastY ? y + 1 : lastY;
      const float fx = u - float(int(u));
      const float fy = v - float(int(v));
      const NColor8 c00 = src.getPixel(x, y), c10 = src.getPixel(x2, y);
      const NColor8 c01 = src.getPixel(x, y2), c11 = src.getPixel(x2, y2);
      // Blends along x on both rows, then along y, truncating at each stage. With 10 and 15 above,
      // 20 and 25 below and both fractions 0.5, the rows give 12 and 22 and the result is 17.
      auto mix = [&](uint8_t a00, uint8_t a10, uint8_t a01, uint8_t a11) {
        const int top = int(float(a00) * (1.0f - fx) + float(a10) * fx);
        const int bottom = int(float(a01) * (1.0f - fx) + float(a11) * fx);
        return int(float(top) * (1.0f - fy) + float(bottom) * fy);
      };
      dst.setPixel(dx + col, dy + row,
                   BlitterRgba(mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g),
                               mix(c00.b, c10.b, c01.b, c11.b), mix(c00.a, c10.a, c01.a, c11.a)));
    }
  }
  return true;
}

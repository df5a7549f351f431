#pragma once
// Rectangle copies between software images: plain, keyed, blended and
// scaled. Stateless; every operation returns false when it refuses the call
// and then leaves the destination unchanged.

class NImage;

class NBlitter {
public:
  // Clip trims the destination rectangle to the destination image; without
  // it both rectangles must already lie inside their images. Pixel sizes are
  // checked either way.
  static bool Blit(NImage& dst, const NImage& src, int dstX, int dstY, int srcX, int srcY, int width, int height,
                   bool clip);
  // Skips source pixels of the source's key colour.
  static bool MaskedBlit(NImage& dst, const NImage& src, int dstX, int dstY, int srcX, int srcY, int width,
                         int height, bool clip);
  // Keyed, blended with a constant opacity from 0 to 1.
  static bool TransparentBlit(NImage& dst, const NImage& src, int dstX, int dstY, int srcX, int srcY, int width,
                              int height, bool clip, float opacity);
  // Keyed, blended by the source's own alpha (4-byte source).
  static bool AlphaBlit(NImage& dst, const NImage& src, int dstX, int dstY, int srcX, int srcY, int width,
                        int height, bool clip);
  // Shrinks by box mean (filter) or point sampling.
  static bool ScaleDownBlit(NImage& dst, const NImage& src, int dstX, int dstY, int srcX, int srcY, int dstWidth,
                            int dstHeight, int srcWidth, int srcHeight, bool clip, bool filter);
  // Enlarges by point sampling or bilinear interpolation.
  static bool ScaleUpBlit(NImage& dst, const NImage& src, int dstX, int dstY, int srcX, int srcY, int dstWidth,
                          int dstHeight, int srcWidth, int srcHeight, bool clip, bool bilinear);
};

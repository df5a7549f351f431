#include "game/crt/PaletteGen.h"

#include <algorithm>
#include <cmath>

#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NImage.h"

namespace {

const NColor8 kBlack(0, 0, 0, 255);
const NColor8 kMagenta(255, 0, 255, 255);

// Luma levels of the four generated rows: low (column 13) and high (column 0).
const float kLow[4] = {-0.117f, 0.0f, 0.308f, 0.715f};
const float kHigh[4] = {0.397f, 0.681f, 1.0f, 1.0f};

// The twelve hue offsets, k x pi / 6, as single-precision constants.
const float kHueOffsets[12] = {0.0f,       0.5235988f, 1.0471976f, 1.5707964f, 2.0943952f, 2.6179938f,
                               3.1415927f, 3.6651914f, 4.1887903f, 4.712389f,  5.2359877f, 5.759587f};

// One squeeze brings every channel to 1 at most; the bound only guards
// against a float that never settles.
constexpr int kMaxSqueezes = 4;

uint8_t ToByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return uint8_t(v);
}

}  // namespace

NColor8 PaletteGen::FromYIQ(float Y, float I, float Q) {
  // A negative (or undefined) luma is blacker than black.
  if (!(Y >= 0.0f)) return kBlack;
  // Above white the squeeze below would never bring a channel down to 1.
  if (Y > 1.0f) Y = 1.0f;
  const float chroma[3] = {0.9563f * I + 0.621f * Q, -0.2721f * I - 0.6474f * Q, -1.107f * I + 1.7046f * Q};
  float c[3] = {Y + chroma[0], Y + chroma[1], Y + chroma[2]};
  for (int pass = 0; pass < kMaxSqueezes && (c[0] > 1.00001f || c[1] > 1.00001f || c[2] > 1.00001f); ++pass) {
    // A channel over 1 has a chroma term above 1 - Y >= 0, so the divisor is positive.
    float s = 1.0f;
    for (int i = 0; i < 3; ++i)
      if (c[i] > 1.0f) s *= (1.0f - Y) / chroma[i];
    for (int i = 0; i < 3; ++i) c[i] = Y + chroma[i] * s;
  }
  for (float& v : c) v = std::clamp(v, 0.0f, 1.0f);
  const float L = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
  if (!(L > 0.0f)) return kBlack;
  const float k = Y / L;
  return NColor8(ToByte(c[0] * k * 256.0f), ToByte(c[1] * k * 256.0f), ToByte(c[2] * k * 256.0f), 255);
}

void PaletteGen::MakePalette(NColor8* palette, float tint, float iScalar, float qScalar) {
  if (!palette) return;
  for (int i = 0; i < kPaletteSize; ++i) palette[i] = kBlack;
  palette[255] = kMagenta;
  for (int row = 0; row < 4; ++row) {
    const float lo = kLow[row], hi = kHigh[row];
    const float amplitude = hi - lo;
    const float mid = (hi + lo) * 0.5f;
    NColor8* entry = palette + row * 16;
    entry[0] = FromYIQ(hi, 0.0f, 0.0f);
    for (int k = 1; k <= 12; ++k) {
      const double theta = double(tint) + double(kHueOffsets[k - 1]);
      const float x = float(double(iScalar) * std::sin(theta));
      const float y = float(double(qScalar) * std::cos(theta));
      const float m = std::sqrt(x * x + y * y);
      // With both scalars 0 (or a hue on the axis of the one that is 0) the
      // direction is undefined: the column keeps its grey.
      if (!(m > 0.0f) || !std::isfinite(m))
        entry[k] = FromYIQ(mid, 0.0f, 0.0f);
      else
        entry[k] = FromYIQ(mid, amplitude * x / m, amplitude * y / m);
    }
    entry[13] = FromYIQ(lo, 0.0f, 0.0f);
  }
}

uint8_t PaletteGen::Level(int k) {
  const float v = float(k) / 31.0f * 255.0f;
  return v <= 0.0f ? 0 : (v >= 255.0f ? 255 : uint8_t(v));
}

void PaletteGen::MakeIdentityLUT(NImage& image) {
  image.init(kLUTWidth, kLUTHeight, 3, -1);
  for (int x = 0; x < kLUTWidth; ++x)
    for (int y = 0; y < kLUTHeight; ++y)
      image.setPixel(x, y, NColor8(Level(x % kCubeSize), Level(y), Level(x / kCubeSize), 255));
}

bool PaletteGen::MakePaletteLUT(NImage& image, const NColor8* palette) {
  const char* name = NSubPalMgr::kFileName;
  uint8_t* data = nullptr;
  int size = -1;
  NStreamMgr::GetInstance()->ReadContentsAlloc(name, data, size, SourceFlag_Packs | SourceFlag_Folders);
  bool made = false;
  if (!data || size < 0) {
    NLog("PaletteGen: master palette \"%s\" not found; the NTSC colour cube leaves colours unchanged",
         PrintablePath(name).c_str());
    MakeIdentityLUT(image);
  } else {
    made = MakePaletteLUT(image, palette, data, size_t(size), name);
  }
  delete[] data;
  return made;
}

bool PaletteGen::MakePaletteLUT(NImage& image, const NColor8* palette, const uint8_t* fileBytes, size_t size,
                                const char* where) {
  const char* name = where ? where : "(memory)";
  NColor8 entries[NSubPalMgr::kFileEntries];
  for (NColor8& e : entries) e = kBlack;
  if (!palette) {
    NLog("PaletteGen: no generated palette for the colour cube; it leaves colours unchanged");
    MakeIdentityLUT(image);
    return false;
  }
  if (!NSubPalMgr::ReadPaletteFile(fileBytes, size, name, entries)) {
    NLog("PaletteGen: %s is no usable palette; the NTSC colour cube leaves colours unchanged",
         PrintablePath(name).c_str());
    MakeIdentityLUT(image);
    return false;
  }

  // The reference colours column by column (rows 0 to 3 of each column), so
  // a tie goes to the earlier column.
  int index[kReferenceCount];
  int red[kReferenceCount], green[kReferenceCount], blue[kReferenceCount];
  int n = 0;
  for (int column = 0; column < NSubPalMgr::kColumns; ++column) {
    for (int row = 0; row < NSubPalMgr::kRows; ++row, ++n) {
      index[n] = column + NSubPalMgr::kFileRowStride * row;
      red[n] = entries[index[n]].r;
      green[n] = entries[index[n]].g;
      blue[n] = entries[index[n]].b;
    }
  }
  // Squared distances per axis and level, so the search only adds.
  int dr[kCubeSize][kReferenceCount], dg[kCubeSize][kReferenceCount], db[kCubeSize][kReferenceCount];
  for (int k = 0; k < kCubeSize; ++k) {
    const int v = Level(k);
    for (int i = 0; i < kReferenceCount; ++i) {
      dr[k][i] = (v - red[i]) * (v - red[i]);
      dg[k][i] = (v - green[i]) * (v - green[i]);
      db[k][i] = (v - blue[i]) * (v - blue[i]);
    }
  }

  image.init(kLUTWidth, kLUTHeight, 3, -1);
  for (int x = 0; x < kLUTWidth; ++x) {
    const int* r = dr[x % kCubeSize];
    const int* b = db[x / kCubeSize];
    for (int y = 0; y < kLUTHeight; ++y) {
      const int* g = dg[y];
      int best = 0;
      int bestDistance = r[0] + g[0] + b[0];
      for (int i = 1; i < kReferenceCount; ++i) {
        const int d = r[i] + g[i] + b[i];
        if (d < bestDistance) {
          bestDistance = d;
          best = i;
        }
      }
      image.setPixel(x, y, palette[index[best]]);
    }
  }
  return true;
}

/*
 * Feeds a full-picture effect that adds film grain and splits colours across seven scaled taps.
 * SetParam reads the settings and the filmic scalar, and static helpers turn them into each tap's
 * scale and weights and the reciprocals that normalise the sum. The helpers depend only on their
 * arguments, while the grain's shift draws on the shared Random pointer. The constructor registers
 * the shader and the grain texture, and the destructor releases them if the renderer still exists.
 */
#include "game/crt/CameraEffectsMaterial.h"

#include <cstdlib>

#include "engine/core/math/NMathFtns.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTexture.h"
#include "game/crt/CRTParams.h"

// Static, so replacing it changes the grain of every instance.
int (*CameraEffectsMaterial::Random)() = &std::rand;

namespace {
NHashedString CameraEffectsShaderName() {
  static const NHashedString name("Camera Effects Shader");
  return name;
}

// (7 - n) / 6 as single-precision constants.
constexpr float kTapShare[7] = {1.0f, 0.8333333f, 0.6666667f, 0.5f, 0.3333333f, 0.1666667f, 0.0f};

// Shared by ColorScalar and RcpColorSum so that weights and sums come from the same strength; if
// they differed, the picture's brightness would shift.
float ColourStrength(float f, float colour) { return Clamp(f * colour, 0.0f, 1.0f); }
}  // namespace

CameraEffectsMaterial::CameraEffectsMaterial() {
  NRenderer* r = NRenderer::GetInstance();
  NShader* shader = r->loadShader("cameffects.fxo", CameraEffectsShaderName());
  SetDefaultTechnique(shader, NHashedString("CameraEffects"));
  // The pointer is kept because the grain's scale needs the texture's size, and the destructor
  // unloads only what did load.
  grainTexture = r->loadTexture("filmgrain.dds", crt::N().filmGrain, nullptr);
}

CameraEffectsMaterial::~CameraEffectsMaterial() {
  if (NRenderer::Instance) {
    NRenderer::Instance->unloadShader(CameraEffectsShaderName());
    if (grainTexture) NRenderer::Instance->unloadTexture(crt::N().filmGrain);
  }
  grainTexture = nullptr;
}

// Tap 1 shrinks the coordinates most and tap 7 not at all, with x moving three quarters as far as
// y. For f 1 and spread 0.04, tap 1 gives (0.97, 0.96). A tap outside 1..7 is held to the nearest
// end, keeping the table index valid.
NVec4 CameraEffectsMaterial::CoordScalar(int tap, float f, float spread) {
  const float k = kTapShare[tap < 1 ? 0 : (tap > 7 ? 6 : tap - 1)];
  const float reduction = f * spread * k;
  return NVec4(1.0f - 0.75f * reduction, 1.0f - reduction, 0.0f, 0.0f);
}

// The taps run from red through green to blue. At full strength tap 1 is (1, 0, 0), tap 4 (0, 1,
// 0) and tap 7 (0, 0, 1); at strength 0 each weight is 1.
NVec4 CameraEffectsMaterial::ColorScalar(int tap, float f, float colour) {
  const float U = ColourStrength(f, colour);
  const float full = 1.0f - U, third = 1.0f - 0.333f * U, twoThirds = 1.0f - 0.667f * U;
  switch (tap) {
    case 1:
      return NVec4(1.0f, full, full, 1.0f);
    case 2:
      return NVec4(third, twoThirds, full, 1.0f);
    case 3:
      return NVec4(twoThirds, third, full, 1.0f);
    case 4:
      return NVec4(full, 1.0f, full, 1.0f);
    case 5:
      return NVec4(full, third, twoThirds, 1.0f);
    case 6:
      return NVec4(full, twoThirds, third, 1.0f);
    default:
      return NVec4(full, full, 1.0f, 1.0f);
  }
}

// Adding the seven weights gives 7 - 5U for red and for blue and 7 - 4U for green, so full
// strength yields 1/2, 1/3 and 1/2. A change to the weights in ColorScalar has to be carried over
// here.
NVec4 CameraEffectsMaterial::RcpColorSum(float f, float colour) {
  const float U = ColourStrength(f, colour);
  const float redBlue = 1.0f / (7.0f - 5.0f * U);
  return NVec4(redBlue, 1.0f / (7.0f - 4.0f * U), redBlue, 1.0f / 7.0f);
}

NVec4 CameraEffectsMaterial::GrainOffset(uint32_t first, uint32_t second) {
  // The top 24 of the 31 bits: a float holds those exactly, so the largest
  // draw stays below 1 instead of rounding up to it.
  auto unit = [](uint32_t r) { return float((r & 0x7fffffffu) >> 7) * (1.0f / 16777216.0f); };
  return NVec4(unit(second), unit(first), 0.0f, 0.0f);
}

bool CameraEffectsMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                     NShaderParamInformant* asker) {
  if (!mapping) return NMaterial::SetParam(mapping, passName, asker);
  const crt::Names& n = crt::N();
  const NHashedString param = mapping->name;
  if (param == n.preHUDBuffer) {
    mapping->SetStringValue(crt::ScenePicture());
  } else if (param == n.screenTexels) {
    mapping->SetVectorValue(crt::ScreenTexels());
  } else if (param == n.filmGrainTexture) {
    mapping->SetStringValue(n.filmGrain);
  } else if (param == n.filmGrainScalar) {
    int w = 1, h = 1;
    crt::ScreenResolution(w, h);
    // Gives the number of grain tiles across the screen: 1920 pixels over a 256-pixel texture is
    // 7.5. A missing or empty texture yields zeros instead of a division by zero.
    const bool sized = grainTexture && grainTexture->width > 0 && grainTexture->height > 0;
    mapping->SetVectorValue(sized ? NVec4(float(w) / float(grainTexture->width),
                                          float(h) / float(grainTexture->height), 0.0f, 0.0f)
                                  : NVec4(0.0f, 0.0f, 0.0f, 0.0f));
  } else if (param == n.filmGrainOffset) {
    // Two statements fix the order of the draws; as arguments of one call, C++ would leave it
    // unspecified.
    const uint32_t first = uint32_t(Random());
    const uint32_t second = uint32_t(Random());
    mapping->SetVectorValue(GrainOffset(first, second));
  } else if (param == n.filmGrainIntensity) {
    // The scalar multiplies the setting, so a scalar of 0 removes the grain whatever its
    // intensity.
    mapping->SetFloatValue(crt::FilmicScalar() * crt::Float(n.crt, n.grainIntensity));
  } else if (param == n.rcpVeskColorSum) {
    mapping->SetVectorValue(RcpColorSum(crt::FilmicScalar(), crt::Float(n.crt, n.chrAbbColor)));
  } else if (param == n.bloomScale) {
    mapping->SetVectorValue(crt::BloomScale(crt::Float(n.crt, n.bloomDown)));
  } else if (param == n.pauseOpacity) {
    mapping->SetFloatValue(crt::BackdropOpacity());
  } else if (param == n.downsampleBuffer || param == n.downsampleBufferSampleRegion ||
             param == n.rcpScreenSize || param == n.downsampleOffset) {
    // The effect keeps its own values for these.
    return false;
  } else {
    // Taps count from 1 but the name arrays from 0. If no tap's name matches, the request goes on
    // to NMaterial.
    for (int tap = 1; tap <= 7; ++tap) {
      if (param == n.veskCoordScalar[tap - 1]) {
        mapping->SetVectorValue(CoordScalar(tap, crt::FilmicScalar(), crt::Float(n.crt, n.chrAbbSpread)));
        return true;
      }
      if (param == n.veskColorScalar[tap - 1]) {
        mapping->SetVectorValue(ColorScalar(tap, crt::FilmicScalar(), crt::Float(n.crt, n.chrAbbColor)));
        return true;
      }
    }
    return NMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}

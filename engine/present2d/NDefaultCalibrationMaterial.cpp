/*
 * Shows the calibration picture in its own proportions on any screen shape. The constructor loads
 * the shader and texture; SetParam then gathers the screen aspect, the game's scale and offset and
 * the menus' slide, and ComputePlacement turns them into a scale and a translation. Those
 * calculations are static and depend on their arguments alone.
 */
#include "engine/present2d/NDefaultCalibrationMaterial.h"

#include "engine/app/NBaseGame.h"
#include "engine/present2d/NMenuLayerInterface.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTexture.h"

namespace {
constexpr float kCalibrationFourThirds = 1.3333334f;

// Null when there is no core or it isn't an NBaseGame; the callers then use fixed values.
NBaseGame* CalibrationGame() { return dynamic_cast<NBaseGame*>(NCore::Instance); }
}  // namespace

NHashedString NDefaultCalibrationMaterial::ShaderName() {
  static const NHashedString name("__Default_Calibration Shader");
  return name;
}

NHashedString NDefaultCalibrationMaterial::TextureName() {
  static const NHashedString name("__Default_Calibration Texture");
  return name;
}

NDefaultCalibrationMaterial::NDefaultCalibrationMaterial() {
  NRenderer* r = NRenderer::GetInstance();
  SetDefaultTechnique(r->loadShader("__TROV_Default_Calibration.fxo", ShaderName()),
                      NHashedString("CalibrationTech"));
  NBaseGame* game = CalibrationGame();
  const char* file = game ? game->GetDefaultCalibrationTextureFilename() : "default_calibration.dds";
  // The pointer serves to read the picture's size; the shader is given the texture by name.
  texture = r->loadTexture(file, TextureName(), nullptr);
}

NDefaultCalibrationMaterial::~NDefaultCalibrationMaterial() {
  texture = nullptr;
  if (NRenderer* r = NRenderer::Instance) {
    r->unloadShader(ShaderName());
    r->unloadTexture(TextureName());
  }
}

float NDefaultCalibrationMaterial::GetImageRatio() {
  // A ratio of 0 gives the quad no width, so a missing texture leaves nothing to see.
  if (!texture || texture->height <= 0) return 0.0f;
  return float(texture->width) / float(texture->height);
}

void NDefaultCalibrationMaterial::ComputePlacement(float A, float r, float s, float x, float g, NVec3& scale,
                                                   NVec3& translation) {
  // Before a screen exists its shape counts as 4:3.
  if (!(A > 0.0f)) A = kCalibrationFourThirds;
  // The screen stretches the square quad by A, and dividing by A undoes that: a 4:3 picture on a
  // 16:9 screen gets w 0.75 at h 1.
  float w = r / A;
  float h = 1.0f;
  if (A < kCalibrationFourThirds) {
    // Width, height and offset shrink together, which keeps the proportions. At A = 1 a 4:3
    // picture gets h 0.75 and w 1, and an offset of 0.3 becomes 0.225.
    h = A / kCalibrationFourThirds;
    w *= h;
    g *= h;
  } else {
    // The slide is given in widths of a 4:3 screen, so on 16:9 a slide of 1 becomes 0.75, the same
    // distance relative to the height.
    x = x * kCalibrationFourThirds / A;
  }
  scale = NVec3(w * s, h * s, s);
  translation = NVec3(x, g, 0.0f);
}

NMat4 NDefaultCalibrationMaterial::ComputePlacementMatrix(float A, float r, float s, float x, float g) {
  NVec3 scale, translation;
  ComputePlacement(A, r, s, x, g, scale, translation);
  // With row vectors the scale applies first, so the slide and the offset aren't shrunk by s.
  return CreateScaleMatrix(scale) * CreateTranslationMatrix(translation);
}

bool NDefaultCalibrationMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                           NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat"), kOpacity("OpacityColor"), kTexture("CalibrationTex");
  if (!mapping) return NShaderParamInformant::SetParam(mapping, passName, asker);
  if (mapping->name == kWvp) {
    NBaseGame* game = CalibrationGame();
    const float A = game ? game->screenAspect : 0.0f;
    const float s = game ? game->GetDefaultCalibrationScale() : 0.45f;
    const float g = game ? game->GetDefaultCalibrationOffset() : 0.3f;
    const float x = NMenuLayerInterface::Get().GetSlideOffset();
    mapping->SetMatrixValue(ComputePlacementMatrix(A, GetImageRatio(), s, x, g));
    return true;
  }
  if (mapping->name == kOpacity) {
    const NColor8 c = NMenuLayerInterface::Get().GetMenuColor();
    // Bytes become shares of 1, so an alpha of 128 gives about 0.502.
    mapping->SetVectorValue(
        NVec4(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f));
    return true;
  }
  if (mapping->name == kTexture) {
    mapping->SetStringValue(TextureName());
    return true;
  }
  return NShaderParamInformant::SetParam(mapping, passName, asker);
}

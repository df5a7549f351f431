/*
 * Answers the shader parameters of the two bloom passes, each through a material that takes its
 * own technique from one shared effect. SetParam compares the asked name with the interned set in
 * crt::Names and computes the value on the spot from the settings, the screen resolution and the
 * chosen pictures, so a changed setting is picked up the next time the shader asks. The upsample
 * derives the start and the size of the shrunk picture's corner from the same screen resolution,
 * which keeps both on the same pixel grid.
 */
#include "game/crt/BloomMaterials.h"

#include <cmath>

#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "game/crt/CRTParams.h"

namespace {
NHashedString BloomShaderName() {
  static const NHashedString name("Post Process Shader");
  return name;
}

// Both materials load under the same name, and each constructor's load is paired with one unload
// in its destructor.
NShader* LoadPostProcess() { return NRenderer::GetInstance()->loadShader("post_Low.fxo", BloomShaderName()); }

void UnloadPostProcess() {
  // The pointer is tested because a material can be destroyed when no renderer exists, and then
  // there is nothing to unload from.
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(BloomShaderName());
}
}  // namespace

// ---- Downsample ----

DownsampleMaterial::DownsampleMaterial() {
  SetDefaultTechnique(LoadPostProcess(), NHashedString("PostProcessDownsample"));
}

DownsampleMaterial::~DownsampleMaterial() { UnloadPostProcess(); }

bool DownsampleMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                  NShaderParamInformant* asker) {
  if (!mapping) return NMaterial::SetParam(mapping, passName, asker);
  const crt::Names& n = crt::N();
  const NHashedString param = mapping->name;
  if (param == n.preHUDBuffer) {
    // While the camera effects are drawn, the bloom is taken from their picture.
    mapping->SetStringValue(crt::FilmedPicture());
  } else if (param == n.sceneTexels) {
    // Measured on the same picture that PreHUDBuffer is bound to; a lookup taken from another
    // picture would pick the wrong texels when their sizes differ.
    mapping->SetVectorValue(crt::GameTexelLookup(crt::FilmedPicture()));
  } else if (param == n.frameSize) {
    mapping->SetVectorValue(crt::FrameSize());
  } else if (param == n.bloomScale) {
    mapping->SetVectorValue(crt::BloomScale(crt::Float(n.crt, n.bloomDown)));
  } else if (param == n.pauseOpacity) {
    mapping->SetFloatValue(crt::BackdropOpacity());
  } else if (param == n.downsampleBuffer || param == n.downsampleBufferSampleRegion ||
             param == n.rcpScreenSize || param == n.downsampleOffset) {
    // Returning here keeps these names from reaching NMaterial::SetParam and the asker.
    return false;
  } else {
    return NMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}

// ---- Upsample ----

UpsampleMaterial::UpsampleMaterial() {
  SetDefaultTechnique(LoadPostProcess(), NHashedString("PostProcessUpsample"));
}

UpsampleMaterial::~UpsampleMaterial() { UnloadPostProcess(); }

NVec4 UpsampleMaterial::CornerOffset(int width, int height) {
  static const NHashedString viewName("Downsample View");
  NRenderer* renderer = NRenderer::Instance;
  auto* view = renderer ? renderer->GetRenderPass<NRenderPass_SetViewport>(viewName) : nullptr;
  if (!view || width <= 0 || height <= 0) return NVec4(0.0f, 0.0f, 0.0f, 0.0f);
  // In whole pixels, as the renderer places the viewport.
  const float w = float(width), h = float(height);
  // With X = 0.75 on a 1920 pixel wide buffer this gives 1440, and the returned share is 1440 /
  // 1920 = 0.75.
  const float left = std::floor(view->viewport.X * w + 0.5f);
  // The viewport's Y counts from the top and the result from the bottom, hence the flip: Y = 0 and
  // H = 0.25 on 1080 rows give 810.
  const float bottom = std::floor((1.0f - view->viewport.Y - view->viewport.H) * h + 0.5f);
  return NVec4(left / w, bottom / h, 0.0f, 0.0f);
}

NVec4 UpsampleMaterial::SampleRegion(int width, int height, float scale) {
  const float w = float(width), h = float(height);
  // At width 1366 and scale 0.25 the side is 341.5 pixels, rounded to 342, so the share is 342 /
  // 1366 and not exactly 0.25.
  return NVec4(std::floor(w * scale + 0.5f) / w, std::floor(h * scale + 0.5f) / h, 0.0f, 0.0f);
}

bool UpsampleMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                NShaderParamInformant* asker) {
  if (!mapping) return NMaterial::SetParam(mapping, passName, asker);
  const crt::Names& n = crt::N();
  const NHashedString param = mapping->name;
  if (param == n.downsampleBuffer) {
    mapping->SetStringValue(n.downsampledBuffer);
  } else if (param == n.downsampleBufferSampleRegion) {
    int w = 1, h = 1;
    crt::ScreenResolution(w, h);
    mapping->SetVectorValue(SampleRegion(w, h, crt::Float(n.crt, n.bloomBufferScale)));
  } else if (param == n.rcpScreenSize) {
    mapping->SetVectorValue(crt::RcpScreenResolution());
  } else if (param == n.screenTexels) {
    mapping->SetVectorValue(crt::ScreenTexels());
  } else if (param == n.downsampleOffset) {
    int w = 1, h = 1;
    crt::ScreenResolution(w, h);
    mapping->SetVectorValue(CornerOffset(w, h));
  } else if (param == n.bloomScale) {
    // The upsample has its own radius setting, apart from the one the downsample reads.
    mapping->SetVectorValue(crt::BloomScale(crt::Float(n.crt, n.bloomUp)));
  } else if (param == n.pauseOpacity) {
    mapping->SetFloatValue(crt::BackdropOpacity());
  } else if (param == n.preHUDBuffer) {
    return false;
  } else {
    return NMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}

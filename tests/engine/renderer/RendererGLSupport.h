#pragma once
// What the GL renderer tests share: an informant that supplies the basic
// effect's parameters by name, starting the renderer on a test context, and
// the colours they draw with and read back.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/math/NColor.h"
#include "engine/core/math/NVecMath.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParamInformant.h"
#include "engine/renderer/NShaderParams.h"
#include "tests/support/GLContext.h"

namespace renderer_test {

// Opaque colours to fill images and targets with.
inline constexpr NColor8 kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255),
    kWhite(255, 255, 255, 255);

// The pixel a colour reads back as.
inline uint32_t Packed(NColor8 c) { return trov_test::GLContext::rgba(c.r, c.g, c.b, c.a); }

// Opaque pixels as the context reads them back.
inline const uint32_t kBlackPixel = trov_test::GLContext::rgba(0, 0, 0);
inline const uint32_t kWhitePixel = trov_test::GLContext::rgba(255, 255, 255);
inline const uint32_t kRedPixel = trov_test::GLContext::rgba(255, 0, 0);
inline const uint32_t kGreenPixel = trov_test::GLContext::rgba(0, 255, 0);

// Supplies a colour (also as the tint), an identity matrix and a texture by name.
class BasicInformant : public NShaderParamInformant {
 public:
  explicit BasicInformant(const NVec4& startColour) : colour(startColour) {}
  NVec4 colour;
  NHashedString texture;
  bool SetParam(NShaderParamMapping* m, NHashedString pass, NShaderParamInformant* asker) override {
    static const NHashedString kColor("Color"), kTint("Tint"), kMatrix("WorldViewProj"),
        kTexture("DiffuseTexture");
    if (m->name == kColor || m->name == kTint) {
      m->SetVectorValue(colour);
      return true;
    }
    if (m->name == kMatrix) {
      m->SetMatrixValue(NMat4());
      return true;
    }
    if (m->name == kTexture) {
      m->SetStringValue(texture);
      return true;
    }
    return NShaderParamInformant::SetParam(m, pass, asker);
  }
};

// Starts the renderer windowed, without vsync, on the test context's window.
inline NRenderer* StartRenderer(trov_test::GLContext& ctx) {
  int w = ctx.width(), h = ctx.height();
  bool vsync = false, fullscreen = false;
  NUtilVector<NHashedString> warnings;
  NRenderer* r = NRenderer::GetInstance();
  r->init(ctx.window(), w, h, vsync, fullscreen, warnings, ctx.context());
  return r;
}

}  // namespace renderer_test

#pragma once
// What the GL renderer tests share: an informant that supplies the basic
// effect's parameters by name, and starting the renderer on a test context.

#include <gtest/gtest.h>

#include "engine/core/math/NVecMath.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParamInformant.h"
#include "engine/renderer/NShaderParams.h"
#include "tests/support/GLContext.h"

namespace renderer_test {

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

/*
 * Brings up a renderer, the texture manager and the "Basic" effect on a live GL context for each
 * test, and draws through them. The texture name or flat colour travels in a DrawInformant, which
 * draw hands to the shader once per parameter scope. When the context is not usable, SetUp stops
 * early and leaves r, mgr and shader null, so a test has to check ctx before it draws.
 */
#pragma once
// A renderer on a real GL context with the texture manager and the engine's
// basic effect, and draws that show a named texture or a flat colour.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/NStreamMgr.h"
#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NShaderParamInformant.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTechnique.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/renderer/NVertBuf.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TempUserFolder.h"

namespace texture_test {

// Supplies the basic effect's parameters, starting white.
class DrawInformant : public renderer_test::BasicInformant {
 public:
  DrawInformant() : BasicInformant(NVec4(1, 1, 1, 1)) {}
};

class TextureGL : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ctx.ok()) return;
    r = renderer_test::StartRenderer(ctx);
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::SourceDir() + "/data/effects").c_str());
    mgr = NTexMgr::GetInstance();
    shader = new NShader("Effects/Basic.fxo", NHashedString("Basic"));
  }
  void TearDown() override {
    // After a SetUp that stopped early both pointers are still null: delete accepts that, the call
    // through r needs its test. The shader and the render targets go before the singletons.
    delete shader;
    if (r) r->DestroyAllRenderTargets();
    NTexMgr::DestroyInstance();
    NShaderMgr::DestroyInstance();
    NRenderer::DestroyInstance();
    NStreamMgr::DestroyInstance();
  }

  // Draws through the basic effect: the whole target, or its lower-left half.
  void draw(const char* technique, DrawInformant& informant, bool wholeTarget) {
    NTechnique* t = shader->GetTechnique(NHashedString(technique));
    ASSERT_NE(t, nullptr);
    r->setShader(shader);
    r->setTechnique(t->techniqueHandle);
    r->beginTechnique();
    ASSERT_TRUE(r->beginPass(0));
    bool assigned = false;
    for (int scope = 0; scope < ParamScope_Count; ++scope)
      shader->AssignParams(EParamScope(scope), &informant, gNullStr, assigned, r->currentPass);
    // Corners in the order lower left, lower right, upper left, upper right; 12 bytes are three
    // floats, 8 are two.
    const float positions[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    const float uvs[] = {0, 0, 1, 0, 0, 1, 1, 1};
    NVertStr streams[2];
    streams[0].data = positions;
    streams[0].elementSize = 12;
    streams[0].usage = StreamUsage_Position;
    streams[1].data = uvs;
    streams[1].elementSize = 8;
    streams[1].usage = StreamUsage_TexCoord0;
    NVertBuf vb(streams, 2, 4);
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
    // Three indices give the lower-left triangle 0, 1, 2; six add 2, 1, 3 and complete the square.
    NIndBuf ib(indices, wholeTarget ? 6 : 3, false);
    // vb is a local, so an earlier draw's buffer may have had the same address.
    r->forgetVertexBuffer();
    r->setVertexBuffer(&vb);
    r->setIndexBuffer(&ib);
    r->render(-1);
    r->endPass();
    glFinish();
  }
  void drawTexture(NHashedString name) {
    DrawInformant informant;
    informant.texture = name;
    draw("Textured", informant, true);
  }
  void drawFlatHalf(const NVec4& colour) {
    DrawInformant informant;
    informant.colour = colour;
    draw("Flat", informant, false);
  }
  void fullViewport() { r->setViewportRect(0, 0, ctx.width(), ctx.height()); }

  // Destroyed in reverse order after TearDown, so the context outlives the renderer and the folder
  // outlives both.
  trov_test::TempUserFolder user;  // where logged lines go
  trov_test::GLContext ctx;
  NRenderer* r = nullptr;
  NTexMgr* mgr = nullptr;
  NShader* shader = nullptr;
};

}  // namespace texture_test

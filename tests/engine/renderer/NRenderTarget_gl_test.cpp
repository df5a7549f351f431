// Render targets on a real GL context: drawn into, sampled, read back and
// rebuilt by a renderer reset.
#include "engine/renderer/NRenderTarget.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/renderer/NGLObject.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/engine/renderer/TextureGLSupport.h"
#include "tests/support/PackImage.h"

namespace {

using RenderTargetsGL = texture_test::TextureGL;

using renderer_test::kBlue;
using renderer_test::kGreen;
using renderer_test::kRed;
using renderer_test::Packed;

}  // namespace

TEST_F(RenderTargetsGL, TargetIsDrawnIntoSampledReadBackAndSurvivesAReset) {
  TROV_REQUIRE_GL(ctx);
  const NHashedString name("Scene");
  NRenderTarget* target = new NRenderTarget(name, 32, 32, NTextureFormat_RGBA, false, true);

  // Into the target: blue, then green over its lower-left half.
  target->setAsActiveTarget();
  EXPECT_EQ(r->targetWidth, 32);
  r->clear(NColor8(0, 0, 255, 255), 1.0f);
  drawFlatHalf(NVec4(0, 1, 0, 1));

  // Back buffer: the target drawn over the whole window.
  r->restoreBackBuffer();
  r->clear(NColor8(0, 0, 0, 255), 1.0f);
  drawTexture(name);
  EXPECT_EQ(ctx.pixel(4, 4), Packed(kGreen));
  EXPECT_EQ(ctx.pixel(60, 60), Packed(kBlue));
  EXPECT_EQ(ctx.pixel(60, 2), Packed(kBlue));

  // Read back: R, G, B, A bytes, the bottom row first.
  std::vector<NColor8> picture(32 * 32);
  target->CopyToBuffer(picture.data(), 32 * 32 * 4);
  EXPECT_EQ(picture[0], kGreen);            // bottom left
  EXPECT_EQ(picture[31], kBlue);            // bottom right: right of the diagonal
  EXPECT_EQ(picture[31 * 32], kBlue);       // top left
  EXPECT_EQ(picture[31 * 32 + 31], kBlue);  // top right
  EXPECT_EQ(picture[10 * 32 + 5], kGreen);  // inside the triangle
  std::vector<NColor8> firstRow(32 * 2, NColor8(7, 7, 7, 7));
  target->CopyToBuffer(firstRow.data(), 32 * 4);
  EXPECT_EQ(firstRow[0], kGreen);
  EXPECT_EQ(firstRow[32], NColor8(7, 7, 7, 7));  // only the count asked for

  // A reset rebuilds the GPU side under the same name, size and format.
  int w = ctx.width(), h = ctx.height();
  bool vsync = false, fullscreen = false;
  r->reset(ctx.window(), w, h, vsync, fullscreen);
  EXPECT_EQ(target->name, name);
  EXPECT_EQ(target->width, 32);
  EXPECT_EQ(target->height, 32);
  ASSERT_NE(mgr->get(name), nullptr);
  EXPECT_EQ(mgr->get(name)->handle, target->colourTexture);
  EXPECT_EQ(mgr->textures(name)->count, 1);
  EXPECT_TRUE(glIsTexture(static_cast<NGLObject*>(target->colourTexture)->glName));
  ASSERT_EQ(r->renderTargets.size(), 1u);

  target->setAsActiveTarget();
  r->clear(NColor8(255, 0, 0, 255), 1.0f);
  r->restoreBackBuffer();
  r->clear(NColor8(0, 0, 0, 255), 1.0f);
  drawTexture(name);
  EXPECT_EQ(ctx.pixel(4, 4), Packed(kRed));
  EXPECT_EQ(ctx.pixel(60, 60), Packed(kRed));
  target->CopyToBuffer(picture.data(), 32 * 32 * 4);
  EXPECT_EQ(picture[0], kRed);

  delete target;
  EXPECT_FALSE(mgr->isLoaded(name));
  EXPECT_TRUE(r->renderTargets.empty());
}

TEST_F(RenderTargetsGL, EveryFormatReadsBackAsRGBABytesAndUndrawableOnesFallBack) {
  TROV_REQUIRE_GL(ctx);
  struct Case {
    const char* what;
    NTextureFormat format;
    NColor8 readBack;  // after a clear to (255, 128, 0, 255)
    bool fallsBack;
  };
  const Case kCases[] = {
      {"RGBA", NTextureFormat_RGBA, NColor8(255, 128, 0, 255), false},
      {"RGB", NTextureFormat_RGB, NColor8(255, 128, 0, 255), false},
      {"RGBA16F", NTextureFormat_RGBA16F, NColor8(255, 128, 0, 255), false},
      {"RGBA32F", NTextureFormat_RGBA32F, NColor8(255, 128, 0, 255), false},
      {"R16F", NTextureFormat_R16F, NColor8(255, 0, 0, 255), false},
      {"DXT1, not colour-renderable", NTextureFormat_DXT1, NColor8(255, 128, 0, 255), true},
      {"no GL format at all", NTextureFormat(99), NColor8(255, 128, 0, 255), true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    trov_test::CapturedLog log;
    NRenderTarget target(NHashedString("Target"), 8, 8, c.format, false, true);
    const std::string out = log.take();
    EXPECT_EQ(out.find("framebuffer incomplete") != std::string::npos, c.fallsBack) << out;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<NGLObject*>(target.framebuffer)->glName);
    EXPECT_EQ(glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    target.setAsActiveTarget();
    r->clear(NColor8(255, 128, 0, 255), 1.0f);
    r->restoreBackBuffer();
    std::vector<NColor8> picture(8 * 8);
    target.CopyToBuffer(picture.data(), 8 * 8 * 4);
    EXPECT_EQ(picture[0], c.readBack);
    EXPECT_EQ(picture[63], c.readBack);
  }
}

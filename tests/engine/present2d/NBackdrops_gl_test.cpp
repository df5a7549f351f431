// The depth backdrop and the dialog box frame drawn on a real GL context
// through the shipped effects and frame picture, on a window of the 256 x 208
// screen the dialog box is measured in. Pixels read back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/app/NConfigFile.h"
#include "engine/core/NStreamMgr.h"
#include "engine/present2d/NDepthBackdrop.h"
#include "engine/present2d/NDialogBackdrop.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/TestPaths.h"

using trov_test::GLContext;

namespace {

using present_test::H;

class BackdropsGL : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ctx.ok()) return;
    r = renderer_test::StartRenderer(ctx);
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    NTexMgr::GetInstance();
    NConfigFile::DestroyInstance();
    app_test::RegisterSettings(scoped.game);
    r->CreateRenderGroup(H("Backdrop Group"));
    r->rootPass->children.push(r->CreateRenderPass<NRenderPass_DrawGroups>(H("Backdrop Draw")));
    r->AddGroupToRenderPass(H("Backdrop Group"), H("Backdrop Draw"));
  }
  void TearDown() override {
    if (!ctx.ok()) return;
    delete quad;
    if (NRenderer::Instance) NRenderer::Instance->DestroyAllAssets();
    NShaderMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NRenderer::DestroyInstance();
    NStreamMgr::DestroyInstance();
    NConfigFile::DestroyInstance();
  }
  void Use(NMesh* q) {
    quad = q;
    r->AddRenderableToRenderGroup(quad, H("Backdrop Group"));
  }
  // Blue behind, so what the backdrops leave out or let through shows.
  void Draw() {
    r->clear(NColor8(0, 0, 255, 255), 1.0f);
    r->RenderAll();
    glFinish();
  }
  // x from the left and y from the top, in pixels of the 256 x 208 window.
  void ExpectPixel(int x, int y, int red, int green, int blue, const char* what) {
    const uint32_t p = ctx.pixel(x, ctx.height() - 1 - y);
    const int got[3] = {int(p >> 24), int((p >> 16) & 0xff), int((p >> 8) & 0xff)};
    const int want[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i)
      EXPECT_LE(std::abs(got[i] - want[i]), 1)
          << what << " at (" << x << ", " << y << "): got (" << got[0] << ", " << got[1] << ", " << got[2]
          << "), want (" << red << ", " << green << ", " << blue << ")";
  }

  GLContext ctx{256, 208};
  trov_test::RecordingMessageBoxSink boxes;
  present_test::ScopedGame<> scoped;
  NRenderer* r = nullptr;
  NMesh* quad = nullptr;
};

}  // namespace

TEST_F(BackdropsGL, TheDepthBackdropFillsTheSceneWithItsColour) {
  TROV_REQUIRE_GL(ctx);
  Use(new NDepthBackdropQuad());
  Draw();
  // Mid grey at half opacity over blue: half of 128, plus half of 255 in blue.
  for (int y : {0, 104, 207}) ExpectPixel(128, y, 64, 64, 191, "scene");
  EXPECT_TRUE(boxes.boxes.empty()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].message);
}

TEST_F(BackdropsGL, TheDialogBoxFramesItsInsideSixteenPixelsFromTheEdges) {
  TROV_REQUIRE_GL(ctx);
  DialogBackdropQuad* box = new DialogBackdropQuad();
  Use(box);
  // 224 x 48 pixels at the bottom: x 16 to 240, y 144 to 192; the frame's
  // eight-pixel corners and edges keep their size, one sheet texel a pixel.
  DialogBackdropMaterial* m = box->GetDialogMaterial();
  m->width = 0.875f;
  m->height = 48.0f / 208.0f;
  m->anchor = DialogAnchor_Bottom;
  Draw();
  EXPECT_TRUE(boxes.boxes.empty()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].message);
  const int middle = 168;
  ExpectPixel(15, middle, 0, 0, 255, "left of the box");
  ExpectPixel(16, middle, 0, 0, 255, "the sheet's masked outer column");
  ExpectPixel(17, middle, 252, 252, 252, "white line");
  ExpectPixel(18, middle, 252, 252, 252, "white line");
  ExpectPixel(19, middle, 124, 124, 124, "grey line");
  ExpectPixel(16, 144, 0, 0, 255, "masked corner");
  ExpectPixel(128, 145, 252, 252, 252, "top line");
  ExpectPixel(240, middle, 0, 0, 255, "right of the box");
  ExpectPixel(128, 200, 0, 0, 255, "below the box");
  // The inside hides the scene: black until the game gives it a backdrop
  // colour, that colour then, and the sheet's black when boxes are solid.
  ExpectPixel(128, middle, 0, 0, 0, "inside");
  m->backdropColour = NColor8(16, 32, 64, 255);
  Draw();
  ExpectPixel(128, middle, 16, 32, 64, "inside in the backdrop colour");
  NConfigFile::GetInstance()->SetVariableValue(gNullStr, H("OpaqueDialogBoxes"), "true");
  Draw();
  ExpectPixel(128, middle, 0, 0, 0, "opaque inside");
  m->anchor = DialogAnchor_Top;
  Draw();
  ExpectPixel(128, 40, 0, 0, 0, "inside at the top");
  ExpectPixel(128, middle, 0, 0, 255, "the bottom, left free");
}

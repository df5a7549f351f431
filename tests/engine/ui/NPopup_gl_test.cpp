// The popup panel on a real GL context through the shipped effect and panel
// picture: it covers its share of the screen on the bottom edge, centred,
// and fades with the message in front of the queue. Pixels read back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/app/NBaseGame.h"
#include "engine/core/NStreamMgr.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/ui/NPopupBackdrop.h"
#include "engine/ui/NPopupComponent.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/engine/ui/UITestSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/TestPaths.h"

namespace popup_gl_test {

using trov_test::GLContext;

using ui_test::H;

class PopupGL : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ctx.ok()) return;
    previous = NCore::Instance;
    NCore::Instance = &game;
    r = renderer_test::StartRenderer(ctx);
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    NTexMgr::GetInstance();
    r->CreateRenderGroup(H("Popup Group"));
    r->rootPass->children.push(r->CreateRenderPass<NRenderPass_DrawGroups>(H("Popup Draw")));
    r->AddGroupToRenderPass(H("Popup Group"), H("Popup Draw"));
  }
  void TearDown() override {
    if (!ctx.ok()) return;
    game.ClearPersistentEntities(false);
    if (NRenderer::Instance) NRenderer::Instance->DestroyAllAssets();
    NShaderMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NRenderer::DestroyInstance();
    NStreamMgr::DestroyInstance();
    NCore::Instance = previous;
  }
  // White behind, so the panel's darkening shows.
  void Draw() {
    r->clear(NColor8(255, 255, 255, 255), 1.0f);
    r->RenderAll();
    glFinish();
  }
  int Brightness(int x, int y) {
    const uint32_t p = ctx.pixel(x, y);
    return int(p >> 24) + int((p >> 16) & 0xff) + int((p >> 8) & 0xff);
  }

  GLContext ctx{64, 64};
  trov_test::RecordingMessageBoxSink boxes;
  NBaseGame game;
  NCore* previous = nullptr;
  NRenderer* r = nullptr;
};

TEST_F(PopupGL, ThePanelSitsOnTheBottomEdgeAndFadesWithTheMessage) {
  TROV_REQUIRE_GL(ctx);
  NPopupBackdrop* backdrop = new NPopupBackdrop();
  game.SetPersistentEntity(NPopupBackdrop::PersistentName(), backdrop);
  PopupBackdropQuad* quad = NPopupBackdrop::FindQuad();
  ASSERT_NE(quad, nullptr);
  r->AddRenderableToRenderGroup(quad, H("Popup Group"));
  NPopupComponent popup;
  popup.QueueMessage(NString("Hello"));
  popup.Tick(1.0f);
  // Half the width, a quarter of the height: x 16 to 48, y 0 to 16 from the
  // bottom of a 64 x 64 window.
  quad->visible = true;
  quad->GetPopupMaterial()->width = 0.5f;
  quad->GetPopupMaterial()->height = 0.25f;
  Draw();
  EXPECT_TRUE(boxes.boxes.empty()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].message);
  const int white = 3 * 255;
  const int full = Brightness(32, 8);
  EXPECT_LT(full, white / 2);
  for (int x : {8, 56}) EXPECT_EQ(Brightness(x, 8), white) << "beside the panel at x " << x;
  EXPECT_EQ(Brightness(32, 24), white) << "above the panel";

  // A quarter second before the message ends it is half faded.
  popup.Tick(3.75f);
  ASSERT_FLOAT_EQ(popup.GetOpacity(), 0.5f);
  Draw();
  const int half = Brightness(32, 8);
  EXPECT_GT(half, full);
  EXPECT_LT(half, white);
}

}  // namespace popup_gl_test

// A small menu on a real GL context through the shipped font, menu effects
// and sheets: the backdrop darkens the picture, the widgets are drawn in
// their state colours, fade and slide in, and follow injected controls and
// a mouse click, read back at the positions menu space maps to.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NLocSetup.h"
#include "engine/app/NStartup.h"
#include "engine/app/NVideoModes.h"
#include "engine/core/NStreamMgr.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NEngineControls.h"
#include "engine/input/NInputHandler.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NHUDMaterial.h"
#include "engine/present2d/NInterfaceAssets.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NUIServices.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/TestPaths.h"

namespace menu_draw_gl_test {

using trov_test::GLContext;

constexpr int kWidth = 256;
constexpr int kHeight = 192;

class MenuGame : public NBaseGame {
 public:
  void PauseGame(bool pause) override { paused = pause; }
  bool paused = false;
};

int gAccepts = 0;

class MenuGL : public ::testing::Test {
 protected:
  MenuGL() : ctx(kWidth, kHeight) {}

  void SetUp() override {
    if (!ctx.ok()) return;
    previous = NCore::Instance;
    NCore::Instance = &game;
    // A 4:3 screen: one menu unit is a quarter of a pixel.
    const NScreenState s = ComputeScreenState(kWidth, kHeight, 0, 0, 1);
    game.screenWidth = s.screenWidth;
    game.screenHeight = s.screenHeight;
    game.screenAspect = s.screenAspect;
    game.invHalfScreenWidth = s.invHalfScreenWidth;
    game.invHalfScreenHeight = s.invHalfScreenHeight;
    game.xOffset = s.xOffset;
    game.yOffset = s.yOffset;
    game.pixelToInterfaceX = s.pixelToInterfaceX;
    game.pixelToInterfaceY = s.pixelToInterfaceY;

    r = renderer_test::StartRenderer(ctx);
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    NTexMgr::GetInstance();
    // The menu pass of the engine's render path.
    r->rootPass->children.push(r->CreateRenderPass<NRenderPass_DrawGroups>(NHashedString("Menus")));
    for (NHashedString g : {game.GetMenuBackdropGroupName(), game.GetMenuUnderlayGroupName(),
                            game.GetDefaultTitleScreenGroupName(), game.GetMenuGroupName()}) {
      r->CreateRenderGroup(g);
      r->AddGroupToRenderPass(g, NHashedString("Menus"));
    }
    font = new NDefaultFont();
    font->material = NHUDMaterialFactory::BuildHUDMaterial<NDefaultMenuFontMaterial>();
    r->AddRenderableToRenderGroup(font, game.GetMenuGroupName());
    game.defaultMenuFont = font;

    NEngineControls::CreateControls(*NControlConfig::GetInstance());
    NEngineControls::SetUpDefaultControlBindings(*NControlConfig::GetInstance());
    // The interface folder as the program installs it: the menus' state
    // reaches the backdrop's material.
    NUIServices::Install();
    gAccepts = 0;
    NAppServices::PlaySound = [](NHashedString) { ++gAccepts; };
  }

  void TearDown() override {
    if (!ctx.ok()) return;
    for (int step : {4, 22}) {
      if (NShutdown::Steps[step]) NShutdown::Steps[step]();
      NShutdown::SetStep(step, nullptr);
    }
    NAppServices::Reset();
    NLocServices::Reset();
    NInterfaceAssets::NewControllerGlyphs = nullptr;
    NControlConfig::DestroyInstance();
    NInputHandler::DestroyInstance();
    delete font->material;
    delete font;
    if (NRenderer::Instance) NRenderer::Instance->DestroyAllAssets();
    NShaderMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NRenderer::DestroyInstance();
    NStreamMgr::DestroyInstance();
    NCore::Instance = previous;
  }

  // Two buttons, "II" above "FF", each 8 units a texel (2 pixels), and an
  // underlay around them.
  NGameMenu* TestMenu() {
    NGameMenu* menu = new NGameMenu();
    const char* texts[2] = {"II", "FF"};
    for (int i = 0; i < 2; ++i) {
      NMenuButton* b = new NMenuButton();
      b->SetFont(game.GetDefaultMenuFont());
      b->Scale = 8;
      b->SetText(NString(texts[i]));
      b->SetLocation(Pin_TopLeft, 256, 192 + 256 * float(i));
      menu->AddButton(b);
    }
    menu->AddEncompassingUnderlay(NVec2(NGameMenu::kUnderlayMarginX, NGameMenu::kUnderlayMarginY));
    return menu;
  }

  // One frame: input, the menus' update at this clock, then drawing.
  void Frame(float clock, std::initializer_list<int> keys = {}) {
    NInputHandler* in = NInputHandler::GetInstance();
    in->previousState = in->currentState;
    std::memset(in->currentState.keys, 0, sizeof in->currentState.keys);
    for (int k : keys) in->currentState.keys[k] = 1;
    NControlConfig::GetInstance()->Tick(1.0f / 60, clock, 1);
    NMenuMgr::GetInstance()->DoInput();
    NMenuMgr::GetInstance()->Update(clock);
    r->clear(NColor8(0, 0, 255, 255), 1.0f);
    r->RenderAll();
    glFinish();
  }

  // The pixel at (x, y) of the game screen, y from the top.
  uint32_t At(int x, int y) const { return ctx.pixel(x, kHeight - 1 - y); }
  static int Red(uint32_t p) { return int(p >> 24); }
  static int Blue(uint32_t p) { return int((p >> 8) & 0xFF); }

  GLContext ctx;
  trov_test::RecordingMessageBoxSink boxes;
  MenuGame game;
  NCore* previous = nullptr;
  NRenderer* r = nullptr;
  NDefaultFont* font = nullptr;
};

TEST_F(MenuGL, AMenuFadesInOverItsBackdropAndFollowsTheControls) {
  TROV_REQUIRE_GL(ctx);
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  mgr->OpenMenu(TestMenu(), MenuNav_Forward);

  // The first I's top-left texel, below the line's three clear rows: menu
  // (256, 216) is pixel (64, 54); the second button's F at (64, 118).
  Frame(0);
  EXPECT_TRUE(game.paused);
  // Fully faded out: nothing of the widgets shows yet, but the backdrop
  // darkens the whole picture (the first menu on an empty stack does not
  // fade the backdrop in).
  const uint32_t corner = At(2, 2);
  EXPECT_EQ(Red(corner), 0);
  EXPECT_NEAR(Blue(corner), 255 - 128, 3);
  EXPECT_NEAR(Blue(At(2, kHeight - 3)), 255 - 192, 3);

  Frame(0.125f);  // half way: half opaque and sliding in from the right
  const uint32_t half = At(64 + 8, 55);
  EXPECT_GT(Red(half), 60);
  EXPECT_LT(Red(half), 200);

  Frame(1);  // at rest
  EXPECT_EQ(mgr->State, MenuState_Ready);
  EXPECT_NEAR(Red(At(65, 55)), 254, 2);   // the selected button, white
  EXPECT_NEAR(Red(At(65, 119)), 127, 2);  // the other one, grey
  // The underlay lies around both: its rim is 80 units (20 pixels) left of the
  // text, its inside darker than the backdrop alone... but not the ground.
  EXPECT_NE(At(64 - 10, 80), At(2, 80));

  // Down moves the selection: the colours swap.
  Frame(1.1f, {81});
  EXPECT_NEAR(Red(At(65, 55)), 127, 2);
  EXPECT_NEAR(Red(At(65, 119)), 254, 2);
  // Return accepts (the sound), Escape closes: after the fade-out the
  // picture is clear again and the game runs.
  Frame(1.2f, {40});
  EXPECT_EQ(gAccepts, 2);  // the move and the accept
  Frame(1.3f, {41});
  Frame(1.4f);
  Frame(1.8f);
  EXPECT_TRUE(mgr->Empty());
  EXPECT_FALSE(game.paused);
  EXPECT_EQ(At(2, 2), GLContext::rgba(0, 0, 255));
  EXPECT_EQ(At(65, 55), GLContext::rgba(0, 0, 255));
}

TEST_F(MenuGL, AClickSelectsAndAcceptsTheWidgetUnderTheMouse) {
  TROV_REQUIRE_GL(ctx);
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  mgr->OpenMenu(TestMenu(), MenuNav_Forward);
  Frame(0);
  Frame(1);
  // Pixel (66, 114) is inside the second button.
  mgr->ProcessMouseInput(NVec2(66, 114), NVec2(0, 0), true, false, false);
  EXPECT_EQ(mgr->TopMenu()->SelectedIndex, 1);
  EXPECT_EQ(gAccepts, 1);
  Frame(1.1f);
  EXPECT_NEAR(Red(At(65, 119)), 254, 2);
}

}  // namespace menu_draw_gl_test

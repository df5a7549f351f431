#pragma once
// The engine's menus on a real GL context, as the program has them: the
// shipped fonts, glyph sets, menu effects and "Menus" strings, every engine
// setting registered (the video ones giving a 512 x 384 window, so one menu
// unit is half a pixel), the engine's controls, and the render path's menu
// pass with its groups. A frame runs the game's order: input polled, the
// menus' update (which queues the drawing), the menus' input, drawing, and
// the picture read back.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineCommands.h"
#include "engine/app/NLocSetup.h"
#include "engine/app/NStartup.h"
#include "engine/core/NStreamMgr.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NEngineControls.h"
#include "engine/input/NInputHandler.h"
#include "engine/present2d/NInterfaceAssets.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NUIServices.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/engine/ui/UITestSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/TestPaths.h"

namespace menu_gl_test {

using ui_test::H;

constexpr int kWidth = 512;
constexpr int kHeight = 384;

class EngineMenusGL : public ::testing::Test {
 protected:
  EngineMenusGL() : ctx(kWidth, kHeight) {}

  void SetUp() override {
    if (!ctx.ok()) return;
    previous = NCore::Instance;
    NCore::Instance = &game;
    app_test::RegisterSettings(game);
    NConfigFile* c = NConfigFile::GetInstance();
    c->SetVariableValue(H("Video"), H("Fullscreen"), "false");
    c->SetVariableValue(H("Video"), H("WidthWindowed"), "512");
    c->SetVariableValue(H("Video"), H("HeightWindowed"), "384");
    game.SetCurrentScreenRes();

    r = renderer_test::StartRenderer(ctx);
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    NTexMgr::GetInstance();
    r->rootPass->children.push(r->CreateRenderPass<NRenderPass_DrawGroups>(H("Menus")));
    for (NHashedString g :
         {game.GetMenuBackdropGroupName(), game.GetMenuUnderlayGroupName(),
          game.GetDefaultTitleScreenGroupName(), game.GetMenuGroupName(), game.GetMenuGlyphGroupName()}) {
      r->CreateRenderGroup(g);
      r->AddGroupToRenderPass(g, H("Menus"));
    }
    NInterfaceAssets::Install();
    NInterfaceAssets::Load();
    NUIServices::Install();
    NLocMgr* loc = NLocMgr::GetInstance();
    loc->AddStringFile("Menus.txt");
    loc->SetDefaultPath("", true);
    loc->SetDefaultPath("", false);
    NEngineControls::CreateControls(*NControlConfig::GetInstance());
    NEngineControls::SetUpDefaultControlBindings(*NControlConfig::GetInstance());
    game.RegisterConsoleCommands();
  }

  void TearDown() override {
    if (!ctx.ok()) return;
    for (int step : {4, 22}) {
      if (NShutdown::Steps[step]) NShutdown::Steps[step]();
      NShutdown::SetStep(step, nullptr);
    }
    NInterfaceAssets::Release();
    if (NShutdown::Steps[6]) NShutdown::Steps[6]();
    NShutdown::SetStep(6, nullptr);
    NAppServices::Reset();
    NLocServices::Reset();
    NCommandServices::Reset();
    NConfigFile::DestroyInstance();
    NControlConfig::DestroyInstance();
    NInputHandler::DestroyInstance();
    if (NRenderer::Instance) NRenderer::Instance->DestroyAllAssets();
    NShaderMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NRenderer::DestroyInstance();
    NStreamMgr::DestroyInstance();
    NCore::Instance = previous;
  }

  // One frame with these keys (SDL scancodes) held.
  void Frame(std::initializer_list<int> keys = {}) {
    NInputHandler* in = NInputHandler::GetInstance();
    in->previousState = in->currentState;
    std::memset(in->currentState.keys, 0, sizeof in->currentState.keys);
    for (int k : keys) in->currentState.keys[k] = 1;
    clock += 1.0f / 60;
    NControlConfig::GetInstance()->Tick(1.0f / 60, clock, 1);
    NMenuMgr::GetInstance()->Update(clock);
    NMenuMgr::GetInstance()->DoInput();
    r->clear(NColor8(0, 0, 255, 255), 1.0f);
    r->RenderAll();
    glFinish();
    pixels.assign(size_t(kWidth) * kHeight * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  // Enough frames for any fade to run out.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // A channel (0 red, 1 green, 2 blue) of the pixel at menu (x, y).
  int At(float x, float y, int channel) const {
    const int px = int(x / 2), py = kHeight - 1 - int(y / 2);
    if (px < 0 || px >= kWidth || py < 0 || py >= kHeight) return 0;
    return pixels[(size_t(py) * kWidth + size_t(px)) * 4 + size_t(channel)];
  }
  int RedAt(float x, float y) const { return At(x, y, 0); }
  // Pixels of a menu-space box bright in red or green: text in any of the
  // state colours (the panel behind is dark blue).
  int Lit(const NMenuBounds& b, int threshold = 150) const {
    int n = 0;
    for (float y = b.top; y < b.top + b.height; y += 2)
      for (float x = b.left; x < b.left + b.width; x += 2)
        n += At(x, y, 0) > threshold || At(x, y, 1) > threshold;
    return n;
  }

  trov_test::GLContext ctx;
  trov_test::RecordingMessageBoxSink boxes;
  NBaseGame game;
  NCore* previous = nullptr;
  NRenderer* r = nullptr;
  float clock = 0;
  std::vector<uint8_t> pixels;
};

}  // namespace menu_gl_test

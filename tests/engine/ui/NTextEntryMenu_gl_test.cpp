// "uitest" on a real GL context with the engine's own interface assets: the
// widget test menu opens without a backdrop, its text field takes typed and
// pasted text from SDL's event queue and the clipboard, and its "FOV" slider
// follows the arrow keys and a mouse drag, its knob read back where the
// value puts it.
#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineCommands.h"
#include "engine/app/NLocSetup.h"
#include "engine/app/NStartup.h"
#include "engine/app/NVideoModes.h"
#include "engine/core/NStreamMgr.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NEngineControls.h"
#include "engine/input/NInputHandler.h"
#include "engine/present2d/NInterfaceAssets.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/ui/NDefaultTextEntryMenu.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NMenuSlider.h"
#include "engine/ui/NMenuTextEntry.h"
#include "engine/ui/NUIServices.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/MessageBoxSink.h"

using trov_test::GLContext;

namespace {

NHashedString H(const char* text) { return NHashedString(text); }

// A 4:3 screen at half the menu space: one menu unit is half a pixel.
constexpr int kWidth = 512;
constexpr int kHeight = 384;

// SDL scancodes.
constexpr int kReturn = 40, kRight = 79, kLeft = 80, kDown = 81, kUp = 82, kV = 25, kLeftCtrl = 224;

class TextEntryMenuGL : public ::testing::Test {
 protected:
  TextEntryMenuGL() : ctx(kWidth, kHeight) {}

  void SetUp() override {
    if (!ctx.ok()) return;
    previous = NCore::Instance;
    NCore::Instance = &game;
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
    NStreamMgr::GetInstance()->AddSourceFolder(TROV_TEST_RUNTIME_DIR);
    NTexMgr::GetInstance();
    r->rootPass->children.push(r->CreateRenderPass<NRenderPass_DrawGroups>(H("Menus")));
    for (NHashedString g :
         {game.GetMenuBackdropGroupName(), game.GetMenuUnderlayGroupName(),
          game.GetDefaultTitleScreenGroupName(), game.GetMenuGroupName(), game.GetMenuGlyphGroupName()}) {
      r->CreateRenderGroup(g);
      r->AddGroupToRenderPass(g, H("Menus"));
    }
    // The engine's fonts and glyph sets, the menus' strings and "FOV" as
    // the program has them at start-up.
    NInterfaceAssets::Install();
    NInterfaceAssets::Load();
    NUIServices::Install();
    NLocMgr* loc = NLocMgr::GetInstance();
    loc->AddStringFile("Menus.txt");
    loc->SetDefaultPath("", true);
    loc->SetDefaultPath("", false);
    NConfigFile::GetInstance()->RegisterConfigVariable(gNullStr, H("FOV"), 75.0f, nullptr);
    NConfigFile::GetInstance()->InstrumentForSlider(gNullStr, H("FOV"), 5, 30, 120);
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

  // One frame in the game's order: input polled, the menus' update (which
  // edits the field and queues the drawing), the menus' input, drawing.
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

  // Text events through SDL's queue and the game's routing, as the frame
  // pumps and hands them on.
  void Type(const char* text) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) game.HandleSDLEvent(e);
    game.DispatchCachedSDLEvents();
  }

  // A channel of the pixel at menu (x, y): 0 red, 1 green.
  int At(float x, float y, int channel) const {
    const int px = int(x / 2), py = kHeight - 1 - int(y / 2);
    return pixels[(size_t(py) * kWidth + size_t(px)) * 4 + size_t(channel)];
  }
  int RedAt(float x, float y) const { return At(x, y, 0); }
  // Pixels of a menu-space box bright in red or green: text in any of the
  // state colours (the panel behind is dark blue).
  int Lit(const NMenuBounds& b) const {
    int n = 0;
    for (float y = b.top; y < b.top + b.height; y += 2)
      for (float x = b.left; x < b.left + b.width; x += 2) n += At(x, y, 0) > 150 || At(x, y, 1) > 150;
    return n;
  }
  float FOV() const { return NConfigFile::GetInstance()->GetVariableValue_Float(gNullStr, H("FOV")); }

  GLContext ctx;
  trov_test::RecordingMessageBoxSink boxes;
  NBaseGame game;
  NCore* previous = nullptr;
  NRenderer* r = nullptr;
  float clock = 0;
  std::vector<uint8_t> pixels;
};

std::string Text(const NString& s) { return std::string(s.text, size_t(s.length)); }

}  // namespace

TEST_F(TextEntryMenuGL, UITestTakesTypedAndPastedTextAndItsSliderFollowsKeysAndTheMouse) {
  TROV_REQUIRE_GL(ctx);
  game.consoleCommand("uitest");
  Frame();
  for (int i = 0; i < 30; ++i) Frame();
  auto* menu = dynamic_cast<NDefaultTextEntryMenu*>(NMenuMgr::GetInstance()->TopMenu());
  ASSERT_TRUE(menu);
  ASSERT_EQ(NMenuMgr::GetInstance()->State, MenuState_Ready);
  // No backdrop: the corner keeps the clear colour. The header is drawn.
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(pixels[2], 255);
  EXPECT_GT(Lit(menu->HeaderLabel->Bounds), 20);

  // Up twice from Accept: the slider row, then the field; Return edits it.
  Frame({kUp});
  Frame();
  Frame({kUp});
  Frame();
  ASSERT_EQ(menu->SelectedIndex, 2);
  Frame({kReturn});
  Frame();
  NMenuTextEntry* field = menu->TextEntry;
  ASSERT_TRUE(field->Editing);
  const float idleRight = field->Bounds.left + field->Bounds.width;

  // A key, then a pasted run in one event.
  Type("Hi");
  Type(" you");
  Frame();
  EXPECT_EQ(Text(field->Caption), "Text EntryHi you");
  // Ctrl+V: the clipboard's first non-blank line, trimmed; the 0x7F byte
  // in it could start no image.
  ASSERT_EQ(SDL_SetClipboardText("\n  ok\x7F  \nnext"), 0);
  Frame({kLeftCtrl});
  Frame({kLeftCtrl, kV});
  Frame();
  EXPECT_EQ(Text(field->Caption), "Text EntryHi youok");
  // Only what fits the 24 bytes.
  Type("!!!!!!!!");
  Frame();
  EXPECT_EQ(Text(field->Caption), "Text EntryHi youok!!!!!!");
  EXPECT_EQ(Text(field->Value), "Text Entry");
  // The text is drawn out to the field's grown right end.
  const float right = field->Bounds.left + field->Bounds.width;
  EXPECT_GT(right, idleRight + 100);
  NMenuBounds tail = field->Bounds;
  tail.left = right - 120;
  tail.width = 120;
  EXPECT_GT(Lit(tail), 10);

  Frame({kReturn});
  Frame();
  EXPECT_FALSE(field->Editing);
  EXPECT_EQ(Text(field->Value), "Text EntryHi youok!!!!!!");
  EXPECT_TRUE(game.textInputReceivers.empty());

  // Down to the slider; Right moves "FOV" from 75 to the next whole degree
  // of the step (a step is 5 degrees of the bar's whole width, 448/420 of
  // the knob's travel).
  Frame({kDown});
  Frame();
  ASSERT_EQ(menu->Selected(), menu->TestSlider);
  Frame({kRight});
  Frame();
  EXPECT_FLOAT_EQ(FOV(), 80);

  // The mouse: a click at the bar's left end and a drag past its right end.
  // The bar spans menu x 256 to 704 on the row at y 384 (pixels half that).
  NMenuSlider* slider = menu->TestSlider;
  const float top = slider->Bounds.top;
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  mgr->ProcessMouseInput(NVec2(128, 192), NVec2(0, 0), true, false, false);
  Frame();
  EXPECT_FLOAT_EQ(FOV(), 30);
  // The knob's white face, above the groove, at its left and right places
  // (elsewhere only the selected widget's faint glow).
  EXPECT_GT(RedAt(256 + 8, top + 10), 200);
  EXPECT_LT(RedAt(676 + 8, top + 10), 170);
  mgr->ProcessMouseInput(NVec2(200, 192), NVec2(72, 0), false, true, false);
  mgr->ProcessMouseInput(NVec2(400, 192), NVec2(200, 0), false, true, false);
  mgr->ProcessMouseInput(NVec2(400, 192), NVec2(0, 0), false, false, true);
  Frame();
  EXPECT_FLOAT_EQ(FOV(), 120);
  EXPECT_LT(RedAt(256 + 8, top + 10), 170);
  EXPECT_GT(RedAt(676 + 8, top + 10), 200);
  // Released: the next step starts from where the knob settled.
  Frame({kLeft});
  Frame();
  EXPECT_FLOAT_EQ(FOV(), 115);
}

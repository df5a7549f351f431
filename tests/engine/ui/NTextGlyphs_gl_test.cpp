// Text with inline controller glyphs drawn on a real GL context through the
// shipped font, glyph sheets and HUD effects: wrapped lines and the button
// pictures read back at the positions the layout gives them.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/app/NBaseGame.h"
#include "engine/core/NStreamMgr.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NGlyphSetMgr.h"
#include "engine/present2d/NHUDMaterial.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/ui/NControllerGlyphs.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/engine/ui/UITestSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/TestCore.h"
#include "tests/support/TestPaths.h"

namespace text_glyphs_gl_test {

using trov_test::GLContext;

using ui_test::H;

constexpr int kWidth = 128;
constexpr int kHeight = 64;

class TextGL : public ::testing::Test {
 protected:
  TextGL() : ctx(kWidth, kHeight) {}

  void SetUp() override {
    if (!ctx.ok()) return;
    previous = NCore::Instance;
    NCore::Instance = &game;
    game.screenWidth = kWidth;
    game.screenHeight = kHeight;
    r = renderer_test::StartRenderer(ctx);
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    NTexMgr::GetInstance();
    r->CreateRenderGroup(H("Text"));
    r->CreateRenderGroup(H("Glyphs"));
    r->rootPass->children.push(r->CreateRenderPass<NRenderPass_DrawGroups>(H("Overlay")));
    r->AddGroupToRenderPass(H("Text"), H("Overlay"));
    r->AddGroupToRenderPass(H("Glyphs"), H("Overlay"));

    fontMaterial = new NDefaultFontMaterial();
    fontMaterial->Init();
    font = new NDefaultFont();
    font->material = fontMaterial;
    font->glyphSetNames.insert(H("xbox_hud"), H("xbox"));
    r->AddRenderableToRenderGroup(font, H("Text"));

    glyphMaterial = new NXboxGlyphsMaterial();
    glyphMaterial->Init();
    glyphs = new NXboxGlyphs();
    glyphs->material = glyphMaterial;
    r->AddRenderableToRenderGroup(glyphs, H("Glyphs"));
    NGlyphSetMgr::GetInstance()->AddGlyphSet(glyphs, H("xbox"), H("xbox_hud"));
  }

  void TearDown() override {
    if (!ctx.ok()) return;
    delete font;
    delete fontMaterial;
    delete glyphs;
    delete glyphMaterial;
    NGlyphSetMgr::DestroyInstance();
    if (NRenderer::Instance) NRenderer::Instance->DestroyAllAssets();
    NShaderMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NRenderer::DestroyInstance();
    NStreamMgr::DestroyInstance();
    NCore::Instance = previous;
  }

  void Draw() {
    r->clear(NColor8(0, 0, 255, 255), 1.0f);
    r->RenderAll();
    glFinish();
  }

  // The pixel at (x, y) of the game screen, y counted from the top.
  uint32_t At(int x, int y) const { return ctx.pixel(x, kHeight - 1 - y); }

  GLContext ctx;
  trov_test::RecordingMessageBoxSink boxes;
  NBaseGame game;
  NCore* previous = nullptr;
  NRenderer* r = nullptr;
  NDefaultFontMaterial* fontMaterial = nullptr;
  NDefaultFont* font = nullptr;
  NXboxGlyphsMaterial* glyphMaterial = nullptr;
  NXboxGlyphs* glyphs = nullptr;
};

const uint32_t kBlue = GLContext::rgba(0, 0, 255);
const uint32_t kWhite = GLContext::rgba(255, 255, 255);

TEST_F(TextGL, WrappedTextWithAButtonGlyphLandsWhereTheLayoutSaysAndStandsUpright) {
  TROV_REQUIRE_GL(ctx);
  ASSERT_EQ(font->GetLineHeight(), 14);
  // At scale 2 the line is 28 high: "FF " is 12 + 12 + 8 = 32 wide; "WW"
  // and the B button are 12 + 12 + 28 = 52, past the wrap width of 60 after
  // it, so they move to the second line, 28 pixels down.
  const NString text = NString::ResolveMarkup("FF WW<img>xbox:b<img>");
  NFontParams p(text, 2.0f);
  p.wrapWidth = 60;
  p.boxHeight = 64;
  p.lineSpacing = 1;
  float w = 0, h = 0;
  font->MeasureText(p, w, h);
  EXPECT_FLOAT_EQ(w, 52.0f);
  EXPECT_FLOAT_EQ(h, 56.0f);
  font->DrawText(p);
  Draw();

  // The F's top row is all ink, its bottom row only the first texel, below
  // the line's three clear rows: the picture stands upright in its cell.
  EXPECT_EQ(At(1, 1), kBlue);
  EXPECT_EQ(At(1, 7), kWhite);
  EXPECT_EQ(At(9, 7), kWhite);
  EXPECT_EQ(At(9, 19), kBlue);
  EXPECT_EQ(At(1, 19), kWhite);
  // Nothing after the space on the first line: the word went down whole.
  for (int x = 34; x < 72; ++x) EXPECT_EQ(At(x, 12), kBlue) << x;
  // "WW" on the second line; its W starts with ink in its first column.
  EXPECT_EQ(At(1, 28 + 7), kWhite);
  // The B button: a red disc in the 28 x 28 cell after the two Ws (x 24 to
  // 52, y 28 to 56), the cell's corner clear.
  EXPECT_EQ(At(24 + 5, 28 + 14), GLContext::rgba(216, 40, 40));
  EXPECT_EQ(At(24, 28), kBlue);

  // The queues were drawn and emptied: the next frame shows nothing.
  Draw();
  EXPECT_EQ(At(1, 1), kBlue);
  EXPECT_EQ(At(24 + 5, 28 + 14), kBlue);
}

TEST_F(TextGL, TextTakesItsColourAndShadow) {
  TROV_REQUIRE_GL(ctx);
  font->DrawShadowedText_Legacy("F", 1, 10, 10, 1, 1, NColor8(255, 255, 0, 255), NColor8(255, 255, 0, 255),
                                false, 0, 0, 1, 2, 2);
  Draw();
  // The F's top-left texel in yellow at (10, 13), below the line's three
  // clear rows; its shadow two pixels right and down shows black where the
  // letter leaves the ground free.
  EXPECT_EQ(At(10, 13), GLContext::rgba(255, 255, 0));
  EXPECT_EQ(At(12, 19), GLContext::rgba(0, 0, 0));
  EXPECT_EQ(At(16, 19), kBlue);
}

}  // namespace text_glyphs_gl_test

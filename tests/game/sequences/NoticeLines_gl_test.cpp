// The start-up notice drawn for real on Mesa in its own font, fitted to the
// window as the splash fits it: every line of the text, a wrapped line
// within a paragraph too, stands as a band of its own with clear rows above
// and below it.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/present2d/NFont.h"
#include "game/sequences/PublicTestIntroSplash.h"
#include "tests/game/crt/CRTGLStage.h"

using namespace crt_gl;

namespace {

// Runs of lit rows of the window, top first: each is {first row, rows}.
struct Band {
  int top, height;
};
std::vector<Band> LitBands(const GLContext& ctx) {
  std::vector<Band> bands;
  for (int y = 0; y < ctx.height(); ++y) {
    bool lit = false;
    for (int x = 0; x < ctx.width() && !lit; ++x) {
      const RGB p = At(ctx, x, ctx.height() - 1 - y);
      lit = p.r + p.g + p.b > 120;
    }
    if (!lit) continue;
    if (!bands.empty() && bands.back().top + bands.back().height == y)
      ++bands.back().height;
    else
      bands.push_back({y, 1});
  }
  return bands;
}

}  // namespace

TEST(NoticeLinesGL, EveryLineStandsClearOfTheNext) {
  // At the common screen sizes the notice is set at its full size; in a small
  // window it is scaled down and its gaps with it, still at least a row.
  struct Case {
    int width, height, clearRows;
  };
  const Case kCases[] = {{1280, 1024, 3}, {1920, 1080, 3}, {640, 480, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Stage s(c.width, c.height);
    if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
    s.ApplyPath(R"xml(
<pass Name="Ground"><clear Name="Black Ground" Color="#000000FF" Depth="1"/></pass>
<pass Name="Notice"><draw Name="Notice Text"><group Name="__TROV_HUD_Group"/></draw></pass>)xml");
    VorlikGame& game = s.game.game;
    game.screenWidth = c.width;
    game.screenHeight = c.height;

    PublicTestIntroSplash splash;
    splash.Duration = PublicTestIntroSplash::kDuration;
    splash.Init();
    ASSERT_NE(splash.font, nullptr);
    ASSERT_GT(splash.font->GetLineHeight(), 0);
    // Frames until the fit has settled; only the last one's text is drawn.
    for (int frame = 0; frame < 20 && !splash.fit.settled; ++frame) {
      splash.font->queue.clear();
      splash.font->charactersUsed = 0;
      splash.Update(0.0f, 0.0f);
    }
    ASSERT_TRUE(splash.fit.settled);
    s.Draw();
    s.Screenshot(("notice_" + std::to_string(c.width)).c_str());

    const std::vector<Band> bands = LitBands(s.ctx);
    // Six paragraphs, some of them wrapped: more lines than paragraphs.
    EXPECT_GT(bands.size(), 6u);
    for (size_t i = 1; i < bands.size(); ++i) {
      const int clear = bands[i].top - (bands[i - 1].top + bands[i - 1].height);
      EXPECT_GE(clear, c.clearRows) << "the lines at rows " << bands[i - 1].top << " and " << bands[i].top;
    }
    // No line is taller than the font's letters at the settled scale: lines
    // that touch would make one band of two.
    for (const Band& band : bands)
      EXPECT_LE(band.height, int(splash.font->GetLineHeight() * splash.fit.scale) + 1) << "at row " << band.top;
    // The font goes as Deinit lets it go, without the hand-over to the intro.
    NRenderer::Instance->RemoveRenderableFromAll(splash.font);
    delete splash.font->material;
    delete splash.font;
    splash.font = nullptr;
  }
}

// The game frame's small materials drawing on Mesa: every effect compiles
// and links, the fade tables load, and a frame of palette colours drawn
// through each table comes out as the sprites' sub-palette fade gives those
// colours: a row darker per step, black past the darkest row.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/renderer/NTexture.h"
#include "game/crt/FrameMaterials.h"
#include "tests/game/crt/CRTGLStage.h"

using namespace crt_gl;

namespace {

using crt_test::H;

}  // namespace

TEST(FrameMaterialsGL, EveryEffectCompilesLinksAndTheTablesLoad) {
  Stage s(64, 64);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  {
    FadeMaterial fade;
    WipeMaterial wipe;
    VorlikBackdropMaterial backdrop;
    TunerBackMaterial plate;
    ExpectEffectBuilt(fade, "Fade");
    ExpectEffectBuilt(wipe, "WipeTech");
    ExpectEffectBuilt(backdrop, "BackdropTech");
    ExpectEffectBuilt(plate, "TunerTech");
    for (int shift = 0; shift < FadeMaterial::kTables; ++shift) {
      SCOPED_TRACE(shift);
      const NTexture* table = NTexMgr::GetInstance()->get(FadeMaterial::TableForShift(shift));
      ASSERT_NE(table, nullptr);
      EXPECT_EQ(table->width, 1024);
      EXPECT_EQ(table->height, 32);
    }
    const NTexture* back = NTexMgr::GetInstance()->get(H("Tuner Texture (Back)"));
    const NTexture* ball = NTexMgr::GetInstance()->get(H("Tuner Texture (Ball)"));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(back->width, 64);
    EXPECT_EQ(back->height, 128);
    EXPECT_EQ(ball->width, 16);
  }
  EXPECT_EQ(NTexMgr::GetInstance()->get(H("Fade_LUT_Texture_0")), nullptr);
  EXPECT_EQ(NTexMgr::GetInstance()->get(H("Tuner Texture (Ball)")), nullptr);
  EXPECT_TRUE(s.boxes.boxes.empty()) << s.boxes.boxes.front().message;
}

TEST(FrameMaterialsGL, EachFadeTableDarkensThePaletteTowardsBlackInRowSteps) {
  Stage s(kFrameW, kFrameH);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.ApplyPath(kDrawToWindow);
  NSubPalMgr* palette = NSubPalMgr::GetInstance();
  // One stripe 8 pixels wide per visible palette colour, the see-through
  // one left out: 55 colours in rows of 14 going down the frame.
  std::vector<NColor8> colours;
  for (int i = 0; i < NSubPalMgr::kColorCount; ++i)
    if (palette->byteColors[i].a != 0) colours.push_back(palette->byteColors[i]);
  ASSERT_EQ(colours.size(), 55u);
  auto stripe = [&](int x, int y) -> NColor8 {
    const size_t i = size_t(y / 60) * 14 + size_t(x / 16);
    return i < colours.size() && x / 16 < 14 ? colours[i] : NColor8(0, 0, 0, 255);
  };
  s.Picture("Clean Frame", stripe);
  FadeMaterial fade;
  s.Quad(&fade, "Test Group");

  for (int shift = 0; shift < FadeMaterial::kTables; ++shift) {
    SCOPED_TRACE(testing::Message() << "fade step " << shift);
    palette->SetFadePct(float(shift) / 5.0f + 0.01f);
    ASSERT_EQ(palette->GetFadeShift(), shift);
    s.Draw();
    int mismatches = 0;
    for (size_t i = 0; i < colours.size(); ++i) {
      const int x = int(i % 14) * 16 + 8, y = int(i / 14) * 60 + 30;
      const NColor8 want = palette->GetShiftedColor(colours[i], shift);
      const RGB got = At(s.ctx, x, kFrameH - 1 - y);
      // Step 0 passes colours through the cube's 32 levels.
      const int tolerance = shift == 0 ? 5 : 1;
      if ((std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance ||
           std::abs(got.b - want.b) > tolerance) &&
          ++mismatches <= 5)
        ADD_FAILURE() << "colour " << i << " (" << int(colours[i].r) << ", " << int(colours[i].g) << ", "
                      << int(colours[i].b) << "): got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                      << int(want.r) << ", " << int(want.g) << ", " << int(want.b) << ")";
    }
    EXPECT_EQ(mismatches, 0);
    if (shift == 4) {
      // Four steps take every colour past the darkest row.
      const RGB corner = At(s.ctx, 8, kFrameH - 1 - 30);
      ExpectRGB(corner, 0, 0, 0, 1);
    }
  }
  NSubPalMgr::DestroyInstance();
}

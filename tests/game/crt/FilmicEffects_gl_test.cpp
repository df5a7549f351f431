// The filmed look's effects drawing real frames on Mesa: each compiles and
// links; a lone white pixel spreads into a soft halo through the bloom's
// downsample and upsample and the pre-HUD pass, and stays alone without
// bloom; the pre-HUD pass's anti-aliasing softens a hard diagonal edge that
// its "None" level leaves hard; the camera effects fringe red outwards and
// blue inwards at full strength; the film grain moves between frames; and a
// "vortarget" is a 256 x 240 picture the chain can draw into whatever the
// window. With TROV_CRT_SCREENSHOT_DIR set, the tests save what they drew.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/renderer/NTexture.h"
#include "game/crt/BloomMaterials.h"
#include "game/crt/CRTParams.h"
#include "game/crt/CameraEffectsMaterial.h"
#include "game/crt/VorlikPreHUDPassMaterial.h"
#include "game/crt/VorlikRenderPathHandlers.h"
#include "tests/game/crt/CRTGLStage.h"

using namespace crt_gl;

namespace {

const NColor8 kBlack(0, 0, 0, 255), kWhite(255, 255, 255, 255);

// A stage whose game reports the window as its screen, as the materials
// that work at screen resolution read it.
class ScreenStage : public Stage {
 public:
  ScreenStage(int width, int height) : Stage(width, height) {}
  bool Start() {
    if (!Stage::Start()) return false;
    game.game.screenWidth = ctx.width();
    game.game.screenHeight = ctx.height();
    return true;
  }
  // A picture the size of the window.
  NTexture* Screen(const char* name, const std::function<NColor8(int, int)>& colour) {
    return Picture(name, colour, ctx.width(), ctx.height());
  }
  // Window row y counted from the top, as the pictures are drawn.
  RGB Top(int x, int y) const { return At(ctx, x, ctx.height() - 1 - y); }
};

const char* kPreHUDToWindow = R"(
<pass Name="Window">
  <clear Name="Window Clear" Color="#000000FF" Depth="1"/>
  <draw Name="Window Draw"><group Name="PreHUD Group"/></draw>
</pass>)";

// Where a channel's light along a window row lies: the brightness-weighted
// mean column over [from, to).
float Centroid(const ScreenStage& s, int row, int from, int to, int RGB::*channel) {
  double sum = 0, weighted = 0;
  for (int x = from; x < to; ++x) {
    const int v = s.Top(x, row).*channel;
    sum += v;
    weighted += double(v) * x;
  }
  return sum > 0 ? float(weighted / sum) : -1.0f;
}

}  // namespace

TEST(FilmicEffectsGL, EveryEffectCompilesLinksAndTheGrainLoads) {
  Stage s(64, 64);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  {
    CameraEffectsMaterial effects;
    DownsampleMaterial down;
    UpsampleMaterial up;
    ExpectEffectBuilt(effects, "CameraEffects");
    ExpectEffectBuilt(down, "PostProcessDownsample");
    ExpectEffectBuilt(up, "PostProcessUpsample");
    for (int level = 0; level <= 4; ++level) {
      SCOPED_TRACE(testing::Message() << "FXAA level " << level);
      VorlikPreHUDPassMaterial preHUD(level);
      ExpectEffectBuilt(preHUD, "PreHUDPassTechnique");
    }
    ASSERT_NE(effects.grainTexture, nullptr);
    EXPECT_EQ(effects.grainTexture->width, 128);
    EXPECT_EQ(effects.grainTexture->height, 128);
  }
  EXPECT_EQ(NTexMgr::GetInstance()->get(NHashedString("Texture_FilmGrain")), nullptr);
  EXPECT_TRUE(s.boxes.boxes.empty()) << s.boxes.boxes.front().message;
}

namespace {

// The bloom's two passes on buffers of the format, the downsample's buffer
// cleared to the colour first, then the pre-HUD quad to the window.
std::string BloomPath(const char* format, const char* clearColour) {
  return std::string(R"(
<rendertarget Name="Downsampled Buffer" Format=")") + format + R"("/>
<rendertarget Name="Upsampled Buffer" Format=")" + format + R"("/>
<pass Name="Bloom">
  <settarget Name="Down Target" Target="Downsampled Buffer">
    <clear Name="Down Clear" Color=")" + clearColour + R"("/>
    <setviewport Name="Downsample View" X="0%" Y="75%" W="25%" H="25%">
      <draw Name="Down Draw"><group Name="Downsample Group"/></draw>
    </setviewport>
  </settarget>
  <settarget Name="Up Target" Target="Upsampled Buffer">
    <draw Name="Up Draw"><group Name="Upsample Group"/></draw>
  </settarget>
</pass>)" + kPreHUDToWindow;
}

}  // namespace

TEST(FilmicEffectsGL, ALoneWhitePixelBloomsIntoASoftHaloOnlyWithBloom) {
  ScreenStage s(256, 192);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.ApplyPath(BloomPath("ARGB16F", "#000000FF"));
  s.settings.Set("CRT", "BloomBufferScale", 0.25f);
  s.settings.Set("CRT", "Bloom", 4.0f);
  constexpr int kX = 128, kY = 96;
  s.Screen(crt::ScenePicture().getString(), [](int x, int y) { return x == kX && y == kY ? kWhite : kBlack; });
  DownsampleMaterial down;
  UpsampleMaterial up;
  // No anti-aliasing, so only the bloom can spread the pixel.
  VorlikPreHUDPassMaterial preHUD(0);
  s.Quad(&down, "Downsample Group");
  s.Quad(&up, "Upsample Group");
  s.Quad(&preHUD, "PreHUD Group");

  s.Draw();
  s.Screenshot("bloom_halo");
  ExpectRGB(s.Top(kX, kY), 255, 255, 255, 0);
  // Lit all round, fading with distance, gone far away.
  for (auto [dx, dy] :
       {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {3, 0}, {-3, 0}, {0, 3}, {0, -3}, {2, 2}}) {
    SCOPED_TRACE(testing::Message() << "offset " << dx << ", " << dy);
    const RGB c = s.Top(kX + dx, kY + dy);
    EXPECT_GE(c.g, 3);
    EXPECT_EQ(c.r, c.g);
    EXPECT_EQ(c.b, c.g);
  }
  EXPECT_GT(s.Top(kX + 1, kY).g, s.Top(kX + 8, kY).g);
  EXPECT_GT(s.Top(kX, kY - 2).g, s.Top(kX, kY - 8).g);
  for (auto [x, y] : {std::pair{kX + 30, kY}, {kX, kY + 30}, {10, 10}, {250, 185}})
    ExpectRGB(s.Top(x, y), 0, 0, 0, 0);

  s.settings.Set("CRT", "Bloom", 0.0f);
  s.Draw();
  ExpectRGB(s.Top(kX, kY), 255, 255, 255, 0);
  for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {3, 0}, {2, 2}})
    ExpectRGB(s.Top(kX + dx, kY + dy), 0, 0, 0, 0);
}

// The upsample finds the shrunk picture wherever the viewport pass put its
// corner in the buffer: at the buffer's corner or in from it (where a
// software renderer's threads share it), the bloom is the same, and the
// rest of the buffer, here cleared white, never bleeds in.
TEST(FilmicEffectsGL, TheBloomIsTheSameWhereverItsCornerLiesInTheBuffer) {
  ScreenStage s(256, 192);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.ApplyPath(BloomPath("ARGB8", "#FFFFFFFF"));
  s.settings.Set("CRT", "BloomBufferScale", 0.25f);
  s.settings.Set("CRT", "Bloom", 1.0f);
  // Bright blocks here and there, some at the picture's edges.
  s.Screen(crt::ScenePicture().getString(), [](int x, int y) {
    return ((x / 9 + y / 7) % 5 == 0 || x < 3 || y > 188) ? NColor8(uint8_t(x), 255, uint8_t(y), 255) : kBlack;
  });
  DownsampleMaterial down;
  UpsampleMaterial up;
  VorlikPreHUDPassMaterial preHUD(0);
  s.Quad(&down, "Downsample Group");
  s.Quad(&up, "Upsample Group");
  s.Quad(&preHUD, "PreHUD Group");
  auto* view = NRenderer::Instance->GetRenderPass<NRenderPass_SetViewport>(NHashedString("Downsample View"));
  ASSERT_NE(view, nullptr);

  auto frame = [&] {
    s.Draw();
    std::vector<uint8_t> pixels(size_t(256) * 192 * 4);
    glReadPixels(0, 0, 256, 192, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  };
  const std::vector<uint8_t> atTheCorner = frame();
  struct Place {
    float x, top;
  };
  // In by 32 x 24 pixels, 40 x 48, and against the top right.
  for (const Place& p : {Place{0.125f, 0.625f}, Place{0.15625f, 0.5f}, Place{0.75f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << "left " << p.x << ", top " << p.top);
    view->viewport.X = p.x;
    view->viewport.Y = p.top;
    const NVec4 offset = UpsampleMaterial::CornerOffset(256, 192);
    EXPECT_FLOAT_EQ(offset.x, p.x);
    EXPECT_FLOAT_EQ(offset.y, 1.0f - p.top - 0.25f);
    const std::vector<uint8_t> moved = frame();
    int most = 0;
    for (size_t i = 0; i < moved.size(); ++i) most = std::max(most, std::abs(int(moved[i]) - int(atTheCorner[i])));
    EXPECT_LE(most, 1);
  }
}

TEST(FilmicEffectsGL, HighAntiAliasingSoftensAHardDiagonalThatNoneLeavesHard) {
  ScreenStage s(128, 128);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.ApplyPath(kPreHUDToWindow);
  // White above a diagonal staircase, black below, in the scene's picture
  // for the level (the setting the game makes the material by).
  auto scene = [&s](int32_t level) {
    s.settings.Set("Video", "FXAA", level);
    s.Screen(crt::ScenePicture().getString(), [](int x, int y) { return x > y ? kWhite : kBlack; });
  };
  s.Screen("Upsampled Buffer", [](int, int) { return kBlack; });

  auto softened = [&s] {
    int between = 0;
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        const int g = s.Top(x, y).g;
        between += g > 8 && g < 247;
      }
    return between;
  };
  VorlikPreHUDPassMaterial none(0), high(3);
  NMesh* quad = s.Quad(&none, "PreHUD Group");
  scene(0);
  s.Draw();
  s.Screenshot("fxaa_none");
  EXPECT_EQ(softened(), 0);
  ExpectRGB(s.Top(100, 20), 255, 255, 255, 0);
  ExpectRGB(s.Top(20, 100), 0, 0, 0, 0);

  quad->material = &high;
  scene(3);
  s.Draw();
  s.Screenshot("fxaa_high");
  // Most steps of the staircase are blended; the flat areas stay as they were.
  EXPECT_GE(softened(), 100);
  ExpectRGB(s.Top(100, 20), 255, 255, 255, 0);
  ExpectRGB(s.Top(20, 100), 0, 0, 0, 0);
}

TEST(FilmicEffectsGL, FullStrengthCameraEffectsFringeRedOutwardsAndBlueInwards) {
  ScreenStage s(512, 64);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.ApplyPath(R"(
<pass Name="Window">
  <clear Name="Window Clear" Color="#000000FF" Depth="1"/>
  <draw Name="Window Draw"><group Name="Camera Effects Group"/></draw>
</pass>)");
  // Two white lines, one left of the middle and one right of it.
  s.Screen("__TROV_PreHUD_Pass_Texture",
           [](int x, int) { return (x >= 64 && x < 66) || (x >= 446 && x < 448) ? kWhite : kBlack; });
  s.settings.Set("CRT", "GrainIntensity", 0.0f);
  s.settings.Set("CRT", "ChrAbbSpread", 0.05f);
  CameraEffectsMaterial effects;
  s.Quad(&effects, "Camera Effects Group");

  struct Line {
    const char* name;
    int from, to;
    float outwards;  // +1 to the right
  };
  const Line kLines[] = {{"left line", 40, 90, -1.0f}, {"right line", 422, 472, 1.0f}};
  // Effects off: every channel where the line is.
  s.Draw();
  for (const Line& l : kLines) {
    SCOPED_TRACE(l.name);
    const float g = Centroid(s, 32, l.from, l.to, &RGB::g);
    EXPECT_NEAR(Centroid(s, 32, l.from, l.to, &RGB::r), g, 0.01f);
    EXPECT_NEAR(Centroid(s, 32, l.from, l.to, &RGB::b), g, 0.01f);
  }
  s.settings.Set("CRT", "ForceCameraEffects", true);
  s.Draw();
  s.Screenshot("camera_effects_fringes");
  for (const Line& l : kLines) {
    SCOPED_TRACE(l.name);
    const float r = Centroid(s, 32, l.from, l.to, &RGB::r), g = Centroid(s, 32, l.from, l.to, &RGB::g),
                b = Centroid(s, 32, l.from, l.to, &RGB::b);
    // Red comes from the most magnified picture, blue from the plain one.
    EXPECT_GT((r - g) * l.outwards, 1.0f) << "red " << r << ", green " << g;
    EXPECT_LT((b - g) * l.outwards, -1.0f) << "blue " << b << ", green " << g;
  }
}

TEST(FilmicEffectsGL, TheFilmGrainMovesBetweenFramesAndOnlyWhileTheEffectsShow) {
  ScreenStage s(96, 96);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.ApplyPath(R"(
<pass Name="Window">
  <draw Name="Window Draw"><group Name="Camera Effects Group"/></draw>
</pass>)");
  s.Screen("__TROV_PreHUD_Pass_Texture", [](int, int) { return NColor8(128, 128, 128, 255); });
  CameraEffectsMaterial effects;
  s.Quad(&effects, "Camera Effects Group");
  auto frame = [&s] {
    s.Draw();
    std::vector<int> greys;
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 96; ++x) greys.push_back(s.Top(x, y).g);
    return greys;
  };
  auto spread = [](const std::vector<int>& v, double& mean) {
    double sum = 0, squares = 0;
    for (int g : v) sum += g;
    mean = sum / double(v.size());
    for (int g : v) squares += (g - mean) * (g - mean);
    return std::sqrt(squares / double(v.size()));
  };

  double mean = 0;
  const std::vector<int> still = frame();
  EXPECT_EQ(spread(still, mean), 0.0);
  EXPECT_EQ(frame(), still);

  s.settings.Set("CRT", "ForceCameraEffects", true);
  const std::vector<int> first = frame();
  s.Screenshot("film_grain");
  const std::vector<int> second = frame();
  // Grain of about the intensity's size around the picture, in a new place.
  EXPECT_GT(spread(first, mean), 4.0);
  EXPECT_NEAR(mean, 128.0, 4.0);
  int moved = 0;
  for (size_t i = 0; i < first.size(); ++i) moved += first[i] != second[i];
  EXPECT_GT(moved, int(first.size()) / 2);
}

TEST(FilmicEffectsGL, AVortargetIsAGameFramePictureWhateverTheWindow) {
  Stage s(320, 200);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  NRenderPathApplicator::AddHandler(&VorlikRenderPathHandlers::ExtendedHandler);
  s.ApplyPath(R"(
<vortarget Name="Clean Frame" Format="ARGB8"/>
<pass Name="Frame">
  <settarget Name="Frame Target" Target="Clean Frame">
    <clear Name="Frame Clear" Color="#000000FF"/>
    <draw Name="Frame Draw"><group Name="PreHUD Group"/></draw>
  </settarget>
</pass>)");
  NTexture* texture = NTexMgr::GetInstance()->get(NHashedString("Clean Frame"));
  ASSERT_NE(texture, nullptr);
  NRenderTarget* frame = texture->renderTarget;
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, 256);
  EXPECT_EQ(frame->height, 240);
  // The scene's picture (here window-sized, red on the left) fills the frame.
  s.Picture(
      crt::ScenePicture().getString(), [](int x, int) { return x < 160 ? NColor8(255, 0, 0, 255) : kBlack; },
      320, 200);
  s.Picture(
      "Upsampled Buffer", [](int, int) { return kBlack; }, 320, 200);
  VorlikPreHUDPassMaterial preHUD(0);
  s.Quad(&preHUD, "PreHUD Group");
  s.Draw();
  std::vector<NColor8> pixels(256 * 240);
  frame->CopyToBuffer(pixels.data(), unsigned(pixels.size() * 4));
  for (int y : {0, 120, 239}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(pixels[size_t(y) * 256 + 10].r, 255);
    EXPECT_EQ(pixels[size_t(y) * 256 + 126].r, 255);
    EXPECT_EQ(pixels[size_t(y) * 256 + 130].r, 0);
    EXPECT_EQ(pixels[size_t(y) * 256 + 250].r, 0);
  }
}

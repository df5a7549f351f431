// The picture chain's effects drawing real frames on Mesa: each compiles,
// links and draws, and the pixels read back show what it simulates: the
// NTSC snap to the generated palette, the composite signal keeping flat
// colours and leaving a phosphor trace across the two swapped targets, the
// tube's scanlines and black corners, the housing catching the picture's
// glow, and the flat picture's bars and sampling. With TROV_CRT_SCREENSHOT_DIR
// set, each test also saves what it drew there as a BMP.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <cmath>
#include <string>
#include <vector>

#include "engine/present2d/NCamera.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NTexMgr.h"
#include "game/crt/CRTSceneMaterials.h"
#include "game/crt/CompositeMaterial.h"
#include "game/crt/NTSCMaterial.h"
#include "game/crt/NoCRTMaterial.h"
#include "tests/game/crt/CRTGLStage.h"

using trov_test::GLContext;

namespace {

using namespace crt_gl;

// The engine camera as the game sets it up, standing `distance` in front of
// the tube's plane with the given vertical field of view.
void PlaceCamera(NCamera& camera, float distance, float fovDegrees, float aspect) {
  camera.setAspectRatio(aspect);
  camera.setTargetAspectRatio(1.3333330f);
  camera.setFOV(fovDegrees);
  camera.setUp(NVec3(0, 0, 1));
  camera.setForward(NVec3(1, 0, 0));
  camera.setPos(NVec3(-distance, 0, 0));
  camera.setNearClip(std::min(1.0f, 0.99f * distance));
  camera.setFarClip(distance + 10.0f);
}

}  // namespace

TEST(CRTEffectsGL, EveryEffectCompilesLinksAndTheScanlineTextureIsSharedByName) {
  Stage s(64, 64);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.MakeCube();
  {
    NTSCMaterial ntsc;
    CompositeMaterial composite;
    NoCRTMaterial flat;
    ExpectEffectBuilt(ntsc, "NTSC");
    ExpectEffectBuilt(composite, "Composite");
    ExpectEffectBuilt(flat, "NoCRT");
    s.settings.Set("CRT", "PixelSharpness", 1.0f);
    flat.UpdateTechnique();
    ExpectEffectBuilt(flat, "NoCRTPointSample");
    EXPECT_NE(NTexMgr::GetInstance()->get(NHashedString("NTSCHackTex")), nullptr);

    auto screen = std::make_unique<ScreenMaterial>();
    auto monitor = std::make_unique<MonitorMaterial>();
    // Without its terms frames the screen works every term out in place.
    ExpectEffectBuilt(*screen, "ScreenDirect");
    ExpectEffectBuilt(*monitor, "MonitorTech");
    const NHashedString scanlines("Scanlines");
    NTexture* texture = NTexMgr::GetInstance()->get(scanlines);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 6);
    EXPECT_EQ(texture->height, 8);
    // Each loaded it once: it goes only with the second.
    screen.reset();
    EXPECT_NE(NTexMgr::GetInstance()->get(scanlines), nullptr);
    monitor.reset();
    EXPECT_EQ(NTexMgr::GetInstance()->get(scanlines), nullptr);
  }
  EXPECT_EQ(NTexMgr::GetInstance()->get(NHashedString("NTSCHackTex")), nullptr);
  EXPECT_TRUE(s.boxes.boxes.empty()) << s.boxes.boxes.front().message;
}

TEST(CRTEffectsGL, TheNTSCPassSnapsColoursToTheirNearestPaletteColour) {
  Stage s(kFrameW, kFrameH);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.ApplyPath(kDrawToWindow);
  s.MakeCube();
  // Master-palette colours and what the default NTSC palette makes of them:
  // the greys of rows 0 and 1 and the palest grey (which the lattice rounds
  // up to white), black, and the red of row 2, column 5, whose generated
  // colour is the light red of entry 37: the two palettes agree on hue.
  struct Case {
    NColor8 in;
    RGB out;
    int tolerance;
  };
  const Case kCases[] = {{{84, 84, 84, 255}, {101, 101, 101}, 1},    {{140, 140, 140, 255}, {174, 174, 174}, 1},
                         {{250, 250, 250, 255}, {255, 255, 255}, 1}, {{0, 0, 0, 255}, {0, 0, 0}, 0},
                         {{240, 68, 68, 255}, {255, 129, 132}, 2}};
  const int kBand = kFrameW / 5;
  s.Picture("Fade Frame", [&](int x, int) { return kCases[std::min(x / kBand, 4)].in; });
  s.settings.Set("CRT", "NTSCLUTBlend", 1.0f);
  NTSCMaterial ntsc;
  s.Quad(&ntsc, "Test Group");
  s.Draw();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(testing::Message() << "band " << i);
    for (int y : {10, 120, 230}) ExpectRGB(At(s.ctx, i * kBand + kBand / 2, y), kCases[i].out.r, kCases[i].out.g,
                                           kCases[i].out.b, kCases[i].tolerance);
  }
  s.Screenshot("ntsc_snap");
  // Blended halfway, the grey of row 1 lands between itself and its snap.
  s.settings.Set("CRT", "NTSCLUTBlend", 0.5f);
  s.Draw();
  ExpectRGB(At(s.ctx, kBand + kBand / 2, 120), 157, 157, 157, 1);
}

TEST(CRTEffectsGL, TheCompositeSignalKeepsFlatColoursAndLeavesAFadingTrace) {
  Stage s(64, 64);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.ApplyPath(R"(
<rendertarget Name="Composite Frame 1" Format="ARGB8" Width="256" Height="240"/>
<rendertarget Name="Composite Frame 2" Format="ARGB8" Width="256" Height="240"/>
<pass Name="Frame">
  <settarget Name="Composite Pass">
    <clear Name="Composite Clear" Color="#000000FF"/>
    <draw Name="Composite Draw"><group Name="Composite Group"/></draw>
  </settarget>
</pass>)");
  NRenderer* r = NRenderer::Instance;
  NRenderTarget* frame1 = NTexMgr::GetInstance()->get(NHashedString("Composite Frame 1"))->renderTarget;
  NRenderTarget* frame2 = NTexMgr::GetInstance()->get(NHashedString("Composite Frame 2"))->renderTarget;
  ASSERT_NE(frame1, nullptr);
  ASSERT_NE(frame2, nullptr);
  auto* pass = r->GetRenderPass<NRenderPass_SetTarget>(NHashedString("Composite Pass"));
  ASSERT_NE(pass, nullptr);
  CompositeMaterial composite;
  s.Quad(&composite, "Composite Group");

  // The game's swap: write 2 on a set flag, hand the flag on, invert it.
  bool parity = false;
  auto frame = [&](NColor8 input) {
    s.Flat("NTSC Frame", input);
    pass->target = parity ? frame2 : frame1;
    composite.FrameParity = parity;
    parity = !parity;
    s.Draw();
  };
  auto read = [](NRenderTarget* target, int x, int y) {
    std::vector<NColor8> pixels(size_t(kFrameW) * kFrameH);
    target->CopyToBuffer(pixels.data(), unsigned(pixels.size() * 4));
    const NColor8 c = pixels[size_t(y) * kFrameW + size_t(x)];
    return RGB{c.r, c.g, c.b};
  };

  {
    SCOPED_TRACE("no persistence: a flat colour comes through as it is");
    s.settings.Set("CRT", "Pers", 0.0f);
    for (float ntsc : {0.26f, 1.0f}) {
      SCOPED_TRACE(testing::Message() << "NTSC " << ntsc);
      s.settings.Set("CRT", "NTSC", ntsc);
      frame(NColor8(200, 100, 50, 255));
      NRenderTarget* written = parity ? frame1 : frame2;
      for (auto [x, y] : {std::pair{0, 0}, {5, 7}, {128, 120}, {255, 239}, {77, 200}})
        ExpectRGB(read(written, x, y), 200, 100, 50, 1);
    }
    // Both targets black before the trace.
    frame(NColor8(0, 0, 0, 255));
    frame(NColor8(0, 0, 0, 255));
  }
  {
    SCOPED_TRACE("a white frame, then black ones");
    s.settings.Set("CRT", "Pers", 0.6f);
    s.settings.Set("CRT", "NTSC", 0.26f);
    ASSERT_FALSE(parity);
    frame(NColor8(255, 255, 255, 255));  // into frame 1
    ExpectRGB(read(frame1, 128, 120), 255, 255, 255, 0);
    frame(NColor8(0, 0, 0, 255));  // into frame 2: the white, faded by (0.6, 0.57, 0.54)
    ExpectRGB(read(frame2, 128, 120), 153, 145, 138, 2);
    ExpectRGB(read(frame1, 128, 120), 255, 255, 255, 0);
    frame(NColor8(0, 0, 0, 255));  // into frame 1: faded once more
    ExpectRGB(read(frame1, 128, 120), 92, 83, 74, 2);
    ExpectRGB(read(frame2, 128, 120), 153, 145, 138, 2);
    for (int i = 0; i < 12; ++i) frame(NColor8(0, 0, 0, 255));
    ExpectRGB(read(frame1, 10, 10), 0, 0, 0, 0);
    ExpectRGB(read(frame2, 10, 10), 0, 0, 0, 0);
  }
}

TEST(CRTEffectsGL, TheTubeDarkensAlternateScanlinesAndKeepsItsCornersBlack) {
  Stage s(1280, 960);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.ApplyPath(kDrawToWindow);
  NCamera camera(0.2617994f, 1.3333334f, 1.0f, 5000.0f);
  // At 15 degrees, as the game stands it: 480 window pixels a unit, the
  // glass's corners at columns 172 and 1108, rows 96 and 864.
  PlaceCamera(camera, 7.595754f, 15.0f, 1280.0f / 960.0f);
  s.game.game.camera = &camera;
  s.Flat("Composite Frame 1", NColor8(128, 128, 128, 255));
  ScreenMaterial screen;
  s.Model("Screen.m3d", &camera, &screen, "Test Group");

  {
    SCOPED_TRACE("corners, with the room's light on the glass");
    s.Draw();
    for (auto [x, y] : {std::pair{176, 100}, {1103, 100}, {176, 859}, {1103, 859}, {186, 110}, {1093, 849}})
      ExpectRGB(At(s.ctx, x, y), 0, 0, 0, 0);
    const RGB middle = At(s.ctx, 640, 480);
    EXPECT_GT(middle.r + middle.g + middle.b, 150);
    s.Screenshot("screen_flat_grey");
  }
  // Without the glass's light and glow, a flat picture shows only the beam:
  // the gap between lines over the lit line is the scanline brightness,
  // blended in by the opacity.
  s.settings.Set("CRT", "Refl", 0.0f);
  s.settings.Set("Lighting", "DiffuseLight", 0.0f);
  s.settings.Set("Lighting", "SpecularLight", 0.0f);
  s.settings.Set("Lighting", "FresnelLight", 0.0f);
  struct Case {
    float brightness, opacity;
  };
  for (const Case& c : {Case{0.45f, 1.0f}, Case{0.8f, 1.0f}, Case{0.45f, 0.5f}, Case{0.45f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << "brightness " << c.brightness << ", opacity " << c.opacity);
    s.settings.Set("CRT", "ScanBright", c.brightness);
    s.settings.Set("CRT", "ScanOpacity", c.opacity);
    s.Draw();
    // About three window rows per game line here: four lines' worth of rows
    // down the middle meet each line's lit and dark halves.
    int lit = 0, gap = 255;
    for (int y = 474; y < 488; ++y) {
      lit = std::max(lit, At(s.ctx, 640, y).g);
      gap = std::min(gap, At(s.ctx, 640, y).g);
    }
    ASSERT_GT(lit, 0);
    const float expected = 1.0f - c.opacity * (1.0f - c.brightness);
    EXPECT_NEAR(float(gap) / float(lit), expected, 0.03f) << "lit " << lit << ", gap " << gap;
  }
}

// The glow pass takes its outer ring alone while the inner ring adds
// nothing of its own (laid on the outer ring, or weighing nothing), and
// that is the glow both rings give: drawn a hair either side of the switch,
// the two pictures agree to a step. Where the inner ring has a place and a
// weight of its own, both rings are taken and the glow differs.
TEST(CRTEffectsGL, TheTubesGlowTakesOneRingWhereTheInnerRingAddsNothing) {
  Stage s(kFrameW, kFrameH);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.ApplyPath(kDrawToWindow);
  // Small bright blocks on black, about the ring's size apart, in colour.
  s.Picture("Composite Frame 1", [](int x, int y) {
    const bool lit = (x / 3 + y / 5) % 4 == 0 && (x % 3) != 2;
    return lit ? NColor8(uint8_t(40 + x % 200), uint8_t(255 - y), uint8_t(x * 7 % 256), 255) : NColor8(0, 0, 0, 255);
  });
  TubeGlowMaterial glow;
  s.Quad(&glow, "Test Group");
  s.settings.Set("CRT", "ReflBlur", 0.02f);
  auto frame = [&](float innerDir, float innerAmt, const char* technique) {
    SCOPED_TRACE(testing::Message() << "inner direction " << innerDir << ", amount " << innerAmt);
    s.settings.Set("CRT", "ReflBlurInnerDir", innerDir);
    s.settings.Set("CRT", "ReflBlurInnerAmt", innerAmt);
    ExpectEffectBuilt(glow, technique);
    s.Draw();
    std::vector<uint8_t> pixels(size_t(kFrameW) * kFrameH * 4);
    glReadPixels(0, 0, kFrameW, kFrameH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  };
  auto largest = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
      if (i % 4 != 3) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
  };
  const std::vector<uint8_t> laidOn = frame(0.0f, 0.6f, "GlowOneRing");
  EXPECT_LE(largest(laidOn, frame(1e-6f, 0.6f, "Glow")), 1);
  const std::vector<uint8_t> weightless = frame(0.5f, 0.0f, "GlowOneRing");
  EXPECT_LE(largest(weightless, frame(0.5f, 1e-6f, "Glow")), 1);
  // The outer ring is the same in both: with its inner ring laid on it or
  // left out, the one ring gives one glow.
  EXPECT_LE(largest(laidOn, weightless), 1);
  EXPECT_GT(largest(laidOn, frame(0.5f, 0.6f, "Glow")), 16);
}

// The housing reads its glow from the frame the glow pass makes over its
// tube coordinates, as the game draws them: the pass first, then the set.
TEST(CRTEffectsGL, TheHousingIsLitAndCatchesThePicturesGlow) {
  Stage s(640, 480);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.ApplyPath(R"(
<rendertarget Name="Housing Glow Frame" Format="ARGB8" Width="256" Height="240"/>
<pass Name="Test Pass">
  <settarget Name="Housing Glow Pass" Target="Housing Glow Frame">
    <draw Name="Housing Glow Draw"><group Name="Housing Glow Group"/></draw>
  </settarget>
  <clear Name="Test Clear" Color="#FF00FFFF" Depth="1"/>
  <draw Name="Test Draw"><group Name="Test Group"/></draw>
</pass>)");
  // The game's camera: the whole set is in view.
  NCamera camera(0.2617994f, 1.3333334f, 1.0f, 5000.0f);
  PlaceCamera(camera, 7.595754f, 15.0f, 640.0f / 480.0f);
  s.game.game.camera = &camera;
  ScreenMaterial screen;
  MonitorMaterial monitor;
  HousingGlowMaterial glow;
  s.Model("Screen.m3d", &camera, &screen, "Test Group");
  NMesh* housing = s.Model("Monitor3.m3d", &camera, &monitor, "Test Group");
  NVec4 region;
  ASSERT_TRUE(HousingGlowMaterial::RegionFor(*housing, 256, 240, region));
  // The housing reaches past the tube (tube coordinates 0..1) on every side.
  EXPECT_LT(region.x, 0.0f);
  EXPECT_LT(region.y, 0.0f);
  EXPECT_GT(region.z, 1.0f);
  EXPECT_GT(region.w, 1.0f);
  monitor.HousingGlowRegion = glow.HousingGlowRegion = region;
  auto frame = std::make_unique<NMesh>();
  ASSERT_TRUE(HousingGlowMaterial::FillFrameMesh(*frame, region, 256, 240));
  s.Add(std::move(frame), &glow, "Housing Glow Group");

  // About 240 window pixels per unit: the tube spans columns 86..554 and
  // rows 48..432, the bevel's left side lies near column 78, the front
  // frame's near 62, and the set ends at column 53.
  s.Flat("Composite Frame 1", NColor8(0, 0, 0, 255));
  s.Draw();
  const RGB frameDark = At(s.ctx, 62, 240), bevelDark = At(s.ctx, 78, 240);
  s.Flat("Composite Frame 1", NColor8(255, 255, 255, 255));
  s.Draw();
  s.Screenshot("monitor_white");
  const RGB frameLit = At(s.ctx, 62, 240), bevelLit = At(s.ctx, 78, 240);
  // Drawn (not the clear colour), dark plastic that the room's light shows.
  for (RGB c : {frameDark, bevelDark}) {
    EXPECT_FALSE(c.r == 255 && c.g == 0 && c.b == 255);
    EXPECT_GT(c.r, 24);
    EXPECT_LT(c.r, 128);
  }
  const RGB outside = At(s.ctx, 48, 240);
  EXPECT_TRUE(outside.r == 255 && outside.g == 0 && outside.b == 255);
  // The bevel by the tube glows with a white picture, the frame farther out
  // much less.
  EXPECT_GT(bevelLit.g, bevelDark.g + 40);
  EXPECT_GT(bevelLit.g - bevelDark.g, 2 * (frameLit.g - frameDark.g));
  const RGB tube = At(s.ctx, 320, 240);
  EXPECT_GT(tube.g, 150);

  // Each side catches the part of the picture beside it: a picture lit in
  // one third only lights the bevel by that third and leaves the bevel
  // across the tube as a black picture leaves it. The bevels' points lie
  // next to the tube, where the glow is strongest; the picture's top is the
  // window's upper rows.
  struct Point {
    int x, y;
  };
  const Point kLeft{80, 240}, kRight{558, 240}, kTop{320, 434}, kBottom{320, 45};
  s.Flat("Composite Frame 1", NColor8(0, 0, 0, 255));
  s.Draw();
  auto green = [&](Point p) { return At(s.ctx, p.x, p.y).g; };
  std::map<const Point*, int> black;
  for (const Point* p : {&kLeft, &kRight, &kTop, &kBottom}) black[p] = green(*p);
  struct Side {
    const char* lit;
    std::function<bool(int, int)> white;
    const Point* near;
    const Point* across;
  };
  const Side kSides[] = {{"left", [](int x, int) { return x < kFrameW / 3; }, &kLeft, &kRight},
                         {"right", [](int x, int) { return x >= kFrameW * 2 / 3; }, &kRight, &kLeft},
                         {"top", [](int, int y) { return y < kFrameH / 3; }, &kTop, &kBottom},
                         {"bottom", [](int, int y) { return y >= kFrameH * 2 / 3; }, &kBottom, &kTop}};
  for (const Side& side : kSides) {
    SCOPED_TRACE(side.lit);
    s.Picture("Composite Frame 1", [&](int x, int y) {
      return side.white(x, y) ? NColor8(255, 255, 255, 255) : NColor8(0, 0, 0, 255);
    });
    s.Draw();
    EXPECT_GT(green(*side.near), black[side.near] + 20);
    EXPECT_LE(green(*side.across), black[side.across] + 2);
  }
}

TEST(CRTEffectsGL, TheFlatPictureIsLetterboxedWithHardOrSoftPixels) {
  Stage s(1280, 720);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.ApplyPath(kDrawToWindow);
  s.game.game.screenAspect = 1280.0f / 720.0f;
  s.Picture("Fade Frame", [](int x, int) { return x < 128 ? NColor8(255, 0, 0, 255) : NColor8(0, 0, 255, 255); });
  NoCRTMaterial flat;
  s.Quad(&flat, "Test Group");

  const float A = 1280.0f / 720.0f, p = (256.0f / 240.0f) * 1.142857f;
  // The picture spans |u - 0.5| <= 0.5 / (S x overscan), S = A / p; a window
  // column x is at u = (x + 0.5) / 1280.
  auto columns = [&](float overscanSetting) {
    const float half = 0.5f / ((A / p) * (1.0f / overscanSetting));
    return std::pair{int(std::ceil(1280.0f * (0.5f - half) - 0.5f)), int(std::floor(1280.0f * (0.5f + half) - 0.5f))};
  };
  const auto [first1, last1] = columns(1.0f);
  // With no overscan the bars end at the fit's own columns.
  EXPECT_EQ(first1, 201);
  EXPECT_EQ(last1, 1078);
  s.settings.Set("CRT", "PixelSharpness", 1.0f);
  flat.UpdateTechnique();
  for (float overscan : {1.0f, 0.98f}) {
    SCOPED_TRACE(testing::Message() << "overscan " << overscan);
    s.settings.Set("CRT", "Overscan", overscan);
    const auto [first, last] = columns(overscan);
    s.Draw();
    // The overscan shrinks the picture about its middle in both directions.
    for (int y : {8, 360, 711}) {
      ExpectRGB(At(s.ctx, first - 2, y), 0, 0, 0, 0);
      ExpectRGB(At(s.ctx, first + 1, y), 255, 0, 0, 0);
      ExpectRGB(At(s.ctx, last - 1, y), 0, 0, 255, 0);
      ExpectRGB(At(s.ctx, last + 2, y), 0, 0, 0, 0);
    }
    // Point sampling: every column across the middle edge is one colour or the other.
    for (int x = 600; x < 680; ++x) {
      const RGB c = At(s.ctx, x, 360);
      EXPECT_TRUE((c.r == 255 && c.b == 0) || (c.r == 0 && c.b == 255)) << "column " << x;
    }
  }
  s.Screenshot("nocrt_point");
  // Smooth sampling blends across the edge.
  s.settings.Set("CRT", "PixelSharpness", 0.0f);
  flat.UpdateTechnique();
  s.Draw();
  int blended = 0;
  for (int x = 600; x < 680; ++x) {
    const RGB c = At(s.ctx, x, 360);
    blended += c.r > 25 && c.r < 230 && c.b > 25 && c.b < 230;
  }
  EXPECT_GE(blended, 2);
  s.Screenshot("nocrt_smooth");
}

TEST(CRTEffectsGL, ATestCardThroughTheWholeChain) {
  Stage s(1280, 960);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.ApplyPath(R"(
<rendertarget Name="NTSC Frame" Format="ARGB8" Width="256" Height="240"/>
<rendertarget Name="Composite Frame 1" Format="ARGB8" Width="256" Height="240"/>
<rendertarget Name="Composite Frame 2" Format="ARGB8" Width="256" Height="240"/>
<pass Name="Chain">
  <settarget Name="NTSC Pass" Target="NTSC Frame">
    <draw Name="NTSC Draw"><group Name="NTSC Group"/></draw>
  </settarget>
  <settarget Name="Composite Pass">
    <draw Name="Composite Draw"><group Name="Composite Group"/></draw>
  </settarget>
  <settarget Name="Output">
    <clear Name="Output Clear" Color="#000000FF" Depth="1"/>
    <draw Name="Screen Draw"><group Name="Screen Group"/></draw>
  </settarget>
</pass>)");
  s.MakeCube();
  // Colour bars over a grey ramp, a white frame and a white box in the middle.
  const NColor8 kBars[7] = {{252, 252, 252, 255}, {252, 228, 160, 255}, {128, 208, 252, 255}, {136, 228, 136, 255},
                            {236, 136, 236, 255}, {236, 80, 80, 255},   {80, 80, 236, 255}};
  s.Picture("Fade Frame", [&](int x, int y) {
    if (x < 4 || x >= 252 || y < 4 || y >= 236) return NColor8(252, 252, 252, 255);
    if (x >= 112 && x < 144 && y >= 104 && y < 136) return NColor8(252, 252, 252, 255);
    if (y < 150) return kBars[std::min((x - 4) * 7 / 248, 6)];
    const uint8_t grey = uint8_t(std::min(252, (x - 4) * 256 / 248));
    return NColor8(grey, grey, grey, 255);
  });
  NCamera camera(0.2617994f, 1.3333334f, 1.0f, 5000.0f);
  PlaceCamera(camera, 7.595754f, 15.0f, 1280.0f / 960.0f);
  s.game.game.camera = &camera;
  NTSCMaterial ntsc;
  CompositeMaterial composite;
  ScreenMaterial screen;
  MonitorMaterial monitor;
  s.Quad(&ntsc, "NTSC Group");
  s.Quad(&composite, "Composite Group");
  s.Model("Screen.m3d", &camera, &screen, "Screen Group");
  s.Model("Monitor3.m3d", &camera, &monitor, "Screen Group");

  NTexMgr* textures = NTexMgr::GetInstance();
  NRenderTarget* targets[2] = {textures->get(NHashedString("Composite Frame 1"))->renderTarget,
                               textures->get(NHashedString("Composite Frame 2"))->renderTarget};
  auto* compositePass = NRenderer::Instance->GetRenderPass<NRenderPass_SetTarget>(NHashedString("Composite Pass"));
  ASSERT_NE(compositePass, nullptr);
  bool parity = false;
  auto frame = [&] {
    compositePass->target = targets[parity ? 1 : 0];
    composite.FrameParity = screen.FrameParity = monitor.FrameParity = parity;
    parity = !parity;
    s.Draw();
  };
  for (int i = 0; i < 4; ++i) frame();
  s.Screenshot("chain_rest_camera");
  // The white box in the middle of the tube; the glass's rounded corners
  // black, the housing's front lit round it (columns 107..141 on the left),
  // the room black round the set.
  const RGB middle = At(s.ctx, 640, 480);
  EXPECT_GT(middle.r, 150);
  EXPECT_GT(middle.g, 150);
  for (auto [x, y] : {std::pair{3, 3}, {1276, 956}, {176, 100}, {1103, 859}, {96, 480}})
    ExpectRGB(At(s.ctx, x, y), 0, 0, 0, 0);
  const RGB housing = At(s.ctx, 124, 480);
  EXPECT_GT(housing.r + housing.g + housing.b, 60);
}

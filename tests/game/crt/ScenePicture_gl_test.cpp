// The picture the game draws its world into, on a real context: the game
// frame's size where no reader takes the scene between game pixels, the
// window's size where the camera effects or the anti-aliasing do, and the
// same pixels either way.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/NLogger.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/present2d/NPresentationServices.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NResolutionSensitive.h"
#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderTarget.h"
#include "game/crt/CRTParams.h"
#include "game/crt/CRTRef.h"
#include "game/crt/CRTSceneMaterials.h"
#include "game/crt/CompositeMaterial.h"
#include "game/crt/VorResolutionSensitive.h"
#include "game/crt/VorlikPreHUDPassMaterial.h"
#include "game/crt/VorlikRenderPathHandlers.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "tests/game/crt/CRTGLStage.h"
#include "tests/game/crt/ChainStage.h"
#include "tests/game/crt/MaterialAnswers.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/TargetPixels.h"

namespace {

using namespace crt_gl;
using namespace chain_test;

// The world is drawn at the game frame's size unless a reader takes it
// between game pixels: the camera effects (added to the CRT picture only)
// or the anti-aliasing; the bloom reads it once a game pixel. The setter and
// the three readers follow one choice.
// While the pre-HUD copy would change nothing (the flat picture, unfaded and
// without a menu's dimming) the world goes straight into the game frame, and
// the copy is left out.
TEST(GameRenderPipelineGL, TheSceneIsDrawnAtTheFrameSizeUnlessAReaderTakesItBetweenGamePixels) {
  ChainStage s;
  START_CHAIN(s);
  s.g().CreateRenderChainAssets();
  ASSERT_NE(s.g().CameraEffectsQuad, nullptr);
  ASSERT_NE(s.g().DownsampleQuad, nullptr);
  struct Case {
    bool sim;
    float bloom;
    int32_t fxaa;
    bool effects;
    float fade;
    const char* picture;
  };
  const char* const kFrame = "Scene Frame";
  const char* const kScreen = "__TROV_PreHUD_Pass_Texture";
  const char* const kGameFrame = "Clean Frame";
  const Case kCases[] = {
      {true, 0.0f, 0, false, 1.0f, kFrame},
      {false, 0.0f, 0, false, 1.0f, kGameFrame},
      {false, 0.0f, 0, false, 0.5f, kFrame},
      {true, 0.0f, 0, true, 1.0f, kScreen},
      {false, 0.0f, 0, true, 1.0f, kGameFrame},
      {true, 0.0f, 2, false, 1.0f, kScreen},
      {false, 0.0f, 1, false, 1.0f, kScreen},
      {true, 0.0f, 0, false, 0.5f, kFrame},
      {false, 0.0f, 0, false, 1.0f, kGameFrame},
      {true, 0.0f, 0, false, 1.0f, kFrame},
      // The bloom reads the scene once a game pixel, at any strength; the
      // flat picture adds none.
      {true, 0.25f, 0, false, 1.0f, kFrame},
      {true, -0.5f, 0, false, 0.5f, kFrame},
      {true, 0.25f, 0, true, 1.0f, kScreen},
      {true, 0.25f, 3, true, 1.0f, kScreen},
      {false, 0.25f, 0, false, 1.0f, kGameFrame},
      {false, 4.0f, 0, false, 0.5f, kFrame},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "Sim " << c.sim << " Bloom " << c.bloom << " FXAA " << c.fxaa << " effects "
                                    << c.effects << " fade " << c.fade);
    s.settings.Set("CRT", "Sim", c.sim);
    s.settings.Set("CRT", "Bloom", c.bloom);
    s.settings.Set("Video", "FXAA", c.fxaa);
    s.settings.Set("CRT", "ForceCameraEffects", c.effects);
    s.g().screenFade = c.fade;
    s.g().OnRenderPipelineChanged();
    s.g().ChooseScenePicture();
    EXPECT_EQ(crt::ScenePicture(), H(c.picture));
    const bool inFrame = std::string(c.picture) == kGameFrame;
    // The copy covers the whole game frame, so the HUD clear is never drawn.
    EXPECT_FALSE(s.Pass("HUD Clear Draw")->visible);
    EXPECT_EQ(s.Pass("Vorlik PreHUD Draw")->visible, !inFrame);
    int drawn = 0;
    for (const Drawn& d : Frame(s.r()))
      if (d.group == "World Sprites Group") {
        ++drawn;
        EXPECT_EQ(d.target, c.picture);
      }
    EXPECT_EQ(drawn, 1);
    // The camera effects read the scene; the bloom and the pre-HUD draw read
    // their picture while they are drawn, made once a game pixel unless the
    // anti-aliasing reads it between screen pixels.
    const bool filmic = c.sim && c.effects;
    const char* const filmed = c.fxaa > 0 ? "Camera Effects Buffer" : "Camera Effects Frame";
    EXPECT_EQ(crt::CameraEffectsPicture(), H(filmed));
    int filmedDrawn = 0;
    for (const Drawn& d : Frame(s.r()))
      if (d.group == "Camera Effects Group") {
        ++filmedDrawn;
        EXPECT_EQ(d.target, filmed);
      }
    EXPECT_EQ(filmedDrawn, filmic ? 1 : 0);
    auto* effects = dynamic_cast<NMaterial*>(s.g().CameraEffectsQuad->GetMaterial());
    auto* down = dynamic_cast<NMaterial*>(s.g().DownsampleQuad->GetMaterial());
    ASSERT_NE(effects, nullptr);
    ASSERT_NE(down, nullptr);
    crt_test::ExpectAnswers(*effects, {{"PreHUDBuffer", crt_test::Value::T(c.picture)}});
    crt_test::ExpectAnswers(*down, {{"PreHUDBuffer", crt_test::Value::T(filmic ? filmed : c.picture)}});
    VorlikPreHUDPassMaterial preHUD(0);
    crt_test::ExpectAnswers(preHUD,
                            {{"PreHUDPassBackbuffer", crt_test::Value::T(filmic ? filmed : c.picture)}});
  }

  // A switch to the flat picture after this frame's choice (a console line,
  // a menu closing) leaves the readers on the picture the world is drawn
  // into this frame, never on the game frame the copy draws into; the next
  // choice takes the switch.
  s.settings.Set("CRT", "Bloom", 0.0f);
  s.g().screenFade = 1.0f;
  s.settings.Set("CRT", "Sim", true);
  s.g().OnRenderPipelineChanged();
  s.g().ChooseScenePicture();
  s.settings.Set("CRT", "Sim", false);
  s.g().OnRenderPipelineChanged();
  EXPECT_EQ(crt::WantedScenePicture(), H(kGameFrame));
  EXPECT_EQ(crt::ScenePicture(), H(kFrame));
  VorlikPreHUDPassMaterial preHUD(0);
  crt_test::ExpectAnswers(preHUD, {{"PreHUDPassBackbuffer", crt_test::Value::T(kFrame)}});
  s.g().ChooseScenePicture();
  EXPECT_EQ(crt::ScenePicture(), H(kGameFrame));
}

// The world drawn at the game frame's size, or straight into the game frame,
// gives the game frame the pixels the screen-sized one gave it, read once a
// game pixel: the reference card, a texel a game pixel, in a 1024 x 768
// window; the CRT branch without bloom, so that its frame holds the scene.
TEST(GameRenderPipelineGL, TheFrameSizedSceneGivesTheGameFrameThePixelsOfTheScreenSizedOne) {
  ChainStage s(1024, 768);
  START_CHAIN(s);
  s.g().CreateRenderChainAssets();
  s.g().RegisterConsoleCommands();
  s.g().consoleCommand("crtref");
  s.settings.Set("CRT", "Bloom", 0.0f);
  // The engine's pre-HUD quad, as its assets make it.
  std::unique_ptr<NMaterial> preHUD(s.g().GetNewPreHUDPassMaterial());
  s.Add(std::make_unique<NResSensQuad>(1.0f, 1.0f, false), preHUD.get(), "__TROV_PreHUD_Group");
  NTexture* clean = NTexMgr::GetInstance()->get(H("Clean Frame"));
  ASSERT_NE(clean, nullptr);
  ASSERT_NE(clean->renderTarget, nullptr);
  auto frame = [&](bool sim, int32_t fxaa, const char* picture) {
    SCOPED_TRACE(picture);
    s.settings.Set("CRT", "Sim", sim);
    s.g().OnRenderPipelineChanged();
    // Anti-aliasing asked for after the pre-HUD draw's material was made
    // (which copies without it) draws the scene at the screen's size and
    // reads it once a game pixel, as the chain did before.
    s.settings.Set("Video", "FXAA", fxaa);
    s.g().ChooseScenePicture();
    EXPECT_EQ(crt::ScenePicture(), H(picture));
    s.Draw();
    const auto* framebuffer = static_cast<const NGLObject*>(clean->renderTarget->framebuffer);
    std::vector<uint8_t> texels(size_t(kFrameW) * kFrameH * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer ? framebuffer->glName : 0);
    glReadPixels(0, 0, kFrameW, kFrameH, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return texels;
  };
  const std::vector<uint8_t> screenSized = frame(false, 1, "__TROV_PreHUD_Pass_Texture");
  std::map<uint32_t, int> colours;
  for (size_t i = 0; i + 3 < screenSized.size(); i += 4)
    ++colours[uint32_t(screenSized[i]) << 16 | uint32_t(screenSized[i + 1]) << 8 | screenSized[i + 2]];
  // The card's bars and steps, not one flat colour.
  EXPECT_GT(colours.size(), 8u);
  struct Case {
    bool sim;
    const char* picture;
  };
  for (const Case& c : {Case{true, "Scene Frame"}, Case{false, "Clean Frame"}}) {
    const std::vector<uint8_t> other = frame(c.sim, 0, c.picture);
    ASSERT_EQ(other.size(), screenSized.size());
    int mismatches = 0;
    for (size_t i = 0; i + 3 < other.size(); i += 4) mismatches += std::memcmp(&screenSized[i], &other[i], 3) != 0;
    EXPECT_EQ(mismatches, 0) << c.picture;
  }
}

// With the bloom on, the picture the world is drawn into must give the
// bloom the scene the screen-sized picture gives it. Each state's whole
// picture, from the game frame to the
// tube seen by the engine camera, is drawn once through the picture the game
// chooses and once through the screen-sized scene (anti-aliasing asked for
// after the pre-HUD material was made, which copies without it), both from
// the same black composite history, and must match to the pixel: the
// reference card and sprite-sized quads over it in a 1024 x 768 window.
TEST(GameRenderPipelineGL, WithTheBloomOnTheChosenScenePictureGivesThePixelsOfTheScreenSizedOne) {
  ChainStage s(1024, 768);
  START_CHAIN(s);
  NCamera camera(0.2617994f, 1.3333334f, 1.0f, 5000.0f);
  s.g().camera = &camera;
  s.g().screenAspect = 1024.0f / 768.0f;
  s.g().CreateRenderChainAssets();
  s.g().CreateCameraAssets();
  s.g().RegisterConsoleCommands();
  s.g().consoleCommand("crtref");
  std::unique_ptr<NMaterial> preHUD(s.g().GetNewPreHUDPassMaterial());
  s.Add(std::make_unique<NResSensQuad>(1.0f, 1.0f, false), preHUD.get(), "__TROV_PreHUD_Group");

  struct Pictures {
    std::vector<uint8_t> frame, screen;
  };
  auto draw = [&](bool screenSized, const char* picture) {
    SCOPED_TRACE(screenSized ? "screen-sized scene" : "chosen scene");
    s.settings.Set("Video", "FXAA", int32_t(screenSized ? 1 : 0));
    s.g().ChooseScenePicture();
    EXPECT_STREQ(crt::ScenePicture().getString(), screenSized ? "__TROV_PreHUD_Pass_Texture" : picture);
    for (const char* history : {"Composite Frame 1", "Composite Frame 2"})
      EXPECT_TRUE(target_pixels::ClearTarget(history)) << history;
    s.g().CompFrameToggle = false;
    s.g().SwapCompositeFrames();
    s.Draw();
    Pictures p;
    int w = 0, h = 0;
    p.frame = target_pixels::ReadTarget("Clean Frame", w, h);
    p.screen = target_pixels::ReadTarget("__TROV_Final_Pass_Texture", w, h);
    EXPECT_EQ(p.screen.size(), size_t(1024) * 768 * 4);
    return p;
  };

  struct Case {
    bool sim;
    float bloom;
    const char* picture;
  };
  const Case kCases[] = {
      // The default tuning and a strong one: the bloom reads the scene once
      // a game pixel.
      {true, 0.25f, "Scene Frame"},
      {true, 4.0f, "Scene Frame"},
      {true, 0.0f, "Scene Frame"},
      {false, 0.25f, "Clean Frame"},
  };
  std::vector<std::vector<uint8_t>> frames;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "Sim " << c.sim << " Bloom " << c.bloom);
    s.settings.Set("CRT", "Sim", c.sim);
    s.settings.Set("CRT", "Bloom", c.bloom);
    s.g().OnRenderPipelineChanged();
    const Pictures reference = draw(true, c.picture);
    const Pictures chosen = draw(false, c.picture);
    ASSERT_EQ(chosen.frame.size(), reference.frame.size());
    ASSERT_EQ(chosen.screen.size(), reference.screen.size());
    int largest = 0;
    EXPECT_EQ(target_pixels::DifferingPixels(reference.frame, chosen.frame, largest), 0)
        << "game frame, largest difference " << largest;
    EXPECT_EQ(target_pixels::DifferingPixels(reference.screen, chosen.screen, largest), 0)
        << "screen, largest difference " << largest;
    frames.push_back(reference.frame);
  }
  // The bloom shows in the frame at the default tuning, so the pictures
  // compared above hold it.
  int largest = 0;
  EXPECT_GT(target_pixels::DifferingPixels(frames[0], frames[2], largest), 1000);
  s.g().DeleteCameraAssets();
  s.g().camera = nullptr;
}

}  // namespace

// The pre-HUD and final passes drawn on a real GL context through the
// shipped effects: the final pass's Tate turns, brightness and colour-blind
// filters, the pre-HUD pass's anti-aliasing levels and fade, and the whole
// engine render path through both pass quads. Pixels read back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineCommands.h"
#include "engine/app/NVideoModes.h"
#include "engine/app/NStartup.h"
#include "engine/core/NStreamMgr.h"
#include "engine/present2d/NColorBlind.h"
#include "engine/present2d/NFinalPassMaterial.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NPreHUDPassMaterial.h"
#include "engine/present2d/NPresentationServices.h"
#include "engine/present2d/NResolutionSensitive.h"
#include "engine/renderer/NDefaultRenderPathHandlers.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NRenderPathApplicator.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NRendererServices.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTexMgr.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/TestPaths.h"

using trov_test::GLContext;

namespace {

using present_test::H;

struct RGB {
  int r, g, b;
};

RGB Unpack(uint32_t p) { return {int(p >> 24), int((p >> 16) & 0xff), int((p >> 8) & 0xff)}; }

// Drivers round a little differently; one step either way is the same colour.
void ExpectColour(uint32_t got, RGB want, const std::string& where) {
  const RGB g = Unpack(got);
  EXPECT_TRUE(std::abs(g.r - want.r) <= 1 && std::abs(g.g - want.g) <= 1 && std::abs(g.b - want.b) <= 1)
      << where << ": got (" << g.r << ", " << g.g << ", " << g.b << "), want (" << want.r << ", " << want.g
      << ", " << want.b << ")";
}

int Byte(float unit) { return int(std::lround(std::fmin(std::fmax(unit, 0.0f), 1.0f) * 255.0f)); }

class PassesGL : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ctx.ok()) return;
    r = renderer_test::StartRenderer(ctx);
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    NTexMgr::GetInstance();
    NConfigFile::DestroyInstance();
    app_test::RegisterSettings(scoped.game);
    // A windowed screen the size of the test window, so applying a video
    // setting keeps it.
    Set("Video", "Fullscreen", "false");
    Set("Video", "WidthWindowed", std::to_string(ctx.width()).c_str());
    Set("Video", "HeightWindowed", std::to_string(ctx.height()).c_str());
    scoped.game.SetCurrentScreenRes();
    ASSERT_EQ(scoped.game.screenWidth, ctx.width());
    NColorBlind::InitMatrices();
    r->CreateRenderGroup(H("Pass Group"));
    r->rootPass->children.push(r->CreateRenderPass<NRenderPass_DrawGroups>(H("Pass Draw")));
    r->AddGroupToRenderPass(H("Pass Group"), H("Pass Draw"));
  }
  void TearDown() override {
    if (!ctx.ok()) return;
    delete quad;
    if (NRenderer::Instance) NRenderer::Instance->DestroyAllAssets();
    NShaderMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NRenderer::DestroyInstance();
    NStreamMgr::DestroyInstance();
    NConfigFile::DestroyInstance();
  }

  // A full-screen quad of the pass drawn with the material.
  void UseQuad(NResSensQuad* q, NMaterialInterface* material) {
    quad = q;
    quad->material = material;
    r->AddRenderableToRenderGroup(quad, H("Pass Group"));
  }
  // The source picture of a pass under its texture name; texel (x, y)
  // counts rows from the image's first, which lands at the bottom.
  void Source(const char* name, int w, int h, RGB (*colour)(int x, int y)) {
    NImage image;
    ASSERT_TRUE(image.init(w, h, 3, -1));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const RGB c = colour(x, y);
        image.setPixel(x, y, NColor8(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255));
      }
    if (NTexMgr::GetInstance()->isLoaded(H(name))) r->unloadTexture(H(name));
    r->makeTexture(image, H(name), nullptr);
  }
  // The 2D folder's engine assets and services, as a test that loaded them
  // through the engine's render path leaves them.
  void ReleaseEngineAssets() {
    NPresentationServices::UnloadEngineAssets();
    NPresentationServices::Release();
    NShutdown::SetStep(3, nullptr);
    NShutdown::Releases.eraseElement(&NPresentationServices::Release);
    NRenderPathApplicator::Handlers.clear();
  }
  void Set(const char* section, const char* name, const char* value) {
    NConfigFile::GetInstance()->SetVariableValue(H(section), H(name), value);
  }
  void Draw() {
    r->clear(NColor8(0, 0, 255, 255), 1.0f);
    r->RenderAll();
    glFinish();
  }
  // The whole window, bottom row first, RGBA.
  std::vector<uint8_t> ReadFrame() {
    std::vector<uint8_t> pixels(size_t(ctx.width() * ctx.height() * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, ctx.width(), ctx.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  GLContext ctx;
  trov_test::RecordingMessageBoxSink boxes;
  present_test::ScopedGame<> scoped;
  NRenderer* r = nullptr;
  NResSensQuad* quad = nullptr;
};

// A full-screen quad's material drawing the named texture untinted.
struct TexturedMaterial : NMaterial {
  explicit TexturedMaterial(const char* texture) : texture(texture) {
    SetDefaultTechnique(NRenderer::GetInstance()->loadShader("Effects/Basic.fxo", H("Basic")), H("Textured"));
  }
  ~TexturedMaterial() override { NRenderer::GetInstance()->unloadShader(H("Basic")); }
  bool SetParam(NShaderParamMapping* m, NHashedString pass, NShaderParamInformant* asker) override {
    if (m->name == H("Tint"))
      m->SetVectorValue(NVec4(1, 1, 1, 1));
    else if (m->name == H("DiffuseTexture"))
      m->SetStringValue(H(texture));
    else if (m->name == H("WorldViewProj"))
      m->SetMatrixValue(NMat4());
    else
      return NMaterial::SetParam(m, pass, asker);
    return true;
  }
  const char* texture;
};

// Four quadrants of the final pass's source: A bottom left, B bottom right,
// C top left, D top right as the window shows them untouched.
const RGB kA{255, 0, 0}, kB{0, 255, 0}, kC{0, 0, 255}, kD{255, 255, 0};
RGB Quadrants(int x, int y) { return y == 0 ? (x == 0 ? kA : kB) : (x == 0 ? kC : kD); }

}  // namespace

TEST_F(PassesGL, FinalPassTurnsThePictureByQuarterTurnsClockwise) {
  TROV_REQUIRE_GL(ctx);
  Source("__TROV_Final_Pass_Texture", 2, 2, &Quadrants);
  UseQuad(new NResSensQuad(1, 1, true), new NFinalPassMaterial);
  struct Case {
    const char* tate;
    RGB bottomLeft, bottomRight, topLeft, topRight;
  };
  const Case cases[] = {{"0", kA, kB, kC, kD},
                        {"1", kB, kD, kA, kC},
                        {"2", kD, kC, kB, kA},
                        {"3", kC, kA, kD, kB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tate);
    Set("Video", "Tate", c.tate);
    Draw();
    ExpectColour(ctx.pixel(16, 16), c.bottomLeft, "bottom left");
    ExpectColour(ctx.pixel(48, 16), c.bottomRight, "bottom right");
    ExpectColour(ctx.pixel(16, 48), c.topLeft, "top left");
    ExpectColour(ctx.pixel(48, 48), c.topRight, "top right");
  }
  delete quad->material;
}

TEST_F(PassesGL, FinalPassBrightnessLiftsOrLowersTheMiddleTones) {
  TROV_REQUIRE_GL(ctx);
  Source("__TROV_Final_Pass_Texture", 1, 1, [](int, int) { return RGB{64, 128, 255}; });
  UseQuad(new NResSensQuad(1, 1, true), new NFinalPassMaterial);
  for (const char* setting : {"0", "1", "-1", "0.5"}) {
    SCOPED_TRACE(setting);
    Set("Video", "Brightness", setting);
    Draw();
    const float factor = std::pow(2.0f, -std::strtof(setting, nullptr));
    ExpectColour(ctx.pixel(32, 32),
                 {Byte(std::pow(64 / 255.0f, factor)), Byte(std::pow(128 / 255.0f, factor)), 255}, "centre");
  }
  delete quad->material;
}

// With the brightness at 0 and both filters off the pass draws its plain
// copy: every byte as it was, even those a power curve of 1 or a matrix of
// intensity 0 could round off by a step; any filter brings the filtering
// technique back in the very next frame.
TEST_F(PassesGL, FinalPassCopiesThePictureExactlyWhileNoFilterChangesIt) {
  TROV_REQUIRE_GL(ctx);
  // 8 x 8 texels of 8 x 8 window pixels each, colours over the whole range.
  Source("__TROV_Final_Pass_Texture", 8, 8, [](int x, int y) {
    return RGB{(x * 8 + y) * 4 + 1, 255 - (x * 8 + y) * 4, (x * 37 + y * 11) % 256};
  });
  auto* material = new NFinalPassMaterial;
  UseQuad(new NResSensQuad(1, 1, true), material);
  NShader* shader = NShaderMgr::GetInstance()->get(H("__Final_Pass Shader"));
  ASSERT_NE(shader, nullptr);
  NTechnique* copy = shader->GetTechnique(H("FinalPassCopy"));
  NTechnique* filter = shader->GetTechnique(H("FinalPassTechnique"));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(filter, nullptr);

  struct Case {
    const char* section;
    const char* name;
    const char* value;
    bool filters;
  };
  const Case cases[] = {{"Video", "Brightness", "0", false},
                        {"Video", "Brightness", "0.5", true},
                        {"Video", "Brightness", "0", false},
                        {"Accessibility", "ColorBlindSimulation", "0.25", true},
                        {"Accessibility", "ColorBlindSimulation", "0", false},
                        {"Accessibility", "ColorBlindCorrection", "1", true},
                        {"Accessibility", "ColorBlindCorrection", "-1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.section << " " << c.name << " " << c.value);
    Set(c.section, c.name, c.value);
    EXPECT_EQ(material->GetTechniqueForPass(gNullStr), c.filters ? filter : copy);
    if (c.filters) continue;
    Draw();
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const RGB want{(x * 8 + y) * 4 + 1, 255 - (x * 8 + y) * 4, (x * 37 + y * 11) % 256};
        const RGB got = Unpack(ctx.pixel(x * 8 + 4, y * 8 + 4));
        ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
            << "texel " << x << ", " << y << ": got (" << got.r << ", " << got.g << ", " << got.b << ")";
      }
  }
  delete quad->material;
}

TEST_F(PassesGL, FinalPassSimulatesAndCorrectsEachKindOfColourBlindness) {
  TROV_REQUIRE_GL(ctx);
  const RGB source{200, 100, 50};
  Source("__TROV_Final_Pass_Texture", 1, 1, [](int, int) { return RGB{200, 100, 50}; });
  UseQuad(new NResSensQuad(1, 1, true), new NFinalPassMaterial);
  const float c[3] = {source.r / 255.0f, source.g / 255.0f, source.b / 255.0f};
  // The rows as written for each mode; colours times rows, by hand.
  const float simulation[5][3][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0.567f, 0.433f, 0}, {0.558f, 0.442f, 0}, {0, 0.242f, 0.758f}},
      {{0.625f, 0.375f, 0}, {0.7f, 0.3f, 0}, {0, 0.3f, 0.7f}},
      {{0.95f, 0.05f, 0}, {0, 0.433f, 0.567f}, {0, 0.475f, 0.525f}},
      {{0.299f, 0.587f, 0.114f}, {0.299f, 0.587f, 0.114f}, {0.299f, 0.587f, 0.114f}}};
  const float correction[5][3][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{1, 0, 0}, {1, 0, 0}, {0, 0.8373752f, 0.16262482f}},
      {{1, 0, 0}, {1, 0, 0}, {0, 0.8373752f, 0.16262482f}},
      {{0.72397095f, 0, 0.27602905f}, {0, 1, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  auto apply = [](const float m[3][3], const float* v, float* out) {
    for (int i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  };
  struct Intensities {
    const char* correction;
    const char* simulation;
    float ci, si;
  };
  const Intensities mixes[] = {{"0", "1", 0, 1}, {"1", "0", 1, 0}, {"0.5", "1", 0.5f, 1}};
  for (int mode = 0; mode < 5; ++mode) {
    for (const Intensities& mix : mixes) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", correction " << mix.correction << ", simulation "
                                      << mix.simulation);
      Set("Accessibility", "ColorBlindType", std::to_string(mode).c_str());
      Set("Accessibility", "ColorBlindCorrection", mix.correction);
      Set("Accessibility", "ColorBlindSimulation", mix.simulation);
      Draw();
      // Corrected first, then seen through the simulation.
      float corrected[3], once[3], simulated[3], seen[3];
      apply(correction[mode], c, corrected);
      for (int i = 0; i < 3; ++i) once[i] = c[i] + (corrected[i] - c[i]) * mix.ci;
      apply(simulation[mode], once, simulated);
      for (int i = 0; i < 3; ++i) seen[i] = once[i] + (simulated[i] - once[i]) * mix.si;
      ExpectColour(ctx.pixel(32, 32), {Byte(seen[0]), Byte(seen[1]), Byte(seen[2])}, "centre");
    }
  }
  delete quad->material;
}

namespace {

// A shallow edge: white above the line y = x / 4 + 20, black below.
RGB ShallowEdge(int x, int y) { return 4 * y > x + 80 ? RGB{255, 255, 255} : RGB{0, 0, 0}; }

}  // namespace

TEST_F(PassesGL, PreHUDPassCopiesFadesAndSmoothsEdgesByLevel) {
  TROV_REQUIRE_GL(ctx);
  Source("__TROV_PreHUD_Pass_Texture", 64, 64, &ShallowEdge);
  UseQuad(new NResSensQuad, nullptr);
  for (int level = 0; level <= 4; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    delete quad->material;
    quad->material = new NPreHUDPassMaterial(level);
    scoped.game.screenFade = 1.0f;
    Draw();
    const std::vector<uint8_t> frame = ReadFrame();
    int smoothed = 0, changedFarFromTheEdge = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const int got = frame[size_t((y * 64 + x) * 4)];
        const bool nearEdge = std::abs(4 * y - (x + 80)) <= 8;
        if (got != ShallowEdge(x, y).r) (nearEdge ? smoothed : changedFarFromTheEdge) += 1;
      }
    }
    EXPECT_EQ(changedFarFromTheEdge, 0);
    if (level == 0)
      EXPECT_EQ(smoothed, 0);  // copied as it is
    else
      EXPECT_GT(smoothed, 0);  // the staircase is softened

    // Faded to half: white becomes mid grey, black stays black.
    scoped.game.screenFade = 0.5f;
    Draw();
    ExpectColour(ctx.pixel(2, 60), {128, 128, 128}, "white area");
    ExpectColour(ctx.pixel(60, 2), {0, 0, 0}, "black area");
  }
  delete quad->material;
}

TEST_F(PassesGL, EngineRenderPathDrawsTheSceneThroughBothPassQuads) {
  TROV_REQUIRE_GL(ctx);
  NPresentationServices::Install();
  NRenderPathApplicator::Handlers.clear();
  NRenderPathApplicator::AddHandler(&NDefaultRenderPathHandlers::DefaultHandler);
  NRenderPathApplicator().LoadAndApplyRenderPathData("RenderPath_Engine.ndd");
  // The two targets follow the screen.
  ASSERT_EQ(r->renderTargets.size(), 2u);
  for (NRenderTarget* t : r->renderTargets) EXPECT_NE(dynamic_cast<NResSensTarget*>(t), nullptr);
  NPresentationServices::LoadEngineAssets();

  // The scene: a texture over the left half, drawn into the pre-HUD target.
  Source("Scene Picture", 2, 1, [](int x, int) { return x == 0 ? RGB{255, 0, 0} : RGB{0, 0, 0}; });
  TexturedMaterial sceneMaterial("Scene Picture");
  NResSensQuad scene;
  scene.material = &sceneMaterial;
  scene.SetDeferredSPI(&sceneMaterial);  // its placement too
  r->AddRenderableToRenderGroup(&scene, scoped.game.GetDefaultGroupName());

  Draw();
  ExpectColour(ctx.pixel(8, 32), {255, 0, 0}, "left");
  ExpectColour(ctx.pixel(56, 32), {0, 0, 0}, "right");

  // The final pass turns it half round: red on the right.
  Set("Video", "Tate", "2");
  Draw();
  ExpectColour(ctx.pixel(8, 32), {0, 0, 0}, "left, turned");
  ExpectColour(ctx.pixel(56, 32), {255, 0, 0}, "right, turned");

  r->RemoveRenderableFromAll(&scene);
  ReleaseEngineAssets();
}

// While the final pass would copy the final target across unchanged, the
// frame is drawn straight to the window; a turn, a brightness change or
// anything of the engine's own over the picture brings the copy back, from
// the frame it appears in.
TEST_F(PassesGL, FinalCopyIsSkippedOnlyWhileItWouldChangeNothing) {
  TROV_REQUIRE_GL(ctx);
  NRendererServices::Install();
  NPresentationServices::Install();
  NRenderPathApplicator::Handlers.clear();
  NRenderPathApplicator::AddHandler(&NDefaultRenderPathHandlers::DefaultHandler);
  NRenderPathApplicator().LoadAndApplyRenderPathData("RenderPath_Engine.ndd");
  NPresentationServices::LoadEngineAssets();
  NBaseGame& game = scoped.game;
  game.windowWidth = ctx.width();
  game.windowHeight = ctx.height();
  game.screenAspect = float(ctx.width()) / float(ctx.height());
  Set("Video", "FixedAspectRatio", "0");
  game.OnRenderPipelineChanged();

  // The scene: red over the left half.
  Source("Scene Picture", 2, 1, [](int x, int) { return x == 0 ? RGB{255, 0, 0} : RGB{0, 0, 0}; });
  TexturedMaterial sceneMaterial("Scene Picture");
  NResSensQuad scene;
  scene.material = &sceneMaterial;
  scene.SetDeferredSPI(&sceneMaterial);
  r->AddRenderableToRenderGroup(&scene, game.GetDefaultGroupName());
  // An engine menu's panel: green over the whole window, while shown.
  Source("Menu Picture", 1, 1, [](int, int) { return RGB{0, 255, 0}; });
  TexturedMaterial menuMaterial("Menu Picture");
  NResSensQuad menu;
  menu.material = &menuMaterial;
  menu.SetDeferredSPI(&menuMaterial);
  menu.visible = false;
  r->AddRenderableToRenderGroup(&menu, H("__TROV_Menu_Group"));

  struct Case {
    const char* what;
    const char* tate;
    float brightness;
    bool menuShown;
    bool hudText;
    bool skipped;
    RGB left, right;
  };
  const RGB red{255, 0, 0}, black{0, 0, 0}, green{0, 255, 0};
  const Case kCases[] = {
      {"nothing over the picture", "0", 1.0f, false, false, true, red, black},
      {"turned half round", "2", 1.0f, false, false, false, black, red},
      {"brightness changed", "0", 1.5f, false, false, false, red, black},
      {"an engine menu shown", "0", 1.0f, true, false, false, green, green},
      {"the menu there but hidden", "0", 1.0f, false, false, true, red, black},
      {"a line of HUD text queued", "0", 1.0f, false, true, false, red, black},
      {"the HUD font's queue emptied", "0", 1.0f, false, false, true, red, black},
  };
  ASSERT_NE(game.defaultFont, nullptr);
  NRenderPass_SetTarget* setter = r->GetRenderPass<NRenderPass_SetTarget>(game.GetFinalRTSetterName());
  NRenderPassInterface* finalPass = r->GetRenderPass<NRenderPassInterface>(game.GetFinalPassName());
  NRenderPassInterface* hudPass = r->GetRenderPass<NRenderPassInterface>(game.GetHUDPassName());
  ASSERT_TRUE(setter && finalPass && hudPass);
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.what);
    Set("Video", "Tate", k.tate);
    game.brightnessFactor = k.brightness;
    menu.visible = k.menuShown;
    // Below the rows the colours are read from.
    if (k.hudText) game.defaultFont->DrawText(NFontParams(NString("HUD"), 1.0f));
    game.ChooseFinalTarget();
    EXPECT_EQ(setter->target == nullptr, k.skipped);
    EXPECT_EQ(finalPass->visible, !k.skipped);
    EXPECT_EQ(hudPass->visible, !k.skipped);
    Draw();
    // Brightness leaves full red and black as they are.
    ExpectColour(ctx.pixel(8, 32), k.left, "left");
    ExpectColour(ctx.pixel(56, 32), k.right, "right");
    game.defaultFont->Tick_CommitUpdate(0.0f, 0);
  }
  // A change of the pipeline puts both back; the next frame chooses again.
  game.OnRenderPipelineChanged();
  EXPECT_NE(setter->target, nullptr);
  game.ChooseFinalTarget();
  EXPECT_EQ(setter->target, nullptr);

  r->RemoveRenderableFromAll(&scene);
  r->RemoveRenderableFromAll(&menu);
  ReleaseEngineAssets();
  NAppServices::Reset();
  NVideoServices::Reset();
  NCommandServices::Reset();
}

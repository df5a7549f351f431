// The engine's render path, as the data build cooks it, drawing real frames:
// groups drawn into render targets, sampled onto the back buffer, and the
// default title picture placed over them; pixels read back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineCommands.h"
#include "engine/app/NStartup.h"
#include "engine/app/NVideoModes.h"
#include "engine/core/NStreamMgr.h"
#include "engine/renderer/NDefaultRenderPathHandlers.h"
#include "engine/renderer/NDefaultTitleScreenMaterial.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NPrimGen.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderPathApplicator.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NRendererServices.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTexMgr.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"
#include "tests/support/TestPaths.h"

using trov_test::GLContext;

namespace {

// The engine's basic effect: a flat colour or a texture, placed by one matrix.
class BasicMaterial : public NMaterial {
 public:
  BasicMaterial(const char* technique, NVec4 colour_, const char* texture_ = "")
      : colour(colour_), texture(texture_) {
    SetDefaultTechnique(NRenderer::GetInstance()->loadShader("Effects/Basic.fxo", NHashedString("Basic")),
                        NHashedString(technique));
  }
  ~BasicMaterial() override { NRenderer::GetInstance()->unloadShader(NHashedString("Basic")); }
  bool SetParam(NShaderParamMapping* m, NHashedString pass, NShaderParamInformant* asker) override {
    static const NHashedString kColor("Color"), kTint("Tint"), kTexture("DiffuseTexture");
    if (m->name == kColor || m->name == kTint) {
      m->SetVectorValue(colour);
      return true;
    }
    if (m->name == kTexture) {
      m->SetStringValue(texture);
      return true;
    }
    return NMaterial::SetParam(m, pass, asker);
  }
  NVec4 colour;
  NHashedString texture;
};

// A screen quad placed by its own matrix.
class PlacedQuad : public NMesh {
 public:
  explicit PlacedQuad(NMaterialInterface* m, NMat4 placement_ = NMat4()) : placement(placement_) {
    material = m;
    NPrimGen::CreateFullscreenQuad(*this, 0, 0, false);
  }
  bool SetParam(NShaderParamMapping* m, NHashedString pass, NShaderParamInformant* asker) override {
    static const NHashedString kMatrix("WorldViewProj");
    if (m->name == kMatrix) {
      m->SetMatrixValue(placement);
      return true;
    }
    return NMesh::SetParam(m, pass, asker);
  }
  NMat4 placement;
};

class RenderPathGL : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ctx.ok()) return;
    renderer_test::StartRenderer(ctx);
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    NTexMgr::GetInstance();
    NRenderPathApplicator::Handlers.clear();
    NRenderPathApplicator::AddHandler(&NDefaultRenderPathHandlers::DefaultHandler);
  }
  void TearDown() override {
    NRenderPathApplicator::Handlers.clear();
    if (NRenderer::Instance) NRenderer::Instance->DestroyAllAssets();
    NShaderMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NRenderer::DestroyInstance();
    NStreamMgr::DestroyInstance();
  }
  void add(NRenderableInterface* x, const char* group) {
    NRenderer::Instance->AddRenderableToRenderGroup(x, NHashedString(group));
  }

  GLContext ctx;
  trov_test::TempUserFolder user;
  trov_test::ScopedCore core{"RenderPathGLTest", false};
  trov_test::RecordingMessageBoxSink boxes;
};

using renderer_test::kBlackPixel;
using renderer_test::kGreenPixel;
using renderer_test::kRedPixel;

}  // namespace

TEST_F(RenderPathGL, EnginePathDrawsGroupsThroughTargetsOntoTheBackBuffer) {
  TROV_REQUIRE_GL(ctx);
  NRenderer* r = NRenderer::Instance;
  NRenderPathApplicator().LoadAndApplyRenderPathData("RenderPath_Engine.ndd");
  ASSERT_EQ(r->rootPass->children.size(), 3u);
  ASSERT_EQ(r->renderTargets.size(), 2u);
  for (NRenderTarget* t : r->renderTargets) {
    EXPECT_EQ(t->width, ctx.width());
    EXPECT_EQ(t->height, ctx.height());
  }

  {
    // The scene: red on the left half, drawn into the pre-HUD target.
    BasicMaterial red("Flat", NVec4(1, 0, 0, 1));
    PlacedQuad left(&red, CreateScaleMatrix(NVec3(0.5f, 1, 1)) * CreateTranslationMatrix(NVec3(-0.5f, 0, 0)));
    add(&left, "__TROV_Default_Group");
    // The HUD: green on the upper right quarter, over the copy in the final target.
    BasicMaterial green("Flat", NVec4(0, 1, 0, 1));
    PlacedQuad hud(&green,
                   CreateScaleMatrix(NVec3(0.5f, 0.5f, 1)) * CreateTranslationMatrix(NVec3(0.5f, 0.5f, 0)));
    add(&hud, "__TROV_HUD_Group");
    // The two full-screen copies: pre-HUD target into the final target, and that onto the window.
    BasicMaterial copyPreHUD("Textured", NVec4(1, 1, 1, 1), "__TROV_PreHUD_Pass_Texture");
    BasicMaterial copyFinal("Textured", NVec4(1, 1, 1, 1), "__TROV_Final_Pass_Texture");
    PlacedQuad preHUD(&copyPreHUD), final(&copyFinal);
    add(&preHUD, "__TROV_PreHUD_Group");
    add(&final, "__TROV_Final_Group");

    r->clear(NColor8(0, 0, 255, 255), 1.0f);  // whatever the window held before
    r->RenderAll();
    glFinish();
    EXPECT_EQ(ctx.pixel(8, 8), kRedPixel);
    EXPECT_EQ(ctx.pixel(24, 56), kRedPixel);
    EXPECT_EQ(ctx.pixel(48, 48), kGreenPixel);
    EXPECT_EQ(ctx.pixel(56, 60), kGreenPixel);
    EXPECT_EQ(ctx.pixel(48, 16), kBlackPixel);

    // Hiding the HUD pass leaves the scene's own pixels there.
    r->GetRenderPass<NRenderPassInterface>(NHashedString("__TROV_HUD_Pass"))->visible = false;
    r->RenderAll();
    glFinish();
    EXPECT_EQ(ctx.pixel(48, 48), kBlackPixel);
    EXPECT_EQ(ctx.pixel(8, 8), kRedPixel);
  }
}

TEST_F(RenderPathGL, DefaultTitlePictureIsPlacedOverTheMenus) {
  TROV_REQUIRE_GL(ctx);
  NRenderer* r = NRenderer::Instance;
  NRenderPathApplicator().LoadAndApplyRenderPathData("RenderPath_Engine.ndd");
  BasicMaterial copyPreHUD("Textured", NVec4(1, 1, 1, 1), "__TROV_PreHUD_Pass_Texture");
  BasicMaterial copyFinal("Textured", NVec4(1, 1, 1, 1), "__TROV_Final_Pass_Texture");
  PlacedQuad preHUD(&copyPreHUD), final(&copyFinal);
  add(&preHUD, "__TROV_PreHUD_Group");
  add(&final, "__TROV_Final_Group");
  {
    NDefaultTitleScreenMaterial title;
    ASSERT_NE(title.GetTechniqueForPass(gNullStr), nullptr);
    ASSERT_NE(title.titleTexture, nullptr);
    EXPECT_EQ(title.titleTexture->width, 256);
    EXPECT_EQ(title.titleTexture->height, 128);
    NMesh quad;
    NPrimGen::CreateFullscreenQuad(quad, 0, 0, false);
    quad.material = &title;
    add(&quad, "__TROV_Default_Title_Screen_Group");
    r->RenderAll();
    glFinish();
    // On a square window the 2:1 picture spans x -0.675..0.675 and y
    // -0.075..0.6 of the screen: outside it the cleared black stays.
    EXPECT_EQ(ctx.pixel(2, 40), kBlackPixel);
    EXPECT_EQ(ctx.pixel(32, 10), kBlackPixel);
    // Its left margin is the blue plate.
    const uint32_t plate = ctx.pixel(13, 40);
    EXPECT_GT(plate & 0xff00, (plate >> 24) << 8) << std::hex << plate;  // more blue than red
    EXPECT_NE(plate, kBlackPixel);
  }
}

TEST(RendererServicesGL, StartFramesAndShutDownThroughTheFrameEntries) {
  GLContext ctx;
  TROV_REQUIRE_GL(ctx);
  trov_test::TempUserFolder user;
  trov_test::ScopedCore core{"RendererServicesGLTest", false};
  NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
  NRendererServices::Install();
  int w = ctx.width(), h = ctx.height();
  bool vsync = false, flag = false;
  NUtilVector<NHashedString> warnings;
  // The test's context is made current and adopted as the window's.
  NRenderer::GetInstance()->init(ctx.window(), w, h, vsync, flag, warnings, ctx.context());
  NAppServices::ApplyRenderPath("RenderPath_Engine.ndd");
  NRenderer* r = NRenderer::Instance;
  EXPECT_TRUE(NVideoServices::RendererInitialised());
  ASSERT_EQ(r->rootPass->children.size(), 3u);

  NAppServices::PresentBlankScene();
  {
    NDefaultTitleScreenMaterial title;
    NMesh quad;
    NPrimGen::CreateFullscreenQuad(quad, 0, 0, false);
    quad.material = &title;
    r->AddRenderableToRenderGroup(&quad, NHashedString("__TROV_Default_Title_Screen_Group"));
    // A delayed frame stays unpresented until the next frame presents it first.
    NAppServices::RenderFrame(true);
    EXPECT_FALSE(r->presented);
    NAppServices::RenderFrame(false);
    EXPECT_TRUE(r->presented);
  }
  NAppServices::ReleaseRendererAssets();
  EXPECT_EQ(r->rootPass, nullptr);
  EXPECT_TRUE(r->renderTargets.empty());

  // The renderer's shut-down step lets shaders and textures go first.
  NShutdown::Steps[9]();
  EXPECT_EQ(NRenderer::Instance, nullptr);
  EXPECT_EQ(NTexMgr::Instance, nullptr);
  NShutdown::SetStep(9, nullptr);
  NAppServices::Reset();
  NVideoServices::Reset();
  NCommandServices::Reset();
  NRenderPathApplicator::Handlers.clear();
  NStreamMgr::DestroyInstance();
}

TEST_F(RenderPathGL, HighPerfModeDrawsStraightToTheWindowAndTheViewportFitsTheAspect) {
  TROV_REQUIRE_GL(ctx);
  NRenderer* r = NRenderer::Instance;
  NRendererServices::Install();
  NBaseGame game;
  app_test::RegisterSettings(game);
  game.CreateRenderPasses();
  ASSERT_EQ(r->rootPass->children.size(), 3u);

  // The scene red on the left half, the HUD green on the upper right
  // quarter, and no full-screen copies: only a path without them shows both.
  BasicMaterial red("Flat", NVec4(1, 0, 0, 1)), green("Flat", NVec4(0, 1, 0, 1));
  PlacedQuad left(&red, CreateScaleMatrix(NVec3(0.5f, 1, 1)) * CreateTranslationMatrix(NVec3(-0.5f, 0, 0)));
  PlacedQuad hud(&green,
                 CreateScaleMatrix(NVec3(0.5f, 0.5f, 1)) * CreateTranslationMatrix(NVec3(0.5f, 0.5f, 0)));
  add(&left, "__TROV_Default_Group");
  add(&hud, "__TROV_HUD_Group");
  NConfigFile* c = NConfigFile::GetInstance();
  struct Case {
    const char* highPerf;
    uint32_t left, hud;
  };
  // Off, the back buffer shows only the final pass's clear, as nothing copies.
  const Case kCases[] = {{"true", kRedPixel, kGreenPixel},
                         {"false", kBlackPixel, kBlackPixel},
                         {"true", kRedPixel, kGreenPixel}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.highPerf);
    c->SetVariableValue(gNullStr, NHashedString("HighPerfMode"), k.highPerf);
    game.OnRenderPipelineChanged();
    r->clear(NColor8(0, 0, 255, 255), 1.0f);
    r->RenderAll();
    glFinish();
    EXPECT_EQ(ctx.pixel(8, 8), k.left);
    EXPECT_EQ(ctx.pixel(48, 48), k.hud);
  }
  const bool highPerfTargets =
      r->GetRenderPass<NRenderPass_SetTarget>(NHashedString("__TROV_PreHUD_RT_Setter"))->target == nullptr;
  EXPECT_TRUE(highPerfTargets);

  // A 2:1 aspect in the square window: a letterbox a quarter high each side.
  c->SetVariableValue(NHashedString("Video"), NHashedString("FixedAspectRatio"), "2");
  game.windowWidth = ctx.width();
  game.windowHeight = ctx.height();
  game.SetViewports();
  const NRenderViewport& v =
      r->GetRenderPass<NRenderPass_SetViewport>(NHashedString("__TROV_Final_Pass_Viewport"))->viewport;
  EXPECT_FLOAT_EQ(v.X, 0);
  EXPECT_FLOAT_EQ(v.Y, 0.25f);
  EXPECT_FLOAT_EQ(v.W, 1);
  EXPECT_FLOAT_EQ(v.H, 0.5f);

  NAppServices::Reset();
  NVideoServices::Reset();
  NCommandServices::Reset();
  NConfigFile::DestroyInstance();
}

// The game's picture chain on a real context: the render-path data with the
// engine's, the chain's renderables made by the game object, the switches
// between the CRT and the flat picture, the bloom viewport, the composite
// feedback frames, the colour cube, the CRT reference and the release.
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
#include "tests/game/crt/MaterialAnswers.h"
#include "tests/game/crt/ChainStage.h"
#include "tests/support/CapturedOutput.h"

namespace {

using namespace crt_gl;
using namespace chain_test;

constexpr int kWindowW = kChainWindowW, kWindowH = kChainWindowH;

TEST(GameRenderPipelineGL, TheRenderPathDeclaresEveryPassGroupAndTargetOfTheChain) {
  ChainStage s;
  START_CHAIN(s);
  struct PassCase {
    const char* name;
    NHashedString kind;
  };
  const PassCase kPasses[] = {
      {"NTSC Pass", NRenderPassInterface::StaticGetClassName()},
      {"Composite Pass", NRenderPass_SetTarget::StaticGetClassName()},
      {"Camera Effects Pass", NRenderPassInterface::StaticGetClassName()},
      {"Downsample View", NRenderPass_SetViewport::StaticGetClassName()},
      {"HighPerfOptOut", NRenderPassInterface::StaticGetClassName()},
      {"Scene View (Inner)", NRenderPassInterface::StaticGetClassName()},
      {"Glow Pass", NRenderPass_SetTarget::StaticGetClassName()},
      {"Housing Glow Pass", NRenderPass_SetTarget::StaticGetClassName()},
      {"Downsample Target", NRenderPass_SetTarget::StaticGetClassName()},
      {"Upsample Target", NRenderPass_SetTarget::StaticGetClassName()},
  };
  for (const PassCase& c : kPasses) {
    SCOPED_TRACE(c.name);
    NRenderPassInterface* pass = s.Pass(c.name);
    ASSERT_NE(pass, nullptr);
    EXPECT_TRUE(pass->IsA(c.kind));
  }
  for (const char* group :
       {"Camera Effects Group", "Downsample Group", "Upsample Group", "HUD Clear Group", "Fade Group", "NTSC Group",
        "Composite Group", "Wipe Group", "Tuner Back Group", "Tuner Ball Group", "Screen Group", "No CRT Group",
        "Glyph Group", "Font Group", "World Props Group", "World Shadows Group", "World Sprites Group",
        "Debug Background Group",
        "HUD Backdrop Group", "Glow Group", "Housing Glow Group"})
    EXPECT_NE(s.Group(group), nullptr) << group;

  struct TargetCase {
    const char* name;
    int width, height;
  };
  // The scene's own picture, the camera effects and the bloom's upsample at
  // the game frame's size, read once a game pixel; the camera effects also at
  // the screen's, for the anti-aliasing to read between screen pixels, and
  // the downsample's corner in a screen-sized buffer. The housing's glow
  // spans the housing's tube coordinates at about a texel a game pixel,
  // whatever the window.
  const TargetCase kTargets[] = {
      {"Scene Frame", kFrameW, kFrameH},
      {"Downsampled Buffer", kWindowW, kWindowH},
      {"Camera Effects Buffer", kWindowW, kWindowH},
      {"Camera Effects Frame", kFrameW, kFrameH},
      {"Upsampled Buffer", kFrameW, kFrameH},
      {"Clean Frame", kFrameW, kFrameH},
      {"Fade Frame", kFrameW, kFrameH},
      {"NTSC Frame", kFrameW, kFrameH},
      {"Composite Frame 1", kFrameW, kFrameH},
      {"Composite Frame 2", kFrameW, kFrameH},
      {"Glow Frame", kFrameW, kFrameH},
      {"Housing Glow Frame", 256, 240},
  };
  for (const TargetCase& c : kTargets) {
    SCOPED_TRACE(c.name);
    NTexture* texture = NTexMgr::GetInstance()->get(H(c.name));
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->renderTarget, nullptr);
    EXPECT_EQ(texture->renderTarget->width, c.width);
    EXPECT_EQ(texture->renderTarget->height, c.height);
  }
}

TEST(GameRenderPipelineGL, EachStageIsDrawnOnceIntoItsTargetAfterTheStageItReads) {
  ChainStage s;
  START_CHAIN(s);
  s.g().CreateRenderChainAssets();
  // The CRT picture with its bloom.
  s.settings.Set("CRT", "Bloom", 0.25f);
  s.g().OnRenderPipelineChanged();
  s.g().SwapCompositeFrames();
  s.g().ChooseScenePicture();
  // The camera effects drawn as a menu would have them.
  s.Pass("Camera Effects Pass")->visible = true;

  const std::vector<Drawn> frame = Frame(s.r());
  std::map<std::string, int> times;
  std::map<std::string, size_t> at;
  for (size_t i = 0; i < frame.size(); ++i) {
    ++times[frame[i].group];
    at[frame[i].group] = i;
  }
  // Reading order of the chain; "" is the back buffer or the final picture
  // the engine's final setter points at (here the final texture). The scene
  // is drawn where the game chose before the camera effects showed (the
  // menu's own frame chooses again).
  const Drawn kChain[] = {
      {"World Sprites Group", "Scene Frame"},
      {"Camera Effects Group", "Camera Effects Frame"},
      {"Downsample Group", "Downsampled Buffer"},
      {"Upsample Group", "Upsampled Buffer"},
      {"__TROV_PreHUD_Group", "Clean Frame"},
      {"Font Group", "Clean Frame"},
      {"Glyph Group", "Clean Frame"},
      {"Fade Group", "Fade Frame"},
      {"NTSC Group", "NTSC Frame"},
      {"Composite Group", "Composite Frame 1"},
      {"Glow Group", "Glow Frame"},
      {"Housing Glow Group", "Housing Glow Frame"},
      {"Screen Group", "__TROV_Final_Pass_Texture"},
      {"__TROV_Menu_Group", "__TROV_Final_Pass_Texture"},
      {"__TROV_Final_Group", ""},
  };
  size_t previous = 0;
  for (const Drawn& d : kChain) {
    SCOPED_TRACE(d.group);
    ASSERT_EQ(times[d.group], 1);
    EXPECT_EQ(frame[at[d.group]].target, d.target);
    EXPECT_GE(at[d.group], previous);
    previous = at[d.group];
  }
  // The pre-HUD copy covers the whole game frame: the HUD clear under it
  // would change no pixel, so it is not drawn.
  EXPECT_EQ(times["HUD Clear Group"], 0);
  // The engine's default groups are drawn with the scene, before the sprites.
  EXPECT_EQ(times["__TROV_Default_Group"], 1);
  EXPECT_EQ(frame[at["__TROV_Default_Group"]].target, "Scene Frame");
  EXPECT_LT(at["__TROV_Default_Group"], at["World Sprites Group"]);
}

TEST(GameRenderPipelineGL, TheRoomAndTheDialogBoxLieOneToOneUnderTheHUDBandAndTheCardsCanHideTheRoom) {
  ChainStage s;
  START_CHAIN(s);
  s.g().CreateRenderChainAssets();
  s.g().OnRenderPipelineChanged();
  // Rows of the 240-row picture each group is drawn on: the room's 208 rows
  // (the game cameras' view height) under the HUD's 32, so a room pixel is a
  // frame pixel; the HUD's text and glyphs, the reference card and the
  // picture of the scene over all of it.
  struct Case {
    const char* group;
    int top, bottom;
  };
  const Case kCases[] = {
      {"World Layer 0 Group", 32, 240}, {"World Layer 1 Group", 32, 240},   {"World Sprites Group", 32, 240},
      {"World Shadows Group", 32, 240}, {"World Layer 2 Group", 32, 240},   {"HUD Backdrop Group", 32, 240},
      {"World Props Group", 32, 240},
      {"Debug Background Group", 0, 240},
      {"__TROV_PreHUD_Group", 0, 240},  {"Font Group", 0, 240},             {"Glyph Group", 0, 240},
  };
  const std::vector<Drawn> frame = Frame(s.r());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.group);
    int seen = 0;
    for (const Drawn& d : frame) {
      if (d.group != c.group) continue;
      ++seen;
      EXPECT_FLOAT_EQ(d.viewport.X, 0.0f);
      EXPECT_FLOAT_EQ(d.viewport.W, 1.0f);
      EXPECT_EQ(std::lround(d.viewport.Y * 240.0f), c.top);
      EXPECT_EQ(std::lround((d.viewport.Y + d.viewport.H) * 240.0f), c.bottom);
    }
    EXPECT_EQ(seen, 1);
  }
  // The staged sequences' cards hide the scene view: nothing of the room or
  // the reference card is drawn, the HUD still is.
  NRenderPassInterface* scene = s.Pass("Scene View (Inner)");
  ASSERT_NE(scene, nullptr);
  scene->visible = false;
  std::map<std::string, int> drawn;
  for (const Drawn& d : Frame(s.r())) ++drawn[d.group];
  for (const char* group : {"World Layer 0 Group", "World Layer 1 Group", "World Sprites Group", "World Layer 2 Group",
                            "Debug Background Group"})
    EXPECT_EQ(drawn[group], 0) << group;
  EXPECT_EQ(drawn["Font Group"], 1);
  EXPECT_EQ(drawn["__TROV_PreHUD_Group"], 1);
  scene->visible = true;
}

TEST(GameRenderPipelineGL, CRTSimAndHighPerfModeChooseTheBranch) {
  ChainStage s;
  START_CHAIN(s);
  s.g().CreateRenderChainAssets();
  struct Case {
    bool sim, highPerf;
    float bloom;
    bool crt, bloomed;
  };
  const Case kCases[] = {{true, false, 0.25f, true, true},  {false, false, 0.25f, false, false},
                         {true, true, 0.25f, false, false}, {false, true, 0.25f, false, false},
                         {true, false, 0.0f, true, false},  {true, false, -0.5f, true, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "Sim " << c.sim << " HighPerfMode " << c.highPerf << " Bloom "
                                    << c.bloom);
    s.settings.Set("CRT", "Sim", c.sim);
    s.settings.Set("", "HighPerfMode", c.highPerf);
    s.settings.Set("CRT", "Bloom", c.bloom);
    EXPECT_EQ(s.g().UseCRTSim(), c.crt);
    s.g().OnRenderPipelineChanged();
    EXPECT_EQ(s.Pass("NTSC Pass")->visible, c.crt);
    EXPECT_EQ(s.Pass("Composite Pass")->visible, c.crt);
    EXPECT_EQ(s.Pass("Glow Pass")->visible, c.crt);
    EXPECT_EQ(s.Pass("Housing Glow Pass")->visible, c.crt);
    // The flat picture and a strength of 0 add no bloom, so its passes are
    // left out there; the switch and every frame's choice agree.
    EXPECT_EQ(s.Pass("Downsample Target")->visible, c.bloomed);
    EXPECT_EQ(s.Pass("Upsample Target")->visible, c.bloomed);
    s.g().ChooseScenePicture();
    EXPECT_EQ(s.Pass("Downsample Target")->visible, c.bloomed);
    EXPECT_EQ(s.Pass("Upsample Target")->visible, c.bloomed);
    EXPECT_EQ(s.Group("Screen Group")->visible, c.crt);
    EXPECT_EQ(s.Group("No CRT Group")->visible, !c.crt);
    // The flat quad writes the whole window; only the tube needs the clear.
    EXPECT_EQ(s.Pass("Vorlik Output Clear")->visible, c.crt);
    EXPECT_EQ(s.Pass("HighPerfOptOut")->visible, !c.highPerf);
    // The flat branch has no filmic effects.
    if (!c.crt) {
      EXPECT_FALSE(s.Pass("Camera Effects Pass")->visible);
    }
    // Whichever branch, the game frame is still made from the scene.
    const std::vector<Drawn> frame = Frame(s.r());
    bool sawFade = false, sawOutput = false;
    for (const Drawn& d : frame) {
      sawFade = sawFade || (d.group == "Fade Group" && d.target == "Fade Frame");
      sawOutput = sawOutput || d.group == (c.crt ? "Screen Group" : "No CRT Group");
    }
    EXPECT_TRUE(sawFade);
    EXPECT_TRUE(sawOutput);
  }
}


TEST(GameRenderPipelineGL, BloomBufferScaleSizesTheDownsampleViewInItsCorner) {
  ChainStage s;
  START_CHAIN(s);
  // Before the chain exists the callback has nothing to size.
  VorlikGame::ConfigCallback_BloomBufferScale();
  s.g().CreateRenderChainAssets();
  auto* view = s.r()->GetRenderPass<NRenderPass_SetViewport>(H("Downsample View"));
  ASSERT_NE(view, nullptr);
  // The corner lies in from the buffer's bottom left by the data's margins,
  // which every scale keeps: 32 pixels of the 1024 x 768 buffer each way.
  const float left = view->viewport.X, below = 1.0f - view->viewport.Y - view->viewport.H;
  EXPECT_NEAR(left * 1024.0f, 32.0f, 0.01f);
  EXPECT_NEAR(below * 768.0f, 32.0f, 0.01f);
  struct Case {
    float scale, size, top;
  };
  const Case kCases[] = {{0.0625f, 0.0625f, 0.9375f}, {0.25f, 0.25f, 0.75f}, {0.03125f, 0.03125f, 0.96875f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.scale);
    s.settings.Set("CRT", "BloomBufferScale", c.scale);
    VorlikGame::ConfigCallback_BloomBufferScale();
    EXPECT_FLOAT_EQ(view->viewport.W, c.size);
    EXPECT_FLOAT_EQ(view->viewport.H, c.size);
    EXPECT_NEAR(view->viewport.Y, c.top - below, 1e-6f);
    EXPECT_FLOAT_EQ(view->viewport.X, left);
    EXPECT_FLOAT_EQ(s.g().DownsampleQuad->scaleX, c.scale);
    EXPECT_FLOAT_EQ(s.g().DownsampleQuad->scaleY, c.scale);
  }
}

// The texture a material names for a parameter.
NHashedString Names(NMaterialInterface* material, const char* param) {
  present_test::RecordingMapping m(param);
  static_cast<NMaterial*>(material)->SetParam(&m, gNullStr, nullptr);
  return m.textureValue;
}

TEST(GameRenderPipelineGL, TheCompositePassAlternatesTargetsAndNeverReadsWhatItWrites) {
  ChainStage s;
  START_CHAIN(s);
  s.g().CreateRenderChainAssets();
  EXPECT_FALSE(s.g().CompFrameToggle);
  auto* pass = s.r()->GetRenderPass<NRenderPass_SetTarget>(H("Composite Pass"));
  ASSERT_NE(pass, nullptr);
  std::vector<std::string> written;
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE(frame);
    s.g().SwapCompositeFrames();
    written.push_back(TargetName(pass->target));
    const NHashedString writes = H(written.back().c_str());
    // The composite reads the other frame; the screen and the housing show
    // the one written now.
    const NHashedString previous = Names(s.g().CompositeQuad->GetMaterial(), "prevFrameMap");
    EXPECT_NE(previous, writes);
    EXPECT_TRUE(previous == H("Composite Frame 1") || previous == H("Composite Frame 2"));
    EXPECT_EQ(Names(s.g().ScreenMesh->GetMaterial(), "compFrameMap"), writes);
    EXPECT_EQ(Names(s.g().MonitorMesh->GetMaterial(), "compFrameMap"), writes);
  }
  EXPECT_EQ(written, (std::vector<std::string>{"Composite Frame 1", "Composite Frame 2", "Composite Frame 1",
                                               "Composite Frame 2"}));
}

std::vector<NVec2> TexCoords(NMesh& mesh) {
  std::vector<NVec2> uv;
  NVertBuf* vb = mesh.vertexBuffer;
  const int stream = vb ? vb->getStreamNumByUsage(StreamUsage_TexCoord0) : -1;
  if (stream < 0) return uv;
  const float* f = static_cast<const float*>(vb->lockStream(stream, false));
  for (int i = 0; i < vb->vertexCount; ++i) uv.push_back(NVec2(f[i * 2], f[i * 2 + 1]));
  vb->unlockStream(stream);
  return uv;
}

TEST(GameRenderPipelineGL, EachModelHasItsVFlippedOnceAndTheMonitorFollowsShowBorder) {
  for (bool border : {true, false}) {
    SCOPED_TRACE(border);
    ChainStage s;
    START_CHAIN(s);
    s.settings.Set("Lighting", "ShowBorder", border);
    s.g().CreateRenderChainAssets();
    EXPECT_EQ(s.g().MonitorMesh->visible, border);
    EXPECT_TRUE(s.g().ScreenMesh->visible);
    // The housing's glow is made for the housing alone, and follows it.
    ASSERT_NE(s.g().HousingGlowMesh, nullptr);
    EXPECT_EQ(s.g().HousingGlowMesh->visible, border);
    s.settings.Set("Lighting", "ShowBorder", !border);
    VorlikGame::ConfigCallback_ShowBorder();
    EXPECT_EQ(s.g().MonitorMesh->visible, !border);
    EXPECT_EQ(s.g().HousingGlowMesh->visible, !border);
    s.settings.Set("Lighting", "ShowBorder", border);
    VorlikGame::ConfigCallback_ShowBorder();
    struct Model {
      const char* file;
      NMesh* mesh;
    };
    for (const Model& m : {Model{"Screen.m3d", s.g().ScreenMesh}, Model{"Monitor3.m3d", s.g().MonitorMesh}}) {
      SCOPED_TRACE(m.file);
      NMesh fresh;
      ASSERT_TRUE(LoadM3D(m.file, fresh));
      const std::vector<NVec2> before = TexCoords(fresh), after = TexCoords(*m.mesh);
      ASSERT_FALSE(before.empty());
      ASSERT_EQ(before.size(), after.size());
      bool someVNotHalf = false;
      for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_FLOAT_EQ(after[i].x, before[i].x);
        EXPECT_FLOAT_EQ(after[i].y, 1.0f - before[i].y);
        someVNotHalf = someVNotHalf || std::fabs(before[i].y - 0.5f) > 0.01f;
      }
      // Otherwise a flip and no flip would look the same.
      EXPECT_TRUE(someVNotHalf);
    }
  }
}

TEST(GameRenderPipelineGL, TheColourCubeReadsBackAsTheGeneratedImageRowZeroFirst) {
  ChainStage s;
  START_CHAIN(s);
  // Before the cube exists a change of the settings fills nothing.
  VorlikGame::ConfigCallback_RebuildNTSCLUT();
  EXPECT_EQ(NTexMgr::GetInstance()->get(H("NTSC_LUT_Texture")), nullptr);

  s.g().CreateRenderChainAssets();
  NTexture* lut = s.g().NTSCLUTTexture;
  ASSERT_NE(lut, nullptr);
  EXPECT_EQ(NTexMgr::GetInstance()->get(H("NTSC_LUT_Texture")), lut);
  ASSERT_EQ(lut->width, 1024);
  ASSERT_EQ(lut->height, 32);

  for (float tint : {5.1831856f, 4.8f}) {
    SCOPED_TRACE(tint);
    s.settings.Set("NTSC", "Tint", tint);
    VorlikGame::ConfigCallback_RebuildNTSCLUT();
    NColor8 palette[256];
    for (NColor8& c : palette) c = NColor8(0, 0, 0, 255);
    PaletteGen::MakePalette(palette, tint, 1.75f, 1.0f);
    NImage expected;
    ASSERT_TRUE(PaletteGen::MakePaletteLUT(expected, palette));

    std::vector<uint8_t> texels(size_t(lut->width) * size_t(lut->height) * 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<NGLObjectTexture*>(lut->handle)->glName);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    int mismatches = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 1024; ++x) {
        const NColor8 e = expected.getPixel(x, y);
        const uint8_t* t = &texels[(size_t(y) * 1024 + size_t(x)) * 4];
        if (t[0] != e.r || t[1] != e.g || t[2] != e.b || t[3] != 255) ++mismatches;
      }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(GameRenderPipelineGL, TheReferencePictureStartsHiddenAndCrtrefTogglesIt) {
  ChainStage s;
  START_CHAIN(s);
  s.g().CreateRenderChainAssets();
  s.g().RegisterConsoleCommands();
  NEntity* entity = s.g().GetPersistentEntity(H("Debug Background Entity"));
  ASSERT_NE(entity, nullptr);
  ASSERT_TRUE(entity->IsA(H("CRTRef")));
  NRenderableInterface* quad = static_cast<CRTRef*>(entity)->GetQuad();
  ASSERT_NE(quad, nullptr);
  EXPECT_GE(s.Group("Debug Background Group")->renderables.find(quad), 0);
  // Hidden from the start, with the wipe and both tuner pictures.
  EXPECT_FALSE(quad->visible);
  EXPECT_FALSE(s.g().WipeQuad->visible);
  EXPECT_FALSE(s.g().TunerBackMesh->visible);
  EXPECT_FALSE(s.g().TunerBallMesh->visible);

  s.g().consoleCommand("crtref");
  EXPECT_TRUE(quad->visible);
  s.g().consoleCommand("CRTREF");
  EXPECT_FALSE(quad->visible);

  // A second start-up keeps the one reference.
  s.g().CreateRenderChainAssets();
  EXPECT_EQ(s.g().GetPersistentEntity(H("Debug Background Entity")), entity);
}

TEST(GameRenderPipelineGL, TheReferenceQuadCoversTheViewportWithItsTopLeftAtTextureOrigin) {
  ChainStage s;
  START_CHAIN(s);
  CRTRefQuad quad;
  NVertBuf* vb = quad.vertexBuffer;
  ASSERT_NE(vb, nullptr);
  ASSERT_EQ(vb->vertexCount, 4);
  const float* xyz = static_cast<const float*>(vb->lockStreamByUsage(StreamUsage_Position, false));
  ASSERT_NE(xyz, nullptr);
  std::vector<NVec3> corners;
  for (int i = 0; i < 4; ++i) corners.push_back(NVec3(xyz[i * 3], xyz[i * 3 + 1], xyz[i * 3 + 2]));
  vb->unlockStreamByUsage(StreamUsage_Position);
  const std::vector<NVec2> uv = TexCoords(quad);
  // (0, 0) at the top left (-1, 1), (1, 1) at the bottom right (1, -1).
  bool topLeft = false, bottomRight = false;
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(std::fabs(corners[size_t(i)].x), 1.0f);
    EXPECT_FLOAT_EQ(std::fabs(corners[size_t(i)].y), 1.0f);
    topLeft = topLeft || (corners[size_t(i)].x < 0 && corners[size_t(i)].y > 0 && uv[size_t(i)].x == 0.0f &&
                          uv[size_t(i)].y == 0.0f);
    bottomRight = bottomRight || (corners[size_t(i)].x > 0 && corners[size_t(i)].y < 0 &&
                                  uv[size_t(i)].x == 1.0f && uv[size_t(i)].y == 1.0f);
  }
  EXPECT_TRUE(topLeft);
  EXPECT_TRUE(bottomRight);
  auto* material = dynamic_cast<CRTRefMaterial*>(quad.GetMaterial());
  ASSERT_NE(material, nullptr);
  crt_test::ExpectAnswers(*material, {{"CRTRefTex", crt_test::Value::T("CRT Reference Texture")},
                                      {"Scroll", crt_test::Value::F(0.0f)}});
}

TEST(GameRenderPipelineGL, ReleaseGoesInOrderLeavesNothingAndMayRunTwice) {
  ChainStage s;
  START_CHAIN(s);
  s.g().CreateRenderChainAssets();
  const NHandle fade = s.g().FadeEntity->GetHandle(), monitor = s.g().MonitorEntity->GetHandle();
  ASSERT_FALSE(s.Group("Fade Group")->renderables.empty());
  s.g().DeleteRenderChainAssets();
  VorlikGame& g = s.g();
  const void* kept[] = {g.CameraEffectsQuad, g.DownsampleQuad, g.UpsampleMesh, g.FadeQuad,      g.FadeEntity,
                        g.NTSCQuad,          g.NTSCEntity,     g.CompositeQuad, g.CompositeEntity, g.WipeQuad,
                        g.WipeEntity,        g.TunerBackMesh,  g.TunerBackEntity, g.TunerBallMesh, g.TunerBallEntity,
                        g.HUDClearMesh,      g.ScreenMesh,     g.ScreenEntity,  g.NoCRTQuad,     g.MonitorMesh,
                        g.MonitorEntity,     g.HousingGlowMesh};
  for (const void* p : kept) EXPECT_EQ(p, nullptr);
  EXPECT_EQ(static_cast<NRTTIBase*>(fade), nullptr);
  EXPECT_EQ(static_cast<NRTTIBase*>(monitor), nullptr);
  for (const char* group : {"Camera Effects Group", "Fade Group", "NTSC Group", "Composite Group", "Screen Group",
                            "No CRT Group", "HUD Clear Group", "Tuner Ball Group", "Housing Glow Group"})
    EXPECT_TRUE(s.Group(group)->renderables.empty()) << group;
  // Nothing to release now, and the switches skip what is gone.
  s.g().DeleteRenderChainAssets();
  s.g().OnRenderPipelineChanged();
  s.g().SwapCompositeFrames();
}

// Logs into the test's per-user folder.
class LoggingGame : public VorlikGame {
 public:
  bool DoLogging() override { return true; }
};

TEST(GameRenderPipelineGL, PassesAndGroupsMissingFromTheDataAreSkippedWithALineNamingThem) {
  ChainStage s;
  START_CHAIN(s, false);
  s.g().CreateRenderChainAssets();
  present_test::ScopedGame<LoggingGame> logging;
  // The same chain, switched by a game that logs.
  std::swap(logging.game.NoCRTQuad, s.g().NoCRTQuad);
  std::swap(logging.game.DownsampleQuad, s.g().DownsampleQuad);
  {
    trov_test::CapturedOutput out;
    logging.game.OnRenderPipelineChanged();
    VorlikGame::ConfigCallback_BloomBufferScale();
    logging.game.SwapCompositeFrames();
    logging.game.SwapCompositeFrames();
    for (const char* name : {"\"NTSC Pass\"", "\"Composite Pass\"", "\"Screen Group\"", "\"No CRT Group\"",
                             "\"Downsample View\""})
      EXPECT_GE(out.Lines(name), 1) << name << "\n" << out.Text();
    // The optional stage is not missed; the frame's swap says it once.
    EXPECT_EQ(out.Lines("HighPerfOptOut"), 0);
    EXPECT_EQ(out.Lines("\"Composite Pass\""), 2);
  }
  std::swap(logging.game.NoCRTQuad, s.g().NoCRTQuad);
  std::swap(logging.game.DownsampleQuad, s.g().DownsampleQuad);
  NLogger::DestroyInstance();
}

}  // namespace

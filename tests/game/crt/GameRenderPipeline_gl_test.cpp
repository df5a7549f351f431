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
#include "tests/support/CapturedOutput.h"

namespace {

using namespace crt_gl;

constexpr int kWindowW = 320, kWindowH = 200;

using crt_test::H;

// The stage with the entity and presentation services the chain's entities
// need and the game's render-path handler after the engine's.
class ChainStage : public Stage {
 public:
  explicit ChainStage(int width = kWindowW, int height = kWindowH) : Stage(width, height) {}
  ~ChainStage() {
    if (started) {
      game.game.DeleteRenderChainAssets();
      game.game.ClearPersistentEntities(false);
      VorlikEntityCreationCallbacks::WithdrawEntityClass<CRTRef>();
      NEntityFactory::EntityCreationCallbacks.clear();
      NPresentationServices::Release();
    }
  }

  // Both render paths applied unless told otherwise; false without GL.
  bool Start(bool gamePath = true) {
    if (!Stage::Start()) return false;
    started = true;
    // The screen the screen-sized targets follow.
    game.game.screenWidth = ctx.width();
    game.game.screenHeight = ctx.height();
    NRenderPathApplicator::AddHandler(&VorlikRenderPathHandlers::ExtendedHandler);
    NPresentationServices::Install();
    NEntityFactory::AddEntityCreationCallback(&NDefaultEntityCreationCallbacks::DefaultEntityCreation);
    NEntityFactory::AddEntityCreationCallback(&VorlikEntityCreationCallbacks::ExtendedEntityCreation);
    VorlikEntityCreationCallbacks::RegisterEntityClass<CRTRef>();
    NRenderPathApplicator().LoadAndApplyRenderPathData("RenderPath_Engine.ndd");
    if (gamePath) game.game.CreateRenderPasses();
    return true;
  }

  VorlikGame& g() { return game.game; }
  NRenderer* r() { return NRenderer::Instance; }
  NRenderPassInterface* Pass(const char* name) { return r()->GetRenderPass<NRenderPassInterface>(H(name)); }
  NRenderGroup* Group(const char* name) { return r()->GetRenderGroup(H(name)); }

  bool started = false;
};

#define START_CHAIN(stage, ...) \
  if (!(stage).Start(__VA_ARGS__)) GTEST_SKIP() << "no GL: " << (stage).ctx.why()

// One group drawn by the walk, with the texture the target setter above it
// points at ("" for the back buffer) and the viewport it is drawn in, as
// fractions of that target (the whole target when no viewport pass is above
// it).
struct Drawn {
  std::string group;
  std::string target;
  NRenderViewport viewport = NRenderViewport();
};

std::string TargetName(NRenderTarget* target) {
  if (!target) return "";
  for (const char* name : {"__TROV_PreHUD_Pass_Texture", "Scene Frame", "__TROV_Final_Pass_Texture",
                           "Camera Effects Buffer", "Downsampled Buffer", "Upsampled Buffer", "Clean Frame",
                           "Fade Frame", "NTSC Frame", "Composite Frame 1", "Composite Frame 2", "Glow Frame",
                           "Housing Glow Frame"}) {
    NTexture* t = NTexMgr::GetInstance()->get(H(name));
    if (t && t->renderTarget == target) return name;
  }
  return "?";
}

// The renderer's walk, visible passes and groups only, without drawing.
void Walk(NRenderPassInterface* pass, NRenderTarget* target, NRenderViewport viewport, std::vector<Drawn>& out) {
  if (!pass || !pass->visible) return;
  if (pass->IsA(NRenderPass_DrawGroups::StaticGetClassName())) {
    for (NRenderGroup* group : static_cast<NRenderPass_DrawGroups*>(pass)->groups)
      if (group && group->visible) out.push_back({group->name.getString(), TargetName(target), viewport});
    return;
  }
  if (pass->IsA(NRenderPass_SetTarget::StaticGetClassName())) {
    target = static_cast<NRenderPass_SetTarget*>(pass)->target;
    viewport = NRenderViewport();
  }
  if (pass->IsA(NRenderPass_SetViewport::StaticGetClassName()))
    viewport = static_cast<NRenderPass_SetViewport*>(pass)->viewport;
  if (pass->IsA(NRenderPass_Subpasses::StaticGetClassName()))
    for (NRenderPassInterface* child : static_cast<NRenderPass_Subpasses*>(pass)->children)
      Walk(child, target, viewport, out);
}

std::vector<Drawn> Frame(NRenderer* r) {
  std::vector<Drawn> out;
  Walk(r->rootPass, nullptr, NRenderViewport(), out);
  return out;
}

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
        "Glyph Group", "Font Group", "World Shadows Group", "World Sprites Group", "Debug Background Group",
        "HUD Backdrop Group", "Glow Group", "Housing Glow Group"})
    EXPECT_NE(s.Group(group), nullptr) << group;

  struct TargetCase {
    const char* name;
    int width, height;
  };
  // The scene's own picture at the game frame's size; the camera effects and
  // the bloom at the screen's, as the screen-sized scene they read. The
  // housing's glow spans the housing's tube coordinates at about a texel a
  // game pixel, whatever the window.
  const TargetCase kTargets[] = {
      {"Scene Frame", kFrameW, kFrameH},           {"Downsampled Buffer", kWindowW, kWindowH},
      {"Camera Effects Buffer", kWindowW, kWindowH},
      {"Upsampled Buffer", kWindowW, kWindowH},    {"Clean Frame", kFrameW, kFrameH},
      {"Fade Frame", kFrameW, kFrameH},            {"NTSC Frame", kFrameW, kFrameH},
      {"Composite Frame 1", kFrameW, kFrameH},     {"Composite Frame 2", kFrameW, kFrameH},
      {"Glow Frame", kFrameW, kFrameH},            {"Housing Glow Frame", 256, 240},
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
  // the engine's final setter points at (here the final texture).
  const Drawn kChain[] = {
      {"World Sprites Group", "__TROV_PreHUD_Pass_Texture"},
      {"Camera Effects Group", "Camera Effects Buffer"},
      {"Downsample Group", "Downsampled Buffer"},
      {"Upsample Group", "Upsampled Buffer"},
      {"HUD Clear Group", "Clean Frame"},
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
  // The engine's default groups are drawn with the scene, before the sprites.
  EXPECT_EQ(times["__TROV_Default_Group"], 1);
  EXPECT_EQ(frame[at["__TROV_Default_Group"]].target, "__TROV_PreHUD_Pass_Texture");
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
    bool crt;
  };
  const Case kCases[] = {{true, false, true}, {false, false, false}, {true, true, false}, {false, true, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "Sim " << c.sim << " HighPerfMode " << c.highPerf);
    s.settings.Set("CRT", "Sim", c.sim);
    s.settings.Set("", "HighPerfMode", c.highPerf);
    EXPECT_EQ(s.g().UseCRTSim(), c.crt);
    s.g().OnRenderPipelineChanged();
    EXPECT_EQ(s.Pass("NTSC Pass")->visible, c.crt);
    EXPECT_EQ(s.Pass("Composite Pass")->visible, c.crt);
    EXPECT_EQ(s.Pass("Glow Pass")->visible, c.crt);
    EXPECT_EQ(s.Pass("Housing Glow Pass")->visible, c.crt);
    // The flat picture adds no bloom, so its passes are left out there.
    EXPECT_EQ(s.Pass("Downsample Target")->visible, c.crt);
    EXPECT_EQ(s.Pass("Upsample Target")->visible, c.crt);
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

// The world is drawn at the game frame's size unless a reader takes it
// between game pixels: the camera effects or the bloom (both added to the
// CRT picture only) or the anti-aliasing. The setter and the three readers
// follow one choice.
// While the pre-HUD copy would change nothing (the flat picture, unfaded and
// without a menu's dimming) the world goes straight into the game frame, and
// the HUD clear and the copy are left out.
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
      {true, 0.0f, 0, false, 1.0f, kFrame},       {false, 0.0f, 0, false, 1.0f, kGameFrame},
      {false, 0.0f, 0, false, 0.5f, kFrame},      {true, 0.0f, 0, true, 1.0f, kScreen},
      {false, 0.0f, 0, true, 1.0f, kGameFrame},   {true, 0.0f, 2, false, 1.0f, kScreen},
      {false, 0.0f, 1, false, 1.0f, kScreen},     {true, 0.0f, 0, false, 0.5f, kFrame},
      {false, 0.0f, 0, false, 1.0f, kGameFrame},  {true, 0.0f, 0, false, 1.0f, kFrame},
      // The bloom's strength, the default one or any other but 0, takes the
      // scene at the screen's size; the flat picture adds no bloom.
      {true, 0.25f, 0, false, 1.0f, kScreen},     {true, -0.5f, 0, false, 0.5f, kScreen},
      {false, 0.25f, 0, false, 1.0f, kGameFrame}, {false, 4.0f, 0, false, 0.5f, kFrame},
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
    EXPECT_EQ(s.Pass("HUD Clear Draw")->visible, !inFrame);
    EXPECT_EQ(s.Pass("Vorlik PreHUD Draw")->visible, !inFrame);
    int drawn = 0;
    for (const Drawn& d : Frame(s.r()))
      if (d.group == "World Sprites Group") {
        ++drawn;
        EXPECT_EQ(d.target, c.picture);
      }
    EXPECT_EQ(drawn, 1);
    // The camera effects read the scene; the bloom and the pre-HUD draw read
    // their picture while they are drawn.
    const bool filmic = c.sim && c.effects;
    auto* effects = dynamic_cast<NMaterial*>(s.g().CameraEffectsQuad->GetMaterial());
    auto* down = dynamic_cast<NMaterial*>(s.g().DownsampleQuad->GetMaterial());
    ASSERT_NE(effects, nullptr);
    ASSERT_NE(down, nullptr);
    crt_test::ExpectAnswers(*effects, {{"PreHUDBuffer", crt_test::Value::T(c.picture)}});
    crt_test::ExpectAnswers(*down,
                            {{"PreHUDBuffer", crt_test::Value::T(filmic ? "Camera Effects Buffer" : c.picture)}});
    VorlikPreHUDPassMaterial preHUD(0);
    crt_test::ExpectAnswers(
        preHUD, {{"PreHUDPassBackbuffer", crt_test::Value::T(filmic ? "Camera Effects Buffer" : c.picture)}});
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

// A render target's texels as RGBA, bottom row first; empty when there is
// no such target.
std::vector<uint8_t> ReadTarget(const char* name, int& width, int& height) {
  NTexture* texture = NTexMgr::GetInstance()->get(H(name));
  NRenderTarget* target = texture ? texture->renderTarget : nullptr;
  const auto* framebuffer = target ? static_cast<const NGLObject*>(target->framebuffer) : nullptr;
  if (!framebuffer) return {};
  width = target->width;
  height = target->height;
  std::vector<uint8_t> texels(size_t(width) * size_t(height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer->glName);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return texels;
}

void ClearTarget(const char* name) {
  NTexture* texture = NTexMgr::GetInstance()->get(H(name));
  NRenderTarget* target = texture ? texture->renderTarget : nullptr;
  const auto* framebuffer = target ? static_cast<const NGLObject*>(target->framebuffer) : nullptr;
  ASSERT_NE(framebuffer, nullptr) << name;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->glName);
  glViewport(0, 0, target->width, target->height);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// With the bloom on, the picture the world is drawn into must give the
// bloom the scene the screen-sized picture gives it: the downsample reads it
// between screen pixels, where a picture of the game frame's size holds
// other colours. Each state's whole picture, from the game frame to the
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
    for (const char* history : {"Composite Frame 1", "Composite Frame 2"}) ClearTarget(history);
    s.g().CompFrameToggle = false;
    s.g().SwapCompositeFrames();
    s.Draw();
    Pictures p;
    int w = 0, h = 0;
    p.frame = ReadTarget("Clean Frame", w, h);
    p.screen = ReadTarget("__TROV_Final_Pass_Texture", w, h);
    EXPECT_EQ(p.screen.size(), size_t(1024) * 768 * 4);
    return p;
  };
  // Pixels whose colour differs, and the largest difference of a channel.
  auto compare = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int& largest) {
    int differing = 0;
    largest = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
      int most = 0;
      for (size_t k = 0; k < 3; ++k) most = std::max(most, std::abs(int(a[i + k]) - int(b[i + k])));
      differing += most > 0;
      largest = std::max(largest, most);
    }
    return differing;
  };

  struct Case {
    bool sim;
    float bloom;
    const char* picture;
  };
  const Case kCases[] = {
      // The default tuning: the bloom reads the screen-sized scene.
      {true, 0.25f, "__TROV_PreHUD_Pass_Texture"},
      {true, 4.0f, "__TROV_PreHUD_Pass_Texture"},
      // Nothing of the bloom is added, so nothing reads between game pixels.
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
    EXPECT_EQ(compare(reference.frame, chosen.frame, largest), 0) << "game frame, largest difference " << largest;
    EXPECT_EQ(compare(reference.screen, chosen.screen, largest), 0) << "screen, largest difference " << largest;
    frames.push_back(reference.frame);
  }
  // The bloom shows in the frame at the default tuning, so the pictures
  // compared above hold it.
  int largest = 0;
  EXPECT_GT(compare(frames[0], frames[2], largest), 1000);
  s.g().DeleteCameraAssets();
  s.g().camera = nullptr;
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

#undef START_CHAIN

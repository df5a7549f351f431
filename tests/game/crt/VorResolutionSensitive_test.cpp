// The game frame's fixed-size objects: the "vortarget" render-path node and
// the targets it makes, and the frame's targets, quads and game cameras
// keeping their size (or aspect) through any resize while the engine's
// follow the window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/NVideoModes.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NXMLTools.h"
#include "engine/present2d/NPresentationServices.h"
#include "engine/present2d/NResolutionSensitive.h"
#include "engine/renderer/NDefaultRenderPathHandlers.h"
#include "engine/renderer/NRenderPathApplicator.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/renderer/NTexture.h"
#include "engine/renderer/NVertBuf.h"
#include "game/crt/VorResolutionSensitive.h"
#include "game/crt/VorlikRenderPathHandlers.h"
#include "game/frame/VorlikGame.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/game/crt/CRTTestSupport.h"
#include "tests/game/crt/RecordedGameTest.h"

namespace {

using crt_test::H;

class GameFrameObjects : public crt_test::RecordedGameTest {
 protected:
  // The handler list and the texture manager are static and outlive a test, so both are emptied
  // here; otherwise a handler added by one test would still be on the chain in the next. The base
  // TearDown runs last, once the fixture's own cleanup is done.
  void TearDown() override {
    scoped.reset();
    NTexMgr::DestroyInstance();
    NRenderPathApplicator::Handlers.clear();
    RecordedGameTest::TearDown();
  }

  crt_test::PictureSettings settings;
};

// Parses the text into XML trees, then converts those into a def tree whose Root holds the
// top-level tags as children. A parse failure is reported with EXPECT because gtest's ASSERT
// macros need a function that returns void.
NDefFile PathTree(const std::string& xml) {
  NXMLFile file;
  EXPECT_TRUE(NXMLFile::ParseTreesFromText(file.trees, xml.data(), int(xml.size()), nullptr));
  NDefFile def;
  NDefFile::BuildFromXMLFile_TreeArray(def.Root, file.trees);
  return def;
}

}  // namespace

TEST_F(GameFrameObjects, AVortargetNodeMakesAGameFrameTargetOfItsFormatAndFlags) {
  struct Case {
    const char* keys;
    NTextureFormat format;
    bool mips, depthStencil;
  };
  // The rows mix upper and lower case in the format names and use several spellings of a flag:
  // "yes" turns Mips on, "Off" turns it off, and a flag left out counts as false.
  const Case kCases[] = {
      {R"(Format="XRGB8")", NTextureFormat_RGB, false, false},
      {R"(Format="ARGB8")", NTextureFormat_RGBA, false, false},
      {R"(Format="argb16f")", NTextureFormat_RGBA16F, false, false},
      {R"(Format="ARGB32F")", NTextureFormat_RGBA32F, false, false},
      {R"(Format="r16F")", NTextureFormat_R16F, false, false},
      {R"(Format="ARGB8" Mips="yes" DepthStencil="1")", NTextureFormat_RGBA, true, true},
      {R"(Format="ARGB8" Mips="Off" DepthStencil="no")", NTextureFormat_RGBA, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keys);
    const NDefFile def = PathTree(std::string("<vortarget Name=\"Frame\" ") + c.keys + "/>");
    ASSERT_EQ(def.Root.Children.size(), 1u);
    const NDefFileNode& node = def.Root.Children[0];
    // The unique_ptr deletes the asset at the end of each pass, before the next row makes another
    // target called Frame.
    std::unique_ptr<NRenderPathAsset> asset(VorlikRenderPathHandlers::ExtendedHandler(node.Name, node));
    // The cast gives null both for a refused node and for an asset of another type, so the one
    // assertion below covers both.
    auto* target = dynamic_cast<VorResSensTarget*>(asset.get());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->name, H("Frame"));
    EXPECT_EQ(target->format, c.format);
    EXPECT_EQ(target->mips, c.mips);
    // The XML gives no Width or Height, so 256 x 240 has to come from the target itself.
    EXPECT_EQ(target->width, 256);
    EXPECT_EQ(target->height, 240);
    // Sampled by name, as the materials do.
    EXPECT_NE(NTexMgr::GetInstance()->get(H("Frame")), nullptr);
    // The reported class name is the engine's, although the cast above proved the object is the
    // game's own type.
    EXPECT_EQ(std::string(target->GetClassName().getString()), "NRenderTarget");
  }
}

TEST_F(GameFrameObjects, AVortargetWithoutANameOrAFormatIsSkippedAndOtherTagsPassOn) {
  // The first four rows lack a usable name or format. The last two are tags that this handler
  // leaves to others, and it answers null for them as well.
  const char* kRefused[] = {
      R"(<vortarget Format="ARGB8"/>)",
      R"(<vortarget Name="" Format="ARGB8"/>)",
      R"(<vortarget Name="Frame" Format="RGB565"/>)",
      R"(<vortarget Name="Frame"/>)",
      R"(<rendertarget Name="Frame" Format="ARGB8"/>)",
      R"(<pass Name="Frame"/>)",
  };
  for (const char* xml : kRefused) {
    SCOPED_TRACE(xml);
    const NDefFile def = PathTree(xml);
    const NDefFileNode& node = def.Root.Children[0];
    EXPECT_EQ(VorlikRenderPathHandlers::ExtendedHandler(node.Name, node), nullptr);
    EXPECT_EQ(NTexMgr::GetInstance()->get(H("Frame")), nullptr);
  }
  // On the chain after the engine's handler, each tag finds its own.
  NRenderPathApplicator::AddHandler(&NDefaultRenderPathHandlers::DefaultHandler);
  NRenderPathApplicator::AddHandler(&VorlikRenderPathHandlers::ExtendedHandler);
  const NDefFile tree = PathTree(R"(
<vortarget Name="Clean Frame" Format="ARGB8"/>
<vortarget Name="Broken Frame" Format="ARGB9"/>
<rendertarget Name="Screen Buffer" Format="ARGB8" Width="64" Height="32"/>)");
  // Of the three tags, Clean Frame and Screen Buffer each yield an asset, while Broken Frame
  // yields none because of its format, hence 2. The returned list is dropped here, yet the assets
  // live on and are looked up by name below.
  EXPECT_EQ(NRenderPathApplicator().RecHandleNode(tree.Root).size(), 2u);
  ASSERT_NE(NTexMgr::GetInstance()->get(H("Clean Frame")), nullptr);
  EXPECT_EQ(NTexMgr::GetInstance()->get(H("Broken Frame")), nullptr);
  EXPECT_NE(dynamic_cast<VorResSensTarget*>(NTexMgr::GetInstance()->get(H("Clean Frame"))->renderTarget),
            nullptr);
  EXPECT_EQ(dynamic_cast<VorResSensTarget*>(NTexMgr::GetInstance()->get(H("Screen Buffer"))->renderTarget),
            nullptr);
  // Frees the assets the handlers made while the texture manager still exists, since TearDown
  // destroys it.
  r->DestroyAllAssets();
}

TEST_F(GameFrameObjects, AfterAnyResizeTheGameFrameKeepsItsSizeAndTheGameCamerasTheirAspect) {
  NPresentationServices::Install();
  VorResSensTarget target(H("Clean Frame"), NTextureFormat_RGBA, false, false);
  VorResSensQuad plain(false), flipped(true);
  // Made square, so the first resize shows.
  VorResSensCamera cameras[2] = {VorResSensCamera(1.5707964f, 1.0f, 0.1f, 100.0f),
                                 VorResSensCamera(1.5707964f, 1.0f, 0.1f, 100.0f)};
  // 128 and 104 are half of 256 and 208, the two numbers in the aspect ratio expected below.
  for (VorResSensCamera& camera : cameras) camera.setPos(NVec3(128, 104, -17));
  // An engine target beside them follows the window.
  NResSensTarget screen(H("Screen Buffer"), NTextureFormat_RGBA, false, false);

  // Reads one vertex's texture coordinates, two floats each, so vertex 1 would be floats 2 and 3.
  // The pair is copied out before the unlock, and the buffer is fetched from the quad on each call
  // because a resize replaces it.
  auto uvOf = [](VorResSensQuad& quad, int vertex) {
    NVertBuf* vb = quad.vertexBuffer;
    const int stream = vb->getStreamNumByUsage(StreamUsage_TexCoord0);
    const float* uv = static_cast<const float*>(vb->lockStream(stream, false));
    const NVec2 value(uv[vertex * 2], uv[vertex * 2 + 1]);
    vb->unlockStream(stream);
    return value;
  };
  const NVec2 plainUV = uvOf(plain, 0), flippedUV = uvOf(flipped, 0);
  // The flipped quad mirrors the vertical coordinate: where one has 0 the other has 1.
  EXPECT_EQ(plainUV.y, 1.0f - flippedUV.y);

  // The shapes run from wide (1280 / 720 is about 1.78) to tall (300 / 1000 is 0.3), so neither a
  // fixed size nor a fixed aspect can match by chance.
  for (auto [w, h] : {std::pair{1280, 720}, {640, 480}, {3840, 2160}, {300, 1000}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    game().windowWidth = game().screenWidth = w;
    game().windowHeight = game().screenHeight = h;
    for (unsigned i = 0; i < game().resolutionSensitives.size(); ++i)
      NVideoServices::ResolutionChanged(game().resolutionSensitives[i], w, h);
    EXPECT_EQ(target.width, 256);
    EXPECT_EQ(target.height, 240);
    // This shows that the resize really reached the listed objects; without it, an unchanged game
    // target could simply mean nobody was told.
    EXPECT_EQ(screen.width, w);
    for (const VorResSensCamera& camera : cameras) {
      // 256 / 208 is about 1.23, whatever the window's shape, and differs from the 1.0 the cameras
      // started with.
      EXPECT_FLOAT_EQ(camera.aspectRatio, 256.0f / 208.0f);
      EXPECT_EQ(camera.position.x, 128.0f);
    }
    // The quads are built again, their texture coordinates as they were.
    ASSERT_NE(plain.vertexBuffer, nullptr);
    EXPECT_EQ(uvOf(plain, 0).y, plainUV.y);
    EXPECT_EQ(uvOf(flipped, 0).y, flippedUV.y);
  }
  NPresentationServices::Release();
}

// Objects that follow the screen size: the game object's registry, targets
// sized as shares of the screen, full-screen quads and cameras.
#include "engine/present2d/NResolutionSensitive.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NTexMgr.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"

namespace {

// Counts what it is told.
class Listener : public NResolutionSensitive {
 public:
  // Sizes are kept in order of arrival, so tests can check both how often and with what the
  // listener was called.
  void ResolutionChanged(int w, int h) override { calls.push_back({w, h}); }
  std::vector<std::pair<int, int>> calls;
};

class ResolutionTest : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    // Screen and window sizes differ by a factor of two, so a result computed from the wrong pair
    // shows up in the checks.
    scoped.game.screenWidth = 1280;
    scoped.game.screenHeight = 720;
    scoped.game.windowWidth = 2560;
    scoped.game.windowHeight = 1440;
  }
  void TearDown() override {
    // The texture manager goes first, before the base fixture takes down its own part.
    NTexMgr::DestroyInstance();
    RecordedRenderer::TearDown();
  }
  NUtilVector<NResolutionSensitive*>& Registry() { return scoped.game.resolutionSensitives; }
  // What the frame does when the screen size is set.
  void Broadcast(int w, int h) {
    // The size is read again on each pass, so the loop keeps to the registry's current length if a
    // listener changes it.
    for (unsigned i = 0; i < Registry().size(); ++i) Registry()[i]->ResolutionChanged(w, h);
  }

  present_test::ScopedGame<> scoped;
};

}  // namespace

TEST_F(ResolutionTest, ObjectsAreListedOnceInOrderWhileTheyLive) {
  auto a = std::make_unique<Listener>();
  auto b = std::make_unique<Listener>();
  auto c = std::make_unique<Listener>();
  // Nothing was registered by hand: constructing a listener is what puts it in the registry.
  ASSERT_EQ(Registry().size(), 3u);
  Registry().pushUniqueElement(b.get());  // registering again keeps one entry
  ASSERT_EQ(Registry().size(), 3u);
  Broadcast(320, 240);
  EXPECT_EQ(b->calls.size(), 1u);

  // Destruction takes the middle entry out and closes the gap, so the broadcast below meets no
  // dangling pointer.
  b.reset();
  ASSERT_EQ(Registry().size(), 2u);
  EXPECT_EQ(Registry()[0], a.get());
  EXPECT_EQ(Registry()[1], c.get());
  Broadcast(640, 480);
  EXPECT_EQ(a->calls.back(), std::make_pair(640, 480));
  // The two calls are the 320 x 240 and 640 x 480 broadcasts.
  EXPECT_EQ(c->calls.size(), 2u);
}

TEST_F(ResolutionTest, NoGameObjectMeansNothingToJoinOrLeave) {
  // A listener that outlives its game object (shut-down) leaves nothing.
  NBaseGame* game = new NBaseGame;
  // The new game must be the current one before the listener is made, since the constructor joins
  // the registry of the current game.
  NCore::Instance = game;
  Listener* late = new Listener;
  EXPECT_EQ(game->resolutionSensitives.size(), 1u);
  delete game;  // takes the core singleton with it
  ASSERT_EQ(NCore::Instance, nullptr);
  NCore::WantsToQuit = true;  // and no new game object is made
  // The registry this listener joined is already gone, so its destructor must not reach for it.
  delete late;
  {
    // This one is both made and destroyed without a game, and neither step may create one.
    Listener during;
    EXPECT_EQ(NCore::Instance, nullptr);
  }
  // Both statics are restored by hand, because the fixture and later tests expect a running game.
  NCore::WantsToQuit = false;
  NCore::Instance = &scoped.game;
  EXPECT_EQ(Registry().size(), 0u);
}

TEST_F(ResolutionTest, TargetsTakeTheirShareOfTheScreenCutTowardZero) {
  NResSensTarget t(0.5f, 0.25f, NHashedString("Half"), NTextureFormat_RGBA, false, true);
  // Half of 1280 is 640 and a quarter of 720 is 180. The window size would have given 1280 x 360.
  EXPECT_EQ(t.width, 640);
  EXPECT_EQ(t.height, 180);
  EXPECT_EQ(r->renderTargets.size(), 1u);
  struct Case {
    int w, h, targetW, targetH;
  };
  // With shares of 0.5 and 0.25, 1001 x 101 gives 500.5 x 25.25, cut to 500 x 25. A 1 x 1 screen
  // would be cut to 0 x 0, so each side is held at a minimum of 1, as it is for an empty screen.
  const Case cases[] = {{1366, 768, 683, 192}, {1001, 101, 500, 25}, {1, 1, 1, 1}, {0, 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    // Cleared per case, so the count below covers only this size change and not the creation of
    // the target.
    gl.clearCalls();
    t.ResolutionChanged(c.w, c.h);
    EXPECT_EQ(t.width, c.targetW);
    EXPECT_EQ(t.height, c.targetH);
    EXPECT_EQ(gl.count("GenFramebuffer"), 0);  // made again at the next reset only
  }
  // The target is 1 x 1 after the last case, which shows that the result depends on the argument
  // and the share, not on the current size.
  EXPECT_EQ(t.ScaleX(1001), 500);

  NResSensTarget whole(NHashedString("Whole"), NTextureFormat_RGBA, false, true);
  EXPECT_EQ(whole.width, 1280);
  EXPECT_EQ(whole.height, 720);
  EXPECT_EQ(NResSensTarget::StaticGetClassName(), NHashedString("NResSensTarget"));
  EXPECT_TRUE(whole.IsA(NRenderTarget::StaticGetClassName()));
}

TEST_F(ResolutionTest, QuadsRebuildTheirBuffersForANewSize) {
  NResSensQuad quad(0.5f, 0.5f, false);
  EXPECT_EQ(quad.ScaleX(1001), 500);
  EXPECT_EQ(quad.ScaleY(101), 50);
  ASSERT_NE(quad.vertexBuffer, nullptr);
  ASSERT_NE(quad.indexBuffer, nullptr);
  // The pointers are set to null as the buffers are freed, which is what makes the second call
  // below harmless.
  quad.DestroyBuffers();
  EXPECT_EQ(quad.vertexBuffer, nullptr);
  EXPECT_EQ(quad.indexBuffer, nullptr);
  quad.DestroyBuffers();  // nothing left to free
  // A size change must build buffers even when there are none to replace.
  quad.ResolutionChanged(800, 600);
  EXPECT_NE(quad.vertexBuffer, nullptr);
  quad.SetScale(1.0f, 1.0f);
  EXPECT_EQ(quad.ScaleX(1001), 1001);
  EXPECT_NE(quad.indexBuffer, nullptr);

  NResSensQuad plain;
  EXPECT_EQ(plain.scaleX, 1.0f);
  EXPECT_FALSE(plain.useWindowSize);
  NResSensQuad window(1.0f, 1.0f, true);
  EXPECT_TRUE(window.useWindowSize);
  // The three living quads are registered, whichever constructor made them.
  EXPECT_EQ(Registry().size(), 3u);
}

TEST_F(ResolutionTest, CamerasTakeTheScreensAspect) {
  NResSensCamera camera(1.0f, 1.0f, 0.01f, 1000.0f);
  // Updating first lets the dirty check below speak for the size change rather than for a fresh
  // camera.
  camera.update();
  camera.ResolutionChanged(1280, 720);
  EXPECT_TRUE(camera.dirty);
  EXPECT_FLOAT_EQ(camera.aspectRatio, 1.7777778f);
  // 1280 / 720 is 1.7777778, and the horizontal scale of the projection is the vertical one
  // divided by it.
  EXPECT_NEAR(camera.getProjMatrix().m[0], camera.getProjMatrix().m[5] / 1.7777778f, 1e-6f);
  // A height of zero would mean dividing by zero, so the last good aspect is kept.
  camera.ResolutionChanged(100, 0);  // no height: the aspect stays
  EXPECT_FLOAT_EQ(camera.aspectRatio, 1.7777778f);
}

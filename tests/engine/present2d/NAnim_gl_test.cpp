// An animated sprite on a real GL context through the shipped sprite effect:
// the frame on screen follows the clock, and a creature facing against its
// art is drawn mirrored. Pixels read back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/core/NStreamMgr.h"
#include "engine/core/NTimer.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NTickable.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSprite.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/present2d/SpriteGLSupport.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GLContext.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/TestPaths.h"

using entity_test::Node;
using trov_test::GLContext;

namespace {

using AnimGame = present_test::SpriteQuadGame<NBaseGame>;

const NColor8 kGround(0, 0, 255, 255);

class AnimGL : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ctx.ok()) return;
    r = renderer_test::StartRenderer(ctx);
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    NTexMgr::GetInstance();
    quad = new NMesh;
    ASSERT_TRUE(NSprite::CreateQuadTemplate(*quad));
    material = present_test::StartSpritePass(r);
    scoped.game.quad = quad;
    scoped.game.material = material;
    scoped.game.camera = &camera;
    scoped.game.interpolationFraction = 1.0f;
    ASSERT_TRUE(sheet.loadBMP("test_sprite_sheet.bmp"));
    static const bool chain = [] {
      NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);
      return true;
    }();
    (void)chain;
    NPhysicsServices::Install();
    for (NHashedString name : {NRenderableComponent::StaticGetClassName(), NSpriteComponent::StaticGetClassName(),
                               NAnimComponent::StaticGetClassName(), NCameraComponent::StaticGetClassName()})
      registered.push_back(name);
    NDefaultCreationCallbacks::RegisterComponentClass<NRenderableComponent>();
    NDefaultCreationCallbacks::RegisterComponentClass<NSpriteComponent>();
    NDefaultCreationCallbacks::RegisterComponentClass<NAnimComponent>();
    NDefaultCreationCallbacks::RegisterComponentClass<NCameraComponent>();
  }
  void TearDown() override {
    if (!ctx.ok()) return;
    delete entity;
    for (NHashedString name : registered) NDefaultCreationCallbacks::RegisterHandler(name, nullptr);
    delete material;
    delete quad;
    NSubPalMgr::DestroyInstance();
    if (NRenderer::Instance) NRenderer::Instance->DestroyAllAssets();
    NShaderMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NRenderer::DestroyInstance();
    NStreamMgr::DestroyInstance();
  }

  // The creature of the sheet, 16 x 16 in the middle of the 64 x 64 window
  // (window pixels 24 to 39 across and down), drawn in screen pixels; it
  // blinks once a second: eyes open for half, shut for half.
  void MakeCreature(const char* facing) {
    entity = new NEntity;
    NDefFileNode root;
    root.AddChild(Node("Renderable"));
    root.AddChild(Node("Sprite", {{"Name", "gl anim sheet"}, {"Sheet", "test_sprite_sheet.bmp"}}));
    root.AddChild(Node(
        "Anim", {},
        {Node("Sequence", {{"Name", "Blink"}, {"Duration", "1"}, {"Loop", "True"}},
              {Node("Frame", {{"X", "0"}, {"Y", "0"}, {"W", "16"}, {"H", "16"}, {"SpSclX", "16"}, {"SpSclY", "16"}}),
               Node("Frame", {{"X", "48"}, {"Y", "0"}, {"W", "16"}, {"H", "16"}, {"SpSclX", "16"}, {"SpSclY", "16"}})})}));
    root.AddChild(Node("Spatial", {}, {Node("Position", {}, {Node("Vector", {{"X", "32"}, {"Y", "32"}})})}));
    root.AddChild(Node("Facing", {{"Facing", facing}}));
    root.AddChild(Node("Camera", {{"Adaptable", "True"}}));
    NDefinitionApplicator::ApplyDefinitionRoot(entity, root);
    entity->GetComponent<NSpriteComponent>()->PostLoad(NHandle(), false);
  }

  // One frame of the clock: the game step, then the render tick.
  void Step(double seconds) {
    clock.advanceSeconds(seconds);
    timer.update();
    NTickableManager::GetInstance()->Tick(float(timer.Delta), 2);
    NTickableManager::GetInstance()->Tick(float(timer.Delta), 4);
  }

  void Draw() {
    r->clear(kGround, 1.0f);
    r->RenderAll();
    glFinish();
  }

  // What a texel of the sheet comes out as without a sub-palette: the three
  // slots white, light grey and dark grey, the black ground not drawn, the
  // eyes in their own white.
  NColor8 Expected(int x, int y) {
    switch (sheet.rowPointer(y)[x]) {
      case 0: return NColor8(255, 255, 255, 255);
      case 16: return NColor8(170, 170, 170, 255);
      case 32: return NColor8(85, 85, 85, 255);
      case 1: return kGround;
      default: return sheet.getPixel(x, y);
    }
  }

  // Every texel of the 16 x 16 frame at sheetX, one window pixel each.
  void ExpectFrame(int sheetX, bool mirrored) {
    int mismatches = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const NColor8 want = Expected(sheetX + (mirrored ? 15 - x : x), y);
        const uint32_t got = ctx.pixel(24 + x, 63 - (24 + y));
        if (got != GLContext::rgba(want.r, want.g, want.b) && ++mismatches <= 5)
          ADD_FAILURE() << "pixel (" << 24 + x << ", " << 24 + y << " from the top): got " << std::hex << got;
      }
    }
    EXPECT_EQ(mismatches, 0);
    // Around the quad, nothing.
    EXPECT_EQ(ctx.pixel(23, 40), GLContext::rgba(0, 0, 255));
    EXPECT_EQ(ctx.pixel(40, 23), GLContext::rgba(0, 0, 255));
  }

  GLContext ctx;
  trov_test::RecordingMessageBoxSink boxes;
  trov_test::FakeClock clock;
  NTimer timer;
  NCamera camera{1.0f, 1.0f, 0.01f, 1000.0f};
  present_test::ScopedGame<AnimGame> scoped;
  std::vector<NHashedString> registered;
  NRenderer* r = nullptr;
  NMesh* quad = nullptr;
  NMaterial* material = nullptr;
  NEntity* entity = nullptr;
  NImage sheet;
};

}  // namespace

TEST_F(AnimGL, TheFrameOnScreenFollowsTheClock) {
  TROV_REQUIRE_GL(ctx);
  MakeCreature("right");
  timer.init();

  Step(0.1);
  Draw();
  ExpectFrame(0, false);

  Step(0.5);
  Draw();
  ExpectFrame(48, false);

  // Round the loop: eyes open again.
  Step(0.5);
  Draw();
  ExpectFrame(0, false);
}

TEST_F(AnimGL, ACreatureFacingAgainstItsArtIsDrawnMirrored) {
  TROV_REQUIRE_GL(ctx);
  MakeCreature("left");
  timer.init();
  Step(0.1);
  Draw();
  ExpectFrame(0, true);
}

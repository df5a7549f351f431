#pragma once
// Shared by the gameplay tests on a real GL context: the renderer with a
// sprite pass over a blue ground, the shipped sprite effect, sheet and
// sub-palettes from the data folder, the folders started as the program
// starts them, and frames drawn and read back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/core/NStreamMgr.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NPresentationServices.h"
#include "engine/present2d/NSprite.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"
#include "tests/engine/present2d/SpriteGLSupport.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/TestPaths.h"

namespace gameplay_test {

using trov_test::GLContext;

// The game's part: the sprite quad and the shipped sprite effect, and the
// end-of-step sweep of deleted entities.
class SpriteGame : public present_test::SpriteQuadGame<TestGame> {
 public:
  void Sweep() { SweepDeletedEntities(); }
};

const NColor8 kGround(0, 0, 255, 255);

class GameplayGL : public logic_test::LogicTest {
 protected:
  void SetUp() override {
    if (!ctx.ok()) return;
    r = renderer_test::StartRenderer(ctx);
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    // The test's own definitions, which the game does not ship.
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::BuildPath(TROV_GAMEPLAY_FIXTURE_DIR).c_str());
    NTexMgr::GetInstance();
    quad = new NMesh;
    ASSERT_TRUE(NSprite::CreateQuadTemplate(*quad));
    material = present_test::StartSpritePass(r);
    game.quad = quad;
    game.material = material;
    game.camera = &camera;
    game.Camera = &camera;
    game.interpolationFraction = 1.0f;
    ASSERT_TRUE(sheet.loadBMP("test_sprite_sheet.bmp"));
    ASSERT_TRUE(NSpriteComponent::LoadSubPalAtlas("Subpalettes.ndd"));

    entity_test::RegisterEngineCallbacks();
    NPhysicsServices::Install();
    NLogicServices::Install();
    NPresentationServices::Install();
    NGameplayServices::Install();
  }
  void TearDown() override {
    if (!ctx.ok()) return;
    game.ClearDynamicEntities(false);
    NGameplayServices::Release();
    NLogicServices::Release();
    NPresentationServices::Release();
    delete material;
    delete quad;
    NSpriteComponent::SubPalMap.clear();
    NSubPalMgr::DestroyInstance();
    if (NRenderer::Instance) NRenderer::Instance->DestroyAllAssets();
    NShaderMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NRenderer::DestroyInstance();
    NSerialResource::DestroyInstance();
    NDefMgr::DestroyInstance();
    NStreamMgr::DestroyInstance();
  }

  // One game step and one rendered frame at the given render time.
  void Step(float renderTime, float step = kFrameStep) {
    NTickableManager::GetInstance()->Tick(step, 2);
    game.renderTime = renderTime;
    NTickableManager::GetInstance()->Tick(step, 4);
  }

  void Draw() {
    r->clear(kGround, 1.0f);
    r->RenderAll();
    glFinish();
  }

  // The three colours of a shipped sub-palette.
  static void SlotColours(const char* name, NColor8 out[3]) {
    const NSubpalette* keys = NSpriteComponent::SubPalMap(H(name));
    ASSERT_NE(keys, nullptr) << name;
    NSubPalMgr* palette = NSubPalMgr::GetInstance();
    const uint32_t slots[3] = {keys->red, keys->green, keys->blue};
    for (int i = 0; i < 3; ++i) {
      const NColor32f c = palette->GetColor(slots[i]);
      out[i] = NColor8(uint8_t(c.r * 255.0f + 0.5f), uint8_t(c.g * 255.0f + 0.5f),
                       uint8_t(c.b * 255.0f + 0.5f), 255);
    }
  }

  // Every texel of the 16 x 16 frame at sheetX, one window pixel each, in
  // the named sub-palette, drawn centred at (32, 32) in screen pixels; the
  // ground stays see-through.
  void ExpectFrame(int sheetX, const char* subpalette) {
    SCOPED_TRACE(subpalette);
    NColor8 slots[3];
    SlotColours(subpalette, slots);
    int mismatches = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        NColor8 want;
        switch (sheet.rowPointer(y)[sheetX + x]) {
          case 0:
            want = slots[0];
            break;
          case 16:
            want = slots[1];
            break;
          case 32:
            want = slots[2];
            break;
          case 1:
            want = kGround;
            break;
          default:
            want = sheet.getPixel(sheetX + x, y);
        }
        const uint32_t got = ctx.pixel(24 + x, 63 - (24 + y));
        if (got != GLContext::rgba(want.r, want.g, want.b) && ++mismatches <= 5)
          ADD_FAILURE() << "pixel (" << 24 + x << ", " << 24 + y << " from the top): got " << std::hex << got;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }

  void ExpectEmptyPicture() {
    for (int y = 20; y < 44; y += 2)
      for (int x = 20; x < 44; x += 2)
        ASSERT_EQ(ctx.pixel(x, y), GLContext::rgba(0, 0, 255)) << x << ", " << y;
  }

  GLContext ctx;
  trov_test::RecordingMessageBoxSink boxes;
  NCamera camera{1.0f, 1.0f, 0.01f, 1000.0f};
  SpriteGame game;
  NRenderer* r = nullptr;
  NMesh* quad = nullptr;
  NMaterial* material = nullptr;
  NImage sheet;
};

}  // namespace gameplay_test

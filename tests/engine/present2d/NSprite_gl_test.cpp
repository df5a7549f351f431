// Sprites drawn on a real GL context through the shipped sprite effect and
// master palette: the sheet's slots take the colours of the sub-palette the
// atlas names, pixels read back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/core/NStreamMgr.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSprite.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NPrimGen.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/present2d/SpriteGLSupport.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/TestPaths.h"

using trov_test::GLContext;

namespace {

using present_test::H;

// The game's part: the shared sprite quad (the sheet upright on the screen)
// and the material of the shipped sprite effect.
using SpriteGame = present_test::SpriteQuadGame<NBaseGame>;

// What a texel of the shipped sheet is drawn as.
enum class Texel { Light, Middle, Dark, Ground, Own };

class SpritesGL : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ctx.ok()) return;
    r = renderer_test::StartRenderer(ctx);
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    NTexMgr::GetInstance();
    quad = new NMesh;
    NPrimGen::CreateFullscreenQuad(*quad, 0, 0, true);
    material = present_test::StartSpritePass(r);
    scoped.game.quad = quad;
    scoped.game.material = material;
    ASSERT_TRUE(sheet.loadBMP("test_sprite_sheet.bmp"));
  }
  void TearDown() override {
    if (!ctx.ok()) return;
    delete entity;
    delete material;
    delete quad;
    NSpriteComponent::SubPalMap.clear();
    NSubPalMgr::DestroyInstance();
    if (NRenderer::Instance) NRenderer::Instance->DestroyAllAssets();
    NShaderMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NRenderer::DestroyInstance();
    NStreamMgr::DestroyInstance();
  }

  // The entity of the game's definitions: a renderable and a sprite.
  NSpriteComponent* MakeSprite(bool noPalette) {
    entity = new NEntity;
    entity->AddComponent<NRenderableComponent>();
    NSpriteComponent* s = entity->AddComponent<NSpriteComponent>();
    NDefFileNode node;
    node.SetKeyValue(H("Name"), noPalette ? "plain sheet" : "sheet");
    node.SetKeyValue(H("Sheet"), "test_sprite_sheet.bmp");
    if (noPalette) node.SetKeyValue(H("NoPalette"), "true");
    s->ApplyDefinitionData(node, NUtilVector<NString>(), false);
    s->PostLoad(NHandle(), false);
    return s;
  }

  // The palette colour at (column, row).
  static NColor8 Palette(int column, int row) {
    return NSubPalMgr::GetInstance()->byteColors[row * NSubPalMgr::kColumns + column];
  }

  // Draws one frame over a blue ground.
  void Draw() {
    r->clear(NColor8(0, 0, 255, 255), 1.0f);
    r->RenderAll();
    glFinish();
  }

  Texel Classify(int x, int y) {
    // The sheet's own palette index, before the engine prepares it.
    const uint8_t index = sheet.rowPointer(y)[x];
    switch (index) {
      case 0: return Texel::Light;
      case 16: return Texel::Middle;
      case 32: return Texel::Dark;
      case 1: return Texel::Ground;
      default: return Texel::Own;
    }
  }

  // Every texel of the 64 x 16 sheet, spread over the 64 x 64 window, as
  // the colour each kind of texel should come out as.
  void ExpectSheetDrawnAs(NColor8 light, NColor8 middle, NColor8 dark, bool darkSeeThrough = false) {
    const NColor8 ground(0, 0, 255, 255);
    ASSERT_EQ(sheet.width, 64);
    ASSERT_EQ(sheet.height, 16);
    int mismatches = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 64; ++x) {
        const Texel kind = Classify(x, y);
        NColor8 want = sheet.getPixel(x, y);
        if (kind == Texel::Light) want = light;
        if (kind == Texel::Middle) want = middle;
        if (kind == Texel::Dark) want = darkSeeThrough ? ground : dark;
        if (kind == Texel::Ground) want = ground;
        // Texel (x, y) covers window pixel x across and, counted from the
        // top, 4y..4y+3.
        const uint32_t got = ctx.pixel(x, 63 - (4 * y + 2));
        const uint32_t expected = GLContext::rgba(want.r, want.g, want.b);
        if (got != expected && ++mismatches <= 5)
          ADD_FAILURE() << "texel (" << x << ", " << y << "): got " << std::hex << got << ", want " << expected;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }

  GLContext ctx;
  trov_test::RecordingMessageBoxSink boxes;
  present_test::ScopedGame<SpriteGame> scoped;
  NRenderer* r = nullptr;
  NMesh* quad = nullptr;
  NMaterial* material = nullptr;
  NEntity* entity = nullptr;
  NImage sheet;
};

}  // namespace

TEST_F(SpritesGL, OneSpriteRecolouredThroughTwoSubPalettesOfTheAtlas) {
  TROV_REQUIRE_GL(ctx);
  // The atlas: "ember" and "frost" side by side, and "ghost" whose dark
  // slot is the palette's see-through colour.
  const NColor8 atlasColours[9] = {Palette(2, 2), Palette(1, 1), Palette(1, 0),
                                   Palette(8, 3), Palette(9, 2), Palette(10, 1),
                                   Palette(0, 3), Palette(0, 1), Palette(13, 3)};
  NImage atlas;
  ASSERT_TRUE(atlas.init(9, 1, 4, -1));
  for (int x = 0; x < 9; ++x) atlas.setPixel(x, 0, atlasColours[x]);
  NDefFileNode root, list;
  list.Name = H("Subpalettes");
  const char* names[3] = {"ember", "frost", "ghost"};
  for (int i = 0; i < 3; ++i) {
    NDefFileNode entry;
    entry.Name = H("Subpalette");
    entry.SetKeyValue(H("Name"), names[i]);
    entry.SetKeyValue(H("X"), 3 * i);
    entry.SetKeyValue(H("Y"), 0);
    list.AddChild(entry);
  }
  root.AddChild(list);
  NSpriteComponent::UploadSubPalAtlas(root, atlas);

  NSpriteComponent* s = MakeSprite(false);
  ASSERT_NE(s->GetSprite(), nullptr);

  // No sub-palette yet: white, light grey and dark grey.
  Draw();
  ExpectSheetDrawnAs(NColor8(255, 255, 255, 255), NColor8(170, 170, 170, 255), NColor8(85, 85, 85, 255));

  s->subpaletteName = H("ember");
  s->TrySubpaletteLookup();
  Draw();
  ExpectSheetDrawnAs(atlasColours[0], atlasColours[1], atlasColours[2]);

  // A flash through the override, then back.
  s->overrideName = H("frost");
  s->TrySubpaletteLookup();
  Draw();
  ExpectSheetDrawnAs(atlasColours[3], atlasColours[4], atlasColours[5]);

  s->overrideName = H("ghost");
  s->TrySubpaletteLookup();
  Draw();
  ExpectSheetDrawnAs(atlasColours[6], atlasColours[7], atlasColours[8], true);

  // Hidden through the renderable component: nothing but the ground.
  entity->GetComponent<NRenderableComponent>()->SetVisibility(false);
  Draw();
  EXPECT_EQ(ctx.pixel(32, 32), GLContext::rgba(0, 0, 255));
}

TEST_F(SpritesGL, SheetWithoutPaletteKeepsItsOwnColours) {
  TROV_REQUIRE_GL(ctx);
  MakeSprite(true);
  Draw();
  // The slots are pure red, green and blue, so every texel shows the
  // colour the artist gave it.
  ExpectSheetDrawnAs(sheet.getPixel(5, 4), sheet.getPixel(5, 3), sheet.getPixel(5, 2));
}

// The default campaign's sample map loaded on a real GL context: the
// campaign's sub-palette atlas and the tile atlas exist as textures, and
// texels read back from the tile atlas are the sheets' pixels where the
// packing put them, the sub-palette slots red, green and blue.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NTexMgr.h"
#include "game/frame/VorlikGame.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/game/world/CampaignTestSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/TestPaths.h"

namespace {

class MapLoadGL : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ctx.ok()) return;
    renderer_test::StartRenderer(ctx);
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  }
  void TearDown() override {
    NStreamMgr::GetInstance()->RemoveSourceFolder((trov_test::RuntimeDir() + "/").c_str());
    NDefMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NRenderer::DestroyInstance();
  }
  trov_test::GLContext ctx;
  campaign_test::RecordingWorld world;
  VorlikGame game;
};

TEST_F(MapLoadGL, TheSampleMapsAtlasHoldsEachSheetWhereThePackingPutIt) {
  TROV_REQUIRE_GL(ctx);
  game.PreSelectZeroContent();
  game.SelectCampaign(game.CampaignFile);
  ASSERT_TRUE(game.LoadMap(NString("Sample")));

  NTexMgr* textures = NTexMgr::GetInstance();
  NTexture* subpalettes = textures->get(NHashedString("Texture_Subpalette_Atlas"));
  ASSERT_NE(subpalettes, nullptr);
  EXPECT_GT(subpalettes->width, 0);
  NTexture* tiles = textures->get(NHashedString("Texture_WorldTiles"));
  ASSERT_NE(tiles, nullptr);
  ASSERT_EQ(tiles->width, 256);
  ASSERT_EQ(tiles->height, 256);

  struct Probe {
    const char* what;
    int x, y;
    uint8_t r, g, b;
  };
  // Tile (c, r) of the cave sheet starts at (8c, 8r); the 64 x 64 sky sheet
  // sits beside the 128 x 128 cave sheet at (128, 0).
  const Probe kProbes[] = {
      {"an empty tile: the mask colour the world effect leaves out, opaque", 0, 0, 255, 0, 255},
      {"solid tile, light slot", 8, 0, 255, 0, 0},
      {"solid tile, middle slot", 15, 0, 0, 255, 0},
      {"solid tile, dark slot", 15, 3, 0, 0, 255},
      {"hard block, fixed pale grey", 55, 0, 252, 252, 252},
      {"sky: black", 129, 0, 0, 0, 0},
      {"sky: a light star", 139, 5, 255, 0, 0},
  };
  const uint8_t* texels = tiles->lock(0);
  ASSERT_NE(texels, nullptr);
  for (const Probe& p : kProbes) {
    SCOPED_TRACE(p.what);
    const uint8_t* t = texels + (size_t(p.y) * 256 + size_t(p.x)) * 4;
    EXPECT_EQ(t[0], p.r);
    EXPECT_EQ(t[1], p.g);
    EXPECT_EQ(t[2], p.b);
    EXPECT_EQ(t[3], 255);
  }
  tiles->unlock(0);

  // Releasing the game's assets gives both atlases back; a second release
  // finds nothing left to give.
  game.DeleteAssets();
  EXPECT_EQ(textures->get(NHashedString("Texture_WorldTiles")), nullptr);
  EXPECT_EQ(textures->get(NHashedString("Texture_Subpalette_Atlas")), nullptr);
  game.DeleteAssets();
}

}  // namespace

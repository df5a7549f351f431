// The game's sprite quad and material on Mesa: the quad's two streams and
// indices, and two sprites of one sheet in two sub-palettes drawn in one
// frame on the one quad and material, each in its sub-palette's colours,
// with the sheet's magenta texels left out.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/core/NStreamMgr.h"
#include "engine/entity/NEntity.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSprite.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NVertBuf.h"
#include "game/crt/SpriteMaterials.h"
#include "tests/game/crt/CRTGLStage.h"
#include "tests/game/crt/MaterialAnswers.h"

using namespace crt_gl;

namespace {

using crt_test::H;

// Places one sprite's quad on the screen, then lets its component answer
// the rest (sub-palette colours, frame window, mirroring).
class Placer : public NShaderParamInformant {
 public:
  Placer(NSpriteComponent* component_, float x) : component(component_), offset(x) {}
  bool SetParam(NShaderParamMapping* m, NHashedString pass, NShaderParamInformant* asker) override {
    if (m->name == H("wvpMat")) {
      m->SetMatrixValue(CreateTranslationMatrix(NVec3(offset, 0.0f, 0.0f)));
      return true;
    }
    return component->SetParam(m, pass, asker);
  }
  NSpriteComponent* component;
  float offset;
};

// An 8 x 8 sheet in vertical stripes two texels wide: the red, green and
// blue slots (palette entries 0, 16, 32), then one magenta column and one
// column of the sheet's own colour.
const NColor8 kOwn(252, 208, 168, 255);
void WriteSheet(const std::string& path) {
  NImage sheet;
  ASSERT_TRUE(sheet.init(8, 8, 1, 8));
  sheet.palette[0] = {0, 0, 200, 0};  // drawn in red by the loader's preparation
  sheet.palette[16] = {0, 200, 0, 0};
  sheet.palette[32] = {200, 0, 0, 0};
  sheet.palette[1] = {255, 0, 255, 0};
  sheet.palette[2] = {kOwn.b, kOwn.g, kOwn.r, 0};
  const uint8_t kColumns[8] = {0, 0, 16, 16, 32, 32, 1, 2};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) sheet.rowPointer(y)[x] = kColumns[x];
  ASSERT_TRUE(sheet.saveBMP(path.c_str()));
}

}  // namespace

TEST(SpriteMaterialsGL, TheSpriteQuadIsAUnitSquareOfTwoStreams) {
  Stage s(16, 16);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  VorlikSprite quad;
  NVertBuf* vb = quad.vertexBuffer;
  ASSERT_NE(vb, nullptr);
  ASSERT_EQ(vb->vertexCount, 4);
  EXPECT_EQ(vb->streamCount, 2);
  EXPECT_FALSE(vb->dynamic);
  const float kPositions[12] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 0.5f, 0};
  const float kTexCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  const int positions = vb->getStreamNumByUsage(StreamUsage_Position);
  const int texCoords = vb->getStreamNumByUsage(StreamUsage_TexCoord0);
  ASSERT_GE(positions, 0);
  ASSERT_GE(texCoords, 0);
  const float* p = static_cast<const float*>(vb->lockStream(positions, false));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(p[i], kPositions[i]) << i;
  vb->unlockStream(positions);
  const float* t = static_cast<const float*>(vb->lockStream(texCoords, false));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(t[i], kTexCoords[i]) << i;
  vb->unlockStream(texCoords);
  ASSERT_NE(quad.indexBuffer, nullptr);
  ASSERT_EQ(quad.indexBuffer->indexCount, 6);
  const uint16_t* indices = static_cast<const uint16_t*>(quad.indexBuffer->lock());
  const uint16_t kIndices[6] = {0, 2, 1, 1, 2, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[i], kIndices[i]) << i;
  quad.indexBuffer->unlock();
}

TEST(SpriteMaterialsGL, OneMaterialDrawsTwoSpritesInTheirSubPalettesWithoutTheMaskColour) {
  Stage s(64, 64);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  WriteSheet(s.user.root() + "/masked_sheet.bmp");
  NStreamMgr::GetInstance()->AddSourceFolder((s.user.root() + "/").c_str());

  VorlikGame& game = s.game.game;
  game.CreateAssets();
  ASSERT_NE(game.SpriteMat, nullptr);
  SpriteMaterial& material = *game.SpriteMat;
  ExpectEffectBuilt(material, "SpriteTech");
  crt_test::ExpectAnswer(material, {"MaskColor", crt_test::Value::V(1, 0, 1, 1)});
  EXPECT_EQ(game.GetSpriteRenderableTemplate(), game.SpriteTemplate.get());
  EXPECT_EQ(game.GetSpriteRenderableGroupName(), H("World Sprites Group"));
  NRenderer::Instance->CreateRenderGroup(H("World Sprites Group"));
  s.ApplyPath(R"(
<pass Name="Sprites">
  <clear Name="Ground" Color="#0000FFFF" Depth="1"/>
  <draw Name="Sprites Draw"><group Name="World Sprites Group"/></draw>
</pass>)");

  // Two sub-palettes of the atlas, of master-palette colours.
  NSubPalMgr* palette = NSubPalMgr::GetInstance();
  auto colour = [palette](int column, int row) { return palette->byteColors[row * NSubPalMgr::kColumns + column]; };
  const NColor8 kAtlas[6] = {colour(2, 2), colour(1, 1), colour(1, 0), colour(8, 3), colour(9, 2), colour(10, 1)};
  NImage atlas;
  ASSERT_TRUE(atlas.init(6, 1, 4, -1));
  for (int x = 0; x < 6; ++x) atlas.setPixel(x, 0, kAtlas[x]);
  NDefFileNode root, list;
  list.Name = H("Subpalettes");
  for (int i = 0; i < 2; ++i) {
    NDefFileNode entry;
    entry.Name = H("Subpalette");
    entry.SetKeyValue(H("Name"), i == 0 ? "left" : "right");
    entry.SetKeyValue(H("X"), 3 * i);
    entry.SetKeyValue(H("Y"), 0);
    list.AddChild(entry);
  }
  root.AddChild(list);
  NSpriteComponent::UploadSubPalAtlas(root, atlas);

  NEntity entities[2];
  std::unique_ptr<Placer> placers[2];
  for (int i = 0; i < 2; ++i) {
    entities[i].AddComponent<NRenderableComponent>();
    NSpriteComponent* sprite = entities[i].AddComponent<NSpriteComponent>();
    NDefFileNode node;
    node.SetKeyValue(H("Name"), "sprite");
    node.SetKeyValue(H("Sheet"), "masked_sheet.bmp");
    node.SetKeyValue(H("Subpalette"), i == 0 ? "left" : "right");
    sprite->ApplyDefinitionData(node, NUtilVector<NString>(), false);
    sprite->PostLoad(NHandle(), false);
    ASSERT_NE(sprite->GetSprite(), nullptr);
    EXPECT_EQ(sprite->GetTextureDimensions().x, 8.0f);
    EXPECT_EQ(sprite->GetSprite()->GetMaterial(), &material);
    placers[i] = std::make_unique<Placer>(sprite, i == 0 ? -0.5f : 0.5f);
    sprite->GetSprite()->SetDeferredSPI(placers[i].get());
  }
  s.Draw();

  // Each sprite covers half the window's width and the middle half of its
  // height; a sheet texel is 4 pixels wide.
  const NColor8 ground(0, 0, 255, 255);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "left sprite" : "right sprite");
    const NColor8 kWant[8] = {kAtlas[3 * i],     kAtlas[3 * i],     kAtlas[3 * i + 1], kAtlas[3 * i + 1],
                              kAtlas[3 * i + 2], kAtlas[3 * i + 2], ground,            kOwn};
    for (int column = 0; column < 8; ++column) {
      SCOPED_TRACE(testing::Message() << "column " << column);
      for (int y : {18, 32, 45}) ExpectRGB(At(s.ctx, i * 32 + column * 4 + 2, y), kWant[column].r, kWant[column].g,
                                           kWant[column].b, 1);
    }
  }
  // Above and below the sprites, the ground.
  ExpectRGB(At(s.ctx, 10, 5), 0, 0, 255, 0);
  ExpectRGB(At(s.ctx, 50, 58), 0, 0, 255, 0);
  for (NEntity& e : entities) e.RemoveAllComponents();
  NSpriteComponent::SubPalMap.clear();
  NSubPalMgr::DestroyInstance();
  game.DeleteAssets();
}

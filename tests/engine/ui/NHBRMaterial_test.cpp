// The logo materials: the flat logo's placement on screens of several shapes
// and its square fallback without a picture, the mesh's sliding mask, the
// names of their textures, what they hand down the chain, and the shaders and
// textures they hold while they live.
#include "engine/ui/NHBRMaterial.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/ui/LogoSplashTestSupport.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/TestPaths.h"

namespace logo_material_test {

using logo_test::H;
using logo_test::RecordingMapping;

// Answers "Deferred" with 7, so a material's hand-down shows.
class Behind : public NShaderParamInformant {
 public:
  bool SetParam(NShaderParamMapping* mapping, NHashedString, NShaderParamInformant*) override {
    if (mapping->name != H("Deferred")) return false;
    mapping->SetFloatValue(7.0f);
    return true;
  }
};

class LogoMaterials : public logo_test::LogoSplashTest {};

TEST(HBRLogoPlacement, KeepsThePictureShapeAndShrinksBelowFourThirds) {
  // RotZ(-pi/2) times Scale(sx, sy, 0.618): corner x goes to screen y, corner
  // y to screen -x, so the matrix is 0 but for m1 = sy, m4 = -sx, m10 = 0.618.
  const struct Case {
    float screen, picture;
    float sx, sy;
  } kCases[] = {
      {16.0f / 9.0f, 2.0f, 2.0f / (16.0f / 9.0f) * 0.618f, 0.618f},
      {4.0f / 3.0f, 2.0f, 1.5f * 0.618f, 0.618f},
      {4.0f / 3.0f, 1.0f, 0.75f * 0.618f, 0.618f},
      // Narrower than 4:3 (5:4 and square): both shrink by a / (4/3).
      {1.25f, 2.0f, 1.6f * 0.9375f * 0.618f, 0.9375f * 0.618f},
      {1.0f, 2.0f, 2.0f * 0.75f * 0.618f, 0.75f * 0.618f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "screen " << c.screen << " picture " << c.picture);
    const NMat4 m = NHBRMaterial::ComputeLogoMatrix(c.screen, c.picture);
    NMat4 expected(NVec4(0, c.sy, 0, 0), NVec4(-c.sx, 0, 0, 0), NVec4(0, 0, 0.618f, 0), NVec4(0, 0, 0, 1));
    present_test::ExpectMatrixNear(m, expected, 1e-5f);
    // The picture keeps its shape on screen: width over height in pixels.
    EXPECT_NEAR(c.sx * c.screen / c.sy, c.picture, 1e-4f);
  }
}

TEST_F(LogoMaterials, FlatLogoAnswersItsMatrixAndTextureAndHandsTheRestDown) {
  scoped.game.screenAspect = 16.0f / 9.0f;
  NHBRMaterial material;
  ASSERT_TRUE(material.texture);
  // "hbr.dds" is 256 x 128.
  EXPECT_FLOAT_EQ(material.TextureAspect(), 2.0f);

  RecordingMapping wvp("wvpMat"), texture("HBRTexture"), deferred("Deferred"), unknown("Unknown");
  ASSERT_TRUE(logo_test::Ask(&material, wvp));
  present_test::ExpectMatrixNear(wvp.matrix, NHBRMaterial::ComputeLogoMatrix(16.0f / 9.0f, 2.0f));
  ASSERT_TRUE(logo_test::Ask(&material, texture));
  EXPECT_EQ(texture.texture, H("__Default_HBR Texture"));
  EXPECT_FALSE(material.SetParam(&deferred, gNullStr, &material));
  Behind behind;
  material.SetDeferredSPI(&behind);
  ASSERT_TRUE(logo_test::Ask(&material, deferred));
  EXPECT_EQ(deferred.value, 7.0f);
  EXPECT_FALSE(material.SetParam(&unknown, gNullStr, &material));
}

TEST_F(LogoMaterials, WithoutAPictureTheLogoIsSquareAndTheLackLoggedOnce) {
  // No data folder: the texture loads with no size.
  NStreamMgr::GetInstance()->RemoveSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  trov_test::LoggedOutput log;
  // The logged core replaces the game object: the screen shape comes from
  // the window.
  r->backBufferWidth = 1920;
  r->backBufferHeight = 1080;
  NHBRMaterial material;
  RecordingMapping first("wvpMat"), second("wvpMat");
  ASSERT_TRUE(logo_test::Ask(&material, first));
  ASSERT_TRUE(logo_test::Ask(&material, second));
  for (float v : first.matrix.m) EXPECT_TRUE(std::isfinite(v));
  present_test::ExpectMatrixNear(first.matrix, NHBRMaterial::ComputeLogoMatrix(16.0f / 9.0f, 1.0f));
  present_test::ExpectMatrixNear(second.matrix, first.matrix);
  EXPECT_EQ(log.Lines("the logo texture \"hbr.dds\" has no size"), 1);
}

TEST(HBRMeshMask, SlidesFromThreeQuartersToMinusPointSixFive) {
  const struct Case {
    float progress, m;
  } kCases[] = {{-1.0f, 0.75f}, {0.0f, 0.75f}, {0.25f, 0.4f}, {0.5f, 0.05f}, {1.0f, -0.65f}, {3.0f, -0.65f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.progress);
    const NVec4 v = HBR_Mesh_Material::ComputeMaskOffset(c.progress);
    EXPECT_NEAR(v.x, c.m, 1e-6f);
    EXPECT_NEAR(v.y, c.m, 1e-6f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.w, 0.0f);
  }
}

TEST_F(LogoMaterials, MeshMaterialAnswersItsTexturesAndMaskFromItsProgress) {
  HBR_Mesh_Material material;
  material.progress = 0.5f;
  const struct Case {
    const char* name;
    const char* texture;
  } kTextures[] = {{"HBRMeshTexture", "__Default_HBR_Mesh Texture"},
                   {"HBRMeshMaskTexture", "__Default_HBR_Mesh_Mask Texture"}};
  for (const Case& c : kTextures) {
    RecordingMapping m(c.name);
    ASSERT_TRUE(logo_test::Ask(&material, m)) << c.name;
    EXPECT_EQ(m.texture, H(c.texture));
  }
  RecordingMapping offset("MaskOffset"), camera("camPos");
  ASSERT_TRUE(logo_test::Ask(&material, offset));
  EXPECT_NEAR(offset.vector.x, 0.05f, 1e-6f);
  // Everything else is the splash's to answer.
  EXPECT_FALSE(material.SetParam(&camera, gNullStr, &material));
}

TEST_F(LogoMaterials, MaterialsHoldTheirShadersAndTexturesOnlyWhileTheyLive) {
  {
    NHBRMaterial a, b;
    HBR_Mesh_Material mesh;
    const std::map<std::string, int> expected = {{"shader __Default_HBR Shader", 2},
                                                 {"shader __Default_HBR_Mesh Shader", 1},
                                                 {"texture __Default_HBR Texture", 2},
                                                 {"texture __Default_HBR_Mesh Texture", 1},
                                                 {"texture __Default_HBR_Mesh_Mask Texture", 1}};
    EXPECT_EQ(Held(), expected);
  }
  EXPECT_TRUE(Held().empty());
}

}  // namespace logo_material_test

// The default title picture's placement on screens of several shapes, its
// fade with the menus, and the parameters its material answers.
#include "engine/renderer/NDefaultTitleScreenMaterial.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/NStreamMgr.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/renderer/NTexture.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/support/TestCore.h"

namespace {

constexpr float kTol = 1e-4f;

struct Placement {
  float sx, sy, sz, tx, ty;
};

void ExpectPlacement(const NMat4& m, const Placement& p) {
  EXPECT_NEAR(m.m[0], p.sx, kTol);
  EXPECT_NEAR(m.m[5], p.sy, kTol);
  EXPECT_NEAR(m.m[10], p.sz, kTol);
  EXPECT_NEAR(m.m[12], p.tx, kTol);
  EXPECT_NEAR(m.m[13], p.ty, kTol);
  EXPECT_NEAR(m.m[14], 0.0f, kTol);
  EXPECT_NEAR(m.m[15], 1.0f, kTol);
  for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 11}) EXPECT_EQ(m.m[i], 0.0f) << i;
}

// Records what the material sends instead of reaching the GPU.
class RecordingMapping : public NShaderParamMapping {
 public:
  explicit RecordingMapping(const char* name, EShaderParamType type)
      : NShaderParamMapping(name, nullptr, type, 1) {}
  void SetMatrixValue(const NMat4& v) override {
    matrix = v;
    ++sends;
  }
  void SetVectorValue(const NVec4& v) override {
    vector = v;
    ++sends;
  }
  void SetStringValue(NHashedString t) override {
    texture = t;
    ++sends;
  }
  NMat4 matrix;
  NVec4 vector;
  NHashedString texture;
  int sends = 0;
};

class TitleMaterial : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    r->backBufferWidth = 1920;
    r->backBufferHeight = 1080;
  }
  void TearDown() override {
    NDefaultTitleScreenMaterial::GetMenuColor = nullptr;
    NDefaultTitleScreenMaterial::GetMenuSlideOffset = nullptr;
    NDefaultTitleScreenMaterial::OverrideTitleYOffset = nullptr;
    NTexMgr::DestroyInstance();
    NStreamMgr::DestroyInstance();
    RecordedRenderer::TearDown();
  }
  trov_test::ScopedCore core{"TitleMaterialTest", false};
};

}  // namespace

TEST(TitlePlacement, KeepsThePictureShapeOnEveryScreen) {
  const float wide = 16.0f / 9.0f;
  struct Case {
    const char* what;
    float A, R, S, H, O, V;
    Placement expected;
  };
  const Case kCases[] = {
      // Square picture on 16:9: x = 0.5625, y = 1, u = 0.5556, no shrinking.
      {"16:9 square", wide, 1.0f, 0.5f, 0.0f, 0.35f, 0.0f, {0.28125f, 0.5f, 0.5f, 0.0f, 0.35f}},
      // 5:4 is narrower than 4:3: k = 0.9375 scales size and offset.
      {"5:4 square", 1.25f, 1.0f, 0.5f, 0.0f, 0.35f, 0.0f, {0.375f, 0.46875f, 0.5f, 0.0f, 0.328125f}},
      // Four times as wide as high on 16:9: u = 2.2222, so x and y shrink by it.
      {"16:9 wide picture", wide, 4.0f, 0.5f, 0.0f, 0.35f, 0.0f, {0.50625f, 0.225f, 0.5f, 0.0f, 0.35f}},
      // The slide is measured in 4:3 units on wide screens, as given on narrow ones.
      {"16:9 slid", wide, 1.0f, 0.5f, 0.3f, 0.35f, 0.0f, {0.28125f, 0.5f, 0.5f, 0.225f, 0.35f}},
      {"5:4 slid, menu offset",
       1.25f,
       1.0f,
       0.5f,
       0.3f,
       0.35f,
       0.1f,
       {0.375f, 0.46875f, 0.5f, 0.3f, 0.421875f}},
      // Exactly 4:3 takes the wide branch with nothing to shrink.
      {"4:3", 4.0f / 3.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, {0.375f, 0.5f, 0.5f, 0.0f, 0.0f}},
      // At S = 1 the same screen would be too wide (u = 1.1111): x and y shrink.
      {"4:3 full scale", 4.0f / 3.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, {0.675f, 0.9f, 1.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ExpectPlacement(NDefaultTitleScreenMaterial::ComputePlacement(c.A, c.R, c.S, c.H, c.O, c.V), c.expected);
  }
}

TEST(TitlePlacement, OpacityFadesInAlphaFirstThenGrey) {
  struct Case {
    uint8_t alpha;
    float grey, opacity;
  };
  const Case kCases[] = {{0, 0.0f, 0.0f},
                         {128, 0.194f, 0.812f},
                         {255, 1.0f, 1.0f},
                         // Opacity is full from a = 0.618; grey starts above a = 0.382.
                         {158, 0.384f, 1.0f},
                         {97, 0.0f, 0.6155f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.alpha));
    const NVec4 v = NDefaultTitleScreenMaterial::ComputeOpacityColor(c.alpha);
    EXPECT_NEAR(v.x, c.grey, 1e-3f);
    EXPECT_EQ(v.y, v.x);
    EXPECT_EQ(v.z, v.x);
    EXPECT_NEAR(v.w, c.opacity, 1e-3f);
  }
}

TEST_F(TitleMaterial, AnswersItsThreeParametersAndPassesTheRestDown) {
  // Neither the effect nor the picture exists here: the material keeps no
  // technique, and the picture without a size is placed as a square.
  NDefaultTitleScreenMaterial material;
  EXPECT_EQ(material.GetTechniqueForPass(gNullStr), nullptr);
  ASSERT_NE(material.titleTexture, nullptr);
  EXPECT_EQ(material.titleTexture->height, 0);

  RecordingMapping wvp("wvpMat", ShaderParam_Matrix), opacity("OpacityColor", ShaderParam_Vector),
      tex("TitleTex", ShaderParam_Texture), other("Other", ShaderParam_Float);
  EXPECT_TRUE(material.SetParam(&wvp, gNullStr, &material));
  // No game: the window's 16:9 shape.
  ExpectPlacement(wvp.matrix, {0.28125f, 0.5f, 0.5f, 0.0f, 0.35f});
  EXPECT_TRUE(material.SetParam(&opacity, gNullStr, &material));
  EXPECT_NEAR(opacity.vector.w, 1.0f, 1e-6f);  // no menus: fully shown
  EXPECT_TRUE(material.SetParam(&tex, gNullStr, &material));
  EXPECT_EQ(tex.texture, NHashedString("__Default_Title Texture"));
  EXPECT_FALSE(material.SetParam(&other, gNullStr, &material));

  // The menus' colour, slide and vertical override reach the answers.
  NDefaultTitleScreenMaterial::GetMenuColor = [] { return NColor8(255, 255, 255, 128); };
  NDefaultTitleScreenMaterial::GetMenuSlideOffset = [] { return 0.3f; };
  NDefaultTitleScreenMaterial::OverrideTitleYOffset = [](float& v) { v += 0.1f; };
  material.SetParam(&opacity, gNullStr, &material);
  EXPECT_NEAR(opacity.vector.w, 0.812f, 1e-3f);
  // A picture twice as wide as high on the same screen.
  NTexture wide(256, 128, NTextureFormat_RGBA, NHashedString("Wide"), false, false, false);
  material.titleTexture = &wide;
  material.SetParam(&wvp, gNullStr, &material);
  // r = 1.125, u = 1.1111: x = 1.0125, y = 0.9.
  ExpectPlacement(wvp.matrix, {0.50625f, 0.45f, 0.5f, 0.225f, 0.45f});
  material.titleTexture = nullptr;
}

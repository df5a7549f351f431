// The calibration picture's placement on screens of several shapes and under
// the menus' slide, and the parameters its material answers.
#include "engine/present2d/NDefaultCalibrationMaterial.h"

#include <gtest/gtest.h>

#include "engine/core/NStreamMgr.h"
#include "engine/present2d/NMenuLayerInterface.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/renderer/NTexture.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/support/TestPaths.h"

using present_test::RecordingMapping;

namespace {

constexpr float kTol = 1e-5f;
constexpr float kFourThirds = 4.0f / 3.0f;

void ExpectVec(const NVec3& v, const NVec3& expected) {
  EXPECT_NEAR(v.x, expected.x, kTol);
  EXPECT_NEAR(v.y, expected.y, kTol);
  EXPECT_NEAR(v.z, expected.z, kTol);
}

// A menu layer halfway through a slide and a fade.
class SlidingMenus : public NMenuLayerInterface {
 public:
  float GetSlideOffset() override { return slide; }
  // The alpha is the part that matters for the fade: 51 / 255 = 0.2, which the opacity test
  // expects as the fourth component.
  NColor8 GetMenuColor() override { return NColor8(255, 255, 255, 51); }
  float slide = 0.5f;
};

class CalibrationGame : public NBaseGame {
 public:
  const char* GetDefaultCalibrationTextureFilename() override { return file; }
  // Kept as a plain field so that a test can name another picture; it has to do so before
  // constructing the material, which takes its texture at construction.
  const char* file = "default_calibration.dds";
};

class CalibrationMaterial : public RecordedRenderer {
 protected:
  // A test's menu layer is a local and is already gone when this runs, so the pointer is cleared
  // before anything else can follow it. The texture and stream managers go before the base class
  // takes down the renderer, and the next test starts with no texture or source folder left over.
  void TearDown() override {
    NMenuLayerInterface::SetInstance(nullptr);
    NTexMgr::DestroyInstance();
    NStreamMgr::DestroyInstance();
    RecordedRenderer::TearDown();
  }
  // Asks the material for one parameter by name and hands back what it stored. The reference lasts
  // until the next call, which replaces the mapping, so a value needed for longer must be copied
  // out.
  RecordingMapping& Ask(NDefaultCalibrationMaterial& m, const char* name) {
    asked = std::make_unique<RecordingMapping>(name);
    EXPECT_TRUE(m.SetParam(asked.get(), gEmptyStr, &m)) << name;
    return *asked;
  }

  present_test::ScopedGame<CalibrationGame> scoped;
  std::unique_ptr<RecordingMapping> asked;
};

}  // namespace

TEST(CalibrationPlacement, KeepsThePictureShapeAndShrinksOnNarrowScreens) {
  struct Case {
    const char* what;
    float A, r, s, x, g;
    NVec3 scale, translation;
  };
  // On the 16:9 rows the width is 0.45 x (4/3) / (16/9) = 0.3375, which keeps the picture's shape
  // after the screen stretches it. The slide shrinks by the same 0.75, from 0.5 to 0.375. On the
  // square screen the height is 0.45 x 0.75 = 0.3375 and the lift 0.3 x 0.75 = 0.225, while the
  // width is 0.3375 x 4/3 = 0.45.
  const Case kCases[] = {
      {"16:9, 4:3 picture", 16.0f / 9.0f, kFourThirds, 0.45f, 0, 0.3f, {0.3375f, 0.45f, 0.45f}, {0, 0.3f, 0}},
      {"4:3", kFourThirds, kFourThirds, 0.45f, 0, 0.3f, {0.45f, 0.45f, 0.45f}, {0, 0.3f, 0}},
      // Narrower than 4:3: size and lift shrink by A / (4/3) = 0.75.
      {"square screen", 1.0f, kFourThirds, 0.45f, 0, 0.3f, {0.45f, 0.3375f, 0.45f}, {0, 0.225f, 0}},
      // The slide is measured in 4:3 units on a wide screen; as given on a narrow one.
      {"16:9 slid", 16.0f / 9.0f, kFourThirds, 0.45f, 0.5f, 0.3f, {0.3375f, 0.45f, 0.45f}, {0.375f, 0.3f, 0}},
      {"square slid", 1.0f, kFourThirds, 0.45f, 0.5f, 0.3f, {0.45f, 0.3375f, 0.45f}, {0.5f, 0.225f, 0}},
      // Without a texture the ratio is 0: no width at all.
      {"no picture", 16.0f / 9.0f, 0, 0.45f, 0, 0.3f, {0, 0.45f, 0.45f}, {0, 0.3f, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NVec3 scale, translation;
    NDefaultCalibrationMaterial::ComputePlacement(c.A, c.r, c.s, c.x, c.g, scale, translation);
    ExpectVec(scale, c.scale);
    ExpectVec(translation, c.translation);
  }
}

// The order shows in element 12: scaling after the move would turn the slide of 0.375 into 0.375 x
// 0.3375, about 0.127.
TEST(CalibrationPlacement, TheMatrixScalesFirstThenMoves) {
  const NMat4 m = NDefaultCalibrationMaterial::ComputePlacementMatrix(16.0f / 9.0f, kFourThirds, 0.45f, 0.5f, 0.3f);
  // The scale on the diagonal and the translation in the fourth row, untouched
  // by the scale.
  const float expected[16] = {0.3375f, 0, 0, 0, 0, 0.45f, 0, 0, 0, 0, 0.45f, 0, 0.375f, 0.3f, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected[i], kTol) << "element " << i;
}

TEST_F(CalibrationMaterial, ShowsTheShippedPictureAtItsPlaceFadedWithTheMenus) {
  // The folder must be known before the material is constructed, or the picture is not found and
  // its ratio is 0.
  NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
  scoped.game.screenAspect = 16.0f / 9.0f;
  SlidingMenus menus;
  NMenuLayerInterface::SetInstance(&menus);
  NDefaultCalibrationMaterial material;
  // The shipped picture is 4:3.
  EXPECT_FLOAT_EQ(material.GetImageRatio(), kFourThirds);
  // Ties the material to the static function: the aspect comes from the game, the ratio from the
  // loaded texture and the slide of 0.5 from the menu layer. The size 0.45 and lift 0.3 are the
  // material's own.
  EXPECT_EQ(Ask(material, "wvpMat").matrixValue,
            NDefaultCalibrationMaterial::ComputePlacementMatrix(16.0f / 9.0f, kFourThirds, 0.45f, 0.5f, 0.3f));
  const NVec4 colour = Ask(material, "OpacityColor").vectorValue;
  EXPECT_EQ(colour, NVec4(1, 1, 1, 0.2f));
  EXPECT_EQ(Ask(material, "CalibrationTex").textureValue, NHashedString("__Default_Calibration Texture"));
  RecordingMapping other("TitleTex");
  EXPECT_FALSE(material.SetParam(&other, gEmptyStr, &material));
  // Refusing a name must also leave the mapping untouched, since another provider may still fill
  // it.
  EXPECT_EQ(other.sets, 0);
}

// Both materials use the same names in the shader and texture managers, so the second shares the
// first one's entries. Destroying one must not unload what the other still draws with; the entries
// go with the last user.
TEST_F(CalibrationMaterial, TwoMaterialsShareTheEffectAndTextureUntilTheLastGoes) {
  const NHashedString shader("__Default_Calibration Shader"), texture("__Default_Calibration Texture");
  // Held by pointer so that the test decides when each one dies and can look at the managers in
  // between.
  auto first = std::make_unique<NDefaultCalibrationMaterial>();
  auto second = std::make_unique<NDefaultCalibrationMaterial>();
  EXPECT_EQ(first->texture, second->texture);
  first.reset();
  EXPECT_TRUE(NShaderMgr::GetInstance()->isLoaded(shader));
  EXPECT_TRUE(NTexMgr::GetInstance()->isLoaded(texture));
  second.reset();
  EXPECT_FALSE(NShaderMgr::GetInstance()->isLoaded(shader));
  EXPECT_FALSE(NTexMgr::GetInstance()->isLoaded(texture));
}

TEST_F(CalibrationMaterial, AMissingPictureHasNoWidth) {
  scoped.game.file = "no_such_calibration.dds";
  // At exactly 4:3 nothing shrinks, so the height stays at the full 0.45 and a zero width can come
  // from the missing picture alone. No menu layer is set here either, so the material must also
  // answer without one.
  scoped.game.screenAspect = kFourThirds;
  NDefaultCalibrationMaterial material;
  EXPECT_EQ(material.GetImageRatio(), 0.0f);
  const NMat4 m = Ask(material, "wvpMat").matrixValue;
  EXPECT_EQ(m.m[0], 0.0f);
  EXPECT_NEAR(m.m[5], 0.45f, kTol);
}

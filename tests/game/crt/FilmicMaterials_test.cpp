// The camera-effects, bloom and pre-HUD materials' parameters: what each
// answers with the camera effects off and at full strength, the names they
// claim and leave unset, the bloom's sample region and scales at a given
// screen size, the grain's random shift, the pre-HUD pass's effect per level
// and its answers with and without the CRT simulation.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/entity/NTickable.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/renderer/NTexture.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NMenuMgr.h"
#include "game/crt/BloomMaterials.h"
#include "game/crt/CameraEffectsMaterial.h"
#include "game/crt/VorlikPreHUDPassMaterial.h"
#include "game/frame/VorlikGame.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/game/crt/CRTTestSupport.h"
#include "tests/game/crt/MaterialAnswers.h"
#include "tests/game/crt/RecordedGameTest.h"
#include "tests/support/TestCore.h"

using crt_test::Behind;
using crt_test::ExpectAnswer;
using crt_test::ExpectAnswers;
using crt_test::Value;
using present_test::RecordingMapping;

namespace {

using crt_test::H;

// Gives the tests a game with a known screen size and undoes the global state they touch. A test
// changes settings, menus or fields of the game, then asks a material for a parameter by name, and
// the answer has to follow what was set, even when the change comes after the material was made.
// The singletons and the replaced random source outlive a test body, so TearDown has to put them
// back.
class FilmicMaterials : public crt_test::RecordedGameTest {
 protected:
  // The base SetUp comes first because game() is used right after it. Expected values below are
  // worked out for 1920 x 1080, such as a bloom scale of 0.025 in height and 0.025 * 1080 / 1920 =
  // 0.0140625 in width.
  void SetUp() override {
    RecordedGameTest::SetUp();
    game().screenWidth = 1920;
    game().screenHeight = 1080;
  }
  // Runs after the test body, so materials held in its locals are already gone. The menus go
  // before the game object and the textures after it. Random is put back here and not in the test,
  // so that an ASSERT that leaves the test early cannot leak the replacement.
  void TearDown() override {
    NMenuMgr::DestroyInstance();
    scoped.reset();
    NTexMgr::DestroyInstance();
    CameraEffectsMaterial::Random = previousRandom;
    RecordedGameTest::TearDown();
  }
  // The camera effects at full strength whatever is shown.
  void Force(float strength) {
    settings.Set("CRT", "ForceCameraEffects", true);
    settings.Set("CRT", "CameraEffects", strength);
  }
  // One menu on the stack is enough for the materials to answer as paused: PauseOpacity goes from
  // 0 to 1 and the picture they read changes.
  void OpenOneMenu() { NMenuMgr::GetInstance()->Stack.push(new NGameMenu); }
  bool Loaded(const char* shader) { return NShaderMgr::GetInstance()->isLoaded(H(shader)); }

  trov_test::ScopedCore core{"FilmicMaterialsTest", false};
  crt_test::PictureSettings settings;
  // Read when the fixture is constructed, before a test body can replace Random, so it holds the
  // source to go back to.
  int (*previousRandom)() = CameraEffectsMaterial::Random;
};

// Each name is taken and nothing is set, even with an informant behind.
void ExpectClaimedAndUnset(NMaterial& material, std::initializer_list<const char*> names) {
  // The informant lives on this function's stack while the material belongs to the caller, so it
  // is detached again at the end. A material that kept the pointer would later ask a dead object.
  Behind behind;
  material.SetDeferredSPI(&behind);
  for (const char* name : names) {
    SCOPED_TRACE(name);
    RecordingMapping m(name);
    // False says that the name got no answer, and the count of 0 below says that nothing was
    // written to the mapping on the way.
    EXPECT_FALSE(material.SetParam(&m, gNullStr, nullptr));
    EXPECT_EQ(m.sets, 0);
  }
  // The control: a name the material does not know does reach the informant, which answers 42. The
  // silence above therefore comes from the material claiming the names, not from a missing link.
  RecordingMapping other("FromBehind");
  EXPECT_TRUE(material.SetParam(&other, gNullStr, nullptr));
  EXPECT_FLOAT_EQ(other.floatValue, 42.0f);
  material.SetDeferredSPI(nullptr);
}

}  // namespace

// Neutral means that all seven taps read the same spot at full weight. A channel's weights then
// add up to 7, and the reciprocal 1 / 7 brings the sum back to the plain picture.
TEST_F(FilmicMaterials, WithTheFilmicScalarAtZeroTheCameraEffectsAreNeutral) {
  CameraEffectsMaterial effects;
  ExpectAnswers(effects, {{"PreHUDBuffer", Value::T("Scene Frame")},
                          {"FilmGrainTexture", Value::T("Texture_FilmGrain")},
                          {"FilmGrainIntensity", Value::F(0.0f)},
                          {"RcpVeskColorSum", Value::V(1 / 7.0f, 1 / 7.0f, 1 / 7.0f, 1 / 7.0f)},
                          {"BloomScale", Value::V(0.0140625f, 0.025f)},
                          {"PauseOpacity", Value::F(0.0f)}});
  const char* kCoord[] = {"VeskCoordScalar1", "VeskCoordScalar2", "VeskCoordScalar3", "VeskCoordScalar4",
                          "VeskCoordScalar5", "VeskCoordScalar6", "VeskCoordScalar7"};
  const char* kColour[] = {"VeskColorScalar1", "VeskColorScalar2", "VeskColorScalar3", "VeskColorScalar4",
                           "VeskColorScalar5", "VeskColorScalar6", "VeskColorScalar7"};
  for (int tap = 0; tap < 7; ++tap) {
    ExpectAnswer(effects, {kCoord[tap], Value::V(1, 1)});
    ExpectAnswer(effects, {kColour[tap], Value::V(1, 1, 1, 1)});
  }
  // The upsample material answers these four names. Here they have to stay unset instead of
  // falling through to an informant.
  ExpectClaimedAndUnset(
      effects, {"DownsampleBuffer", "DownsampleBufferSampleRegion", "RcpScreenSize", "DownsampleOffset"});
}

// Tap n takes (7 - n) / 6 of the full reduction: tap 1 loses the whole 0.0075 and 0.01, tap 4 half
// of that, giving 0.99625 and 0.995, and tap 7 nothing. The weights pass from red through green at
// tap 4 to blue. Red adds up to 1 + 0.667 + 0.333 = 2, green to 3, blue to 2 and alpha to 7, which
// gives the four reciprocals.
TEST_F(FilmicMaterials, AtFullStrengthTheTapsRunFromMagnifiedRedToPlainBlue) {
  CameraEffectsMaterial effects;
  Force(1.0f);
  ExpectAnswers(effects, {{"VeskCoordScalar1", Value::V(0.9925f, 0.99f)},
                          {"VeskCoordScalar2", Value::V(1 - 0.0075f * 5 / 6, 1 - 0.01f * 5 / 6)},
                          {"VeskCoordScalar4", Value::V(0.99625f, 0.995f)},
                          {"VeskCoordScalar7", Value::V(1, 1)},
                          {"VeskColorScalar1", Value::V(1, 0, 0, 1)},
                          {"VeskColorScalar2", Value::V(0.667f, 0.333f, 0, 1)},
                          {"VeskColorScalar3", Value::V(0.333f, 0.667f, 0, 1)},
                          {"VeskColorScalar4", Value::V(0, 1, 0, 1)},
                          {"VeskColorScalar5", Value::V(0, 0.667f, 0.333f, 1)},
                          {"VeskColorScalar6", Value::V(0, 0.333f, 0.667f, 1)},
                          {"VeskColorScalar7", Value::V(0, 0, 1, 1)},
                          {"RcpVeskColorSum", Value::V(0.5f, 1 / 3.0f, 0.5f, 1 / 7.0f)},
                          {"FilmGrainIntensity", Value::F(0.15f)}});
  // Half strength halves every reduction.
  Force(0.5f);
  // A weight w becomes 1 - (1 - w) / 2, so each sum lies midway between its neutral 7 and its
  // full-strength value: (7 + 2) / 2 = 4.5 for red and blue, (7 + 3) / 2 = 5 for green. Alpha
  // stays at 7.
  ExpectAnswers(effects, {{"VeskCoordScalar1", Value::V(0.99625f, 0.995f)},
                          {"VeskColorScalar1", Value::V(1, 0.5f, 0.5f, 1)},
                          {"RcpVeskColorSum", Value::V(1 / 4.5f, 1 / 5.0f, 1 / 4.5f, 1 / 7.0f)},
                          {"FilmGrainIntensity", Value::F(0.075f)}});
  // A colour strength typed past its slider is held at 1: at 1.4 the red and
  // blue sums would be 0.
  Force(1.0f);
  // Unheld, red would add up to 7 - 1.4 * 5 = 0, and its reciprocal would not be finite. Held at
  // 1, the answers match full strength.
  settings.Set("CRT", "ChrAbbColor", 1.4f);
  ExpectAnswers(effects, {{"RcpVeskColorSum", Value::V(0.5f, 1 / 3.0f, 0.5f, 1 / 7.0f)},
                          {"VeskColorScalar4", Value::V(0, 1, 0, 1)}});
  settings.Set("CRT", "ChrAbbColor", 1.0f);
  // The spread is the reduction in y, and x takes three quarters of it: 1 - 0.2 = 0.8 and 1 - 0.2
  // * 0.75 = 0.85, the same ratio as 0.01 to 0.0075 above.
  settings.Set("CRT", "ChrAbbSpread", 0.2f);
  ExpectAnswer(effects, {"VeskCoordScalar1", Value::V(0.85f, 0.8f)});
}

TEST_F(FilmicMaterials, OneGrainTexelCoversOneScreenPixel) {
  CameraEffectsMaterial effects;
  // No grain picture (no data folder here): nothing tiles.
  ASSERT_NE(effects.grainTexture, nullptr);
  ExpectAnswer(effects, {"FilmGrainScalar", Value::V(0, 0)});
  // The size is written in by hand because nothing was loaded. The scalar is the screen size over
  // the grain's size, 1920 / 128 = 15 and 1080 / 64 = 16.875 repeats.
  effects.grainTexture->width = 128;
  effects.grainTexture->height = 64;
  ExpectAnswer(effects, {"FilmGrainScalar", Value::V(15, 16.875f)});
  // A missing texture object has to give the same answer as one without a size.
  effects.grainTexture = nullptr;
  ExpectAnswer(effects, {"FilmGrainScalar", Value::V(0, 0)});
}

TEST_F(FilmicMaterials, TheGrainMovesToAFreshPlaceBelowOneOnEveryRequest) {
  struct Case {
    uint32_t first, second;
    float x, y;
  };
  // The largest draw needs care: 0x7fffffff rounds up to 2^31 as a float, which would give exactly
  // 1. The expected value is 1 - 2^-24, the largest float below 1.
  const Case kCases[] = {
      {0, 0, 0, 0},
      {1u << 30, 1u << 29, 0.25f, 0.5f},
      // The largest draw the C library makes stays below 1.
      {0x7fffffffu, 0x7fffffffu, 1.0f - 1.0f / 16777216.0f, 1.0f - 1.0f / 16777216.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.first << ", " << c.second);
    // A draw is divided by 2^31 and the second one lands in x: 2^29 gives 0.25 there, and the
    // first, 2^30, gives 0.5 in y. These values have exact floats, so the checks allow no
    // tolerance.
    const NVec4 offset = CameraEffectsMaterial::GrainOffset(c.first, c.second);
    EXPECT_EQ(offset.x, c.x);
    EXPECT_EQ(offset.y, c.y);
    EXPECT_LT(offset.x, 1.0f);
    EXPECT_LT(offset.y, 1.0f);
  }
  // Two draws a request, the first into y.
  static int draws = 0;
  // Random is a plain function pointer, so the lambda cannot capture and counts in a static
  // instead. Draw n is n * 2^24, which over 2^31 is n / 128, so a value tells which draw it came
  // from.
  CameraEffectsMaterial::Random = [] { return ++draws * (1 << 24); };
  CameraEffectsMaterial effects;
  RecordingMapping m("FilmGrainOffset");
  ASSERT_TRUE(effects.SetParam(&m, gNullStr, nullptr));
  EXPECT_FLOAT_EQ(m.vectorValue.x, 2.0f / 128);
  EXPECT_FLOAT_EQ(m.vectorValue.y, 1.0f / 128);
  // The same mapping is asked again and has to be overwritten from draws 3 and 4.
  ASSERT_TRUE(effects.SetParam(&m, gNullStr, nullptr));
  EXPECT_FLOAT_EQ(m.vectorValue.x, 4.0f / 128);
  EXPECT_FLOAT_EQ(m.vectorValue.y, 3.0f / 128);
  EXPECT_EQ(draws, 4);
  // The C library's own draws: fresh each time, within one frame too.
  CameraEffectsMaterial::Random = previousRandom;
  // Offsets are not negative, so the first comparison cannot match this start value. Later on, one
  // coordinate may repeat, but not both together.
  NVec4 last(-1, -1, 0, 0);
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(effects.SetParam(&m, gNullStr, nullptr));
    EXPECT_FALSE(m.vectorValue.x == last.x && m.vectorValue.y == last.y);
    EXPECT_GE(m.vectorValue.x, 0.0f);
    EXPECT_LT(m.vectorValue.x, 1.0f);
    EXPECT_LT(m.vectorValue.y, 1.0f);
    last = m.vectorValue;
  }
}

TEST_F(FilmicMaterials, TheBloomShrinksTheCameraEffectsPictureWhenItIsDrawn) {
  DownsampleMaterial down;
  // The downsample's scale follows this setting: 0.05 in height and 0.05 * 1080 / 1920 = 0.028125
  // in width.
  settings.Set("CRT", "BloomDown", 0.05f);
  // The bloom reads the scene once a game pixel, here from the picture of
  // the game frame's size, a texel a game pixel.
  ExpectAnswers(down, {{"PreHUDBuffer", Value::T("Scene Frame")},
                       {"BloomScale", Value::V(0.028125f, 0.05f)},
                       {"PauseOpacity", Value::F(0.0f)},
                       {"SceneTexels", Value::V(1.0f, 1.0f, 1 / 256.0f, 1 / 240.0f)},
                       {"FrameSize", Value::V(256.0f, 240.0f, 1 / 256.0f, 1 / 240.0f)}});
  // The material stays the same while the menu opens, so the source picture has to be chosen at
  // the request and not when the material is made.
  OpenOneMenu();
  ExpectAnswers(down, {{"PreHUDBuffer", Value::T("Camera Effects Frame")}, {"PauseOpacity", Value::F(1.0f)}});
  ExpectClaimedAndUnset(
      down, {"DownsampleBuffer", "DownsampleBufferSampleRegion", "RcpScreenSize", "DownsampleOffset"});
}

TEST_F(FilmicMaterials, TheBloomIsReadBackFromTheCornerThatHoldsIt) {
  UpsampleMaterial up;
  // At this setting the bloom fills 120 by 68 pixels of 1920 by 1080, hence the region of 0.0625
  // by 0.062963. The upsample's own BloomScale does not follow BloomDown and stays at 0.025 in
  // height.
  settings.Set("CRT", "BloomDown", 0.05f);
  ExpectAnswers(up, {{"DownsampleBuffer", Value::T("Downsampled Buffer")},
                     {"DownsampleBufferSampleRegion", Value::V(0.0625f, 0.0629630f)},
                     {"RcpScreenSize", Value::V(1 / 1920.0f, 1 / 1080.0f)},
                     {"DownsampleOffset", Value::V(0, 0)},
                     {"BloomScale", Value::V(0.0140625f, 0.025f)},
                     {"PauseOpacity", Value::F(0.0f)}});
  ExpectClaimedAndUnset(up, {"PreHUDBuffer"});

  struct Case {
    int w, h;
    float scale;
    float x, y;
  };
  const Case kCases[] = {
      {1920, 1080, 0.0625f, 0.0625f, 68 / 1080.0f},  // 67.5 rounds up
      {1280, 720, 0.25f, 0.25f, 0.25f},
      {1366, 768, 0.0625f, 85 / 1366.0f, 0.0625f},  // 85.375 rounds down
      {100, 30, 0.03125f, 3 / 100.0f, 1 / 30.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.scale);
    // The filled corner is made of whole pixels, so size times scale is rounded to the nearest
    // pixel before it is divided by the size again. 100 x 30 at 0.03125 gives 3.125 by 0.9375
    // pixels, so 3 and 1. The bare scale would miss the real edge by part of a pixel.
    const NVec4 region = UpsampleMaterial::SampleRegion(c.w, c.h, c.scale);
    EXPECT_NEAR(region.x, c.x, 1e-7f);
    EXPECT_NEAR(region.y, c.y, 1e-7f);
  }
}

// Pointers let the test destroy the materials in a chosen order. The shared effect has to survive
// the first bloom pass and leave with the second, although the camera effects are still alive
// then: they hold a shader of their own and the grain texture.
TEST_F(FilmicMaterials, TheBloomPassesShareOneEffectRegistration) {
  auto down = std::make_unique<DownsampleMaterial>();
  auto up = std::make_unique<UpsampleMaterial>();
  auto effects = std::make_unique<CameraEffectsMaterial>();
  EXPECT_TRUE(Loaded("Post Process Shader"));
  EXPECT_TRUE(Loaded("Camera Effects Shader"));
  EXPECT_NE(NTexMgr::GetInstance()->get(H("Texture_FilmGrain")), nullptr);
  down.reset();
  EXPECT_TRUE(Loaded("Post Process Shader"));
  up.reset();
  EXPECT_FALSE(Loaded("Post Process Shader"));
  effects.reset();
  EXPECT_FALSE(Loaded("Camera Effects Shader"));
  EXPECT_EQ(NTexMgr::GetInstance()->get(H("Texture_FilmGrain")), nullptr);
}

// Levels outside 0 to 4 are held at the nearest end, so -1 gives the effect of 0 and 7 that of 4.
TEST_F(FilmicMaterials, ThePreHUDPassLevelPicksTheGamesEffect) {
  struct Case {
    int level;
    const char* file;
    const char* shader;
  };
  const Case kCases[] = {
      {-1, "Vorlik_FXAA_None.fxo", "Vorlik PreHUD_Pass Shader (FXAA: None)"},
      {0, "Vorlik_FXAA_None.fxo", "Vorlik PreHUD_Pass Shader (FXAA: None)"},
      {1, "Vorlik_FXAA_Low.fxo", "Vorlik PreHUD_Pass Shader (FXAA: Low)"},
      {2, "Vorlik_FXAA_Medium.fxo", "Vorlik PreHUD_Pass Shader (FXAA: Medium)"},
      {3, "Vorlik_FXAA_High.fxo", "Vorlik PreHUD_Pass Shader (FXAA: High)"},
      {4, "Vorlik_FXAA_Ultra.fxo", "Vorlik PreHUD_Pass Shader (FXAA: Ultra)"},
      {7, "Vorlik_FXAA_Ultra.fxo", "Vorlik PreHUD_Pass Shader (FXAA: Ultra)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.level);
    EXPECT_STREQ(VorlikPreHUDPassMaterial::EffectFileForLevel(c.level), c.file);
    {
      // The inner block destroys the material before the last check, which expects its shader to
      // be unloaded with it.
      VorlikPreHUDPassMaterial material(c.level);
      EXPECT_EQ(material.shaderName, H(c.shader));
      EXPECT_TRUE(Loaded(c.shader));
    }
    EXPECT_FALSE(Loaded(c.shader));
  }
}

TEST_F(FilmicMaterials, TheGamesPreHUDMaterialTakesTheConfiguredLevel) {
  struct Case {
    int level;
    const char* shader;
  };
  for (const Case& c :
       {Case{-1, "Vorlik PreHUD_Pass Shader (FXAA: None)"}, Case{3, "Vorlik PreHUD_Pass Shader (FXAA: High)"},
        Case{7, "Vorlik PreHUD_Pass Shader (FXAA: Ultra)"}}) {
    SCOPED_TRACE(c.level);
    settings.Set("Video", "FXAA", int32_t(c.level));
    // The test owns the material the game returns, and the unique_ptr frees it in each round. The
    // cast below shows that the game made its own class and not another NMaterial.
    std::unique_ptr<NMaterial> material(game().GetNewPreHUDPassMaterial());
    auto* vorlik = dynamic_cast<VorlikPreHUDPassMaterial*>(material.get());
    ASSERT_NE(vorlik, nullptr);
    EXPECT_EQ(vorlik->shaderName, H(c.shader));
  }
}

TEST_F(FilmicMaterials, ThePreHUDPassComposesTheSceneTheBloomTheFadeAndTheMenus) {
  // Anti-aliased, as the game makes the material for the setting: the scene
  // is read at the screen's size.
  settings.Set("Video", "FXAA", int32_t(3));
  VorlikPreHUDPassMaterial material(3);
  // The screen changes after the material is made, and rcpFrame has to give the reciprocals of the
  // new size.
  game().screenWidth = 1280;
  game().screenHeight = 720;
  ExpectAnswers(material, {{"PreHUDPassBackbuffer", Value::T("__TROV_PreHUD_Pass_Texture")},
                           {"UpsampledBuffer", Value::T("Upsampled Buffer")},
                           {"BloomScalar", Value::F(0.25f)},
                           {"BloomPower", Value::F(1.0f)},
                           {"rcpFrame", Value::V(1 / 1280.0f, 1 / 720.0f)},
                           {"bUseFXAA", Value::B(true)},
                           {"FadeOut", Value::F(1.0f)},
                           {"PauseOpacity", Value::F(0.0f)}});
  game().screenFade = 0.3f;
  ExpectAnswer(material, {"FadeOut", Value::F(0.3f)});
  OpenOneMenu();
  ExpectAnswers(material, {{"PreHUDPassBackbuffer", Value::T("Camera Effects Buffer")},
                           {"PauseOpacity", Value::F(1.0f)}});

  // Without the CRT simulation there is no bloom, whatever its power.
  settings.Set("CRT", "BloomPower", 2.5f);
  // Either condition is enough: the simulation off, or on together with HighPerfMode. The menu
  // opened above is still on the stack, so the backbuffer also shows that the paused picture is
  // not used here. BloomPower still reports 2.5; the BloomScalar of 0 is what removes the bloom.
  for (auto [sim, highPerf] : {std::pair{false, false}, {true, true}}) {
    SCOPED_TRACE(testing::Message() << "Sim " << sim << ", HighPerfMode " << highPerf);
    settings.Set("CRT", "Sim", sim);
    settings.Set(nullptr, "HighPerfMode", highPerf);
    ExpectAnswers(material, {{"BloomScalar", Value::F(0.0f)},
                             {"BloomPower", Value::F(2.5f)},
                             {"PreHUDPassBackbuffer", Value::T("__TROV_PreHUD_Pass_Texture")}});
  }
  // With no names given, this checks just that an unknown name is passed on to the informant.
  ExpectClaimedAndUnset(material, {});
}

TEST_F(FilmicMaterials, WithoutAGameObjectTheMaterialsAnswerAsWithEffectsOff) {
  // The game goes before the materials are made, so their constructors have to manage without it
  // as well as their answers.
  scoped.reset();
  CameraEffectsMaterial effects;
  UpsampleMaterial up;
  VorlikPreHUDPassMaterial material(0);
  // No screen size known: a one-pixel screen, never a division by zero.
  ExpectAnswers(effects, {{"FilmGrainIntensity", Value::F(0.0f)}, {"BloomScale", Value::V(0.025f, 0.025f)}});
  // The bloom's share of a single pixel rounds to no pixels, hence a sample region of 0, while the
  // reciprocal of the size is 1.
  ExpectAnswers(up, {{"RcpScreenSize", Value::V(1, 1)}, {"DownsampleBufferSampleRegion", Value::V(0, 0)}});
  ExpectAnswers(material, {{"BloomScalar", Value::F(0.0f)},
                           {"rcpFrame", Value::V(1, 1)},
                           {"FadeOut", Value::F(1.0f)},
                           {"PreHUDPassBackbuffer", Value::T("Scene Frame")}});
}

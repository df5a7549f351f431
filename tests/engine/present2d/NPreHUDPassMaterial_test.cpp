// The pre-HUD pass material: one effect per anti-aliasing level, shared by
// reference, and its answers from the game object.
#include "engine/present2d/NPreHUDPassMaterial.h"

#include <gtest/gtest.h>

#include "engine/renderer/NShaderMgr.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"

using present_test::RecordingMapping;

namespace {

// Gives each test the recording renderer and a game object of its own; the materials read their
// answers from that game object.
class PreHUDPassTest : public RecordedRenderer {
 protected:
  bool Loaded(const char* shader) { return NShaderMgr::GetInstance()->isLoaded(NHashedString(shader)); }
  present_test::ScopedGame<> scoped;
};

}  // namespace

TEST_F(PreHUDPassTest, LevelPicksTheEffect) {
  struct Case {
    int level;
    const char* shader;
    const char* file;
  };
  // Levels outside 0 to 4 are pulled to the nearer end: -3 picks the None effect as 0 does, and 9
  // picks Ultra as 4 does.
  const Case cases[] = {{-3, "__PreHUD_Pass Shader (FXAA: None)", "__TROV_FXAA_None.fxo"},
                        {0, "__PreHUD_Pass Shader (FXAA: None)", "__TROV_FXAA_None.fxo"},
                        {1, "__PreHUD_Pass Shader (FXAA: Low)", "__TROV_FXAA_Low.fxo"},
                        {2, "__PreHUD_Pass Shader (FXAA: Medium)", "__TROV_FXAA_Medium.fxo"},
                        {3, "__PreHUD_Pass Shader (FXAA: High)", "__TROV_FXAA_High.fxo"},
                        {4, "__PreHUD_Pass Shader (FXAA: Ultra)", "__TROV_FXAA_Ultra.fxo"},
                        {9, "__PreHUD_Pass Shader (FXAA: Ultra)", "__TROV_FXAA_Ultra.fxo"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_STREQ(NPreHUDPassMaterial::EffectFileForLevel(c.level), c.file);
    // The material lives for one turn of the loop and lets go of its effect at the end, so the
    // case for 0 has to load the None effect again after the case for -3.
    NPreHUDPassMaterial m(c.level);
    EXPECT_EQ(m.shaderName, NHashedString(c.shader));
    EXPECT_TRUE(Loaded(c.shader));
  }
}

TEST_F(PreHUDPassTest, MaterialsOfOneLevelShareTheirEffect) {
  auto a = std::make_unique<NPreHUDPassMaterial>(2);
  auto b = std::make_unique<NPreHUDPassMaterial>(2);
  // Dropping one of two holders must leave the effect loaded for the other; it is unloaded only
  // with the last one.
  a.reset();
  EXPECT_TRUE(Loaded("__PreHUD_Pass Shader (FXAA: Medium)"));
  b.reset();
  EXPECT_FALSE(Loaded("__PreHUD_Pass Shader (FXAA: Medium)"));
}

TEST_F(PreHUDPassTest, AnswersComeFromTheGameObject) {
  NPreHUDPassMaterial m(0);
  scoped.game.screenWidth = 320;
  scoped.game.screenHeight = 240;
  RecordingMapping frame("rcpFrame"), fxaa("bUseFXAA"), fade("FadeOut"), source("PreHUDPassBackbuffer");
  for (RecordingMapping* p : {&frame, &fxaa, &fade, &source}) EXPECT_TRUE(m.SetParam(p, gEmptyStr, &m));
  // One over the screen size: 1 / 320 = 0.003125 and 1 / 240 = 0.004166667. The size was set after
  // the material was made, so it is read when asked for.
  EXPECT_FLOAT_EQ(frame.vectorValue.x, 0.003125f);
  EXPECT_FLOAT_EQ(frame.vectorValue.y, 0.004166667f);
  EXPECT_EQ(frame.vectorValue.z, 0.0f);
  EXPECT_EQ(frame.vectorValue.w, 0.0f);
  EXPECT_TRUE(fxaa.boolValue);  // level 0 too
  EXPECT_EQ(fade.floatValue, 1.0f);
  EXPECT_EQ(source.textureValue, NHashedString("__TROV_PreHUD_Pass_Texture"));

  // The same mapping answered 1.0 a moment ago; a value kept from then would show here.
  scoped.game.screenFade = 0.25f;
  EXPECT_TRUE(m.SetParam(&fade, gEmptyStr, &m));
  EXPECT_EQ(fade.floatValue, 0.25f);

  // Before the screen size is known nothing divides by zero.
  scoped.game.screenWidth = 0;
  EXPECT_TRUE(m.SetParam(&frame, gEmptyStr, &m));
  // A width of 0 answers as a width of 1 would: 1 / 1 = 1.0.
  EXPECT_EQ(frame.vectorValue.x, 1.0f);

  // False tells the caller that the material has no answer for this name.
  RecordingMapping other("Tint");
  EXPECT_FALSE(m.SetParam(&other, gEmptyStr, &m));
}

// The picture-chain materials' parameters: what each answers, with the
// default settings and with changed ones, where the informant chain takes
// over, the camera values with and without a camera, the flat picture's fit
// and technique, and that each effect file declares exactly the parameters
// its material answers.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NINIFile.h"
#include "engine/present2d/NCamera.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NTechnique.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/renderer/NTexture.h"
#include "engine/renderer/NImage.h"
#include "game/crt/BloomMaterials.h"
#include "game/crt/CRTRef.h"
#include "game/crt/CRTSceneMaterials.h"
#include "game/crt/CameraEffectsMaterial.h"
#include "game/crt/CompositeMaterial.h"
#include "game/crt/NTSCMaterial.h"
#include "game/crt/NoCRTMaterial.h"
#include "game/crt/VorlikPreHUDPassMaterial.h"
#include "game/frame/VorlikGame.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/game/crt/CRTTestSupport.h"
#include "tests/game/crt/MaterialAnswers.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"
#include "tests/support/TestPaths.h"

namespace {

using crt_test::Behind;
using crt_test::Expect;
using crt_test::ExpectAnswer;
using crt_test::ExpectAnswers;
using crt_test::Value;
using present_test::RecordingMapping;

// Fixture for materials that need the settings but no game object. The data folder is not added
// unless a test calls UseDataFolder, so by default effects have no techniques and the materials
// fall back on their own values for the camera and the cube.
class CRTMaterials : public RecordedRenderer {
 protected:
  // Runs after the test body has ended, so the materials, which are locals there, are already gone
  // when the managers go. The base's part comes last because SetUp ran it first.
  void TearDown() override {
    NTexMgr::DestroyInstance();
    // Drops the source folders too, so a folder added by one test does not supply effects to the
    // next, which may count on having none.
    NStreamMgr::DestroyInstance();
    RecordedRenderer::TearDown();
  }
  // The runtime folder's effect files, so effects have their techniques, and
  // its pictures.
  static void UseDataFolder() { NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str()); }

  // Members are built in the order written and destroyed in reverse, so the core is there before
  // the settings are made and outlives them.
  trov_test::ScopedCore core{"CRTMaterialsTest", false};
  crt_test::PictureSettings settings;
};

// The game object with its picture width applied and the engine camera as
// the game places it for a 15 degree field of view.
class WithGame : public CRTMaterials {
 protected:
  // The base must be set up before the game object is made. The camera is placed but not handed to
  // the game: a test that wants it sets game().camera itself, and the others see a game without
  // this camera.
  void SetUp() override {
    CRTMaterials::SetUp();
    scoped = std::make_unique<present_test::ScopedGame<crt_test::QuietGame>>();
    scoped->game.OnSetScreenRes();
    camera.setPos(NVec3(-7.595754f, 0.0f, 0.0f));
    camera.setNearClip(1.0f);
    camera.setFarClip(17.595754f);
  }
  void TearDown() override {
    // The game object has to go before the base destroys the texture and stream managers. Left to
    // the fixture's destructor, it would outlive both, since members are destroyed only after
    // TearDown.
    scoped.reset();
    CRTMaterials::TearDown();
  }
  VorlikGame& game() { return scoped->game; }

  // 15 degrees is 15 x pi / 180 = 0.2617994 radians, and the aspect is 4:3. SetUp replaces the
  // clip distances given here with 1 and 17.595754, which is the camera's distance of 7.595754
  // plus 10.
  NCamera camera{0.2617994f, 1.3333334f, 1.0f, 5000.0f};
  // Held by pointer so that the game is made inside SetUp and destroyed inside TearDown, not with
  // the fixture itself.
  std::unique_ptr<present_test::ScopedGame<crt_test::QuietGame>> scoped;
};

}  // namespace

TEST_F(CRTMaterials, TheSharedGamePictureParametersAreTheSameThroughEveryMaterial) {
  ScreenMaterial screen;
  MonitorMaterial monitor;
  NoCRTMaterial flat;
  // The casts give the list one element type; pointers to three different classes would not deduce
  // one.
  for (NMaterial* material : {static_cast<NMaterial*>(&screen), static_cast<NMaterial*>(&monitor),
                              static_cast<NMaterial*>(&flat)}) {
    ExpectAnswers(*material, {{"ScreenSize", Value::V(256, 240)},
                              {"RcpScreenSize", Value::V(1.0f / 256, 0.004166667f)},
                              {"PixelSharpness", Value::F(0.7f)}});
    // One minus the sharpness, held strictly inside 0..1 whatever is typed.
    struct Case {
      float sharpness, expected;
    };
    // The answer is one minus the setting, then clamped to 0.01..0.99: 0.3 gives 0.7, -4 gives 5
    // and is held to 0.99, and 9 gives -8 and is held to 0.01.
    for (const Case& c : {Case{0.0f, 0.99f}, Case{1.0f, 0.01f}, Case{0.3f, 0.7f}, Case{-4.0f, 0.99f},
                          Case{9.0f, 0.01f}}) {
      SCOPED_TRACE(testing::Message() << "sharpness " << c.sharpness);
      settings.Set("CRT", "PixelSharpness", c.sharpness);
      ExpectAnswer(*material, {"PixelSharpness", Value::F(c.expected)});
    }
    // Back to the default, because the settings outlive this round and the next material is first
    // checked against 0.7.
    settings.Set("CRT", "PixelSharpness", 0.3f);
  }
}

// Checks the defaults first, then one changed setting at a time. The material is built once,
// before any change, so a changed answer also shows that settings are read when a parameter is
// asked for and not kept from construction.
TEST_F(CRTMaterials, TheCRTTuningComesFromTheSettings) {
  ScreenMaterial screen;
  ExpectAnswers(screen, {{"compFrameMap", Value::T("Composite Frame 1")},
                         {"scanlinesMap", Value::T("Scanlines")},
                         {"CRTMask_Scale", Value::V(128, 240)},
                         {"CRTMask_Offset", Value::V(0, 0)},
                         {"Tuning_Overscan", Value::F(1.0f / 0.98f)},
                         {"Tuning_Dimming", Value::F(0.5f)},
                         {"Tuning_Satur", Value::F(1.35f)},
                         {"Tuning_ReflScalar", Value::F(0.45f)},
                         {"Tuning_ReflBlur", Value::F(0.01f)},
                         {"Tuning_ReflBlurInnerAmt", Value::F(0.2f)},
                         {"Tuning_ReflBlurInnerDir", Value::F(0.0f)},
                         {"Tuning_Barrel", Value::F(-0.07f)},
                         {"Tuning_Scanline_Brightness", Value::F(0.45f)},
                         {"Tuning_Scanline_Opacity", Value::F(1.0f)},
                         {"Tuning_Diff_Brightness", Value::F(0.5f)},
                         {"Tuning_Spec_Brightness", Value::F(0.35f)},
                         {"Tuning_Spec_Power", Value::F(50.0f)},
                         {"Tuning_Fres_Brightness", Value::F(1.0f)},
                         {"Tuning_LightPos", Value::V(-10, -5, 10)},
                         // s = (8/7) x (256/240) / (4/3), centred by (1 - s) / 2.
                         {"UVScalar", Value::V(1, 0.9142857f)},
                         {"UVOffset", Value::V(0, 0.0428571f)}});

  // One setting and one parameter a row. A setting that drives two parameters, as the pixel aspect
  // ratio does with UVScalar and UVOffset, takes two rows.
  struct Case {
    const char* section;
    const char* key;
    float value;
    Expect expect;
  };
  // A pixel aspect of 1 gives s = (256/240) / (4/3) = 0.8 and an offset of (1 - 0.8) / 2 = 0.1; 0
  // is held to 0.5 and gives 0.4. Overscan is answered as its reciprocal, so 1.25 gives 0.8, and 5
  // is held to 2 and gives 0.5. The light settings change sign: LightPosX 2 becomes y = -2,
  // LightPosY 3 becomes z = -3, and the other components stay at their defaults.
  const Case kChanged[] = {
      {"CRT", "PixelAspectRatio", 1.0f, {"UVScalar", Value::V(1, 0.8f)}},
      {"CRT", "PixelAspectRatio", 1.0f, {"UVOffset", Value::V(0, 0.1f)}},
      // Typed at the console, beyond what the slider allows: held to 0.5..2.
      {"CRT", "PixelAspectRatio", 0.0f, {"UVScalar", Value::V(1, 0.4f)}},
      {"CRT", "Overscan", 1.25f, {"Tuning_Overscan", Value::F(0.8f)}},
      // 0 would divide by zero; held to 0.8..2.
      {"CRT", "Overscan", 0.0f, {"Tuning_Overscan", Value::F(1.25f)}},
      {"CRT", "Overscan", 5.0f, {"Tuning_Overscan", Value::F(0.5f)}},
      {"Lighting", "LightPosX", 2.0f, {"Tuning_LightPos", Value::V(-10, -2, 10)}},
      {"Lighting", "LightPosY", 3.0f, {"Tuning_LightPos", Value::V(-10, -5, -3)}},
      {"CRT", "ScanBright", 0.8f, {"Tuning_Scanline_Brightness", Value::F(0.8f)}},
      {"Lighting", "SpecularPower", 8.0f, {"Tuning_Spec_Power", Value::F(8.0f)}},
  };
  for (const Case& c : kChanged) {
    SCOPED_TRACE(testing::Message() << c.section << " / " << c.key << " = " << c.value);
    crt_test::PictureSettings* s = &settings;
    // Read before the change and put back after the check, so each row differs from the defaults
    // in its own setting alone and the rows can stand in any order.
    const float old = NConfigFile::GetInstance()->GetVariableValue_Float(NHashedString(c.section), NHashedString(c.key));
    s->Set(c.section, c.key, c.value);
    ExpectAnswer(screen, c.expect);
    s->Set(c.section, c.key, old);
  }
}

TEST_F(CRTMaterials, TheFrameParityNamesThisFramesAndLastFramesCompositeTargets) {
  // The game's swap: with the flag set the pass writes "Composite Frame 2";
  // the composite reads the other one, the screen and monitor show it.
  CompositeMaterial composite;
  ScreenMaterial screen;
  MonitorMaterial monitor;
  TubeGlowMaterial glow;
  HousingGlowMaterial housingGlow;
  struct Case {
    bool parity;
    const char* written;
    const char* previous;
  };
  // The two rows are mirror images: the target written under one parity is the previous frame
  // under the other.
  for (const Case& c : {Case{false, "Composite Frame 1", "Composite Frame 2"},
                        Case{true, "Composite Frame 2", "Composite Frame 1"}}) {
    SCOPED_TRACE(testing::Message() << "parity " << c.parity);
    // Each material keeps its own copy of the flag, so all five must be given the same value for a
    // frame. One left behind would name the other target and show the frame before.
    composite.FrameParity = screen.FrameParity = monitor.FrameParity = glow.FrameParity = housingGlow.FrameParity =
        c.parity;
    // The composite must name the target it is not writing; otherwise its pass would sample the
    // texture it is drawing into.
    ExpectAnswer(composite, {"prevFrameMap", Value::T(c.previous)});
    ExpectAnswer(screen, {"compFrameMap", Value::T(c.written)});
    ExpectAnswer(monitor, {"compFrameMap", Value::T(c.written)});
    // The glows are taken from the frame the screen shows.
    ExpectAnswer(glow, {"compFrameMap", Value::T(c.written)});
    // The housing's glow follows the same rule as the tube's, so both belong to the picture that
    // the screen and the monitor show in this frame.
    ExpectAnswer(housingGlow, {"compFrameMap", Value::T(c.written)});
  }
}

TEST_F(CRTMaterials, TheHousingReadsItsGlowOverTheRegionItsGlowPassSpans) {
  MonitorMaterial monitor;
  HousingGlowMaterial housingGlow;
  // The region reaches past 0..1 on each side, by 0.07 in the first axis and 0.08 in the second.
  // Both materials need the same four values: the pass spreads the glow over this region, and the
  // housing looks it up over the same one.
  monitor.HousingGlowRegion = housingGlow.HousingGlowRegion = NVec4(-0.07f, -0.08f, 1.07f, 1.08f);
  ExpectAnswers(monitor, {{"housingGlowMap", Value::T("Housing Glow Frame")},
                          {"HousingGlowRegion", Value::V(-0.07f, -0.08f, 1.07f, 1.08f)}});
  ExpectAnswer(housingGlow, {"HousingGlowRegion", Value::V(-0.07f, -0.08f, 1.07f, 1.08f)});
  // The glow pass takes the housing's tuning of the picture, not its light
  // or the camera; the tube knows nothing of the housing's glow.
  for (const char* name : {"housingGlowMap", "MonitorColor", "camPos"}) {
    RecordingMapping m(name);
    // False means that neither the material nor anything behind it took the name. No deferred
    // informant is set here, so the refusal is the material's own.
    EXPECT_FALSE(housingGlow.SetParam(&m, gNullStr, nullptr)) << name;
  }
  ScreenMaterial screen;
  for (const char* name : {"housingGlowMap", "HousingGlowRegion"}) {
    RecordingMapping m(name);
    EXPECT_FALSE(screen.SetParam(&m, gNullStr, nullptr)) << name;
  }
}

// The glow's three ring values are the same defaults the screen answers, so the blurred frame is
// taken with the ring that the screen's tuning describes.
TEST_F(CRTMaterials, TheTubesGlowIsTakenWithTheScreensRingAndReadByTheScreenAlone) {
  TubeGlowMaterial glow;
  // The flag starts false, which makes "Composite Frame 1" the frame read until it is set.
  EXPECT_FALSE(glow.FrameParity);
  ExpectAnswers(glow, {{"Tuning_ReflBlur", Value::F(0.01f)},
                       {"Tuning_ReflBlurInnerAmt", Value::F(0.2f)},
                       {"Tuning_ReflBlurInnerDir", Value::F(0.0f)},
                       {"ScreenSize", Value::V(256, 240, 0, 0)},
                       {"PixelSharpness", Value::F(0.7f)}});
  // Changed after the material was built, so the next answer must come from the setting as it
  // stands now.
  settings.Set("CRT", "ReflBlur", 0.05f);
  ExpectAnswer(glow, {"Tuning_ReflBlur", Value::F(0.05f)});
  ScreenMaterial screen;
  ExpectAnswer(screen, {"glowFrameMap", Value::T("Glow Frame")});
  // The glow pass knows nothing of the tube's shape or light, the housing
  // nothing of the glow frame.
  MonitorMaterial monitor;
  for (const char* name : {"Tuning_Barrel", "Tuning_Overscan", "scanlinesMap", "glowFrameMap"}) {
    RecordingMapping m(name);
    EXPECT_FALSE(glow.SetParam(&m, gNullStr, nullptr)) << name;
  }
  RecordingMapping m("glowFrameMap");
  EXPECT_FALSE(monitor.SetParam(&m, gNullStr, nullptr));
}

// Persistence is the strength times the colour, component by component. The default of 0.6 gives
// 0.6, 0.57 and 0.54, so the default colour is 1, 0.95, 0.9 with a fourth component of 0.
TEST_F(CRTMaterials, TheCompositeSignalComesFromTheSettings) {
  CompositeMaterial composite;
  EXPECT_FALSE(composite.FrameParity);
  ExpectAnswers(composite, {{"curFrameMap", Value::T("NTSC Frame")},
                            {"NTSCHackTex", Value::T("NTSCHackTex")},
                            {"Tuning_Sharp", Value::F(0.33f)},
                            {"Tuning_Bleed", Value::F(0.5f)},
                            {"Tuning_NTSC", Value::F(0.26f)},
                            {"Tuning_Persistence", Value::V(0.6f, 0.57f, 0.54f, 0.0f)},
                            {"NTSCLerp", Value::F(0.5f)}});
  // A strength of 0 clears all four components, whatever the colour.
  settings.Set("CRT", "Pers", 0.0f);
  ExpectAnswer(composite, {"Tuning_Persistence", Value::V(0, 0, 0, 0)});
  settings.Set("CRT", "Pers", 0.5f);
  // 0.5 x (1, 0.5, 0.25, 1) = (0.5, 0.25, 0.125, 0.5). The fourth component is scaled like the
  // others and is not forced to 0.
  settings.Set("CRT", "PersColor", NVec4(1, 0.5f, 0.25f, 1));
  ExpectAnswer(composite, {"Tuning_Persistence", Value::V(0.5f, 0.25f, 0.125f, 0.5f)});
}

// With vsync the value starts at 1 for parity false and 0 for parity true, and the blend moves it
// towards 0.5: a blend of 0.4 gives 1 - 0.4 / 2 = 0.8 or 0.4 / 2 = 0.2. Without vsync the answer
// is 0.5 for either parity, even at a blend of 0.
TEST_F(CRTMaterials, TheNTSCPhaseBlendFollowsVSyncTheBlendAndTheParity) {
  CompositeMaterial composite;
  struct Case {
    bool vsync;
    float blend;
    bool parity;
    float expected;
  };
  const Case kCases[] = {
      {true, 1.0f, false, 0.5f},  {true, 1.0f, true, 0.5f},  {false, 1.0f, false, 0.5f},
      {true, 0.0f, false, 1.0f},  {true, 0.0f, true, 0.0f},  {false, 0.0f, false, 0.5f},
      {false, 0.0f, true, 0.5f},  {true, 0.4f, false, 0.8f}, {true, 0.4f, true, 0.2f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "vsync " << c.vsync << ", blend " << c.blend << ", parity " << c.parity);
    // All three inputs are set in every row, so no row depends on what the one before it left
    // behind.
    settings.Set("Video", "VSync", c.vsync);
    settings.Set("CRT", "NTSCBlend", c.blend);
    composite.FrameParity = c.parity;
    ExpectAnswer(composite, {"NTSCLerp", Value::F(c.expected)});
  }
}

TEST_F(CRTMaterials, TheNTSCSnapReadsTheFadedFrameThroughTheCube) {
  NTSCMaterial ntsc;
  // There is no game object in this fixture, so the material has no cube to hold. It still answers
  // with the texture's name, and GradingRes falls back to 32.
  EXPECT_EQ(ntsc.lutTexture, nullptr);
  ExpectAnswers(ntsc, {{"cleanFrameTexture", Value::T("Fade Frame")},
                       {"lutTexture", Value::T("NTSC_LUT_Texture")},
                       {"Tuning_Strength", Value::F(0.8f)},
                       {"GradingRes", Value::F(32.0f)}});
  settings.Set("CRT", "NTSCLUTBlend", 0.25f);
  ExpectAnswer(ntsc, {"Tuning_Strength", Value::F(0.25f)});
}

TEST_F(WithGame, TheNTSCMaterialTakesTheGamesCubeAndItsSize) {
  // A texture with no handle and no pixels behind it: only the pointer and the size are looked at.
  // The cast to void* picks the constructor that takes a handle.
  NTexture cube(static_cast<void*>(nullptr), NHashedString("NTSC_LUT_Texture"), nullptr);
  cube.width = 256;
  cube.height = 16;
  // Set before the material is made, because lutTexture is expected to be filled as soon as
  // construction ends.
  game().NTSCLUTTexture = &cube;
  NTSCMaterial ntsc;
  EXPECT_EQ(ntsc.lutTexture, &cube);
  // A strip of 256 x 16 holds 16 slices of 16 x 16, so the resolution is 16 and not the fallback
  // of 32.
  ExpectAnswer(ntsc, {"GradingRes", Value::F(16.0f)});
}

// The depth pair is the near distance and one over far minus near: 1 and 5000 give 1 / 4999.
TEST_F(CRTMaterials, WithoutACameraTheDepthParametersTakeTheRestingCamerasValues) {
  // Reported as handled and given values, so no shader keeps a stale one.
  CompositeMaterial composite;
  ScreenMaterial screen;
  MonitorMaterial monitor;
  NoCRTMaterial flat;
  for (NMaterial* m : {static_cast<NMaterial*>(&composite), static_cast<NMaterial*>(&screen),
                       static_cast<NMaterial*>(&monitor), static_cast<NMaterial*>(&flat)}) {
    ExpectAnswers(*m, {{"nearPlaneDepth", Value::F(1.0f)}, {"invNearFarPlaneDepth", Value::F(1.0f / 4999.0f)}});
  }
  for (NMaterial* m : {static_cast<NMaterial*>(&screen), static_cast<NMaterial*>(&monitor)})
    ExpectAnswer(*m, {"camPos", Value::V(-2.35f, 0, 0)});
  // The flat picture and the composite have no camPos of their own.
  RecordingMapping pos("camPos");
  // One mapping serves both checks, as a refusal leaves it unused.
  EXPECT_FALSE(composite.SetParam(&pos, gNullStr, nullptr));
  EXPECT_FALSE(flat.SetParam(&pos, gNullStr, nullptr));
}

TEST_F(WithGame, TheDepthParametersFollowTheEngineCamera) {
  // From here the materials must take their values from this camera: far minus near is 17.595754 -
  // 1 = 16.595754, in place of the resting 4999.
  game().camera = &camera;
  CompositeMaterial composite;
  ScreenMaterial screen;
  MonitorMaterial monitor;
  NoCRTMaterial flat;
  for (NMaterial* m : {static_cast<NMaterial*>(&composite), static_cast<NMaterial*>(&screen),
                       static_cast<NMaterial*>(&monitor), static_cast<NMaterial*>(&flat)}) {
    ExpectAnswers(*m, {{"nearPlaneDepth", Value::F(1.0f)}, {"invNearFarPlaneDepth", Value::F(1.0f / 16.595754f)}});
  }
  ExpectAnswer(screen, {"camPos", Value::V(-7.595754f, 0, 0)});
  // Moved after the monitor was built, so its answer shows that the position is read at each
  // request.
  camera.setPos(NVec3(-3, 1, 2));
  ExpectAnswer(monitor, {"camPos", Value::V(-3, 1, 2)});
  // The camera belongs to the fixture and the game only points to it, so the pointer is cleared
  // before the game object is torn down.
  game().camera = nullptr;
}

// A single brightness fills red, green and blue alike, which makes the housing a neutral grey; the
// fourth component stays 0.
TEST_F(CRTMaterials, TheMonitorColourIsTheBorderBrightness) {
  MonitorMaterial monitor;
  ExpectAnswer(monitor, {"MonitorColor", Value::V(0.06f, 0.06f, 0.06f, 0)});
  settings.Set("Lighting", "BorderBrightness", 0.5f);
  ExpectAnswer(monitor, {"MonitorColor", Value::V(0.5f, 0.5f, 0.5f, 0)});
  // Only the monitor has it.
  ScreenMaterial screen;
  RecordingMapping m("MonitorColor");
  EXPECT_FALSE(screen.SetParam(&m, gNullStr, nullptr));
}

TEST_F(CRTMaterials, NamesAMaterialDoesNotKnowGoDownTheInformantChain) {
  NTSCMaterial ntsc;
  CompositeMaterial composite;
  ScreenMaterial screen;
  MonitorMaterial monitor;
  NoCRTMaterial flat;
  Behind behind;
  for (NMaterial* m : {static_cast<NMaterial*>(&ntsc), static_cast<NMaterial*>(&composite),
                       static_cast<NMaterial*>(&screen), static_cast<NMaterial*>(&monitor),
                       static_cast<NMaterial*>(&flat)}) {
    RecordingMapping unknown("FromBehind");
    EXPECT_FALSE(m->SetParam(&unknown, gNullStr, nullptr));
    // A refusal must leave the mapping untouched. Returning false after writing a value would hide
    // the error, so the count of sets is checked as well.
    EXPECT_EQ(unknown.sets, 0);
    m->SetDeferredSPI(&behind);
    // The same mapping, now answered by the object behind the material. The value 42 shows that
    // the answer came from there.
    EXPECT_TRUE(m->SetParam(&unknown, gNullStr, nullptr));
    EXPECT_FLOAT_EQ(unknown.floatValue, 42.0f);
    // Behind is declared after the materials and so is destroyed before them. Clearing the link
    // keeps them from pointing to a dead object.
    m->SetDeferredSPI(nullptr);
  }
}

// ComputeFit is static and works from its two aspects alone, so this test needs neither a fixture
// nor settings.
TEST(NoCRTFit, ThePictureIsCentredWithBarsOnTheRelativelyLongerSide) {
  struct Case {
    const char* name;
    float A, p;
    NVec4 scale, offset;
  };
  // The picture's aspect is its pixel count ratio times the pixel aspect: 1.0666667 x 1.142857 =
  // 1.2190476.
  const float p = (256.0f / 240.0f) * 1.142857f;
  // A wider screen scales x by A / p and a narrower one scales y by p / A, with (1 - scale) / 2 as
  // offset. For 16:9 that is 1.7777778 / 1.2190476 = 1.4583333 and -0.2291667, so x runs from
  // -0.2291667 to 1.2291667 and what lies outside 0..1 is bar. For 4:5, y gets 1.5238095 and
  // -0.2619048. An aspect of 0 cannot be divided by and yields the unscaled picture.
  const Case kCases[] = {
      {"16:9, PAR 8/7", 16.0f / 9.0f, p, {1.4583333f, 1, 0, 0}, {-0.2291667f, 0, 0, 0}},
      {"equal aspects", p, p, {1, 1, 0, 0}, {0, 0, 0, 0}},
      {"5:4, PAR 1", 1.25f, 256.0f / 240.0f, {1.171875f, 1, 0, 0}, {-0.0859375f, 0, 0, 0}},
      {"4:5, PAR 8/7", 0.8f, p, {1, 1.5238095f, 0, 0}, {0, -0.2619048f, 0, 0}},
      {"unknown screen", 0.0f, p, {1, 1, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NVec4 scale, offset;
    NoCRTMaterial::ComputeFit(c.A, c.p, scale, offset);
    EXPECT_NEAR(scale.x, c.scale.x, 1e-5f);
    EXPECT_NEAR(scale.y, c.scale.y, 1e-5f);
    EXPECT_NEAR(offset.x, c.offset.x, 1e-5f);
    EXPECT_NEAR(offset.y, c.offset.y, 1e-5f);
    EXPECT_EQ(scale.z, 0.0f);
    EXPECT_EQ(offset.w, 0.0f);
  }
}

TEST_F(WithGame, TheFlatPictureFitsTheGamesScreenAtThePixelAspect) {
  NoCRTMaterial flat;
  // Set by hand after the fixture's OnSetScreenRes, so the expected numbers do not depend on the
  // size of any window.
  game().screenAspect = 16.0f / 9.0f;
  ExpectAnswers(flat, {{"compFrameMap", Value::T("Fade Frame")},
                       {"overscan", Value::F(1.0f / 0.98f)},
                       {"UVScalar", Value::V(1.4583333f, 1)},
                       {"UVOffset", Value::V(-0.2291667f, 0)}});
  game().screenAspect = 1.25f;
  settings.Set("CRT", "PixelAspectRatio", 1.0f);
  ExpectAnswer(flat, {"UVScalar", Value::V(1.171875f, 1)});
  // Out of the slider's range, as typed at the console: held to 0.5..2 and 0.8..2.
  settings.Set("CRT", "PixelAspectRatio", 0.0f);
  // The pixel aspect of 0 is held to 0.5, so the picture's aspect is 1.0666667 x 0.5 = 0.5333333
  // and the scale is 1.25 / 0.5333333 = 2.34375.
  ExpectAnswer(flat, {"UVScalar", Value::V(1.25f / (256.0f / 240.0f * 0.5f), 1)});
  settings.Set("CRT", "Overscan", 0.0f);
  ExpectAnswer(flat, {"overscan", Value::F(1.25f)});
}

TEST_F(CRTMaterials, TheFlatPictureIsPointSampledAtFullSharpnessOrInHighPerformanceMode) {
  // Must come before the material is made: its effect and default technique are already expected
  // once construction ends.
  UseDataFolder();
  struct Case {
    float sharpness;
    bool highPerf;
    const char* technique;
  };
  // Point sampling starts at a sharpness of 1, so 0.98 keeps the filtered technique and 2 does
  // not. High performance mode selects point sampling at 0.98 as well.
  const Case kCases[] = {
      {0.3f, false, "NoCRT"},           {1.0f, false, "NoCRTPointSample"}, {1.0f, true, "NoCRTPointSample"},
      {0.98f, true, "NoCRTPointSample"}, {0.98f, false, "NoCRT"},           {2.0f, false, "NoCRTPointSample"},
  };
  NoCRTMaterial flat;
  ASSERT_NE(flat.effect, nullptr);
  ASSERT_NE(flat.defaultTechnique, nullptr);
  EXPECT_EQ(flat.defaultTechnique->name, NHashedString("NoCRT"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "sharpness " << c.sharpness << ", high performance " << c.highPerf);
    settings.Set("CRT", "PixelSharpness", c.sharpness);
    settings.Set(nullptr, "HighPerfMode", c.highPerf);
    // The choice is made here and then kept; GetTechniqueForPass only returns it.
    flat.UpdateTechnique();
    ASSERT_NE(flat.GetTechniqueForPass(gNullStr), nullptr);
    EXPECT_EQ(flat.GetTechniqueForPass(gNullStr)->name, NHashedString(c.technique));
  }
  // The setting alone does nothing until the game asks again.
  settings.Set("CRT", "PixelSharpness", 0.3f);
  EXPECT_EQ(flat.GetTechniqueForPass(gNullStr)->name, NHashedString("NoCRTPointSample"));
}

TEST_F(CRTMaterials, WithoutItsEffectTheFlatPictureHasNoTechnique) {
  // No data folder: the effect has no techniques to choose from.
  NoCRTMaterial flat;
  EXPECT_EQ(flat.GetTechniqueForPass(gNullStr), nullptr);
  settings.Set("CRT", "PixelSharpness", 1.0f);
  // Full sharpness asks for the point-sampled technique, which an effect without techniques cannot
  // give. The result must be null and not a leftover choice.
  flat.UpdateTechnique();
  EXPECT_EQ(flat.GetTechniqueForPass(gNullStr), nullptr);
  // The harder case: with no effect object at all, UpdateTechnique must cope with the null pointer
  // and still leave no technique.
  flat.effect = nullptr;
  flat.UpdateTechnique();
  EXPECT_EQ(flat.GetTechniqueForPass(gNullStr), nullptr);
}

// Compares in both directions. The names a state file declares must equal the list written here,
// so an added or dropped uniform fails, and the material must then answer each of those names. A
// new shader parameter therefore needs its entry in this table as well as its answer in the
// material.
TEST_F(CRTMaterials, EachEffectDeclaresExactlyTheParametersItsMaterialAnswers) {
  UseDataFolder();
  NTSCMaterial ntsc;
  CompositeMaterial composite;
  ScreenMaterial screen;
  // One class serves both halves of the tube's terms; the part given here decides which parameters
  // it answers.
  TubeTermsMaterial termsMask(TubeTermsMaterial::Part::Mask);
  TubeTermsMaterial termsLight(TubeTermsMaterial::Part::Light);
  MonitorMaterial monitor;
  TubeGlowMaterial glow;
  HousingGlowMaterial housingGlow;
  NoCRTMaterial flat;
  CameraEffectsMaterial cameraEffects;
  DownsampleMaterial downsample;
  UpsampleMaterial upsample;
  VorlikPreHUDPassMaterial preHUD[5] = {VorlikPreHUDPassMaterial(0), VorlikPreHUDPassMaterial(1),
                                        VorlikPreHUDPassMaterial(2), VorlikPreHUDPassMaterial(3),
                                        VorlikPreHUDPassMaterial(4)};
  const std::vector<std::string> kShared = {"ScreenSize", "RcpScreenSize", "PixelSharpness"};
  const std::vector<std::string> kCRT = {
      "compFrameMap", "scanlinesMap", "CRTMask_Scale", "CRTMask_Offset", "Tuning_Overscan", "Tuning_Dimming",
      "Tuning_Satur", "Tuning_ReflScalar", "Tuning_ReflBlur", "Tuning_ReflBlurInnerAmt", "Tuning_ReflBlurInnerDir",
      "Tuning_Barrel", "Tuning_Scanline_Brightness", "Tuning_Scanline_Opacity", "Tuning_Diff_Brightness",
      "Tuning_Spec_Brightness", "Tuning_Spec_Power", "Tuning_Fres_Brightness", "Tuning_LightPos", "UVScalar",
      "UVOffset"};
  const std::vector<std::string> kCamera = {"nearPlaneDepth", "invNearFarPlaneDepth", "camPos"};
  // Merges the groups into a set, so the order of the names does not matter and a name found in
  // two groups counts once.
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::set<std::string> all;
    for (const auto& part : parts) all.insert(part.begin(), part.end());
    return all;
  };
  const std::vector<std::string> kPreHUD = {"PreHUDPassBackbuffer", "UpsampledBuffer", "BloomScalar",
                                            "BloomPower",           "FadeOut",         "PauseOpacity",
                                            "SceneTexels",          "BloomTexels"};
  const std::vector<std::string> kFXAA = {"rcpFrame", "bUseFXAA"};
  const std::vector<std::string> kFlat = {"compFrameMap", "overscan", "UVScalar", "UVOffset", "nearPlaneDepth",
                                          "invNearFarPlaneDepth"};
  struct Case {
    const char* stateFile;
    NMaterial* material;
    std::set<std::string> answered;
  };
  // A material can stand in several rows, one for each technique. ScreenDirect declares the mask,
  // light and camera parameters itself. Screen reads tubeTermsMaskMap and tubeTermsLightMap
  // instead, and those parameters move to the two tubeterms files. The screen material thus
  // answers more names than its Screen file declares, which is why the list belongs to the file
  // and not to the material.
  const Case kCases[] = {
      {"ntsc_NTSC_P0_State.ini", &ntsc, {"cleanFrameTexture", "lutTexture", "Tuning_Strength", "GradingRes"}},
      {"composite_Composite_P0_State.ini",
       &composite,
       {"curFrameMap", "prevFrameMap", "NTSCHackTex", "nearPlaneDepth", "invNearFarPlaneDepth",
        "Tuning_Sharp", "Tuning_Persistence", "Tuning_Bleed", "Tuning_NTSC", "NTSCLerp"}},
      {"screen_ScreenDirect_P0_State.ini", &screen, join({kShared, kCRT, kCamera, {"glowFrameMap"}})},
      {"screen_Screen_P0_State.ini", &screen,
       join({kShared,
             {"compFrameMap", "glowFrameMap", "tubeTermsMaskMap", "tubeTermsLightMap", "TermsTexel",
              "Tuning_Overscan", "Tuning_Dimming", "Tuning_Satur", "Tuning_ReflScalar", "Tuning_ReflBlur",
              "Tuning_Barrel", "Tuning_Scanline_Brightness", "Tuning_Scanline_Opacity", "UVScalar",
              "UVOffset"}})},
      {"tubeterms_TubeTermsMask_P0_State.ini",
       &termsMask,
       {"scanlinesMap", "CRTMask_Scale", "CRTMask_Offset", "Tuning_Overscan", "Tuning_Barrel", "UVScalar",
        "UVOffset"}},
      {"tubeterms_TubeTermsLight_P0_State.ini", &termsLight,
       join({kCamera,
             {"Tuning_Diff_Brightness", "Tuning_Spec_Brightness", "Tuning_Spec_Power",
              "Tuning_Fres_Brightness", "Tuning_LightPos"}})},
      {"glow_Glow_P0_State.ini", &glow,
       join({kShared,
             {"compFrameMap", "Tuning_ReflBlur", "Tuning_ReflBlurInnerAmt", "Tuning_ReflBlurInnerDir"}})},
      {"glow_GlowOneRing_P0_State.ini", &glow,
       join({kShared,
             {"compFrameMap", "Tuning_ReflBlur", "Tuning_ReflBlurInnerAmt", "Tuning_ReflBlurInnerDir"}})},
      {"monitor_MonitorTech_P0_State.ini", &monitor,
       join({kShared, kCRT, kCamera, {"MonitorColor", "housingGlowMap", "HousingGlowRegion"}})},
      {"housingglow_HousingGlow_P0_State.ini", &housingGlow, join({kShared, kCRT, {"HousingGlowRegion"}})},
      {"nocrt_NoCRT_P0_State.ini", &flat, join({kShared, kFlat})},
      {"nocrt_NoCRTPointSample_P0_State.ini", &flat, join({kShared, kFlat})},
      {"cameffects_CameraEffects_P0_State.ini",
       &cameraEffects,
       {"PreHUDBuffer",     "FilmGrainTexture", "FilmGrainScalar",  "FilmGrainOffset",  "FilmGrainIntensity",
        "VeskCoordScalar1", "VeskCoordScalar2", "VeskCoordScalar3", "VeskCoordScalar4", "VeskCoordScalar5",
        "VeskCoordScalar6", "VeskCoordScalar7", "VeskColorScalar1", "VeskColorScalar2", "VeskColorScalar3",
        "VeskColorScalar4", "VeskColorScalar5", "VeskColorScalar6", "VeskColorScalar7", "RcpVeskColorSum",
        "BloomScale",       "PauseOpacity",     "ScreenTexels"}},
      {"post_Low_PostProcessDownsample_P0_State.ini",
       &downsample,
       {"PreHUDBuffer", "BloomScale", "PauseOpacity", "SceneTexels", "FrameSize"}},
      {"post_Low_PostProcessUpsample_P0_State.ini",
       &upsample,
       {"DownsampleBuffer", "DownsampleBufferSampleRegion", "DownsampleOffset", "RcpScreenSize", "BloomScale",
        "PauseOpacity", "ScreenTexels"}},
      // Every level is sent rcpFrame and bUseFXAA; the plain copy ignores them.
      {"Vorlik_FXAA_None_PreHUDPassTechnique_P0_State.ini", &preHUD[0], join({kPreHUD, kFXAA})},
      {"Vorlik_FXAA_Low_PreHUDPassTechnique_P0_State.ini", &preHUD[1], join({kPreHUD, kFXAA})},
      {"Vorlik_FXAA_Medium_PreHUDPassTechnique_P0_State.ini", &preHUD[2], join({kPreHUD, kFXAA})},
      {"Vorlik_FXAA_High_PreHUDPassTechnique_P0_State.ini", &preHUD[3], join({kPreHUD, kFXAA})},
      {"Vorlik_FXAA_Ultra_PreHUDPassTechnique_P0_State.ini", &preHUD[4], join({kPreHUD, kFXAA})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stateFile);
    NINIFile state;
    state.LoadINIFile(c.stateFile, false, true, true);
    const NUtilMap<NString, NHashedString>* uniforms = state.Sections(NHashedString("Uniforms", true));
    // A file that was not found or has no such section stops the test here and does not pass for
    // an effect without parameters.
    ASSERT_NE(uniforms, nullptr);
    std::set<std::string> declared;
    for (const auto& entry : *uniforms) {
      // An entry may have no text, and a std::string must not be built from a null pointer.
      const std::string value = entry.value.text ? entry.value.text : "";
      // The entity's matrices are the renderable's, not the material's.
      if (value.find("renderable") != std::string::npos) continue;
      declared.insert(entry.key.getString());
    }
    // Checked before the answers, so a mismatch prints both sets and shows which name is extra or
    // absent.
    EXPECT_EQ(declared, c.answered);
    for (const std::string& name : declared) {
      RecordingMapping m(name.c_str());
      // No informant is set behind the material, so a true here has to come from the material
      // itself.
      EXPECT_TRUE(c.material->SetParam(&m, gNullStr, nullptr)) << name;
    }
  }
}

// The reference card's image callback: the swatch picture "ntsc.pal" takes
// the card's place only when it reads as a whole BMP.
TEST_F(CRTMaterials, TheNTSCPalettePictureReplacesTheReferenceCardOnlyWhenItReads) {
  // A white card of 2 x 2 pixels, unlike the picture in both size and colour, so either one shows
  // whether it was replaced.
  const auto card = [] {
    NImage image;
    image.init(2, 2, 3, -1);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) image.setPixel(x, y, NColor8(255, 255, 255, 255));
    return image;
  };
  UseDataFolder();
  NImage image = card();
  CRTRefMaterial::LoadNTSCPalette(image);
  // Asserted and not just expected, because the pixels read below lie far outside a 2 x 2 card.
  ASSERT_EQ(image.width, 256);
  ASSERT_EQ(image.height, 240);
  // Swatches of 18 x 60 pixels from x = 2, row 0 of the master palette on
  // top: its greys are 84, then 140 in row 1.
  const NColor8 first = image.getPixel(10, 10), below = image.getPixel(10, 70), edge = image.getPixel(0, 10);
  EXPECT_EQ(first.r, 84);
  EXPECT_EQ(first.b, 84);
  EXPECT_EQ(below.g, 140);
  EXPECT_EQ(edge.r, 0);

  // Cut short, or not there at all: the card stays as it was.
  const trov_test::Bytes whole = trov_test::ReadFileBytes(trov_test::RuntimePath("ntsc.pal"));
  // Makes sure that keeping 200 bytes really cuts the file short.
  ASSERT_GT(whole.size(), 200u);
  trov_test::TempUserFolder folder;
  ASSERT_TRUE(
      trov_test::WriteFileBytes(folder.root() + "/ntsc.pal", trov_test::Bytes(whole.begin(), whole.begin() + 200)));
  for (bool present : {true, false}) {
    SCOPED_TRACE(present ? "cut" : "missing");
    // Drops the sources added so far. Without this the whole picture in the data folder would
    // still be found, and in the second round the cut one from the first.
    NStreamMgr::DestroyInstance();
    if (present) NStreamMgr::GetInstance()->AddSourceFolder((folder.root() + "/").c_str());
    // A fresh card each round, so a change made in one cannot carry over to the next.
    NImage kept = card();
    CRTRefMaterial::LoadNTSCPalette(kept);
    ASSERT_EQ(kept.width, 2);
    ASSERT_EQ(kept.height, 2);
    // The last pixel is still white, so a failed read has left the contents alone as well as the
    // size.
    EXPECT_EQ(kept.getPixel(1, 1).g, 255);
  }
}

/*
 * Checks how text in the configuration turns into engine state. The fixture replaces the service
 * hooks with recorders that write to one global record, installs its own game as the core
 * instance, and registers the settings last. A test then sets a variable through NConfigFile,
 * which runs that variable's callback, and looks for the effect in the record, in the game's
 * fields or in the variable read back. The service hooks, the core instance and the configuration
 * are process-wide, so they are put back after each fixture test. Two plain tests call the window
 * size and colour-blind helpers directly.
 */
#include "engine/app/NEngineSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NVideoModes.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/support/TempUserFolder.h"

namespace {

// What the hooks were last told. The floats start at -1, a value none of the tests expects from
// these hooks, so a hook that never ran cannot pass for one that delivered 0.
struct Recorded {
  float master = -1;
  float mouse = -1;
  float recorderDelta = -1;
  std::vector<std::string> groups;
  std::vector<std::string> glyphs;
  int pipelineChanges = 0;
};
// Global because the hooks are lambdas without captures and have no other way to reach it. SetUp
// assigns a fresh record, so nothing carries over from one test to the next.
Recorded gRec;

class SettingsGame : public NBaseGame {
 public:
  // Counts the calls instead of rebuilding anything; a test compares the count before and after
  // its change.
  void OnRenderPipelineChanged() override { ++gRec.pipelineChanges; }
};

// Building a std::string from a null pointer is undefined, so a name without a string becomes
// empty text.
std::string Text(NHashedString h) { return h.getString() ? h.getString() : ""; }

class SettingsTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Clears what an earlier test may have left in the process-wide services and the configuration
    // singleton before new hooks go in; resetting after the assignments below would throw the
    // recorders away.
    NAppServices::Reset();
    NSettingsServices::Reset();
    NVideoServices::Reset();
    NConfigFile::DestroyInstance();
    gRec = Recorded();
    previous = NCore::Instance;
    NCore::Instance = &game;
    NSettingsServices::SetMasterVolume = [](float v) { gRec.master = v; };
    // Name and volume are joined into one entry, for example "name=0.250000", since std::to_string
    // prints six decimals. Expected values must be built with std::to_string as well to match.
    NSettingsServices::SetSoundGroupVolume = [](NHashedString name, float v) {
      gRec.groups.push_back(Text(name) + "=" + std::to_string(v));
      return true;
    };
    NSettingsServices::SetMouseMultiplier = [](float m) { gRec.mouse = m; };
    NSettingsServices::SetRecorderFixedDelta = [](float d) { gRec.recorderDelta = d; };
    NSettingsServices::SetGlyphOverride = [](NHashedString n, NHashedString r) {
      gRec.glyphs.push_back(Text(n) + "->" + Text(r));
    };
    NSettingsServices::ClearGlyphOverride = [](NHashedString n) {
      gRec.glyphs.push_back(Text(n) + " cleared");
    };
    // Comes after the hooks and the core instance are in place, so that a callback run during
    // registration meets the recorders and this game.
    app_test::RegisterSettings(game);
  }
  void TearDown() override {
    // The game is a member of the fixture and is destroyed soon after this, so the global pointer
    // has to stop referring to it first.
    NCore::Instance = previous;
    NAppServices::Reset();
    NSettingsServices::Reset();
    NVideoServices::Reset();
    NConfigFile::DestroyInstance();
  }

  // A null section means the root section, whose name is gNullStr. The assertion leaves just this
  // helper when it fails: the calling test goes on, and its later checks will probably fail too.
  // The variable's name in the message tells which set was refused.
  void Set(const char* section, const char* name, const char* text) {
    ASSERT_TRUE(NConfigFile::GetInstance()->SetVariableValue(section ? NHashedString(section) : gNullStr,
                                                             NHashedString(name), text))
        << name;
  }
  float GetF(const char* section, const char* name) {
    return NConfigFile::GetInstance()->GetVariableValue_Float(section ? NHashedString(section) : gNullStr,
                                                              NHashedString(name));
  }
  // Unlike GetF, this one does not map a null section to the root, so callers must name a section.
  int GetI(const char* section, const char* name) {
    return NConfigFile::GetInstance()->GetVariableValue_Int(NHashedString(section), NHashedString(name));
  }

  trov_test::TempUserFolder folder;
  SettingsGame game;
  NCore* previous = nullptr;
};

using app_test::ReadFile;

}  // namespace

TEST(WindowedDefaultSize, FirstSizeStrictlyInsideTheDesktop) {
  struct Case {
    int dw, dh, w, h;
  };
  // Both sides of the chosen size must be smaller than the desktop's; equal does not count. A
  // 1024x768 desktop therefore gets 800x600, and so does 1025x768, where the width would fit but
  // the height of 768 is equal. When nothing fits, as for -1x-1, the answer is still the smallest
  // size, 320x240.
  const Case kCases[] = {{1920, 1080, 1024, 768}, {1024, 768, 800, 600}, {800, 600, 640, 480},
                         {640, 480, 320, 240},    {1025, 768, 800, 600}, {-1, -1, 320, 240}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.dw) + "x" + std::to_string(c.dh));
    const NSize s = WindowedDefaultSize(c.dw, c.dh);
    EXPECT_EQ(s.width, c.w);
    EXPECT_EQ(s.height, c.h);
  }
}

TEST_F(SettingsTest, FirstRunWritesTheDefaultsInOrder) {
  // As start-up does: logging off, then the file, which is missing.
  NConfigFile* c = NConfigFile::GetInstance();
  c->Access(gNullStr, NHashedString("DoLogging")) = false;
  const std::string path = folder.root() + "/Config.ini";
  // Loading a path that does not exist creates the file from the registered defaults, which is
  // what the rest of the test reads back.
  c->LoadConfigFile(path.c_str());

  // The order is part of the check: root variables first and without a header, then each section
  // after an empty line. Floats carry six decimals. The windowed size of 1024x768 is what
  // WindowedDefaultSize gives for a 1920x1080 desktop, the fullscreen size listed here.
  const char* const kLines[] = {"Language: ",
                                "QuickStart: false",
                                "StartInConsole: false",
                                "ShowInitWarnings: true",
                                "FixedEngineFPS: 0.000000",
                                "FixedGameFPS: 0.000000",
                                "MinGameFPS: 10.000000",
                                "RecGameFPS: 60.000000",
                                "FOV: 75.000000",
                                "ShowFPS: false",
                                "DemoMode: false",
                                "DemoModeHLD: 2",
                                "DeadlockCheckTime: 10.000000",
                                "DevMode: false",
                                "DoLogging: false",
                                "OpaqueDialogBoxes: false",
                                "HighPerfMode: false",
                                "",
                                "[Video]",
                                "WidthWindowed: 1024",
                                "HeightWindowed: 768",
                                "WidthFullscreen: 1920",
                                "HeightFullscreen: 1080",
                                "Fullscreen: true",
                                "FullscreenWindowed: true",
                                "FullscreenWindowedStretch: true",
                                "FXAA: 0",
                                "VSync: true",
                                "DelayPresentation: false",
                                "Brightness: 0.000000",
                                "Tate: 0",
                                "FixedAspectRatio: 0.000000",
                                "PixelSize: 1.000000",
                                "BackgroundColor: 0.000000, 0.000000, 0.000000, 1.000000",
                                "",
                                "[Audio]",
                                "MasterVolume: 0.700000",
                                "MusicVolume: 0.300000",
                                "SoundVolume: 0.700000",
                                "Mute: false",
                                "StreamLength: 0.500000",
                                "StreamUpdatePercent: 0.250000",
                                "StreamWriteDelay: 0.050000",
                                "MuteWhenUnfocused: false",
                                "MultiSynthExclusiveChannels: false",
                                "",
                                "[Input]",
                                "MouseScalar: 0.000000",
                                "LockCursor: false",
                                "Controller: ",
                                "UsePreferredController: true",
                                "GlyphSet: ",
                                "ShowDeviceGUIDs: false",
                                "",
                                "[Accessibility]",
                                "ColorBlindType: 0",
                                "ColorBlindCorrection: 0.000000",
                                "ColorBlindSimulation: 0.000000"};
  std::string expected;
  // Each line ends in CR LF, the empty separators and the last line included.
  for (const char* line : kLines) expected += std::string(line) + "\r\n";
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_EQ(c->GetNumSections(), 5);
  int variables = 0;
  // The root counts as a section, which makes five with the four named ones. The sum is 17 + 15 +
  // 9 + 6 + 3 = 50, so a newly registered variable changes this number as well as the list above.
  for (int i = 0; i < c->GetNumSections(); ++i) variables += c->GetNumVariables(c->GetSectionName(i));
  EXPECT_EQ(variables, 50);
}

TEST_F(SettingsTest, SlidersCarryTheirRanges) {
  struct Case {
    const char* section;
    const char* name;
    float step, minimum, maximum, def;
  };
  // "FOV" (the root section) is the widget test menu's slider.
  const Case kCases[] = {{nullptr, "FOV", 5, 30, 120, 75},
                         {"Video", "Brightness", 0.05f, -1, 1, 0},
                         {"Audio", "MasterVolume", 0.05f, 0, 1, 0.7f},
                         {"Audio", "MusicVolume", 0.05f, 0, 1, 0.3f},
                         {"Audio", "SoundVolume", 0.05f, 0, 1, 0.7f},
                         {"Input", "MouseScalar", 0.25f, -5, 5, 0},
                         {"Accessibility", "ColorBlindCorrection", 0.05f, 0, 1, 0},
                         {"Accessibility", "ColorBlindSimulation", 0.05f, 0, 1, 0}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    float step, minimum, maximum, def, value;
    // Fills its five float arguments by reference. The current value has to be received too, but
    // the table compares just the step, the limits and the default.
    NConfigFile::GetInstance()->GetInstrumented(k.section ? NHashedString(k.section) : gNullStr,
                                                NHashedString(k.name), step, minimum, maximum, def, value);
    EXPECT_FLOAT_EQ(step, k.step);
    EXPECT_FLOAT_EQ(minimum, k.minimum);
    EXPECT_FLOAT_EQ(maximum, k.maximum);
    EXPECT_FLOAT_EQ(def, k.def);
  }
}

TEST_F(SettingsTest, CallbacksApplyTheirArithmetic) {
  struct Case {
    const char* section;  // null: root
    const char* name;
    const char* text;
    // A plain function pointer, which lambdas without captures convert to. That is why the fixture
    // is passed in as an argument instead of being captured.
    float (*observed)(SettingsTest&);
    float expected;
  };
  // From 0 up the multiplier is 1 + s, so 2 gives 3; below 0 it is 1 / (1 - s), so -1 gives 1/2
  // and -5 gives 1/6. The two halves meet at 1 and mirror each other.
  auto multiplier = [](SettingsTest&) { return gRec.mouse; };
  // The factor is 2 to the power of minus the setting: 0.5 gives 0.7071, 1 gives 0.5 and -1 gives
  // 2.
  auto brightness = [](SettingsTest& t) { return t.game.brightnessFactor; };
  // Read back from the configuration, because the callback stores the wrapped type in the variable
  // itself: 7 becomes 2 and -1 becomes 4.
  auto colorBlind = [](SettingsTest& t) { return float(t.GetI("Accessibility", "ColorBlindType")); };
  // Out-of-range values fall back to 0 here instead of wrapping: 5 gives 0, where a remainder by 4
  // would give 1.
  auto tate = [](SettingsTest& t) { return float(t.GetI("Video", "Tate")); };
  // Anything below 1 is stored as 1. The "nan" row matters because a NaN compares false with every
  // number, so a bare "less than 1" test would let it through.
  auto pixel = [](SettingsTest& t) { return t.GetF("Video", "PixelSize"); };
  // Rates become seconds per step, 60 giving 1/60. A rate of 0, or a negative one as in the engine
  // row, gives a step of 0 instead of a division by zero.
  auto gameStep = [](SettingsTest& t) { return t.game.fixedGameDelta; };
  auto engineStep = [](SettingsTest& t) { return t.game.fixedEngineDelta; };
  // The lowest rate sets the longest step: at least 10 frames per second means at most 0.1
  // seconds.
  auto maxStep = [](SettingsTest& t) { return t.game.maxGameDelta; };
  auto recStep = [](SettingsTest& t) { return t.game.recordingDelta; };
  // The recording rate has two effects, the game's own field and this hook, so it is observed in
  // both places.
  auto recorder = [](SettingsTest&) { return gRec.recorderDelta; };
  const Case kCases[] = {
      {"Input", "MouseScalar", "-1", multiplier, 0.5f},
      {"Input", "MouseScalar", "0", multiplier, 1.0f},
      {"Input", "MouseScalar", "2", multiplier, 3.0f},
      {"Input", "MouseScalar", "-5", multiplier, 1.0f / 6.0f},
      {"Input", "MouseScalar", "5", multiplier, 6.0f},
      {"Video", "Brightness", "0.5", brightness, 0.70710678f},
      {"Video", "Brightness", "1", brightness, 0.5f},
      {"Video", "Brightness", "-1", brightness, 2.0f},
      {"Video", "Brightness", "0", brightness, 1.0f},
      {"Accessibility", "ColorBlindType", "7", colorBlind, 2},
      {"Accessibility", "ColorBlindType", "-1", colorBlind, 4},
      {"Accessibility", "ColorBlindType", "5", colorBlind, 0},
      {"Accessibility", "ColorBlindType", "3", colorBlind, 3},
      // A file value this size once took one nested call per step of 5.
      {"Accessibility", "ColorBlindType", "2000000001", colorBlind, 1},
      {"Accessibility", "ColorBlindType", "-2147483648", colorBlind, 2},
      {"Video", "Tate", "5", tate, 0},
      {"Video", "Tate", "3", tate, 3},
      {"Video", "Tate", "-1", tate, 0},
      {"Video", "PixelSize", "0.5", pixel, 1.0f},
      {"Video", "PixelSize", "0", pixel, 1.0f},
      {"Video", "PixelSize", "-3", pixel, 1.0f},
      {"Video", "PixelSize", "nan", pixel, 1.0f},
      {"Video", "PixelSize", "2.5", pixel, 2.5f},
      {nullptr, "FixedGameFPS", "60", gameStep, 1.0f / 60.0f},
      {nullptr, "FixedGameFPS", "0", gameStep, 0.0f},
      {nullptr, "FixedEngineFPS", "-5", engineStep, 0.0f},
      {nullptr, "FixedEngineFPS", "30", engineStep, 1.0f / 30.0f},
      {nullptr, "MinGameFPS", "10", maxStep, 0.1f},
      {nullptr, "MinGameFPS", "0", maxStep, 0.0f},
      {nullptr, "RecGameFPS", "30", recStep, 1.0f / 30.0f},
      {nullptr, "RecGameFPS", "50", recorder, 1.0f / 50.0f},
  };
  // The rows share one fixture and run in order, so a row that expects a neutral result, such as
  // "FixedGameFPS" 0 after 60, also shows that the earlier value was replaced.
  for (const Case& k : kCases) {
    SCOPED_TRACE(std::string(k.name) + " " + k.text);
    Set(k.section, k.name, k.text);
    EXPECT_NEAR(k.observed(*this), k.expected, 1e-6f);
  }
}

TEST_F(SettingsTest, MuteSilencesTheMasterWithoutChangingTheSetting) {
  Set("Audio", "MasterVolume", "0.6");
  EXPECT_FLOAT_EQ(gRec.master, 0.6f);
  Set("Audio", "Mute", "on");
  // Muting sends 0 to the hook but leaves the variable at 0.6, which is where unmuting gets the
  // volume to restore.
  EXPECT_FLOAT_EQ(gRec.master, 0.0f);
  EXPECT_FLOAT_EQ(GetF("Audio", "MasterVolume"), 0.6f);
  Set("Audio", "Mute", "off");
  EXPECT_FLOAT_EQ(gRec.master, 0.6f);

  // The two groups take the effect and music volumes.
  gRec.groups.clear();
  // Setting one volume sends both groups again, effects first. The music group gets 0.3, its
  // default, since nothing here changed it.
  Set("Audio", "SoundVolume", "0.25");
  ASSERT_EQ(gRec.groups.size(), 2u);
  EXPECT_EQ(gRec.groups[0], Text(game.GetAudioGroupSFX()) + "=" + std::to_string(0.25f));
  EXPECT_EQ(gRec.groups[1], Text(game.GetAudioGroupBGM()) + "=" + std::to_string(0.3f));
}

TEST_F(SettingsTest, SoundGroupsAreMadeThenGivenTheirVolumes) {
  // Static so that the lambda can use it without a capture; cleared because it would outlive a
  // repeated run of the test.
  static std::vector<std::string> made;
  made.clear();
  NSettingsServices::CreateSoundGroup = [](NHashedString name) { made.push_back(Text(name)); };
  gRec.groups.clear();
  game.CreateSoundGroups();
  EXPECT_EQ(made, (std::vector<std::string>{Text(game.GetAudioGroupSFX()), Text(game.GetAudioGroupBGM())}));
  EXPECT_EQ(gRec.groups.size(), 2u);
}

TEST_F(SettingsTest, GlyphSetOverridesTheThreeFamiliesOrClearsThem) {
  gRec.glyphs.clear();
  Set("Input", "GlyphSet", "ps");
  // One value redirects three families, and "ps" is mapped even to itself. An empty value clears
  // the same three in the same order.
  EXPECT_EQ(gRec.glyphs, (std::vector<std::string>{"xbox->ps", "gen->ps", "ps->ps"}));
  gRec.glyphs.clear();
  Set("Input", "GlyphSet", "");
  EXPECT_EQ(gRec.glyphs, (std::vector<std::string>{"xbox cleared", "gen cleared", "ps cleared"}));
}

TEST_F(SettingsTest, HighPerfModeRebuildsThePipeline) {
  // Registration may already have run the callback, so the test measures the difference rather
  // than a total.
  const int before = gRec.pipelineChanges;
  Set(nullptr, "HighPerfMode", "true");
  EXPECT_EQ(gRec.pipelineChanges, before + 1);
}

TEST(SettingsArithmetic, ColorBlindWrapIsOneStepForAnyValue) {
  struct Case {
    int32_t in, out;
  };
  // The result is a remainder by 5 kept within 0 to 4. C++ remainders take the sign of the
  // dividend, so -6 leaves -1 and needs 5 added to reach 4, while -5 leaves 0 and must stay 0. The
  // smallest int32_t leaves -3, hence 2. It is written as a subtraction because 2147483648 does
  // not fit an int.
  const Case kCases[] = {
      {0, 0}, {4, 4}, {5, 0}, {7, 2}, {-1, 4}, {-5, 0}, {-6, 4}, {2147483647, 2}, {-2147483647 - 1, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(WrapColorBlindType(c.in), c.out);
  }
}

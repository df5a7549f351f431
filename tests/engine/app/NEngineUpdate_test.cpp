// The engine's per-frame work: the developer keys on their press edges, the
// overlays with their captions, and the stopwatch.
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineSettings.h"
#include "engine/app/NVideoModes.h"
#include "engine/app/NWindowFactory.h"
#include "engine/entity/NControlInterface.h"
#include "engine/entity/NPresentationInterface.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/support/TempUserFolder.h"

namespace {

// A keyboard made of a set of scancodes. IsDownEdge always answers false, so the presses these
// tests see come from the change in IsKeyDown between one update and the next.
class HeldKeys : public NControlInterface {
 public:
  bool IsDownEdge(NHashedString, NHashedString, float) override { return false; }
  bool IsKeyDown(int scancode) override { return held.count(scancode) != 0; }
  NString GetControlString(NHashedString, NHashedString) override { return NString(); }
  std::set<int> held;
};

struct Drawn {
  std::string text;
  float x, y;
  NColor8 colour;
};

// Records what would be drawn and how the camera would move. The fixed line height of 10 puts the
// overlay rows at y = 8, 18, 28 and 38.
class DrawnText : public NPresentationInterface {
 public:
  int GetLineHeight(NFont*) override { return 10; }
  void DrawShadowedText_Legacy(NFont*, char const* text, int length, float x, float y, float, float,
                               NColor8 colour, NColor8, bool, float, float, float, float, float) override {
    // The text is copied by its length, so it need not end in a null, and the copy outlives the
    // caller's buffer.
    drawn.push_back({std::string(text, size_t(length)), x, y, colour});
  }
  void MoveCamera(NCamera* camera, float forward, float left, float up, float roll, float yaw,
                  float pitch) override {
    // Seven floats per move: 0 tells whether a camera was given, then come forward, left, up,
    // roll, yaw and pitch. The camera test reads them by these positions.
    moves.push_back({camera != nullptr ? 1.0f : 0.0f, forward, left, up, roll, yaw, pitch});
  }
  std::vector<Drawn> drawn;
  std::vector<std::vector<float>> moves;
};

std::map<std::string, std::string> gCaptions;
// What the recorder hook reports: in the overlay table 1 shows the recording caption, 2 the
// playback caption and 0 neither.
int32_t gRecorderMode = 0;
// One list for several hooks, so that the order between them can be checked, not just that each
// was called.
std::vector<std::string> gRecorderCalls;

class EngineUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    NAppServices::Reset();
    NSettingsServices::Reset();
    NVideoServices::Reset();
    NConfigFile::DestroyInstance();
    previous = NCore::Instance;
    NCore::Instance = &game;
    app_test::RegisterSettings(game);
    NControlInterface::SetInstance(&keys);
    NPresentationInterface::SetInstance(&text);
    gCaptions = {{"FPS", "FPS"},         {"Mute", "Muted"},          {"RM_Rec", "Recording"},
                 {"RM_Play", "Playing"}, {"Stopwatch", "Stopwatch"}, {"Lap", "Lap"}};
    gRecorderMode = 0;
    gRecorderCalls.clear();
    // Also checks the lookup itself: file "General" and no section. A key missing from the map
    // yields an empty caption, because operator[] inserts one.
    NAppServices::GetLocalizedString = [](NHashedString file, NHashedString section, NHashedString key) {
      EXPECT_STREQ(file.getString(), "General");
      EXPECT_EQ(section, gNullStr);
      return NString(gCaptions[key.getString()].c_str());
    };
    NAppServices::GetRecorderMode = [] { return gRecorderMode; };
    NAppServices::ToggleRecording = [] { gRecorderCalls.push_back("record"); };
    NAppServices::TogglePlayback = [] { gRecorderCalls.push_back("play"); };
    // Installed after the settings are registered, so a step sent during registration leaves no
    // entry in gRecorderCalls.
    NSettingsServices::SetRecorderFixedDelta = [](float d) {
      gRecorderCalls.push_back("step " + std::to_string(d));
    };
  }
  void TearDown() override {
    // The camera and window belong to a test body that has already returned, while the game lives
    // on until the fixture is destroyed. Clearing them first leaves it no pointer to dead objects.
    game.camera = nullptr;
    game.gameWindow = nullptr;
    NControlInterface::SetInstance(nullptr);
    NPresentationInterface::SetInstance(nullptr);
    NCore::Instance = previous;
    // Static, and set by the quit test; left true it would carry over into later tests.
    NCore::WantsToQuit = false;
    NAppServices::Reset();
    NSettingsServices::Reset();
    NVideoServices::Reset();
    NConfigFile::DestroyInstance();
  }
  void Set(const char* section, const char* name, const char* value) {
    ASSERT_TRUE(NConfigFile::GetInstance()->SetVariableValue(section ? NHashedString(section) : gNullStr,
                                                             NHashedString(name), value));
  }
  bool Get(const char* section, const char* name) {
    return NConfigFile::GetInstance()->GetVariableValue_Bool(section ? NHashedString(section) : gNullStr,
                                                             NHashedString(name));
  }
  // One update with these keys held (and nothing else).
  void Frame(std::set<int> held, float delta = 0) {
    keys.held = std::move(held);
    game.engineDelta = delta;
    text.drawn.clear();
    game.update_engine();
  }

  // The developer keys save the configuration.
  trov_test::TempUserFolder folder;
  // Declared before the keys and the text, so it is destroyed after them; TearDown has taken both
  // out of their singletons by then.
  NBaseGame game;
  NCore* previous = nullptr;
  HeldKeys keys;
  DrawnText text;
};

TEST_F(EngineUpdate, OverlaysFollowTheirSettingsInTheirRows) {
  struct Case {
    const char* what;
    bool showFPS, mute, devMode;
    int32_t recorder;
    std::vector<std::pair<std::string, float>> expected;  // text and y, line height 10
  };
  // Each overlay has a fixed row and does not move up when one above it is missing: the recorder
  // caption stays at 28 even when neither frame rate nor mute is shown.
  const Case kCases[] = {
      {"nothing asked for", false, false, false, 0, {}},
      {"frame rate, truncated", true, false, false, 0, {{"FPS: 59\n", 8}}},
      {"mute below it", true, true, false, 0, {{"FPS: 59\n", 8}, {"Muted", 18}}},
      {"recording needs developer mode", false, false, false, 1, {}},
      {"recording", false, false, true, 1, {{"Recording", 28}}},
      {"playing back", false, true, true, 2, {{"Muted", 18}, {"Playing", 28}}},
  };
  // 16 frames averaging 59.9 per second.
  game.frameTimeSum = 16 * 59.9f;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Every row writes all three settings because the rows share one game and would otherwise
    // inherit the last row's.
    Set(nullptr, "ShowFPS", c.showFPS ? "true" : "false");
    Set("Audio", "Mute", c.mute ? "true" : "false");
    Set(nullptr, "DevMode", c.devMode ? "true" : "false");
    gRecorderMode = c.recorder;
    Frame({});
    ASSERT_EQ(text.drawn.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(text.drawn[i].text, c.expected[i].first);
      EXPECT_EQ(text.drawn[i].x, 8);
      EXPECT_EQ(text.drawn[i].y, c.expected[i].second);
      EXPECT_EQ(text.drawn[i].colour.r, 255);
    }
  }
}

TEST_F(EngineUpdate, CaptionsAreShownAsTextNeverUsedAsFormats) {
  // A translation carrying conversions of its own must not reach printf.
  for (auto& caption : gCaptions) caption.second = "%s%n%d%f";
  Set(nullptr, "ShowFPS", "true");
  Set(nullptr, "DevMode", "true");
  // Alt + T switches the stopwatch on and it is drawn in the same frame, at 8 + 3 * 10 = 38. The
  // frame rate reads 0 because this game has no frames summed yet.
  Frame({SDL_SCANCODE_LALT, SDL_SCANCODE_T});
  ASSERT_EQ(text.drawn.size(), 2u);
  EXPECT_EQ(text.drawn[0].text, "%s%n%d%f: 0\n");
  EXPECT_EQ(text.drawn[1].text, "%s%n%d%f: 0.00 s");
  EXPECT_EQ(text.drawn[1].y, 38);
  EXPECT_EQ(text.drawn[1].colour.b, 255);
  EXPECT_EQ(text.drawn[1].colour.g, 128);

  // Put in directly, without the lap key. The first lap has none before it, so its difference is
  // counted from zero and equals the lap time, +1.50.
  game.stopwatchLaps.push(1.5f);
  Frame({});
  EXPECT_EQ(text.drawn[1].text, "%s%n%d%f: 0.00 s\n%s%n%d%f 1: 1.50 s (+1.50 s)");
}

TEST_F(EngineUpdate, StopwatchKeysActOnTheirPressOnlyInDeveloperMode) {
  Frame({SDL_SCANCODE_LALT, SDL_SCANCODE_T});
  EXPECT_FALSE(game.stopwatchActive) << "developer mode is off";
  // Releases the keys. Otherwise the Alt + T in the first step below would count as still held and
  // switch nothing on.
  Frame({});

  Set(nullptr, "DevMode", "true");
  struct Step {
    const char* what;
    std::set<int> held;
    float delta;
    bool active, paused;
    float elapsed;
    std::vector<float> laps;
  };
  // One continuous session: each step starts from the state the last one left. Keys are handled
  // before time is added, so the frame that presses Alt + P already counts its own 0.5 seconds,
  // and 0.25 more gives 0.75. Laps store the total time at the press, not the split. In the
  // released step before the repeated lap Alt stays down, since the press belongs to L alone; the
  // same rule is why Alt joining a held L takes no lap.
  const Step kSteps[] = {
      {"Alt + T switches it on, paused at 0", {SDL_SCANCODE_LALT, SDL_SCANCODE_T}, 0.5f, true, true, 0, {}},
      {"still held: no second switch", {SDL_SCANCODE_LALT, SDL_SCANCODE_T}, 0.5f, true, true, 0, {}},
      {"released", {}, 0.5f, true, true, 0, {}},
      {"Alt + P runs it from this frame", {SDL_SCANCODE_RALT, SDL_SCANCODE_P}, 0.5f, true, false, 0.5f, {}},
      {"it runs", {}, 0.25f, true, false, 0.75f, {}},
      {"Alt + L takes a lap", {SDL_SCANCODE_LALT, SDL_SCANCODE_L}, 0, true, false, 0.75f, {0.75f}},
      {"released", {SDL_SCANCODE_LALT}, 0, true, false, 0.75f, {0.75f}},
      {"a lap at the same time is not taken twice",
       {SDL_SCANCODE_LALT, SDL_SCANCODE_L},
       0,
       true,
       false,
       0.75f,
       {0.75f}},
      {"L without Alt is no lap", {SDL_SCANCODE_L}, 1, true, false, 1.75f, {0.75f}},
      {"Alt joining a held L is no press of L",
       {SDL_SCANCODE_L, SDL_SCANCODE_LALT},
       0,
       true,
       false,
       1.75f,
       {0.75f}},
      {"released", {}, 0, true, false, 1.75f, {0.75f}},
      {"Alt + L again", {SDL_SCANCODE_LALT, SDL_SCANCODE_L}, 0, true, false, 1.75f, {0.75f, 1.75f}},
      {"Alt + R resets but keeps it running", {SDL_SCANCODE_LALT, SDL_SCANCODE_R}, 0, true, false, 0, {}},
      {"Alt + T switches it off", {SDL_SCANCODE_LALT, SDL_SCANCODE_T}, 0, false, true, 0, {}},
      {"released", {}, 0, false, true, 0, {}},
      {"off, Alt + P does nothing", {SDL_SCANCODE_LALT, SDL_SCANCODE_P}, 1, false, true, 0, {}},
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.what);
    Frame(s.held, s.delta);
    EXPECT_EQ(game.stopwatchActive, s.active);
    EXPECT_EQ(game.stopwatchPaused, s.paused);
    EXPECT_FLOAT_EQ(game.stopwatchElapsed, s.elapsed);
    ASSERT_EQ(game.stopwatchLaps.size(), s.laps.size());
    for (size_t i = 0; i < s.laps.size(); ++i) EXPECT_FLOAT_EQ(game.stopwatchLaps[unsigned(i)], s.laps[i]);
  }
}

TEST_F(EngineUpdate, DeveloperKeysNeedDeveloperModeAndQuittingDoesNot) {
  // A value that is exact in binary and differs from the step of 1/60 that the default recording
  // rate gives, so the "step" entry below must come from this field.
  game.recordingDelta = 0.25f;
  Frame({SDL_SCANCODE_LCTRL, SDL_SCANCODE_F});
  Frame({SDL_SCANCODE_LCTRL, SDL_SCANCODE_R});
  EXPECT_FALSE(Get(nullptr, "ShowFPS"));
  EXPECT_TRUE(gRecorderCalls.empty());

  Set(nullptr, "DevMode", "true");
  // R was held in the last frame; letting go of everything makes the next keys real presses. The
  // right Ctrl key is then used as well as the left.
  Frame({});
  Frame({SDL_SCANCODE_RCTRL, SDL_SCANCODE_F});
  EXPECT_TRUE(Get(nullptr, "ShowFPS"));
  Frame({SDL_SCANCODE_RCTRL, SDL_SCANCODE_F});
  EXPECT_TRUE(Get(nullptr, "ShowFPS")) << "held, not pressed again";
  Frame({SDL_SCANCODE_LCTRL, SDL_SCANCODE_M});
  EXPECT_TRUE(Get("Audio", "Mute"));
  ASSERT_FALSE(text.drawn.empty());
  // The frame rate is on by now and drawn first, so the mute caption is the last entry.
  EXPECT_EQ(text.drawn.back().text, "Muted") << "shown from the same frame on";
  Frame({SDL_SCANCODE_LCTRL, SDL_SCANCODE_R});
  Frame({SDL_SCANCODE_LCTRL, SDL_SCANCODE_P});
  // Starting a recording first hands the recorder its fixed step and then toggles it. Playback
  // sends no step.
  EXPECT_EQ(gRecorderCalls, (std::vector<std::string>{"step " + std::to_string(0.25f), "record", "play"}));

  // Alt + R prints the render states.
  static int printed;
  printed = 0;
  NAppServices::PrintRenderStateMap = [] { ++printed; };
  // The same R with Ctrl toggled the recording above, so the modifier picks the action. R was up
  // during the Ctrl + P frame, which makes this a new press.
  Frame({SDL_SCANCODE_LALT, SDL_SCANCODE_R});
  EXPECT_EQ(printed, 1);

  EXPECT_FALSE(NCore::WantsToQuit);
  Frame({SDL_SCANCODE_F4});
  EXPECT_FALSE(NCore::WantsToQuit) << "F4 alone";
  Set(nullptr, "DevMode", "false");
  // Drops F4, held since the check of F4 alone, so the next frame holds a fresh press. Developer
  // mode is off by now, and quitting works all the same.
  Frame({SDL_SCANCODE_LALT});
  Frame({SDL_SCANCODE_LALT, SDL_SCANCODE_F4});
  EXPECT_TRUE(NCore::WantsToQuit);
}

TEST_F(EngineUpdate, ThePauseMenuSuppressionLastsOneFrame) {
  game.suppressPauseMenu = true;
  bool seen = false;
  // The hook captures nothing, so it reaches the local flag through this static pointer. The
  // pointer is good just for this test, and TearDown resets the hook.
  static bool* gSeen;
  gSeen = &seen;
  NAppServices::UpdateMenuInput = [] {
    if (auto* g = dynamic_cast<NBaseGame*>(NCore::Instance)) *gSeen = g->suppressPauseMenu;
  };
  Frame({});
  EXPECT_TRUE(seen) << "the menus saw it in its frame";
  // The flag is cleared after the menus have run. Clearing it earlier in the update would mean
  // they never saw it.
  EXPECT_FALSE(game.suppressPauseMenu);
}

TEST_F(EngineUpdate, TheDebugCameraMovesByTheStepAndTurnsByTheFramesMouseMotion) {
  // Never looked into: the presentation stands in for the camera's own moves.
  static char cameraStandIn;
  // The pointer is just passed along and compared with null, so any non-null address will do.
  game.camera = reinterpret_cast<NCamera*>(&cameraStandIn);
  // Reports the whole frame's motion on every call, so it falls to the camera code to share it out
  // between the steps.
  NAppServices::GetMouseMotion = [](int32_t& x, int32_t& y) {
    x = 100;
    y = -50;
  };
  keys.held = {SDL_SCANCODE_W, SDL_SCANCODE_A, SDL_SCANCODE_D, SDL_SCANCODE_E, SDL_SCANCODE_SPACE};
  // A step of 1/120 in a frame of 1/60 is half the frame, so each call turns by half: -0.05 of yaw
  // and 0.025 of pitch.
  game.gameStepSize = 1.0f / 120;
  game.engineDelta = 1.0f / 60;
  game.DoDebugCameraMovement();
  EXPECT_TRUE(text.moves.empty()) << "no window";

  NWindow window(nullptr);
  game.gameWindow = &window;
  // Two steps cover the frame: each moves by its own step and turns by half
  // the mouse motion.
  game.DoDebugCameraMovement();
  game.DoDebugCameraMovement();
  ASSERT_EQ(text.moves.size(), 2u);
  float yaw = 0, pitch = 0;
  for (const std::vector<float>& m : text.moves) {
    EXPECT_EQ(m[0], 1.0f);
    // Movement runs at 3 units per second and roll at 1.5, both scaled by the step and not by the
    // frame: 3 / 120 = 0.025.
    EXPECT_FLOAT_EQ(m[1], 3.0f / 120);  // W
    EXPECT_FLOAT_EQ(m[2], 0);           // A and D cancel
    EXPECT_FLOAT_EQ(m[3], 3.0f / 120);  // Space
    EXPECT_FLOAT_EQ(m[4], 1.5f / 120);  // E
    yaw += m[5];
    pitch += m[6];
  }
  EXPECT_FLOAT_EQ(yaw, 100 * -0.001f);
  EXPECT_FLOAT_EQ(pitch, -50 * -0.001f);

  // A frame of no time turns nothing rather than by a division by zero.
  text.moves.clear();
  // The share of the motion is the step divided by the frame time, which is 0 here. The move is
  // still made, with yaw and pitch at exactly 0.
  game.engineDelta = 0;
  game.DoDebugCameraMovement();
  ASSERT_EQ(text.moves.size(), 1u);
  EXPECT_EQ(text.moves[0][5], 0.0f);
  EXPECT_EQ(text.moves[0][6], 0.0f);

  // Paused (the console is open): nothing.
  text.moves.clear();
  NAppServices::ConsoleIsOpen = [] { return true; };
  game.DoDebugCameraMovement();
  EXPECT_TRUE(text.moves.empty());
}

TEST(FormatStopwatch, LapsThatDoNotFitWholeAreLeftOut) {
  NUtilVector<float> laps;
  // At well over 20 characters a line, 200 laps cannot fit into 1024 bytes, so some have to be
  // left out.
  for (int i = 1; i <= 200; ++i) laps.push(float(i));
  char out[1024];
  // Filled with a visible letter so that the terminator strlen finds has to come from the call.
  std::memset(out, 'x', sizeof out);
  NBaseGame::FormatStopwatch(out, sizeof out, "Stopwatch", "Lap", 200.0f, laps);
  const size_t length = std::strlen(out);
  ASSERT_LT(length, sizeof out);
  EXPECT_EQ(std::string(out, 22), "Stopwatch: 200.00 s\nLa");
  // The text ends with a whole lap line.
  EXPECT_EQ(std::string(out + length - 9), "(+1.00 s)");

  // A buffer too small even for the time is cut and still terminated.
  char small[8];
  NBaseGame::FormatStopwatch(small, sizeof small, "Stopwatch", "Lap", 1.0f, laps);
  // Eight bytes hold seven characters and the terminator. The time line is cut in mid-word,
  // whereas a lap that does not fit is dropped whole.
  EXPECT_STREQ(small, "Stopwat");
}

}  // namespace

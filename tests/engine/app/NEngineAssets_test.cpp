// The game object's render set-up: the final pass's viewport fitted into the
// window, the high-performance switch of the full-screen passes and the
// engine's render path, seen through the frame's entries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineSettings.h"
#include "engine/app/NVideoModes.h"
#include "tests/engine/app/AppTestSupport.h"

namespace {

std::string NameOrBackBuffer(NHashedString h) {
  // A hash may have no string behind it, and building a std::string from null is undefined, so
  // that case becomes an empty name.
  return h == gNullStr ? "back buffer" : (h.getString() ? h.getString() : "");
}

// The fit is in fractions of the window: one axis fills it, the other shrinks by the ratio of the
// two aspects and is centred. 4:3 in 1000 x 500, an aspect of 2, gives a width of 1.3333 / 2 = 2/3
// and a left edge of (1 - 2/3) / 2 = 1/6.
TEST(FitFinalViewport, LetterboxesOrPillarboxesTheAspectInTheWindow) {
  struct Case {
    const char* what;
    float fixedAspect, screenAspect;
    int tate, width, height;
    NViewportFit expected;
  };
  // An odd tate inverts the aspect: 4:3 becomes 0.75, so the width is 0.75 / 2 = 0.375 and x is (1
  // - 0.375) / 2 = 0.3125. A fixed aspect of 0 or below hands over to the screen's, so -2 with a
  // screen aspect of 1 in 800 x 400 gives half the width.
  const Case kCases[] = {
      {"no fixed aspect, window as wide as the screen", 0, 16.0f / 9.0f, 0, 1600, 900, {0, 0, 1, 1}},
      {"4:3 in 1000 x 500: pillarbox", 4.0f / 3.0f, 2, 0, 1000, 500, {1.0f / 6.0f, 0, 2.0f / 3.0f, 1}},
      {"4:3 turned a quarter: 0.75", 4.0f / 3.0f, 2, 1, 1000, 500, {0.3125f, 0, 0.375f, 1}},
      {"three quarter turns are odd too", 4.0f / 3.0f, 2, 3, 1000, 500, {0.3125f, 0, 0.375f, 1}},
      {"a half turn keeps the aspect", 4.0f / 3.0f, 2, 2, 1000, 500, {1.0f / 6.0f, 0, 2.0f / 3.0f, 1}},
      {"16:9 in 800 x 800: letterbox", 16.0f / 9.0f, 1, 0, 800, 800, {0, 0.21875f, 1, 0.5625f}},
      {"a negative fixed aspect falls back to the screen's", -2, 1, 0, 800, 400, {0.25f, 0, 0.5f, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NViewportFit fit;
    ASSERT_TRUE(FitFinalViewport(c.fixedAspect, c.screenAspect, c.tate, c.width, c.height, fit));
    EXPECT_NEAR(fit.x, c.expected.x, 1e-6f);
    EXPECT_NEAR(fit.y, c.expected.y, 1e-6f);
    EXPECT_NEAR(fit.width, c.expected.width, 1e-6f);
    EXPECT_NEAR(fit.height, c.expected.height, 1e-6f);
  }
}

TEST(FitFinalViewport, AWindowWithoutAreaOrAnUnknownAspectLeavesTheViewportAlone) {
  struct Case {
    const char* what;
    float fixedAspect, screenAspect;
    int width, height;
  };
  // NaN compares false with every number, so a check for an aspect of zero or less would not catch
  // the last row by itself.
  const Case kCases[] = {
      {"minimised: no width", 4.0f / 3.0f, 1, 0, 500},
      {"minimised: no height", 4.0f / 3.0f, 1, 1000, 0},
      {"negative sizes", 4.0f / 3.0f, 1, -5, -5},
      {"no aspect at all", 0, 0, 800, 600},
      {"a screen aspect that is not a number", 0, std::nanf(""), 800, 600},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Starts from recognisable values, so a refused fit that still wrote to its output would show
    // up below.
    NViewportFit fit{0.5f, 0.5f, 0.25f, 0.25f};
    EXPECT_FALSE(FitFinalViewport(c.fixedAspect, c.screenAspect, 0, c.width, c.height, fit));
    EXPECT_EQ(fit.x, 0.5f);
    EXPECT_EQ(fit.width, 0.25f);
  }
}

// What the game object asked of the pass tree.
struct PassCalls {
  std::vector<std::string> log;
  float viewport[4] = {-1, -1, -1, -1};
};
// Global so that the service hooks below, lambdas that capture nothing, can write to it.
PassCalls gPassCalls;

class RenderSetUp : public ::testing::Test {
 protected:
  void SetUp() override {
    // The services and the config file are shared by the whole process, so each test first clears
    // what an earlier one may have left.
    NAppServices::Reset();
    NSettingsServices::Reset();
    NVideoServices::Reset();
    NConfigFile::DestroyInstance();
    gPassCalls = PassCalls();
    previous = NCore::Instance;
    NCore::Instance = &game;
    app_test::RegisterSettings(game);
    NAppServices::ApplyRenderPath = [](const char* file) {
      gPassCalls.log.push_back(std::string("path ") + file);
    };
    NAppServices::SetPassViewport = [](NHashedString pass, float x, float y, float w, float h) {
      gPassCalls.log.push_back("viewport " + NameOrBackBuffer(pass));
      const float v[4] = {x, y, w, h};
      for (int i = 0; i < 4; ++i) gPassCalls.viewport[i] = v[i];
      return true;
    };
    NAppServices::SetPassVisible = [](NHashedString pass, bool visible) {
      gPassCalls.log.push_back(NameOrBackBuffer(pass) + (visible ? " shown" : " hidden"));
      return true;
    };
    NAppServices::SetPassTarget = [](NHashedString setter, NHashedString texture) {
      gPassCalls.log.push_back(NameOrBackBuffer(setter) + " -> " + NameOrBackBuffer(texture));
      return true;
    };
  }
  void TearDown() override {
    // Put back before the game member is destroyed, so the global does not go on pointing at a
    // dead object.
    NCore::Instance = previous;
    NAppServices::Reset();
    NSettingsServices::Reset();
    NVideoServices::Reset();
    NConfigFile::DestroyInstance();
  }
  void Set(const char* section, const char* name, const char* text) {
    // A null section means the root section. A failed ASSERT leaves only this helper, not the test
    // that called it.
    ASSERT_TRUE(NConfigFile::GetInstance()->SetVariableValue(section ? NHashedString(section) : gNullStr,
                                                             NHashedString(name), text));
  }

  NBaseGame game;
  NCore* previous = nullptr;
};

TEST_F(RenderSetUp, TheEngineRenderPathIsBuiltFromItsFile) {
  game.CreateRenderPasses();
  EXPECT_EQ(gPassCalls.log, std::vector<std::string>{"path RenderPath_Engine.ndd"});
}

TEST_F(RenderSetUp, SetViewportsWritesTheFinalPassUnlessTheWindowIsMinimised) {
  Set("Video", "FixedAspectRatio", "1.3333333");
  Set("Video", "Tate", "1");
  game.windowWidth = 1000;
  game.windowHeight = 500;
  // Setting a value can run a change callback that reaches the hooks, so the log starts again here
  // and holds only what SetViewports does.
  gPassCalls = PassCalls();
  game.SetViewports();
  ASSERT_EQ(gPassCalls.log, std::vector<std::string>{"viewport __TROV_Final_Pass_Viewport"});
  // The same numbers as the 4:3 quarter-turn row of the table above: 0.75 / 2 = 0.375 wide,
  // starting at 0.3125.
  EXPECT_NEAR(gPassCalls.viewport[0], 0.3125f, 1e-5f);
  EXPECT_NEAR(gPassCalls.viewport[1], 0.0f, 1e-6f);
  EXPECT_NEAR(gPassCalls.viewport[2], 0.375f, 1e-5f);
  EXPECT_NEAR(gPassCalls.viewport[3], 1.0f, 1e-6f);

  // A minimised window reports no size: the pass keeps its last viewport
  // instead of one made of NaNs.
  gPassCalls = PassCalls();
  game.windowWidth = 0;
  game.windowHeight = 0;
  game.SetViewports();
  EXPECT_TRUE(gPassCalls.log.empty());
}

TEST_F(RenderSetUp, HighPerfModeHidesTheCopyPassesAndDrawsStraightToTheBackBuffer) {
  struct Case {
    const char* highPerf;
    std::vector<std::string> expected;
  };
  // The whole log is compared, so the order of the calls counts as well. The second row runs on
  // the state left by the first, and so shows that switching the mode off brings the hidden passes
  // back and gives the first two setters their textures again.
  const Case kCases[] = {
      {"true",
       {"__TROV_PreHUD_Pass hidden", "__TROV_Final_Pass hidden", "__TROV_HUD_Pass shown",
        "__TROV_PreHUD_RT_Setter -> back buffer",
        "__TROV_Final_RT_Setter -> back buffer", "__TROV_Actual_RT_Setter -> back buffer"}},
      {"false",
       {"__TROV_PreHUD_Pass shown", "__TROV_Final_Pass shown", "__TROV_HUD_Pass shown",
        "__TROV_PreHUD_RT_Setter -> __TROV_PreHUD_Pass_Texture",
        "__TROV_Final_RT_Setter -> __TROV_Final_Pass_Texture", "__TROV_Actual_RT_Setter -> back buffer"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.highPerf);
    gPassCalls = PassCalls();
    // The setting's change callback applies it.
    Set(nullptr, "HighPerfMode", c.highPerf);
    EXPECT_EQ(gPassCalls.log, c.expected);
  }
}

}  // namespace

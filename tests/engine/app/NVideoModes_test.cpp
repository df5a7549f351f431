/*
 * Tests the arithmetic that turns a window size into screen state, then the game's video options
 * with a fake renderer and no window. The fixture's renderer hook counts resets and can change the
 * vsync or exclusive flag it is given, so a test can see how many passes one change causes. Tests
 * change settings through the game or the configuration, then compare the stored variables, the
 * game's screen fields and the count.
 */
#include "engine/app/NVideoModes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineSettings.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/support/TempUserFolder.h"

TEST(ScreenState, FollowsSizeTateAspectAndPixelSize) {
  struct Case {
    const char* what;
    int width, height, tate;
    float aspect, pixel;
    int screenW, screenH;
  };
  // An aspect narrower than the window cuts the width, 1080 * 1.25 = 1350; a wider one cuts the
  // height, 1920 / 2.5 = 768. Pixel size then divides both sides and drops the fraction, 1000 / 3
  // = 333. Each side ends up at least 1, and the oversized width stops at kMaxVideoSize.
  const Case kCases[] = {
      {"plain", 1920, 1080, 0, 0, 1, 1920, 1080},
      {"tate 1 exchanges", 1920, 1080, 1, 0, 1, 1080, 1920},
      {"tate 2 keeps", 1920, 1080, 2, 0, 1, 1920, 1080},
      {"tate 3 exchanges", 1920, 1080, 3, 0, 1, 1080, 1920},
      {"aspect 1.25 cuts the width", 1920, 1080, 0, 1.25f, 1, 1350, 1080},
      {"aspect 2.5 cuts the height", 1920, 1080, 0, 2.5f, 1, 1920, 768},
      {"pixel size 2", 1920, 1080, 0, 0, 2, 960, 540},
      {"pixel size 3 truncates", 1000, 700, 0, 0, 3, 333, 233},
      {"pixel size 0.5 counts as 1", 1920, 1080, 0, 0, 0.5f, 1920, 1080},
      {"zero size", 0, 0, 0, 0, 1, 1, 1},
      {"negative size", -640, -480, 0, 0, 1, 1, 1},
      {"huge pixel size", 1920, 1080, 0, 0, 1e30f, 1, 1},
      {"pixel size not a number", 800, 600, 0, 0, NAN, 800, 600},
      {"huge aspect", 1920, 1080, 0, 1e30f, 1, 1920, 1},
      {"huge size", 1 << 30, 600, 0, 0, 1, kMaxVideoSize, 600},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const NScreenState s = ComputeScreenState(c.width, c.height, c.tate, c.aspect, c.pixel);
    EXPECT_EQ(s.screenWidth, c.screenW);
    EXPECT_EQ(s.screenHeight, c.screenH);
    // The derived values divide by the screen size, so the degenerate rows must not leave an
    // infinity or NaN in them.
    for (float v : {s.screenAspect, s.invHalfScreenWidth, s.invHalfScreenHeight, s.xOffset, s.yOffset,
                    s.pixelToInterfaceX, s.pixelToInterfaceY, s.pixelOffsetX, s.pixelOffsetY})
      EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(ScreenState, InterfaceAreaIsPillarOrLetterBoxed) {
  // 1920 x 1080: a 1440-pixel wide 4:3 area, 240 pixels in from each side.
  NScreenState s = ComputeScreenState(1920, 1080, 0, 0, 1);
  EXPECT_NEAR(s.screenAspect, 1920.0f / 1080.0f, 1e-6);
  EXPECT_FLOAT_EQ(s.pixelOffsetX, -240);
  EXPECT_FLOAT_EQ(s.pixelOffsetY, 0);
  // Interface units per pixel: the 4:3 area is 1024 units across, here spread over 1440 pixels.
  EXPECT_FLOAT_EQ(s.pixelToInterfaceX, 1024.0f / 1440.0f);
  EXPECT_FLOAT_EQ(s.pixelToInterfaceY, 768.0f / 1080.0f);
  // The share of the width outside the area: 1 - 1440 / 1920 = 0.25.
  EXPECT_FLOAT_EQ(s.xOffset, 0.25f);
  EXPECT_FLOAT_EQ(s.yOffset, 0);
  // Half the whole screen in interface units, side bars included: 512 * 1920 / 1440 = 682.667. The
  // height has no bars and stays at 384.
  EXPECT_NEAR(1.0f / s.invHalfScreenWidth, 682.667f, 1e-3);
  EXPECT_FLOAT_EQ(s.invHalfScreenHeight, 1.0f / 384.0f);

  // Tate 1 on the same size: 1080 x 1920, an 810-pixel tall area, 555 down.
  s = ComputeScreenState(1920, 1080, 1, 0, 1);
  EXPECT_FLOAT_EQ(s.screenAspect, 0.5625f);
  EXPECT_FLOAT_EQ(s.pixelOffsetX, 0);
  EXPECT_FLOAT_EQ(s.pixelOffsetY, -555);
  EXPECT_FLOAT_EQ(s.pixelToInterfaceX, 1024.0f / 1080.0f);
  EXPECT_FLOAT_EQ(s.pixelToInterfaceY, 768.0f / 810.0f);
  EXPECT_FLOAT_EQ(s.xOffset, 0);
  EXPECT_FLOAT_EQ(s.yOffset, 1.0f - 810.0f / 1920.0f);
  EXPECT_FLOAT_EQ(s.invHalfScreenWidth, 1.0f / 512.0f);
  // 0.5625 * 0.75 is 810 / 1920, the part of the height that the area fills, so half the screen is
  // about 910 units tall.
  EXPECT_FLOAT_EQ(s.invHalfScreenHeight, 0.5625f * 0.75f / 384.0f);

  // An exact 4:3 screen fills the area either way.
  s = ComputeScreenState(1024, 768, 0, 0, 1);
  EXPECT_FLOAT_EQ(s.pixelOffsetX, 0);
  EXPECT_FLOAT_EQ(s.pixelOffsetY, 0);
  EXPECT_FLOAT_EQ(s.pixelToInterfaceX, 1);
  EXPECT_FLOAT_EQ(s.pixelToInterfaceY, 1);
  EXPECT_FLOAT_EQ(s.xOffset, 0);
  EXPECT_FLOAT_EQ(s.yOffset, 0);
}

namespace {

// The hooks are lambdas without captures, so the count and the renderer's answers live in globals
// that SetUp resets.
int gResets = 0;
// What the fake renderer answers: flip vsync, refuse exclusive fullscreen.
bool gFlipVSync = false;
bool gRefuseExclusive = false;

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service tables are reset before the hooks are installed, since a later reset would wipe
    // them out.
    NAppServices::Reset();
    NVideoServices::Reset();
    NSettingsServices::Reset();
    NConfigFile::DestroyInstance();
    gResets = 0;
    gFlipVSync = gRefuseExclusive = false;
    previous = NCore::Instance;
    NCore::Instance = &game;
    NVideoServices::RendererInitialised = [] { return true; };
    // The size and both flags are passed by reference: what the hook writes is the mode the game
    // must accept and store.
    NVideoServices::ResetRenderer = [](SDL_Window*, int&, int&, bool& vsync, bool& exclusive) {
      ++gResets;
      if (gFlipVSync) vsync = !vsync;
      if (gRefuseExclusive) exclusive = false;
    };
    app_test::RegisterSettings(game);
    // Zeroed again so that resets caused while registering the settings do not count in the tests.
    gResets = 0;
  }
  void TearDown() override {
    // The game is a fixture member that dies after TearDown, so the previous core is restored here
    // first.
    NCore::Instance = previous;
    NAppServices::Reset();
    NVideoServices::Reset();
    NConfigFile::DestroyInstance();
  }
  bool VideoBool(const char* name) {
    return NConfigFile::GetInstance()->GetVariableValue_Bool(NHashedString("Video"), NHashedString(name));
  }
  int VideoInt(const char* name) {
    return NConfigFile::GetInstance()->GetVariableValue_Int(NHashedString("Video"), NHashedString(name));
  }

  trov_test::TempUserFolder folder;
  NBaseGame game;
  NCore* previous = nullptr;
};

}  // namespace

TEST_F(VideoTest, ChangingEveryOptionAtOnceResetsTheRendererOnce) {
  // Every store below fires a video callback; none may start a pass of its own.
  game.SetAllVideoOptions(1280, 720, false, false, false, false, 3, 1);
  EXPECT_EQ(gResets, 1);
  EXPECT_FALSE(VideoBool("VSync"));
  EXPECT_FALSE(VideoBool("Fullscreen"));
  EXPECT_EQ(VideoInt("FXAA"), 3);
  EXPECT_EQ(VideoInt("Tate"), 1);
  EXPECT_EQ(VideoInt("WidthWindowed"), 1280);
  EXPECT_EQ(VideoInt("HeightWindowed"), 720);
  // Tate 1 exchanges the sides of the screen only; the stored window size remains 1280 x 720.
  EXPECT_EQ(game.screenWidth, 720);
  EXPECT_EQ(game.screenHeight, 1280);
  EXPECT_FALSE(game.applyingVideoOptions);

  gResets = 0;
  // Applying unchanged options still costs one reset.
  game.ApplyAllVideoOptions();
  EXPECT_EQ(gResets, 1);

  // A Tate outside 0..3 is corrected inside the pass, still with one reset.
  gResets = 0;
  game.SetAllVideoOptions(1280, 720, false, false, false, false, 9, 6);
  EXPECT_EQ(gResets, 1);
  // Tate 6 falls back to 0, so the sides are not exchanged, while FXAA 9 is held at 4.
  EXPECT_EQ(VideoInt("Tate"), 0);
  EXPECT_EQ(VideoInt("FXAA"), 4);
  EXPECT_EQ(game.screenWidth, 1280);
}

TEST_F(VideoTest, ARefusedModeIsReappliedABoundedNumberOfTimes) {
  // Exclusive fullscreen refused: the windowed flag comes back and the
  // screen follows the windowed size in one more pass.
  gRefuseExclusive = true;
  game.SetAllVideoOptions(1600, 900, true, true, false, false, 0, 0);
  EXPECT_FALSE(VideoBool("Fullscreen"));
  // The requested 1600 x 900 was for fullscreen, so the fallback uses the stored windowed size
  // instead. The refused pass and the fallback pass make two resets.
  EXPECT_EQ(game.windowWidth, 1024);
  EXPECT_EQ(game.windowHeight, 768);
  EXPECT_EQ(gResets, 2);

  // A renderer that changes its answer every time cannot make the passes loop.
  gRefuseExclusive = false;
  gFlipVSync = true;
  gResets = 0;
  game.ApplyAllVideoOptions();
  // Each answer contradicts the vsync just requested and would call for another pass, so only a
  // limit on the passes ends this.
  EXPECT_LE(gResets, 3);
  EXPECT_FALSE(game.applyingVideoOptions);
}

TEST_F(VideoTest, DesktopSizedWindowTurnsFullscreenOn) {
  // The two calls differ only in size. 800 x 600 stays windowed; 1920 x 1080 covers the desktop,
  // so it is stored as the fullscreen size and shown as a fullscreen window, not in exclusive
  // mode.
  game.SetAllVideoOptions(800, 600, true, false, true, true, 0, 0);
  EXPECT_FALSE(VideoBool("Fullscreen"));
  game.SetAllVideoOptions(1920, 1080, true, false, true, true, 0, 0);
  EXPECT_TRUE(VideoBool("Fullscreen"));
  EXPECT_EQ(VideoInt("WidthFullscreen"), 1920);
  EXPECT_TRUE(game.EffectivelyFullscreenWindowed());
  EXPECT_FALSE(game.ExclusiveFullscreen());
}

TEST_F(VideoTest, ZeroOrNegativeSizesNeverMakeAnEmptyScreen) {
  // These sizes would give zero or negative divisors in the screen arithmetic unless they were
  // raised to at least 1.
  game.SetResolution(0, -20);
  EXPECT_GE(game.screenWidth, 1);
  EXPECT_GE(game.screenHeight, 1);
  EXPECT_TRUE(std::isfinite(game.screenAspect));
  EXPECT_TRUE(std::isfinite(game.pixelToInterfaceX));
  EXPECT_TRUE(std::isfinite(game.pixelToInterfaceY));
}

TEST_F(VideoTest, TheMouseMapsAboutTheCentreAndTurnsWithTate) {
  // No window: the mouse reads as the window's corner (0, 0), which the
  // mapping moves by half the window before turning it.
  game.SetAllVideoOptions(800, 600, true, false, false, false, 0, 0);
  NVec2 p = game.GetGameMousePos(false);
  EXPECT_NEAR(p.x, 0, 1e-3);
  EXPECT_NEAR(p.y, 0, 1e-3);
  p = game.GetGameMousePos(true);
  // Normalised coordinates run from -1 to 1 about the centre with y pointing up, so the top left
  // corner is (-1, 1).
  EXPECT_NEAR(p.x, -1, 1e-5);
  EXPECT_NEAR(p.y, 1, 1e-5);
  // Tate 1 maps (x, y) about the centre to (y, -x): the window's top left
  // corner (-400, -300) becomes (-300, 400), the 600 x 800 screen's bottom left.
  game.SetAllVideoOptions(800, 600, true, false, false, false, 0, 1);
  p = game.GetGameMousePos(false);
  // Adding half of the 600 x 800 screen, (300, 400), to the turned point (-300, 400) gives (0,
  // 800).
  EXPECT_NEAR(p.x, 0, 1e-3);
  EXPECT_NEAR(p.y, 800, 1e-3);
}

TEST_F(VideoTest, ResolutionSensitiveObjectsHearEveryNewSize) {
  // Static because the hook captures nothing, and cleared because it keeps its contents if the
  // test is repeated in one run.
  static std::vector<std::string> told;
  told.clear();
  NVideoServices::ResolutionChanged = [](NResolutionSensitive* o, int w, int h) {
    told.push_back(std::to_string(reinterpret_cast<uintptr_t>(o)) + ":" + std::to_string(w) + "x" +
                   std::to_string(h));
  };
  // The addresses 1 and 2 are only labels. The hook prints them as numbers and never follows them,
  // and the list is emptied at the end so that nothing later takes them for objects.
  game.resolutionSensitives.push(reinterpret_cast<NResolutionSensitive*>(uintptr_t(1)));
  game.resolutionSensitives.push(reinterpret_cast<NResolutionSensitive*>(uintptr_t(2)));
  game.SetAllVideoOptions(640, 480, true, false, false, false, 0, 0);
  EXPECT_EQ(told, (std::vector<std::string>{"1:640x480", "2:640x480"}));
  game.resolutionSensitives.clear();
}

TEST_F(VideoTest, OpeningAPageLeavesFullscreenAndSavesTheChoice) {
  game.SetAllVideoOptions(1920, 1080, true, true, true, true, 0, 0);
  EXPECT_TRUE(VideoBool("Fullscreen"));
  gResets = 0;
  game.OpenURL(NString("https://example.org/"));
  EXPECT_FALSE(VideoBool("Fullscreen"));
  // The toggle's callback applies the change, then the toggle applies it again.
  EXPECT_EQ(gResets, 2);
  // Reading the file back shows that the choice reached the disk and not just the variables in
  // memory.
  const NString path = game.GetConfigFilePath("Config.ini");
  FILE* f = std::fopen(path.text, "rb");
  ASSERT_NE(f, nullptr);
  // Zero-filled and read one byte short, so the text always ends in a terminator.
  char text[4096] = {};
  std::fread(text, 1, sizeof(text) - 1, f);
  std::fclose(f);
  EXPECT_NE(std::string(text).find("Fullscreen: false"), std::string::npos);
  // Windowed already: nothing happens.
  gResets = 0;
  game.SwitchToWindowed();
  EXPECT_EQ(gResets, 0);
}

TEST_F(VideoTest, AnOutOfRangeSettingIsCorrectedWithOneReset) {
  struct Case {
    const char* name;
    const char* text;
  };
  // The rows share one game and build on each other. 7 and 0.25 are out of range and get
  // corrected, which stores a value during the pass; 2 and 3 are kept. Either way the count must
  // be one.
  const Case kCases[] = {{"Tate", "7"}, {"PixelSize", "0.25"}, {"Tate", "2"}, {"PixelSize", "3"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.text);
    gResets = 0;
    // Stored straight into the configuration, so it is the variable's callback that starts the
    // pass.
    NConfigFile::GetInstance()->SetVariableValue(NHashedString("Video"), NHashedString(c.name), c.text);
    EXPECT_EQ(gResets, 1);
    EXPECT_FALSE(game.applyingVideoOptions);
  }
  // The last PixelSize change must leave the accepted Tate alone.
  EXPECT_EQ(VideoInt("Tate"), 2);
}

// The start-up chain: the splash base's hand-over, the notice splash's fit
// and timing, and the intro's scene timing, typing, fades and clean-up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/ui/NDefaultSplashCinematic.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/sequences/PublicTestIntroSplash.h"
#include "game/sequences/VorlikIntroSequence.h"
#include "tests/game/sequences/StagingTestSupport.h"

namespace {

using namespace staging_test;

// Checks the start-up chain at two levels: the static timing and fit rules are fed sample numbers,
// and whole sequences are run through the subroutine manager or updated by hand with fixed time
// steps. Traced menus and subroutines append to the one log kept here, so a test can compare the
// exact order of a hand-over; it must be cleared before each run. Fixtures register the QuickStart
// variable before a sequence is constructed, because the constructors already take their duration
// from it. Singletons hold state between runs, so fixtures and table loops destroy them before the
// next one starts.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

class TracedPreTitle : public NSubroutine {
 public:
  TracedPreTitle() {
    // The tests look the subroutine up under this name to tell whether the hand-over started it.
    Name = NHashedString("PreTitle");
    Priority = 0;
  }
  void Init() override { Log().push_back("pre-title init"); }
};

// Logs its own creation, accepts and deletion together with the sound-skip count at that moment.
// That makes a menu visible in the log even when it is made, accepted and deleted inside a single
// call.
class TracedMenu : public NGameMenu {
 public:
  TracedMenu() { Log().push_back("menu made"); }
  ~TracedMenu() override {
    Log().push_back("menu deleted, sound skips " + std::to_string(AcceptSoundSkips));
  }
  void Handle(const EMenuMessage& message, void*) override {
    // The message is not passed on to the base class and the count is left alone, so skips add up:
    // two accepts in a row log 1 and then 2, and the destructor still sees 2.
    if (message == MenuMsg_Accept) Log().push_back("accept, sound skips " + std::to_string(AcceptSoundSkips));
  }
};

class ChainGame : public NBaseGame {
 public:
  bool withPreTitle = false;
  // Null means there is no pre-title, which sends the hand-over on to the title menu.
  NSubroutine* GetPreTitleSubroutine() override { return withPreTitle ? new TracedPreTitle() : nullptr; }
  NGameMenu* GetTitleScreenMenu(bool flag) override {
    // The flag is logged because the splash has to ask with false; a call with true would show up
    // as a different log line.
    Log().push_back(flag ? "title true" : "title false");
    return new TracedMenu();
  }
  bool OnNewGameStart() override {
    Log().push_back("new game");
    return true;
  }
};

class SplashBase : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    // The log is static and outlives each fixture, so entries from an earlier test have to go
    // first.
    Log().clear();
    NConfigFile::GetInstance()->RegisterConfigVariable(gNullStr, H("QuickStart"), false, nullptr);
  }
  void TearDown() override {
    NSubroutineMgr::DestroyInstance();
    NMenuMgr::DestroyInstance();
    NConfigFile::DestroyInstance();
    // Cleared after the menu manager is destroyed, since deleting a menu that is still open writes
    // one more entry.
    Log().clear();
    RecordedRenderer::TearDown();
  }
  // Picks one of three modes: 2 sets the game's own quick-start flag, 1 sets only the config
  // variable, 0 turns both off. Each call writes both settings, so no mode leaks from one table
  // row into the next.
  void SetQuickStart(int value) {
    scoped.game.quickStart = value == 2;
    NConfigFile::GetInstance()->SetVariableValue(gNullStr, H("QuickStart"), value == 1 ? "true" : "false");
  }
  present_test::ScopedGame<ChainGame> scoped;
};

TEST_F(SplashBase, HandsOverByQuickStartAndPreTitle) {
  // Mode 2 starts a new game and ignores the pre-title. Modes 1 and 0 both prefer the pre-title
  // when there is one. Without it, mode 1 makes the title menu, accepts it twice and deletes it,
  // so no menu stays open, while mode 0 leaves the menu open.
  const struct Case {
    int quickStart;
    bool preTitle;
    std::vector<std::string> log;
    bool preTitleRunning;
    bool menuOpen;
  } kCases[] = {
      {2, true, {"new game"}, false, false},
      {2, false, {"new game"}, false, false},
      {1, true, {"pre-title init"}, true, false},
      {1,
       false,
       {"title false", "menu made", "accept, sound skips 1", "accept, sound skips 2", "menu deleted, sound skips 2"},
       false,
       false},
      {0, true, {"pre-title init"}, true, false},
      {0, false, {"title false", "menu made"}, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("quick start " + std::to_string(c.quickStart) + (c.preTitle ? " with" : " without") +
                 " pre-title");
    // Drops the deletion entry that destroying the menu manager at the end of the previous round
    // can add.
    Log().clear();
    SetQuickStart(c.quickStart);
    scoped.game.withPreTitle = c.preTitle;
    NSubroutineMgr* mgr = NSubroutineMgr::GetInstance();
    // The bare base lasts no time: Init and Deinit run inside the start and
    // the hand-over is complete when it returns.
    EXPECT_TRUE(mgr->RunSubroutine(new NDefaultSplashCinematic(), gNullStr, -1));
    EXPECT_FALSE(mgr->IsSubroutineRunning(H("Intro Splash Cinematic")));
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(mgr->IsSubroutineRunning(H("PreTitle")), c.preTitleRunning);
    NMenuMgr* menus = NMenuMgr::GetInstance();
    // A step of zero time gives a fade-in no time to run, so a menu that is Ready right afterwards
    // must have skipped it.
    menus->Update(0.0f);
    EXPECT_EQ(menus->TopMenu() != nullptr, c.menuOpen);
    if (c.menuOpen) {
      // Opened without its fade-in, the count used up.
      EXPECT_EQ(menus->State, MenuState_Ready);
      EXPECT_EQ(menus->TopMenu()->FadeSkips, 0);
    }
    // A pre-title or menu left over from this row would otherwise satisfy or spoil the running and
    // open checks of the next row.
    NSubroutineMgr::DestroyInstance();
    NMenuMgr::DestroyInstance();
  }
}

TEST_F(SplashBase, EndedFromOutsideHandsOverLikeARunOut) {
  SetQuickStart(0);
  scoped.game.withPreTitle = true;
  auto* splash = new NDefaultSplashCinematic();
  // With the base's own duration the splash would be over before the start returns; five seconds
  // keep it running so that it can be ended from outside.
  splash->Duration = 5.0f;
  NSubroutineMgr* mgr = NSubroutineMgr::GetInstance();
  ASSERT_TRUE(mgr->RunSubroutine(splash, gNullStr, -1));
  ASSERT_TRUE(mgr->IsSubroutineRunning(H("Intro Splash Cinematic")));
  // Ending early must take the same hand-over path as running out of time, so the pre-title has to
  // be running as soon as this call returns.
  mgr->FinishSubroutine(H("Intro Splash Cinematic"));
  EXPECT_TRUE(mgr->IsSubroutineRunning(H("PreTitle")));
}

// ---- Notice splash ----

TEST(NoticeFit, SettlesOnTheLargestFittingScaleFiveStepsAFrame) {
  // Height grows linearly with the scale: it fits while scale <= limit.
  const float kLimits[] = {0.3f, 0.5f, 0.731f, 0.999f, 0.0001f};
  // The limits cover the middle, a value just under 1 and one close to 0, where a search between 0
  // and 1 has to travel furthest.
  for (float limit : kLimits) {
    SCOPED_TRACE(limit);
    NoticeFit fit;
    int frames = 0;
    // The cap of 100 frames turns a search that never settles into a failed assertion instead of
    // an endless loop.
    while (!fit.settled && frames < 100) {
      const int steps = fit.Run([limit](float scale) { return 1000.0f * scale <= 1000.0f * limit; });
      EXPECT_LE(steps, NoticeFit::kStepsPerFrame);
      EXPECT_GE(steps, 1);
      ++frames;
    }
    ASSERT_TRUE(fit.settled);
    // The result may only err on the small side: for a limit of 0.5 it must lie between 0.49998
    // and 0.5, because a scale above the limit would let the text overflow.
    EXPECT_LE(fit.scale, limit);
    EXPECT_NEAR(fit.scale, limit, 2e-5f);
    // A settled search takes no more steps.
    EXPECT_EQ(fit.Run([](float) { return true; }), 0);
  }
}

TEST(NoticeFit, ScaleOneFitsAtOnce) {
  NoticeFit fit;
  // Scale 1 is the first one tried and also the largest allowed, so a fit there ends the search
  // after a single step.
  EXPECT_EQ(fit.Run([](float) { return true; }), 1);
  EXPECT_TRUE(fit.settled);
  EXPECT_FLOAT_EQ(fit.scale, 1.0f);
}

// The fade rises from 0.2 s to 36.125 s and falls from 84.025 s to 119.95 s, so each ramp lasts
// 35.925 s. The samples at 18.1625 s and 101.9875 s are the ramps' midpoints and must give 0.5.
// Times before, between and after the ramps check that the value holds at 0 or 1, even past the
// duration.
TEST(NoticeSplash, FadesInAndOutOverThe120Seconds) {
  const struct {
    float elapsed, fade;
  } kCases[] = {{0.0f, 0.0f}, {0.2f, 0.0f}, {18.1625f, 0.5f}, {36.125f, 1.0f}, {60.0f, 1.0f},
                {84.025f, 1.0f}, {101.9875f, 0.5f}, {119.95f, 0.0f}, {121.0f, 0.0f}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.elapsed);
    EXPECT_NEAR(PublicTestIntroSplash::FadeAt(c.elapsed, 120.0f), c.fade, 1e-3f);
  }
}

class NoticeSplashTest : public StagingTest {
 protected:
  void SetUp() override {
    StagingTest::SetUp();
    NConfigFile::GetInstance()->RegisterConfigVariable(gNullStr, H("QuickStart"), false, nullptr);
  }
  void TearDown() override {
    // Comes first because a test may have installed controls that lived on its own stack and are
    // gone by now; nothing in the remaining tear-down may reach them.
    NControlInterface::Instance = previousControls;
    NConfigFile::DestroyInstance();
    StagingTest::TearDown();
  }
  // Taken while the fixture is constructed, before SetUp or a test body can replace the controls.
  NControlInterface* previousControls = NControlInterface::Instance;
};

TEST_F(NoticeSplashTest, ResizeRestartsTheSearch) {
  PublicTestIntroSplash splash;
  // Scale 1 is refused here, so the search moves away from its starting state; without that the
  // reset below would prove nothing.
  splash.fit.Run([](float s) { return s < 0.4f; });
  ASSERT_LT(splash.fit.scale, 1.0f);
  // A scale found for one screen size says nothing about another, so the bounds, the scale and the
  // settled flag all have to return to their starting values.
  splash.ResolutionChanged(640, 480);
  EXPECT_FLOAT_EQ(splash.fit.scale, 1.0f);
  EXPECT_FLOAT_EQ(splash.fit.lower, 0.0f);
  EXPECT_FLOAT_EQ(splash.fit.upper, 1.0f);
  EXPECT_FALSE(splash.fit.settled);
}

TEST_F(NoticeSplashTest, FitsTheTextWithTheEightPixelFont) {
  // 8-pixel characters at scale s: the notice's longest paragraph takes
  // many lines at scale 1 in a 256 x 240 screen and cannot fit; in a huge
  // screen it fits at once.
  const float width = 256.0f - 64.0f, height = 240.0f - 64.0f;
  // The box is 192 by 176 pixels, which at scale 1 leaves room for 24 characters of 8 pixels on a
  // line.
  EXPECT_FALSE(PublicTestIntroSplash::Fits(*font, 1.0f, width, height));
  EXPECT_TRUE(PublicTestIntroSplash::Fits(*font, 1.0f, 100000.0f, 100000.0f));
  NoticeFit fit;
  for (int frame = 0; frame < 20 && !fit.settled; ++frame)
    fit.Run([&](float s) { return PublicTestIntroSplash::Fits(*font, s, width, height); });
  ASSERT_TRUE(fit.settled);
  EXPECT_TRUE(PublicTestIntroSplash::Fits(*font, fit.scale, width, height));
  // A scale only 0.0001 larger must already fail, which shows that the search stopped at the edge
  // of what fits and not merely at some scale that fits.
  EXPECT_FALSE(PublicTestIntroSplash::Fits(*font, fit.scale + 1e-4f, width, height));
}

TEST_F(NoticeSplashTest, QuickStartMakesAndFreesTheFontAtOnce) {
  // Has to be set before the splash is constructed, since the duration is already 0 right after
  // the constructor.
  NConfigFile::GetInstance()->SetVariableValue(gNullStr, H("QuickStart"), "true");
  // A value other than 1, so the last check can tell that the run really put the screen fade back
  // to full.
  scoped.game.screenFade = 0.5f;
  auto* splash = new PublicTestIntroSplash();
  EXPECT_FLOAT_EQ(splash->Duration, 0.0f);
  EXPECT_TRUE(NSubroutineMgr::GetInstance()->RunSubroutine(splash, gNullStr, -1));
  EXPECT_FALSE(NSubroutineMgr::GetInstance()->IsSubroutineRunning(H("Intro Splash Cinematic (PUBLIC_TEST_BUILD)")));
  EXPECT_FLOAT_EQ(scoped.game.screenFade, 1.0f);
}

// Presses of Accept in the "Menus" group on chosen frames.
class ScriptedControls : public NControlInterface {
 public:
  std::vector<int> pressFrames;
  // The test moves this on itself. A press is not used up by asking, so every query within the
  // same frame gets the same answer.
  int frame = 0;
  bool IsDownEdge(NHashedString group, NHashedString control, float) override {
    return group == NHashedString("Menus") && control == NHashedString("Accept") &&
           std::find(pressFrames.begin(), pressFrames.end(), frame) != pressFrames.end();
  }
  bool IsKeyDown(int) override { return false; }
  NString GetControlString(NHashedString, NHashedString) override { return NString("A"); }
};

TEST_F(NoticeSplashTest, ASkipNeedsTwoPressesAfterThreeSeconds) {
  // Frames of 0.5 s: frame f updates at elapsed 0.5 f.
  const struct Case {
    const char* name;
    // Frame numbers, half a second each. Frames 2 and 3 are 1.0 s and 1.5 s, both too early.
    // Frames 6 and 9 are 3.0 s and 4.5 s, close enough to count as a pair. Frame 15 is 7.5 s, 4.5
    // s after frame 6, so it counts as a new first press and frame 16 completes the pair.
    std::vector<int> presses;
    int endsAtFrame;  // -1: still running after 20 frames
  } kCases[] = {
      {"a press before 3 s is ignored", {2, 3}, -1},
      {"a second press within 4 s ends it", {6, 9}, 9},
      {"after 4 s a new first press is needed", {6, 15, 16}, 16},
      {"one press only shows the prompt", {7}, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScriptedControls controls;
    controls.pressFrames = c.presses;
    NControlInterface::Instance = &controls;
    // Lives on the stack and is driven by hand, not through the manager, so the test can see which
    // single update returns false.
    PublicTestIntroSplash splash;
    splash.Init();
    int ended = -1;
    // The loop counts with the controls' own frame number, which keeps the scripted presses in
    // step with the updates.
    for (controls.frame = 0; controls.frame < 20; ++controls.frame) {
      if (!splash.Update(0.0f, 0.5f)) {
        ended = controls.frame;
        break;
      }
    }
    EXPECT_EQ(ended, c.endsAtFrame);
    splash.Deinit(true);
    // Clears anything that Deinit may have started, so each row begins with an empty manager.
    NSubroutineMgr::DestroyInstance();
    // The controls are local to this round of the loop, so the global pointer must let go of them
    // before they are destroyed.
    NControlInterface::Instance = previousControls;
  }
}

// ---- Intro sequence ----

IntroScene Scene(int visibleChars) {
  // Only the duration is filled in; finding the scene for a given time needs neither picture nor
  // caption.
  IntroScene scene;
  scene.duration = VorlikIntroSequence::SceneDuration(visibleChars);
  return scene;
}

TEST(IntroTiming, SceneLengthsAndSpans) {
  // Typing runs at 32 characters a second and 4.125 s are added on top: 64 / 32 + 4.125 = 6.125. A
  // scene without text keeps just the fixed part.
  EXPECT_FLOAT_EQ(VorlikIntroSequence::SceneDuration(64), 6.125f);
  EXPECT_FLOAT_EQ(VorlikIntroSequence::SceneDuration(0), 4.125f);
  NUtilVector<IntroScene> scenes;
  scenes.push(Scene(64));  // 1.5 .. 7.625
  scenes.push(Scene(0));   // 7.625 .. 11.75
  const struct {
    float elapsed;
    // During the lead-in and past the last span the result is index 0 with local time 0 and
    // duration 1, so the index alone does not tell that a scene is showing.
    int index;
    float local, duration;
  } kCases[] = {
      {0.0f, 0, 0.0f, 1.0f},        // lead-in
      {1.49f, 0, 0.0f, 1.0f},       // still lead-in
      {1.5f, 0, 0.0f, 6.125f},      // scene 0 starts
      {7.625f, 0, 6.125f, 6.125f},  // the end of a span is still that scene
      {7.626f, 1, 0.001f, 4.125f},  // the next starts strictly after it
      {11.75f, 1, 4.125f, 4.125f},
      {12.0f, 0, 0.0f, 1.0f},  // past every span
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.elapsed);
    const VorlikIntroSequence::Showing s = VorlikIntroSequence::FindScene(scenes, c.elapsed);
    EXPECT_EQ(s.index, c.index);
    EXPECT_NEAR(s.local, c.local, 1e-4f);
    EXPECT_FLOAT_EQ(s.duration, c.duration);
  }
  // An empty list also yields index 0, so the list's size has to be checked before the index is
  // used on it.
  EXPECT_EQ(VorlikIntroSequence::FindScene(NUtilVector<IntroScene>(), 3.0f).index, 0);
}

TEST(IntroTiming, FadesAndTypingAtSampleTimes) {
  // One scene of 64 characters: d 6.125, o 5.75, fade-out from 5.125.
  const float d = 6.125f;
  const struct {
    float elapsed, local;
    // The two fades run in opposite senses: screen 0 is black and 1 is fully lit, while palette 1
    // is black and 0 is full colour. The screen fade climbs over the 1.5 s lead-in. The palette
    // clears over the first 0.625 s of a scene and darkens again from 5.125 s to 5.75 s, so local
    // time 5.4375 gives 0.3125 / 0.625 = 0.5.
    float screen, palette;
    // Local time times 32, held at the caption's length: 0.3125 s gives 10, 2 s gives 64, and 5.9
    // s still gives 64.
    int typed;
  } kCases[] = {
      {0.0f, 0.0f, 0.0f, 1.0f, 0},       // lead-in: black
      {0.75f, 0.0f, 0.5f, 1.0f, 0},      // half way up the screen fade
      {1.5f, 0.0f, 1.0f, 1.0f, 0},       // scene starts black
      {1.8125f, 0.3125f, 1.0f, 0.5f, 10},  // half faded in
      {2.5f, 1.0f, 1.0f, 0.0f, 32},      // held
      {3.5f, 2.0f, 1.0f, 0.0f, 64},      // every character typed
      {6.9375f, 5.4375f, 1.0f, 0.5f, 64},  // half faded out
      {7.4f, 5.9f, 1.0f, 1.0f, 64},      // the black gap
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.elapsed);
    EXPECT_NEAR(VorlikIntroSequence::ScreenFadeAt(c.elapsed), c.screen, 1e-5f);
    EXPECT_NEAR(VorlikIntroSequence::SceneFadeAt(c.elapsed, c.local, d), c.palette, 1e-5f);
    EXPECT_EQ(VorlikIntroSequence::TypedChars(c.local, 64), c.typed);
  }
  // A time before the scene's start must not turn into a negative count.
  EXPECT_EQ(VorlikIntroSequence::TypedChars(-1.0f, 64), 0);
}

class IntroTest : public StagingTest {
 protected:
  void SetUp() override {
    StagingTest::SetUp();
    NConfigFile::GetInstance()->RegisterConfigVariable(gNullStr, H("QuickStart"), false, nullptr);
    // Makes the temporary folder a data source, so the intro finds the files a test writes there
    // by their bare names.
    NStreamMgr::GetInstance()->AddSourceFolder(dir.c_str());
    game.font = font.get();
    // The callback and the registered class together let the intro create its card entity by
    // class; both have to be in place before a sequence is run.
    NEntityFactory::AddEntityCreationCallback(&VorlikEntityCreationCallbacks::ExtendedEntityCreation);
    VorlikEntityCreationCallbacks::RegisterEntityClass<IntroCard>();
  }
  void TearDown() override {
    VorlikEntityCreationCallbacks::WithdrawEntityClass<IntroCard>();
    // Empties the whole callback list, not just the entry added in SetUp.
    NEntityFactory::EntityCreationCallbacks.clear();
    // Each test writes its own intro definition, so one that was loaded here must not be around
    // for the next test.
    NDefMgr::DestroyInstance();
    NStreamMgr::GetInstance()->RemoveSourceFolder(dir.c_str());
    NConfigFile::DestroyInstance();
    StagingTest::TearDown();
  }
  // "Intro.ndd" with one "Scene" per (image, text) pair.
  void WriteIntro(const std::vector<std::pair<const char*, const char*>>& scenes) {
    NDefFile file;
    NDefFileNode intro;
    intro.Name = H("Intro");
    // The order of the pairs is kept as the order of the child nodes, and so becomes the order of
    // the scenes.
    for (const auto& [image, text] : scenes) {
      NDefFileNode scene;
      scene.Name = H("Scene");
      scene.SetKeyValue(H("Image"), image);
      scene.SetKeyValue(H("Text"), text);
      intro.AddChild(scene);
    }
    file.Root.AddChild(intro);
    ASSERT_TRUE(file.SaveCooked((dir + "Intro.ndd").c_str()));
  }
  void WritePicture(const char* name) {
    NImage picture;
    // Sets only the size, 256 by 240 with 3 channels; the tests look at the picture's width and at
    // whether its texture exists, not at its colours.
    ASSERT_TRUE(picture.init(256, 240, 3, -1));
    ASSERT_TRUE(picture.saveBMP((dir + name).c_str()));
  }
  bool TextureAlive() { return NTexMgr::GetInstance()->textures.exists(H("Texture_Intro")); }

  // The folder is a member of the base fixture and therefore exists before this initializer runs.
  // The trailing slash lets file names be appended directly.
  std::string dir = folder.root() + "/";
};

TEST_F(IntroTest, WithoutIntroFileOnlyTheLeadInRuns) {
  // Scenes and duration are settled by the constructor; nothing is initialised or updated here.
  VorlikIntroSequence intro;
  EXPECT_EQ(intro.scenes.size(), 0u);
  EXPECT_FLOAT_EQ(intro.Duration, 1.5f);
}

TEST_F(IntroTest, QuickStartGivesDurationZero) {
  NConfigFile::GetInstance()->SetVariableValue(gNullStr, H("QuickStart"), "true");
  VorlikIntroSequence intro;
  EXPECT_FLOAT_EQ(intro.Duration, 0.0f);
}

TEST_F(IntroTest, CaptionsAreWrappedCopiesAndBadPicturesShowBlack) {
  WritePicture("intro_a.bmp");
  WriteIntro({{"intro_a.bmp", "VorlikGame.Intro.Missing"}, {"nothing_here.bmp", ""}});
  VorlikIntroSequence intro;
  ASSERT_EQ(intro.scenes.size(), 2u);
  EXPECT_EQ(intro.scenes[0].picture.width, 256);
  // A picture that can't be read leaves width 0 but does not drop the scene, whose time still
  // counts towards the total below.
  EXPECT_EQ(intro.scenes[1].picture.width, 0);
  EXPECT_NEAR(intro.Duration,
              1.5f + intro.scenes[0].duration + intro.scenes[1].duration, 1e-4f);
  // A caption is wrapped without touching the text it came from.
  const NString text("one two three four five six seven eight nine ten eleven twelve");
  const NString wrapped = VorlikIntroSequence::WrapCaption(font.get(), text);
  EXPECT_EQ(S(text), "one two three four five six seven eight nine ten eleven twelve");
  EXPECT_NE(S(wrapped).find('\n'), std::string::npos);
  // Typing time and typed count both come from the perceived length, so wrapping must not change
  // it.
  EXPECT_EQ(wrapped.perceivedLength, text.perceivedLength);
}

TEST_F(IntroTest, ShowsEachSceneTypesItsCaptionAndCleansUp) {
  WritePicture("intro_a.bmp");
  WriteIntro({{"intro_a.bmp", "VorlikGame.Intro.Scene1"}, {"nothing_here.bmp", "VorlikGame.Intro.Scene2"}});
  auto* intro = new VorlikIntroSequence();
  ASSERT_EQ(intro->scenes.size(), 2u);
  const NString caption = intro->scenes[0].caption;
  // The later check expects 16 characters to be typed, which only shows a partly typed caption if
  // the whole is longer.
  ASSERT_GT(caption.perceivedLength, 20);
  // The menu manager's own assets are made before the counts are taken.
  NMenuMgr::GetInstance();
  const unsigned texturesBefore = NTexMgr::GetInstance()->textures.size();
  const unsigned shadersBefore = NShaderMgr::GetInstance()->shaders.size();
  NSubroutineMgr* mgr = NSubroutineMgr::GetInstance();
  ASSERT_TRUE(mgr->RunSubroutine(intro, gNullStr, -1));
  EXPECT_TRUE(mgr->IsBlockingInput());
  EXPECT_EQ(NShaderMgr::GetInstance()->shaders.size(), shadersBefore + 1);
  // Init's first update: the card exists and scene 0's picture is in the
  // texture during the lead-in, the palette black and no caption drawn.
  ASSERT_NE(intro->card, nullptr);
  EXPECT_TRUE(NTexMgr::GetInstance()->textures.exists(H("Texture_Intro")));
  EXPECT_FLOAT_EQ(Fade(), 1.0f);
  EXPECT_TRUE(Drawn().empty());
  // Belongs to the card, so this pointer may be used only while the intro is running; the checks
  // after the end leave it alone.
  NRenderableInterface* quad = static_cast<IntroCard*>(intro->card)->GetQuad();
  ASSERT_NE(quad, nullptr);
  EXPECT_TRUE(quad->visible);

  // Half a second into scene 0 (1.5 s of lead-in, 0.25 s steps): the fade
  // is 1 - 0.5/0.625 and the first 16 characters are typed at 16,152.
  for (int i = 0; i < 8; ++i) mgr->Update(0.0f, 0.25f, 4);
  // Clears the texts queued by the eight updates, so the zero-length update that follows leaves
  // exactly one drawn caption, the one for 2.0 s.
  font->Tick_CommitUpdate(0.0f, 1);
  mgr->Update(0.0f, 0.0f, 4);
  EXPECT_NEAR(Fade(), 1.0f - 0.5f / 0.625f, 1e-5f);
  // Converts the 16 perceived characters, 0.5 s at 32 a second, into a length within the stored
  // text before cutting it.
  const std::string typed = S(caption).substr(0, size_t(caption.PercToRealLen(16)));
  EXPECT_EQ(Drawn(), std::vector<std::string>{"16,152:" + typed});

  // Into scene 1, whose picture could not be read: no texture, the card
  // hidden, the scene drawn on black.
  while (intro->Elapsed <= 1.5f + intro->scenes[0].duration + 0.1f) mgr->Update(0.0f, 0.25f, 4);
  mgr->Update(0.0f, 0.0f, 4);
  EXPECT_EQ(intro->currentScene, 1);
  EXPECT_FALSE(NTexMgr::GetInstance()->textures.exists(H("Texture_Intro")));
  EXPECT_FALSE(quad->visible);

  // The end: the title opened with its fade skipped, card and texture gone,
  // the palette back in colour.
  game.calls.clear();
  // At most 100 steps, or 25 s, so an intro that never ends fails the check below instead of
  // hanging the test.
  for (int i = 0; i < 100 && mgr->IsSubroutineRunning(H("Vorlik Intro Sequence")); ++i)
    mgr->Update(0.0f, 0.25f, 4);
  EXPECT_FALSE(mgr->IsSubroutineRunning(H("Vorlik Intro Sequence")));
  EXPECT_EQ(game.calls, std::vector<std::string>{"title menu"});
  NMenuMgr::GetInstance()->Update(0.0f);
  ASSERT_NE(NMenuMgr::GetInstance()->TopMenu(), nullptr);
  EXPECT_EQ(NMenuMgr::GetInstance()->State, MenuState_Ready);
  EXPECT_FALSE(NTexMgr::GetInstance()->textures.exists(H("Texture_Intro")));
  EXPECT_FLOAT_EQ(Fade(), 0.0f);
  // Every texture and shader the intro took is given back.
  EXPECT_EQ(NTexMgr::GetInstance()->textures.size(), texturesBefore);
  EXPECT_EQ(NShaderMgr::GetInstance()->shaders.size(), shadersBefore);
}

TEST_F(IntroTest, ASkipCountsOnlyAfterTheLeadIn) {
  struct Controls : NControlInterface {
    // Stays true once set, so each update sees a press; an intro that accepted one during the
    // lead-in would end on the very first update.
    bool press = false;
    bool IsDownEdge(NHashedString group, NHashedString control, float) override {
      return press && group == H("Menus") && control == H("Accept");
    }
    bool IsKeyDown(int) override { return false; }
    NString GetControlString(NHashedString, NHashedString) override { return NString("A"); }
  } controls;
  NControlInterface* previous = NControlInterface::Instance;
  NControlInterface::Instance = &controls;
  NSubroutineMgr* mgr = NSubroutineMgr::GetInstance();
  ASSERT_TRUE(mgr->RunSubroutine(new VorlikIntroSequence(), gNullStr, -1));
  auto* intro = static_cast<VorlikIntroSequence*>(mgr->GetSubroutine(H("Vorlik Intro Sequence")));
  // No intro file is written, so the intro would run out by itself at 1.5 s, just when the skip is
  // due. The long duration leaves the press as the only thing that can end it.
  intro->Duration = 100.0f;
  controls.press = true;
  for (int i = 0; i < 5; ++i) mgr->Update(0.0f, 0.25f, 4);  // to 1.25 s
  EXPECT_TRUE(mgr->IsSubroutineRunning(H("Vorlik Intro Sequence")));
  mgr->Update(0.0f, 0.25f, 4);  // 1.25 s: still too early
  mgr->Update(0.0f, 0.25f, 4);  // 1.5 s: one press ends it
  EXPECT_FALSE(mgr->IsSubroutineRunning(H("Vorlik Intro Sequence")));
  // The controls are local to this test, so the pointer goes back before they are destroyed.
  NControlInterface::Instance = previous;
}
}  // namespace

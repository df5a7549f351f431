// The engine's video menu: the resolution it starts on, its spinner texts,
// stepping and wrapping, leaving with and without held changes (Yes applies
// them through the game object, No drops them, Cancel stays), the window
// flags Yes passes on, an empty or degenerate resolution list, and the ways
// on to the brightness and colour-filter menus.
#include "engine/ui/NDefaultVideoMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/NDefaultAccessibilityMenu.h"
#include "engine/ui/NDefaultBrightnessMenu.h"
#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NMenuQuads.h"
#include "tests/engine/ui/EngineMenuTestSupport.h"

namespace video_menu_test {

using namespace menu_test;

// The values are positions in the menu's Buttons, in the order the first test's rows check. The
// tests select rows of the video menu by them, so a button added in the middle of the menu shifts
// all that follow.
enum : int32_t { kBack = 0, kResolution = 1, kWindowing = 2, kVSync = 3, kBrightness = 4, kColorBlind = 5 };

// Every test starts from seven listed sizes and a stored windowed 1024x768, which is entry 2, so
// the expected indices count from there. Choices the menu holds are read from its own fields,
// stored settings through Int and Bool; most tests turn on the difference between the two.
class VideoMenuTest : public EngineMenuTest {
 protected:
  void SetUp() override {
    EngineMenuTest::SetUp();
    // The order matters: sizes rise by width, then by height, and the tests name entries by their
    // position in this list.
    List({{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1366, 768}, {1680, 1050}});
    Configure(false, 1024, 768);
  }
  // Replaces the whole list rather than adding to it. The tests call it before they make a menu,
  // which has its entries in its own Resolutions.
  void List(std::vector<ScreenResolution> sizes) {
    game.screenResolutions.clear();
    for (const ScreenResolution& s : sizes) game.screenResolutions.push(s);
  }
  void Set(const char* name, const char* value) { Config()->SetVariableValue(H("Video"), H(name), value); }
  // Writes only the size pair of the chosen mode and leaves the other as it stood. After SetUp the
  // fullscreen pair is therefore untouched, which the test of No relies on when it finds a width
  // of 1920.
  void Configure(bool fullscreen, int width, int height) {
    Set("Fullscreen", fullscreen ? "true" : "false");
    const std::string w = std::to_string(width), h = std::to_string(height);
    Set(fullscreen ? "WidthFullscreen" : "WidthWindowed", w.c_str());
    Set(fullscreen ? "HeightFullscreen" : "HeightWindowed", h.c_str());
  }
  // Goes through the game's factory, as the real menus do, and gives null when the menu on top is
  // of another class.
  NDefaultVideoMenu* OpenVideo() {
    Open(game.GetVideoMenu());
    return Top<NDefaultVideoMenu>();
  }
  // Back, then the answer to the question: 0 Yes, 1 No, 2 Cancel.
  void Leave(int answer) {
    // Needs the video menu on top with a step already made; without one, Back closes the menu at
    // once and no question comes up.
    Mgr()->TopMenu()->Select(kBack);
    Send(MenuMsg_Accept);
    auto* question = Top<NDefaultConfirmationMenu>();
    // A failed ASSERT returns from this helper only, and the calling test goes on.
    ASSERT_TRUE(question);
    question->Select(answer);
    Send(MenuMsg_Accept);
  }
};

TEST_F(VideoMenuTest, TheButtonsStandInPlaceAndShowTheSettings) {
  Set("VSync", "false");
  NDefaultVideoMenu* menu = OpenVideo();
  ASSERT_TRUE(menu);
  struct Row {
    const char* name;
    float y;
    std::string text;
    int32_t clickMode;
  };
  // Back is the first button but stands lowest: the other five run from 244 to 468 in steps of 56,
  // and Back follows at 524.
  const Row kRows[] = {
      {"Back", 524, "Back", ClickMode_Accept},
      {"Spinner_AvailRes", 244, "< Resolution: 1024x768 (4:3) >", ClickMode_HorizontalSpinner},
      {"Spinner_Windowing", 300, "< Display: Windowed >", ClickMode_HorizontalSpinner},
      {"Spinner_VSync", 356, "< Vertical sync: Off >", ClickMode_HorizontalSpinner},
      {"Brightness", 412, "Brightness", ClickMode_Accept},
      {"ColorBlind", 468, MenuString("OptionsMenu", "Accessibility"), ClickMode_Accept},
  };
  ASSERT_EQ(menu->Buttons.size(), 6u);
  for (unsigned i = 0; i < 6; ++i) {
    SCOPED_TRACE(kRows[i].name);
    EXPECT_EQ(menu->Buttons[i]->Name, H(kRows[i].name));
    EXPECT_EQ(menu->Buttons[i]->Location, NVec2(512, kRows[i].y));
    EXPECT_EQ(Text(menu->Buttons[i]), kRows[i].text);
    EXPECT_EQ(menu->Buttons[i]->ClickMode, kRows[i].clickMode);
  }
  // The widest text (30 characters of 28 units) and the margins.
  ASSERT_EQ(menu->Underlays.size(), 1u);
  // "< Resolution: 1024x768 (4:3) >" is the 30 characters, so the width is 840 + 160 = 1000. In
  // the half-size font below, the same sum gives 420 + 160 = 580, and the lower limit of 960 takes
  // over.
  EXPECT_FLOAT_EQ(menu->Underlays[0]->Bounds.width, 30 * 28 + 160);
  EXPECT_FALSE(menu->ChangesPending);
  EXPECT_EQ(menu->SelectedIndex, kBack);

  // In a font half as large the panel is still 960 wide, centred where it was.
  auto small = MakeFont(32);
  game.defaultMenuFont = small.get();
  NDefaultVideoMenu narrow;
  const NMenuBounds& panel = narrow.Underlays[0]->Bounds;
  EXPECT_FLOAT_EQ(panel.width, 960);
  EXPECT_NEAR(panel.left + panel.width / 2, 512, 1);
  // The game holds a bare pointer, so the fixture's font must be back before small is destroyed at
  // the end of the test.
  game.defaultMenuFont = font.get();
}

TEST_F(VideoMenuTest, ItStartsOnTheLargestListedSizeNotAboveTheConfiguredOne) {
  struct Case {
    bool fullscreen;
    int width, height;
    int expected;
  };
  // Width decides first, and height counts only between equal widths. For 1100x700, entry 2
  // (1024x768) is narrower and so fits although it is taller; for 1280x800, entries 3 and 4 tie on
  // width and only 720 is within 800.
  const Case kCases[] = {
      {false, 1024, 768, 2},   // listed as it is
      {false, 1280, 800, 3},   // 1280x720 fits, 1280x1024 does not
      {false, 1100, 700, 2},   // narrower entries count whatever their height
      {true, 1920, 1080, 6},   // the fullscreen size in fullscreen
      {false, 320, 240, 0},    // below every entry: the first
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // By the fullscreen row the windowed pair still holds 1100x700 from the row before, so an
    // answer of 6 instead of 2 shows that the mode picks the pair.
    Configure(c.fullscreen, c.width, c.height);
    NDefaultVideoMenu menu;
    EXPECT_EQ(menu.ResolutionIndex, c.expected);
    EXPECT_EQ(menu.WindowMode, c.fullscreen ? 1 : 0);
  }
}

TEST_F(VideoMenuTest, TheResolutionShowsItsReducedShape) {
  struct Case {
    uint32_t w, h;
    const char* text;
  };
  // The shape is the size divided by its greatest common divisor: 1280x1024 by 256 gives 5:4.
  // 1680x1050 by 210 gives 8:5, which is shown as 16:10. 1366x768 reduces only to 683:384, close
  // to 16:9, hence the "~". For 640x0 the divisor is 640, giving 1:0; for 0x0 it is 0 and cannot
  // be divided by.
  const Case kCases[] = {
      {1680, 1050, "(16:10)"}, {1440, 900, "(16:10)"}, {1366, 768, "(~16:9)"}, {1360, 768, "(~16:9)"},
      {1280, 1024, "(5:4)"},   {1920, 1080, "(16:9)"}, {800, 600, "(4:3)"},
      // Degenerate entries show without dividing by zero.
      {640, 0, "(1:0)"},       {0, 0, "(0:0)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // With a single entry the menu starts on it whether or not it fits the configured 1024x768,
    // since the first entry is also the fallback.
    List({{c.w, c.h}});
    NDefaultVideoMenu menu;
    NString out;
    menu.GetResSpinnerText(out);
    EXPECT_EQ(Text(out), "< Resolution: " + std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.text + " >");
  }
}

TEST_F(VideoMenuTest, WithNoListedSizeItOffersTheConfiguredOne) {
  List({});
  NDefaultVideoMenu* menu = OpenVideo();
  ASSERT_EQ(menu->Resolutions.size(), 1u);
  EXPECT_EQ(menu->ResolutionIndex, 0);
  EXPECT_EQ(Text(menu->Buttons[kResolution]), "< Resolution: 1024x768 (4:3) >");
  menu->Select(kResolution);
  // Both steps wrap onto the only entry, yet they count as changes, so Leave finds its question
  // and Yes writes the same 1024x768 back.
  Send(MenuMsg_Right);
  Send(MenuMsg_Left);
  EXPECT_EQ(menu->ResolutionIndex, 0);
  Leave(0);
  EXPECT_TRUE(Mgr()->Empty());
  EXPECT_EQ(Int("Video", "WidthWindowed"), 1024);
  EXPECT_EQ(Int("Video", "HeightWindowed"), 768);
}

TEST_F(VideoMenuTest, SpinnersStepAndWrapBothWays) {
  NDefaultVideoMenu* menu = OpenVideo();
  menu->Select(kResolution);
  struct Step {
    EMenuMessage message;
    int32_t index;
  };
  // From 1024x768 (2): the last entry wraps to the first and back.
  for (const Step& s : {Step{MenuMsg_Right, 3}, Step{MenuMsg_Right, 4}, Step{MenuMsg_Right, 5},
                        Step{MenuMsg_Right, 6}, Step{MenuMsg_Right, 0}, Step{MenuMsg_Left, 6}}) {
    Send(s.message);
    EXPECT_EQ(menu->ResolutionIndex, s.index);
  }
  EXPECT_EQ(Text(menu->Buttons[kResolution]), "< Resolution: 1680x1050 (16:10) >");
  // Accept does not move the resolution.
  Send(MenuMsg_Accept);
  EXPECT_EQ(menu->ResolutionIndex, 6);

  menu->Select(kWindowing);
  for (EMenuMessage m : {MenuMsg_Right, MenuMsg_Right, MenuMsg_Left}) {
    const int32_t before = menu->WindowMode;
    Send(m);
    // There are two modes, so either direction swaps them: 0, 1, 0, 1 over the three messages.
    // Accept swaps them too, unlike on the resolution row.
    EXPECT_EQ(menu->WindowMode, 1 - before);
  }
  EXPECT_EQ(Text(menu->Buttons[kWindowing]), "< Display: Fullscreen >");
  Send(MenuMsg_Accept);
  EXPECT_EQ(menu->WindowMode, 0);

  // VSync is stored as true here, so three flips end on Off.
  menu->Select(kVSync);
  for (EMenuMessage m : {MenuMsg_Left, MenuMsg_Right, MenuMsg_Accept}) {
    const bool before = menu->VSync;
    Send(m);
    EXPECT_EQ(menu->VSync, !before);
  }
  EXPECT_EQ(Text(menu->Buttons[kVSync]), "< Vertical sync: Off >");
  // The stored settings are untouched while the menu holds its choices.
  EXPECT_EQ(Int("Video", "WidthWindowed"), 1024);
  EXPECT_TRUE(Bool("Video", "VSync"));
  EXPECT_FALSE(Bool("Video", "Fullscreen"));
}

TEST_F(VideoMenuTest, LeavingAtOnceAsksNothing) {
  // Back is selected when the menu opens, so Accept presses it; Cancel takes the same way out.
  for (EMenuMessage m : {MenuMsg_Accept, MenuMsg_Cancel}) {
    OpenVideo();
    Send(m);
    EXPECT_TRUE(Mgr()->Empty());
  }
}

TEST_F(VideoMenuTest, AnyStepMakesLeavingAskAndCancelKeepsTheChoices) {
  NDefaultVideoMenu* menu = OpenVideo();
  // A step on Back is no change, but counts as one.
  Send(MenuMsg_Right);
  EXPECT_TRUE(menu->ChangesPending);
  menu->Select(kResolution);
  Send(MenuMsg_Right);
  Send(MenuMsg_Cancel);
  auto* question = Top<NDefaultConfirmationMenu>();
  ASSERT_TRUE(question);
  EXPECT_TRUE(question->WithCancel);
  // The question starts on its last answer, Cancel, so an Accept pressed by habit neither applies
  // nor drops anything.
  EXPECT_EQ(question->SelectedIndex, 2);
  EXPECT_EQ(Text(question->TextLabel), MenuString("VideoMenu", "ConfirmChanges"));
  // Cancel chosen, then cancel pressed: each time back in the video menu.
  Send(MenuMsg_Accept);
  ASSERT_EQ(Mgr()->TopMenu(), menu);
  // The first Cancel leaves the video menu and raises the question again, because the change is
  // still held; the second answers that question.
  Send(MenuMsg_Cancel);
  Send(MenuMsg_Cancel);
  ASSERT_EQ(Mgr()->TopMenu(), menu);
  EXPECT_EQ(menu->ResolutionIndex, 3);
  EXPECT_EQ(Text(menu->Buttons[kResolution]), "< Resolution: 1280x720 (16:9) >");
}

TEST_F(VideoMenuTest, NoLeavesWithTheStoredSettingsUnchanged) {
  NDefaultVideoMenu* menu = OpenVideo();
  menu->Select(kResolution);
  Send(MenuMsg_Right);
  menu->Select(kWindowing);
  Send(MenuMsg_Right);
  menu->Select(kVSync);
  Send(MenuMsg_Right);
  Leave(1);
  EXPECT_TRUE(Mgr()->Empty());
  EXPECT_FALSE(Bool("Video", "Fullscreen"));
  EXPECT_TRUE(Bool("Video", "VSync"));
  EXPECT_EQ(Int("Video", "WidthWindowed"), 1024);
  EXPECT_EQ(Int("Video", "HeightWindowed"), 768);
  // Fullscreen was chosen along with 1280x720, so a Yes would have changed this width; it must
  // still be the one stored before.
  EXPECT_EQ(Int("Video", "WidthFullscreen"), 1920);
}

TEST_F(VideoMenuTest, YesAppliesTheChoicesWithTheWindowFlagsTheyImply) {
  struct Case {
    const char* what;
    bool chooseFullscreen;
    bool storedWindowedFull, storedStretch;
    bool fullscreen, windowedFull, stretch;
  };
  // In these rows the fullscreen-windowed flag is passed on only when the choice is windowed, and
  // stretch is on when it was stored or when that flag is passed on. Row three stores true and
  // false, stays windowed and so ends with both true.
  const Case kCases[] = {
      {"fullscreen never passes fullscreen-windowed", true, true, true, true, false, true},
      {"fullscreen keeps the stored stretch", true, true, false, true, false, false},
      {"windowed with the flag on stretches", false, true, false, false, true, true},
      {"windowed with the flag off keeps it all", false, false, false, false, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Yes stores its choices, so each case must put the start back: from 1024x768 one step right
    // is 1280x720, and from VSync on one step is off.
    Configure(false, 1024, 768);
    Set("FullscreenWindowed", c.storedWindowedFull ? "true" : "false");
    Set("FullscreenWindowedStretch", c.storedStretch ? "true" : "false");
    Set("VSync", "true");
    // The menu has no row for this setting; a value of 2 shows that applying the others carries it
    // through unchanged.
    Set("FXAA", "2");
    NDefaultVideoMenu* menu = OpenVideo();
    menu->Select(kResolution);
    Send(MenuMsg_Right);  // 1280x720
    menu->Select(kVSync);
    Send(MenuMsg_Right);
    if (c.chooseFullscreen) {
      menu->Select(kWindowing);
      Send(MenuMsg_Right);
    }
    Leave(0);
    // The question and the video menu have both gone.
    EXPECT_TRUE(Mgr()->Empty());
    EXPECT_EQ(Bool("Video", "Fullscreen"), c.fullscreen);
    EXPECT_EQ(Bool("Video", "FullscreenWindowed"), c.windowedFull);
    EXPECT_EQ(Bool("Video", "FullscreenWindowedStretch"), c.stretch);
    EXPECT_FALSE(Bool("Video", "VSync"));
    EXPECT_EQ(Int("Video", "FXAA"), 2);
    // The chosen size goes to the pair of the mode chosen in the menu, not of the mode it opened
    // in.
    const char* width = c.fullscreen ? "WidthFullscreen" : "WidthWindowed";
    const char* height = c.fullscreen ? "HeightFullscreen" : "HeightWindowed";
    EXPECT_EQ(Int("Video", width), 1280);
    EXPECT_EQ(Int("Video", height), 720);
    // Applied: the game's window size follows.
    EXPECT_EQ(game.windowWidth, 1280);
    EXPECT_EQ(game.windowHeight, 720);
  }
}

TEST_F(VideoMenuTest, BrightnessAndColourFiltersOpenWithoutHoldingAChange) {
  struct Case {
    int32_t button;
    bool (*isIt)(NGameMenu*);
  };
  const Case kCases[] = {
      {kBrightness, [](NGameMenu* m) { return dynamic_cast<NDefaultBrightnessMenu*>(m) != nullptr; }},
      {kColorBlind, [](NGameMenu* m) { return dynamic_cast<NDefaultAccessibilityMenu*>(m) != nullptr; }},
  };
  NDefaultVideoMenu* menu = OpenVideo();
  for (const Case& c : kCases) {
    menu->Select(c.button);
    Send(MenuMsg_Accept);
    EXPECT_TRUE(c.isIt(Mgr()->TopMenu()));
    Send(MenuMsg_Cancel);
    ASSERT_EQ(Mgr()->TopMenu(), menu);
  }
  // Accept on these two rows only opens a menu and, unlike a step, marks nothing as changed, so
  // Back then closes without a question.
  EXPECT_FALSE(menu->ChangesPending);
  menu->Select(kBack);
  Send(MenuMsg_Accept);
  EXPECT_TRUE(Mgr()->Empty());
}

}  // namespace video_menu_test

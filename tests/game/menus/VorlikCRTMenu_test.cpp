// The screen settings menu: its layout over developer mode and the
// simulation switch, the switch enabling the pages at once, the reset that
// keeps the switch and runs the callbacks only once every default is back,
// the backdrop kept away, and the tuner meshes shown for its whole life.
#include "game/menus/VorlikCRTMenu.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "game/menus/CRTTunerMenu.h"
#include "tests/game/menus/GameMenuTestSupport.h"

using namespace game_menu_test;

namespace {

using CRTMenuTest = GameMenuTest;

TEST_F(CRTMenuTest, LayoutAndEnabledOverDevModeAndSim) {
  struct Widget {
    const char* name;  // "" for Back
    float y;
    bool needsSim;
  };
  // Rows in the order of the Buttons array, 64 apart on screen except for Back, which comes first
  // here but lies at the bottom.
  const Widget kPlain[] = {{"", 640, false},
                           {"SpinnerButton_CRT_SIM", 128, false},
                           {"TunerButton_Shape", 192, false},
                           {"TunerButton_Color", 256, true},
                           {"TunerButton_Post", 320, true},
                           {"TunerButton_Lighting", 384, true},
                           {"ResetButton", 448, false}};
  // Developer mode adds the Camera row before Reset. To make room the rows start 32 higher, at 96
  // instead of 128, and Reset and Back each end up 32 lower, at 480 and 672.
  const Widget kDev[] = {{"", 672, false},
                         {"SpinnerButton_CRT_SIM", 96, false},
                         {"TunerButton_Shape", 160, false},
                         {"TunerButton_Color", 224, true},
                         {"TunerButton_Post", 288, true},
                         {"TunerButton_Lighting", 352, true},
                         {"TunerButton_Camera", 416, true},
                         {"ResetButton", 480, false}};
  for (bool dev : {false, true}) {
    for (bool sim : {false, true}) {
      SCOPED_TRACE(std::string(dev ? "dev " : "plain ") + (sim ? "sim" : "no sim"));
      // Both settings go in before the menu is constructed, because its buttons are checked
      // straight after construction, without opening it.
      Preset(nullptr, "DevMode", dev);
      Preset("CRT", "Sim", sim);
      VorlikCRTMenu menu;
      const Widget* expected = dev ? kDev : kPlain;
      const unsigned count = dev ? 8 : 7;
      ASSERT_EQ(menu.Buttons.size(), count);
      for (unsigned i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const NMenuButton* b = menu.Buttons[i];
        if (i > 0) {
          EXPECT_EQ(b->Name, H(expected[i].name));
        }
        EXPECT_EQ(b->Location, NVec2(512, expected[i].y));
        // With the simulation off the rows marked needsSim are disabled; Back, the switch, Shape
        // and Reset stay usable either way.
        EXPECT_EQ(b->Enabled, sim || !expected[i].needsSim);
      }
      EXPECT_EQ(menu.CameraButton != nullptr, dev);
      EXPECT_EQ(menu.bCRTSim, sim);
      ASSERT_EQ(menu.Underlays.size(), 2u);
      // Back has a panel of its own, the second underlay, and lies outside the first one.
      EXPECT_TRUE(Inside(menu.Underlays[1], menu.Buttons[0]));
      EXPECT_FALSE(Inside(menu.Underlays[0], menu.Buttons[0]));
    }
  }
}

TEST_F(CRTMenuTest, SpinningTheSimulationOnEnablesThePagesAtOnce) {
  Preset(nullptr, "DevMode", true);
  Preset("CRT", "Sim", false);
  Open(new VorlikCRTMenu());
  auto* menu = Top<VorlikCRTMenu>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Text(menu->Buttons[1]),
            "< " + GameString("GameOptions", "CRTSim") + ": " + GameString("GameOptions", "Off") + " >");
  // Down from the spinner skips the disabled pages: Shape, then Reset.
  menu->Select(2);
  Send(MenuMsg_Down);
  // Indices 3 to 6 are the disabled pages, so a single Down goes from 2 to 7, the last button of
  // the developer layout.
  EXPECT_EQ(menu->SelectedIndex, 7);
  menu->Select(1);
  Send(MenuMsg_Right);
  EXPECT_TRUE(Bool("CRT", "Sim"));
  EXPECT_EQ(CallCount("Sim"), 1);
  // Read from the menu that is already open: the switch has to update the existing buttons, not
  // just those of a menu built later.
  for (NMenuButton* b : {menu->ColorButton, menu->PostButton, menu->LightingButton, menu->CameraButton})
    EXPECT_TRUE(b->Enabled);
  Send(MenuMsg_Left);
  EXPECT_FALSE(Bool("CRT", "Sim"));
  EXPECT_FALSE(menu->ColorButton->Enabled);
  EXPECT_TRUE(menu->ShapeButton->Enabled);
  EXPECT_TRUE(menu->ResetMenuButton->Enabled);
  EXPECT_EQ(CallCount("Sim"), 2);
}

TEST_F(CRTMenuTest, EachTunerButtonOpensItsPageAndBackReturns) {
  struct Case {
    int index;
    const std::type_info& type;
  };
  // The type is compared exactly through typeid, which a page of a derived class would not pass.
  // The indices are those of the developer layout, where Camera is 6.
  const Case kCases[] = {{2, typeid(CRTTunerMenu_Shape)},
                         {3, typeid(CRTTunerMenu_Color)},
                         {4, typeid(CRTTunerMenu_Post)},
                         {5, typeid(CRTTunerMenu_Lighting)},
                         {6, typeid(CRTTunerMenu_Camera)}};
  Preset(nullptr, "DevMode", true);
  Preset("CRT", "Sim", true);
  Open(new VorlikCRTMenu());
  NGameMenu* menu = Mgr()->TopMenu();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    menu->Select(c.index);
    Send(MenuMsg_Accept);
    ASSERT_EQ(Depth(), 2);
    EXPECT_EQ(typeid(*Mgr()->TopMenu()), c.type);
    // The page was built before it opened: Back is selected.
    EXPECT_EQ(Mgr()->TopMenu()->SelectedIndex, 0);
    Send(MenuMsg_Accept);
    // The same pointer as before shows that the menu stayed beneath the page and was not built
    // anew.
    ASSERT_EQ(Mgr()->TopMenu(), menu);
  }
  menu->Select(0);
  Send(MenuMsg_Accept);
  EXPECT_TRUE(Mgr()->Empty());
}

TEST_F(CRTMenuTest, ResetKeepsTheSwitchAndCallsBackOnlyOnceAllDefaultsAreIn) {
  struct Setting {
    const char* section;
    const char* key;
    float changed;
    float def;
  };
  // Every changed value differs from its default, so a setting the reset missed cannot pass. The
  // list reaches into the unnamed section as well as CRT, NTSC and Lighting.
  const Setting kSettings[] = {{nullptr, "FOV", 30, 15},          {"CRT", "Overscan", 1.5f, 0.98f},
                               {"CRT", "PixelSharpness", 0.9f, 0.3f}, {"CRT", "BloomBufferScale", 0.2f, 0.0625f},
                               {"NTSC", "Tint", 5.5f, 5.1831856f},  {"Lighting", "LightPosX", -4, 5},
                               {"CRT", "CameraEffects", 0.5f, 1}};
  auto value = [](const Setting& s) {
    return Config()->GetVariableValue_Float(s.section ? H(s.section) : gNullStr, H(s.key));
  };
  for (bool sim : {false, true}) {
    SCOPED_TRACE(sim);
    Preset("CRT", "Sim", sim);
    for (const Setting& s : kSettings) Preset(s.section, s.key, s.changed);
    // Cleared after the presets, so that the counts below hold the calls of the reset alone.
    Calls().clear();
    bool allInPlace = true;
    // Looks at all the settings during a callback. One that ran between two writes would find a
    // changed value, such as FOV still at 30, and the flag then stays false for the rest of the
    // round.
    OnCall() = [&] {
      for (const Setting& s : kSettings) allInPlace = allInPlace && value(s) == s.def;
    };
    // Called directly, past the question that normally stands before it; the question has its own
    // test below.
    VorlikCRTMenu::OnAcceptedReset(nullptr);
    // The hook holds references to locals of this loop, so it must go before they do.
    OnCall() = nullptr;
    for (const Setting& s : kSettings) EXPECT_EQ(value(s), s.def) << s.key;
    EXPECT_EQ(Bool("CRT", "Sim"), sim);
    EXPECT_TRUE(allInPlace);
    // Suppression left on after the reset would also silence later changes made by the player.
    EXPECT_FALSE(Config()->CallbacksSuppressed());
    for (const char* key : {"FOV", "PixelSharpness", "BloomBufferScale", "Tint", "IScalar", "QScalar", "CameraEffects"})
      EXPECT_EQ(CallCount(key), 1) << key;
    // Queued in the order the defaults went in: FOV, then CRT, then NTSC.
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls().front(), "FOV");
    // Position of a key's first call. A key that was never called gives the list's size, which is
    // why the counts are checked first.
    auto at = [](const char* key) { return std::find(Calls().begin(), Calls().end(), key) - Calls().begin(); };
    EXPECT_LT(at("PixelSharpness"), at("Tint"));
    EXPECT_LT(at("CameraEffects"), at("QScalar"));
  }
}

TEST_F(CRTMenuTest, TheResetQuestionOpensOnCancelAndAcceptingItChangesNothing) {
  Preset("CRT", "Overscan", 1.5f);
  Open(new VorlikCRTMenu());
  NGameMenu* menu = Mgr()->TopMenu();
  // Reset is index 6 only in the plain layout; with developer mode on, that index is the Camera
  // page.
  menu->Select(6);
  Send(MenuMsg_Accept);
  auto* question = Top<NoBackdropConfirmationMenu>();
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(question->WithCancel);
  EXPECT_EQ(Text(question->TextLabel), GameString("VorlikCRTMenu", "ConfirmReset"));
  float opacity = 0.7f;
  // Starts from a value other than zero, so the zero has to come from the override.
  question->OverrideBackdropOpacity(opacity);
  EXPECT_EQ(opacity, 0.0f);
  // Accept with no move in between lands on the preselected Cancel, so the question closes and the
  // changed Overscan of 1.5 survives without a callback.
  Send(MenuMsg_Accept);
  EXPECT_EQ(Mgr()->TopMenu(), menu);
  EXPECT_EQ(Float("CRT", "Overscan"), 1.5f);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(CRTMenuTest, TheBackdropFadesOnlyBetweenItAndTheOptionsMenu) {
  struct Case {
    MenuState state;
    MenuNavigation navigation;
    float expected;  // with the manager's opacity at 0.25
  };
  // Forward in and Back out are the moves between the options menu and this one, and give one
  // minus the manager's opacity: 1 - 0.25 = 0.75. The next two are the moves between this menu and
  // a page above it, where the backdrop stays at 0, as it does once the menu is ready.
  const Case kCases[] = {{MenuState_FadingIn, MenuNav_Forward, 0.75f},
                         {MenuState_FadingOut, MenuNav_Back, 0.75f},
                         {MenuState_FadingIn, MenuNav_Back, 0},
                         {MenuState_FadingOut, MenuNav_Forward, 0},
                         {MenuState_Ready, MenuNav_Forward, 0},
                         {MenuState_Ready, MenuNav_Back, 0}};
  VorlikCRTMenu menu;
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.state) * 10 + int(c.navigation));
    // The manager's fields are set by hand, so no transition has to be played and the menu need
    // not be opened.
    Mgr()->State = c.state;
    Mgr()->Navigation = c.navigation;
    Mgr()->Opacity = 0.25f;
    float opacity = 1;
    menu.OverrideBackdropOpacity(opacity);
    EXPECT_FLOAT_EQ(opacity, c.expected);
  }
  Mgr()->State = MenuState_Ready;
}

TEST_F(CRTMenuTest, TheTunerPicturesShowOnlyBesideATunerPage) {
  // Hidden to begin with, so that only the menus can have made them visible later.
  backMesh.visible = false;
  ballMesh.visible = false;
  vgame.TunerBackMesh = &backMesh;
  vgame.TunerBallMesh = &ballMesh;
  // Under the CRT menu's own rows they would be covered.
  Open(new VorlikCRTMenu());
  EXPECT_FALSE(backMesh.visible);
  EXPECT_FALSE(ballMesh.visible);
  Mgr()->TopMenu()->Select(2);
  Send(MenuMsg_Accept);
  ASSERT_NE(dynamic_cast<CRTTunerMenu_Shape*>(Mgr()->TopMenu()), nullptr);
  EXPECT_TRUE(backMesh.visible);
  EXPECT_TRUE(ballMesh.visible);
  // Back on the CRT menu, and out of it.
  Send(MenuMsg_Cancel);
  EXPECT_NE(dynamic_cast<VorlikCRTMenu*>(Mgr()->TopMenu()), nullptr);
  // Closing the page hides the meshes again, though the CRT menu beneath it is still open.
  EXPECT_FALSE(backMesh.visible);
  EXPECT_FALSE(ballMesh.visible);
  Send(MenuMsg_Cancel);
  EXPECT_TRUE(Mgr()->Empty());
  EXPECT_FALSE(backMesh.visible);
  // Without meshes the menus still come and go.
  vgame.TunerBackMesh = nullptr;
  // Both pointers are cleared before the test ends, so the game keeps none to these meshes.
  vgame.TunerBallMesh = nullptr;
  // Built and deleted without being opened, which runs the constructors and destructors with null
  // mesh pointers.
  delete new VorlikCRTMenu();
  delete new CRTTunerMenu_Shape();
}

}  // namespace

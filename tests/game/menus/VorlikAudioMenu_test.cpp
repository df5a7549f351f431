// The game's audio menu and the settings conventions it shares: the reverb
// spinner flipping both ways with one callback per change, the volume rows
// writing two decimals, the wide centred panel, and leaving.
#include "game/menus/VorlikAudioMenu.h"

#include "engine/ui/NMenuSlider.h"
#include "tests/game/menus/GameMenuTestSupport.h"

using namespace game_menu_test;

namespace {

using AudioMenuTest = GameMenuTest;

// Button order is not screen order: Back is index 0 yet lies lowest at y 576, the spinner is index
// 1 at y 448, and the volume rows stand above both at y 256 to 384. The other tests here select
// rows by these indices, so a change in the order breaks them too.
TEST_F(AudioMenuTest, BackFirstThenTheSpinnerThenThreeVolumeRows) {
  Open(vgame.GetAudioMenu());
  auto* menu = Top<VorlikAudioMenu>();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->Buttons.size(), 11u);
  EXPECT_EQ(Text(menu->Buttons[0]), MenuString("AudioMenu", "Back"));
  EXPECT_EQ(menu->Buttons[0]->Location, NVec2(512, 576));
  EXPECT_EQ(menu->Buttons[1]->Name, H("Spinner_Reverb"));
  EXPECT_EQ(menu->Buttons[1]->ClickMode, ClickMode_HorizontalSpinner);
  EXPECT_EQ(menu->Buttons[1]->Location, NVec2(512, 448));
  struct Row {
    const char* key;
    float y;
  };
  const Row kRows[] = {{"MasterVolume", 256}, {"MusicVolume", 320}, {"SoundVolume", 384}};
  for (unsigned k = 0; k < 3; ++k) {
    SCOPED_TRACE(kRows[k].key);
    // The sliders are entries 4, 7 and 10, one in every three, and the last of them is the last of
    // the eleven buttons.
    auto* slider = dynamic_cast<NConfigSlider*>(menu->Buttons[4 + 3 * k]);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->Section, H("Audio"));
    EXPECT_EQ(slider->Key, H(kRows[k].key));
    EXPECT_EQ(slider->Location, NVec2(332.8f, kRows[k].y));
  }
  // The flag does not mean that Cancel is ignored: the tests below send Cancel to this menu and
  // find it gone, with a menu beneath it left in place.
  EXPECT_TRUE(menu->KeepOpenOnCancel);
}

TEST_F(AudioMenuTest, TheReverbSpinnerFlipsEitherWayWithOneCallbackPerChange) {
  for (EMenuMessage direction : {MenuMsg_Left, MenuMsg_Right}) {
    SCOPED_TRACE(int(direction));
    // Each direction starts from off with an empty call list, so the counts of 1 and 2 below
    // belong to this round alone.
    Preset("Audio", "Reverb", false);
    Calls().clear();
    Open(vgame.GetAudioMenu());
    NGameMenu* menu = Mgr()->TopMenu();
    const std::string label = GameString("AudioMenu", "Reverb");
    EXPECT_EQ(Text(menu->Buttons[1]), "< " + label + ": " + GameString("AudioMenu", "Off") + " >");
    menu->Select(1);
    Send(direction);
    EXPECT_TRUE(Bool("Audio", "Reverb"));
    EXPECT_EQ(Text(menu->Buttons[1]), "< " + label + ": " + GameString("AudioMenu", "On") + " >");
    EXPECT_EQ(CallCount("Reverb"), 1);
    // The same direction again, not the opposite one: with two values the spinner wraps round
    // instead of stopping at an end.
    Send(direction);
    EXPECT_FALSE(Bool("Audio", "Reverb"));
    EXPECT_EQ(CallCount("Reverb"), 2);
    EXPECT_EQ(Mgr()->TopMenu(), menu);
    Send(MenuMsg_Cancel);
    EXPECT_TRUE(Mgr()->Empty());
  }
}

TEST_F(AudioMenuTest, LeftAndRightElsewhereLeaveTheReverbAlone) {
  // Starts on, so a stray spin from the Back row would show both as a false setting and as a
  // recorded call.
  Preset("Audio", "Reverb", true);
  Open(vgame.GetAudioMenu());
  NGameMenu* menu = Mgr()->TopMenu();
  menu->Select(0);
  Send(MenuMsg_Left);
  Send(MenuMsg_Right);
  EXPECT_TRUE(Bool("Audio", "Reverb"));
  EXPECT_EQ(CallCount("Reverb"), 0);
}

TEST_F(AudioMenuTest, AVolumeStepWritesTwoDecimals) {
  Preset("Audio", "MasterVolume", 0.65f);
  Open(vgame.GetAudioMenu());
  NGameMenu* menu = Mgr()->TopMenu();
  auto* slider = dynamic_cast<NConfigSlider*>(menu->Buttons[4]);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(Text(slider->ValueLabel), "0.65");
  menu->Select(4);
  // One step is 0.05, so 0.65 goes to 0.70, and the label keeps its trailing zero.
  Send(MenuMsg_Right);
  EXPECT_EQ(Text(slider->ValueLabel), "0.70");
  // The text "0.70" read back, not a float that drifted on the bar.
  EXPECT_EQ(Float("Audio", "MasterVolume"), 0.70f);
  EXPECT_EQ(CallCount("MasterVolume"), 1);
}

TEST_F(AudioMenuTest, ThePanelIsAtLeast960WideAndCentred) {
  Open(vgame.GetAudioMenu());
  NGameMenu* menu = Mgr()->TopMenu();
  ASSERT_EQ(menu->Underlays.size(), 1u);
  const NMenuUnderlay* u = menu->Underlays[0];
  EXPECT_GE(u->Bounds.width, 960.0f);
  // 512 is the middle of the 1024 wide menu space; a panel of exactly 960 would span 32 to 992.
  EXPECT_NEAR(Centre(u).x, 512.0f, 0.5f);
  for (const NMenuButton* b : menu->Buttons) EXPECT_TRUE(Inside(u, b)) << Text(b);
}

TEST_F(AudioMenuTest, OnlyBackAndCancelLeave) {
  struct Case {
    int selected;
    EMenuMessage message;
    bool closes;
  };
  // Index 0 is Back, 1 the spinner, 4 and 7 the sliders of the master and music volumes. Accept
  // closes the menu from Back alone, Cancel from any row tried.
  const Case kCases[] = {{0, MenuMsg_Accept, true},  {1, MenuMsg_Accept, false}, {4, MenuMsg_Accept, false},
                         {1, MenuMsg_Cancel, true},  {7, MenuMsg_Cancel, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.selected);
    Preset("Audio", "Reverb", true);
    Open(vgame.GetAudioMenu());
    Mgr()->TopMenu()->Select(c.selected);
    Send(c.message);
    EXPECT_EQ(Mgr()->Empty(), c.closes);
    // Accept on the spinner does not spin it.
    EXPECT_TRUE(Bool("Audio", "Reverb"));
    // Cases that leave the menu open are cancelled here, so the next one opens on an empty
    // manager.
    if (!Mgr()->Empty()) Send(MenuMsg_Cancel);
    // Exactly one menu went: a menu beneath would still be there.
    EXPECT_TRUE(Mgr()->Empty());
  }
}

TEST_F(AudioMenuTest, CancelClosesExactlyOneMenu) {
  Open(vgame.GetOptionsMenu());
  Mgr()->TopMenu()->Select(2);
  Send(MenuMsg_Accept);
  ASSERT_NE(Top<VorlikAudioMenu>(), nullptr);
  Send(MenuMsg_Cancel);
  // The one menu left is the options menu, from which the audio menu was opened through index 2.
  EXPECT_EQ(Depth(), 1);
}

}  // namespace

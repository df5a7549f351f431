// The engine's audio menu: three volume sliders bound to the "Audio"
// settings, written with two decimals while they move and handed on to the
// audio through the settings' callback (the master silent while muted), and
// Back; nothing is asked on leaving.
#include "engine/ui/NDefaultAudioMenu.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/engine/ui/EngineMenuTestSupport.h"

namespace audio_menu_test {

using namespace menu_test;

struct HeardVolumes {
  float master = -1;
  std::map<std::string, float> groups;
};
HeardVolumes& Heard() {
  static HeardVolumes heard;
  return heard;
}

class AudioMenuTest : public EngineMenuTest {
 protected:
  void SetUp() override {
    EngineMenuTest::SetUp();
    Heard() = HeardVolumes();
    NSettingsServices::SetMasterVolume = [](float v) { Heard().master = v; };
    NSettingsServices::SetSoundGroupVolume = [](NHashedString group, float v) {
      Heard().groups[group.getString()] = v;
      return true;
    };
  }
};

TEST_F(AudioMenuTest, EachSliderShowsAndWritesItsVolume) {
  struct Case {
    int32_t slider;
    const char* setting;
    const char* label;
    float y;
    std::string shown;  // the engine's default
  };
  const Case kCases[] = {{3, "MasterVolume", "MasterVolume", 256, "0.70"},
                         {6, "MusicVolume", "VolumeBGM", 320, "0.30"},
                         {9, "SoundVolume", "VolumeSFX", 384, "0.70"}};
  auto* menu = new NDefaultAudioMenu();
  Open(menu);
  ASSERT_EQ(menu->Buttons.size(), 10u);
  EXPECT_EQ(Text(menu->Buttons[0]), "Back");
  EXPECT_EQ(menu->Buttons[0]->Location, NVec2(512, 576));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.setting);
    auto* slider = dynamic_cast<NConfigSlider*>(menu->Buttons[unsigned(c.slider)]);
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->Location, NVec2(332.8f, c.y));
    EXPECT_EQ(slider->Key, H(c.setting));
    EXPECT_EQ(Text(menu->Buttons[unsigned(c.slider - 2)]), MenuString("AudioMenu", c.label));
    NMenuButton* value = menu->Buttons[unsigned(c.slider - 1)];
    EXPECT_EQ(Text(value), c.shown);
    menu->Select(c.slider);
    Send(MenuMsg_Right);
    EXPECT_FLOAT_EQ(Float("Audio", c.setting), std::stof(c.shown) + 0.05f);
    // The ends: 0.00 and 1.00, never past them.
    for (int i = 0; i < 30; ++i) Send(MenuMsg_Left);
    EXPECT_EQ(Float("Audio", c.setting), 0.0f);
    EXPECT_EQ(Text(value), "0.00");
    for (int i = 0; i < 30; ++i) Send(MenuMsg_Right);
    EXPECT_EQ(Float("Audio", c.setting), 1.0f);
    EXPECT_EQ(Text(value), "1.00");
  }
  // Every change reached the audio at once.
  EXPECT_EQ(Heard().master, 1.0f);
  EXPECT_EQ(Heard().groups[game.GetAudioGroupBGM().getString()], 1.0f);
  EXPECT_EQ(Heard().groups[game.GetAudioGroupSFX().getString()], 1.0f);
}

TEST_F(AudioMenuTest, WhileMutedTheMasterIsStoredButStaysSilent) {
  Config()->SetVariableValue(H("Audio"), H("Mute"), "true");
  auto* menu = new NDefaultAudioMenu();
  Open(menu);
  menu->Select(3);
  Send(MenuMsg_Left);
  EXPECT_FLOAT_EQ(Float("Audio", "MasterVolume"), 0.65f);
  EXPECT_EQ(Heard().master, 0.0f);
}

TEST_F(AudioMenuTest, OnlyBackOrCancelLeaveAndNothingIsAsked) {
  auto* menu = new NDefaultAudioMenu();
  Open(menu);
  menu->Select(6);
  Send(MenuMsg_Right);
  Send(MenuMsg_Accept);
  EXPECT_EQ(Mgr()->TopMenu(), menu);
  menu->Select(0);
  Send(MenuMsg_Accept);
  EXPECT_TRUE(Mgr()->Empty());
  Open(new NDefaultAudioMenu());
  Send(MenuMsg_Cancel);
  EXPECT_TRUE(Mgr()->Empty());
  // The last value set stays.
  EXPECT_FLOAT_EQ(Float("Audio", "MusicVolume"), 0.35f);
}

}  // namespace audio_menu_test

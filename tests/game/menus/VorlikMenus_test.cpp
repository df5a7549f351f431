// How the game's menus write a switch: stored at once, the callback only on
// a change, and never a setting made up by a menu.
#include "game/menus/VorlikMenus.h"

#include "game/menus/VorlikCRTMenu.h"
#include "tests/game/menus/GameMenuTestSupport.h"

using namespace game_menu_test;

namespace {

using MenuSwitchTest = GameMenuTest;

TEST_F(MenuSwitchTest, ACallbackRunsOncePerChangeAndNeverOnAnEqualWrite) {
  Preset("Audio", "Reverb", true);
  struct Step {
    bool value;
    int callsAfter;
  };
  const Step kSteps[] = {{true, 0}, {false, 1}, {false, 1}, {true, 2}};
  for (const Step& s : kSteps) {
    vorlik_menus::WriteSwitch(H("Audio"), H("Reverb"), s.value);
    EXPECT_EQ(Bool("Audio", "Reverb"), s.value);
    EXPECT_EQ(CallCount("Reverb"), s.callsAfter);
  }
}

TEST_F(MenuSwitchTest, AnUnregisteredSwitchIsNotCreated) {
  vorlik_menus::WriteSwitch(H("Audio"), H("NoSuchSwitch"), true);
  EXPECT_FALSE(Config()->HasVariable(H("Audio"), H("NoSuchSwitch")));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(MenuSwitchTest, TheFactoriesAreFilledOnlyWhileRegistered) {
  NGameMenu* audio = vgame.GetAudioMenu();
  EXPECT_NE(audio, nullptr);
  delete audio;
  vorlik_menus::Unregister();
  EXPECT_EQ(vgame.GetOptionsMenu(), nullptr);
  EXPECT_EQ(vgame.GetAudioMenu(), nullptr);
  EXPECT_EQ(vgame.GetGameOptionsMenu(), nullptr);
}

// The game's menus take a move pressed while they fade in, as the engine's
// do: it acts once the fade-in has ended.
TEST_F(MenuSwitchTest, AMoveWhileAGameMenuFadesInActsOnceItHas) {
  VorlikGame& g = vgame;
  const struct {
    const char* name;
    std::function<NGameMenu*()> make;
    int key;
  } kMenus[] = {
      {"options", [&g] { return g.GetOptionsMenu(); }, kDown},
      {"audio", [&g] { return g.GetAudioMenu(); }, kDown},
      {"game options", [&g] { return g.GetGameOptionsMenu(); }, kDown},
      {"screen", [] { return new VorlikCRTMenu(); }, kDown},
  };
  for (const auto& m : kMenus) ExpectMoveDuringFadeInActs(m.name, m.make, m.key);
}

}  // namespace

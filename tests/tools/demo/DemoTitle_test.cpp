// The base program's title screen, driven through the X server: after the
// logo splash the title menu stands at once over the default title picture
// while the screen fades in; a language of the player's own, chosen in the
// language menu, reloads the texts and brings the title menu back in it; Export writes the English texts into the per-user folder;
// Exit, then Yes, quits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NDefaultLanguageMenu.h"
#include "engine/ui/NDefaultOptionsMenu.h"
#include "engine/ui/NDefaultTitleScreenMenu.h"
#include "tests/tools/demo/DemoMenuFixture.h"
#include "tests/support/TestPaths.h"

namespace {

using demo_test::H;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Caption(const NMenuButton* b) { return std::string(b->Caption.text, size_t(b->Caption.length)); }

class DemoTitle : public demo_test::DemoMenus {
 protected:
  bool StartInPlay() override { return false; }
  int WarmUpFrames() override { return 0; }
  // Down until the named widget is selected.
  void SelectNamed(const char* name) {
    NGameMenu* menu = Top<NGameMenu>();
    for (int i = 0; i < 8 && !(menu->Selected() && menu->Selected()->Name == H(name)); ++i) Tap(XK_Down);
    ASSERT_TRUE(menu->Selected() && menu->Selected()->Name == H(name)) << name;
  }
};

}  // namespace

TEST_F(DemoTitle, TheTitleFadesInAndItsLanguageAndExportAndExitWork) {
  InItsOwnProcess([&] {
    // The logo splash hands the title over with the menu's own fade-in
    // skipped: its texts stand from the first frame, while the screen behind
    // fades up from black over a second and a half (90 frames).
    std::vector<float> fades;
    Frames(1);
    ASSERT_TRUE(Top<NDefaultTitleScreenMenu>());
    ExpectDrawn("title-first-frame");
    for (int i = 0; i < 150; ++i) {
      Frames(1);
      fades.push_back(game->screenFade);
    }
    NDefaultTitleScreenMenu* title = Top<NDefaultTitleScreenMenu>();
    ASSERT_TRUE(title);
    EXPECT_LT(fades.front(), 0.1f);
    for (size_t i = 1; i < fades.size(); ++i) EXPECT_GE(fades[i], fades[i - 1]) << i;
    EXPECT_FLOAT_EQ(fades.back(), 1);
    ExpectDrawn("title");

    // A language of the player's own, from the per-user folder.
    const std::string user = folder.prefPath("Hollowbrine", "TROV Base Game");
    const struct {
      const char* file;
      const char* text;
    } kPirate[] = {{"Startup.txt", "Autoglottonym = Pirate\r\nSplashText = Arr.\r\n"},
                   {"Menus.txt", "[TitleMenu]\r\nNewGame = Set sail\r\nOptions = Charts\r\nExit = Abandon ship\r\n"}};
    ASSERT_NO_THROW(std::filesystem::create_directories(user + "Localization/Pirate"));
    for (const auto& f : kPirate)
      ASSERT_TRUE(trov_test::WriteFileText(user + "Localization/Pirate/" + f.file, f.text));

    // Options, then Language (the fifth entry); Pirate is the second button.
    Tap(XK_Down);
    Tap(XK_Return);
    ASSERT_TRUE(Top<NDefaultOptionsMenu>());
    for (int i = 0; i < 4; ++i) Tap(XK_Down);
    Tap(XK_Return);
    NDefaultLanguageMenu* languages = Top<NDefaultLanguageMenu>();
    ASSERT_TRUE(languages);
    ExpectDrawn("language");
    SelectNamed("LANG_Pirate");
    EXPECT_EQ(Caption(languages->SplashLabel), "Arr.");
    Tap(XK_Return);
    title = Top<NDefaultTitleScreenMenu>();
    ASSERT_TRUE(title);
    EXPECT_EQ(NMenuMgr::Instance->Stack.size(), 1u);
    EXPECT_EQ(Caption(title->Buttons[0]), "Set sail");
    EXPECT_EQ(NConfigFile::GetInstance()->GetVariableValue_String(gNullStr, H("Language")), H("Pirate"));
    ExpectDrawn("title-pirate");

    // Export, from the language menu's help.
    Tap(XK_Down);
    Tap(XK_Return);
    for (int i = 0; i < 4; ++i) Tap(XK_Down);
    Tap(XK_Return);
    ASSERT_TRUE(Top<NDefaultLanguageMenu>());
    SelectNamed("Help");
    Tap(XK_Return);
    ASSERT_TRUE(Top<NDefaultLanguageHelpMenu>());
    ExpectDrawn("language-help");
    Tap(XK_Return);
    ASSERT_TRUE(Top<NDefaultMessageBoxMenu>());
    for (const char* name : {"Startup.txt", "Menus.txt", "Input.txt"})
      EXPECT_EQ(ReadAll(user + "Localization/English/" + name), ReadAll(trov_test::RuntimePath(name)))
          << name;
    Tap(XK_Return);
    ASSERT_TRUE(Top<NDefaultLanguageMenu>());

    // Back to the title, then Exit and Yes (left of the selected No).
    Tap(XK_Escape);
    Tap(XK_Escape);
    ASSERT_TRUE(Top<NDefaultTitleScreenMenu>());
    SelectNamed("Exit");
    Tap(XK_Return);
    ASSERT_TRUE(Top<NDefaultConfirmationMenu>());
    Tap(XK_Left);
    Tap(XK_Return);
    EXPECT_FALSE(game->isRunning());
  });
}

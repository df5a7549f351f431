// The language menu over a known language ("French", from the data) and a
// user language folder ("Pirate", without a note of its own): the column of
// names in their own languages, the note following the selection, choosing
// a language (strings reloaded, objects told, menus closed, the title menu
// back when it was open), and the help menu's export of the template.
#include "engine/ui/NDefaultLanguageMenu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/entity/NLangSens.h"
#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NDefaultTitleScreenMenu.h"
#include "tests/engine/ui/EngineMenuTestSupport.h"
#include "tests/engine/ui/LocTestSupport.h"
#include "tests/support/TestPaths.h"

namespace language_menu_test {

using namespace menu_test;

constexpr float kPitch = 36.399998f;

class Listener : public NLangSens {
 public:
  void OnLanguageChanged() override { ++told; }
  int told = 0;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LanguageMenuTest : public EngineMenuTest {
 protected:
  void SetUp() override {
    EngineMenuTest::SetUp();
    NLocMgr* loc = NLocMgr::GetInstance();
    loc->AddStringFile("Startup.txt");
    loc->SetDefaultPath("", true);
    loc->SetDefaultPath("", false);
    game.titleMenu = [] { return static_cast<NGameMenu*>(new NDefaultTitleScreenMenu(true)); };
  }
  void TearDown() override {
    NLangMgr::DestroyInstance();
    EngineMenuTest::TearDown();
  }
  // French is known to the data; Pirate is a folder of the player's own.
  void AddLanguages() {
    files.Data("Lang/Fr/Startup.txt", "Autoglottonym = Fran\xC3\xA7" "ais\r\nSplashText = Bonjour\\n\xC3\xA0 tous\r\n");
    files.Data("Lang/Fr/Menus.txt", "[TitleMenu]\r\nNewGame = Nouvelle partie\r\n");
    NLocMgr::GetInstance()->AddKnownLanguage("French", "Lang/Fr/");
    files.UserLanguage("Pirate/Startup.txt", "Autoglottonym = Pyrate\r\n");
  }
  NDefaultLanguageMenu* OpenLanguages() {
    auto* menu = dynamic_cast<NDefaultLanguageMenu*>(game.GetLanguageMenu());
    EXPECT_TRUE(menu);
    Open(menu);
    return menu;
  }
  static std::string Splash(const NDefaultLanguageMenu* menu) { return Text(menu->SplashLabel); }
  static bool SplashPanelShown(const NDefaultLanguageMenu* menu) {
    return menu->SplashUnderlay->Instance && menu->SplashUnderlay->Instance->visible;
  }

  loc_test::LocFolders files;
};

TEST_F(LanguageMenuTest, TheColumnIsCentredWhateverTheNumberOfLanguages) {
  struct Case {
    bool withLanguages;
    std::vector<std::string> texts;  // the language buttons
  };
  const Case kCases[] = {{false, {"English"}}, {true, {"English", "Fran\xC3\xA7" "ais", "Pyrate"}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.withLanguages);
    if (c.withLanguages) AddLanguages();
    NDefaultLanguageMenu* menu = OpenLanguages();
    const int n = int(c.texts.size()) - 1;
    // 229 with no language: 384 - 5 x 36.4 / 2 - 64.
    const float y0 = 384 - float(n + 5) * kPitch * 0.5f - 64;
    ASSERT_EQ(int(menu->Buttons.size()), n + 4);
    for (int i = 0; i <= n; ++i) {
      EXPECT_EQ(Text(menu->Buttons[unsigned(i)]), c.texts[unsigned(i)]);
      EXPECT_FLOAT_EQ(menu->Buttons[unsigned(i)]->Location.y, y0 + float(i) * kPitch);
    }
    EXPECT_EQ(menu->Buttons[0]->Name, H("LANG_English"));
    if (n > 0) {
      EXPECT_EQ(menu->Buttons[1]->Name, H("LANG_French"));
    }
    EXPECT_EQ(menu->Buttons[unsigned(n + 1)], menu->SplashLabel);
    EXPECT_FLOAT_EQ(menu->SplashLabel->Location.y, y0 + float(n + 2) * kPitch + 64);
    EXPECT_EQ(menu->Buttons[unsigned(n + 2)]->Name, H("Help"));
    EXPECT_FLOAT_EQ(menu->Buttons[unsigned(n + 2)]->Location.y, y0 + float(n + 4) * kPitch + 128);
    EXPECT_EQ(menu->Buttons[unsigned(n + 3)]->Name, H("Back"));
    EXPECT_FLOAT_EQ(menu->Buttons[unsigned(n + 3)]->Location.y, y0 + float(n + 5) * kPitch + 128);
    if (n == 0) {
      EXPECT_FLOAT_EQ(y0, 229);
    }
    ASSERT_EQ(menu->Underlays.size(), 3u);
    EXPECT_FLOAT_EQ(menu->SplashUnderlay->Bounds.width, 960);
    EXPECT_EQ(menu->SelectedIndex, 0);
    Send(MenuMsg_Cancel);
    EXPECT_TRUE(Mgr()->Empty());
  }
}

// A language list may name English itself, the default text without a
// prefix: English still heads the column once, and the column is centred on
// the languages it shows.
TEST_F(LanguageMenuTest, EnglishNamedInTheLanguageListIsShownOnce) {
  NLocMgr::GetInstance()->AddKnownLanguage("English", "");
  AddLanguages();
  NDefaultLanguageMenu* menu = OpenLanguages();
  const std::vector<std::string> expected = {"English", "Fran\xC3\xA7" "ais", "Pyrate"};
  ASSERT_EQ(menu->Buttons.size(), expected.size() + 3);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Text(menu->Buttons[unsigned(i)]), expected[i]);
  EXPECT_EQ(menu->Buttons[3], menu->SplashLabel);
  // Two languages besides English: 384 - 7 x 36.4 / 2 - 64.
  EXPECT_FLOAT_EQ(menu->Buttons[0]->Location.y, 384 - 7 * kPitch * 0.5f - 64);
}

TEST_F(LanguageMenuTest, TheNoteFollowsTheSelection) {
  AddLanguages();
  NDefaultLanguageMenu* menu = OpenLanguages();
  struct Step {
    int select;
    const char* splash;
  };
  const Step kSteps[] = {
      {0, ""},
      {1, "Bonjour\n\xC3\xA0 tous"},
      // Pirate has no note of its own: the default one.
      {2, "Translations live in the Localization folder of your game data."},
      {0, ""},
      {1, "Bonjour\n\xC3\xA0 tous"},
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.select);
    menu->Select(s.select);
    Settle();
    EXPECT_EQ(Splash(menu), s.splash);
    EXPECT_EQ(SplashPanelShown(menu), *s.splash != 0);
  }
}

TEST_F(LanguageMenuTest, ChoosingALanguageReloadsTheStringsAndBringsTheTitleBack) {
  AddLanguages();
  Listener listener;
  Open(game.GetTitleScreenMenu(true));
  NDefaultLanguageMenu* menu = OpenLanguages();
  menu->Select(1);
  Send(MenuMsg_Accept);
  EXPECT_EQ(Config()->GetVariableValue_String(gNullStr, H("Language")), H("French"));
  EXPECT_EQ(MenuString("TitleMenu", "NewGame"), "Nouvelle partie");
  EXPECT_EQ(listener.told, 1);
  // One menu again: a new title screen, standing in without a fade or slide.
  ASSERT_EQ(Depth(), 1);
  auto* title = Top<NDefaultTitleScreenMenu>();
  ASSERT_TRUE(title);
  EXPECT_TRUE(title->KeepBackdrop);
  EXPECT_TRUE(title->KeepPosition);
  EXPECT_EQ(Text(title->Buttons[0]), "Nouvelle partie");

  // English again, away from the title screen: the default strings, and
  // every menu closed with nothing opened.
  Mgr()->CloseAll(MenuNav_Back);
  Settle();
  menu = OpenLanguages();
  menu->Select(0);
  Send(MenuMsg_Accept);
  EXPECT_EQ(Config()->GetVariableValue_String(gNullStr, H("Language")), gEmptyStr);
  EXPECT_EQ(MenuString("TitleMenu", "NewGame"), "New game");
  EXPECT_EQ(listener.told, 2);
  EXPECT_TRUE(Mgr()->Empty());
}

TEST_F(LanguageMenuTest, ExportWritesTheTemplateAndSaysWhere) {
  NDefaultLanguageMenu* menu = OpenLanguages();
  menu->Select(2);  // Help
  Send(MenuMsg_Accept);
  auto* help = Top<NDefaultLanguageHelpMenu>();
  ASSERT_TRUE(help);
  EXPECT_EQ(Text(help->HelpText).find("\\n"), std::string::npos);
  // Its panel covers the whole menu space.
  ASSERT_EQ(help->Underlays.size(), 1u);
  EXPECT_FLOAT_EQ(help->Underlays[0]->Bounds.width, 1024);
  EXPECT_FLOAT_EQ(help->Underlays[0]->Bounds.height, 768);

  // An older copy is replaced.
  const std::string folder = files.UserRoot() + "Localization/English/";
  loc_test::LocFolders::Write(folder + "Menus.txt", "old");
  help->Select(0);
  Send(MenuMsg_Accept);
  for (const char* name : {"Menus.txt", "Startup.txt"})
    EXPECT_EQ(ReadAll(folder + name), ReadAll(trov_test::RuntimePath(name))) << name;
  auto* box = Top<NDefaultMessageBoxMenu>();
  ASSERT_TRUE(box);
  EXPECT_EQ(Text(box->TextLabel), "The English texts were written to:\n" + folder);

  // OK closes the box and the help menu; the language menu starts over.
  Send(MenuMsg_Accept);  // on the box, whose OK is selected
  EXPECT_EQ(Top<NGameMenu>(), menu);
  EXPECT_EQ(menu->SelectedIndex, 0);
}

}  // namespace language_menu_test

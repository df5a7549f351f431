// The localisation manager behind the application frame: its entries, the
// start-up passes, the language commands and the ordered shut-down.
#include "engine/ui/NUIServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineCommands.h"
#include "engine/app/NEngineSettings.h"
#include "engine/app/NLocSetup.h"
#include "engine/app/NStartup.h"
#include "engine/app/NVideoModes.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NLocInterface.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NLocProxyComponent.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/engine/ui/LocTestSupport.h"
#include "tests/engine/ui/UITestSupport.h"

namespace ui_services_test {

// ConsoleLog is given a lambda without captures, so the lines go to this shared vector. Type
// clears it before each command, which keeps one command's output out of the next one's result.
std::vector<std::string> gConsole;

using ui_test::H;

// Each test gets its own game, configuration and localisation folders. SetUp installs the services
// and registers settings and commands but loads no strings; a test calls SetLanguageSetting first
// if it wants another language, then StartUp.
class UIServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NAppServices::Reset();
    NVideoServices::Reset();
    NSettingsServices::Reset();
    NLocServices::Reset();
    NCommandServices::Reset();
    NConfigFile::DestroyInstance();
    previous = NCore::Instance;
    NCore::Instance = &game;
    NUIServices::Install();
    NAppServices::ConsoleLog = [](const char* line) { gConsole.push_back(line); };
    app_test::RegisterSettings(game);
    game.RegisterConsoleCommands();

    // A known language in the data, a user language in the per-user folder.
    files.Data("Language List.ini", "[Prefixes]\r\nGerman = Lang/German/\r\n");
    // The default files hold five strings: two in Startup, two in Menus, one in General. The
    // percentages expected below are shares of these five, so a string added here changes them:
    // German has three (60%), Pirate one (20%).
    files.Data("Startup.txt", "Autoglottonym = English\r\nSplashText = Pick one\r\n");
    files.Data("Menus.txt", "[PauseMenu]\r\nResume = Resume\r\nTitle = Title\r\n");
    files.Data("General.txt", "Confirm = Press %s\r\n");
    files.Data("Lang/German/Startup.txt", "Autoglottonym = Deutsch\r\nSplashText = Eine Sprache\r\n");
    files.Data("Lang/German/Menus.txt", "[PauseMenu]\r\nResume = Weiter\r\n");
    files.UserLanguage("Pirate/Startup.txt", "Autoglottonym = Pirate\r\n");
  }
  void TearDown() override {
    // Step 22 is the one that destroys the localisation manager. Both steps run while
    // NCore::Instance still points at this test's game, and are then cleared so that the next test
    // does not run them.
    for (int step : {4, 22}) {
      if (NShutdown::Steps[step]) NShutdown::Steps[step]();
      NShutdown::SetStep(step, nullptr);
    }
    NCore::Instance = previous;
    NAppServices::Reset();
    NLocServices::Reset();
    NConfigFile::DestroyInstance();
  }

  void SetLanguageSetting(const char* text) {
    NConfigFile::GetInstance()->SetVariableValue(gNullStr, H("Language"), text);
  }
  // The localisation steps of start-up, in their order.
  void StartUp(bool stopAfterCriticalPass = false) {
    // Languages and string files are listed before the first ApplyLanguage, which loads from those
    // lists. The pass with true makes the Startup strings available, the one with false the rest.
    game.AddLocLanguages();
    game.AddLocStringFiles();
    NLocServices::SetDefaultPath("", true);
    game.ApplyLanguage(true);
    if (stopAfterCriticalPass) return;
    NLocServices::SetDefaultPath("", false);
    game.ApplyLanguage(false);
  }
  // Runs one console line and returns what it printed without the echoed command. An empty result
  // means that the command itself printed nothing, as "language german" does.
  std::vector<std::string> Type(const char* line) {
    gConsole.clear();
    game.consoleCommand(line);
    if (!gConsole.empty()) gConsole.erase(gConsole.begin());  // the echo
    return gConsole;
  }
  // A null section stands for the strings that come before any [section] heading, as in
  // Startup.txt and General.txt.
  std::string Lookup(const char* file, const char* section, const char* key) {
    return NAppServices::GetLocalizedString(H(file), section ? H(section) : gNullStr, H(key)).text;
  }
  // The two lines "locstats" prints. The language shown is the text of its Autoglottonym string
  // and not the name of the setting: "German" appears as "Deutsch".
  static std::vector<std::string> Stats(const char* language, const char* percent) {
    return {std::string("Current language: ") + language,
            std::string("Percent of localization of known strings: ") + percent};
  }

  loc_test::LocFolders files;
  NBaseGame game;
  NCore* previous = nullptr;
};

TEST_F(UIServicesTest, StartUpLoadsTheChosenLanguageInTwoPasses) {
  SetLanguageSetting("German");
  StartUp(true);
  // Between the passes only the Startup strings exist.
  EXPECT_EQ(Lookup("Startup", nullptr, "Autoglottonym"), "Deutsch");
  // The bracketed text is the answer for a file that is not loaded. A loaded file without the key
  // answers "[String ... not found]" instead, so the two cases can be told apart.
  EXPECT_EQ(Lookup("Menus", "PauseMenu", "Resume"), "[File Menus for string PauseMenu.Resume not found]");

  NLocServices::SetDefaultPath("", false);
  game.ApplyLanguage(false);
  EXPECT_EQ(Lookup("Menus", "PauseMenu", "Resume"), "Weiter");
  // The German Menus.txt has no Title, so the text of the default file shows through.
  EXPECT_EQ(Lookup("Menus", "PauseMenu", "Title"), "Title");
  // The entity framework's lookups reach the same manager.
  ASSERT_EQ(NLocInterface::Instance, NLocMgr::Instance);
  EXPECT_EQ(std::string(NLocInterface::Instance->GetString(H("General"), gNullStr, H("Confirm")).text),
            "Press %s");

  NUtilVector<NString> names;
  NLocServices::GetTableOfContents(names);
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(std::string(names[4].text), "Menus.txt");
}

TEST_F(UIServicesTest, LocStatsFollowsEveryWayOfSwitchingTheLanguage) {
  StartUp();
  // English: 0 of 0 translated.
  EXPECT_EQ(Type("locstats"), Stats("English", "0.00%"));

  // Startup 2 of 2, Menus 1 of 2, General 0 of 1.
  EXPECT_EQ(Type("language german"), (std::vector<std::string>{}));
  EXPECT_EQ(Type("locstats"), Stats("Deutsch", "60.00%"));

  // Reading another language's strings leaves the figures alone.
  NUtilVector<NLocKey> keys;
  keys.push({H("Startup"), gNullStr, H("Autoglottonym")});
  keys.push({H("Menus"), H("PauseMenu"), H("Resume")});
  // Asks for another language while German is current. Pirate has no Menus.txt, so its second
  // answer must be the default "Resume" and not the German "Weiter".
  const NUtilVector<NString> pirate =
      NLocMgr::GetInstance()->RequestLocalizedStrings(NString("Pirate"), keys);
  ASSERT_EQ(pirate.size(), 2u);
  EXPECT_EQ(std::string(pirate[0].text), "Pirate");
  EXPECT_EQ(std::string(pirate[1].text), "Resume");
  EXPECT_EQ(Type("locstats"), Stats("Deutsch", "60.00%"));

  // The setting itself, as Config.ini or "set" would change it.
  SetLanguageSetting("Pirate");
  // No language command has run here, only the setting was written, and the figures must still be
  // those of the new language: one of five strings.
  EXPECT_EQ(Type("locstats"), Stats("Pirate", "20.00%"));

  // The test language crosses out found texts.
  Type("setlanguage XXX");
  // Each letter of a found text becomes an X: the default "English" has seven. The message for a
  // string that is not found stays readable.
  EXPECT_EQ(Type("locstats"), Stats("XXXXXXX", "0.00%"));
  EXPECT_EQ(Lookup("Menus", "PauseMenu", "Nope"), "[String Menus.PauseMenu.Nope not found]");

  // A name leading out of the localisation folder loads nothing.
  files.User("Escape/Startup.txt", "Autoglottonym = Escaped\r\n");
  Type("language ../Escape");
  EXPECT_EQ(Type("locstats"), Stats("English", "0.00%"));

  Type("language");
  EXPECT_EQ(Type("locstats"), Stats("English", "0.00%"));
  EXPECT_EQ(Lookup("Menus", "PauseMenu", "Resume"), "Resume");
}

TEST_F(UIServicesTest, CommandLineTestModeCrossesOutTexts) {
  StartUp();
  NUtilVector<char*> args;
  // An array and not a literal, because the argument list holds pointers to writable characters.
  char word[] = "testloc";
  args.push(word);
  game.runCommandLine(args, false);
  EXPECT_EQ(Lookup("Menus", "PauseMenu", "Title"), "XXXXX");
  // Turning the mode off brings the plain text back with no further ApplyLanguage call from the
  // test.
  NAppServices::SetLocalizationTestMode(false);
  EXPECT_EQ(Lookup("Menus", "PauseMenu", "Title"), "Title");
}

TEST_F(UIServicesTest, ShutDownStepDestroysTheManagerAndEmptiesTheEntries) {
  StartUp();
  ASSERT_NE(NLocMgr::Instance, nullptr);
  EXPECT_NE(NDefaultCreationCallbacks::GetHandler(NLocProxyComponent::StaticGetClassName()), nullptr);
  ASSERT_NE(NShutdown::Steps[22], nullptr);

  // Runs the step by itself, as shut-down would, so that the state right after it can be checked.
  NShutdown::Steps[22]();
  EXPECT_EQ(NLocMgr::Instance, nullptr);
  EXPECT_EQ(NLocInterface::Instance, nullptr);
  // The entries have different types, so each is compared with null first and the loop goes over
  // plain bools.
  for (bool empty :
       {NAppServices::GetLocalizedString == nullptr, NAppServices::SetLocalizationTestMode == nullptr,
        NLocServices::AddKnownLanguage == nullptr, NLocServices::AddStringFile == nullptr,
        NLocServices::SetDefaultPath == nullptr, NLocServices::SetLocalizedPath == nullptr,
        NLocServices::GetLocPercent == nullptr, NLocServices::GetTableOfContents == nullptr})
    EXPECT_TRUE(empty);

  // What runs after it finds no manager and makes none.
  EXPECT_EQ(Type("locstats"), Stats("", "0.00%"));
  // Checked after "locstats" has run, since a lookup that created the manager on demand would
  // bring it back after shut-down.
  EXPECT_EQ(NLocMgr::Instance, nullptr);
}

}  // namespace ui_services_test

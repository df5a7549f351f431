/*
 * Checks how a game finds its languages, registers its string files and applies the chosen
 * language. The fixture replaces the localization hooks with recorders that write each call as
 * text into one shared log, so a test drives the game and then compares the log, in most cases
 * including its order. The Language variable connects the parts: setting it to a new value runs a
 * change callback, start-up reads it in two passes, and the console commands write it. Since
 * setting up and changing the language both write to the log, tests clear it right before the step
 * they measure.
 */
#include "engine/app/NLocSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineSettings.h"
#include "engine/app/NVideoModes.h"
#include "engine/core/NFileIO.h"
#include "engine/core/NStreamMgr.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/support/TempUserFolder.h"

namespace {

// The log lives at file scope because the recorders capture nothing and could not reach a member
// of the fixture.
std::vector<std::string> gLocCalls;

// Names a list file of the test's own, which the first test writes itself.
class LocGame : public NBaseGame {
 public:
  const char* GetLanguageListFileName() override { return "Test Language List.ini"; }
};

class LocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks, the configuration and the current game are global, so they are reset before each
    // test and again afterwards.
    NAppServices::Reset();
    NVideoServices::Reset();
    NLocServices::Reset();
    NConfigFile::DestroyInstance();
    gLocCalls.clear();
    previous = NCore::Instance;
    NCore::Instance = &game;
    NLocServices::AddKnownLanguage = [](const char* n, const char* p) {
      gLocCalls.push_back(std::string("known ") + n + "=" + p);
    };
    NLocServices::AddStringFile = [](const char* f) { gLocCalls.push_back(std::string("file ") + f); };
    NLocServices::SetDefaultPath = [](const char* p, bool c) {
      gLocCalls.push_back(std::string("default '") + p + "' " + (c ? "critical" : "rest"));
    };
    NLocServices::SetLocalizedPath = [](const char* n, bool c) {
      gLocCalls.push_back(std::string("localized '") + n + "' " + (c ? "critical" : "rest"));
    };
    NAppServices::SetLocalizationTestMode = [](bool on) { gLocCalls.push_back(on ? "test on" : "test off"); };
    app_test::RegisterSettings(game);
    game.RegisterConsoleCommands();
    // Drops whatever registering the settings and commands has logged.
    gLocCalls.clear();
  }
  void TearDown() override {
    // The game dies with the fixture, so the global pointer must not keep pointing at it.
    NCore::Instance = previous;
    NAppServices::Reset();
    NLocServices::Reset();
    NConfigFile::DestroyInstance();
  }
  void SetLanguage(const char* text) {
    NConfigFile::GetInstance()->SetVariableValue(gNullStr, NHashedString("Language"), text);
  }

  // Declared before the game, so it is destroyed after it.
  trov_test::TempUserFolder folder;
  LocGame game;
  NCore* previous = nullptr;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(LocTest, KnownLanguagesComeFromThePrefixesSection) {
  const std::string data = folder.root() + "/langdata";
  const std::string source = data + "/";
  XCreateFolder(data.c_str());
  // Binary mode keeps the line ends exactly as written.
  FILE* f = std::fopen((data + "/Test Language List.ini").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The first section holds a decoy: its entry must not be registered as a language.
  std::fputs("[Other]\r\nIgnored = x\r\n[prefixes]\r\nGerman = Localization/German/\r\nFrench = Loc/Fr/\r\n",
             f);
  std::fclose(f);
  NStreamMgr::GetInstance()->AddSourceFolder(source.c_str());
  game.AddLocLanguages();
  NStreamMgr::GetInstance()->RemoveSourceFolder(source.c_str());
  // The order of registration is not part of what is tested, so the log is sorted first.
  std::sort(gLocCalls.begin(), gLocCalls.end());
  EXPECT_EQ(gLocCalls, (Calls{"known French=Loc/Fr/", "known German=Localization/German/"}));

  // Without the file nothing is registered.
  gLocCalls.clear();
  // The source folder has been removed by now, so the list can no longer be found.
  game.AddLocLanguages();
  EXPECT_TRUE(gLocCalls.empty());
}

TEST_F(LocTest, EngineStringFilesAreRegisteredInOrder) {
  game.AddLocStringFiles();
  // Compared unsorted, as the order of the files matters here.
  EXPECT_EQ(gLocCalls, (Calls{"file Startup.txt", "file General.txt", "file Input.txt",
                              "file EngineControls.txt", "file Menus.txt"}));
}

TEST_F(LocTest, StartUpAppliesTheChosenLanguagePerPass) {
  struct Case {
    const char* language;
    Calls critical, rest;
  };
  const Case kCases[] = {
      {"", {}, {}},
      {"German", {"localized 'German' critical"}, {"localized 'German' rest"}},
      {"XXX", {"test on"}, {"test on"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.language);
    SetLanguage(c.language);
    // Setting the variable has already logged calls through its callback; only those of
    // ApplyLanguage are wanted.
    gLocCalls.clear();
    game.ApplyLanguage(true);
    EXPECT_EQ(gLocCalls, c.critical);
    gLocCalls.clear();
    game.ApplyLanguage(false);
    EXPECT_EQ(gLocCalls, c.rest);
  }
}

TEST_F(LocTest, ChangingTheLanguageReloadsTheTables) {
  struct Case {
    const char* language;
    Calls calls;
  };
  // The order of the rows matters, for each must change the value left by the one before. The test
  // language is matched in any case and selects an empty path, and leaving it switches the test
  // mode off again.
  const Case kCases[] = {
      {"German", {"localized 'German' rest", "test off"}},
      {"xXx", {"localized '' rest", "test on"}},
      {"", {"localized '' rest", "test off"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.language);
    gLocCalls.clear();
    SetLanguage(c.language);
    EXPECT_EQ(gLocCalls, c.calls);
  }
}

TEST_F(LocTest, LanguageCommandSwitchesEvenWithoutAChange) {
  gLocCalls.clear();
  // A new value gives two pairs of calls. Repeating French below changes nothing, so the callback
  // stays silent and only the command's own pair is left.
  game.consoleCommand("setlanguage French");
  // The change callback, then the command's own switch.
  EXPECT_EQ(gLocCalls, (Calls{"localized 'French' rest", "test off", "localized 'French' rest", "test off"}));
  gLocCalls.clear();
  game.consoleCommand("language French");
  EXPECT_EQ(gLocCalls, (Calls{"localized 'French' rest", "test off"}));
  gLocCalls.clear();
  game.consoleCommand("language XXX");
  EXPECT_EQ(gLocCalls, (Calls{"localized '' rest", "test on", "localized '' rest", "test on"}));
  gLocCalls.clear();
  // Without an argument the command empties the variable, which returns to the default language.
  game.consoleCommand("language");
  EXPECT_EQ(gLocCalls, (Calls{"localized '' rest", "test off", "localized '' rest", "test off"}));
  EXPECT_EQ(NConfigFile::GetInstance()->GetVariableValue_String(gNullStr, NHashedString("Language")),
            gEmptyStr);
}

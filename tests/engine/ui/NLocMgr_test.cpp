#include "engine/ui/NLocMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/ui/LocTestSupport.h"
#include "tests/engine/ui/UITestSupport.h"

namespace loc_mgr_test {

using ui_test::H;

// Default data: Startup and Menus with two sections. A user language "German"
// translates three of the six default keys, and writes one more in the wrong
// section.
class LocMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A byte-order mark and a comment lead the Startup file.
    files.Data("Startup.txt", "\xEF\xBB\xBF; first\r\nAutoglottonym = English\r\nSplashText = Pick one\r\n");
    files.Data("Menus.txt",
               "[PauseMenu]\r\nResume = Resume\r\nTitle = Title\r\n"
               "[ConfirmationMenu]\r\nYes = Yes\r\nNo = No\r\n");
    files.UserLanguage("German/Startup.txt", "Autoglottonym = Deutsch\r\n");
    files.UserLanguage("German/Menus.txt",
                       "[PauseMenu]\r\nResume = Weiter\r\nYes = Ja\r\n[ConfirmationMenu]\r\nYes = Ja\r\n");
    loc.AddStringFile("Startup.txt");
    loc.AddStringFile("Menus.txt");
  }
  void LoadDefaults() {
    loc.SetDefaultPath("", true);
    loc.SetDefaultPath("", false);
  }
  std::string Get(const char* file, const char* section, const char* key) {
    const NString s = loc.GetString(H(file), section ? H(section) : gNullStr, H(key));
    return s.text;
  }

  loc_test::LocFolders files;
  NLocMgr loc;
};

TEST_F(LocMgrTest, LooksUpTheLanguageThenTheDefaultThenNamesTheMiss) {
  // Only the Startup pass has run: every other file is missing.
  loc.SetDefaultPath("", true);
  EXPECT_EQ(Get("Startup", nullptr, "Autoglottonym"), "English");
  EXPECT_EQ(Get("Menus", "PauseMenu", "Resume"), "[File Menus for string PauseMenu.Resume not found]");

  loc.SetDefaultPath("", false);
  loc.SetLocalizedPath("German", false);
  struct Case {
    const char* file;
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case kCases[] = {
      {"Menus", "PauseMenu", "Resume", "Weiter"},
      {"MENUS", "pausemenu", "RESUME", "Weiter"},
      {"Menus", "PauseMenu", "Title", "Title"},
      {"Startup", nullptr, "Autoglottonym", "Deutsch"},
      {"Startup", nullptr, "SplashText", "Pick one"},
      {"Menus", "PauseMenu", "Foo", "[String Menus.PauseMenu.Foo not found]"},
      {"Startup", nullptr, "Foo", "[String Startup.NULL.Foo not found]"},
      {"Options", "Video", "Back", "[File Options for string Video.Back not found]"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + "." + c.key);
    EXPECT_EQ(Get(c.file, c.section, c.key), c.expected);
  }

  bool localised = true;
  EXPECT_TRUE(loc.HasString(H("Menus"), H("PauseMenu"), H("Title"), localised));
  EXPECT_FALSE(localised);
  EXPECT_TRUE(loc.HasString(H("Menus"), H("PauseMenu"), H("Resume"), localised));
  EXPECT_TRUE(localised);
  EXPECT_FALSE(loc.HasString(H("Menus"), H("PauseMenu"), H("Foo"), localised));
  EXPECT_FALSE(loc.HasString(H("Options"), H("Video"), H("Back"), localised));
}

TEST_F(LocMgrTest, DottedNamesSplitIntoFileSectionAndKey) {
  NLocMgr* shared = NLocMgr::GetInstance();
  shared->AddStringFile("Startup.txt");
  shared->AddStringFile("Menus.txt");
  shared->SetDefaultPath("", true);
  shared->SetDefaultPath("", false);
  struct Case {
    const char* dotted;
    const char* expected;
  };
  const Case kCases[] = {
      {"Startup.Autoglottonym", "English"},
      {"Menus.PauseMenu.Resume", "Resume"},
      // Parts between the second and the last are ignored.
      {"Menus.ConfirmationMenu.Ignored.No", "No"},
      {"Menus.Resume", "[String Menus.NULL.Resume not found]"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dotted);
    EXPECT_EQ(std::string(NLocMgr::GetString(NString(c.dotted)).text), c.expected);
  }
  NLocMgr::DestroyInstance();
}

TEST_F(LocMgrTest, TestLanguageCrossesOutFoundTextsOnly) {
  LoadDefaults();
  // Values with bytes a string file cannot hold, put in directly.
  struct Case {
    const char* value;
    const char* expected;
    int32_t encoding;
  };
  const Case kCases[] = {
      {"Press Start!", "XXXXX XXXXXX", NString::EncodingASCII},
      {"Line\nTwo\tx", "XXXX\nXXX\tX", NString::EncodingASCII},
      {"caf\xC3\xA9", "XXXXX", NString::EncodingASCII},  // two X for one character
      {"\xC3\x81!", "X\x81X", NString::EncodingUTF8},    // a kept second byte
      {"\xE2\x80\x9D\x8D\x8F\x90", "XX\x9D\x8D\x8F\x90", NString::EncodingUTF8},
  };
  NINIFile* menus = *loc.DefaultFiles(H("Menus"));
  loc.XOut = true;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    menus->CreateEntry(H("Test"), H("Value"), NString(c.value));
    const NString s = loc.GetString(H("Menus"), H("Test"), H("Value"));
    EXPECT_EQ(std::string(s.text), c.expected);
    EXPECT_EQ(s.encoding, c.encoding);
  }
  EXPECT_EQ(Get("Menus", "PauseMenu", "Foo"), "[String Menus.PauseMenu.Foo not found]");
  // Names no other test interns first, so the text keeps the spelling given here.
  EXPECT_EQ(Get("Nope", "Anvil", "Bellows"), "[File Nope for string Anvil.Bellows not found]");

  loc.XOut = false;
  const NString plain = loc.GetString(H("Menus"), H("Test"), H("Value"));
  EXPECT_EQ(std::string(plain.text), "\xE2\x80\x9D\x8D\x8F\x90");
  EXPECT_EQ(plain.encoding, NString::EncodingUTF8);
}

TEST_F(LocMgrTest, CountsTranslatedKeysPerFileOfTheLanguageLoaded) {
  LoadDefaults();
  EXPECT_EQ(loc.GetLocPercent(), 0.0f);
  // Startup 1 of 2; Menus 2 of 4 (PauseMenu.Yes is not a default key).
  loc.SetLocalizedPath("German", false);
  EXPECT_FLOAT_EQ(loc.GetLocPercent(), 0.5f);
  EXPECT_TRUE(loc.Localized);
  EXPECT_EQ(std::string(loc.CurrentLanguage.text), "German");

  // Startup only: 1 of 2.
  loc.SetLocalizedPath("German", true);
  EXPECT_FLOAT_EQ(loc.GetLocPercent(), 0.5f);
  EXPECT_EQ(Get("Menus", "PauseMenu", "Resume"), "Resume");
  EXPECT_EQ(Get("Startup", nullptr, "Autoglottonym"), "Deutsch");

  // A language folder without files: every key falls back, none translated.
  loc.SetLocalizedPath("Klingon", false);
  EXPECT_EQ(loc.GetLocPercent(), 0.0f);
  EXPECT_EQ(Get("Menus", "PauseMenu", "Resume"), "Resume");

  loc.SetLocalizedPath("", false);
  EXPECT_FALSE(loc.Localized);
  EXPECT_TRUE(loc.LocalizedFiles.empty());
  EXPECT_EQ(loc.GetLocPercent(), 0.0f);
}

TEST_F(LocMgrTest, RequestsReadAnotherLanguageWithoutTouchingTheCurrentOne) {
  LoadDefaults();
  loc.SetLocalizedPath("German", false);
  loc.XOut = true;
  const NUtilVector<NLocKey> keys = [] {
    NUtilVector<NLocKey> k;
    k.push({H("Menus"), H("PauseMenu"), H("Resume")});
    k.push({H("Startup"), gNullStr, H("Autoglottonym")});
    k.push({H("Menus"), H("PauseMenu"), H("Title")});
    k.push({H("Menus"), H("PauseMenu"), H("Nowhere")});
    k.push({H("Unknown"), H("A"), H("B")});
    k.push({H("Menus"), H("PauseMenu"), H("Resume")});
    return k;
  }();

  struct Case {
    const char* language;
    std::vector<std::string> expected;
  };
  const Case kCases[] = {
      // Never crossed out, and never a miss text.
      {"German", {"Weiter", "Deutsch", "Title", "", "", "Weiter"}},
      {"Klingon", {"Resume", "English", "Title", "", "", "Resume"}},
      {"../German", {"Resume", "English", "Title", "", "", "Resume"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.language);
    const NUtilVector<NString> got = loc.RequestLocalizedStrings(NString(c.language), keys);
    std::vector<std::string> texts;
    for (const NString& s : got) texts.push_back(s.text);
    EXPECT_EQ(texts, c.expected);
  }

  // The current language, its files and its counts are as they were.
  EXPECT_EQ(std::string(loc.CurrentLanguage.text), "German");
  EXPECT_FLOAT_EQ(loc.GetLocPercent(), 0.5f);
  loc.XOut = false;
  EXPECT_EQ(Get("Menus", "PauseMenu", "Resume"), "Weiter");
}

TEST_F(LocMgrTest, KnownLanguagesReadThroughTheirPrefix) {
  files.Data("Lang/Fr/Menus.txt", "[PauseMenu]\r\nResume = Reprendre\r\n");
  files.Data("Lang/Fr2/Menus.txt", "[PauseMenu]\r\nResume = Continuer\r\n");
  // A per-user folder of the same name is not read for a known language.
  files.UserLanguage("French/Menus.txt", "[PauseMenu]\r\nResume = Ignored\r\n");
  LoadDefaults();

  loc.AddKnownLanguage("French", "Lang/Fr/");
  loc.SetLocalizedPath("french", false);
  EXPECT_EQ(Get("Menus", "PauseMenu", "Resume"), "Reprendre");
  // Startup 0 of 2, Menus 1 of 4.
  EXPECT_FLOAT_EQ(loc.GetLocPercent(), 1.0f / 6.0f);

  // A later entry of the same name in another case replaces the first.
  loc.AddKnownLanguage("FRENCH", "Lang/Fr2/");
  EXPECT_EQ(loc.KnownLanguages.size(), 1u);
  loc.SetLocalizedPath("French", false);
  EXPECT_EQ(Get("Menus", "PauseMenu", "Resume"), "Continuer");

  // A prefix that points at nothing behaves like a language without files.
  loc.AddKnownLanguage("Nowhere", "Missing/");
  loc.SetLocalizedPath("Nowhere", false);
  EXPECT_EQ(Get("Menus", "PauseMenu", "Resume"), "Resume");
  EXPECT_EQ(loc.GetLocPercent(), 0.0f);
}

TEST_F(LocMgrTest, LanguageNamesNeverLeaveTheLocalisationFolder) {
  // Files a hostile name would reach.
  files.User("Escape/Menus.txt", "[PauseMenu]\r\nResume = Escaped\r\n");
  files.User("Menus.txt", "[PauseMenu]\r\nResume = Escaped\r\n");
  files.UserLanguage("Extra/Test/Menus.txt", "[PauseMenu]\r\nResume = Nested\r\n");
  LoadDefaults();

  const std::string root = files.UserRoot();
  const std::string refused[] = {
      "../Escape",  "Extra/../../Escape", "..",  ".", "./German", "German/", "a//b",
      "..\\Escape", root + "Escape",      "/etc"};
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(NLocMgr::IsAcceptableLanguageName(name.c_str()));
    loc.SetLocalizedPath(name.c_str(), false);
    EXPECT_EQ(Get("Menus", "PauseMenu", "Resume"), "Resume");
  }
  for (const char* name : {"German", "Extra/Test", "Deutsch (CH)", "..a", "a.b"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(NLocMgr::IsAcceptableLanguageName(name));
  }
  loc.SetLocalizedPath("Extra/Test", false);
  EXPECT_EQ(Get("Menus", "PauseMenu", "Resume"), "Nested");

  // A registered file name is kept inside the language folder too.
  files.UserLanguage("German/sub/Evil.txt", "[A]\r\nB = Evil\r\n");
  loc.AddStringFile("sub/Evil.txt");
  loc.SetDefaultPath("", false);
  loc.SetLocalizedPath("German", false);
  EXPECT_FALSE(loc.LocalizedFiles.empty());
  EXPECT_TRUE((*loc.LocalizedFiles(H("sub/Evil")))->Sections.empty());
}

TEST_F(LocMgrTest, SelectableLanguagesAreKnownOnesThenUserFolders) {
  loc.AddKnownLanguage("French", "Lang/Fr/");
  for (const char* folder : {"english", "FRENCH", "German", "Extra/Test", ".hidden", "Back\\slash", "Apple"})
    files.UserLanguage(std::string(folder) + "/Startup.txt", "");
  NUtilVector<NString> out;
  out.push(NString("stale"));
  loc.EnumerateAvailableLanguages(out);
  std::vector<std::string> names;
  for (const NString& s : out) names.push_back(s.text);
  EXPECT_EQ(names, (std::vector<std::string>{"French", "Apple", "Extra", "Extra/Test", "German"}));
}

TEST_F(LocMgrTest, SelectableLanguagesWithoutAFolderYetAreTheKnownOnes) {
  std::filesystem::remove_all(files.UserRoot() + "Localization");
  loc.AddKnownLanguage("French", "Lang/Fr/");
  NUtilVector<NString> out;
  loc.EnumerateAvailableLanguages(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::string(out[0].text), "French");
  // The folder is made on the way.
  EXPECT_TRUE(std::filesystem::is_directory(files.UserRoot() + "Localization"));
}

TEST_F(LocMgrTest, TableOfContentsKeepsRegistrationsAndTheLastLoadWins) {
  struct Case {
    const char* name;
    const char* base;
    bool startup;
  };
  const Case kCases[] = {
      {"Startup.txt", "Startup", true},
      {"Menus.txt", "Menus", false},
      {"startup.txt", "startup", false},  // the flag is case-sensitive
      {"Menus.txt", "Menus", false},
  };
  NLocMgr fresh;
  for (const Case& c : kCases) fresh.AddStringFile(c.name);
  ASSERT_EQ(fresh.TableOfContents.size(), 4u);
  NUtilVector<NString> names;
  fresh.GetTableOfContents(names);
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(kCases[i].name);
    EXPECT_EQ(std::string(names[i].text), kCases[i].name);
    EXPECT_EQ(fresh.TableOfContents[i].base, H(kCases[i].base));
    EXPECT_EQ(fresh.TableOfContents[i].startup, kCases[i].startup);
  }

  // Two entries of one base and repeated passes keep one file per base;
  // every replaced copy is freed (the leak checker watches).
  fresh.SetDefaultPath("", true);
  fresh.SetDefaultPath("", false);
  fresh.SetDefaultPath("", false);
  EXPECT_EQ(fresh.DefaultFiles.size(), 2u);
  fresh.SetLocalizedPath("German", false);
  fresh.SetLocalizedPath("German", false);
  EXPECT_EQ(fresh.LocalizedFiles.size(), 2u);
  NString value;
  EXPECT_TRUE((*fresh.LocalizedFiles(H("Menus")))->GetEntry(H("PauseMenu"), H("Resume"), value));
  EXPECT_EQ(std::string(value.text), "Weiter");
}

}  // namespace loc_mgr_test

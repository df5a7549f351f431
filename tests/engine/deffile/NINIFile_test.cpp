/*
 * Checks the INI store in both directions: text or files are read into sections of keys and
 * values, and a save writes them back. The disk tests save to Config.ini in a folder per process,
 * compare the exact bytes, then load the file into a second store to see what survives the trip.
 * Much of this concerns names and values that would change the file's structure if written as they
 * are, and how they appear in the log. Loads that find nothing must leave the store empty, and a
 * failed save must leave the old file alone.
 */
#include "engine/deffile/NINIFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/NFileIO.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NStreamMgr.h"
#include "tests/engine/deffile/DefFileTestBytes.h"

namespace {

using deffile_test::CapturedLog;

// Opened in binary mode, so the "\r\n" line ends reach the comparisons unchanged. A file that
// cannot be opened reads as an empty string.
std::string ReadWhole(const std::string& path) {
  std::string out;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return out;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, got);
  std::fclose(file);
  return out;
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// A null section stands for the empty name, under which entries before any header are kept.
// GetEntry leaves its output alone when it finds nothing, so "<missing>" comes back and cannot be
// confused with an empty value.
std::string Value(const NINIFile& ini, const char* section, const char* key) {
  NString value("<missing>");
  ini.GetEntry(section ? NHashedString(section) : NHashedString(), NHashedString(key), value);
  return value.text;
}

TEST(NINIFile, BuildsSectionsAndEntriesFromText) {
  const std::string text = "\xEF\xBB\xBFtop = 1\r\n[Audio]\r\nVolume = 7\r\n  ; Volume = 9\r\nvolume=8 ; note\r\n";
  NINIFile ini;
  ini.BuildINIFile(text.data(), int(text.size()), false, false);
  EXPECT_EQ(Value(ini, nullptr, "top"), "1");
  // Names fold case by default, so the later spelling replaces the value.
  EXPECT_EQ(Value(ini, "AUDIO", "VOLUME"), "8 ; note");
  // The two are the empty section that holds "top", and "Audio".
  EXPECT_EQ(ini.Sections.count, 2);
  EXPECT_TRUE(ini.HasEntry(NHashedString("Audio"), NHashedString("Volume")));
  EXPECT_FALSE(ini.HasEntry(NHashedString("Audio"), NHashedString("Mute")));
  EXPECT_FALSE(ini.HasEntry(NHashedString("Video"), NHashedString("Volume")));

  NString untouched("keep");
  EXPECT_FALSE(ini.GetEntry(NHashedString("Video"), NHashedString("Volume"), untouched));
  EXPECT_EQ(untouched, "keep");

  ini.Clear();
  EXPECT_EQ(ini.Sections.count, 0);
}

TEST(NINIFile, CaseSensitiveKeysKeepSpellingsApart) {
  const std::string text = "[IniCaseSection]\nIniCaseKey=1\nINICASEKEY=2";
  NINIFile ini;
  // The last flag makes keys case sensitive and the one before it sections. Only keys are set
  // here, so the two spellings stay two entries.
  ini.BuildINIFile(text.data(), int(text.size()), false, true);
  EXPECT_TRUE(ini.CaseSensitiveKeys);
  const NUtilMap<NString, NHashedString>* section = ini.Sections(NHashedString("IniCaseSection"));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->count, 2);
}

class NINIFileOnDisk : public testing::Test {
protected:
  void SetUp() override {
    m_folder = testing::TempDir() + "deffile_ini_" + std::to_string(::getpid()) + "/";
    ::mkdir(m_folder.c_str(), 0700);
  }
  void TearDown() override {
    std::remove((m_folder + "Config.ini").c_str());
    // Temporary files of a save may be left in the folder, and rmdir fails unless it is empty.
    RemoveReplacingWriteLeftovers(m_folder.c_str());
    ::rmdir(m_folder.c_str());
  }
  std::string Path() const { return m_folder + "Config.ini"; }
  std::string m_folder;
};

TEST_F(NINIFileOnDisk, WriterBytesAreExact) {
  NINIFile ini;
  // These handles compare by id, not by text, and the writer puts sections and keys out in that
  // order.
  const NHashedString s("IniWriterS"), t("IniWriterT");
  const NHashedString a("IniKeyA"), b("IniKeyB"), c("IniKeyC");
  // Ids depend on what was interned before, so the blocks are put in id
  // order here; their bytes are fixed.
  const std::string keysOfS = a < b ? "IniKeyA: 1\r\nIniKeyB: 2\r\n" : "IniKeyB: 2\r\nIniKeyA: 1\r\n";
  const std::string blockS = "[IniWriterS]\r\n" + keysOfS;
  const std::string blockT = "[IniWriterT]\r\nIniKeyC: 3\r\n";
  // T goes in before S, and b before a, so a writer that followed the order of insertion would not
  // match the blocks whichever way the ids fall.
  ini.CreateEntry(t, c, NString("3"));
  ini.CreateEntry(s, b, NString("2"));
  ini.CreateEntry(s, a, NString("1"));
  ASSERT_TRUE(ini.SaveINIFile(Path().c_str()));
  // A blank line separates sections; no header is preceded by one first.
  EXPECT_EQ(ReadWhole(Path()), s < t ? blockS + "\r\n" + blockT : blockT + "\r\n" + blockS);

  // Entries of no section come out first, without a header: after one they
  // would read back as that section's.
  ini.CreateEntry(NHashedString(), c, NString("0"));
  ASSERT_TRUE(ini.SaveINIFile(Path().c_str()));
  EXPECT_EQ(ReadWhole(Path()), "IniKeyC: 0\r\n\r\n" + (s < t ? blockS + "\r\n" + blockT : blockT + "\r\n" + blockS));

  NINIFile back;
  // The second argument chooses where the name is looked up: true opens the path itself, false
  // goes through the stream sources.
  back.LoadINIFile(Path().c_str(), true, false, false);
  EXPECT_EQ(Value(back, nullptr, "IniKeyC"), "0");
  EXPECT_EQ(Value(back, "IniWriterS", "IniKeyB"), "2");
  EXPECT_EQ(Value(back, "IniWriterT", "IniKeyC"), "3");
}

TEST_F(NINIFileOnDisk, FirstKeyBeginningWithAByteOrderMarkKeepsIt) {
  // The reader drops one mark at the start of the file: without one of its
  // own, the key would lose a mark on every save.
  const std::string mark = "\xEF\xBB\xBF";
  // The key begins with two marks and the save adds a third. The reader drops one, which leaves
  // the key with its own two.
  const std::string key = mark + mark + "IniMarkedKey";
  NINIFile ini;
  ini.CreateEntry(NHashedString(), NHashedString(key.c_str()), NString("1"));
  ASSERT_TRUE(ini.SaveINIFile(Path().c_str()));
  EXPECT_EQ(ReadWhole(Path()), mark + key + ": 1\r\n");
  // Two trips of load and save show that the bytes settle: a mark lost on each trip would give a
  // different file by the second.
  for (int save = 0; save < 2; ++save) {
    NINIFile back;
    back.LoadINIFile(Path().c_str(), true, false, false);
    EXPECT_EQ(Value(back, nullptr, key.c_str()), "1");
    ASSERT_TRUE(back.SaveINIFile(Path().c_str()));
    EXPECT_EQ(ReadWhole(Path()), mark + key + ": 1\r\n");
  }
}

TEST_F(NINIFileOnDisk, StoredTextCannotAddLinesOfItsOwn) {
  NINIFile ini;
  // A value set from the console, trying to plant a section and an entry.
  ini.CreateEntry(NHashedString("Video"), NHashedString("Gamma"), NString("1\r\n[Cheats]\r\nGodMode: 1"));
  // Either separator would end the key early and the line break would split it, so all three are
  // dropped and "BadKeyNameEvil" remains.
  ini.CreateEntry(NHashedString("Video"), NHashedString("Bad=Key:Name\nEvil"), NString("2"));
  // A line whose first character after the blanks is ";" reads as a comment, and the entry would
  // vanish on the next load.
  ini.CreateEntry(NHashedString("Video"), NHashedString("  ;Hidden"), NString("3"));
  // Brackets, blanks and semicolons are mixed at the front, because taking off just one kind or
  // one layer would expose the next: under the brackets waits a blank, then a ";" that hides the
  // line.
  ini.CreateEntry(NHashedString("Video"), NHashedString("[[\t[ ;Tucked"), NString("5"));
  ini.CreateEntry(NHashedString("Video"), NHashedString("[\f\v[Fed"), NString("6"));
  // In a section name, "]" would close the header early, and "=" would make the header line
  // deliver an entry as well.
  ini.CreateEntry(NHashedString("Odd]Section=x"), NHashedString("K"), NString("4"));
  {
    CapturedLog log;
    ASSERT_TRUE(ini.SaveINIFile(Path().c_str()));
    EXPECT_NE(log.Text().find("SaveINIFile"), std::string::npos);
  }

  NINIFile back;
  back.LoadINIFile(Path().c_str(), true, false, false);
  EXPECT_FALSE(back.Sections.exists(NHashedString("Cheats")));
  EXPECT_EQ(back.Sections.count, 2);
  // Only the line breaks go from a value. Its brackets and colon may stay, since the line is split
  // at its first separator, the one after the key.
  EXPECT_EQ(Value(back, "Video", "Gamma"), "1[Cheats]GodMode: 1");
  EXPECT_EQ(Value(back, "Video", "BadKeyNameEvil"), "2");
  EXPECT_EQ(Value(back, "Video", "Hidden"), "3");
  EXPECT_EQ(Value(back, "Video", "Tucked"), "5");
  EXPECT_EQ(Value(back, "Video", "Fed"), "6");
  EXPECT_EQ(Value(back, "OddSectionx", "K"), "4");
  // Five keys went in and five come back, so no two of them ended up under one name.
  EXPECT_EQ(back.Sections[NHashedString("Video")].count, 5);
}

// What a save drops from a name is said in a line showing the file, the
// section and the key with their control bytes escaped.
TEST_F(NINIFileOnDisk, WhatASaveDropsIsLoggedWithTheNamesEscaped) {
  const std::string path = m_folder + "Odd\x1b[2J.ini";
  // The escape byte in the file name is expected as the four visible characters "\x1B", with
  // capital hex digits.
  const std::string shown = "SaveINIFile: " + m_folder + "Odd\\x1B[2J.ini: ";
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    std::string logged;
  };
  // One row each for a section name, a key and a value that loses characters. The log shows the
  // name as it was given, including the character dropped from the file.
  const Case kCases[] = {
      {"S]\x1b[31m", "K", "v", shown + "section name S]\\x1B[31m written without line breaks"},
      {"S", "K=\x07", "v", shown + "key K=\\x07 written without line breaks"},
      {"S", "K\x1b", "a\r\nb", shown + "value of K\\x1B written without its line breaks"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.logged);
    NINIFile ini;
    ini.CreateEntry(NHashedString(c.section), NHashedString(c.key), NString(c.value));
    // Declared outside the block so that the checks run after the capture has ended and a failure
    // message is not caught by it.
    bool saved = false;
    std::string text;
    {
      CapturedLog log;
      saved = ini.SaveINIFile(path.c_str());
      text = log.Text();
    }
    EXPECT_TRUE(saved);
    EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    // The raw control bytes must not appear anywhere in the log, not just in the expected line.
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
  }
  // TearDown knows only Config.ini, so a file of another name has to be removed here or the folder
  // could not be.
  std::remove(path.c_str());
}

TEST_F(NINIFileOnDisk, MissingAndEmptyFilesLoadEmpty) {
  NINIFile ini;
  ini.CreateEntry(NHashedString("Old"), NHashedString("K"), NString("v"));
  // The old entry must go even though there is no file to replace it, and the case flags are taken
  // over all the same.
  ini.LoadINIFile(Path().c_str(), true, true, false);
  EXPECT_EQ(ini.Sections.count, 0);
  EXPECT_TRUE(ini.CaseSensitiveSections);
  WriteWhole(Path(), "");
  ini.LoadINIFile(Path().c_str(), true, false, false);
  EXPECT_EQ(ini.Sections.count, 0);
}

// A file over 2 GiB is not read: it loads empty, and the log names it, the
// control bytes of its name escaped.
TEST_F(NINIFileOnDisk, AFileThatCannotBeReadIsNamedEscapedAndLoadsEmpty) {
  const std::string name = m_folder + "Big\x1b[2J.ini";
  WriteWhole(name, "[A]\nK=1\n");
  // The size is 2147483648 bytes, one more than an int can hold. The cast comes before the
  // addition, which would overflow in int.
  ASSERT_EQ(::truncate(name.c_str(), off_t(INT_MAX) + 1), 0);  // sparse: no disk space taken
  NINIFile ini;
  ini.CreateEntry(NHashedString("Old"), NHashedString("K"), NString("v"));
  std::string logged;
  {
    CapturedLog log;
    ini.LoadINIFile(name.c_str(), true, false, false);
    logged = log.Text();
  }
  std::remove(name.c_str());
  EXPECT_EQ(ini.Sections.count, 0);
  EXPECT_NE(logged.find("LoadINIFile: \"" + m_folder + "Big\\x1B[2J.ini\" cannot be read"), std::string::npos)
      << logged;
  EXPECT_EQ(logged.find('\x1b'), std::string::npos) << logged;
}

TEST_F(NINIFileOnDisk, LoadsThroughTheStreamSources) {
  WriteWhole(Path(), "[Lang]\nName=English");
  NStreamMgr* streams = NStreamMgr::GetInstance();
  streams->AddSourceFolder(m_folder.c_str());
  NINIFile ini;
  ini.LoadINIFile("Config.ini", false, false, false);
  // Taken out before the checks, because the stream manager is shared by the whole process.
  streams->RemoveSourceFolder(m_folder.c_str());
  EXPECT_EQ(Value(ini, "Lang", "Name"), "English");

  ini.LoadINIFile("Config.ini", false, false, false);  // no source holds it now
  // Config.ini is still on disk, but the bare name is only looked for in the sources, so the load
  // clears what was read before.
  EXPECT_EQ(ini.Sections.count, 0);
}

TEST_F(NINIFileOnDisk, FailedSaveLeavesTheOldFile) {
  WriteWhole(Path(), "[Keep]\nK: v\r\n");
  NINIFile ini;
  ini.CreateEntry(NHashedString("New"), NHashedString("K"), NString("v"));
  // A folder at every name the writer draws for its temporary file makes the write fail.
  ::mkdir((m_folder + "taken").c_str(), 0700);
  // The hook gives the same name on each attempt, so trying again cannot get past the folder.
  NOutputFile::TemporaryNameHook = [](int) { return "taken"; };
  {
    CapturedLog log;
    EXPECT_FALSE(ini.SaveINIFile(Path().c_str()));
  }
  // The hook is static: left in place, it would decide the temporary names of later saves too.
  NOutputFile::TemporaryNameHook = nullptr;
  ::rmdir((m_folder + "taken").c_str());
  EXPECT_EQ(ReadWhole(Path()), "[Keep]\nK: v\r\n");
}

}  // namespace

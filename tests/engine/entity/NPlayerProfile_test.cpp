#include "engine/entity/NPlayerProfile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/NFileIO.h"
#include "engine/core/NOutputFile.h"
#include "engine/entity/NSaveFile.h"
#include "engine/entity/NSerialResource.h"
#include "tests/engine/entity/SaveTestSupport.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/GuardedChild.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"

using namespace save_test;

namespace {

std::vector<std::string> Names(const NUtilVector<NPlayerProfile>& profiles) {
  std::vector<std::string> names;
  for (const NPlayerProfile& profile : profiles) names.push_back(profile.name.getString());
  return names;
}

std::vector<std::string> Names(const NUtilVector<NSavedGame>& saves) {
  std::vector<std::string> names;
  for (const NSavedGame& save : saves) names.push_back(save.name.getString());
  return names;
}

class ProfileTest : public ::testing::Test {
 protected:
  // The per-user folder as SDL lays it out for the test core.
  std::string UserFolder() { return folder.prefPath(core.GetPublisherName(), "TROV Test"); }
  std::string SaveFile(const std::string& relative) { return UserFolder() + "Saves/" + relative; }

  trov_test::TempUserFolder folder;
  trov_test::ScopedCore core{"TROV Test", true};
  PinnedSaveClock clock{1000};
  NSerialResource store;
};

TEST_F(ProfileTest, FreshStoreListsTheFourDefaultProfilesSortedAndMakesTheirFolders) {
  NUtilVector<NPlayerProfile> profiles;
  profiles.push(NPlayerProfile(NHashedString("aardvark")));
  profiles.push(NPlayerProfile(NHashedString("zulu")));
  store.GetProfiles(profiles);
  EXPECT_EQ(Names(profiles), (std::vector<std::string>{"aardvark", "etc", "slot1", "slot2", "slot3", "zulu"}));
  for (const char* name : {"etc", "slot1", "slot2", "slot3"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsFolder(SaveFile(name)));
  }
  EXPECT_EQ(store.profiles.size(), 4u);

  // A store that met another profile first never adds the defaults.
  NSerialResource other;
  other.PopulateSaves(NPlayerProfile(NHashedString("mine")));
  NUtilVector<NPlayerProfile> only;
  other.GetProfiles(only);
  EXPECT_EQ(Names(only), (std::vector<std::string>{"mine"}));
}

TEST_F(ProfileTest, FoldersUseLowerCasedNamesAndTheTemporaryProfileUsesTemp) {
  struct Case {
    NPlayerProfile profile;
    NSavedGame save;
    bool backup;
    const char* relative;
  };
  const Case cases[] = {
      {NPlayerProfile(NHashedString("slot1")), NSavedGame(NHashedString("quicksave")), false,
       "slot1/quicksave/packages.nsd"},
      {NPlayerProfile(NHashedString("ProfileMixedCase")), NSavedGame(NHashedString("SaveMixedCase")), false,
       "profilemixedcase/savemixedcase/packages.nsd"},
      {NPlayerProfile(), NSavedGame(NHashedString("defaultsave")), false, "temp/defaultsave/packages.nsd"},
      {NPlayerProfile(NHashedString("slot3")), NSavedGame(), false, "slot3/packages.nsd"},
      {NPlayerProfile(NHashedString("slot3")), NSavedGame(NHashedString("quicksave")), true,
       "slot3/quicksave/backup/packages.nsd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    char buffer[NSerialResource::kPathBufferSize];
    store.FillOutNSDFilename(buffer, c.profile, c.save, c.backup);
    EXPECT_EQ(std::string(buffer), SaveFile(c.relative));
    // Computing the path made its folder.
    const std::string file = buffer;
    EXPECT_TRUE(IsFolder(file.substr(0, file.size() - std::strlen("packages.nsd"))));
  }
  EXPECT_EQ(std::string(store.GetPathForProfile(NPlayerProfile()).text), SaveFile("temp/"));
  EXPECT_EQ(std::string(store.GetPathForSave(NPlayerProfile(NHashedString("slot1")),
                                             NSavedGame(NHashedString("CC_Test_Save")), false).text),
            SaveFile("slot1/cc_test_save/"));
}

TEST_F(ProfileTest, SavedGamesAreListedCreatedAndDeleted) {
  const NPlayerProfile slot1(NHashedString("slot1"));
  const NSavedGame fresh = store.GetSavedGame(slot1, NHashedString("NewGameCaps"));
  EXPECT_EQ(fresh.name, NHashedString("newgamecaps"));
  EXPECT_TRUE(IsFolder(SaveFile("slot1/newgamecaps/")));
  // Listed until the next look at the disk, which finds no file.
  EXPECT_FALSE(store.HasSavedGame(slot1, NHashedString("NewGameCaps")));

  store.SetSerialData(0x10u, Package({Section("Health", {{"Hp", "3"}})}));
  ASSERT_TRUE(store.Save(slot1, NSavedGame(NHashedString("quicksave"))));
  ASSERT_TRUE(store.Save(slot1, fresh));
  EXPECT_TRUE(Exists(SaveFile("slot1/newgamecaps/packages.nsd")));
  EXPECT_TRUE(store.HasSavedGame(slot1, NHashedString("newgamecaps")));
  NUtilVector<NSavedGame> saves;
  store.GetSavedGames(slot1, saves);
  EXPECT_EQ(Names(saves).size(), 2u);
  // Hidden folders and folders without a file are not saved games.
  ASSERT_EQ(XCreateFolder(SaveFile("slot1/.hidden").c_str()), 0);
  ASSERT_TRUE(WriteFile(SaveFile("slot1/.hidden/packages.nsd"), ReadFile(SaveFile("slot1/quicksave/packages.nsd"))));
  ASSERT_EQ(XCreateFolder(SaveFile("slot1/empty").c_str()), 0);
  store.GetSavedGames(slot1, saves);
  EXPECT_EQ(saves.size(), 2u);

  store.Delete(slot1, NSavedGame(NHashedString("quicksave")));
  EXPECT_FALSE(Exists(SaveFile("slot1/quicksave/packages.nsd")));
  EXPECT_TRUE(IsFolder(SaveFile("slot1/quicksave/")));
  EXPECT_FALSE(store.HasSavedGame(slot1, NHashedString("quicksave")));
  EXPECT_TRUE(store.HasSavedGame(slot1, NHashedString("newgamecaps")));

  store.DeleteProfile(slot1);
  store.GetSavedGames(slot1, saves);
  EXPECT_EQ(saves.size(), 0u);
  EXPECT_TRUE(IsFolder(SaveFile("slot1/newgamecaps/")));
  EXPECT_TRUE(store.profiles.exists(slot1));
}

TEST_F(ProfileTest, LoadReplacesTheStoreAndAMissingSaveLeavesItCleared) {
  const NPlayerProfile slot2(NHashedString("slot2"));
  const NSavedGame save(NHashedString("quicksave"));
  store.SetSerialData(0x10u, Package({Section("Health", {{"Hp", "3"}})}));
  store.GetDataSet(NHashedString("checkpoint_gameover")).nextAssignedGUID = 0xC0000042u;
  const std::string saved = Describe(store);
  ASSERT_TRUE(store.Save(slot2, save));
  // A finished save keeps no backup.
  EXPECT_FALSE(Exists(SaveFile("slot2/quicksave/backup/packages.nsd")));
  ASSERT_TRUE(store.Save(slot2, save));
  EXPECT_FALSE(Exists(SaveFile("slot2/quicksave/backup/packages.nsd")));
  EXPECT_TRUE(IsFolder(SaveFile("slot2/quicksave/backup/")));

  store.ClearMemory();
  ASSERT_TRUE(store.Load(slot2, save));
  EXPECT_EQ(Describe(store), saved);
  EXPECT_TRUE(store.Load(slot2, NSavedGame(NHashedString("neversaved"))));
  EXPECT_EQ(store.dataSets.size(), 1u);
  EXPECT_EQ(store.GetDataSet(NHashedString()).packages.size(), 0u);
}

TEST_F(ProfileTest, LoadFallsBackToTheBackupAndDeleteRemovesBoth) {
  const NPlayerProfile slot1(NHashedString("slot1"));
  const NSavedGame save(NHashedString("quicksave"));
  store.SetSerialData(0x10u, Package({Section("Health", {{"Hp", "3"}})}));
  const std::string saved = Describe(store);
  ASSERT_TRUE(store.Save(slot1, save));
  const Bytes good = ReadFile(SaveFile("slot1/quicksave/packages.nsd"));
  ASSERT_TRUE(WriteFile(SaveFile("slot1/quicksave/backup/packages.nsd"), good));
  ASSERT_TRUE(WriteFile(SaveFile("slot1/quicksave/packages.nsd"), Bytes(good.begin(), good.end() - 3)));

  store.ClearMemory();
  CapturedOutput output;
  ASSERT_TRUE(store.Load(slot1, save));
  EXPECT_NE(output.Text().find("loading its backup"), std::string::npos);
  EXPECT_EQ(Describe(store), saved);

  // A save over a damaged file keeps the good backup until it is done.
  store.SetSerialData(0x11u, Package({Section("Health", {{"Hp", "4"}})}));
  ASSERT_TRUE(store.Save(slot1, save));
  EXPECT_FALSE(Exists(SaveFile("slot1/quicksave/backup/packages.nsd")));

  // Damaged with no backup: refused, store as it was.
  ASSERT_TRUE(WriteFile(SaveFile("slot1/quicksave/packages.nsd"), Bytes(good.begin(), good.end() - 3)));
  const std::string before = Describe(store);
  EXPECT_FALSE(store.Load(slot1, save));
  EXPECT_EQ(Describe(store), before);

  ASSERT_TRUE(WriteFile(SaveFile("slot1/quicksave/backup/packages.nsd"), good));
  store.Delete(slot1, save);
  EXPECT_FALSE(Exists(SaveFile("slot1/quicksave/packages.nsd")));
  EXPECT_FALSE(Exists(SaveFile("slot1/quicksave/backup/packages.nsd")));
  ASSERT_TRUE(store.Load(slot1, save));
  EXPECT_EQ(store.GetDataSet(NHashedString()).packages.size(), 0u);
}

// A fifo at a save's name is named in the log and taken for no save, at
// once: a good backup beside it is loaded, else the store is cleared; the
// save time and data sets read as none, and the next save fails at once
// instead of waiting for a reader. The fifo stays.
TEST_F(ProfileTest, AFifoAtASavesNameIsRefusedAndLeftInPlace) {
  const NPlayerProfile slot2(NHashedString("slot2"));
  const NSavedGame save(NHashedString("quicksave"));
  store.SetSerialData(0x10u, Package({Section("Health", {{"Hp", "3"}})}));
  const std::string saved = Describe(store);
  ASSERT_TRUE(store.Save(slot2, save));
  const std::string file = SaveFile("slot2/quicksave/packages.nsd");
  const std::string backup = SaveFile("slot2/quicksave/backup/packages.nsd");
  const Bytes good = ReadFile(file);
  ASSERT_EQ(::unlink(file.c_str()), 0);
  ASSERT_TRUE(trov_test::MakeFifo(file));
  struct Case {
    const char* what;
    bool withBackup;
  };
  const Case kCases[] = {{"no backup", false}, {"a good backup", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.withBackup) {
      ASSERT_TRUE(WriteFile(backup, good));
    }
    const std::string report = trov_test::ReportFromChild([&] {
      std::string wrong;
      CapturedOutput log;
      store.SetSerialData(0x20u, Package({Section("Stale", {{"x", "1"}})}));
      if (!store.Load(slot2, save)) wrong += "load failed\n";
      const bool cleared = store.dataSets.size() == 1 && store.GetDataSet(NHashedString()).packages.size() == 0;
      if (c.withBackup ? Describe(store) != saved : !cleared) wrong += "loaded:\n" + Describe(store);
      const std::string line = "Save file " + file + ": not read (it is a fifo, not a plain file)";
      if (log.Lines(line.c_str()) != 1) wrong += "logged:\n" + log.Text();
      if (store.GetSaveTime(slot2, save) != 0) wrong += "a save time\n";
      if (store.HasDataSet(slot2, save, NHashedString())) wrong += "a data set\n";
      if (store.Save(slot2, save)) wrong += "saved into a fifo with no reader\n";
      return wrong;
    });
    EXPECT_EQ(report, "");
    EXPECT_TRUE(trov_test::IsFifo(file));
  }
}

TEST_F(ProfileTest, HasDataSetAsksTheSavedGameForTheSummaryPackage) {
  const NPlayerProfile slot3(NHashedString("slot3"));
  const NSavedGame save(NHashedString("defaultsave"));
  EXPECT_FALSE(store.HasDataSet(slot3, save, NHashedString("checkpoint_death")));
  store.SetSerialData(0x80000001u, Package({Section("Summary", {{"Level", "2"}})}), NHashedString("checkpoint_death"));
  store.GetDataSet(NHashedString("checkpoint_gameover"));
  ASSERT_TRUE(store.Save(slot3, save));
  EXPECT_TRUE(store.HasDataSet(slot3, save, NHashedString("checkpoint_death")));
  EXPECT_FALSE(store.HasDataSet(slot3, save, NHashedString("checkpoint_gameover")));
  EXPECT_FALSE(store.HasDataSet(slot3, NSavedGame(NHashedString("quicksave")), NHashedString("checkpoint_death")));
}

TEST_F(ProfileTest, NamesThatCannotBeFolderNamesAreRefused) {
  const char* const kRefused[] = {"", "/etc", "\\abs", "~", "c:", "a/b", "a\\b", "..", "x..y", "."};
  const NPlayerProfile slot1(NHashedString("slot1"));
  store.SetSerialData(0x10u, Package({Section("Health", {{"Hp", "3"}})}));
  for (const char* name : kRefused) {
    SCOPED_TRACE(name);
    const NHashedString hashed(name);
    EXPECT_FALSE(NPlayerProfile::IsSafeFolderName(hashed));
    CapturedOutput output;
    EXPECT_FALSE(store.Save(NPlayerProfile(hashed), NSavedGame(NHashedString("quicksave"))));
    EXPECT_FALSE(store.Save(slot1, NSavedGame(hashed)));
    EXPECT_FALSE(store.Load(slot1, NSavedGame(hashed)));
    EXPECT_EQ(store.GetPathForProfile(NPlayerProfile(hashed)).length, 0);
    char buffer[NSerialResource::kPathBufferSize] = "unchanged";
    store.FillOutNSDFilename(buffer, slot1, NSavedGame(hashed), false);
    EXPECT_STREQ(buffer, "");
    store.GetSavedGame(slot1, hashed);
    EXPECT_FALSE(store.HasSavedGame(slot1, hashed));
    EXPECT_FALSE(store.profiles.exists(NPlayerProfile(hashed)));
    EXPECT_NE(output.Text().find("cannot be a folder name"), std::string::npos);
  }
  for (const char* name : {"slot1", "quicksave", "CC_Test_Save", "my save", "v1.2"})
    EXPECT_TRUE(NPlayerProfile::IsSafeFolderName(NHashedString(name))) << name;
  EXPECT_TRUE(NPlayerProfile::IsSafeFolderName(NHashedString()));
  // Nothing reached the folders above Saves/.
  EXPECT_FALSE(Exists(UserFolder() + "packages.nsd"));
  EXPECT_FALSE(Exists(UserFolder() + "Saves/packages.nsd"));
}

TEST_F(ProfileTest, PathsLongerThanTheBufferAreLeftEmptyButStillSave) {
  const NPlayerProfile profile(NHashedString(std::string(120, 'p').c_str()));
  const NSavedGame save(NHashedString(std::string(150, 's').c_str()));
  char buffer[NSerialResource::kPathBufferSize];
  CapturedOutput output;
  store.FillOutNSDFilename(buffer, profile, save, false);
  EXPECT_STREQ(buffer, "");
  EXPECT_NE(output.Text().find("longer than 259 bytes"), std::string::npos);
  // The store's own operations are not bound by the buffer.
  store.SetSerialData(0x10u, Package({Section("Health", {{"Hp", "3"}})}));
  ASSERT_TRUE(store.Save(profile, save));
  EXPECT_TRUE(store.HasSavedGame(profile, save.name));
}

// Times in kept file names are local; the tests read them in UTC.
class UTCZone {
 public:
  UTCZone() {
    const char* tz = std::getenv("TZ");
    had_ = tz != nullptr;
    if (had_) previous_ = tz;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
  }
  ~UTCZone() {
    if (had_) ::setenv("TZ", previous_.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  UTCZone(const UTCZone&) = delete;
  UTCZone& operator=(const UTCZone&) = delete;

 private:
  bool had_ = false;
  std::string previous_;
};

// A save over a file that does not read keeps that file's bytes beside it,
// under a name with the time, before the new file replaces it.
TEST_F(ProfileTest, ASaveOverAFileThatDoesNotReadKeepsItsBytesBesideIt) {
  UTCZone utc;
  PinnedSaveClock::Seconds = 1718100915;  // 2024-06-11 10:15:15 UTC
  const NPlayerProfile slot1(NHashedString("slot1"));
  const NSavedGame save(NHashedString("defaultsave"));
  store.SetSerialData(0x80000001u, Package({Section("Lives", {{"Lives", "2"}})}), NHashedString("checkpoint_death"));
  ASSERT_TRUE(store.Save(slot1, save));
  const std::string file = SaveFile("slot1/defaultsave/packages.nsd");
  const Bytes good = ReadFile(file);
  const unsigned seed = 4711;
  std::mt19937 random(seed);
  Bytes noise(300);
  for (uint8_t& b : noise) b = uint8_t(random());
  struct Case {
    const char* what;
    Bytes bytes;
    const char* kept;  // the name beside the file
  };
  const Case kCases[] = {
      {"cut short", Bytes(good.begin(), good.begin() + long(good.size() / 2)), "packages.nsd.damaged-20240611-101515"},
      // The same second: the first copy is not replaced.
      {"random bytes", noise, "packages.nsd.damaged-20240611-101515-2"},
      {"another kind of file", Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'},
       "packages.nsd.damaged-20240611-101515-3"},
  };
  std::vector<std::pair<std::string, Bytes>> keptSoFar;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.what << " (seed " << seed << ")");
    ASSERT_TRUE(WriteFile(file, c.bytes));
    const std::string kept = SaveFile("slot1/defaultsave/") + c.kept;
    CapturedOutput output;
    ASSERT_TRUE(store.Save(slot1, save));
    EXPECT_EQ(output.Lines(("its bytes are kept in " + kept).c_str()), 1) << output.Text();
    EXPECT_EQ(ReadFile(kept), c.bytes);
    keptSoFar.emplace_back(kept, c.bytes);
    for (const auto& [path, bytes] : keptSoFar) EXPECT_EQ(ReadFile(path), bytes) << path;
    // The new save is whole, and the kept copies are no saved games.
    NSerialResource loaded;
    ASSERT_TRUE(loaded.Load(slot1, save));
    EXPECT_EQ(Describe(loaded), Describe(store));
    NUtilVector<NSavedGame> saves;
    store.GetSavedGames(slot1, saves);
    EXPECT_EQ(Names(saves), std::vector<std::string>{"defaultsave"});
  }

  // A later second, a new name; a good file leaves no copy.
  PinnedSaveClock::Seconds += 61;
  ASSERT_TRUE(WriteFile(file, Bytes{1, 2, 3}));
  ASSERT_TRUE(store.Save(slot1, save));
  EXPECT_EQ(ReadFile(SaveFile("slot1/defaultsave/packages.nsd.damaged-20240611-101616")), (Bytes{1, 2, 3}));
  PinnedSaveClock::Seconds += 61;
  ASSERT_TRUE(WriteFile(file, good));
  ASSERT_TRUE(store.Save(slot1, save));
  EXPECT_FALSE(Exists(SaveFile("slot1/defaultsave/packages.nsd.damaged-20240611-101717")));
}

// A save killed while writing leaves its temporary file beside the save or
// its backup. Opening the folder again (listing the saves, loading, saving)
// removes it, and never the save or the backup.
TEST_F(ProfileTest, StaleTemporariesGoWhenTheFolderIsNextOpened) {
  const NPlayerProfile slot2(NHashedString("slot2"));
  const NSavedGame save(NHashedString("quicksave"));
  const std::string file = SaveFile("slot2/quicksave/packages.nsd");
  const std::string backup = SaveFile("slot2/quicksave/backup/packages.nsd");
  store.SetSerialData(0x10u, Package({Section("Health", {{"Hp", "3"}})}));
  ASSERT_TRUE(store.Save(slot2, save));
  const Bytes saved = ReadFile(file);
  const Bytes half(saved.begin(), saved.begin() + long(saved.size() / 2));
  struct Case {
    const char* what;
    void (*open)(NSerialResource&, const NPlayerProfile&, const NSavedGame&);
  };
  const Case kCases[] = {
      {"listing the saves",
       [](NSerialResource& s, const NPlayerProfile& p, const NSavedGame&) {
         NUtilVector<NSavedGame> saves;
         s.GetSavedGames(p, saves);
       }},
      {"loading", [](NSerialResource& s, const NPlayerProfile& p, const NSavedGame& g) { s.Load(p, g); }},
  };
  // Named as the writer names its temporary files; a file of another name
  // (such as the fixed name of an older writer) is nobody's to remove.
  const std::string leftover = SaveFile("slot2/quicksave/.trov-abcdefghijkl.tmp");
  const std::string backupLeftover = SaveFile("slot2/quicksave/backup/.trov-mnopqrstuvwx.tmp");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFile(file, saved));
    ASSERT_TRUE(WriteFile(backup, saved));
    ASSERT_TRUE(WriteFile(leftover, half));
    ASSERT_TRUE(WriteFile(backupLeftover, half));
    ASSERT_TRUE(WriteFile(file + ".tmp", half));
    NSerialResource fresh;
    CapturedOutput output;
    c.open(fresh, slot2, save);
    EXPECT_EQ(output.Lines("was left by a save that did not finish; removed"), 2) << output.Text();
    EXPECT_FALSE(Exists(leftover));
    EXPECT_FALSE(Exists(backupLeftover));
    EXPECT_EQ(ReadFile(file + ".tmp"), half);
    EXPECT_EQ(ReadFile(file), saved);
    EXPECT_EQ(ReadFile(backup), saved);
  }
  // A first save killed leaves only its temporary file: the folder lists no
  // save, and its temporary file goes all the same.
  ASSERT_EQ(XCreateFolder(SaveFile("slot2/defaultsave").c_str()), 0);
  ASSERT_TRUE(WriteFile(SaveFile("slot2/defaultsave/.trov-abcdefghijkl.tmp"), half));
  NUtilVector<NSavedGame> saves;
  NSerialResource().GetSavedGames(slot2, saves);
  EXPECT_EQ(Names(saves), std::vector<std::string>{"quicksave"});
  EXPECT_TRUE(trov_test::WriteLeftovers(SaveFile("slot2/defaultsave")).empty());
}

// Without the copy the damaged file is not replaced: the save fails, logged.
TEST_F(ProfileTest, ASaveThatCannotKeepTheDamagedFileLeavesIt) {
  UTCZone utc;
  PinnedSaveClock::Seconds = 1718100915;
  const NPlayerProfile slot2(NHashedString("slot2"));
  const NSavedGame save(NHashedString("quicksave"));
  store.SetSerialData(0x10u, Package({Section("Health", {{"Hp", "3"}})}));
  const std::string file = SaveFile("slot2/quicksave/packages.nsd");
  ASSERT_TRUE(store.Save(slot2, save));
  const Bytes damaged = {'.', 'n', 's', 'd', 1, 0};
  ASSERT_TRUE(WriteFile(file, damaged));
  NSaveFile::FaultHook = [](ESaveFileStep step, size_t) { return step != SaveFileStep_KeepDamaged; };
  CapturedOutput output;
  EXPECT_FALSE(store.Save(slot2, save));
  NSaveFile::FaultHook = nullptr;
  EXPECT_EQ(output.Lines("no copy of it could be kept"), 1) << output.Text();
  EXPECT_EQ(ReadFile(file), damaged);
  EXPECT_FALSE(Exists(file + ".damaged-20240611-101515"));
  EXPECT_FALSE(Exists(SaveFile("slot2/quicksave/backup/packages.nsd")));
}

// The backup beside a damaged file may be another game's last good save (a
// new game started over a slot whose file no longer reads): a save over the
// damaged file moves the backup aside instead of dropping it, and when it
// cannot, nothing is replaced. An empty file does not read either, and the
// load takes the backup in its place.
TEST_F(ProfileTest, ASaveOverADamagedFileKeepsItsBackupAside) {
  UTCZone utc;
  const NPlayerProfile slot3(NHashedString("slot3"));
  const NSavedGame save(NHashedString("defaultsave"));
  const std::string file = SaveFile("slot3/defaultsave/packages.nsd");
  const std::string backup = SaveFile("slot3/defaultsave/backup/packages.nsd");
  store.SetSerialData(0x10u, Package({Section("Health", {{"Hp", "3"}})}));
  ASSERT_TRUE(store.Save(slot3, save));
  const Bytes oldGame = ReadFile(file);
  const std::string oldText = Describe(store);
  struct Kind {
    const char* what;
    Bytes bytes;
    uint32_t seconds;
    const char* stamp;
  };
  const Kind kKinds[] = {
      {"cut in half", Bytes(oldGame.begin(), oldGame.begin() + long(oldGame.size() / 2)), 1718100915,
       "20240611-101515"},
      {"empty", Bytes(), 1718100976, "20240611-101616"},
  };
  for (const Kind& kind : kKinds) {
    PinnedSaveClock::Seconds = kind.seconds;
    for (const bool canMove : {false, true}) {
      SCOPED_TRACE(std::string(kind.what) + (canMove ? ", the backup can be moved" : ", the backup cannot be moved"));
      ASSERT_TRUE(WriteFile(backup, oldGame));
      ASSERT_TRUE(WriteFile(file, kind.bytes));
      NSerialResource before;
      ASSERT_TRUE(before.Load(slot3, save));
      EXPECT_EQ(Describe(before), oldText);
      if (!canMove) NSaveFile::FaultHook = [](ESaveFileStep step, size_t) { return step != SaveFileStep_KeepBackup; };
      store.SetSerialData(0x10u, Package({Section("Health", {{"Hp", "5"}})}));
      CapturedOutput output;
      EXPECT_EQ(store.Save(slot3, save), canMove);
      NSaveFile::FaultHook = nullptr;
      if (canMove) {
        const std::string kept = file + ".backup-" + kind.stamp;
        EXPECT_EQ(output.Lines(("is kept in " + kept).c_str()), 1) << output.Text();
        EXPECT_EQ(ReadFile(kept), oldGame);
        EXPECT_FALSE(Exists(backup));
        NSerialResource loaded;
        ASSERT_TRUE(loaded.Load(slot3, save));
        EXPECT_EQ(Describe(loaded), Describe(store));
      } else {
        EXPECT_EQ(ReadFile(backup), oldGame);
        EXPECT_EQ(ReadFile(file), kind.bytes);
      }
      // Either way the damaged bytes are kept.
      const std::string damaged = file + ".damaged-" + kind.stamp + (canMove ? "-2" : "");
      EXPECT_TRUE(Exists(damaged));
      EXPECT_EQ(ReadFile(damaged), kind.bytes);
    }
  }
}

// A new game over a slot takes the slot's quick save out of play: the file
// and its backup leave the saved game's place under names that say so,
// their bytes whole, and the quick save is neither listed nor loaded. When
// the disk refuses the move, the caller hears of it and the file stays.
TEST_F(ProfileTest, ASavedGameSetAsideIsNoLongerLoadedAndKeepsItsBytes) {
  UTCZone utc;
  PinnedSaveClock::Seconds = 1718100915;  // 2024-06-11 10:15:15 UTC
  const NPlayerProfile slot2(NHashedString("slot2"));
  const NSavedGame save(NHashedString("quicksave"));
  const std::string file = SaveFile("slot2/quicksave/packages.nsd");
  const std::string backup = SaveFile("slot2/quicksave/backup/packages.nsd");
  store.SetSerialData(0x10u, Package({Section("Health", {{"Hp", "3"}})}));
  ASSERT_TRUE(store.Save(slot2, save));
  const Bytes oldGame = ReadFile(file);

  for (const bool canMove : {false, true}) {
    SCOPED_TRACE(canMove ? "the disk lets the files move" : "the disk refuses the move");
    ASSERT_TRUE(WriteFile(file, oldGame));
    ASSERT_TRUE(WriteFile(backup, oldGame));
    if (!canMove) NSaveFile::FaultHook = [](ESaveFileStep step, size_t) { return step != SaveFileStep_SetAside; };
    CapturedOutput output;
    EXPECT_EQ(store.SetAside(slot2, save), canMove);
    NSaveFile::FaultHook = nullptr;
    if (!canMove) {
      EXPECT_EQ(output.Lines("could not be set aside"), 2) << output.Text();
      EXPECT_EQ(ReadFile(file), oldGame);
      EXPECT_TRUE(store.HasSavedGame(slot2, save.name));
      continue;
    }
    EXPECT_FALSE(Exists(file));
    EXPECT_FALSE(Exists(backup));
    EXPECT_EQ(ReadFile(file + ".replaced-20240611-101515"), oldGame);
    EXPECT_EQ(ReadFile(file + ".replaced-backup-20240611-101515"), oldGame);
    EXPECT_FALSE(store.HasSavedGame(slot2, save.name));
    NSerialResource loaded;
    loaded.SetSerialData(0x20u, Package({Section("Health", {{"Hp", "9"}})}));
    ASSERT_TRUE(loaded.Load(slot2, save));
    EXPECT_FALSE(loaded.HasSerialData(0x10u)) << "the set-aside game came back";
    // Nothing left to move is no failure.
    EXPECT_TRUE(store.SetAside(slot2, save));
  }
  // What stands at the next free name, even a link that leads nowhere, is
  // never replaced: the file takes the name after it.
  ASSERT_TRUE(WriteFile(file, oldGame));
  const std::string taken = file + ".replaced-20240611-101515-2";
  ASSERT_EQ(::symlink((file + ".nowhere").c_str(), taken.c_str()), 0);
  EXPECT_TRUE(store.SetAside(slot2, save));
  EXPECT_TRUE(trov_test::IsLink(taken));
  EXPECT_EQ(ReadFile(file + ".replaced-20240611-101515-3"), oldGame);
}

// Crash safety: a save stopped at any point of its writes leaves either the
// previous save or the new one, complete.
class InterruptedSaveTest : public ProfileTest {
 protected:
  InterruptedSaveTest() {
    previous.SetSerialData(0x10u, Package({Section("Health", {{"Hp", "3"}})}, {"old"}));
    previous.GetDataSet(NHashedString("checkpoint_death")).nextAssignedGUID = 0xC0000005u;
    next.SetSerialData(0x10u, Package({Section("Health", {{"Hp", "9"}}), Section("Timer", {{"Left", "1"}})}));
    next.SetSerialData(0x80000001u, Package({Section("Summary", {{"Level", "7"}})}, {"new", "strings"}));
  }

  // The previous save in place, no backup or temporary file about. The
  // first call saves it; later calls put its bytes back.
  void ResetDisk() {
    if (previousFile.empty()) {
      ASSERT_EQ(NSaveFile::FaultHook, nullptr);
      ASSERT_TRUE(previous.Save(profile, save));
      previousFile = ReadFile(SaveFile("slot1/quicksave/packages.nsd"));
    }
    ASSERT_TRUE(WriteFile(SaveFile("slot1/quicksave/packages.nsd"), previousFile));
    std::remove(SaveFile("slot1/quicksave/backup/packages.nsd").c_str());
    RemoveReplacingWriteLeftovers(SaveFile("slot1/quicksave").c_str());
    RemoveReplacingWriteLeftovers(SaveFile("slot1/quicksave/backup").c_str());
  }

  // "previous", "next" or what else loaded.
  std::string Outcome() {
    bool (*hook)(ESaveFileStep, size_t) = NSaveFile::FaultHook;
    NSaveFile::FaultHook = nullptr;
    NSerialResource loaded;
    const bool ok = loaded.Load(profile, save);
    NSaveFile::FaultHook = hook;
    if (!ok) return "refused";
    const std::string text = Describe(loaded);
    if (text == Describe(previous)) return "previous";
    if (text == Describe(next)) return "next";
    return "other:\n" + text;
  }

  static inline size_t stopAt = 0;
  static inline size_t reached = 0;
  static bool Counting(ESaveFileStep, size_t) { return reached++ != stopAt; }
  static bool Killing(ESaveFileStep, size_t) {
    if (reached++ == stopAt) std::raise(SIGKILL);
    return true;
  }

  const NPlayerProfile profile{NHashedString("slot1")};
  const NSavedGame save{NHashedString("quicksave")};
  NSerialResource previous;
  NSerialResource next;
  Bytes previousFile;
};

TEST_F(InterruptedSaveTest, InjectedWriteFailureAtEveryPoint) {
  ResetDisk();
  NSaveFile::FaultHook = &Counting;
  bool completed = false;
  bool sawBackupKept = false;
  for (stopAt = 0; !completed; ++stopAt) {
    SCOPED_TRACE(stopAt);
    ResetDisk();
    reached = 0;
    CapturedOutput output;
    completed = next.Save(profile, save);
    // Failing to drop the backup after the new file is complete still saved.
    const std::string outcome = Outcome();
    EXPECT_EQ(outcome, completed ? "next" : "previous");
    if (!completed && ReadFile(SaveFile("slot1/quicksave/backup/packages.nsd")) == previousFile) sawBackupKept = true;
    ASSERT_LT(stopAt, 10000u);
  }
  NSaveFile::FaultHook = nullptr;
  // Failures after the copy left the previous file in the backup folder.
  EXPECT_TRUE(sawBackupKept);
  EXPECT_GT(stopAt, previousFile.size());
}

TEST_F(InterruptedSaveTest, ProcessKilledDuringTheSave) {
  // Every point a whole save passes, in order.
  static std::vector<ESaveFileStep> steps;
  steps.clear();
  ResetDisk();
  NSaveFile::FaultHook = [](ESaveFileStep step, size_t) {
    steps.push_back(step);
    return true;
  };
  ASSERT_TRUE(next.Save(profile, save));
  NSaveFile::FaultHook = nullptr;
  ASSERT_GT(steps.size(), 100u);

  // A process costs far more than a failed call, so the child is killed at
  // every step between writes and at a spread of byte counts within them;
  // the in-process test above covers every byte.
  std::vector<size_t> killAt;
  for (size_t i = 0; i < steps.size(); ++i) {
    const bool edge = i == 0 || steps[i] != SaveFileStep_Write || steps[i - 1] != SaveFileStep_Write ||
                      (i + 1 < steps.size() && steps[i + 1] != SaveFileStep_Write);
    if (edge || i % 29 == 0) killAt.push_back(i);
  }
  killAt.push_back(steps.size());  // not killed: the save runs to its end

  bool sawNext = false;
  for (size_t point : killAt) {
    SCOPED_TRACE(point);
    ResetDisk();
    const pid_t child = trov_test::ForkTiedToTest();
    ASSERT_GE(child, 0);
    if (child == 0) {
      stopAt = point;
      reached = 0;
      NSaveFile::FaultHook = &Killing;
      next.Save(profile, save);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (point < steps.size()) {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    // Opening the folder again clears what the killed save left.
    NUtilVector<NSavedGame> listed;
    NSerialResource().GetSavedGames(profile, listed);
    EXPECT_TRUE(trov_test::WriteLeftovers(SaveFile("slot1/quicksave")).empty());
    EXPECT_TRUE(trov_test::WriteLeftovers(SaveFile("slot1/quicksave/backup")).empty());
    const std::string outcome = Outcome();
    // Once the new save is in place it stays.
    if (sawNext) {
      EXPECT_EQ(outcome, "next");
    } else {
      EXPECT_TRUE(outcome == "previous" || outcome == "next") << outcome;
    }
    sawNext = sawNext || outcome == "next";
  }
  EXPECT_TRUE(sawNext);
}

}  // namespace

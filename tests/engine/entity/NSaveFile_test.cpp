/*
 * Checks how a store of serialized entity packages is written to a save file and read back, byte
 * for byte where the layout matters. Expected or damaged images are built by hand, put at a path
 * in a temporary user folder, loaded into a store, and the store's description is compared with
 * the one taken before. The rule running through the tests is all or nothing: a refused load
 * leaves the store as it was, and a failed write leaves the previous file. A fixture pins the
 * clock and fills a sample store, and a second fixture adds the profile and save names from which
 * file names are made.
 */
#include "engine/entity/NSaveFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/NFileIO.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NEntityGameHooks.h"
#include "engine/entity/NSerialResource.h"
#include "tests/engine/entity/SaveTestSupport.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"

#include <unistd.h>

using namespace save_test;

namespace {

// Pinned so that whole files can be compared byte for byte; in the file it stands lowest byte
// first, as 00 10 5E 5F.
constexpr uint32_t kSaveTime = 0x5F5E1000u;

// The folder a save file stands in.
std::string FolderOf(const NString& path) {
  // The result has no trailing slash, so callers add their own. A path without a slash comes back
  // whole, because find_last_of then gives npos.
  const std::string text(path.text);
  return text.substr(0, text.find_last_of('/'));
}

// A game that reports change-list numbers and records hot-loads.
class VersionedGame : public NEntityGameHooks {
 public:
  // Registers itself as the one game instance, and the destructor sets that instance back to null
  // whoever holds it. Two of these must therefore not overlap: the first to die would unregister
  // the other.
  VersionedGame(int32_t engine, int32_t project) : engine_(engine), project_(project) { SetInstance(this); }
  ~VersionedGame() override { SetInstance(nullptr); }

  int32_t GetEngineChangelist() override { return engine_; }
  int32_t GetProjectChangelist() override { return project_; }
  void GameHotLoadEntityData(NEntity* entity, NSerialDataPackage& package) override {
    // The three vectors grow together, one entry per call, so the same index in each describes the
    // same hot-load.
    hotLoaded.push_back(entity);
    // The store must not hold the package yet: the entity gets it first.
    storeHeldIt.push_back(store && store->HasSerialData(0x00000040u));
    // Kept as a std::string copy, so the record does not depend on how long the package lives.
    packages.push_back(package.node.GetChildByName(NHashedString("Health")).GetKeyValue(NHashedString("Hp")).text);
  }

  // Not owned. The test sets it after building both objects; while it is null, storeHeldIt records
  // false.
  NSerialResource* store = nullptr;
  std::vector<NEntity*> hotLoaded;
  std::vector<bool> storeHeldIt;
  std::vector<std::string> packages;

 private:
  int32_t engine_;
  int32_t project_;
};

// Each test gets its own temporary folder, core, pinned clock and save path, so a file left by one
// test is not seen by the next.
class SaveFileTest : public ::testing::Test {
 protected:
  SaveFileTest() : path(GetGameDataPath(NString("SaveTests/"), PathTarget_Folder) + "packages.nsd") {}

  // Two sets, nested sections, strings, an empty package the writer drops.
  static void Fill(NSerialResource& store) {
    // The default name selects the live set, which the file stores under the name NULL. Its
    // counter is moved off the starting value 0xC0000000, so that a load which forgets to restore
    // or reset it shows up.
    NSerialDataSet& live = store.GetDataSet(NHashedString());
    live.nextAssignedGUID = 0xC0000007u;
    NDefFileNode health = Section("Health", {{"Hp", "12"}, {"Max", "20"}});
    health.AddChild(Section("Regen", {{"Rate", "0.5"}}));
    store.SetSerialData(0x00000040u, Package({health, Section("Timer", {{"Left", "3"}})}, {"first", "second"}));
    store.SetSerialData(0xC0000001u, Package({Section("Name", {{"Name", "crate"}})}));
    store.SetSerialData(0x00000041u, Package({}, {"only", "strings"}));
    store.SetSerialData(0x00000042u, NSerialDataPackage());
    store.GetDataSet(NHashedString("checkpoint_death")).nextAssignedGUID = 0xC0000100u;
    // This GUID exists only in the named set, which lets tests tell a lookup in the right set from
    // one that falls through to the live set.
    store.SetSerialData(0x80000001u, Package({Section("Summary", {{"Level", "4"}})}), NHashedString("checkpoint_death"));
  }

  // Also leaves the image at path, which the write failure test relies on as its previous file.
  // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value.
  Bytes ValidImage() {
    NSerialResource store;
    Fill(store);
    EXPECT_TRUE(store.SaveToDisk(path.text));
    return ReadFile(path.text);
  }

  trov_test::TempUserFolder folder;
  trov_test::ScopedCore core{"TROV Test", true};
  PinnedSaveClock clock{kSaveTime};
  NString path;
};

TEST_F(SaveFileTest, EmptyStoreWritesHeaderAndOneLiveSetRecord) {
  VersionedGame game(1234, 56);
  NSerialResource store;
  ASSERT_TRUE(store.SaveToDisk(path.text));
  // All numbers are stored lowest byte first: 1234 is 0x4D2 and becomes D2 04 00 00. The sizes add
  // up to 8 + 4 + 8 + 4 + 8 + 4 + 4 = 40 bytes.
  const uint8_t kEmptyStore[40] = {
      '.', 'n', 's', 'd', 1, 0, 6, 0,                     // magic, version 1.6
      0x00, 0x10, 0x5E, 0x5F,                             // save time
      0xD2, 0x04, 0, 0, 56, 0, 0, 0,                      // engine and project change lists
      1, 0, 0, 0,                                         // one data set
      4, 0, 0, 0, 'N', 'U', 'L', 'L',                     // the live set's name
      0x00, 0x00, 0x00, 0xC0,                             // its counter
      0, 0, 0, 0,                                         // no packages
  };
  EXPECT_EQ(ReadFile(path.text), Bytes(kEmptyStore, kEmptyStore + sizeof(kEmptyStore)));
  // A successful save must leave no working file beside the target.
  EXPECT_TRUE(trov_test::WriteLeftovers(FolderOf(path)).empty());
}

TEST_F(SaveFileTest, PackagesAreWrittenWithFlagNodeAndStringsAndEmptyOnesLeftOut) {
  NSerialResource store;
  // Added out of order on purpose: the file must list packages by rising GUID, whatever the order
  // of insertion.
  store.SetSerialData(0x30u, Package({}, {"ab", "c"}));
  store.SetSerialData(0x10u, Package({Section("Health", {{"Hp", "5"}})}, {"x"}));
  store.SetSerialData(0x20u, NSerialDataPackage());
  // A string's zero byte ends it in the file.
  NSerialDataPackage zeroed;
  zeroed.strings.push(NString());
  zeroed.strings[0] = NString("kept");
  zeroed.strings[0].text[2] = '\0';
  store.SetSerialData(0x50u, zeroed);
  ASSERT_TRUE(store.SaveToDisk(path.text));

  Image expected;
  // Both change lists are 0 because this test registers no game to report them.
  expected.Text(".nsd").I16(1).I16(6).U32(kSaveTime).U32(0).U32(0).U32(1);
  // The count is 3 although four packages were set: the empty one at 0x20 is left out of the count
  // as well as of the records.
  expected.Str("NULL").U32(0xC0000000u).U32(3);
  // After the GUID comes a flag, 1 when a node follows and 0 when the record goes straight on to
  // its string count, as for 0x30 below.
  expected.U32(0x10).U32(1);
  expected.Str("KVPs").U32(0).U32(1).Node("Health", {{"Hp", "5"}});
  expected.U32(1).Str("x");
  expected.U32(0x30).U32(0).U32(2).Str("ab").Str("c");
  // The zero put at index 2 cuts "kept" to "ke", so the length written is 2 and not 4.
  expected.U32(0x50).U32(0).U32(1).Str("ke");
  EXPECT_EQ(ReadFile(path.text), expected.bytes);
}

TEST_F(SaveFileTest, StoreSavedIntoUserFolderLoadsBackIdentical) {
  NSerialResource saved;
  Fill(saved);
  ASSERT_TRUE(saved.SaveToDisk(path.text));
  // Empty packages are not kept by a file.
  saved.ClearSerialData(0x00000042u);

  NSerialResource loaded;
  // Loading replaces the contents and does not merge: this set is absent from the file and must be
  // gone afterwards.
  loaded.SetSerialData(0x99u, Package({Section("Stale", {{"A", "1"}})}), NHashedString("checkpoint_gameover"));
  ASSERT_TRUE(loaded.LoadFromDisk(path.text));
  EXPECT_EQ(Describe(loaded), Describe(saved));
  EXPECT_FALSE(loaded.dataSets.exists(NHashedString("checkpoint_gameover")));
  bool found = false;
  const NSerialDataPackage& package = loaded.GetSerialData(0x00000041u, &found);
  ASSERT_TRUE(found);
  ASSERT_EQ(package.strings.size(), 2u);
  EXPECT_STREQ(package.strings[1].text, "strings");
}

TEST_F(SaveFileTest, OlderVersionsLoadWithTheirDefaults) {
  // Package records before 1.4 hold only a GUID; 1.0 keeps none of them.
  struct Case {
    const char* name;
    Bytes image;
    uint32_t counter;
    std::vector<uint32_t> emptyPackages;
  };
  // The headers grow by version: 1.0 and 1.1 go straight to the package count, 1.2 puts the GUID
  // counter before it, and 1.3 puts two more numbers before the counter. Where the file has no
  // counter, the live set starts at 0xC0000000.
  const std::vector<Case> cases = {
      {"1.0", Image().Text(".nsd").I16(1).I16(0).U32(2).U32(0x05).U32(0x06).bytes, 0xC0000000u, {}},
      {"1.1", Image().Text(".nsd").I16(1).I16(1).U32(1).U32(0x07).bytes, 0xC0000000u, {0x07}},
      {"1.2", Image().Text(".nsd").I16(1).I16(2).U32(0xC0000010u).U32(2).U32(0x05).U32(0x06).bytes, 0xC0000010u,
       {0x05, 0x06}},
      {"1.3", Image().Text(".nsd").I16(1).I16(3).U32(77).U32(88).U32(0xC0000020u).U32(1).U32(0x08).bytes,
       0xC0000020u, {0x08}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFile(path.text, c.image));
    NSerialResource store;
    // Old content that must not survive the load; the package count checked below would be one too
    // high if it did.
    store.SetSerialData(0x01u, Package({Section("Old", {{"A", "1"}})}));
    ASSERT_TRUE(store.LoadFromDisk(path.text));
    ASSERT_EQ(store.dataSets.size(), 1u);
    const NSerialDataSet& live = store.GetDataSet(NHashedString());
    EXPECT_EQ(live.nextAssignedGUID, c.counter);
    ASSERT_EQ(live.packages.size(), c.emptyPackages.size());
    for (uint32_t guid : c.emptyPackages) {
      bool found = false;
      // The found flag tells a package that is present but empty from one that is missing. Loading
      // old files does create empty packages, though saving drops them.
      EXPECT_TRUE(store.GetSerialData(guid, &found).IsEmpty());
      EXPECT_TRUE(found) << std::hex << guid;
    }
  }
}

TEST_F(SaveFileTest, VersionOnePointFourAndFiveReadBodiesInTheLiveSet) {
  Image body;
  // Counter, one package with GUID 0x11, node flag 1, then a root node with 0 keys and 1 child,
  // and last a string count of 0. There is no set count or set name, so everything goes into the
  // live set.
  body.U32(0xC0000003u).U32(1).U32(0x11).U32(1).Str("KVPs").U32(0).U32(1).Node("Tag", {{"Name", "door"}}).U32(0);
  const Bytes v14 = Image().Text(".nsd").I16(1).I16(4).U32(1).U32(2).Append(body.bytes).bytes;
  // The only difference from 1.4 is the save time, here 4321, directly after the version. Reading
  // it with the wrong layout would shift all the fields after it.
  const Bytes v15 = Image().Text(".nsd").I16(1).I16(5).U32(4321).U32(1).U32(2).Append(body.bytes).bytes;
  for (const Bytes& image : {v14, v15}) {
    ASSERT_TRUE(WriteFile(path.text, image));
    NSerialResource store;
    ASSERT_TRUE(store.LoadFromDisk(path.text));
    EXPECT_EQ(store.GetDataSet(NHashedString()).nextAssignedGUID, 0xC0000003u);
    bool found = false;
    const NSerialDataPackage& package = store.GetSerialData(0x11u, &found);
    ASSERT_TRUE(found);
    EXPECT_STREQ(package.node.GetChildByName(NHashedString("Tag")).GetKeyValue(NHashedString("Name")).text, "door");
  }
}

TEST_F(SaveFileTest, ChangeListDifferenceIsLoggedAndLoadsAllTheSame) {
  {
    // The inner scope ends this game before the reader is built; otherwise its destructor would
    // clear the reader's registration.
    VersionedGame writer(10, 20);
    NSerialResource store;
    Fill(store);
    ASSERT_TRUE(store.SaveToDisk(path.text));
  }
  VersionedGame reader(11, 20);
  NSerialResource store;
  CapturedOutput output;
  EXPECT_TRUE(store.LoadFromDisk(path.text));
  // Each pair shows the number from the file first and the running game's second. Only the engine
  // number differs here, and both pairs are still printed.
  EXPECT_NE(output.Text().find("CLs differ in '" + std::string(path.text) + "' (Eng.: 10 / 11, Proj.: 20 / 20)"),
            std::string::npos);
  EXPECT_TRUE(store.HasSerialData(0x00000040u));
}

TEST_F(SaveFileTest, MissingFileAndZeroSetsLeaveTheStoreCleared) {
  const Bytes zeroSets = Image().Text(".nsd").I16(1).I16(6).U32(0).U32(0).U32(0).U32(0).bytes;
  // The set count is read as signed: 0xFFFFFFFF is -1 and counts as no sets, whereas a huge
  // positive count such as 0x7FFFFFFF is refused as damage.
  const Bytes negativeSets = Image().Text(".nsd").I16(1).I16(6).U32(0).U32(0).U32(0).U32(0xFFFFFFFFu).bytes;
  // The null entry stands for a missing file. It needs the cast because all elements of a braced
  // list in a range-for must have the same type.
  for (const Bytes* image : {&zeroSets, &negativeSets, static_cast<const Bytes*>(nullptr)}) {
    if (image) {
      ASSERT_TRUE(WriteFile(path.text, *image));
    } else {
      std::remove(path.text);
    }
    NSerialResource store;
    Fill(store);
    // A missing file is a success with an empty store, not an error. Callers cannot tell it from a
    // file without sets by the return value.
    EXPECT_TRUE(store.LoadFromDisk(path.text));
    ASSERT_EQ(store.dataSets.size(), 1u);
    EXPECT_EQ(store.GetDataSet(NHashedString()).packages.size(), 0u);
    EXPECT_EQ(store.GetDataSet(NHashedString()).nextAssignedGUID, 0xC0000000u);
  }
}

TEST_F(SaveFileTest, TruncatedFilesAreRefusedAndLeaveTheStoreAsItWas) {
  const Bytes image = ValidImage();
  ASSERT_GT(image.size(), 100u);
  NSerialResource store;
  store.SetSerialData(0x77u, Package({Section("Before", {{"A", "1"}})}));
  const std::string before = Describe(store);
  // Every cut is tried, from 0 bytes to one short of the whole. Length 0 matters: an empty file is
  // damage and is refused, unlike a missing one.
  for (size_t length = 0; length < image.size(); ++length) {
    SCOPED_TRACE(length);
    ASSERT_TRUE(WriteFile(path.text, Bytes(image.begin(), image.begin() + long(length))));
    // Made anew in each pass, so an error logged for an earlier length cannot satisfy the check
    // for this one.
    CapturedOutput output;
    EXPECT_FALSE(store.LoadFromDisk(path.text));
    EXPECT_NE(output.Text().find(path.text), std::string::npos) << "no logged error";
    EXPECT_EQ(Describe(store), before);
  }
}

// A file too large to hold in memory is refused, not cut: the log names it
// (its control bytes escaped) and says why, and the store stays as it was.
TEST_F(SaveFileTest, AFileOver2GiBIsRefusedNamingItAndItsSize) {
  const std::string name = FolderOf(path) + "/big\x1b[2J.nsd";
  ASSERT_TRUE(WriteFile(name.c_str(), Bytes()));
  // The cast comes before the addition, since INT_MAX + 1 would overflow an int. The result,
  // 2147483648, is the size the log line must show.
  const off_t size = off_t(INT_MAX) + 1;  // sparse: no disk space taken
  ASSERT_EQ(::truncate(name.c_str(), size), 0);
  NSerialResource store;
  store.SetSerialData(0x77u, Package({Section("Before", {{"A", "1"}})}));
  const std::string before = Describe(store);
  // Starts with four bytes so that the check below proves a failed read empties the caller's
  // buffer.
  std::vector<uint8_t> bytes(4, 1);
  std::string logged;
  {
    CapturedOutput output;
    EXPECT_FALSE(NSaveFile::ReadWholeFile(name.c_str(), bytes));
    // ENOENT would make the oversized file look missing, and a missing file loads as an empty
    // store. The reason for the failure therefore has to be a different one.
    EXPECT_NE(errno, ENOENT);
    EXPECT_FALSE(store.LoadFromDisk(name.c_str()));
    logged = output.Text();
  }
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(Describe(store), before);
  const std::string line =
      "Save file " + FolderOf(path) + "/big\\x1B[2J.nsd: cannot read it whole (2147483648 bytes, over 2 GiB)";
  EXPECT_NE(logged.find(line), std::string::npos) << logged;
  EXPECT_EQ(logged.find('\x1b'), std::string::npos) << logged;
  std::remove(name.c_str());
}

TEST_F(SaveFileTest, FlippedBytesNeverCorruptTheStore) {
  const Bytes image = ValidImage();
  NSerialResource store;
  // Run before each load, because a flip that still loads replaces the store's content and would
  // spoil the comparison for the next refusal.
  auto reset = [&store] {
    store.ClearMemory();
    store.SetSerialData(0x77u, Package({Section("Before", {{"A", "1"}})}));
  };
  reset();
  const std::string before = Describe(store);
  // Refusals are logged; the truncation test checks that, this one only the store.
  core.SetDoLogging(false);
  for (size_t at = 0; at < image.size(); ++at) {
    // The two masks flip the lowest and the highest bit. On a count of 2 the first gives 3, just
    // off by one; the second, on its top byte, gives 0x80000002, which is negative when read as
    // signed.
    for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80)}) {
      SCOPED_TRACE(testing::Message() << "byte " << at << " mask " << int(mask));
      Bytes damaged = image;
      damaged[at] ^= mask;
      ASSERT_TRUE(WriteFile(path.text, damaged));
      // Some flips only change a value and load; a refused file must leave everything.
      reset();
      if (!store.LoadFromDisk(path.text)) {
        EXPECT_EQ(Describe(store), before);
      }
    }
  }
  // Nothing of all those attempts lingers: the store takes the whole file
  // as a fresh one does.
  ASSERT_TRUE(WriteFile(path.text, image));
  NSerialResource fresh;
  ASSERT_TRUE(fresh.LoadFromDisk(path.text));
  ASSERT_TRUE(store.LoadFromDisk(path.text));
  EXPECT_EQ(Describe(store), Describe(fresh));
}

TEST_F(SaveFileTest, ForgedCountsAndLengthsAreRefusedWithALoggedError) {
  // Valid up to and including the change lists, so each case that appends to it starts with the
  // set count.
  const Bytes header = Image().Text(".nsd").I16(1).I16(6).U32(0).U32(0).U32(0).bytes;
  struct Case {
    const char* name;
    Bytes image;
    // Text the log must contain. An empty string is found in any text, so that case checks only
    // the refusal, the path in the log and the unchanged store.
    const char* logged;
  };
  // Most images are well formed up to one forged field, so the error has to come from that field.
  // The 300-byte set name is really there in full, which shows that the length limit refuses it
  // and not a lack of data.
  const std::vector<Case> cases = {
      {"magic", Image().Text(".ndd").I16(1).I16(6).U32(0).U32(0).U32(0).U32(0).bytes, "not a save file"},
      {"version 0.9", Image().Text(".nsd").I16(0).I16(9).U32(1).U32(0).bytes, "older than 1.0"},
      {"set count", Image().Append(header).U32(0x7FFFFFFFu).bytes, "data set count"},
      {"set name length", Image().Append(header).U32(1).U32(0xFFFFFFF0u).Text("NULL").U32(0).U32(0).bytes,
       "data set name"},
      {"set name over 255 bytes",
       Image().Append(header).U32(1).Str(std::string(300, 'a')).U32(0xC0000000u).U32(0).bytes, "data set name"},
      {"package count", Image().Append(header).U32(1).Str("NULL").U32(0xC0000000u).U32(0x10000000u).bytes,
       "package count"},
      {"string count",
       Image().Append(header).U32(1).Str("NULL").U32(0xC0000000u).U32(1).U32(5).U32(0).U32(0x40000000u).bytes,
       "string count"},
      {"string length",
       Image().Append(header).U32(1).Str("NULL").U32(0xC0000000u).U32(1).U32(5).U32(0).U32(1).U32(0x7FFFFFFFu).bytes,
       "string longer"},
      {"node key count",
       Image().Append(header).U32(1).Str("NULL").U32(0xC0000000u).U32(1).U32(5).U32(1).Str("KVPs").U32(0x7FFFFFFFu)
           .U32(0).U32(0).bytes,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFile(path.text, c.image));
    NSerialResource store;
    store.SetSerialData(0x77u, Package({Section("Before", {{"A", "1"}})}));
    const std::string before = Describe(store);
    CapturedOutput output;
    EXPECT_FALSE(store.LoadFromDisk(path.text));
    EXPECT_NE(output.Text().find(c.logged), std::string::npos) << output.Text();
    EXPECT_NE(output.Text().find(path.text), std::string::npos) << output.Text();
    EXPECT_EQ(Describe(store), before);
  }
}

// A damaged image is named in the log with the control bytes of its name
// escaped: a package's name may be any bytes.
TEST_F(SaveFileTest, ADamagedImageIsNamedEscaped) {
  // Six bytes: the magic and the major version. The image ends where the minor version should be.
  const Bytes cut = Image().Text(".nsd").I16(1).bytes;
  CapturedOutput output;
  EXPECT_FALSE(NSaveFile::CheckImage(cut.data(), cut.size(), "bad\x1b[2J.nsd"));
  const std::string text = output.Text();
  EXPECT_NE(text.find("NSerialResource: bad\\x1B[2J.nsd: damaged save file at offset"), std::string::npos) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
}

// Keeping a file aside names it, and where it went, with the control bytes
// of their names escaped.
TEST_F(SaveFileTest, KeepingAFileAsideNamesItEscaped) {
  const std::string file = FolderOf(path) + "/bad\x1b[2J.nsd";
  const std::string backup = FolderOf(path) + "/bad\x1b[2J.bak";
  // Builds the expected spelling of a name. The loop ends because the four characters put in
  // contain no escape byte, so the search cannot find its own replacement.
  const auto shown = [](std::string text) {
    for (size_t at = text.find('\x1b'); at != std::string::npos; at = text.find('\x1b', at))
      text.replace(at, 1, "\\x1B");
    return text;
  };
  const Bytes bytes = {'j', 'u', 'n', 'k'};
  struct Case {
    const char* what;
    // Does the keeping and gives the line it must log.
    std::function<std::string()> keep;
  };
  const Case kCases[] = {
      {"damaged, its bytes copied",
       [&] {
         std::string kept;
         EXPECT_TRUE(NSaveFile::KeepDamaged(file.c_str(), bytes.data(), bytes.size(), kept));
         return "NSaveFile: " + shown(file) + " does not read as a save; its bytes are kept in " + shown(kept);
       }},
      {"damaged, moved aside",
       [&] {
         std::string kept;
         // Null bytes with size 0 ask for the file itself to be moved, where the case above hands
         // over bytes to be copied.
         EXPECT_TRUE(NSaveFile::KeepDamaged(file.c_str(), nullptr, 0, kept));
         return "NSaveFile: " + shown(file) + " does not read as a save; its bytes are kept in " + shown(kept);
       }},
      {"backup",
       [&] {
         std::string kept;
         // The loop below writes only the save file itself, so this case has to create its backup.
         EXPECT_TRUE(WriteFile(backup, bytes));
         EXPECT_TRUE(NSaveFile::KeepBackup(backup.c_str(), file.c_str(), kept));
         return "NSaveFile: the backup " + shown(backup) + " is kept in " + shown(kept);
       }},
      {"set aside",
       [&] {
         std::string kept;
         EXPECT_TRUE(NSaveFile::SetAside(file.c_str(), file.c_str(), "old", kept));
         return "NSaveFile: " + shown(file) + " is set aside as " + shown(kept);
       }},
      {"gone before it is set aside",
       [&] {
         std::string kept;
         // Takes away the file the loop has just written, so that setting it aside fails; the
         // failure must be logged with the name escaped too.
         std::remove(file.c_str());
         EXPECT_FALSE(NSaveFile::SetAside(file.c_str(), file.c_str(), "old", kept));
         return "NSaveFile: " + shown(file) + " could not be set aside";
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFile(file, bytes));
    std::string line, text;
    {
      CapturedOutput output;
      // Must run while the output is captured, because keep does the work that logs as well as
      // returning the line.
      line = c.keep();
      text = output.Text();
    }
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  }
}

TEST_F(SaveFileTest, LiveEntitiesGetTheirPackageBeforeTheStoreKeepsIt) {
  {
    NSerialResource saved;
    Fill(saved);
    ASSERT_TRUE(saved.SaveToDisk(path.text));
  }
  VersionedGame game(0, 0);
  NSerialResource store;
  game.store = &store;
  NEntity live;
  NEntity checkpointOnly;
  // One GUID is in the live set and the other only in the checkpoint set, so a load that handed
  // out packages from all sets would reach both entities.
  NEntityFactory::ListEntity(&live, 0x00000040u);
  NEntityFactory::ListEntity(&checkpointOnly, 0x80000001u);

  // A damaged file hands nothing out.
  Bytes image = ReadFile(path.text);
  const Bytes whole = image;
  // Only the last byte is missing, so the record for 0x40 is still whole. Nothing may be handed
  // out until the entire file has proved readable.
  image.resize(image.size() - 1);
  ASSERT_TRUE(WriteFile(path.text, image));
  EXPECT_FALSE(store.LoadFromDisk(path.text));
  EXPECT_TRUE(game.hotLoaded.empty());

  ASSERT_TRUE(WriteFile(path.text, whole));
  EXPECT_TRUE(store.LoadFromDisk(path.text));
  // Unlisted before the ASSERT below, which returns from the test on failure and would leave the
  // factory listing entities that are gone from the stack.
  NEntityFactory::UnlistEntity(&live);
  NEntityFactory::UnlistEntity(&checkpointOnly);
  // Only the live set's packages go to entities.
  ASSERT_EQ(game.hotLoaded.size(), 1u);
  EXPECT_EQ(game.hotLoaded[0], &live);
  EXPECT_FALSE(game.storeHeldIt[0]);
  EXPECT_EQ(game.packages[0], "12");
  EXPECT_TRUE(store.HasSerialData(0x00000040u));
}

TEST_F(SaveFileTest, WriteFailuresAtEveryByteLeaveThePreviousFile) {
  const Bytes previous = ValidImage();
  NSerialResource store;
  // Differs from the previous file's content, so that old and new cannot be mistaken for each
  // other.
  store.SetSerialData(0x99u, Package({Section("Newer", {{"B", "2"}})}));
  // Static because a lambda without captures can still reach static variables.
  static size_t failAt;
  static size_t calls;
  // Returning false makes that step fail. With failAt 0 the first call fails, with 1 the second,
  // and so on; once failAt reaches the number of calls a save makes, none fails, the save
  // completes and the loop ends.
  NSaveFile::FaultHook = [](ESaveFileStep, size_t) { return calls++ != failAt; };
  bool completed = false;
  for (failAt = 0; !completed; ++failAt) {
    SCOPED_TRACE(failAt);
    calls = 0;
    CapturedOutput output;
    completed = store.SaveToDisk(path.text);
    if (!completed) {
      EXPECT_EQ(ReadFile(path.text), previous);
      EXPECT_NE(output.Text().find("left as it was"), std::string::npos);
    }
    EXPECT_TRUE(trov_test::WriteLeftovers(FolderOf(path)).empty());
  }
  // The hook is shared by all saves, so leaving it set would let it act on later ones.
  NSaveFile::FaultHook = nullptr;
  NSerialResource loaded;
  ASSERT_TRUE(loaded.LoadFromDisk(path.text));
  EXPECT_EQ(Describe(loaded), Describe(store));
}

// A save is written only as a plain file: whatever else stands at its name
// is left in place, never written into, and nothing waits on it.
TEST_F(SaveFileTest, ASaveIsWrittenOnlyAsAPlainFile) {
  const std::string where = FolderOf(path) + "/slot.nsd";
  // The helper reports what went wrong as text, so an empty result means that no case failed.
  EXPECT_EQ(trov_test::SaveLeavesWhatIsNoPlainFile(where, "Save file",
                                                   [](const std::string& at) {
                                                     NSerialResource store;
                                                     Fill(store);
                                                     return store.SaveToDisk(at.c_str());
                                                   }),
            "");
}

TEST_F(SaveFileTest, UnwritableFolderIsReportedToTheCaller) {
  NSerialResource store;
  const std::string missing = std::string(folder.root()) + "/no/such/folder/packages.nsd";
  CapturedOutput output;
  EXPECT_FALSE(store.SaveToDisk(missing.c_str()));
  EXPECT_NE(output.Text().find("opening the folder failed (No such file or directory)"), std::string::npos);
  // A null path is refused with false, like any other failed save.
  EXPECT_FALSE(store.SaveToDisk(nullptr));
}

TEST_F(SaveFileTest, LoadFromPackageFindsTheFileThroughFolderSources) {
  {
    NSerialResource saved;
    Fill(saved);
    ASSERT_TRUE(saved.SaveToDisk(path.text));
  }
  const NString sourceFolder = GetGameDataPath(NString("SaveTests/"), PathTarget_Folder);
  NStreamMgr* streams = NStreamMgr::GetInstance();
  streams->AddSourceFolder(sourceFolder.text);
  NSerialResource store;
  EXPECT_TRUE(store.LoadFromPackage(NString("packages.nsd")));
  EXPECT_TRUE(store.HasSerialData(0x80000001u, NHashedString("checkpoint_death")));
  // Not found in any source: cleared.
  EXPECT_TRUE(store.LoadFromPackage(NString("attr_none.nsd")));
  EXPECT_EQ(store.dataSets.size(), 1u);
  streams->RemoveSourceFolder(sourceFolder.text);
}

class SavedGameFileTest : public SaveFileTest {
 protected:
  NPlayerProfile profile{NHashedString("slot2")};
  NSavedGame save{NHashedString("defaultsave")};
};

TEST_F(SavedGameFileTest, SnoopReadsOnePackageOfOneSetWithoutTouchingTheStore) {
  NSerialResource store;
  Fill(store);
  ASSERT_TRUE(store.Save(profile, save));
  // Empties memory so that the package found below can only have come from the file.
  store.ClearMemory();
  const std::string before = Describe(store);

  NSerialDataPackage out = Package({Section("Untouched", {})});
  // The GUID is in the file, but in the checkpoint set; asking the live set must fail and not
  // search the other sets.
  EXPECT_FALSE(store.SnoopAtDisk(out, 0x80000001u, profile, save, NHashedString()));
  EXPECT_FALSE(store.SnoopAtDisk(out, 0x80000001u, profile, NSavedGame(NHashedString("nosuchsave")),
                                 NHashedString("checkpoint_death")));
  EXPECT_TRUE(out.node.GetChildByName(NHashedString("Untouched")).Null == false);

  ASSERT_TRUE(store.SnoopAtDisk(out, 0x80000001u, profile, save, NHashedString("checkpoint_death")));
  EXPECT_STREQ(out.node.GetChildByName(NHashedString("Summary")).GetKeyValue(NHashedString("Level")).text, "4");
  // A successful snoop replaces the whole package, so the section it held before is gone. The
  // failed ones above left it in place.
  EXPECT_TRUE(out.node.GetChildByName(NHashedString("Untouched")).Null);
  EXPECT_EQ(Describe(store), before);
}

TEST_F(SavedGameFileTest, SnoopTakesTheLastMatchingRecordAndSkipsOldBodies) {
  char file[NSerialResource::kPathBufferSize];
  NSerialResource store;
  store.FillOutNSDFilename(file, profile, save, false);
  Image twice;
  // Two sets, both named NULL and both holding the same GUID. Level 1 comes first and level 2
  // second, and the later record wins.
  twice.Text(".nsd").I16(1).I16(6).U32(0).U32(0).U32(0).U32(2);
  for (const char* level : {"1", "2"}) {
    twice.Str("NULL").U32(0xC0000000u).U32(1).U32(0x80000001u).U32(1);
    twice.Str("KVPs").U32(0).U32(1).Node("Summary", {{"Level", level}}).U32(0);
  }
  ASSERT_TRUE(WriteFile(file, twice.bytes));
  NSerialDataPackage out;
  ASSERT_TRUE(store.SnoopAtDisk(out, 0x80000001u, profile, save, NHashedString()));
  EXPECT_STREQ(out.node.GetChildByName(NHashedString("Summary")).GetKeyValue(NHashedString("Level")).text, "2");

  // A 1.3 record is a bare GUID with no body, so the snoop reports failure even though the GUID is
  // listed.
  ASSERT_TRUE(WriteFile(file, Image().Text(".nsd").I16(1).I16(3).U32(0).U32(0).U32(0xC0000000u).U32(1)
                                  .U32(0x80000001u).bytes));
  EXPECT_FALSE(store.SnoopAtDisk(out, 0x80000001u, profile, save, NHashedString()));
}

TEST_F(SavedGameFileTest, SaveTimeComesFromVersionOnePointFiveHeaders) {
  NSerialResource store;
  // 0 stands for no known time. A missing file, a version without the field, a header cut short
  // before it and a wrong magic all give 0, so callers cannot tell them apart.
  EXPECT_EQ(store.GetSaveTime(profile, save), 0u);
  ASSERT_TRUE(store.Save(profile, save));
  EXPECT_EQ(store.GetSaveTime(profile, save), kSaveTime);

  char file[NSerialResource::kPathBufferSize];
  store.FillOutNSDFilename(file, profile, save, false);
  ASSERT_TRUE(WriteFile(file, Image().Text(".nsd").I16(1).I16(4).U32(0).U32(0).U32(0).bytes));
  EXPECT_EQ(store.GetSaveTime(profile, save), 0u);
  ASSERT_TRUE(WriteFile(file, Image().Text(".nsd").I16(1).I16(5).bytes));
  EXPECT_EQ(store.GetSaveTime(profile, save), 0u);
  // The version and a time of 7 are in place, so only the check of the first four bytes can turn
  // this into 0.
  ASSERT_TRUE(WriteFile(file, Image().Text("junk").I16(1).I16(6).U32(7).bytes));
  EXPECT_EQ(store.GetSaveTime(profile, save), 0u);
}

}  // namespace

/*
 * Checks how a manager finds a name in an ordered list of sources, loose folders and packs: the
 * first source that holds the name as a plain file serves it. The fixture builds one folder and
 * one pack with overlapping names but adds neither, so the order of the Add calls in a test
 * decides which one wins. Lookups that meet a fifo or a device run through ReportFromChild and
 * collect their complaints as text, so an empty report means that they passed.
 */
#include "engine/core/NStreamMgr.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

using trov_test::Bytes;
using trov_test::PackImage;
using trov_test::WriteFileBytes;
using trov_test::WriteFileText;

namespace {

// Reads from the handle's present position until fread gives nothing, so bytes beyond a pack entry
// would show up in the result if the handle let them through. An error ends the loop just as the
// end of the file does, and the handle stays open for the caller to close.
std::string ReadAll(FILE* f) {
  std::string s;
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) s.append(buffer, n);
  return s;
}

// A loose folder "data/" and a pack "Engine.npk" holding some of the same names.
class StreamMgrTest : public ::testing::Test {
 protected:
  // A fatal failure in here makes gtest skip the test body, so a test can count on the files being
  // in place. No source is added yet.
  void SetUp() override {
    data = folder.root() + "/data";
    ASSERT_EQ(::mkdir(data.c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((data + "/Levels").c_str(), 0777), 0);
    // Splash.ndd stands in both the folder and the pack with different contents, so the bytes read
    // tell which source served it.
    ASSERT_TRUE(WriteFileText(data + "/Splash.ndd", "loose splash"));
    ASSERT_TRUE(WriteFileText(data + "/Levels/Two.ndd", "loose two"));
    ASSERT_TRUE(WriteFileText(data + "/OnlyLoose.txt", "only loose"));
    pack = folder.root() + "/Engine.npk";
    ASSERT_TRUE(WriteFileBytes(pack, PackImage({{"Splash.ndd", "packed splash"},
                                                {"Levels\\One.ndd", "packed one"},
                                                {"OnlyPacked.txt", "only packed"},
                                                {"Empty.bin", ""}})));
    // This file lies outside both sources, so only a lookup by plain path can reach it.
    plain = folder.root() + "/plain.txt";
    ASSERT_TRUE(WriteFileText(plain, "plain file"));
  }

  // Turns a whole-file read into a string for comparing. A null buffer becomes "<missing>", which
  // keeps an absent file apart from an empty one, read as "". The terminate flag asks for a NUL at
  // bytes[size], one past the counted size, and the buffer belongs to the caller, who frees it
  // with delete[].
  std::string Read(const char* name, uint8_t flags = SourceFlag_Packs | SourceFlag_Folders) {
    char* bytes = nullptr;
    int size = 0;
    mgr.ReadContentsAllocChar(name, bytes, size, flags, true);
    if (!bytes) return "<missing>";
    std::string s(bytes, size_t(size));
    EXPECT_EQ(bytes[size], '\0');
    delete[] bytes;
    return s;
  }

  trov_test::TempUserFolder folder;
  std::string data, pack, plain;
  NStreamMgr mgr;
};

TEST_F(StreamMgrTest, FolderNamesGetATrailingSlashExceptTheWorkingFolder) {
  struct Case {
    const char* name;
    const char* stored;
  };
  const Case kCases[] = {{"", ""}, {"a", "a/"}, {"a/", "a/"}, {"x/y", "x/y/"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    NStreamMgr m;
    m.AddSourceFolder(c.name);
    ASSERT_EQ(m.GetSourceCount(), 1);
    EXPECT_STREQ(m.GetSource(0).folder.get(), c.stored);
    EXPECT_EQ(m.GetSource(0).pack, nullptr);
  }
  // An empty name is a source, the working folder, while a null one adds nothing.
  NStreamMgr m;
  m.AddSourceFolder(nullptr);
  EXPECT_EQ(m.GetSourceCount(), 0);
}

TEST_F(StreamMgrTest, LooseFileOverridesThePackUntilItsFolderIsRemoved) {
  // The folder is added first and so is source 0, the pack source 1; FindSource answers with these
  // indices, or -1 when neither has the name.
  mgr.AddSourceFolder(data.c_str());
  mgr.AddSourcePack(pack.c_str());
  ASSERT_EQ(mgr.GetSourceCount(), 2);

  struct Case {
    const char* name;
    int source;
    const char* content;
  };
  const Case kCases[] = {
      {"Splash.ndd", 0, "loose splash"},       // loose wins
      {"SPLASH.NDD", 1, "packed splash"},      // loose names keep their case; the pack ignores it
      {"OnlyLoose.txt", 0, "only loose"},
      {"onlypacked.TXT", 1, "only packed"},
      {"Levels\\Two.ndd", 0, "loose two"},     // '\' reaches the file system as '/'
      {"Levels/Two.ndd", 0, "loose two"},
      {"levels/one.ndd", 1, "packed one"},     // and matches '\' inside the pack
      {"Levels\\One.ndd", 1, "packed one"},
      {"Empty.bin", 1, ""},
      {"Nowhere.txt", -1, "<missing>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mgr.FindSource(c.name), c.source);
    EXPECT_EQ(mgr.FileExistsS(c.name), c.source >= 0);
    EXPECT_EQ(Read(c.name), c.content);
    EXPECT_EQ(mgr.GetFileSizeS(c.name), c.source >= 0 ? int(std::strlen(c.content)) : -1);
  }
  // FolderFileAppendedName is static and holds the path from the latest folder lookup, so this
  // lookup must come right before the check; the loop above ended on another name.
  ASSERT_EQ(mgr.FindSource("Levels\\Two.ndd"), 0);
  EXPECT_EQ(std::string(NStreamMgr::FolderFileAppendedName), data + "/Levels/Two.ndd");

  mgr.RemoveSourceFolder(data.c_str());  // the stored form ends in '/'
  EXPECT_EQ(mgr.GetSourceCount(), 2);
  mgr.RemoveSourceFolder((data + "/").c_str());
  ASSERT_EQ(mgr.GetSourceCount(), 1);
  EXPECT_EQ(Read("Splash.ndd"), "packed splash");
  EXPECT_EQ(Read("OnlyLoose.txt"), "<missing>");

  mgr.RemoveSourcePack((folder.root() + "/ENGINE.npk").c_str());  // exact path only
  EXPECT_EQ(mgr.GetSourceCount(), 1);
  mgr.RemoveSourcePack(pack.c_str());
  EXPECT_EQ(mgr.GetSourceCount(), 0);
}

TEST_F(StreamMgrTest, FlagsChooseTheSourceKinds) {
  mgr.AddSourceFolder(data.c_str());
  mgr.AddSourcePack(pack.c_str());
  // This address is never dereferenced; it differs from null and from a real handle, so a sopen
  // that leaves the handle alone can be told from one that clears it.
  FILE* const kUntouched = reinterpret_cast<FILE*>(0x1);
  struct Case {
    const char* what;
    std::string name;
    uint8_t flags;
    int result;
    const char* content;  // null: handle stays untouched; "": null handle
  };
  // The flags are bits: 1 for packs, 2 for folders, 4 for the plain path, so 3 asks both kinds of
  // source and 7 all three. Without bit 4 a miss returns 2 and leaves the handle as it was; with
  // it a miss returns 0 and sets the handle to null, so a caller using that bit must check the
  // handle, not the result.
  const std::vector<Case> kCases = {
      {"packed, packs", "OnlyPacked.txt", 1, 0, "only packed"},
      {"packed, folders only", "OnlyPacked.txt", 2, 2, nullptr},
      {"loose, folders", "OnlyLoose.txt", 2, 0, "only loose"},
      {"loose, packs only", "OnlyLoose.txt", 1, 2, nullptr},
      {"both, folders first", "Splash.ndd", 3, 0, "loose splash"},
      {"both, packs only", "Splash.ndd", 1, 0, "packed splash"},
      {"nowhere", "Nowhere.txt", 3, 2, nullptr},
      {"nowhere, plain path", "Nowhere.txt", 7, 0, ""},
      {"no flags", "Splash.ndd", 0, 2, nullptr},
      {"plain file, sources only", plain, 3, 2, nullptr},
      {"plain file, plain path", plain, 4, 0, "plain file"},
      {"plain file, everything", plain, 0xFF, 0, "plain file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FILE* f = kUntouched;
    EXPECT_EQ(mgr.sopen(&f, c.name.c_str(), c.flags), c.result);
    if (!c.content) {
      EXPECT_EQ(f, kUntouched);
    } else if (!*c.content) {
      EXPECT_EQ(f, nullptr);
    } else {
      ASSERT_NE(f, nullptr);
      ASSERT_NE(f, kUntouched);
      EXPECT_EQ(ReadAll(f), c.content);  // a pack entry ends where the entry ends
      std::fclose(f);
    }
  }
}

TEST_F(StreamMgrTest, FileInfoAndReadsOfPackEntriesAndLooseFiles) {
  mgr.AddSourceFolder(data.c_str());
  mgr.AddSourcePack(pack.c_str());
  int64_t size = 0, offset = 0;
  const char* where = "unchanged";
  mgr.GetFileInfo("Splash.ndd", size, offset, where);
  EXPECT_EQ(size, 12);
  EXPECT_EQ(offset, 0);
  EXPECT_STREQ(where, "unchanged");
  mgr.GetFileInfo("onlypacked.txt", size, offset, where);
  EXPECT_EQ(size, 11);
  // 16 bytes come before the first entry's data, then 13 for "packed splash" and 10 for "packed
  // one", so "only packed" starts at 39.
  EXPECT_EQ(offset, 16 + 13 + 10);
  EXPECT_STREQ(where, pack.c_str());
  mgr.GetFileInfo("Nowhere", size, offset, where);
  EXPECT_EQ(size, -1);
  EXPECT_EQ(offset, -1);

  // Without the terminate flag a loose file comes back at its exact size.
  uint8_t* bytes = nullptr;
  int n = 0;
  mgr.ReadContentsAlloc("OnlyLoose.txt", bytes, n, 3, false);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(n)), "only loose");
  delete[] bytes;
  // bytes still holds the address just freed, so the null found below must come from the call
  // itself.
  mgr.ReadContentsAlloc("Nowhere", bytes, n, 3, true);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(n, -1);
}

// Sizes and offsets past 2 GiB come back whole: a pack entry far into a
// sparse pack, and a sparse loose file of 3 GiB.
TEST_F(StreamMgrTest, FileInfoPast2GiBIsReportedWhole) {
  const std::string far = folder.root() + "/Far.npk";
  ASSERT_TRUE(trov_test::WriteSparsePack(far, "Far.ndd", "far", 0xC0000000u));
  const std::string big = data + "/Big.bin";
  FILE* f = std::fopen(big.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // Setting the length without writing data leaves a hole, so the file takes hardly any disk space
  // on file systems that support it. The cast comes before the shift because 3 << 30 overflows an
  // int.
  ASSERT_EQ(::ftruncate(fileno(f), off_t(3) << 30), 0);
  std::fclose(f);
  mgr.AddSourcePack(far.c_str());
  mgr.AddSourceFolder(data.c_str());
  struct Case {
    const char* name;
    int64_t size, offset;
    const char* where;
  };
  const Case kCases[] = {
      {"far.ndd", 3, 0xC0000000ll, far.c_str()},
      {"Big.bin", int64_t(3) << 30, 0, "unchanged"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int64_t size = 0, offset = 0;
    const char* where = "unchanged";
    mgr.GetFileInfo(c.name, size, offset, where);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(offset, c.offset);
    EXPECT_STREQ(where, c.where);
  }
  std::remove(big.c_str());
  std::remove(far.c_str());
}

TEST_F(StreamMgrTest, ListFilesGoesSourceBySourceKeepingDuplicates) {
  ASSERT_TRUE(WriteFileText(data + "/Extra.ndd", "x"));
  // Here the pack comes first, so its names lead the list, with the folder part kept in
  // "Levels\\One.ndd". Splash.ndd appears once for each source, and the loose Levels/Two.ndd is
  // left out although its name ends the same way.
  mgr.AddSourcePack(pack.c_str());
  mgr.AddSourceFolder(data.c_str());
  NUtilVector<NString> names;
  mgr.ListFiles(names, "*.ndd", false);
  std::vector<std::string> got;
  for (const NString& s : names) got.emplace_back(s.text);
  EXPECT_EQ(got, (std::vector<std::string>{"Splash.ndd", "Levels\\One.ndd", "Extra.ndd", "Splash.ndd"}));
}

TEST_F(StreamMgrTest, PacksThatCannotBeReadAreLoggedAndSkipped) {
  const std::string damaged = folder.root() + "/Damaged.npk";
  Bytes bad = PackImage({{"a", "1"}});
  bad.pop_back();
  ASSERT_TRUE(WriteFileBytes(damaged, bad));
  {
    trov_test::CapturedLog log;
    mgr.AddSourcePack(damaged.c_str());
    const std::string text = log.take();
    EXPECT_NE(text.find("Damaged.npk"), std::string::npos) << text;
    EXPECT_NE(text.find("skipped"), std::string::npos) << text;
  }
  EXPECT_EQ(mgr.GetSourceCount(), 0);
  {
    trov_test::CapturedLog log;
    mgr.AddSourcePack((folder.root() + "/Missing.npk").c_str());  // optional packs may be absent
    mgr.AddSourcePack("");
    mgr.AddSourcePack(nullptr);
    EXPECT_EQ(log.take(), "");
  }
  EXPECT_EQ(mgr.GetSourceCount(), 0);
}

// A fifo or device planted in a data folder, or standing where a pack
// should, is refused at once with one line naming it, never waited on; the
// game goes on without it.
TEST_F(StreamMgrTest, AFifoOrDeviceAmongTheSourcesIsRefusedAtOnce) {
  // Opening a fifo for reading normally blocks until a writer comes, and /dev/zero never ends, so
  // a lookup that opened either and read it whole would hang.
  ASSERT_TRUE(trov_test::MakeFifo(data + "/Planted.ndd"));
  ASSERT_EQ(::symlink("/dev/zero", (data + "/Zero.ndd").c_str()), 0);
  const std::string fifoPack = folder.root() + "/Fifo.npk";
  ASSERT_TRUE(trov_test::MakeFifo(fifoPack));
  struct Case {
    const char* name;
    std::string path;  // as the log names it
    const char* kind;
  };
  const Case kCases[] = {
      {"Planted.ndd", data + "/Planted.ndd", "a fifo"},
      {"Zero.ndd", data + "/Zero.ndd", "a character device"},
  };
  const std::string report = trov_test::ReportFromChild([&] {
    std::string wrong;
    {
      trov_test::CapturedLog log;
      mgr.AddSourcePack(fifoPack.c_str());
      const std::string text = log.take();
      if (text.find("Pack file " + fifoPack + ": not read (it is a fifo, not a plain file)") == std::string::npos)
        wrong += "the fifo pack: " + text;
      if (mgr.GetSourceCount() != 0) wrong += "the fifo pack was added\n";
    }
    mgr.AddSourceFolder(data.c_str());
    for (const Case& c : kCases) {
      trov_test::CapturedLog log;
      // The line names the path as built from the source folder, but the kind is that of what a
      // link leads to: Zero.ndd is a link, yet it is reported as a character device.
      const std::string line = "Data file " + c.path + ": not read (it is " + c.kind + ", not a plain file)";
      if (Read(c.name) != "<missing>") wrong += std::string(c.name) + ": read\n";
      FILE* f = nullptr;
      if (mgr.sopen(&f, c.name) != 2 || f) wrong += std::string(c.name) + ": opened\n";
      if (mgr.GetFileSizeS(c.name) != -1) wrong += std::string(c.name) + ": sized\n";
      f = reinterpret_cast<FILE*>(1);
      mgr.sopen(&f, c.path.c_str(), SourceFlag_PlainPath);
      if (f) wrong += std::string(c.name) + ": opened by its plain path\n";
      const std::string text = log.take();
      size_t lines = 0;
      // Each of the four lookups above, the read, both opens and the size, logs the line once,
      // hence 4. Going on from at + 1 finds the next place where it starts.
      for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++lines;
      if (lines != 4) wrong += std::string(c.name) + ": logged\n" + text;
    }
    return wrong;
  });
  EXPECT_EQ(report, "");
  EXPECT_TRUE(trov_test::IsFifo(data + "/Planted.ndd"));
  EXPECT_TRUE(trov_test::IsFifo(fifoPack));
}

// What stands at a loose name but is no plain file hides nothing: the pack
// further down the list serves that name to every kind of lookup.
TEST_F(StreamMgrTest, AFifoFolderOrDeviceAtALooseNameLeavesThePacksEntryInSight) {
  const std::string shadowed = folder.root() + "/Shadowed.npk";
  ASSERT_TRUE(WriteFileBytes(shadowed, PackImage({{"Fifo.ndd", "packed fifo"},
                                                  {"Folder.ndd", "packed folder"},
                                                  {"Levels\\Null.ndd", "packed null"}})));
  ASSERT_TRUE(trov_test::MakeFifo(data + "/Fifo.ndd"));
  ASSERT_EQ(::mkdir((data + "/Folder.ndd").c_str(), 0777), 0);
  ASSERT_EQ(::symlink("/dev/null", (data + "/Levels/Null.ndd").c_str()), 0);
  struct Case {
    const char* name;
    const char* content;
    int64_t offset;
  };
  // Offsets add up the contents before each entry: 16, then 27 after the 11 bytes of "packed
  // fifo", then 40 after the 13 of "packed folder".
  const Case kCases[] = {
      {"Fifo.ndd", "packed fifo", 16},
      {"Folder.ndd", "packed folder", 16 + 11},
      {"Levels\\Null.ndd", "packed null", 16 + 11 + 13},
  };
  const std::string report = trov_test::ReportFromChild([&] {
    std::string wrong;
    // The folder goes first, so its fifo, folder and device would win over the pack if they
    // counted as files.
    mgr.AddSourceFolder(data.c_str());
    mgr.AddSourcePack(shadowed.c_str());
    for (const Case& c : kCases) {
      const std::string name = c.name;
      const int size = int(std::strlen(c.content));
      if (mgr.FindSource(c.name) != 1) wrong += name + ": not found in the pack\n";
      if (!mgr.FileExistsS(c.name)) wrong += name + ": reported missing\n";
      if (mgr.GetFileSizeS(c.name) != size) wrong += name + ": size " + std::to_string(mgr.GetFileSizeS(c.name)) + "\n";
      int64_t infoSize = 0, offset = 0;
      const char* where = nullptr;
      mgr.GetFileInfo(c.name, infoSize, offset, where);
      // The null check has to come before the comparison, as comparing a std::string with a null
      // pointer is undefined.
      if (infoSize != size || offset != c.offset || !where || shadowed != where)
        wrong += name + ": file info " + std::to_string(infoSize) + " at " + std::to_string(offset) + "\n";
      if (Read(c.name) != c.content) wrong += name + ": read " + Read(c.name) + "\n";
      FILE* f = nullptr;
      if (mgr.sopen(&f, c.name) != 0 || !f) {
        wrong += name + ": not opened\n";
      } else {
        if (ReadAll(f) != c.content) wrong += name + ": opened something else\n";
        std::fclose(f);
      }
    }
    return wrong;
  });
  EXPECT_EQ(report, "");
  EXPECT_TRUE(trov_test::IsFifo(data + "/Fifo.ndd"));
}

TEST_F(StreamMgrTest, OverlongFolderPathsCountAsNotFound) {
  mgr.AddSourceFolder(data.c_str());
  // With a data path of 40 characters the name gets 215, and 40 + 1 + 215 = 256. The subtraction
  // is unsigned, so the path must not be longer than 255 or the count wraps to a huge value.
  const std::string name(256 - data.size() - 1, 'n');  // folder + '/' + name = 256 characters
  EXPECT_EQ(mgr.FindSource(name.c_str()), -1);
  EXPECT_EQ(mgr.GetFileSizeS(name.c_str()), -1);
}

TEST_F(StreamMgrTest, SingletonLivesUntilDestroyed) {
  NStreamMgr* a = NStreamMgr::GetInstance();
  EXPECT_EQ(NStreamMgr::GetInstance(), a);
  a->AddSourcePack(pack.c_str());
  NStreamMgr::DestroyInstance();
  EXPECT_EQ(NStreamMgr::Instance, nullptr);
}

}  // namespace

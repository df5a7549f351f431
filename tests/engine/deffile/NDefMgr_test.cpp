/*
 * Checks the definition cache against real files on disk. The fixture makes a folder per process
 * and registers it with the shared stream manager; tests write cooked files there, ask m_mgr for
 * their root nodes by file name or short name, then compare node addresses, texts and cache
 * counts. A request that finds nothing answers with a node whose Null is true, so tests look at
 * Null rather than at a pointer. The last test leaves the fixture aside and works on the static
 * Instance.
 */
#include "engine/deffile/NDefMgr.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "tests/engine/deffile/DefFileTestBytes.h"

namespace {

using deffile_test::CapturedLog;
using deffile_test::CookedFile;
using deffile_test::Record;

// One cooked file: a root named `name` with the key Text holding `text`.
std::vector<uint8_t> Definition(const std::string& name, const std::string& text) {
  Record root(name);
  // The count of one agrees with the single Pair that follows.
  root.Counts(1, 0).Pair("Text", text);
  return CookedFile(root.bytes);
}

class NDefMgrTest : public testing::Test {
protected:
  void SetUp() override {
    // The process id keeps simultaneous test runs out of each other's folder, and the closing
    // slash lets file names be appended directly.
    m_folder = testing::TempDir() + "deffile_mgr_" + std::to_string(::getpid()) + "/";
    ::mkdir(m_folder.c_str(), 0700);
    NStreamMgr::GetInstance()->AddSourceFolder(m_folder.c_str());
  }
  void TearDown() override {
    // The stream manager outlives the test, so a folder left registered would still be searched by
    // later tests.
    NStreamMgr::GetInstance()->RemoveSourceFolder(m_folder.c_str());
    // The files go before the folder, since rmdir refuses one that is not empty. A name written
    // twice is listed twice; its second remove fails and the result is ignored.
    for (const std::string& name : m_written) std::remove((m_folder + name).c_str());
    ::rmdir(m_folder.c_str());
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen((m_folder + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    m_written.push_back(name);
  }
  void Remove(const std::string& name) { std::remove((m_folder + name).c_str()); }

  std::string m_folder;
  std::vector<std::string> m_written;
  NDefMgr m_mgr;
};

TEST_F(NDefMgrTest, RepeatedRequestsShareOneNodeAndOneRead) {
  Write("MgrHero.ndd", Definition("Hero", "first"));
  NDefFileNode& first = m_mgr.GetDefMapRef(NHashedString("MgrHero.ndd"));
  EXPECT_FALSE(first.Null);
  EXPECT_EQ(first.Name, NHashedString("Hero"));
  EXPECT_EQ(first.GetKeyValue(NHashedString("Text")), "first");

  // A changed file on disk is not read again: the cache answers.
  Write("MgrHero.ndd", Definition("Hero", "second"));
  NDefFileNode& again = m_mgr.GetDefMapRef(NHashedString("MgrHero.ndd"));
  EXPECT_EQ(&again, &first);
  EXPECT_EQ(again.GetKeyValue(NHashedString("Text")), "first");
  EXPECT_EQ(m_mgr.Files.count, 1);
}

TEST_F(NDefMgrTest, CachedRootsKeepTheirAddressAsTheCacheGrows) {
  Write("MgrKeep.ndd", Definition("Keep", "kept"));
  // This pointer is held across 40 more loads, so it would dangle if roots lived inside storage
  // that moves when the cache grows.
  NDefFileNode* kept = &m_mgr.GetDefMapRef(NHashedString("MgrKeep.ndd"));
  for (int i = 0; i < 40; ++i) {
    const std::string name = "MgrMany" + std::to_string(i) + ".ndd";
    Write(name, Definition("Many", std::to_string(i)));
    ASSERT_FALSE(m_mgr.GetDefMapRef(NHashedString(name.c_str())).Null);
  }
  EXPECT_EQ(&m_mgr.GetDefMapRef(NHashedString("MgrKeep.ndd")), kept);
  EXPECT_EQ(kept->GetKeyValue(NHashedString("Text")), "kept");
}

TEST_F(NDefMgrTest, MissingFilesAnswerNotFoundUntilTheyAppear) {
  EXPECT_TRUE(m_mgr.GetDefMapRef(NHashedString()).Null);
  NDefFileNode& missing = m_mgr.GetDefMapRef(NHashedString("MgrLate.ndd"));
  EXPECT_TRUE(missing.Null);
  EXPECT_EQ(missing.Keys.count, 0);
  EXPECT_EQ(missing.Children.count, 0u);
  // A miss adds no entry to the cache, and the same name is found below once the file exists.
  EXPECT_EQ(m_mgr.Files.count, 0);

  Write("MgrLate.ndd", Definition("Late", "here"));
  EXPECT_EQ(m_mgr.GetDefMapRef(NHashedString("MgrLate.ndd")).GetKeyValue(NHashedString("Text")), "here");

  // Once no source holds it, it is not found, though still cached.
  Remove("MgrLate.ndd");
  EXPECT_TRUE(m_mgr.GetDefMapRef(NHashedString("MgrLate.ndd")).Null);
  EXPECT_TRUE(m_mgr.Files.exists(NHashedString("MgrLate.ndd")));
}

TEST_F(NDefMgrTest, ShortNamesServeAndRemapToOtherFiles) {
  Write("MgrA.ndd", Definition("A", "a"));
  Write("MgrB.ndd", Definition("B", "b"));
  const NHashedString name("MgrShortName");
  m_mgr.MapNameToFilename(name, NHashedString("MgrA.ndd"));
  NDefFileNode& byName = m_mgr.GetDefByName(name);
  EXPECT_EQ(&byName, &m_mgr.GetDefMapRef(NHashedString("MgrA.ndd")));
  EXPECT_EQ(byName.GetKeyValue(NHashedString("Text")), "a");

  // Mapping a known name again replaces its target: the map still holds one entry, and the next
  // lookup by name gives B.
  m_mgr.MapNameToFilename(name, NHashedString("MgrB.ndd"));
  EXPECT_EQ(m_mgr.GetDefByName(name).GetKeyValue(NHashedString("Text")), "b");
  EXPECT_EQ(m_mgr.NameToFile.count, 1);
}

TEST_F(NDefMgrTest, UnmappedNameIsNotFoundAndEnteredWithTheNullPath) {
  const NHashedString name("MgrNeverMapped");
  EXPECT_TRUE(m_mgr.GetDefByName(name).Null);
  // The lookup above entered the name itself, so the map yields a pointer to an empty path here
  // instead of null.
  const NHashedString* path = m_mgr.NameToFile(name);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(*path, NHashedString());
}

TEST_F(NDefMgrTest, DamagedFileIsLoggedNotCachedAndRetried) {
  std::vector<uint8_t> cut = Definition("Broken", "whole");
  // Three bytes short, the file ends before its content is complete.
  cut.resize(cut.size() - 3);
  Write("MgrBroken.ndd", cut);
  {
    CapturedLog log;
    EXPECT_TRUE(m_mgr.GetDefMapRef(NHashedString("MgrBroken.ndd")).Null);
    EXPECT_NE(log.Text().find("MgrBroken.ndd"), std::string::npos);
  }
  EXPECT_EQ(m_mgr.Files.count, 0);

  Write("MgrBroken.ndd", Definition("Broken", "whole"));
  EXPECT_EQ(m_mgr.GetDefMapRef(NHashedString("MgrBroken.ndd")).GetKeyValue(NHashedString("Text")), "whole");
}

TEST(NDefMgr, InstanceIsMadeOnFirstUseAndDestroyed) {
  // Starting from a destroyed instance makes the result independent of what ran earlier in the
  // process.
  NDefMgr::DestroyInstance();
  EXPECT_EQ(NDefMgr::Instance, nullptr);
  NDefMgr* made = NDefMgr::GetInstance();
  EXPECT_EQ(NDefMgr::GetInstance(), made);
  EXPECT_EQ(NDefMgr::Instance, made);
  NDefMgr::DestroyInstance();
  EXPECT_EQ(NDefMgr::Instance, nullptr);
}

}  // namespace

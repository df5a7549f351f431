/*
 * Runs PrepareTestFolder on real files in a temporary folder and looks at what is left on disk:
 * one test's folder is emptied while its neighbours stay, and names that are refused remove
 * nothing.
 */
#include "tests/e2e/RunFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TempUserFolder.h"

namespace {

namespace fs = std::filesystem;

// The stream is a temporary, closed at the end of its statement, so the file is complete before
// the caller goes on.
void Leave(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "kept";
}

// A failed test keeps its screens and logs; the next test's set-up must not
// take them away, and a test run again starts with an empty folder.
TEST(TestFolder, EmptiesOnlyItsOwnTestsFolder) {
  trov_test::TempUserFolder scratch;
  const fs::path root = scratch.root() + "/output";
  const fs::path failed = root / "FullGame.First" / "first" / "first-07-hurt.bmp";
  const fs::path stray = root / "left-by-hand.txt";
  Leave(failed);
  Leave(stray);

  // This folder does not exist yet; removing nothing is no error, so a first run succeeds too.
  const std::string next = e2e::PrepareTestFolder(root.string(), "FullGame", "Second");
  EXPECT_EQ(next, (root / "FullGame.Second").string());
  EXPECT_TRUE(fs::is_directory(next));
  EXPECT_TRUE(fs::exists(failed)) << "the next test removed the failed test's screens";
  EXPECT_TRUE(fs::exists(stray));

  Leave(fs::path(next) / "second" / "second-run.out");
  const std::string again = e2e::PrepareTestFolder(root.string(), "FullGame", "First");
  EXPECT_TRUE(fs::is_directory(again));
  EXPECT_TRUE(fs::is_empty(again)) << "a test run again keeps its earlier run's files";
  EXPECT_TRUE(fs::exists(fs::path(next) / "second" / "second-run.out"));
  EXPECT_TRUE(fs::exists(stray));
}

TEST(TestFolder, RefusesANameThatLeadsOutOfTheOutputFolder) {
  trov_test::TempUserFolder scratch;
  // Lies beside the output folder, where a removal one level too high would take it.
  const fs::path kept = fs::path(scratch.root()) / "kept.txt";
  Leave(kept);
  const struct {
    const char* suite;
    // Three cases have an empty part, two a slash. Two empty parts would join to ".", the output
    // folder itself.
    const char* name;
  } kCases[] = {{"..", ""}, {"", ".."}, {"FullGame", "../.."}, {"..", "/.."}, {"", ""}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.suite) + " " + c.name);
    EXPECT_EQ(e2e::PrepareTestFolder(scratch.root() + "/output", c.suite, c.name), "");
    EXPECT_TRUE(fs::exists(kept));
  }
}

}  // namespace

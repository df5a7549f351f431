/*
 * Runs tables of path strings through the NPath functions and compares each result with an exact
 * expected string. Splitting comes first, then folding, joining under a base, classifying and
 * diffing, since the later results are easiest to read once the node rules are known. Inputs mix
 * both slash kinds, while joined results use forward slashes. The final test passes true as the
 * last argument of ConcatPaths and works on real folders under a temporary root; the tables pass
 * false.
 */
#include "engine/core/NPath.h"

#include "engine/core/NFileIO.h"
#include "tests/engine/core/CoreTestSupport.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {
using core_test::Str;

using trov_test::Exists;
using trov_test::IsFolder;
}  // namespace

// Both slash kinds separate nodes, and an empty first piece becomes the root marker. So "/" splits
// into two empty pieces and gives "$ROOT$" and "", while the doubled slash in "a\\b//c" leaves an
// empty third node.
TEST(NPath, BuildPathNodesKeepsEmptyPiecesAndMarksTheRoot) {
  struct Case {
    const char* path;
    std::vector<std::string> nodes;
  };
  const Case kCases[] = {
      {"", {"$ROOT$"}},
      {"/", {"$ROOT$", ""}},
      {"a\\b//c", {"a", "b", "", "c"}},
      {"\\x\\", {"$ROOT$", "x", ""}},
      {"~/a", {"~", "a"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    NUtilVector<NString> nodes = NPath::BuildPathNodes(c.path);
    // This must be an ASSERT: the loop below indexes the expected nodes by the actual count, so a
    // longer result would read past their end.
    ASSERT_EQ(nodes.size(), c.nodes.size());
    for (unsigned i = 0; i < nodes.size(); ++i) {
      EXPECT_EQ(Str(nodes[i]), c.nodes[i]);
    }
  }
}

// A root, home or drive node discards everything before it, so "a/C:/b" gives "C:/b". A ".."
// removes the node before it, or stays when no ordinary node is left: in "a/../../b" the first one
// removes "a" and the second is kept, giving "../b".
TEST(NPath, ResolvePathFoldsDotsAndRestartsAtRootsHomesAndDrives) {
  struct Case {
    const char* path;
    EPathTarget target;
    const char* expected;
  };
  // The target alone decides the trailing slash: Folder adds one, File and Unspecified drop it
  // even when the input has one. That is why an empty path, which is just the root, gives "" as a
  // file and "/" as a folder.
  const Case kCases[] = {
      {"a\\b\\..\\c", PathTarget_Folder, "a/c/"},
      {"a/./b/../c", PathTarget_File, "a/c"},
      {"/..", PathTarget_File, ""},  // the ".." takes the root with it
      {"/a/..", PathTarget_Folder, "/"},
      {"x/y/$ROOT$/z", PathTarget_File, "/z"},
      {"x/y/$root$/z", PathTarget_File, "/z"},  // markers match in any case
      {"a/~/b", PathTarget_File, "~/b"},
      {"C:\\x\\..\\y", PathTarget_File, "C:/y"},
      {"a/C:/b", PathTarget_File, "C:/b"},
      {"../a", PathTarget_File, "../a"},
      {"a/../../b", PathTarget_File, "../b"},
      {"A/b/../../..", PathTarget_File, ".."},
      {"../../a", PathTarget_File, "../../a"},
      {"a//b/", PathTarget_File, "a/b"},
      {"/home/u/", PathTarget_Unspecified, "/home/u"},  // folders are never detected
      {"", PathTarget_File, ""},
      {"", PathTarget_Folder, "/"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Str(NPath::ResolvePath(c.path, c.target, false)), c.expected);
  }
}

TEST(NPath, ConcatPathsJoinsUnderTheBaseAndRefusesToLeaveIt) {
  struct Case {
    const char* base;
    const char* relative;
    EPathTarget target;
    const char* expected;  // "" means refused
  };
  // What counts is the depth reached on the way through the relative part. "a/../x" goes to 1,
  // back to 0 and is accepted; "Saves\\..\\..\\x" drops to -1 and is refused.
  const Case kCases[] = {
      {"/home/u/", "Saves\\x\\", PathTarget_Folder, "/home/u/Saves/x/"},
      {"/home/u", "TEMP_Attract\\attr_3.nir", PathTarget_File, "/home/u/TEMP_Attract/attr_3.nir"},
      {"/home/u/", "Saves\\..\\Saves\\p\\packages.nsd", PathTarget_File,
       "/home/u/Saves/p/packages.nsd"},
      {"/home/u", "a/../x", PathTarget_File, "/home/u/x"},
      {"/home/u", ".", PathTarget_Folder, "/home/u/"},
      {"base", "x", PathTarget_File, "base/x"},
      {"/home/u/..", "x", PathTarget_File, "/home/x"},  // the base may climb; the relative part may not
      // Refused: absolute, home, drive and root markers anywhere, or ".." above the start.
      {"/home/u", "/tmp/x", PathTarget_File, ""},
      {"/home/u", "\\tmp\\x", PathTarget_File, ""},
      {"/home/u", "~/x", PathTarget_File, ""},
      {"/home/u", "a/~/x", PathTarget_File, ""},
      {"/home/u", "C:\\x", PathTarget_File, ""},
      {"/home/u", "a/$ROOT$/x", PathTarget_File, ""},
      {"/home/u", "../x", PathTarget_File, ""},
      {"/home/u", "..", PathTarget_Folder, ""},
      {"/home/u", "Saves\\..\\..\\x", PathTarget_File, ""},
      {"/home/u", "", PathTarget_File, ""},  // an empty path is the root
      {"/home/u", "", PathTarget_Folder, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.base << " + " << c.relative);
    EXPECT_EQ(Str(NPath::ConcatPaths(c.base, c.relative, c.target, false)), c.expected);
    // The expected string doubles as the verdict, so an accepted row must never have an empty
    // result. StaysUnderBase gets only the relative part, so its answer cannot depend on the base.
    EXPECT_EQ(NPath::StaysUnderBase(c.relative), c.expected[0] != '\0');
  }
}

TEST(NPath, AbsolutenessExtensionsAndDiffs) {
  struct AbsCase {
    const char* path;
    bool absolute;
  };
  // A drive path is not absolute here, although ResolvePath restarts at a drive. The empty path is
  // absolute, in line with its single root node.
  const AbsCase kAbs[] = {{"/a", true},     {"~/a", true},   {"\\a", true}, {"a/b", false},
                          {"C:/a", false},  {"./a", false},  {"", true}};
  for (const auto& c : kAbs) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(NPath::IsPathAbsolute(c.path), c.absolute);
    EXPECT_EQ(NPath::IsPathRelative(c.path), !c.absolute);
  }

  struct ExtCase {
    const char* path;
    const char* ext;
  };
  // The extension follows the last dot of the last node only, so the dot in "dir.d/file" does not
  // count. A leading dot does count, and a trailing one gives "".
  const ExtCase kExt[] = {{"dir/a.tar.gz", "gz"}, {"dir/file", ""},    {"dir/.hidden", "hidden"},
                          {"name.", ""},          {"dir.d/file", ""},  {"dir\\x.NDD", "NDD"},
                          {"", ""}};
  for (const auto& c : kExt) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Str(NPath::GetExtension(c.path)), c.ext);
  }

  struct DiffCase {
    const char* from;
    const char* to;
    const char* expected;
  };
  // Shared leading nodes are dropped, each node left in the first path becomes "..", and the rest
  // of the second follows. From "/x/y" to "/p/q" only the root is shared, hence two climbs and
  // then "p/q".
  const DiffCase kDiff[] = {
      {"/a/b", "/a/c/d", "../c/d"},
      {"/a/b", "/a/b/c", "c"},
      {"/a/b/c", "/a", "../.."},
      {"/A/B/", "/a/b/x", "x"},  // nodes compare ignoring case
      {"/x/y", "/p/q", "../../p/q"},
      {"sub", "sub/file.txt", "file.txt"},  // both taken from the working folder
  };
  for (const auto& c : kDiff) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    EXPECT_EQ(Str(NPath::DiffPaths(c.from, c.to, PathTarget_File, false)), c.expected);
  }
  EXPECT_EQ(Str(NPath::DiffPaths("/a/b", "/a/c", PathTarget_Folder, false)), "../c/");
}

TEST(NPath, WorkingAndExecutableFolders) {
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(Str(NPath::GetCurrDir()), cwd);
  EXPECT_EQ(Str(NPath::AbsolutePath("a/../b", PathTarget_File, false)), cwd + "/b");
  EXPECT_EQ(Str(NPath::AbsolutePath("/x/./y", PathTarget_Folder, false)), "/x/y/");
  // Unlike ConcatPaths, a relative path may climb above the working folder.
  EXPECT_EQ(Str(NPath::AbsolutePath("../q", PathTarget_File, false)),
            std::filesystem::current_path().parent_path().string() + "/q");

  NString exec = NPath::GetExecDir();
  // Stops here on a very short result, because the checks below index the first and last
  // characters.
  ASSERT_GT(exec.length, 1);
  EXPECT_EQ(exec.text[0], '/');
  EXPECT_EQ(exec.text[exec.length - 1], '/');
  // The folder ends in a slash, so the name is appended directly. This ties the test to an
  // executable called core_tests.
  EXPECT_TRUE(FileExists(Str(exec + "core_tests").c_str()));
}

TEST(NPath, JoiningWithCreateMakesEveryFolderOnTheWay) {
  trov_test::TempUserFolder temp;
  const std::string root = temp.root();

  NString file = NPath::ConcatPaths(root.c_str(), "a\\b\\c.txt", PathTarget_File, true);
  EXPECT_EQ(Str(file), root + "/a/b/c.txt");
  EXPECT_TRUE(IsFolder(root + "/a/b"));
  EXPECT_FALSE(Exists(root + "/a/b/c.txt"));  // the last node of a file target is not made

  // For a folder target the last node is created too, and the slash already in the input is not
  // doubled.
  NString folder = NPath::ConcatPaths(root.c_str(), "x/y/", PathTarget_Folder, true);
  EXPECT_EQ(Str(folder), root + "/x/y/");
  EXPECT_TRUE(IsFolder(root + "/x/y"));

  // A refused path creates nothing.
  EXPECT_EQ(Str(NPath::ConcatPaths((root + "/inner").c_str(), "../escaped/f", PathTarget_File, true)),
            "");
  EXPECT_FALSE(Exists(root + "/escaped"));
  // The base did not exist beforehand and still does not, so the refusal has to come before any
  // folder is made.
  EXPECT_FALSE(Exists(root + "/inner"));
}

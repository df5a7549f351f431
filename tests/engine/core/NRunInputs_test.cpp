#include "engine/core/NRunInputs.h"

#include "engine/core/NOutputFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

namespace run_inputs_test {

// A file made in the temporary folder and held open for reading, as a tool
// holds what it reads.
struct ReadFile {
  explicit ReadFile(const std::string& path) : path(path) {
    EXPECT_TRUE(trov_test::WriteFileText(path, "read"));
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat object {};
    EXPECT_EQ(::fstat(fd, &object), 0);
    device = uint64_t(object.st_dev);
    inode = uint64_t(object.st_ino);
  }
  ~ReadFile() { ::close(fd); }
  std::string Refusal(bool throughStream = false) const {
    return NRunInputs::Refusal(device, inode, throughStream);
  }

  std::string path;
  int fd = -1;
  uint64_t device = 0, inode = 0;
};

// Scopes may end in any order: the inputs of those alive are judged, those
// of one that ended are not, and notes go to the newest alive. Under ASan a
// scope that left a pointer to itself behind fails here.
TEST(NRunInputs, ScopesEndInAnyOrder) {
  trov_test::TempUserFolder temp;
  const ReadFile first(temp.root() + "/first"), second(temp.root() + "/second"),
      third(temp.root() + "/third");
  struct Case {
    const char* what;
    bool outerEndsFirst;
  };
  const Case kCases[] = {{"the outer ends first", true}, {"the inner ends first", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    auto outer = std::make_unique<NRunInputs>();
    NRunInputs::Note(first.fd, first.path.c_str());
    auto inner = std::make_unique<NRunInputs>();
    NRunInputs::Note(second.fd, second.path.c_str());
    EXPECT_EQ(first.Refusal(), "it is the input \"" + first.path + "\"");
    EXPECT_EQ(second.Refusal(), "it is the input \"" + second.path + "\"");

    std::unique_ptr<NRunInputs>& ending = c.outerEndsFirst ? outer : inner;
    std::unique_ptr<NRunInputs>& staying = c.outerEndsFirst ? inner : outer;
    const ReadFile& kept = c.outerEndsFirst ? second : first;
    const ReadFile& gone = c.outerEndsFirst ? first : second;
    ending.reset();
    EXPECT_EQ(gone.Refusal(), "");
    EXPECT_EQ(kept.Refusal(), "it is the input \"" + kept.path + "\"");
    // Noted in the scope still alive, and judged there.
    NRunInputs::Note(third.fd, third.path.c_str());
    EXPECT_EQ(third.Refusal(), "it is the input \"" + third.path + "\"");
    EXPECT_EQ(NRunInputs::RefusalAt(third.path.c_str()), "it is the input \"" + third.path + "\"");

    staying.reset();
    for (const ReadFile* file : {&first, &second, &third}) EXPECT_EQ(file->Refusal(), "") << file->path;
    // With none alive nothing is noted.
    NRunInputs::Note(first.fd, first.path.c_str());
    const NRunInputs later;
    EXPECT_EQ(first.Refusal(), "");
  }
}

// A file read to be replaced by name (a pack being edited) is refused only
// where the output would be written through a standard stream holding it; a
// file also read as a source is refused either way, named as the source.
TEST(NRunInputs, AFileReadToBeReplacedIsRefusedOnlyThroughAStream) {
  trov_test::TempUserFolder temp;
  const ReadFile pack(temp.root() + "/pack");
  struct Case {
    const char* what;
    bool replaced, source;
    bool refusedByName;
  };
  const Case kCases[] = {
      {"replaced", true, false, false},
      {"a source", false, true, true},
      {"replaced, then read as a source", true, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const NRunInputs inputs;
    if (c.replaced) NRunInputs::NoteReplaced(pack.fd, "as replaced");
    if (c.source) NRunInputs::Note(pack.fd, "as a source");
    const std::string named = c.source ? "as a source" : "as replaced";
    EXPECT_EQ(pack.Refusal(), c.refusedByName ? "it is the input \"" + named + "\"" : "");
    EXPECT_EQ(pack.Refusal(true), "it is the input \"" + named + "\"");
  }
}

// Where standard error, open for writing, holds a file the run reads (by
// its own name, a second hard name or a link), the file is judged as it is
// noted or opened: standard error holds /dev/null from then on, so that
// nothing said after reaches the file, and the run is latched as refused. A
// file read while no run keeps its inputs, another file, a standard error
// open only for reading and a character device read from are no such
// thing. Each case in a child: the latch is the program's for good.
TEST(NRunInputs, AStandardErrorHoldingAFileReadIsTakenAndTheRunRefused) {
  trov_test::TempUserFolder temp;
  const std::string file = temp.root() + "/read", hard = temp.root() + "/hard", link = temp.root() + "/link",
                    other = temp.root() + "/other";
  struct Case {
    const char* what;
    std::string error;  // what standard error holds
    int mode;           // and how it is open
    std::function<void(int fd)> read;
    bool scope;  // a run keeping its inputs is alive
    bool taken;
  };
  const auto note = [&](int fd) { NRunInputs::Note(fd, file.c_str()); };
  const int kAppending = O_WRONLY | O_APPEND;
  const Case kCases[] = {
      {"noted", file, kAppending, note, true, true},
      {"noted as replaced", file, kAppending, [&](int fd) { NRunInputs::NoteReplaced(fd, file.c_str()); },
       true, true},
      {"judged as it is opened", file, kAppending, [](int fd) { NRunInputs::Reading(fd); }, true, true},
      {"judged by its name", file, kAppending, [&](int) { NRunInputs::ReadingAt(file.c_str()); }, true, true},
      {"judged through a link", file, kAppending, [&](int) { NRunInputs::ReadingAt(link.c_str()); }, true,
       true},
      {"standard error a second hard name of it", hard, kAppending, note, true, true},
      {"standard error open for reading and writing", file, O_RDWR, note, true, true},
      {"no run keeps its inputs", file, kAppending, note, false, false},
      {"standard error another file", other, kAppending, note, true, false},
      {"standard error open only for reading", file, O_RDONLY, note, true, false},
      {"a character device read from", "/dev/null", O_WRONLY,
       [](int) {
         const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
         NRunInputs::Note(null, "/dev/null");
         NRunInputs::Reading(null);
       },
       true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(trov_test::WriteFileText(file, "read\n"));
    ASSERT_TRUE(trov_test::WriteFileText(other, "other\n"));
    std::remove(hard.c_str());
    std::remove(link.c_str());
    ASSERT_EQ(::link(file.c_str(), hard.c_str()), 0);
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    const std::string report = trov_test::ReportFromChild([&]() -> std::string {
      if (::dup2(::open(c.error.c_str(), c.mode | O_CLOEXEC), 2) != 2) return "no standard error";
      std::unique_ptr<NRunInputs> inputs;
      if (c.scope) inputs = std::make_unique<NRunInputs>();
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      c.read(fd);
      ::close(fd);
      std::fprintf(stderr, "said after\n");
      std::string wrong;
      if (NRunInputs::StandardErrorTaken() != c.taken) wrong += "latched wrongly; ";
      struct stat held {
      }, null{};
      const bool onNull = ::fstat(2, &held) == 0 && ::stat("/dev/null", &null) == 0 &&
                          held.st_dev == null.st_dev && held.st_ino == null.st_ino;
      if (c.taken && !onNull) wrong += "standard error not given /dev/null; ";
      return wrong;
    });
    EXPECT_EQ(report, "");
    const bool saidIntoTheFile = c.error == file || c.error == hard;
    const std::vector<uint8_t> left = trov_test::ReadFileBytes(file);
    EXPECT_EQ(std::string(left.begin(), left.end()),
              c.taken || !saidIntoTheFile || c.mode == O_RDONLY ? "read\n" : "read\nsaid after\n");
  }
}

// Where standard error, open for writing, holds the file an output names
// (its own name, a second hard name, a link to it), whether judged as the
// tool names its outputs or as the writer opens one, it is taken as for a
// file read: /dev/null from then on, the run latched as refused, and the
// file as it was. An output named as standard error itself (/dev/stderr, a
// link into the program's descriptors) is the stream chosen and is written
// there; so is the file standard error holds while no run keeps its inputs.
// A writer of plain files only replaces the file, which then takes nothing
// said: no such thing either.
// Another file, a standard error open only for reading and a character
// device are no such thing. Each case in a child.
TEST(NRunInputs, AStandardErrorHoldingAnOutputIsTakenAndTheRunRefused) {
  trov_test::TempUserFolder temp;
  const std::string own = temp.root() + "/own";
  ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
  const std::string file = own + "/out", hard = own + "/hard", link = own + "/link", other = own + "/other",
                    toStream = own + "/to-stderr";
  enum class Judged { AsNamed, ByTheWriter, ByTheWriterInItsFolder, ByAWriterOfPlainFiles };
  struct Case {
    const char* what;
    std::string output;  // the output's name
    Judged judged;
    std::string error;  // what standard error holds
    int mode;           // and how it is open
    bool scope;         // a run keeping its inputs is alive
    bool taken;
    const char* after;  // what the file holds after
  };
  const int kAppending = O_WRONLY | O_APPEND;
  const Case kCases[] = {
      {"named", file, Judged::AsNamed, file, kAppending, true, true, "previous\n"},
      {"named by a second hard name", hard, Judged::AsNamed, file, kAppending, true, true, "previous\n"},
      {"named through a link", link, Judged::AsNamed, file, kAppending, true, true, "previous\n"},
      {"standard error a second hard name of it", file, Judged::AsNamed, hard, kAppending, true, true,
       "previous\n"},
      {"standard error open for reading and writing", file, Judged::AsNamed, file, O_RDWR, true, true,
       "previous\n"},
      {"opened by the writer", file, Judged::ByTheWriter, file, kAppending, true, true, "previous\n"},
      {"opened by the writer through a link", link, Judged::ByTheWriter, file, kAppending, true, true,
       "previous\n"},
      {"opened by the writer in its folder", file, Judged::ByTheWriterInItsFolder, file, kAppending, true,
       true, "previous\n"},
      {"/dev/stderr", "/dev/stderr", Judged::ByTheWriter, file, kAppending, true, false,
       "previous\nnewsaid after\n"},
      {"/proc/self/fd/2", "/proc/self/fd/2", Judged::ByTheWriter, file, kAppending, true, false,
       "previous\nnewsaid after\n"},
      {"a link to /dev/stderr, named", toStream, Judged::AsNamed, file, kAppending, true, false,
       "previous\nsaid after\n"},
      {"a link to /dev/stderr", toStream, Judged::ByTheWriter, file, kAppending, true, false,
       "previous\nnewsaid after\n"},
      {"no run keeps its inputs", file, Judged::ByTheWriter, file, kAppending, false, false,
       "previous\nnewsaid after\n"},
      {"opened by a writer of plain files only, which replaces it", file, Judged::ByAWriterOfPlainFiles, file,
       kAppending, true, false, "new"},
      {"standard error another file", file, Judged::ByTheWriter, other, kAppending, true, false, "new"},
      {"standard error open only for reading", file, Judged::ByTheWriter, file, O_RDONLY, true, false, "new"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(trov_test::WriteFileText(file, "previous\n"));
    ASSERT_TRUE(trov_test::WriteFileText(other, ""));
    std::remove(hard.c_str());
    std::remove(link.c_str());
    std::remove(toStream.c_str());
    ASSERT_EQ(::link(file.c_str(), hard.c_str()), 0);
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    ASSERT_EQ(::symlink("/dev/stderr", toStream.c_str()), 0);
    const std::string report = trov_test::ReportFromChild([&]() -> std::string {
      if (::dup2(::open(c.error.c_str(), c.mode | O_CLOEXEC), 2) != 2) return "no standard error";
      std::unique_ptr<NRunInputs> inputs;
      if (c.scope) inputs = std::make_unique<NRunInputs>();
      bool written = false;
      if (c.judged == Judged::AsNamed) {
        NRunInputs::WritingAt(c.output.c_str());
      } else if (c.judged == Judged::ByTheWriter || c.judged == Judged::ByAWriterOfPlainFiles) {
        NOutputFile out(nullptr,
                        c.judged == Judged::ByTheWriter ? OutputTargets_Any : OutputTargets_PlainFiles);
        written = out.Open(c.output.c_str()) && out.Write("new", 3) && out.Commit();
      } else {
        const int folder = ::open(own.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        NOutputFile out;
        written = out.OpenAt(folder, "out", "out") && out.Write("new", 3) && out.Commit();
        ::close(folder);
      }
      std::fprintf(stderr, "said after\n");
      std::string wrong;
      if (NRunInputs::StandardErrorTaken() != c.taken) wrong += "latched wrongly; ";
      if (written == c.taken && c.judged != Judged::AsNamed) wrong += written ? "written; " : "not written; ";
      struct stat held {
      }, null{};
      const bool onNull = ::fstat(2, &held) == 0 && ::stat("/dev/null", &null) == 0 &&
                          held.st_dev == null.st_dev && held.st_ino == null.st_ino;
      if (c.taken != onNull) wrong += "standard error given /dev/null wrongly; ";
      return wrong;
    });
    EXPECT_EQ(report, "");
    const std::vector<uint8_t> left = trov_test::ReadFileBytes(file);
    EXPECT_EQ(std::string(left.begin(), left.end()), c.after);
    EXPECT_TRUE(trov_test::WriteLeftovers(own).empty());
  }
}

// Every plain file under a folder is judged as one read from: standard error
// holding one of them, however deep, or reached through a link to a folder
// or to a file that lie elsewhere, is taken and the run refused; a walk
// that meets links back up ends. A file outside the folder and a fifo
// inside it (which no reader of a game's folder opens) are no such thing.
// Each case in a child: the latch is the program's for good.
TEST(NRunInputs, EveryFileUnderAFolderIsJudgedWhereverItLies) {
  trov_test::TempUserFolder temp;
  const std::string walked = temp.root() + "/walked";
  ASSERT_TRUE(std::filesystem::create_directories(walked + "/a/b"));
  ASSERT_TRUE(std::filesystem::create_directories(temp.root() + "/elsewhere"));
  for (const std::string& file : {walked + "/a/b/deep", temp.root() + "/elsewhere/far",
                                  temp.root() + "/linked", temp.root() + "/outside"})
    ASSERT_TRUE(trov_test::WriteFileText(file, "read\n"));
  // Two ways back up: a walk that took each again would never end.
  ASSERT_EQ(::symlink("../..", (walked + "/a/b/up").c_str()), 0);
  ASSERT_EQ(::symlink("..", (walked + "/a/up").c_str()), 0);
  ASSERT_EQ(::symlink("../elsewhere", (walked + "/there").c_str()), 0);
  ASSERT_EQ(::symlink("../../linked", (walked + "/a/file").c_str()), 0);
  ASSERT_TRUE(trov_test::MakeFifo(walked + "/fifo"));
  struct Case {
    const char* what;
    std::string error;  // what standard error holds
    bool taken;
  };
  const Case kCases[] = {
      {"a file deep in it", walked + "/a/b/deep", true},
      {"a file in a folder it links to", temp.root() + "/elsewhere/far", true},
      {"a file it links to", temp.root() + "/linked", true},
      {"a file outside it", temp.root() + "/outside", false},
      {"a fifo in it", walked + "/fifo", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string report = trov_test::ReportFromChild([&]() -> std::string {
      if (::dup2(::open(c.error.c_str(), O_RDWR | O_APPEND | O_CLOEXEC), 2) != 2) return "no standard error";
      const NRunInputs inputs;
      NRunInputs::ReadingUnder(walked.c_str());
      return NRunInputs::StandardErrorTaken() == c.taken ? "" : "latched wrongly";
    });
    EXPECT_EQ(report, "");
  }
}

}  // namespace run_inputs_test

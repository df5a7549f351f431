#include "engine/core/NOutputFile.h"

#include "engine/core/NLogger.h"
#include "engine/core/NRunInputs.h"
#include "tests/support/CallStop.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// A namespace of its own: the core tests are built together in one unit.
namespace output_file_test {

using trov_test::TempUserFolder;

namespace {

void WriteText(const std::string& path, const std::string& text) {
  ASSERT_TRUE(trov_test::WriteFileText(path, text)) << path;
}

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> b = trov_test::ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

using trov_test::Exists;
using trov_test::IsFolder;
using trov_test::FolderNames;

// A folder of its own under the temporary root, so logging's files stay out.
std::string OwnFolder(const TempUserFolder& temp) {
  const std::string own = temp.root() + "/own";
  std::filesystem::create_directory(own);
  return own;
}

}  // namespace

TEST(NOutputFile, ReplacingWriteReplacesTheFileWhole) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string path = own + "/settings.ini";
  WriteText(path, "old contents, longer than the new");
  EXPECT_TRUE(WriteFileReplacing(path.c_str(), "new", 3, "Test file"));
  EXPECT_EQ(ReadText(path), "new");
  EXPECT_EQ(FolderNames(own), std::vector<std::string>{"settings.ini"});
  // Nothing to write still replaces the file.
  EXPECT_TRUE(WriteFileReplacing(path.c_str(), nullptr, 0, "Test file"));
  EXPECT_EQ(ReadText(path), "");

  trov_test::LoggedOutput log;
  EXPECT_FALSE(WriteFileReplacing(nullptr, "x", 1, "Test file"));
  EXPECT_FALSE(WriteFileReplacing("", "x", 1, "Test file"));
  EXPECT_EQ(log.Lines("Test file: no path given to write"), 2);
}

TEST(NOutputFile, ReplacingWriteFailingAtAnyStepKeepsTheOldFileAndLogsOneLine) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string path = own + "/save.bin";
  WriteText(path, "previous");
  // Every step the write takes, in order: each of the three bytes, the
  // sync and the rename.
  static std::vector<std::string> steps;
  static size_t failAt;
  const SafeWriteHook hook = [](ESafeWriteStep step, size_t done) {
    const char* names[] = {"write", "sync", "rename"};
    steps.push_back(std::string(names[step]) + " " + std::to_string(done));
    return steps.size() - 1 != failAt;
  };
  const std::vector<std::string> kSteps = {"write 0", "write 1", "write 2", "sync 3", "rename 3"};
  for (failAt = 0; failAt < kSteps.size(); ++failAt) {
    SCOPED_TRACE(kSteps[failAt]);
    steps.clear();
    trov_test::LoggedOutput log;
    EXPECT_FALSE(WriteFileReplacing(path.c_str(), "abc", 3, "Test file", hook));
    EXPECT_EQ(steps, std::vector<std::string>(kSteps.begin(), kSteps.begin() + long(failAt) + 1));
    EXPECT_EQ(ReadText(path), "previous");
    EXPECT_EQ(FolderNames(own), std::vector<std::string>{"save.bin"});
    EXPECT_EQ(log.Lines(("Test file " + path + ":").c_str()), 1);
    EXPECT_EQ(log.Lines("left as it was"), 1);
  }
  steps.clear();
  failAt = kSteps.size();
  EXPECT_TRUE(WriteFileReplacing(path.c_str(), "abc", 3, "Test file", hook));
  EXPECT_EQ(steps, kSteps);
  EXPECT_EQ(ReadText(path), "abc");
}

// Nothing standing at a name the writer might take for its temporary file
// is opened, followed or changed: not at the fixed "<name>.tmp" of old, and
// not at the very names the writer draws (handed to it here), where it must
// find the name taken and draw again.
TEST(NOutputFile, ReplacingWriteNeverOpensWhatIsPlantedAtATemporaryName) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string victim = temp.root() + "/victim";
  WriteText(victim, "not yours");
  const std::string linked = own + "/linked.ndd";
  const std::string fifoed = own + "/fifoed.ndd";
  ASSERT_EQ(::symlink(victim.c_str(), (linked + ".tmp").c_str()), 0);
  ASSERT_TRUE(trov_test::MakeFifo(fifoed + ".tmp"));
  ASSERT_EQ(::symlink(victim.c_str(), (own + "/planted-link").c_str()), 0);
  ASSERT_TRUE(trov_test::MakeFifo(own + "/planted-fifo"));
  WriteText(own + "/planted-file", "kept");

  struct Case {
    const char* what;
    std::string path;
    const char* (*names)(int attempt);
  };
  const Case kCases[] = {
      {"a link at <name>.tmp", linked, nullptr},
      {"a fifo at <name>.tmp", fifoed, nullptr},
      {"a link, a fifo and a file at the names drawn", own + "/drawn.ndd", [](int attempt) -> const char* {
         const char* planted[] = {"planted-link", "planted-fifo", "planted-file"};
         return attempt < 3 ? planted[attempt] : nullptr;
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.path;
    const auto names = c.names;
    // In a child: a writer that opened the fifo would wait for ever.
    EXPECT_EQ(trov_test::RunInChild(nullptr,
                                    [&] {
                                      NOutputFile::TemporaryNameHook = names;
                                      return WriteFileReplacing(path.c_str(), "cooked", 6, "Test file") ? 0 : 1;
                                    }),
              0);
    EXPECT_EQ(ReadText(path), "cooked");
  }
  EXPECT_EQ(ReadText(victim), "not yours");
  EXPECT_TRUE(trov_test::IsLink(linked + ".tmp"));
  EXPECT_TRUE(trov_test::IsFifo(fifoed + ".tmp"));
  EXPECT_TRUE(trov_test::IsLink(own + "/planted-link"));
  EXPECT_TRUE(trov_test::IsFifo(own + "/planted-fifo"));
  EXPECT_EQ(ReadText(own + "/planted-file"), "kept");
  EXPECT_TRUE(trov_test::WriteLeftovers(own).empty());
}

// A folder is refused and left; a device or fifo is written into and stays
// what it was.
TEST(NOutputFile, ReplacingWriteRefusesAFolderAndWritesIntoDevices) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  ASSERT_EQ(::mkdir((own + "/folder").c_str(), 0755), 0);
  const bool madeDevice = trov_test::MakeNullDevice(own + "/null");
  ASSERT_TRUE(trov_test::MakeFifo(own + "/unread"));
  ASSERT_TRUE(trov_test::MakeFifo(own + "/read"));
  const int fifoReader = ::open((own + "/read").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fifoReader, 0);

  struct Case {
    std::string path;
    bool written;
    const char* reason;  // when not written
    int reader;          // where the bytes can be read back; -1: nowhere
  };
  const Case kCases[] = {
      {own + "/folder", false, "it is a folder", -1},
      {own + "/folder/", false, "it is a folder", -1},
      {own + "/unread", false, "it is a fifo with no reader", -1},
      {"/dev/null", true, "", -1},
      {own + "/null", madeDevice, "", -1},
      {own + "/read", true, "", fifoReader},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    if (c.path == own + "/null" && !madeDevice) continue;  // no right to make a device node here
    trov_test::LoggedOutput log;
    NOutputFile out;
    const bool written = out.Open(c.path.c_str(), "Test file") && out.Write("bytes", 5) && out.Commit();
    EXPECT_EQ(written, c.written);
    if (!c.written) {
      EXPECT_EQ(out.Reason(), c.reason);
      EXPECT_EQ(log.Lines(("Test file " + c.path + ": refused").c_str()) +
                    log.Lines(("Test file " + c.path + ": opening failed").c_str()),
                1)
          << log.Text();
    }
    if (c.reader >= 0) {
      char back[16] = {};
      EXPECT_EQ(::read(c.reader, back, sizeof back), 5);
      EXPECT_STREQ(back, "bytes");
    }
  }
  EXPECT_TRUE(IsFolder(own + "/folder"));
  EXPECT_TRUE(FolderNames(own + "/folder").empty());
  EXPECT_TRUE(trov_test::IsCharDevice("/dev/null"));
  if (madeDevice) {
    EXPECT_TRUE(trov_test::IsCharDevice(own + "/null"));
  }
  EXPECT_TRUE(trov_test::IsFifo(own + "/unread"));
  EXPECT_TRUE(trov_test::IsFifo(own + "/read"));
  EXPECT_TRUE(trov_test::WriteLeftovers(own).empty());
  ::close(fifoReader);
}

// Lines the engine logs on this thread while alive.
class HeardLines {
 public:
  HeardLines() : echo_([](const char* text, void* self) { static_cast<HeardLines*>(self)->text_ += std::string(text) + "\n"; }, this) {}
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  NLogEcho echo_;
};

// A link into the program's own descriptors names the descriptor, not a file
// to replace: but for standard output or error it is refused with its
// reason, however the chain reaches /proc, and the link, the file the
// descriptor holds and the folder stay as they were. In a child whose
// descriptor 50 holds a file, 51 a folder, 52 a pipe's writing end, 0 a
// pipe's reading end (or a file) and 1 a file; 59 is closed.
TEST(NOutputFile, ALinkIntoTheProgramsOwnDescriptorsIsRefusedAndKept) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string held = temp.root() + "/held", input = temp.root() + "/input", output = temp.root() + "/output";
  const std::string folder = temp.root() + "/folder";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string kNotStream = ", not its standard output or error";
  struct Case {
    const char* what;
    std::string path;
    std::string leadsTo;  // the link the child makes at path first; "<pid>" is its process number
    bool inputIsFile;
    EOutputTargets targets;
    std::string reason;
  };
  const Case kCases[] = {
      {"a link to a file's descriptor", own + "/to-file", "/proc/self/fd/50", false, OutputTargets_Any,
       "it is the program's descriptor 50" + kNotStream},
      {"a link to a folder's descriptor", own + "/to-folder", "/proc/self/fd/51", false, OutputTargets_Any,
       "it is the program's descriptor 51" + kNotStream},
      {"a link to a pipe's, through /dev/fd", own + "/to-pipe", "/dev/fd/52", false, OutputTargets_Any,
       "it is the program's descriptor 52" + kNotStream},
      {"a link to a link to one", own + "/chain", own + "/to-file", false, OutputTargets_Any,
       "it is the program's descriptor 50" + kNotStream},
      {"a link through the process number", own + "/by-number", "/proc/<pid>/fd/50", false, OutputTargets_Any,
       "it is the program's descriptor 50" + kNotStream},
      {"/dev/fd/50 itself", "/dev/fd/50", "", false, OutputTargets_Any,
       "it is the program's descriptor 50" + kNotStream},
      {"standard input, a pipe", own + "/to-input", "/proc/self/fd/0", false, OutputTargets_Any,
       "it is the program's standard input"},
      {"standard input, a file", "/dev/fd/0", "", true, OutputTargets_Any, "it is the program's standard input"},
      {"standard input, a file, by a link", own + "/to-input-file", "/dev/stdin", true, OutputTargets_Any,
       "it is the program's standard input"},
      {"standard output, for plain files only", own + "/to-output", "/proc/self/fd/1", false,
       OutputTargets_PlainFiles, "it is the program's standard output, not a plain file"},
      {"a closed descriptor", own + "/to-closed", "/proc/self/fd/59", false, OutputTargets_Any,
       "it leads into a descriptor that is not open"},
      {"/dev/fd/59 itself, closed", "/dev/fd/59", "", false, OutputTargets_Any,
       "it leads into a descriptor that is not open"},
  };
  // Made first, for the link to a link.
  ASSERT_EQ(::symlink("/proc/self/fd/50", (own + "/to-file").c_str()), 0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteText(held, "held");
    WriteText(input, "input");
    WriteText(output, "output");
    const std::string report = trov_test::ReportFromChild([&]() -> std::string {
      std::string leadsTo = c.leadsTo;
      if (leadsTo.find("<pid>") != std::string::npos)
        leadsTo.replace(leadsTo.find("<pid>"), 5, std::to_string(::getpid()));
      if (!leadsTo.empty() && c.path != own + "/to-file" && ::symlink(leadsTo.c_str(), c.path.c_str()) != 0)
        return "no link made";
      int ends[2];
      if (::pipe2(ends, O_NONBLOCK) != 0 || ::dup2(ends[0], 0) < 0 || ::dup2(ends[1], 52) < 0) return "no pipe";
      if (c.inputIsFile && ::dup2(::open(input.c_str(), O_RDONLY), 0) < 0) return "no input";
      if (::dup2(::open(held.c_str(), O_RDWR), 50) < 0 || ::dup2(::open(folder.c_str(), O_RDONLY), 51) < 0 ||
          ::dup2(::open(output.c_str(), O_WRONLY), 1) < 0)
        return "no descriptors";
      ::close(59);
      HeardLines heard;
      NOutputFile out(nullptr, c.targets);
      if (out.Open(c.path.c_str(), "Test file") && out.Write("new", 3) && out.Commit()) return "written";
      const std::string line = "Test file " + c.path + ": refused (" + c.reason + "); left as it was\n";
      return heard.Text() == line ? "" : "logged " + heard.Text();
    });
    EXPECT_EQ(report, "");
    if (!c.leadsTo.empty()) {
      EXPECT_TRUE(trov_test::IsLink(c.path));
    }
    if (c.path != own + "/to-file") std::remove(c.path.c_str());
    EXPECT_EQ(ReadText(held), "held");
    EXPECT_EQ(ReadText(input), "input");
    EXPECT_EQ(ReadText(output), "output");
    EXPECT_TRUE(FolderNames(folder).empty());
  }
  EXPECT_TRUE(trov_test::WriteLeftovers(own).empty());
}

// A copy of text with every "<pid>" and "<ppid>" in it made this process's
// number and its parent's.
std::string WithProcessNumbers(std::string text) {
  for (const auto& [mark, number] : {std::pair{std::string("<pid>"), ::getpid()}, std::pair{std::string("<ppid>"), ::getppid()}})
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), std::to_string(number));
  return text;
}

// What the program reads from is never written into, whatever names it: a
// fifo or a plain file that standard input holds, named directly, through a
// link or through /proc, is refused and keeps what it held, and the fifo's
// reader (the program itself) is given no byte; so too where standard output
// or error holds the same file or fifo ("<f >>f", "<>fifo 1>&0"), whose
// name is no way in either. Each case in a child whose standard input is
// the fifo (opened for reading and writing, as "<>fifo" opens it) or the
// file.
TEST(NOutputFile, TheProgramsStandardInputIsNeverWrittenByAnyName) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string fifo = own + "/input.fifo", file = own + "/input.txt";
  ASSERT_TRUE(trov_test::MakeFifo(fifo));
  ASSERT_EQ(::symlink(fifo.c_str(), (own + "/to-fifo").c_str()), 0);
  ASSERT_EQ(::symlink(file.c_str(), (own + "/to-file").c_str()), 0);
  struct Case {
    const char* what;
    std::string path;  // "<pid>" is the child's process number
    bool fromFifo;     // else from the file
    EOutputTargets targets;
    int stream;        // standard output or error that holds the input too, or -1
  };
  const Case kCases[] = {
      {"a fifo named directly", fifo, true, OutputTargets_Any, -1},
      {"a fifo through a link", own + "/to-fifo", true, OutputTargets_Any, -1},
      {"a fifo through /proc", "/proc/<pid>/fd/0", true, OutputTargets_Any, -1},
      {"a plain file named directly", file, false, OutputTargets_Any, -1},
      {"a plain file through a link", own + "/to-file", false, OutputTargets_Any, -1},
      {"a plain file, for plain files only", file, false, OutputTargets_PlainFiles, -1},
      {"a plain file standard output appends to", file, false, OutputTargets_Any, 1},
      {"a plain file standard error appends to, as /dev/stderr", "/dev/stderr", false, OutputTargets_Any, 2},
      {"a fifo standard output holds", fifo, true, OutputTargets_Any, 1},
      {"a fifo standard output holds, as /dev/stdout", "/dev/stdout", true, OutputTargets_Any, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteText(file, "input");
    const std::string report = trov_test::ReportFromChild([&]() -> std::string {
      const int in = ::open(c.fromFifo ? fifo.c_str() : file.c_str(), c.fromFifo ? O_RDWR | O_NONBLOCK : O_RDONLY);
      if (in < 0 || ::dup2(in, 0) != 0) return "no input";
      if (c.stream >= 0 && ::dup2(c.fromFifo ? 0 : ::open(file.c_str(), O_WRONLY | O_APPEND), c.stream) != c.stream)
        return "no output";
      const std::string path = WithProcessNumbers(c.path);
      HeardLines heard;
      NOutputFile out(nullptr, c.targets);
      if (out.Open(path.c_str(), "Test file") && out.Write("new", 3) && out.Commit()) return "written";
      const std::string line = "Test file " + path + ": refused (it is the program's standard input); left as it was\n";
      std::string wrong = heard.Text() == line ? "" : "logged " + heard.Text();
      char byte;
      if (c.fromFifo && ::read(0, &byte, 1) > 0) wrong += "the program's input was given bytes\n";
      return wrong;
    });
    EXPECT_EQ(report, "");
    EXPECT_EQ(ReadText(file), "input");
    EXPECT_TRUE(trov_test::IsFifo(fifo));
    EXPECT_TRUE(trov_test::IsLink(own + "/to-fifo"));
    EXPECT_TRUE(trov_test::IsLink(own + "/to-file"));
  }
  EXPECT_TRUE(trov_test::WriteLeftovers(own).empty());
}

// A file the run reads is never written over, by whatever name the output
// gives it (spelt another way, through a link to its folder, a link to it,
// a second hard name, the descriptor that read it), whether it was read
// before the output was opened or after: refused with one line naming both,
// and it keeps what it held under every name. A file read while no run's
// inputs are kept, a character device read from, and another file are
// written as ever.
TEST(NOutputFile, AnOutputThatIsOneOfTheRunsInputsIsRefused) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string input = own + "/in.txt", other = own + "/other.txt";
  ASSERT_EQ(::symlink(".", (own + "/here").c_str()), 0);
  ASSERT_EQ(::symlink("in.txt", (own + "/to-in").c_str()), 0);
  enum Read { Before, After, Unkept };
  struct Case {
    const char* what;
    std::string path;  // "<fd>" is the descriptor that read the input
    Read read;
    std::string noted;  // the file read; the input when empty
    bool refused;
  };
  const Case kCases[] = {
      {"its own name", input, Before, "", true},
      {"spelt another way", own + "/./in.txt", Before, "", true},
      {"through a link to its folder", own + "/here/in.txt", Before, "", true},
      {"a link to it", own + "/to-in", Before, "", true},
      {"a second hard name", own + "/hard", Before, "", true},
      {"the descriptor that read it", "/dev/fd/<fd>", Before, "", true},
      {"read after the output was opened", input, After, "", true},
      {"read while no run's inputs are kept", input, Unkept, "", false},
      {"the null device, read from", "/dev/null", Before, "/dev/null", false},
      {"another file", other, Before, "", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteText(input, "input");
    std::remove((own + "/hard").c_str());
    ASSERT_EQ(::link(input.c_str(), (own + "/hard").c_str()), 0);
    const std::string noted = c.noted.empty() ? input : c.noted;
    const int read = ::open(noted.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(read, 0);
    std::string path = c.path;
    if (path.find("<fd>") != std::string::npos) path.replace(path.find("<fd>"), 4, std::to_string(read));
    HeardLines heard;
    bool written = false;
    if (c.read == Unkept) NRunInputs::Note(read, noted.c_str());
    {
      const NRunInputs inputs;
      if (c.read == Before) NRunInputs::Note(read, noted.c_str());
      NOutputFile out;
      if (out.Open(path.c_str(), "Test file") && out.Write("new", 3)) {
        if (c.read == After) NRunInputs::Note(read, noted.c_str());
        written = out.Commit();
      }
    }
    ::close(read);
    EXPECT_EQ(written, !c.refused);
    if (!c.refused) {
      EXPECT_EQ(heard.Text(), "");
      if (!trov_test::IsCharDevice(path)) {
        EXPECT_EQ(ReadText(path), "new");
      }
      continue;
    }
    EXPECT_EQ(heard.Text(), "Test file " + path + ": refused (it is the input \"" + input + "\"); left as it was\n");
    EXPECT_EQ(ReadText(input), "input");
    EXPECT_EQ(ReadText(own + "/hard"), "input");
    EXPECT_TRUE(trov_test::IsLink(own + "/to-in"));
    EXPECT_TRUE(trov_test::IsLink(own + "/here"));
    EXPECT_TRUE(trov_test::WriteLeftovers(own).empty());
  }
}

// Once standard error was found holding a file the run reads, every output
// of the program is refused with that reason, whatever its target: one
// opened before is refused at its commit, and one opened after (a file, a
// name in an open folder, standard output, the null device) when it opens;
// each target as it was. With standard error elsewhere all are written. In
// a child: the refusal is the program's for good.
TEST(NOutputFile, EveryOutputIsRefusedOnceStandardErrorHeldAnInput) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string input = own + "/in.txt", log = own + "/log.txt";
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "standard error holds the input" : "standard error elsewhere");
    WriteText(input, "input");
    WriteText(log, "");
    for (const char* name : {"before", "after", "at"}) WriteText(own + "/" + name, "old");
    WriteText(own + "/stdout", "");
    const std::string report = trov_test::ReportFromChild([&]() -> std::string {
      if (::dup2(::open((held ? input : log).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC), 2) != 2 ||
          ::dup2(::open((own + "/stdout").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC), 1) != 1)
        return "no streams";
      const NRunInputs inputs;
      std::string wrong;
      const auto expect = [&](const char* what, bool written, const NOutputFile& out) {
        if (written == held) wrong += std::string(what) + (written ? " written; " : " refused; ");
        if (held && out.Reason() != NOutputFile::kStandardErrorTaken)
          wrong += std::string(what) + " refused for \"" + out.Reason() + "\"; ";
      };
      NOutputFile before;
      const bool opened = before.Open((own + "/before").c_str()) && before.Write("new", 3);
      const int read = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
      NRunInputs::Note(read, input.c_str());
      ::close(read);
      if (!opened) return "not opened before";
      expect("an output opened before", before.Commit(), before);
      NOutputFile after;
      expect("a file", after.Open((own + "/after").c_str()) && after.Write("new", 3) && after.Commit(),
             after);
      const int folder = ::open(own.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      NOutputFile at;
      expect("a name in a folder", at.OpenAt(folder, "at", "at") && at.Write("new", 3) && at.Commit(), at);
      ::close(folder);
      NOutputFile stream;
      expect("standard output", stream.OpenStandardOutput() && stream.Write("new", 3) && stream.Commit(),
             stream);
      NOutputFile null;
      expect("the null device", null.Open("/dev/null") && null.Commit(), null);
      return wrong;
    });
    EXPECT_EQ(report, "");
    EXPECT_EQ(ReadText(input), "input");
    for (const char* name : {"before", "after", "at"})
      EXPECT_EQ(ReadText(own + "/" + name), held ? "old" : "new") << name;
    EXPECT_EQ(ReadText(own + "/stdout"), held ? "" : "new");
    EXPECT_TRUE(trov_test::WriteLeftovers(own).empty());
  }
}

// A name swapped, while the writer runs, between a fifo and a link to a
// pipe that is no output of the program's (its own standard input, or
// another program's pipe) is judged on the object the writer opened, not on
// a look at the name before: the pipe never receives a byte. The swaps run
// in a child; "another program" is the test itself, whose descriptor 61 is
// a pipe's writing end.
TEST(NOutputFile, ReplacingWriteRacingASwapIntoAPipeNeverWritesIt) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string path = own + "/out.wav", swap = own + "/swap";
  int others[2];
  ASSERT_EQ(::pipe2(others, O_NONBLOCK | O_CLOEXEC), 0);
  ASSERT_EQ(::dup2(others[1], 61), 61);
  struct Case {
    const char* what;
    std::string leadsTo;  // "<ppid>" is the test's process number
  };
  const Case kCases[] = {{"the program's standard input", "/proc/self/fd/0"},
                         {"another program's pipe", "/proc/<ppid>/fd/61"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string report = trov_test::ReportFromChild([&]() -> std::string {
      ::close(61);
      ::close(others[0]);
      ::close(others[1]);
      int ends[2];
      if (::pipe2(ends, O_NONBLOCK) != 0 || ::dup2(ends[0], 0) != 0) return "no pipe";
      ::close(ends[0]);
      ::close(ends[1]);
      const std::string leadsTo = WithProcessNumbers(c.leadsTo);
      std::atomic<bool> stop{false};
      std::thread swapper([&] {
        for (unsigned round = 0; !stop.load(); ++round) {
          const bool made = round % 2 ? trov_test::MakeFifo(swap) : ::symlink(leadsTo.c_str(), swap.c_str()) == 0;
          if (made) ::rename(swap.c_str(), path.c_str());
        }
      });
      for (int round = 0; round < 4000; ++round) WriteFileReplacing(path.c_str(), "x", 1, "Test file");
      stop = true;
      swapper.join();
      char bytes[4096];
      const ssize_t given = ::read(0, bytes, sizeof bytes);
      return given > 0 ? "the program's input was given " + std::to_string(given) + " bytes" : "";
    });
    EXPECT_EQ(report, "");
    char bytes[4096];
    const ssize_t given = ::read(others[0], bytes, sizeof bytes);
    EXPECT_LE(given, 0) << "another program's pipe was given " << given << " bytes";
    EXPECT_TRUE(trov_test::WriteLeftovers(own).empty());
    std::remove(path.c_str());
  }
  ::close(61);
  ::close(others[0]);
  ::close(others[1]);
}

// Names in /proc that are no output of the program's: another program's
// descriptor, by its name or through a link, is refused as such, and what it
// holds stays as it was; a missing name there that names no descriptor is
// missing, no file is made, and it is not said to be a descriptor; a name
// standing there is said to be in /proc, where nothing is made or replaced.
// Each case in a child; "another program" is the test itself, whose
// descriptor 60 holds a file the child has closed, and whose 69 is closed.
TEST(NOutputFile, NamesInProcThatAreNoOutputOfTheProgramsAreRefused) {
  const char* const kInProc = "it is in /proc, where no file can be made or replaced";
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string held = temp.root() + "/held";
  WriteText(held, "held");
  const int holding = ::open(held.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holding, 0);
  ASSERT_EQ(::dup2(holding, 60), 60);
  ::close(holding);
  ::close(69);
  struct Case {
    const char* what;
    std::string path;     // "<ppid>" is the test's process number
    std::string leadsTo;  // the link the child makes at path first
    const char* reason;
  };
  const Case kCases[] = {
      {"another program's descriptor", "/proc/<ppid>/fd/60", "", "it is another program's descriptor"},
      {"another program's, through a link", own + "/to-other", "/proc/<ppid>/fd/60",
       "it is another program's descriptor"},
      {"another program's that is not open", "/proc/<ppid>/fd/69", "", "it is another program's descriptor"},
      {"a missing name in the program's own folder", "/proc/self/no-such-name", "", "No such file or directory"},
      {"a file there", "/proc/self/environ", "", kInProc},
      {"a file the kernel lets write", "/proc/sys/kernel/hostname", "", kInProc},
      {"a link there to the program", "/proc/self/exe", "", kInProc},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string report = trov_test::ReportFromChild([&]() -> std::string {
      ::close(60);
      const std::string path = WithProcessNumbers(c.path);
      if (!c.leadsTo.empty() && ::symlink(WithProcessNumbers(c.leadsTo).c_str(), path.c_str()) != 0) return "no link";
      HeardLines heard;
      NOutputFile out;
      if (out.Open(path.c_str(), "Test file") && out.Write("new", 3) && out.Commit()) return "written";
      const std::string line = "Test file " + path + ": refused (" + c.reason + "); left as it was\n";
      return heard.Text() == line ? "" : "logged " + heard.Text();
    });
    EXPECT_EQ(report, "");
    if (!c.leadsTo.empty()) {
      EXPECT_TRUE(trov_test::IsLink(c.path));
      std::remove(c.path.c_str());
    }
    EXPECT_EQ(ReadText(held), "held");
  }
  ::close(60);
  EXPECT_TRUE(trov_test::WriteLeftovers(own).empty());
}

// /dev/stdin and /dev/stdout are the machine's links: standard output
// closed (the writer's own folder then takes its number), standard input
// closed or a file, neither is replaced. Each case in a child with a /dev of
// its own, so that a writer at fault cannot reach the machine's.
TEST(NOutputFile, TheSystemsStandardStreamLinksAreNeverReplaced) {
  TempUserFolder temp;
  const std::string input = temp.root() + "/input";
  WriteText(input, "input");
  struct Case {
    const char* path;
    int closed;         // a standard descriptor closed first, or -1
    bool inputIsFile;
    const char* reason;
  };
  const Case kCases[] = {
      {"/dev/stdout", 1, false, "it is the program's standard output, which is closed"},
      {"/dev/stdin", -1, true, "it is the program's standard input"},
      {"/dev/stdin", 0, false, "it is the program's standard input"},
      {"/dev/stderr", 2, false, "it is the program's standard error, which is closed"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.path) + " closed " + std::to_string(c.closed));
    const std::string report = trov_test::ReportFromChild([&]() -> std::string {
      if (!trov_test::EnterOwnDev()) return "no /dev of its own";
      if (c.inputIsFile && ::dup2(::open(input.c_str(), O_RDONLY), 0) < 0) return "no input";
      if (c.closed >= 0) ::close(c.closed);
      NOutputFile out;
      const bool written = out.Open(c.path, "Test file") && out.Write("new", 3) && out.Commit();
      std::string wrong;
      if (written) wrong += "written\n";
      else if (out.Reason() != c.reason) wrong += "refused for " + out.Reason() + "\n";
      char link[64] = {};
      if (::readlink(c.path, link, sizeof link - 1) <= 0) wrong += "no longer a link\n";
      return wrong;
    });
    if (report == "no /dev of its own") GTEST_SKIP() << "no private mount namespace can be made here";
    EXPECT_EQ(report, "");
  }
}

// A name may hold any byte but '/' and NUL: a refusal names it with the bytes
// a terminal would obey escaped, from the writer and from the rename alike.
TEST(NOutputFile, ARefusalNamesTheFileEscaped) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string path = own + "/red\x1b[31m";
  const std::string shown = own + "/red\\x1B[31m";
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  {
    trov_test::LoggedOutput log;
    EXPECT_FALSE(WriteFileReplacing(path.c_str(), "x", 1, "Test file"));
    EXPECT_EQ(log.Lines(("Test file " + shown + ": refused (it is a folder)").c_str()), 1) << log.Text();
    EXPECT_EQ(log.Text().find('\x1b'), std::string::npos);
  }
  {
    const std::string from = own + "/whole.part";
    WriteText(from, "whole");
    trov_test::LoggedOutput log;
    EXPECT_FALSE(RenameReplacing(from.c_str(), path.c_str(), "Test file"));
    EXPECT_EQ(log.Lines(("Test file " + shown + ": refused (it is a folder)").c_str()), 1) << log.Text();
    EXPECT_EQ(log.Text().find('\x1b'), std::string::npos);
  }
}

// A link at the target is replaced by the new file whatever it leads to,
// through /proc or not; nothing is written through it. Run in a child
// working in the temporary root, so that /proc/self/cwd leads there.
TEST(NOutputFile, ReplacingWriteReplacesALinkAndNeverWritesThroughIt) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string victim = temp.root() + "/victim";
  WriteText(victim, "not yours");
  ASSERT_TRUE(std::filesystem::create_directory(temp.root() + "/elsewhere"));
  struct Case {
    const char* name;
    std::string leadsTo;
  };
  const Case kCases[] = {
      {"to-file", victim},
      {"dangling", temp.root() + "/missing"},
      {"through-cwd", "/proc/self/cwd/victim"},
      {"through-root", "/proc/self/root" + victim},
      {"through-a-link", own + "/to-file-again"},
      {"to-a-folder", temp.root() + "/elsewhere"},
  };
  ASSERT_EQ(::symlink(victim.c_str(), (own + "/to-file-again").c_str()), 0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = own + "/" + c.name;
    ASSERT_EQ(::symlink(c.leadsTo.c_str(), path.c_str()), 0);
    EXPECT_EQ(trov_test::RunInChild([&] { (void)::chdir(temp.root().c_str()); },
                                    [&] { return WriteFileReplacing(path.c_str(), "new", 3, "Test file") ? 0 : 1; }),
              0);
    EXPECT_FALSE(trov_test::IsLink(path));
    EXPECT_EQ(ReadText(path), "new");
  }
  EXPECT_EQ(ReadText(victim), "not yours");
  EXPECT_FALSE(Exists(temp.root() + "/missing"));
  EXPECT_TRUE(FolderNames(temp.root() + "/elsewhere").empty());
}

// Where only plain files go, a link is a name to replace only when it ends
// at a plain file or at nothing: the new file takes the link's name, and
// nothing is written or made where it pointed. A link to a folder, or to a
// link to one, is refused and stays, the folder as it was.
TEST(NOutputFile, PlainFilesReplaceOnlyALinkEndingAtAFileOrAtNothing) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string victim = temp.root() + "/victim", elsewhere = temp.root() + "/elsewhere";
  WriteText(victim, "not yours");
  ASSERT_TRUE(std::filesystem::create_directory(elsewhere));
  ASSERT_EQ(::symlink(elsewhere.c_str(), (own + "/folder-link").c_str()), 0);
  struct Case {
    const char* name;
    std::string leadsTo;
    const char* refusal;  // null: replaced
  };
  const Case kCases[] = {
      {"to-file", victim, nullptr},
      {"dangling", temp.root() + "/missing", nullptr},
      {"to-folder", elsewhere, "it is a folder"},
      {"to-a-link-to-a-folder", own + "/folder-link", "it is a folder"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = own + "/" + c.name;
    ASSERT_EQ(::symlink(c.leadsTo.c_str(), path.c_str()), 0);
    trov_test::LoggedOutput log;
    EXPECT_EQ(WriteFileReplacing(path.c_str(), "new", 3, "Test file", nullptr, OutputTargets_PlainFiles),
              c.refusal == nullptr);
    if (c.refusal) {
      EXPECT_TRUE(trov_test::IsLink(path));
      EXPECT_EQ(log.Lines(("Test file " + path + ": refused (" + c.refusal + "); left as it was").c_str()), 1)
          << log.Text();
    } else {
      EXPECT_FALSE(trov_test::IsLink(path));
      EXPECT_EQ(ReadText(path), "new");
    }
  }
  EXPECT_EQ(ReadText(victim), "not yours");
  EXPECT_FALSE(Exists(temp.root() + "/missing"));
  EXPECT_TRUE(FolderNames(elsewhere).empty());
  EXPECT_TRUE(trov_test::WriteLeftovers(own).empty());
}

// A link swapped between one to a device and one to a file while the writer
// runs is judged as what the writer opened: the device is written into, the
// link to the file replaced, and the file never written through.
TEST(NOutputFile, ReplacingWriteRacingALinkSwapNeverWritesThroughIt) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string victim = temp.root() + "/victim";
  WriteText(victim, "not yours");
  const std::string path = own + "/out.ndd";
  const std::string swap = own + "/swap";
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    for (unsigned round = 0; !stop.load(); ++round) {
      if (::symlink(round % 2 ? victim.c_str() : "/dev/null", swap.c_str()) == 0) ::rename(swap.c_str(), path.c_str());
    }
  });
  for (int round = 0; round < 300; ++round) WriteFileReplacing(path.c_str(), "new", 3, "Test file");
  stop = true;
  swapper.join();
  EXPECT_EQ(ReadText(victim), "not yours");
  EXPECT_TRUE(trov_test::IsCharDevice("/dev/null"));
  EXPECT_TRUE(trov_test::WriteLeftovers(own).empty());
}

// The program's own standard output or error, however it is named, is
// written into the descriptor as it stands, after what the program printed
// there: a file opened for appending keeps what it held and grows, one
// opened at a position is written there, and nothing is truncated or
// replaced. Each case in a child whose fd 1 or 2 is the file.
TEST(NOutputFile, StandardStreamsAreWrittenWhereTheyStand) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string file = own + "/log";
  struct Case {
    std::string name;  // "<pid>" stands for the child's own process number
    int stream;
    bool appending;  // else opened at byte 4
    const char* after;
  };
  const Case kCases[] = {
      {"/dev/stdout", 1, true, "0123456789<abcd"},
      {"/dev/stdout", 1, false, "0123<abcd9"},
      {"/dev/fd/1", 1, true, "0123456789<abcd"},
      {"/proc/self/fd/1", 1, false, "0123<abcd9"},
      {"/proc/<pid>/fd/1", 1, true, "0123456789<abcd"},
      {"/dev/stderr", 2, true, "0123456789<abcd"},
      {"/proc/self/fd/2", 2, false, "0123<abcd9"},
      {file, 1, true, "0123456789<abcd"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name + (c.appending ? " appending" : " at byte 4"));
    WriteText(file, "0123456789");
    EXPECT_EQ(trov_test::RunInChild(
                  [&] {
                    const int fd = ::open(file.c_str(), O_WRONLY | (c.appending ? O_APPEND : 0));
                    if (fd < 0 || ::lseek(fd, 4, SEEK_SET) != 4 || ::dup2(fd, c.stream) < 0) ::_exit(3);
                  },
                  [&] {
                    std::string name = c.name;
                    if (name.find("<pid>") != std::string::npos)
                      name.replace(name.find("<pid>"), 5, std::to_string(::getpid()));
                    // What was printed before comes first, though stdio still
                    // holds it; the second output goes on where the first
                    // left the stream.
                    std::fputs("<", c.stream == 1 ? stdout : stderr);
                    return WriteFileReplacing(name.c_str(), "ab", 2, "Test file") &&
                                   WriteFileReplacing(name.c_str(), "cd", 2, "Test file")
                               ? 0
                               : 1;
                  }),
              0);
    EXPECT_EQ(ReadText(file), c.after);
    EXPECT_FALSE(trov_test::IsLink(file));
  }
  EXPECT_EQ(FolderNames(own), std::vector<std::string>{"log"});
}

// A name is standard output or error itself where it leads into that
// descriptor (/dev/stdout, /dev/fd/2, /proc/self/fd/1, a link to one), as
// the writer writes it into the stream and NRunInputs::WritingAt passes it
// over; the file the streams hold, named by its own name, is no such name,
// nor is another descriptor's, a device's or a missing one. With standard
// output and error on one file (">f 2>&1"), each name is the stream it
// leads into.
TEST(NOutputFile, AStandardStreamIsNamedOnlyAsItself) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string file = own + "/log", toError = own + "/to-stderr";
  WriteText(file, "");
  ASSERT_EQ(::symlink("/dev/stderr", toError.c_str()), 0);
  const std::string report = trov_test::ReportFromChild([&]() -> std::string {
    if (::dup2(::open(file.c_str(), O_WRONLY), 1) != 1 || ::dup2(1, 2) != 2) return "no streams";
    const std::pair<std::string, int> kNames[] = {{"/dev/stdout", 1},
                                                  {"/dev/fd/1", 1},
                                                  {"/proc/self/fd/1", 1},
                                                  {"/proc/" + std::to_string(::getpid()) + "/fd/1", 1},
                                                  {"/dev/stderr", 2},
                                                  {"/dev/fd/2", 2},
                                                  {"/proc/self/fd/2", 2},
                                                  {toError, 2},
                                                  {file, -1},
                                                  {"/dev/stdin", -1},
                                                  {"/dev/null", -1},
                                                  {own + "/missing", -1},
                                                  {"-", -1}};
    std::string wrong;
    for (const auto& [name, stream] : kNames)
      if (StandardStreamNamed(name.c_str()) != stream)
        wrong += name + ": " + std::to_string(StandardStreamNamed(name.c_str())) + "\n";
    return wrong;
  });
  EXPECT_EQ(report, "");
  EXPECT_EQ(ReadText(file), "");
}

// An output bound for a device is staged in TMPDIR (else /tmp); when no file
// can be made there, the reason names that folder, not the device.
TEST(NOutputFile, DeviceOutputIsStagedInTheTemporaryFolder) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string missing = temp.root() + "/no/such/folder";
  struct Case {
    const char* tmpdir;  // null: unset
    std::string stagedIn;
    std::string reason;  // empty: written
  };
  const Case kCases[] = {
      {own.c_str(), own, ""},
      {nullptr, "/tmp", ""},
      {"", "/tmp", ""},
      {missing.c_str(), "", "making a file to stage the output in " + missing + " failed (No such file or directory)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tmpdir ? c.tmpdir : "(unset)");
    trov_test::LoggedOutput log;  // made before TMPDIR changes: it makes a folder there
    trov_test::ScopedEnv tmpdir("TMPDIR", c.tmpdir);
    NOutputFile out;
    const bool opened = out.Open("/dev/null", "Test file");
    EXPECT_EQ(opened, c.reason.empty());
    if (opened) {
      char staged[4096] = {};
      ASSERT_GT(::readlink(("/proc/self/fd/" + std::to_string(out.Descriptor())).c_str(), staged, sizeof staged - 1), 0);
      EXPECT_EQ(std::string(staged).rfind(c.stagedIn + "/", 0), 0u) << staged;
      EXPECT_TRUE(out.Write("bytes", 5) && out.Commit());
    } else {
      EXPECT_EQ(out.Reason(), c.reason);
      EXPECT_EQ(log.Lines(("Test file /dev/null: " + c.reason + "; left as it was").c_str()), 1) << log.Text();
    }
  }
  EXPECT_TRUE(trov_test::IsCharDevice("/dev/null"));
}

// A new file is made as fopen makes one; a replaced one keeps its rights.
TEST(NOutputFile, ReplacingWriteKeepsTheRightsOfTheFileItReplaces) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const mode_t mask = ::umask(027);
  const std::string fresh = own + "/fresh";
  const std::string kept = own + "/kept";
  WriteText(kept, "old");
  ASSERT_EQ(::chmod(kept.c_str(), 0604), 0);
  EXPECT_TRUE(WriteFileReplacing(fresh.c_str(), "new", 3, "Test file"));
  EXPECT_TRUE(WriteFileReplacing(kept.c_str(), "new", 3, "Test file"));
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat(kept.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(ReadText(kept), "new");
}

// Run as the user who owns the file, not as root: a file its owner made
// read-only is refused as opening it for writing would be; a writable file
// in a folder that user may not write is refused for the folder, by name.
// Either stays whole. The writer works in the temporary root, so that no
// folder above it (TMPDIR's) need be open to that user.
TEST(NOutputFile, ReplacingWriteLeavesWhatTheUserMayNotReplace) {
  TempUserFolder temp;
  for (const trov_test::PlaceNobodyMayNotReplace& c : trov_test::PlacesNobodyMayNotReplace(temp.root())) {
    SCOPED_TRACE(c.reason);
    WriteText(c.folder + "/locked.ini", "keep me");
    ASSERT_EQ(::chmod((c.folder + "/locked.ini").c_str(), c.mode), 0);
    trov_test::GiveToNobody(c.folder + "/locked.ini");
    const std::string path = c.name + "/locked.ini";
    EXPECT_EQ(trov_test::RunInChild([&] { trov_test::BecomeNobodyIn(temp.root()); },
                                    [&] {
                                      HeardLines heard;
                                      NOutputFile out;
                                      const bool written =
                                          out.Open(path.c_str(), "Test file") && out.Write("new", 3) && out.Commit();
                                      const std::string line =
                                          "Test file " + path + ": refused (" + c.reason + "); left as it was\n";
                                      return written ? 1 : out.Reason() != c.reason ? 2 : heard.Text() != line ? 3 : 0;
                                    }),
              0);
    EXPECT_EQ(ReadText(c.folder + "/locked.ini"), "keep me");
    EXPECT_EQ(FolderNames(c.folder), std::vector<std::string>{"locked.ini"});
  }
}

TEST(NOutputFile, ReplacingWriteTakesTheLongestLegalName) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string path = own + "/" + std::string(251, 'n') + ".ndd";
  ASSERT_EQ(path.size() - own.size() - 1, 255u);
  WriteText(path, "old");
  EXPECT_TRUE(WriteFileReplacing(path.c_str(), "new", 3, "Test file"));
  EXPECT_EQ(ReadText(path), "new");
  EXPECT_EQ(FolderNames(own).size(), 1u);
}

// Outputs that belong together land all or none, whether the file system
// keeps a previous file under a hard link or has none (link answers EPERM,
// as on vfat): a rename that fails puts back what the renames before it
// replaced, and leaves no second name. A keeping step that fails for
// another reason fails the commit and says what failed. Each case in a
// child, where link can be refused.
TEST(NOutputFile, OutputsCommittedTogetherLandAllOrNone) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string a = own + "/a.uv", b = own + "/b.uv", c = own + "/c.dds";
  const SafeWriteHook failing = [](ESafeWriteStep step, size_t) { return step != SafeWriteStep_Rename; };
  struct Case {
    const char* what;
    int linkError;  // 0: hard links work
    int failingRename;  // the output whose rename fails, or -1
    bool previousB;     // b.uv stands there before
    bool lands;
    const char* reason;  // of the first output, when it does not land
  };
  const Case kCases[] = {
      {"hard links, every rename succeeds", 0, -1, false, true, ""},
      {"hard links, the last rename fails", 0, 2, false, false, ""},
      {"no hard links, every rename succeeds", EPERM, -1, false, true, ""},
      {"no hard links, the last rename fails", EPERM, 2, false, false, ""},
      // b's previous file was set aside just before its own rename failed.
      {"no hard links, the middle rename fails", EPERM, 1, true, false, ""},
      {"link fails otherwise", EIO, -1, false, false, "keeping the previous file failed (Input/output error)"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.what);
    std::filesystem::remove_all(own);
    std::filesystem::create_directory(own);
    WriteText(a, "old a");
    if (k.previousB) WriteText(b, "old b");
    WriteText(c, "old c");
    const int status = trov_test::RunInChild(nullptr, [&] {
      if (k.linkError && !trov_test::RefuseHardLinks(k.linkError)) return 9;
      NOutputFile first, second(k.failingRename == 1 ? failing : nullptr), third(k.failingRename == 2 ? failing : nullptr);
      if (!first.Open(a.c_str(), "Test file") || !first.Write("new a", 5) || !second.Open(b.c_str(), "Test file") ||
          !second.Write("new b", 5) || !third.Open(c.c_str(), "Test file") || !third.Write("new c", 5))
        return 2;
      NOutputFile* all[] = {&first, &second, &third};
      if (NOutputFile::CommitTogether(all, 3) != k.lands) return 3;
      return first.Reason() == k.reason ? 0 : 4;
    });
    if (status == 9) GTEST_SKIP() << "hard links cannot be refused here";
    EXPECT_EQ(status, 0);
    if (k.lands) {
      EXPECT_EQ(ReadText(a), "new a");
      EXPECT_EQ(ReadText(b), "new b");
      EXPECT_EQ(ReadText(c), "new c");
      EXPECT_EQ(FolderNames(own), (std::vector<std::string>{"a.uv", "b.uv", "c.dds"}));
    } else {
      EXPECT_EQ(ReadText(a), "old a");
      if (k.previousB) {
        EXPECT_EQ(ReadText(b), "old b");
      } else {
        EXPECT_FALSE(Exists(b));
      }
      EXPECT_EQ(ReadText(c), "old c");
      EXPECT_EQ(FolderNames(own), k.previousB ? (std::vector<std::string>{"a.uv", "b.uv", "c.dds"})
                                              : (std::vector<std::string>{"a.uv", "c.dds"}));
    }
  }
}

// Outputs committed together that name one file, by whatever spelling or
// link, are refused before anything is written: the first names the second,
// and the file that stood there stays whole, with every name it had. Names
// of two files land as ever, and so do two of the null device.
TEST(NOutputFile, OutputsCommittedTogetherThatNameOneFileAreRefused) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  // The ways the tools' tests name one file twice, and the writer's own:
  // a spelling through the folder's parent, one device twice, two files.
  const trov_test::OneFileNamedTwice places(own, "o.ndd", "to", "hard");
  ASSERT_FALSE(places.Cases().empty());
  struct Case {
    trov_test::OneFileNamedTwice::Case names;
    bool refused;
  };
  std::vector<Case> cases;
  for (const auto& c : places.Cases()) cases.push_back({c, true});
  cases.push_back({{"one name through its folder's parent", places.file, own + "/../own/o.ndd", false}, true});
  // A device that keeps nothing loses nothing, however often it is named.
  ASSERT_EQ(::symlink("/dev/null", (own + "/null").c_str()), 0);
  cases.push_back({{"the null device twice", "/dev/null", "/dev/null", false}, false});
  cases.push_back({{"the null device and a link to it", "/dev/null", own + "/null", false}, false});
  cases.push_back({{"two files", places.file, own + "/o.d", true}, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.what);
    std::remove((own + "/o.d").c_str());
    ASSERT_TRUE(places.SetUp(c.names, "previous"));
    const std::vector<std::string> before = FolderNames(own);
    HeardLines heard;
    {
      NOutputFile first, second;
      ASSERT_TRUE(first.Open(c.names.first.c_str(), "Test file") && first.Write("first", 5));
      ASSERT_TRUE(second.Open(c.names.second.c_str(), "Test file") && second.Write("second", 6));
      NOutputFile* all[] = {&first, &second};
      EXPECT_EQ(NOutputFile::CommitTogether(all, 2), !c.refused);
      if (c.refused) {
        const std::string reason = "it is the same file as the output \"" + c.names.second + "\"";
        EXPECT_EQ(first.Reason(), reason);
        EXPECT_EQ(heard.Text(), "Test file " + c.names.first + ": refused (" + reason + "); left as it was\n");
      }
    }
    if (!c.refused) {
      if (!trov_test::IsCharDevice(c.names.first)) {
        EXPECT_EQ(ReadText(c.names.first), "first");
        EXPECT_EQ(ReadText(c.names.second), "second");
      }
      continue;
    }
    EXPECT_EQ(FolderNames(own), before);
    if (c.names.standing) {
      EXPECT_EQ(ReadText(places.file), "previous");
      EXPECT_EQ(ReadText(places.hard), "previous");
    }
    EXPECT_TRUE(trov_test::IsLink(places.link));
  }
  EXPECT_TRUE(trov_test::IsCharDevice("/dev/null"));
  EXPECT_TRUE(trov_test::IsLink(own + "/null"));
}

// Where a rename hook makes a folder, with a file in it, when it is asked.
std::string gOccupied;
bool OccupyAtRename(ESafeWriteStep step, size_t) {
  if (step != SafeWriteStep_Rename) return true;
  ::mkdir(gOccupied.c_str(), 0755);
  trov_test::WriteFileText(gOccupied + "/in", "in");
  return false;
}

// Two outputs, "new a" at a and "new c" at c, each with its hook, committed
// together: the lines logged meanwhile, or what went otherwise.
std::string CommitTwoHearingLines(const std::string& a, SafeWriteHook aHook, const std::string& c,
                                  SafeWriteHook cHook) {
  HeardLines heard;
  NOutputFile first(aHook), second(cHook);
  if (!first.Open(a.c_str(), "Test file") || !first.Write("new a", 5) || !second.Open(c.c_str(), "Test file") ||
      !second.Write("new c", 5))
    return "not opened";
  NOutputFile* all[] = {&first, &second};
  if (NOutputFile::CommitTogether(all, 2)) return "committed";
  return heard.Text();
}

// Where the file system has no hard links and a previous file set aside
// cannot be put back (a folder took its name meanwhile), the one line
// logged says where it is kept, the whole path escaped; it stays there.
TEST(NOutputFile, APreviousFileThatCannotBePutBackIsNamedWhereItIsKept) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp) + "/red\x1b[31m";
  const std::string shown = OwnFolder(temp) + "/red\\x1B[31m";
  ASSERT_EQ(::mkdir(own.c_str(), 0755), 0);
  gOccupied = own + "/a.uv";
  const std::string c = own + "/c.dds";
  WriteText(gOccupied, "old a");
  WriteText(c, "old c");
  const std::string report = trov_test::ReportFromChild([&]() -> std::string {
    if (!trov_test::RefuseHardLinks(EPERM)) return "skip";
    // At a's rename its previous file is aside: a folder takes the name.
    return CommitTwoHearingLines(gOccupied, &OccupyAtRename, c, nullptr);
  });
  if (report == "skip") GTEST_SKIP() << "hard links cannot be refused here";
  std::vector<std::string> kept;
  for (const std::string& name : FolderNames(own))
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".kept") == 0) kept.push_back(name);
  ASSERT_EQ(kept.size(), 1u) << report;
  EXPECT_EQ(ReadText(own + "/" + kept[0]), "old a");
  const std::string line = "Test file " + shown + "/a.uv: the previous file could not be put back (Is a directory); "
                           "it is kept as " + shown + "/" + kept[0] + "\n";
  EXPECT_NE(report.find(line), std::string::npos) << report;
  EXPECT_EQ(report.find('\x1b'), std::string::npos);
  EXPECT_EQ(ReadText(c), "old c");
}

// A previous file kept by a hard link while outputs commit together, when
// it cannot go back (a's new file cannot leave a's name: a folder took the
// temporary name it would go back to), is named where it is kept, a name
// the clearing of leftovers never takes.
TEST(NOutputFile, APreviousFileKeptByAHardLinkIsNeverTakenForALeftover) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  gOccupied = own + "/first-temporary";
  const std::string a = own + "/a.uv", c = own + "/c.dds";
  WriteText(a, "old a");
  WriteText(c, "old c");
  const std::string report = trov_test::ReportFromChild([&]() -> std::string {
    NOutputFile::TemporaryNameHook = [](int attempt) -> const char* {
      static int files = 0;
      return attempt == 0 && files++ == 0 ? "first-temporary" : nullptr;
    };
    // At c's rename a's new file stands at a's name: a folder takes a's
    // temporary name, where it would go back.
    return CommitTwoHearingLines(a, nullptr, c, &OccupyAtRename);
  });
  EXPECT_TRUE(RemoveReplacingWriteLeftovers(own.c_str()).empty());
  std::vector<std::string> kept;
  for (const std::string& name : FolderNames(own))
    if (name.rfind(".trov-", 0) == 0) kept.push_back(name);
  ASSERT_EQ(kept.size(), 1u) << report;
  EXPECT_EQ(kept[0].size(), 23u);
  EXPECT_EQ(kept[0].substr(18), ".kept");
  EXPECT_EQ(ReadText(own + "/" + kept[0]), "old a");
  EXPECT_NE(report.find("Test file " + a + ": the new file could not be taken back (Is a directory); "
                        "the previous one is kept as " + own + "/" + kept[0] + "\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(ReadText(c), "old c");
}

// A whole file put in a name's place replaces a file or a link there, never
// what a link leads to, and leaves a folder, fifo or device standing, and a
// link into the program's own descriptors, with one line logged and the
// file still under its own name.
TEST(NOutputFile, ARenameReplacesOnlyAFileOrALink) {
  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string victim = temp.root() + "/victim";
  WriteText(victim, "not yours");
  WriteText(own + "/file", "old");
  ASSERT_EQ(::symlink(victim.c_str(), (own + "/link").c_str()), 0);
  ASSERT_EQ(::mkdir((own + "/folder").c_str(), 0755), 0);
  ASSERT_TRUE(trov_test::MakeFifo(own + "/fifo"));
  const bool madeDevice = trov_test::MakeNullDevice(own + "/null");
  const int held = ::open(victim.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::symlink(("/dev/fd/" + std::to_string(held)).c_str(), (own + "/descriptor").c_str()), 0);
  struct Case {
    const char* name;
    const char* refusal;  // null: replaced
  };
  const Case kCases[] = {{"missing", nullptr},
                         {"file", nullptr},
                         {"link", nullptr},
                         {"folder", "it is a folder"},
                         {"fifo", "it is a fifo, not a plain file"},
                         {"null", "it is a character device, not a plain file"},
                         {"descriptor", "it leads into the program's own descriptors"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "null" && !madeDevice) continue;  // no right to make a device node here
    const std::string from = own + "/whole.part", to = own + "/" + c.name;
    WriteText(from, "whole");
    trov_test::LoggedOutput log;
    EXPECT_EQ(RenameReplacing(from.c_str(), to.c_str(), "Test file"), c.refusal == nullptr);
    if (!c.refusal) {
      EXPECT_FALSE(trov_test::IsLink(to));
      EXPECT_EQ(ReadText(to), "whole");
      EXPECT_FALSE(Exists(from));
    } else {
      EXPECT_EQ(ReadText(from), "whole");
      EXPECT_EQ(log.Lines(("Test file " + to + ": refused (" + c.refusal + ")").c_str()), 1) << log.Text();
    }
  }
  EXPECT_EQ(ReadText(victim), "not yours");
  EXPECT_TRUE(IsFolder(own + "/folder"));
  EXPECT_TRUE(trov_test::IsFifo(own + "/fifo"));
  if (madeDevice) {
    EXPECT_TRUE(trov_test::IsCharDevice(own + "/null"));
  }
  EXPECT_TRUE(trov_test::IsLink(own + "/descriptor"));
  ::close(held);
}

// What a writer killed before its rename left, on a file system that keeps
// no unnamed files, is known by its name alone and removed; nothing else
// is, whatever its name.
TEST(NOutputFile, LeftoversOfAKilledWriteAndOnlyThoseAreRemoved) {
  struct Case {
    const char* name;
    bool leftover;
  };
  const Case kCases[] = {{".trov-abcdefgh2345.tmp", true}, {".trov-abcdefgh234.tmp", false},
                         {".trov-abcdefgh2345.tmpx", false}, {".trov-ABCDEFGH2345.tmp", false},
                         {".trov-abcdefgh2341.tmp", false}, {".trov-abcdefgh2345.kept", false},
                         {"packages.nsd.tmp", false}, {"", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsReplacingWriteTemporary(c.name), c.leftover);
  }

  TempUserFolder temp;
  const std::string own = OwnFolder(temp);
  const std::string path = own + "/packages.nsd";
  const int ended = trov_test::RunInChild(nullptr, [&] {
    if (!trov_test::RefuseUnnamedFiles()) return 125;
    NOutputFile out;
    if (!out.Open(path.c_str(), "Test file") || !out.Write("half", 4)) return 1;
    ::_exit(0);  // killed before the rename
  });
  if (ended == 125) GTEST_SKIP() << "no system call filter here";
  EXPECT_EQ(ended, 0);
  const std::vector<std::string> left = trov_test::WriteLeftovers(own);
  ASSERT_EQ(left.size(), 1u);
  // Shaped like it but not a plain file of this user's own: kept.
  ASSERT_EQ(::symlink(path.c_str(), (own + "/.trov-aaaaaaaaaaaa.tmp").c_str()), 0);
  ASSERT_EQ(::mkdir((own + "/.trov-bbbbbbbbbbbb.tmp").c_str(), 0755), 0);
  WriteText(own + "/packages.nsd.tmp", "mine");
  EXPECT_EQ(RemoveReplacingWriteLeftovers(own.c_str()), std::vector<std::string>{own + "/" + left[0]});
  EXPECT_EQ(FolderNames(own), (std::vector<std::string>{".trov-aaaaaaaaaaaa.tmp", ".trov-bbbbbbbbbbbb.tmp",
                                                        "packages.nsd.tmp"}));
}

// A tool interrupted while it writes ends by that signal and leaves beside
// its outputs only what stood there, each output as it was or whole and new:
// before the commit nothing of the new files has a name (not even for
// SIGKILL), or where the file system keeps no unnamed files the named
// temporary files are removed; during the renames the signal waits until
// every output is in place. One the program was started with ignored stays
// ignored.
TEST(NOutputFile, AnInterruptedToolLeavesEachOutputAsItWasOrWholeAndNew) {
  struct Case {
    const char* what;
    int signal;
    ESafeWriteStep step;
    bool namedTemporaries;  // a file system without unnamed files
    size_t outputs;         // committed together
    bool ignored = false;   // the signal ignored from the start
  };
  const Case kCases[] = {
      {"SIGINT mid-write", SIGINT, SafeWriteStep_Write, false, 1},
      {"SIGTERM before the sync", SIGTERM, SafeWriteStep_Sync, false, 1},
      {"SIGHUP mid-write of two", SIGHUP, SafeWriteStep_Write, false, 2},
      {"SIGKILL mid-write", SIGKILL, SafeWriteStep_Write, false, 1},
      {"SIGKILL before the sync of two", SIGKILL, SafeWriteStep_Sync, false, 2},
      {"SIGINT at the rename", SIGINT, SafeWriteStep_Rename, false, 1},
      {"SIGTERM at the first rename of two", SIGTERM, SafeWriteStep_Rename, false, 2},
      {"SIGINT mid-write, named", SIGINT, SafeWriteStep_Write, true, 1},
      {"SIGHUP before the sync of two, named", SIGHUP, SafeWriteStep_Sync, true, 2},
      {"SIGTERM at the first rename of two, named", SIGTERM, SafeWriteStep_Rename, true, 2},
      {"SIGHUP ignored mid-write", SIGHUP, SafeWriteStep_Write, false, 1, true},
  };
  const char* const kNames[] = {"a.ini", "b.ini"};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempUserFolder temp;
    const std::string own = OwnFolder(temp);
    for (const char* name : kNames) WriteText(own + "/" + name, std::string("previous ") + name);
    const trov_test::ToolRun run = trov_test::RunForked(
        [&] {
          if (c.namedTemporaries && !trov_test::RefuseUnnamedFiles()) return 125;
          if (c.ignored) ::signal(c.signal, SIG_IGN);
          EndOutputsCleanlyOnInterrupt();
          trov_test::RaiseAtWriteStep(c.signal, c.step);
          NOutputFile first, second;
          NOutputFile* outputs[] = {&first, &second};
          for (size_t i = 0; i < c.outputs; ++i) {
            const std::string path = own + "/" + kNames[i];
            if (!outputs[i]->Open(path.c_str(), "Test file") || !outputs[i]->Write("new contents", 12))
              return 1;
          }
          return NOutputFile::CommitTogether(outputs, c.outputs) ? 0 : 1;
        },
        nullptr);
    if (run.status == 125) {
      ADD_FAILURE() << "no system call filter here";
      continue;
    }
    const bool renamed = c.step == SafeWriteStep_Rename || c.ignored;
    if (c.ignored) {
      EXPECT_EQ(run.status, 0) << run.err;
    } else {
      EXPECT_EQ(run.signal, c.signal) << run.err;
    }
    EXPECT_EQ(FolderNames(own), (std::vector<std::string>{"a.ini", "b.ini"}));
    for (size_t i = 0; i < 2; ++i)
      EXPECT_EQ(ReadText(own + "/" + kNames[i]),
                renamed && i < c.outputs ? "new contents" : std::string("previous ") + kNames[i]);
  }
}

// A signal that comes the instant a file of the writer's takes a name (the
// new file's temporary name, linked or made so; the previous file's kept
// name, linked or renamed aside), before the writer has noted it for
// removal, waits until it is noted: the program, two outputs committed
// together, still ends by that signal and leaves only the outputs, both as
// they were; or, once the renames began, both whole and new. On every file
// system: with unnamed files, without them, without hard links, and
// without either.
TEST(NOutputFile, ASignalAsAFileTakesANameLeavesNoNameBehind) {
  enum Lacks { Nothing, UnnamedFiles, HardLinks, Both };
  struct Case {
    const char* what;
    Lacks lacks;
    trov_test::CallStop stop;
    bool renaming;  // the stop falls among the commit's renames
  };
  const Case kCases[] = {
      {"the first temporary name linked", Nothing, {"link", ".tmp", 1}, false},
      {"the second temporary name linked", Nothing, {"link", ".tmp", 2}, false},
      {"the kept name linked", Nothing, {"link", ".kept", 1}, false},
      {"the first output renamed", Nothing, {"rename", "a.ini", 1}, true},
      {"the first temporary file made, unnamed files lacking", UnnamedFiles, {"create", ".tmp", 1}, false},
      {"the second temporary file made, unnamed files lacking", UnnamedFiles, {"create", ".tmp", 2}, false},
      {"the kept name linked, unnamed files lacking", UnnamedFiles, {"link", ".kept", 1}, false},
      {"the first output renamed, unnamed files lacking", UnnamedFiles, {"rename", "a.ini", 1}, true},
      {"the first copy made, hard links lacking", HardLinks, {"create", ".tmp", 1}, false},
      {"the second copy made, hard links lacking", HardLinks, {"create", ".tmp", 2}, false},
      {"the previous file renamed aside, hard links lacking", HardLinks, {"rename", ".kept", 1}, true},
      {"the first output renamed, hard links lacking", HardLinks, {"rename", "a.ini", 1}, true},
      {"the second temporary file made, both lacking", Both, {"create", ".tmp", 2}, false},
      {"the previous file renamed aside, both lacking", Both, {"rename", ".kept", 1}, true},
  };
  const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  for (const Case& c : kCases) {
    for (const int signal : kSignals) {
      SCOPED_TRACE(std::string(c.what) + ", SIG" + sigabbrev_np(signal));
      TempUserFolder temp;
      const std::string own = OwnFolder(temp);
      WriteText(own + "/a.ini", "old a");
      WriteText(own + "/b.ini", "old b");
      bool named = false;
      const trov_test::StoppedRun stopped = trov_test::RunStoppedAtCall(
          trov_test::BuildPath(CORE_OUTPUT_DRIVER), {own + "/a.ini=new a", own + "/b.ini=new b"}, c.stop,
          signal, [&] { named = FolderNames(own).size() > 2; },
          [&] {
            if ((c.lacks == UnnamedFiles || c.lacks == Both) && !trov_test::RefuseUnnamedFiles())
              ::_exit(125);
            if ((c.lacks == HardLinks || c.lacks == Both) && !trov_test::RefuseHardLinks(EPERM)) ::_exit(125);
          });
      ASSERT_NE(stopped.run.status, 125) << "no system call filter here";
      ASSERT_TRUE(stopped.stopped) << stopped.run.err;
      // Stopped with its name standing and not yet noted.
      EXPECT_TRUE(named);
      EXPECT_EQ(stopped.run.signal, signal) << stopped.run.err;
      EXPECT_EQ(FolderNames(own), (std::vector<std::string>{"a.ini", "b.ini"}));
      EXPECT_EQ(ReadText(own + "/a.ini"), c.renaming ? "new a" : "old a");
      EXPECT_EQ(ReadText(own + "/b.ini"), c.renaming ? "new b" : "old b");
    }
  }
}

// An ending signal taken where no file is being named ends the program
// whichever thread writes: a second thread that would begin naming its
// output after it was taken (here while the handler ends the program,
// stopped as it sets the signal back to its default) never begins, and
// waits for the end, so no name it would give is left behind.
TEST(NOutputFile, NoThreadBeginsNamingAFileOnceAnEndingSignalWasTaken) {
#ifndef SYS_pause
  GTEST_SKIP() << "no pause call to see the waiting thread in";
#else
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(std::string("SIG") + sigabbrev_np(signal));
    TempUserFolder temp;
    const std::string own = OwnFolder(temp);
    const std::string go = temp.root() + "/go", idFile = temp.root() + "/thread";
    ASSERT_TRUE(trov_test::MakeFifo(go));
    bool waited = false;
    const trov_test::StoppedRun stopped = trov_test::RunStoppedAtCall(
        trov_test::BuildPath(CORE_OUTPUT_DRIVER),
        {"--second-thread", std::to_string(signal), go, idFile, own + "/a.ini"},
        {"default", sigabbrev_np(signal)}, signal,
        [&] {
          const int fd = ::open(go.c_str(), O_WRONLY | O_CLOEXEC);
          ASSERT_GE(fd, 0);
          ASSERT_EQ(::write(fd, "g", 1), 1);
          ::close(fd);
          const std::string calls = "/proc/" + ReadText(idFile) + "/syscall";
          // Until its temporary name stands, or it waits for the end.
          while (trov_test::WriteLeftovers(own).empty()) {
            const std::string call = ReadText(calls);
            if (call.empty() || call.rfind(std::to_string(SYS_pause) + " ", 0) == 0) break;
            ::sched_yield();
          }
          waited = true;
        },
        [] {
          if (!trov_test::RefuseUnnamedFiles()) ::_exit(125);
        });
    ASSERT_NE(stopped.run.status, 125) << "no system call filter here";
    ASSERT_TRUE(stopped.stopped) << stopped.run.err;
    EXPECT_TRUE(waited);
    EXPECT_EQ(stopped.run.signal, signal) << stopped.run.err;
    EXPECT_EQ(FolderNames(own), std::vector<std::string>{});
  }
#endif
}

}  // namespace output_file_test

// Runs the built npk tool on folders made here and checks its packs with the
// engine's reader.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/NPack.h"
#include "tests/support/GuardedChild.h"
#include "tests/support/PackImage.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

using trov_test::Bytes;
using trov_test::ReadFileBytes;
using trov_test::WriteFileBytes;

namespace fs = std::filesystem;

namespace {

using NpkRun = trov_test::ToolRun;

NpkRun Npk(const std::vector<std::string>& args) {
  return trov_test::RunTool(trov_test::BuildPath(NPK_TOOL), args);
}

// The built npk started with the arguments and left running, what it says
// on standard error going to errPath; false when it did not start.
bool StartNpk(trov_test::GuardedChild& npk, const std::vector<std::string>& args, const std::string& errPath) {
  trov_test::ChildSetup setup;
  setup.argv = {trov_test::BuildPath(NPK_TOOL)};
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int errors = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  setup.output = quiet;
  setup.error = errors;
  const bool started = quiet >= 0 && errors >= 0 && npk.Start(setup);
  if (quiet >= 0) close(quiet);
  if (errors >= 0) close(errors);
  return started;
}

std::string ErrorsIn(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The exit status of a started npk; -1 when it did not exit by itself.
int Await(trov_test::GuardedChild& npk) {
  const int status = npk.Wait();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class NpkTest : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return folder.root() + "/" + name; }
  void Put(const std::string& relative, const Bytes& bytes) {
    fs::create_directories(fs::path(At(relative)).parent_path());
    ASSERT_TRUE(WriteFileBytes(At(relative), bytes));
  }
  trov_test::TempUserFolder folder;
};

TEST_F(NpkTest, RoundTripsAFolder) {
  Bytes every;
  for (int i = 0; i < 256; ++i) every.push_back(uint8_t(i));
  Put("src/Splash.ndd", {'s', 'p', 'l', 'a', 's', 'h'});
  Put("src/Levels/One.ndd", every);
  Put("src/Levels/Deep/Empty.bin", {});
  Put("src/a.txt", {'a'});

  ASSERT_EQ(Npk({"create", At("out.npk"), At("src")}).status, 0);
  const NpkRun list = Npk({"list", At("out.npk")});
  ASSERT_EQ(list.status, 0);
  // Sorted by name, folders joined with '\'.
  EXPECT_EQ(list.out,
            "Levels\\Deep\\Empty.bin\t0\n"
            "Levels\\One.ndd\t256\n"
            "Splash.ndd\t6\n"
            "a.txt\t1\n");

  NPackFile pack;
  ASSERT_TRUE(pack.OpenForRead(At("out.npk").c_str()));
  EXPECT_EQ(pack.GetContent(0).offset, 16u);
  EXPECT_EQ(pack.GetHeader().directoryOffset, 16u + 0 + 256 + 6 + 1);
  EXPECT_TRUE(pack.FileExistsP("levels/one.NDD"));
  pack.Close();

  ASSERT_EQ(Npk({"extract", At("out.npk"), At("back")}).status, 0);
  for (const char* name : {"Splash.ndd", "Levels/One.ndd", "Levels/Deep/Empty.bin", "a.txt"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(At(std::string("back/") + name)));
    EXPECT_EQ(ReadFileBytes(At(std::string("back/") + name)), ReadFileBytes(At(std::string("src/") + name)));
  }
  // The same folder gives the same pack.
  ASSERT_EQ(Npk({"create", At("again.npk"), At("src")}).status, 0);
  EXPECT_EQ(ReadFileBytes(At("again.npk")), ReadFileBytes(At("out.npk")));
}

TEST_F(NpkTest, AddReplacesDeleteRemovesAndExtractTakesNames) {
  Put("one.txt", {'1'});
  Put("two.txt", {'2', '2'});
  const std::string pack = At("edit.npk");
  ASSERT_EQ(Npk({"add", pack, At("one.txt")}).status, 0);  // makes the pack
  ASSERT_EQ(Npk({"add", pack, At("two.txt"), "Sub/Two.txt"}).status, 0);
  ASSERT_EQ(Npk({"add", pack, At("two.txt"), "ONE.TXT"}).status, 0);  // replaces one.txt
  EXPECT_EQ(Npk({"list", pack}).out, "Sub\\Two.txt\t2\nONE.TXT\t2\n");
  EXPECT_EQ(ReadFileBytes(pack), trov_test::PackImage({{"Sub\\Two.txt", "22"}, {"ONE.TXT", "22"}}));

  ASSERT_EQ(Npk({"extract", pack, At("out"), "sub\\two.txt"}).status, 0);
  EXPECT_EQ(ReadFileBytes(At("out/Sub/Two.txt")), (Bytes{'2', '2'}));
  EXPECT_FALSE(fs::exists(At("out/ONE.TXT")));

  ASSERT_EQ(Npk({"delete", pack, "one.txt"}).status, 0);
  EXPECT_EQ(Npk({"list", pack}).out, "Sub\\Two.txt\t2\n");
  EXPECT_EQ(Npk({"delete", pack, "Sub/Two.txt", "missing"}).status, 1);
  EXPECT_EQ(Npk({"list", pack}).out, "Sub\\Two.txt\t2\n");  // unchanged on error
}

// A pack forged with several records of one name (any case, either
// slash) loses them all to one delete, as an add replaces them all: none
// comes to light afterwards.
TEST_F(NpkTest, DeleteRemovesEveryRecordOfTheName) {
  const std::string pack = At("twice.npk");
  ASSERT_TRUE(WriteFileBytes(pack, trov_test::PackImage({{"Sub\\Dup.txt", "first"},
                                                         {"Keep.txt", "kept"},
                                                         {"sub/DUP.TXT", "second"},
                                                         {"Sub\\Dup.txt", "third"}})));
  const NpkRun deleted = Npk({"delete", pack, "Sub/Dup.txt"});
  EXPECT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(Npk({"list", pack}).out, "Keep.txt\t4\n");
  EXPECT_EQ(ReadFileBytes(pack), trov_test::PackImage({{"Keep.txt", "kept"}}));
  // Gone whole, the name is then missing like any other.
  EXPECT_EQ(Npk({"delete", pack, "Sub/Dup.txt"}).status, 1);
}

TEST_F(NpkTest, ExtractRefusesOnlyNamesThatLeaveTheFolder) {
  struct Case {
    const char* entry;
    const char* landsAt;  // under out/; null: refused
  };
  const Case kCases[] = {
      {"ok.txt", "ok.txt"},
      {"C:\\drive.txt", "C:/drive.txt"},  // ':' is an ordinary byte in a Linux name
      {"time 12:30.log", "time 12:30.log"},
      {"sub\\.\\dot.txt", "sub/dot.txt"},
      {"sub\\..\\back.txt", "back.txt"},  // climbs, but stays inside
      {"..\\escape.txt", nullptr},
      {"sub\\..\\..\\escape2.txt", nullptr},
      {"/abs.txt", nullptr},
      {"\\abs2.txt", nullptr},
      {"..", nullptr},
      {"sub\\", nullptr},
  };
  {
    NPackFile pack;
    ASSERT_TRUE(pack.OpenForWrite(At("names.npk").c_str()));
    for (const auto& c : kCases) ASSERT_TRUE(pack.AddEntryFromData(c.entry, "x", 1));
    ASSERT_TRUE(pack.Close());
  }
  const NpkRun run = Npk({"extract", At("names.npk"), At("out")});
  EXPECT_EQ(run.status, 1);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.entry);
    if (c.landsAt) {
      EXPECT_EQ(ReadFileBytes(At(std::string("out/") + c.landsAt)), (Bytes{'x'}));
    } else {
      EXPECT_NE(run.err.find(std::string("\"") + c.entry + "\" would not land inside the folder"), std::string::npos)
          << run.err;
    }
  }
  EXPECT_FALSE(fs::exists(At("escape.txt")));
  EXPECT_FALSE(fs::exists(At("escape2.txt")));
  EXPECT_FALSE(fs::exists("/abs.txt"));
}

// Entries whose names differ but land at one file ("a\\b" and "a\\.\\b",
// "a\\c" and "a\\\\c") are refused, each pair said, before anything is
// extracted: no entry's bytes are lost under another's. Entries chosen by
// name are judged among themselves.
TEST_F(NpkTest, ExtractRefusesEntriesThatLandAtOneFile) {
  {
    NPackFile pack;
    ASSERT_TRUE(pack.OpenForWrite(At("twice.npk").c_str()));
    for (const char* entry : {"a\\b", "a\\.\\b", "a\\\\c", "a\\c", "ok.txt"})
      ASSERT_TRUE(pack.AddEntryFromData(entry, entry, std::strlen(entry)));
    ASSERT_TRUE(pack.Close());
  }
  struct Case {
    std::vector<std::string> names;  // none: every entry
    std::vector<std::string> pairs;  // said; none: extracted
  };
  const std::string out = At("out");
  const Case kCases[] = {
      {{},
       {"\"a\\b\" and \"a\\.\\b\" both extract to \"" + out + "/a/b\"",
        "\"a\\\\c\" and \"a\\c\" both extract to \"" + out + "/a/c\""}},
      {{"a\\.\\b", "ok.txt", "a\\b"}, {"\"a\\.\\b\" and \"a\\b\" both extract to \"" + out + "/a/b\""}},
      {{"a\\.\\b", "ok.txt"}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.names.empty() ? "every entry" : c.names[0]);
    fs::remove_all(out);
    std::vector<std::string> args = {"extract", At("twice.npk"), out};
    args.insert(args.end(), c.names.begin(), c.names.end());
    const NpkRun run = Npk(args);
    if (c.pairs.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ReadFileBytes(out + "/a/b"), (Bytes{'a', '\\', '.', '\\', 'b'}));
      continue;
    }
    std::vector<std::string> said;
    for (const std::string& pair : c.pairs) said.push_back("npk: entries " + pair + "; nothing extracted\n");
    trov_test::ExpectRefusal(run, 1, said);
    EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out));
  }
}

// An entry that would land on the pack it comes from (under the pack's own
// name, or a second hard name of it) is refused, the pack named, before
// anything is extracted; chosen without such an entry, the rest lands.
TEST_F(NpkTest, ExtractRefusesAnEntryThatWouldLandOnThePack) {
  const std::string pack = At("dir/p.npk");
  Put("dir/p.npk", trov_test::PackImage({{"a.txt", "a"}, {"p.npk", "entry"}, {"h.npk", "entry"}}));
  ASSERT_EQ(::link(pack.c_str(), At("dir/h.npk").c_str()), 0);
  const Bytes before = ReadFileBytes(pack);
  struct Case {
    std::vector<std::string> names;    // none: every entry
    std::vector<std::string> landing;  // the entries refused; none: extracted
  };
  const Case kCases[] = {
      {{}, {"p.npk", "h.npk"}},
      {{"a.txt", "h.npk"}, {"h.npk"}},
      {{"a.txt"}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.names.empty() ? "every entry" : c.names.back());
    std::remove(At("dir/a.txt").c_str());
    std::vector<std::string> args = {"extract", pack, At("dir")};
    args.insert(args.end(), c.names.begin(), c.names.end());
    const NpkRun run = Npk(args);
    if (c.landing.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ReadFileBytes(At("dir/a.txt")), (Bytes{'a'}));
    } else {
      std::vector<std::string> said;
      for (const std::string& entry : c.landing)
        said.push_back("npk: cannot write \"" + At("dir/" + entry) + "\": it is the input \"" + pack +
                       "\"; nothing extracted\n");
      trov_test::ExpectRefusal(run, 1, said);
      EXPECT_FALSE(fs::exists(At("dir/a.txt")));
    }
    EXPECT_EQ(ReadFileBytes(pack), before);
    EXPECT_EQ(ReadFileBytes(At("dir/h.npk")), before);
  }
}

// A list sent to a standard output that appends to the pack itself ("npk
// list p >>p", or through a second name of it) is refused, and the pack
// keeps what it held; into another file it goes as ever.
TEST_F(NpkTest, ListRefusesAStandardOutputThatAppendsToThePack) {
  const std::string pack = At("p.npk");
  Put("p.npk", trov_test::PackImage({{"a.txt", "a"}}));
  ASSERT_EQ(::link(pack.c_str(), At("h.npk").c_str()), 0);
  const Bytes before = ReadFileBytes(pack);
  struct Case {
    const char* into;
    bool refused;
  };
  const Case kCases[] = {{"p.npk", true}, {"h.npk", true}, {"list.txt", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.into);
    const std::string into = At(c.into);
    const NpkRun run = trov_test::RunTool(trov_test::BuildPath(NPK_TOOL), {"list", pack}, [&] {
      if (::dup2(::open(into.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644), 1) != 1) ::_exit(126);
    });
    if (c.refused) {
      trov_test::ExpectRefusal(
          run, 1, {"npk: cannot write the list to standard output: it is the input \"" + pack + "\"\n"});
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ReadFileBytes(into), (Bytes{'a', '.', 't', 'x', 't', '\t', '1', '\n'}));
    }
    EXPECT_EQ(ReadFileBytes(pack), before);
  }
}

// An edit whose standard output appends to the pack it reads ("npk delete
// p a >>p", by the pack's name, a second name of it or /dev/stdout) is
// refused before anything is written: through the stream the new pack would
// land after the old one, which is all a reader finds, and the edit would be
// lost. The pack keeps what it held; with standard output elsewhere the edit
// lands.
TEST_F(NpkTest, EditsRefuseAStandardOutputThatHoldsThePack) {
  const std::string pack = At("p.npk");
  Put("src/b.txt", {'b'});
  Put("f.txt", {'f'});
  const Bytes original = trov_test::PackImage({{"a.txt", "a"}});
  struct Command {
    const char* what;
    std::vector<std::string> (*arguments)(const std::string& pack, const std::string& root);
    const char* listed;  // the list of the pack once the edit landed
  };
  const Command kCommands[] = {
      {"delete",
       [](const std::string& p, const std::string&) -> std::vector<std::string> {
         return {"delete", p, "a.txt"};
       },
       ""},
      {"add",
       [](const std::string& p, const std::string& root) -> std::vector<std::string> {
         return {"add", p, root + "/f.txt"};
       },
       "a.txt\t1\nf.txt\t1\n"},
      {"create",
       [](const std::string& p, const std::string& root) -> std::vector<std::string> {
         return {"create", p, root + "/src"};
       },
       "b.txt\t1\n"},
  };
  struct Case {
    const char* named;  // the pack as the command names it
    const char* into;   // the file standard output appends to
    bool refused;
  };
  const Case kCases[] = {{"p.npk", "p.npk", true},
                         {"p.npk", "h.npk", true},
                         {"/dev/stdout", "p.npk", true},
                         {"p.npk", "other.txt", false}};
  for (const Command& command : kCommands) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(command.what) + " " + c.named + " >>" + c.into);
      ASSERT_TRUE(WriteFileBytes(pack, original));
      std::remove(At("h.npk").c_str());
      ASSERT_EQ(::link(pack.c_str(), At("h.npk").c_str()), 0);
      std::remove(At("other.txt").c_str());
      const std::string named = c.named[0] == '/' ? c.named : At(c.named);
      const std::string into = At(c.into);
      const NpkRun run =
          trov_test::RunTool(trov_test::BuildPath(NPK_TOOL), command.arguments(named, folder.root()), [&] {
            if (::dup2(::open(into.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644), 1) != 1) ::_exit(126);
          });
      if (c.refused) {
        trov_test::ExpectRefusal(run, 1, {"standard output holds it, and it is the input \""});
        EXPECT_EQ(ReadFileBytes(pack), original);
      } else {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Npk({"list", pack}).out, command.listed);
        EXPECT_EQ(ReadFileBytes(into), Bytes{});
      }
    }
  }
}

// A new pack goes into a standard output that holds an empty file, named
// "-" or by the file's own name ("npk create p src >p"), or into a pipe; a
// file really named "-" is reached as "./-" and replaced as any other.
TEST_F(NpkTest, CreateWritesThePackIntoStandardOutput) {
  Put("src/b.txt", {'b'});
  const std::string fresh = At("fresh.npk");
  for (const char* named : {"-", "fresh.npk"}) {
    SCOPED_TRACE(named);
    std::remove(fresh.c_str());
    const std::string pack = std::string(named) == "-" ? "-" : fresh;
    const NpkRun run = trov_test::RunTool(trov_test::BuildPath(NPK_TOOL), {"create", pack, At("src")}, [&] {
      if (::dup2(::open(fresh.c_str(), O_WRONLY | O_TRUNC | O_CREAT, 0644), 1) != 1) ::_exit(126);
    });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Npk({"list", fresh}).out, "b.txt\t1\n");
  }
  const NpkRun piped = Npk({"create", "-", At("src")});
  EXPECT_EQ(piped.status, 0) << piped.err;
  Put("piped.npk", Bytes(piped.out.begin(), piped.out.end()));
  EXPECT_EQ(Npk({"list", At("piped.npk")}).out, "b.txt\t1\n");

  const std::string dash = At("-");
  const NpkRun named = trov_test::RunTool(trov_test::BuildPath(NPK_TOOL), {"create", "./-", At("src")}, [&] {
    if (::chdir(folder.root().c_str()) != 0) ::_exit(126);
  });
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, "");
  EXPECT_EQ(Npk({"list", dash}).out, "b.txt\t1\n");
}

// A pack named as standard output or error itself where standard error
// shares the stream ("npk create /dev/stdout src >o.npk 2>&1", "npk create
// /dev/stderr src 2>o.npk") is the stream chosen: written there whole, as
// "-" is and every tool writes such an output. A pack standard error holds,
// named by its own name ("npk create o.npk src 2>o.npk", "2>>o.npk"), is
// refused with status 1, nothing said, the file as the shell left it; so is
// the stream named as itself where it appends to a pack, which the run
// reads to replace ("npk create /dev/stdout src >>o.npk 2>&1"): the new
// pack would land after the old one.
TEST_F(NpkTest, CreateWritesIntoTheStreamStandardErrorSharesButNoPackStandardErrorHolds) {
  Put("src/b.txt", {'b'});
  const Bytes old = trov_test::PackImage({{"Old.txt", "previous"}});
  const std::string pack = At("o.npk");
  struct Case {
    const char* what;
    std::string named;  // the pack as npk is given it
    int mode;           // how the shell opens o.npk: for standard error, and standard output too where shared
    bool shared;        // standard output is standard error (2>&1)
    bool written;       // else refused, o.npk as the shell left it
  };
  const Case kCases[] = {
      {"/dev/stdout >o.npk 2>&1", "/dev/stdout", O_WRONLY | O_TRUNC, true, true},
      {"/dev/stderr 2>o.npk", "/dev/stderr", O_WRONLY | O_TRUNC, false, true},
      {"/proc/self/fd/1 >o.npk 2>&1", "/proc/self/fd/1", O_WRONLY | O_TRUNC, true, true},
      {"o.npk 2>o.npk", pack, O_WRONLY | O_TRUNC, false, false},
      {"o.npk 2>>o.npk", pack, O_WRONLY | O_APPEND, false, false},
      {"o.npk >>o.npk 2>&1", pack, O_WRONLY | O_APPEND, true, false},
      {"/dev/stdout >>o.npk 2>&1", "/dev/stdout", O_WRONLY | O_APPEND, true, false},
      {"/dev/stderr 2>>o.npk", "/dev/stderr", O_WRONLY | O_APPEND, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Put("o.npk", old);
    const NpkRun run =
        trov_test::RunTool(trov_test::BuildPath(NPK_TOOL), {"create", c.named, At("src")}, [&] {
          if (::dup2(::open(pack.c_str(), c.mode), 2) != 2) ::_exit(126);
          if (c.shared && ::dup2(2, 1) != 1) ::_exit(126);
        });
    EXPECT_EQ(run.out, "");
    if (c.written) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(Npk({"list", pack}).out, "b.txt\t1\n");
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(ReadFileBytes(pack), (c.mode & O_APPEND) ? old : Bytes{});
    }
    EXPECT_TRUE(trov_test::WriteLeftovers(folder.root()).empty());
  }
}

// A standard output open only for reading is said as such, as every tool
// says it, before what it holds (no pack) is read as a pack to replace; the
// file it holds stays as it was.
TEST_F(NpkTest, CreateSaysAStandardOutputOpenOnlyForReading) {
  Put("src/b.txt", {'b'});
  Put("text.txt", {'x', '\n'});
  const std::string text = At("text.txt");
  const NpkRun run = trov_test::RunTool(trov_test::BuildPath(NPK_TOOL), {"create", "-", At("src")}, [&] {
    if (::dup2(::open(text.c_str(), O_RDONLY), 1) != 1) ::_exit(126);
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "npk: cannot write the pack to standard output: it is open only for reading\n");
  EXPECT_EQ(ReadFileBytes(text), (Bytes{'x', '\n'}));
}

// A standard output that holds a file which is no pack ("npk create - src
// >>notes.txt") is not written into: create replaces only a pack, and says
// so in standard output's own words, with the check that failed; the file
// stays as it was.
TEST_F(NpkTest, CreateRefusesAStandardOutputHoldingAFileThatIsNoPack) {
  Put("src/b.txt", {'b'});
  Put("notes.txt", {'n', 'o', 't', 'e', '\n'});
  const std::string notes = At("notes.txt");
  const NpkRun run = trov_test::RunTool(trov_test::BuildPath(NPK_TOOL), {"create", "-", At("src")}, [&] {
    if (::dup2(::open(notes.c_str(), O_WRONLY | O_APPEND), 1) != 1) ::_exit(126);
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "npk: cannot write the pack to standard output: the file it holds does not read (it is no pack: its "
            "magic is 6E 6F 74 65, neither \".npk\" nor the older \"npk.\"); create replaces only a pack\n");
  EXPECT_EQ(ReadFileBytes(notes), (Bytes{'n', 'o', 't', 'e', '\n'}));
}

// The longest name a record holds extracts like any other: the file written
// beside it before taking its name has a short name of its own.
TEST_F(NpkTest, ExtractsTheLongestNameARecordHolds) {
  const std::string longest(kPackNameSize - 1, 'n');
  {
    NPackFile pack;
    ASSERT_TRUE(pack.OpenForWrite(At("long.npk").c_str()));
    ASSERT_TRUE(pack.AddEntryFromData(longest.c_str(), "long", 4));
    ASSERT_TRUE(pack.AddEntryFromData(("sub\\" + longest.substr(4)).c_str(), "deep", 4));
    ASSERT_TRUE(pack.Close());
  }
  const NpkRun run = Npk({"extract", At("long.npk"), At("out")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(At("out/" + longest)), (Bytes{'l', 'o', 'n', 'g'}));
  EXPECT_EQ(ReadFileBytes(At("out/sub/" + longest.substr(4))), (Bytes{'d', 'e', 'e', 'p'}));
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(At("out")))
    files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2u);
}

// Entry names and paths reach the terminal escaped: list and every refusal
// show a byte outside printable ASCII as "\xNN", and list the '\' between
// folders as it is.
TEST_F(NpkTest, ShowsNamesAndPathsEscaped) {
  const std::string pack = At("odd.npk");
  {
    NPackFile writer;
    ASSERT_TRUE(writer.OpenForWrite(pack.c_str()));
    ASSERT_TRUE(writer.AddEntryFromData("a\x1b[2Jb.txt", "x", 1));
    ASSERT_TRUE(
        writer.AddEntryFromData("Sub\\\xc2\x9b"
                                "c.txt",
                                "yy", 2));
    ASSERT_TRUE(writer.AddEntryFromData("caf\xc3\xa9\xe2\x80\xae.txt", "z", 1));
    ASSERT_TRUE(writer.Close());
  }
  const NpkRun list = Npk({"list", pack});
  ASSERT_EQ(list.status, 0) << list.err;
  // A letter stays readable; the control sequence introducer and the
  // right-to-left override do not reach the terminal.
  EXPECT_EQ(list.out, "a\\x1B[2Jb.txt\t1\nSub\\\\xC2\\x9Bc.txt\t2\ncaf\xc3\xa9\\xE2\\x80\\xAE.txt\t1\n");

  Put("f.txt", {'f'});
  std::string deep;  // 1,500 bytes of folders that are not there
  for (int i = 0; i < 10; ++i) deep += std::string(149, 'd') + "/";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> said;  // parts of standard error
  };
  const std::vector<Case> kCases = {
      {"delete a name holding ESC", {"delete", pack, "gone\x1b[31m"}, 1, {"npk: no entry \"gone\\x1B[31m\""}},
      {"extract a name holding a C1 control",
       {"extract", pack, At("out"), "no\xc2\x85pe"},
       1,
       {"npk: no entry \"no\\xC2\\x85pe\""}},
      {"create from a folder named with ESC",
       {"create", At("x.npk"),
        At("no\x1b"
           "folder")},
       1,
       {"\"" + At("no\\x1Bfolder") + "\" is not a folder"}},
      {"add under a name past a record",
       {"add", At("x.npk"), At("f.txt"), std::string(250, 'y') + "\a"},
       1,
       {std::string(250, 'y') + "\\x07\" is 251 bytes; pack entry names hold at most 247"}},
      {"add a file named with a bidi override",
       {"add", At("x.npk"), At("mis\xe2\x80\xaesing")},
       1,
       {At("mis\\xE2\\x80\\xAEsing")}},
      {"list a missing pack named with DEL", {"list", At("gone\x7f.npk")}, 1, {At("gone\\x7F.npk")}},
      // The engine's reason comes after the path, however long the path.
      {"list a missing pack down a long path", {"list", At(deep + "x.npk")}, 1,
       {At(deep + "x.npk\": No such file or directory")}},
      {"no command", {}, 2, {"usage: npk"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const NpkRun run = Npk(c.args);
    trov_test::ExpectRefusal(run, c.status, c.said);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(fs::exists(At("x.npk")));
}

// What extract would refuse, add refuses to store; a name that climbs but
// stays inside is stored and extracted.
TEST_F(NpkTest, AddRefusesNamesThatWouldNotExtractInsideTheFolder) {
  Put("x.txt", {'x'});
  const std::string pack = At("names.npk");
  for (const char* name : {"..\\evil.txt", "\\abs.txt", "/abs.txt", "sub/../../up.txt", "..", "sub\\", "."}) {
    SCOPED_TRACE(name);
    const NpkRun run = Npk({"add", pack, At("x.txt"), name});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("would not land inside the folder it is extracted to"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(pack));
  }
  ASSERT_EQ(Npk({"add", pack, At("x.txt"), "sub\\..\\back.txt"}).status, 0);
  ASSERT_EQ(Npk({"add", pack, At("x.txt"), "C:\\drive.txt"}).status, 0);
  ASSERT_EQ(Npk({"extract", pack, At("out")}).status, 0);
  EXPECT_EQ(ReadFileBytes(At("out/back.txt")), (Bytes{'x'}));
  EXPECT_EQ(ReadFileBytes(At("out/C:/drive.txt")), (Bytes{'x'}));
}

// A link to a file is packed as the file; what is left out is named with the
// reason, and the rest is packed.
TEST_F(NpkTest, CreateSaysWhatItSkipsAndWhy) {
  Put("src/a.txt", {'a'});
  Put("src/sub/b.txt", {'b'});
  fs::create_symlink("a.txt", At("src/file-link"));
  fs::create_directory_symlink("sub", At("src/folder-link"));
  fs::create_symlink("nowhere", At("src/dangling-link"));
  ASSERT_EQ(::mkfifo(At("src/pipe").c_str(), 0600), 0);

  const NpkRun run = Npk({"create", At("out.npk"), At("src")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Npk({"list", At("out.npk")}).out, "a.txt\t1\nfile-link\t1\nsub\\b.txt\t1\n");
  struct Case {
    const char* file;
    const char* why;
  };
  const Case kCases[] = {
      {"folder-link", "a link to a folder, which is not followed"},
      {"dangling-link", "a link to nothing"},
      {"pipe", "not a plain file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string line = "npk: skipped \"" + At(std::string("src/") + c.file) + "\": " + c.why + "\n";
    EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
  }
  EXPECT_EQ(run.err.find("a.txt"), std::string::npos) << run.err;
}

// The pack, lying inside the folder it is made from, is left out by every
// name it has there (its own, a link to it, a second hard name), each said:
// it is never packed into itself, and the new pack takes its place.
TEST_F(NpkTest, CreateLeavesOutThePackItMakesByAnyName) {
  Put("src/a.txt", {'a'});
  ASSERT_EQ(Npk({"create", At("src/out.npk"), At("src")}).status, 0);
  ASSERT_EQ(::link(At("src/out.npk").c_str(), At("src/hard.npk").c_str()), 0);
  fs::create_symlink("out.npk", At("src/link.npk"));

  const NpkRun run = Npk({"create", At("src/out.npk"), At("src")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Npk({"list", At("src/out.npk")}).out, "a.txt\t1\n");
  for (const char* name : {"out.npk", "hard.npk", "link.npk"}) {
    SCOPED_TRACE(name);
    const std::string line = "npk: skipped \"" + At(std::string("src/") + name) + "\": it is the pack being made\n";
    EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
  }
  EXPECT_TRUE(fs::is_symlink(At("src/link.npk")));
}

TEST_F(NpkTest, CreateRefusesNamesALookupCouldNotReachAndSaysWhy) {
  // Two files whose names differ only in letter case.
  Put("cased/Readme.txt", {'1'});
  Put("cased/README.txt", {'2'});
  Put("cased/other.txt", {'3'});
  NpkRun run = Npk({"create", At("cased.npk"), At("cased")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(At("cased/README.txt")), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(At("cased/Readme.txt")), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("letter case"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(At("cased.npk")));

  // A name of 248 bytes does not fit a record; 247 bytes do.
  const std::string folder(100, 'f');
  const std::string fits = folder + "/" + folder + "/" + std::string(45, 'n');
  ASSERT_EQ(fits.size(), 247u);
  Put("long/" + fits, {'a'});
  ASSERT_EQ(Npk({"create", At("long.npk"), At("long")}).status, 0);
  Put("long/" + fits + "x", {'b'});
  run = Npk({"create", At("longer.npk"), At("long")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("is 248 bytes; pack entry names hold at most 247"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(At("longer.npk")));
  run = Npk({"add", At("long.npk"), At("long/" + fits + "x"), std::string(248, 'y')});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("is 248 bytes"), std::string::npos) << run.err;
}

// On Linux '\' is an ordinary file-name byte, but in a pack it separates
// folders: such a file would come back out of the pack under another path.
TEST_F(NpkTest, RefusesFileAndFolderNamesHoldingABackslash) {
  struct Case {
    const char* what;
    const char* file;  // under the packed folder
  };
  const Case kCases[] = {
      {"a file name", "a\\b.txt"},
      {"a folder name", "x\\y/c.txt"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(At("src"));
    Put("src/plain.txt", {'1'});
    Put(std::string("src/") + c.file, {'2'});
    const NpkRun run = Npk({"create", At("slash.npk"), At("src")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("\"" + At(std::string("src/") + c.file) + "\": a '\\'"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(At("slash.npk")));
  }

  // Added under its own name the same; a name given on the command line
  // may still use '\' between folders.
  Put("lone/a\\b.txt", {'4'});
  const NpkRun run = Npk({"add", At("add.npk"), At("lone/a\\b.txt")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("a '\\' in a file or folder name"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(At("add.npk")));
  Put("b.txt", {'3'});
  ASSERT_EQ(Npk({"add", At("add.npk"), At("b.txt"), "Docs\\b.txt"}).status, 0);
  EXPECT_EQ(Npk({"list", At("add.npk")}).out, "Docs\\b.txt\t1\n");
}

// A link already in the target folder is never written through: the entry
// under it is refused, naming the link, and the rest still lands.
// Extracting onto a read-only file system says why the folder is missing:
// it could not be made there.
TEST_F(NpkTest, ExtractOntoAReadOnlyFileSystemSaysSo) {
  Put("src/a.txt", {'a'});
  ASSERT_EQ(Npk({"create", At("out.npk"), At("src")}).status, 0);
  ASSERT_TRUE(fs::create_directory(At("locked")));
  const std::string target = At("locked/back");
  const trov_test::ToolRun run =
      trov_test::RunTool(trov_test::BuildPath(NPK_TOOL), {"extract", At("out.npk"), target}, [&] {
        if (!trov_test::MountReadOnly(At("locked"))) ::_exit(125);
      });
  if (run.status == 125) GTEST_SKIP() << "no private mount namespace can be made here";
  trov_test::ExpectRefusal(run, 1, {"npk: cannot make the folder \"" + target + "\": Read-only file system"});
  EXPECT_EQ(run.err.find("No such file"), std::string::npos) << run.err;
}

// A folder extract cannot make or enter is said once, however many entries
// would land under it, and nothing lands there; entries elsewhere still do.
TEST_F(NpkTest, ExtractSaysAFolderItCannotUseOnce) {
  const std::string pack = At("many.npk");
  ASSERT_TRUE(WriteFileBytes(pack, trov_test::PackImage({{"a.txt", "a"},
                                                         {"b.txt", "b"},
                                                         {"sub\\c.txt", "c"},
                                                         {"sub\\d.txt", "d"},
                                                         {"sub\\deeper\\e.txt", "e"}})));
  struct Case {
    const char* what;
    std::string target;  // the folder named to extract into
    std::function<void()> plant;
    std::string line;    // said exactly once
    bool topLevelLands;  // a.txt and b.txt are written
  };
  const std::string out = At("out");
  const Case kCases[] = {
      {"the folder is a file", At("file.txt"), [&] { ASSERT_TRUE(WriteFileBytes(At("file.txt"), {'f'})); },
       "npk: cannot make the folder \"" + At("file.txt") + "\": Not a directory\n", false},
      {"a folder under it is a file", out, [&] { Put("out/sub", {'f'}); },
       "npk: cannot open the folder \"" + out + "/sub\": Not a directory\n", true},
      {"a folder under it is a link", out,
       [&] {
         ASSERT_TRUE(fs::create_directories(At("elsewhere")));
         ASSERT_TRUE(fs::create_directories(out));
         fs::create_directory_symlink(At("elsewhere"), out + "/sub");
       },
       "npk: \"" + out + "/sub\" is a link, which extract does not follow\n", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out);
    fs::remove_all(At("elsewhere"));
    std::remove(At("file.txt").c_str());
    c.plant();
    const NpkRun run = Npk({"extract", pack, c.target});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.line);
    EXPECT_EQ(fs::exists(out + "/a.txt") && fs::exists(out + "/b.txt"), c.topLevelLands);
    EXPECT_FALSE(fs::exists(At("elsewhere/c.txt")));
    if (c.target != out) {
      EXPECT_EQ(ReadFileBytes(c.target), (Bytes{'f'}));
    }
  }
}

TEST_F(NpkTest, ExtractNeverWritesThroughALinkInTheTarget) {
  Put("elsewhere/keep.txt", {'k'});
  Put("outside.txt", {'o'});
  Put("out/hard.txt", {'h'});
  ASSERT_EQ(::link(At("out/hard.txt").c_str(), At("hard-outside.txt").c_str()), 0);
  fs::create_directory_symlink(At("elsewhere"), At("out/sub"));
  fs::create_symlink(At("outside.txt"), At("out/file.txt"));
  const std::string pack = At("linked.npk");
  {
    NPackFile writer;
    ASSERT_TRUE(writer.OpenForWrite(pack.c_str()));
    ASSERT_TRUE(writer.AddEntryFromData("sub\\keep.txt", "new", 3));
    ASSERT_TRUE(writer.AddEntryFromData("sub\\deeper\\made.txt", "new", 3));
    ASSERT_TRUE(writer.AddEntryFromData("file.txt", "new", 3));
    ASSERT_TRUE(writer.AddEntryFromData("hard.txt", "new", 3));
    ASSERT_TRUE(writer.AddEntryFromData("plain\\ok.txt", "new", 3));
    ASSERT_TRUE(writer.Close());
  }
  struct Case {
    std::vector<std::string> names;  // empty: every entry
    std::vector<std::string> links;  // named on standard error
  };
  const Case kCases[] = {
      {{}, {"out/sub\" is a link", "out/file.txt\" is a link"}},
      {{"sub/keep.txt"}, {"out/sub\" is a link"}},
      {{"file.txt"}, {"out/file.txt\" is a link"}},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> args = {"extract", pack, At("out")};
    args.insert(args.end(), c.names.begin(), c.names.end());
    const NpkRun run = Npk(args);
    EXPECT_EQ(run.status, 1);
    for (const std::string& link : c.links)
      EXPECT_NE(run.err.find("\"" + folder.root() + "/" + link), std::string::npos) << run.err;
    // Nothing outside the folder changed or appeared.
    EXPECT_EQ(ReadFileBytes(At("elsewhere/keep.txt")), (Bytes{'k'}));
    EXPECT_FALSE(fs::exists(At("elsewhere/deeper")));
    EXPECT_EQ(ReadFileBytes(At("outside.txt")), (Bytes{'o'}));
    EXPECT_EQ(ReadFileBytes(At("hard-outside.txt")), (Bytes{'h'}));
    EXPECT_TRUE(fs::is_symlink(At("out/sub")));
    EXPECT_TRUE(fs::is_symlink(At("out/file.txt")));
  }
  // What lies under no link was written, a hard link replaced by a file of its own.
  EXPECT_EQ(ReadFileBytes(At("out/plain/ok.txt")), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(ReadFileBytes(At("out/hard.txt")), (Bytes{'n', 'e', 'w'}));
  for (const auto& entry : fs::directory_iterator(At("out")))
    EXPECT_EQ(entry.path().filename().string().find(".npk-"), std::string::npos) << entry.path();
}

// A file that is no pack, or a pack that does not read, is refused by every
// command with the check that failed on standard error, in the words every
// tool uses for a file it cannot read ("npk: cannot read "<pack>": <the
// check>", no engine class or function named), and is never written into:
// add and delete leave it as it was, and create replaces only a pack.
TEST_F(NpkTest, AFileThatIsNoPackIsRefusedWithItsReasonAndLeftAsItWas) {
  const Bytes good = trov_test::PackImage({{"a.txt", "a"}});  // directory at 17, one record
  const size_t record = 17;
  const unsigned seed = 1234;
  std::srand(seed);
  Bytes garbage(600);
  for (uint8_t& b : garbage) b = uint8_t(std::rand());
  char garbageMagic[64];
  std::snprintf(garbageMagic, sizeof garbageMagic, "it is no pack: its magic is %02X %02X %02X %02X",
                garbage[0], garbage[1], garbage[2], garbage[3]);
  const std::string neither = ", neither \".npk\" nor the older \"npk.\"";
  Bytes unterminated = good;
  std::fill(unterminated.begin() + record, unterminated.begin() + record + 248, 'x');
  // Every command opens a pack the same way, so each check is shown once
  // through list, and every command meets a file of each kind of refusal.
  enum Commands { kList, kEvery, kReadOnly };
  struct Case {
    const char* pack;
    Bytes bytes;
    std::string reason;
    Commands commands;
  };
  // The good pack is 16 + 1 + 256 = 273 bytes.
  const std::vector<Case> kCases = {
      {"zero.npk", Bytes(4096, 0), "it is no pack: its magic is 00 00 00 00" + neither, kEvery},
      {"text.npk",
       {'n', 'o', 't', 'e', 0, 0, 0, 0, 0, 0, 0, 0},
       "it is no pack: its magic is 6E 6F 74 65" + neither,
       kList},
      {"empty.npk", {}, "it is no pack: it is 0 bytes long, too short to hold a magic", kList},
      {"garbage.npk", garbage, garbageMagic + neither, kList},
      {"cut.npk", Bytes(good.begin(), good.end() - 100),
       "directory at 17, 256 bytes, runs past the end of the file (173 bytes)", kEvery},
      {"far.npk", trov_test::WithU32(good, 8, 0xFFFFFF00u),
       "directory at 4294967040, 256 bytes, runs past the end of the file (273 bytes)", kList},
      {"partial.npk", trov_test::WithU32(good, 12, 255),
       "directory size 255 is not a whole number of 256-byte records", kList},
      {"under.npk", trov_test::WithU32(good, 8, 4), "directory at 4 overlaps the 16-byte header", kList},
      {"unterminated.npk", unterminated, "record 0 at 17 has a name without a terminator", kList},
      {"outside.npk", trov_test::WithU32(good, record + 248, 1000),
       "entry \"a.txt\" at 1000, 1 bytes, runs past the end of the file (273 bytes)", kList},
      {"long.npk", trov_test::WithU32(good, record + 252, 0x7FFFFFFFu),
       "entry \"a.txt\" at 16, 2147483647 bytes, runs past the end of the file (273 bytes)", kList},
      {"header.npk", trov_test::WithU32(good, record + 248, 4),
       "entry \"a.txt\" at 4, 1 bytes, overlaps the header or the directory", kList},
      {"directory.npk", trov_test::WithU32(good, record + 252, 2),
       "entry \"a.txt\" at 16, 2 bytes, overlaps the header or the directory", kList},
      // A missing pack is one that add and create make.
      {"missing.npk", {}, "No such file or directory", kReadOnly},
  };
  Put("f.txt", {'f'});
  Put("src/a.txt", {'a'});
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.pack << " (seed " << seed << ")");
    const bool there = c.commands != kReadOnly;
    if (there) Put(c.pack, c.bytes);
    const std::string pack = At(c.pack);
    std::vector<std::vector<std::string>> commands = {{"list", pack}};
    if (c.commands != kList) commands.push_back({"extract", pack, At("out")});
    if (c.commands != kList) commands.push_back({"delete", pack, "a.txt"});
    if (c.commands == kEvery) commands.push_back({"add", pack, At("f.txt")});
    if (c.commands == kEvery) commands.push_back({"create", pack, At("src")});
    for (const auto& args : commands) {
      SCOPED_TRACE(args[0]);
      const NpkRun run = Npk(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "npk: cannot read \"" + pack + "\": " + c.reason +
                             (args[0] == "create" ? "; create replaces only a pack" : "") + "\n");
      if (there) {
        EXPECT_EQ(ReadFileBytes(pack), c.bytes);
      } else {
        EXPECT_FALSE(fs::exists(pack));
      }
    }
  }
  EXPECT_FALSE(fs::exists(At("out")));
}

// A pack that cannot be written, and a file add cannot read, are said as
// every tool says a file it cannot write or read, naming it, with the
// writer's or the system's reason and no engine class or function named:
// a folder or a full device where create's pack goes, a read-only file
// system under a pack an edit replaces or makes, a file-size limit that
// stops the pack's bytes part way.
TEST_F(NpkTest, APackNotWrittenAndAFileNotAddedAreSaidAsEveryToolSaysThem) {
  Put("src/a.txt", {'a'});
  Put("f.txt", {'f'});
  ASSERT_TRUE(fs::create_directory(At("folder")));
  const std::string locked = At("locked");
  Put("locked/p.npk", trov_test::PackImage({{"a.txt", "a"}}));
  const Bytes pack = ReadFileBytes(At("locked/p.npk"));
  Put("big/b.bin", Bytes(4096, 'b'));
  Put("big.npk", trov_test::PackImage({{"a.txt", "a"}, {"b.bin", std::string(4096, 'b')}}));
  const Bytes bigPack = ReadFileBytes(At("big.npk"));
  const auto limited = [] { trov_test::LimitFileSize(1024); };
  // Past what a record's 31-bit size holds, without a byte on the disk.
  Put("huge.bin", {});
  fs::resize_file(At("huge.bin"), uint64_t(1) << 31);
  // The folder read-only for the run alone, what it holds kept.
  const auto readOnly = [&] {
    if (!trov_test::EnterOwnMounts() ||
        ::mount(locked.c_str(), locked.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, locked.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      ::_exit(125);
  };
  const std::string kReadOnly = "Read-only file system";
  const std::string kFolderReadOnly = "the folder \"" + locked + "\" is not writable: " + kReadOnly;
  struct Case {
    std::vector<std::string> args;
    std::function<void()> prepare;
    std::string said;
  };
  const std::vector<Case> kCases = {
      {{"create", At("folder"), At("src")},
       nullptr,
       "npk: cannot write \"" + At("folder") + "\": it is a folder\n"},
      {{"create", "/dev/full", At("src")},
       nullptr,
       "npk: cannot write \"/dev/full\": No space left on device\n"},
      {{"create", At("limited.npk"), At("big")},
       limited,
       "npk: cannot write \"" + At("limited.npk") + "\": writing it failed (File too large)\n"
       "npk: cannot add \"" + At("big/b.bin") + "\"\n"},
      {{"delete", At("big.npk"), "a.txt"},
       limited,
       "npk: cannot write \"" + At("big.npk") + "\": writing it failed (File too large)\n"},
      {{"add", At("p.npk"), At("missing.txt")},
       nullptr,
       "npk: cannot read \"" + At("missing.txt") + "\": No such file or directory\n"
       "npk: cannot add \"" + At("missing.txt") + "\" as \"missing.txt\"\n"},
      {{"add", At("p.npk"), At("huge.bin")},
       nullptr,
       "npk: cannot write \"" + At("p.npk") + "\": the entry \"huge.bin\", 2147483648 bytes at 16, does not fit a "
       "pack\nnpk: cannot add \"" + At("huge.bin") + "\" as \"huge.bin\"\n"},
      {{"create", At("locked/p.npk"), At("src")},
       readOnly,
       "npk: cannot write \"" + At("locked/p.npk") + "\": " + kReadOnly + "\n"},
      {{"create", At("locked/new.npk"), At("src")},
       readOnly,
       "npk: cannot write \"" + At("locked/new.npk") + "\": " + kFolderReadOnly + "\n"},
      {{"add", At("locked/p.npk"), At("f.txt")},
       readOnly,
       "npk: cannot write \"" + At("locked/p.npk") + "\": " + kReadOnly + "\nnpk: cannot add \"" +
           At("f.txt") + "\" as \"f.txt\"\n"},
      {{"add", At("locked/new.npk"), At("f.txt")},
       readOnly,
       "npk: cannot write \"" + At("locked/new.npk") + "\": " + kFolderReadOnly + "\n"},
      {{"delete", At("locked/p.npk"), "a.txt"},
       readOnly,
       "npk: cannot write \"" + At("locked/p.npk") + "\": " + kReadOnly + "\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const NpkRun run = trov_test::RunTool(trov_test::BuildPath(NPK_TOOL), c.args, c.prepare);
    // The cases that need none come first.
    if (run.status == 125) GTEST_SKIP() << "no private read-only mount can be made here";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.said);
  }
  EXPECT_EQ(ReadFileBytes(At("locked/p.npk")), pack);
  EXPECT_EQ(ReadFileBytes(At("big.npk")), bigPack);
  EXPECT_FALSE(fs::exists(At("limited.npk")));
  EXPECT_EQ(trov_test::FolderNames(locked), std::vector<std::string>{"p.npk"});
  EXPECT_TRUE(fs::is_empty(At("folder")));
  EXPECT_FALSE(fs::exists(At("p.npk")));
}

// Records may share bytes, so a pack can name many times the bytes it holds.
// It still lists, and extract writes at most the pack's own size: entries
// that together hold more are refused before anything is written.
TEST_F(NpkTest, ExtractWritesNoMoreThanThePackHolds) {
  const std::string span(4096, 's');
  std::vector<trov_test::PackRecordImage> over;
  for (int i = 0; i < 200; ++i) over.push_back({"e" + std::to_string(i), 16, 4096});
  Put("over.npk", trov_test::PackImageOver(span, over));  // 16 + 4096 + 200 * 256 = 55312 bytes
  Put("shared.npk", trov_test::PackImageOver("ABCDEFGH", {{"whole", 16, 8}, {"tail", 20, 4}}));
  Put("one.npk", trov_test::PackImage({{"big", span}}));  // 4368 bytes

  const NpkRun list = Npk({"list", At("over.npk")});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 200);

  struct Case {
    const char* pack;
    std::vector<std::string> names;                            // empty: every entry
    std::vector<std::pair<std::string, std::string>> written;  // none: refused
  };
  const Case kCases[] = {
      {"over.npk", {}, {}},
      {"over.npk", {"e7", "e8"}, {{"e7", span}, {"e8", span}}},
      {"shared.npk", {}, {{"whole", "ABCDEFGH"}, {"tail", "EFGH"}}},
      {"one.npk", {"big", "BIG"}, {{"big", span}}},  // one entry named twice is written once
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.pack << " " << c.names.size());
    fs::remove_all(At("out"));
    std::vector<std::string> args = {"extract", At(c.pack), At("out")};
    args.insert(args.end(), c.names.begin(), c.names.end());
    const NpkRun run = Npk(args);
    if (c.written.empty()) {
      trov_test::ExpectRefusal(run, 1,
                               {"npk: \"" + At(c.pack) +
                                "\": the entries hold 819200 bytes, more than the pack's own 55312; its "
                                "records share bytes; nothing written"});
      EXPECT_FALSE(fs::exists(At("out")));
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.err;
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(At("out")))
      files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, c.written.size());
    for (const auto& [name, bytes] : c.written)
      EXPECT_EQ(ReadFileBytes(At("out/" + name)), Bytes(bytes.begin(), bytes.end())) << name;
  }
}

// add and delete copy every record's bytes into the new pack: a pack whose
// records hold more than the pack itself is refused as extract refuses it,
// before any record is touched. In the last two packs the records that
// share bytes are the ones the command removes first, so a check made after
// that would find nothing wrong.
TEST_F(NpkTest, AddAndDeleteRefuseAPackWhoseRecordsHoldMoreThanIt) {
  const std::string span(4096, 's');
  std::vector<trov_test::PackRecordImage> over, sameName;
  for (int i = 0; i < 200; ++i) {
    over.push_back({"e" + std::to_string(i), 16, 4096});
    sameName.push_back({"e", 16, 4096});
  }
  Put("over.npk", trov_test::PackImageOver(span, over));                // 55312 bytes
  Put("same.npk", trov_test::PackImageOver(span, sameName));            // 55312 bytes
  Put("two.npk", trov_test::PackImageOver(span, {over[0], over[1]}));  // 4624 bytes
  Put("f.txt", {'f'});
  const std::string extractRefusal = "the entries hold 819200 bytes, more than the pack's own 55312; its "
                                     "records share bytes; nothing written";
  struct Case {
    const char* pack;
    std::vector<std::string> args;  // after the command and the pack
    const char* command;
    std::string refusal;
  };
  const std::vector<Case> kCases = {
      {"over.npk", {At("out")}, "extract", extractRefusal},
      {"over.npk", {At("f.txt")}, "add", extractRefusal},
      {"over.npk", {"e7"}, "delete", extractRefusal},
      {"same.npk", {At("f.txt"), "e"}, "add", extractRefusal},
      {"two.npk", {"e0"}, "delete",
       "the entries hold 8192 bytes, more than the pack's own 4624; its records share bytes; nothing written"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.command << " " << c.pack);
    const Bytes before = ReadFileBytes(At(c.pack));
    std::vector<std::string> args = {c.command, At(c.pack)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const NpkRun run = Npk(args);
    trov_test::ExpectRefusal(run, 1, {"npk: \"" + At(c.pack) + "\": " + c.refusal + "\n"});
    EXPECT_EQ(ReadFileBytes(At(c.pack)), before);
  }
  EXPECT_FALSE(fs::exists(At("out")));
}

// Edits of one pack wait for each other: two at once both land, whether the
// pack is there or made by the first, and a delete beside an add removes
// only its own entry. Each case runs many rounds, the two commands started
// together.
TEST_F(NpkTest, EditsOfOnePackAtOnceAllLand) {
  Put("a.txt", {'a'});
  Put("b.txt", {'b', 'b'});
  const std::string pack = At("shared.npk");
  struct Case {
    const char* what;
    bool packThere;  // holding "old" (1 byte) at the start
    std::vector<std::string> first, second;
    std::vector<std::string> entries;  // name, a tab, the size; sorted
  };
  const std::vector<Case> kCases = {
      {"two adds making the pack", false, {"add", pack, At("a.txt")}, {"add", pack, At("b.txt")},
       {"a.txt\t1", "b.txt\t2"}},
      {"two adds to a pack", true, {"add", pack, At("a.txt")}, {"add", pack, At("b.txt")},
       {"a.txt\t1", "b.txt\t2", "old\t1"}},
      {"an add and a delete", true, {"add", pack, At("a.txt")}, {"delete", pack, "old"}, {"a.txt\t1"}},
  };
  const int kRounds = 20;
  for (const Case& c : kCases) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(testing::Message() << c.what << ", round " << round);
      fs::remove(pack);
      if (c.packThere) Put("shared.npk", trov_test::PackImage({{"old", "o"}}));
      trov_test::GuardedChild first, second;
      ASSERT_TRUE(StartNpk(first, c.first, At("first.err")));
      ASSERT_TRUE(StartNpk(second, c.second, At("second.err")));
      EXPECT_EQ(Await(first), 0) << ErrorsIn(At("first.err"));
      EXPECT_EQ(Await(second), 0) << ErrorsIn(At("second.err"));
      NPackFile read;
      ASSERT_TRUE(read.OpenForRead(pack.c_str()));
      std::vector<std::string> entries;
      for (int i = 0; i < read.GetEntryCount(); ++i)
        entries.push_back(std::string(read.GetContent(i).name) + "\t" + std::to_string(read.GetContent(i).size));
      read.Close();
      std::sort(entries.begin(), entries.end());
      ASSERT_EQ(entries, c.entries);
    }
  }
}

TEST_F(NpkTest, RefusesBadInputWithAnExitStatus) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
  };
  const std::vector<Case> kCases = {
      {"no command", {}, 2},
      {"unknown command", {"pack", At("x.npk")}, 2},
      {"list extra argument", {"list", At("x.npk"), "more"}, 2},
      {"list missing pack", {"list", At("missing.npk")}, 1},
      {"create from missing folder", {"create", At("x.npk"), At("nofolder")}, 1},
      {"add missing file", {"add", At("x.npk"), At("nofile")}, 1},
      {"delete from missing pack", {"delete", At("missing.npk"), "a"}, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Npk(c.args).status, c.status);
  }
  EXPECT_FALSE(fs::exists(At("x.npk")));
}

}  // namespace

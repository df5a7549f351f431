// The drawing and writing scripts' one writer (tools/common/outputfile.py):
// every output of every script goes through it, and it keeps the rules of
// the C++ tools' writer. Its steps are reached through a small driver
// (outputfile_driver.py) that can send the run a signal, or fail a step,
// right there.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/NPrintableText.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/OwnCheckout.h"
#include "tests/support/PackImage.h"
#include "tests/support/PrintableNames.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

namespace {

namespace fs = std::filesystem;
using trov_test::Bytes;
using trov_test::ReadFileBytes;
using trov_test::ToolRun;

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string FileText(const std::string& path) { return Text(ReadFileBytes(path)); }

// A file's bytes as a failure message can show them: a short text as it
// stands, a picture by its size and a hash of its bytes.
std::string Shown(const Bytes& bytes) {
  if (bytes.size() <= 64) return Text(bytes);
  uint64_t hash = 14695981039346656037ull;
  for (const uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  char text[64];
  std::snprintf(text, sizeof text, "%zu bytes, #%016llx", bytes.size(),
                static_cast<unsigned long long>(hash));
  return text;
}

// What a folder holds: each name with its bytes (Shown), a link as "->
// <where it points>", anything but a file or link as "<special>".
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> held;
  for (const std::string& name : trov_test::FolderNames(folder)) {
    const std::string path = folder + "/" + name;
    struct stat st {};
    ::lstat(path.c_str(), &st);
    if (S_ISLNK(st.st_mode)) {
      held[name] = "-> " + fs::read_symlink(path).string();
    } else if (S_ISREG(st.st_mode)) {
      held[name] = Shown(ReadFileBytes(path));
    } else {
      held[name] = "<special>";
    }
  }
  return held;
}

// The test's own copy of the scripts, with what they import and the driver,
// made by the fixture: a script runs from there, so one that writes beside
// itself never reaches the checkout.
std::string gScripts;

ToolRun RunScript(const std::string& script, const std::vector<std::string>& words,
                  const std::function<void()>& prepare = nullptr, const std::string& python = TOOLS_PYTHON) {
  std::vector<std::string> arguments = {"-B", gScripts + "/" + script};
  arguments.insert(arguments.end(), words.begin(), words.end());
  return trov_test::RunTool(python, arguments, prepare);
}

// The writer run by its driver: "<what> <step> <nth> [--named] ..." (see
// outputfile_driver.py).
ToolRun Drive(const std::vector<std::string>& words, const std::function<void()>& prepare = nullptr,
              const std::string& python = TOOLS_PYTHON) {
  return RunScript("tests/tools/common/outputfile_driver.py", words, prepare, python);
}

std::string EngineFont() { return trov_test::SourcePath("data/fonts/Font_Tahoma_8_256.uv.txt"); }

// Every script that writes, with its words for writing into the folder
// `out`.
struct Script {
  const char* path;  // from the checkout's top
  std::vector<std::string> (*arguments)(const std::string& out);
};

std::vector<std::string> IntoFolder(const std::string& out) { return {out}; }

const Script kScripts[] = {
    {"tools/backdrops/draw_backdrops.py",
     [](const std::string& out) -> std::vector<std::string> {
       return {out + "/trov_textbox.bmp", out + "/dialog_backdrop.dds.tga"};
     }},
    {"tools/calibpic/draw_default_calibration.py",
     [](const std::string& out) -> std::vector<std::string> {
       return {out + "/default_calibration.dds.tga"};
     }},
    {"tools/crtpics/draw_crt_pictures.py", IntoFolder},
    {"tools/fontbake/draw_game_fonts.py",
     [](const std::string& out) -> std::vector<std::string> {
       return {EngineFont(), out};
     }},
    {"tools/fontbake/draw_notice_font.py",
     [](const std::string& out) -> std::vector<std::string> {
       return {EngineFont(), out};
     }},
    {"tools/fxaa/write_fxaa_effects.py", IntoFolder},
    {"tools/gamepics/draw_game_pictures.py", IntoFolder},
    {"tools/glyphsheets/draw_glyph_sheets.py", IntoFolder},
    {"tools/intropics/draw_intro_pictures.py", IntoFolder},
    {"tools/logopics/draw_logo_pictures.py",
     [](const std::string& out) -> std::vector<std::string> {
       return {trov_test::SourcePath("data/meshes/hbr.m3d.txt"), out};
     }},
    {"tools/palette/draw_subpalette_atlas.py",
     [](const std::string& out) -> std::vector<std::string> {
       return {out + "/subpalettes.bmp", out + "/Subpalettes.ndd.xml"};
     }},
    {"tools/palette/make_master_palette.py",
     [](const std::string& out) -> std::vector<std::string> {
       return {out + "/nes_palette_w_trans.pal", out};
     }},
    {"tools/spritesheet/draw_campaign_sheets.py", IntoFolder},
    {"tools/spritesheet/draw_player_sheet.py",
     [](const std::string& out) -> std::vector<std::string> { return {out + "/player_sheet.bmp"}; }},
    {"tools/spritesheet/draw_sparkle_sheet.py",
     [](const std::string& out) -> std::vector<std::string> { return {out + "/sparkle_sheet.bmp"}; }},
    {"tools/spritesheet/draw_test_sprite_sheet.py",
     [](const std::string& out) -> std::vector<std::string> { return {out + "/test_sprite_sheet.bmp"}; }},
    {"tools/spritesheet/draw_three_slot_sheet.py",
     [](const std::string& out) -> std::vector<std::string> { return {out + "/three_slot_sheet.bmp"}; }},
    {"tools/spritesheet/draw_title_logo.py",
     [](const std::string& out) -> std::vector<std::string> { return {out + "/title_logo.bmp"}; }},
    {"tools/tilesheets/draw_tile_sheets.py", IntoFolder},
    {"tools/titlepic/draw_default_title.py",
     [](const std::string& out) -> std::vector<std::string> { return {out + "/default_title.dds.tga"}; }},
    {"tools/tube/write_tube_effects.py", IntoFolder},
};

std::string ScriptName(const Script& script) { return fs::path(script.path).filename().string(); }

const Script& Find(const std::string& name) {
  for (const Script& script : kScripts)
    if (ScriptName(script) == name) return script;
  std::abort();  // a name from the table above
}

// What a script writes into an empty folder, each output's name and bytes:
// drawn once for the whole test program.
const std::map<std::string, std::string>& CleanOutputs(const Script& script) {
  static std::map<std::string, std::map<std::string, std::string>> drawn;
  auto found = drawn.find(script.path);
  if (found != drawn.end()) return found->second;
  const trov_test::TempUserFolder clean;
  const ToolRun run = RunScript(script.path, script.arguments(clean.root()));
  EXPECT_EQ(run.status, 0) << script.path << ": " << run.err;
  return drawn[script.path] = Snapshot(clean.root());
}

class ScriptOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::create_directories(out));
    std::vector<std::string> scripts = trov_test::CheckoutFiles("tools", ".py");
    for (const std::string& driver : trov_test::CheckoutFiles("tests/tools/common", ".py"))
      scripts.push_back(driver);
    gScripts = folder.root() + "/checkout";
    ASSERT_TRUE(trov_test::CopyCheckoutFiles(gScripts, scripts));
  }
  void TearDown() override { gScripts.clear(); }

  void Refill(const std::map<std::string, std::string>& held) {
    fs::remove_all(out);
    ASSERT_TRUE(fs::create_directories(out));
    for (const auto& [name, text] : held) ASSERT_TRUE(trov_test::WriteFileText(out + "/" + name, text));
  }

  trov_test::TempUserFolder folder;
  const std::string out = folder.root() + "/out";
};

// Every script file with a main of its own in tools/: each must be in
// kScripts, so that every output of every script is tried here.
TEST_F(ScriptOutputTest, TheTableHoldsEveryScriptThatWrites) {
  std::vector<std::string> found, listed;
  for (const auto& tool : fs::directory_iterator(trov_test::SourcePath("tools"))) {
    if (!tool.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(tool.path())) {
      if (file.path().extension() != ".py") continue;
      std::ifstream source(file.path());
      const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
      if (text.find("if __name__ == \"__main__\":") != std::string::npos)
        found.push_back(tool.path().filename().string() + "/" + file.path().filename().string());
    }
  }
  for (const Script& script : kScripts)
    listed.push_back(fs::path(script.path).lexically_relative("tools").string());
  std::sort(found.begin(), found.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(found, listed);
}

// A script that names its interpreter on its first line runs as a command
// (`tools/tube/write_tube_effects.py out`), as the README shows them run:
// each has its run bits.
TEST_F(ScriptOutputTest, EveryScriptThatNamesItsInterpreterRunsAsACommand) {
  std::vector<std::string> notRunnable;
  for (const auto& file : fs::recursive_directory_iterator(trov_test::SourcePath("tools"))) {
    if (!file.is_regular_file()) continue;
    std::ifstream source(file.path());
    char head[2] = {};
    if (!source.read(head, 2) || head[0] != '#' || head[1] != '!') continue;
    const fs::perms bits = file.status().permissions();
    if ((bits & fs::perms::owner_exec) == fs::perms::none || (bits & fs::perms::others_exec) == fs::perms::none)
      notRunnable.push_back(fs::path(file.path()).lexically_relative(trov_test::SourcePath("tools")).string());
  }
  std::sort(notRunnable.begin(), notRunnable.end());
  EXPECT_EQ(notRunnable, std::vector<std::string>());
}

// A link at an output's name, to a file the user keeps elsewhere, is
// replaced by the new output; the file it pointed at stays as it was.
TEST_F(ScriptOutputTest, EveryScriptReplacesALinkAtAnOutputInsteadOfWritingThroughIt) {
  const std::string precious = folder.root() + "/precious";
  for (const Script& script : kScripts) {
    SCOPED_TRACE(script.path);
    const auto& clean = CleanOutputs(script);
    ASSERT_FALSE(clean.empty());
    Refill({});
    fs::remove_all(precious);
    ASSERT_TRUE(fs::create_directory(precious));
    std::map<std::string, std::string> kept;
    for (const auto& entry : clean) {
      kept[entry.first] = "precious " + entry.first;
      ASSERT_TRUE(trov_test::WriteFileText(precious + "/" + entry.first, kept[entry.first]));
      ASSERT_EQ(::symlink(("../precious/" + entry.first).c_str(), (out + "/" + entry.first).c_str()), 0);
    }
    const ToolRun run = RunScript(script.path, script.arguments(out));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Snapshot(precious), kept);
    EXPECT_EQ(Snapshot(out), clean);
  }
}

// A disk that fills up while an output is written (the file-size limit
// stands for it) ends the run with status 1, and every output the folder
// held before is still there, whole; nothing else is. (The limit cuts what
// the script says short too: the line is checked below, where it fits.)
TEST_F(ScriptOutputTest, EveryScriptCutShortByAFullDiskKeepsItsPreviousOutputs) {
  for (const Script& script : kScripts) {
    SCOPED_TRACE(script.path);
    std::map<std::string, std::string> previous;
    for (const auto& entry : CleanOutputs(script)) previous[entry.first] = "previous " + entry.first;
    Refill(previous);
    const ToolRun run = RunScript(script.path, script.arguments(out), [] { trov_test::LimitFileSize(8); });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Snapshot(out), previous);
  }
}

// The same for the writer alone, with a limit that leaves room for the
// line that says why: the output is named, the previous file stays whole,
// and no temporary file is left, named or not.
TEST_F(ScriptOutputTest, TheWriterCutShortByAFullDiskSaysSoAndKeepsThePreviousFile) {
  const std::string output = out + "/Output";
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    ASSERT_TRUE(trov_test::WriteFileText(output, "previous"));
    std::vector<std::string> words = {"-", "write", "1"};
    if (named) words.push_back("--named");
    words.insert(words.end(), {"--write", output + "=" + std::string(4096, 'x')});
    const ToolRun run = Drive(words, [] { trov_test::LimitFileSize(2048); });
    trov_test::ExpectRefusal(run, 1,
                             {"outputfile_driver.py: cannot write \"" + output + "\": File too large\n"});
    EXPECT_EQ(Snapshot(out), (std::map<std::string, std::string>{{"Output", "previous"}}));
  }
}

// A script ended by SIGINT (Ctrl-C), SIGTERM, SIGHUP or SIGKILL while it
// writes dies of that signal, without a Python traceback, and leaves its
// folder exactly as it was.
TEST_F(ScriptOutputTest, EveryScriptEndedWhileItWritesLeavesItsFolderAsItWas) {
  const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
  for (const Script& script : kScripts) {
    std::map<std::string, std::string> previous = {{"other.txt", "not an output"}};
    for (const auto& entry : CleanOutputs(script)) previous[entry.first] = "previous " + entry.first;
    for (const int signal : kSignals) {
      const std::string name = sigabbrev_np(signal);
      SCOPED_TRACE(std::string(script.path) + ", SIG" + name);
      Refill(previous);
      std::vector<std::string> words = {name, "write", "1", gScripts + "/" + script.path};
      for (const std::string& word : script.arguments(out)) words.push_back(word);
      const ToolRun run = Drive(words);
      EXPECT_EQ(run.signal, signal) << run.err;
      EXPECT_EQ(run.err.find("Traceback"), std::string::npos) << run.err;
      EXPECT_EQ(Snapshot(out), previous);
    }
  }
}

// Three outputs a, b and c, each holding "old", written "new" by the
// driver, which sends itself a signal or fails a step at the nth time the
// writer reaches it: each output is either as it was or whole and new, and
// nothing else is left in the folder. An output whose new file is taking
// its name ("link", "rename") is put in place before the signal ends the
// run; one still being written is not.
TEST_F(ScriptOutputTest, TheWriterLeavesEachOutputAsItWasOrWholeAndNew) {
  struct Case {
    const char* what;  // a signal, or EIO
    const char* step;
    int nth;
    bool named;            // the file system makes no unnamed file
    const char* expected;  // for a, b and c: n new, o old
    int signal;            // what ended the run; 0 when it exited with 1
  };
  const Case kCases[] = {
      {"INT", "write", 2, false, "ooo", SIGINT},    {"TERM", "sync", 1, false, "ooo", SIGTERM},
      {"HUP", "write", 3, false, "ooo", SIGHUP},    {"KILL", "write", 2, false, "ooo", SIGKILL},
      {"KILL", "sync", 3, false, "ooo", SIGKILL},   {"INT", "link", 1, false, "noo", SIGINT},
      {"TERM", "rename", 2, false, "nno", SIGTERM}, {"HUP", "rename", 3, false, "nnn", SIGHUP},
      {"INT", "write", 2, true, "ooo", SIGINT},     {"TERM", "sync", 3, true, "ooo", SIGTERM},
      {"HUP", "write", 1, true, "ooo", SIGHUP},     {"HUP", "rename", 1, true, "noo", SIGHUP},
      {"EIO", "write", 2, false, "ooo", 0},         {"EIO", "sync", 1, true, "ooo", 0},
      {"EIO", "link", 2, false, "noo", 0},          {"EIO", "rename", 3, true, "nno", 0},
  };
  const std::string names = "abc";
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.what) + " at " + c.step + " " + std::to_string(c.nth) +
                 (c.named ? ", named" : ""));
    std::map<std::string, std::string> expected;
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string name(1, names[i]);
      ASSERT_TRUE(trov_test::WriteFileText(out + "/" + name, "old " + name));
      expected[name] = (c.expected[i] == 'n' ? "new " : "old ") + name;
    }
    std::vector<std::string> words = {c.what, c.step, std::to_string(c.nth)};
    if (c.named) words.push_back("--named");
    words.push_back("--write");
    for (const char name : names) words.push_back(out + "/" + name + "=new " + name);
    const ToolRun run = Drive(words);
    if (c.signal) {
      EXPECT_EQ(run.signal, c.signal) << run.err;
      EXPECT_EQ(run.err.find("Traceback"), std::string::npos) << run.err;
    } else {
      const std::string failed = out + "/" + names[size_t(c.nth - 1)];
      trov_test::ExpectRefusal(
          run, 1, {"outputfile_driver.py: cannot write \"" + failed + "\": Input/output error\n"});
    }
    EXPECT_EQ(Snapshot(out), expected);
  }
}

// What stands at an output's name is judged before anything is written:
// a link is replaced, never written through; a folder is refused; a device
// or a fifo is written into and stays; a file this user may not write, or
// one in a folder this user may not write, stays whole. A new file takes
// 0666 less the umask, a replaced one keeps its mode.
TEST_F(ScriptOutputTest, TheWriterJudgesWhatStandsAtTheName) {
  const std::string elsewhere = folder.root() + "/elsewhere";
  const std::string target = out + "/Target";
  int reader = -1;  // the test's end of a fifo
  struct Case {
    const char* what;
    std::function<void()> make;  // what stands at the name
    std::vector<std::string> words;
    std::function<void()> prepare;  // in the run's process
    std::string said;               // empty: written
    std::function<void()> check;
  };
  const auto outputIs = [&](const std::string& text) {
    struct stat st {};
    EXPECT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(FileText(target), text);
  };
  const auto modeIs = [&](unsigned mode) {
    struct stat st {};
    EXPECT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  };
  const Case kCases[] = {
      {"a link to a file elsewhere",
       [&] {
         ASSERT_TRUE(trov_test::WriteFileText(elsewhere, "kept"));
         ASSERT_EQ(::symlink(elsewhere.c_str(), target.c_str()), 0);
       },
       {"--write", target + "=new"},
       nullptr,
       "",
       [&] {
         outputIs("new");
         EXPECT_EQ(FileText(elsewhere), "kept");
       }},
      {"a link that leads nowhere",
       [&] { ASSERT_EQ(::symlink(elsewhere.c_str(), target.c_str()), 0); },
       {"--write", target + "=new"},
       nullptr,
       "",
       [&] {
         outputIs("new");
         EXPECT_FALSE(trov_test::Exists(elsewhere));
       }},
      {"a link to a folder",
       [&] {
         ASSERT_TRUE(fs::create_directory(elsewhere));
         ASSERT_EQ(::symlink(elsewhere.c_str(), target.c_str()), 0);
       },
       {"--write", target + "=new"},
       nullptr,
       "",
       [&] {
         outputIs("new");
         EXPECT_TRUE(fs::is_empty(elsewhere));
       }},
      {"a folder",
       [&] { ASSERT_TRUE(fs::create_directory(target)); },
       {"--write", target + "=new"},
       nullptr,
       "cannot write \"" + target + "\": it is a folder\n",
       [&] { EXPECT_TRUE(fs::is_empty(target)); }},
      {"the null device",
       nullptr,
       {"--write", "/dev/null=new"},
       nullptr,
       "",
       [] { EXPECT_TRUE(trov_test::IsCharDevice("/dev/null")); }},
      {"a link to the null device",
       [&] { ASSERT_EQ(::symlink("/dev/null", target.c_str()), 0); },
       {"--write", target + "=new"},
       nullptr,
       "",
       [&] { EXPECT_TRUE(trov_test::IsLink(target)); }},
      // The device takes its bytes before any file is replaced.
      {"a full device after a file",
       [&] { ASSERT_TRUE(trov_test::WriteFileText(target, "old")); },
       {"--write", target + "=new", "/dev/full=new"},
       nullptr,
       "cannot write \"/dev/full\": No space left on device\n",
       [&] {
         outputIs("old");
         EXPECT_TRUE(trov_test::IsCharDevice("/dev/full"));
       }},
      {"a fifo no one reads",
       [&] { ASSERT_TRUE(trov_test::MakeFifo(target)); },
       {"--write", target + "=new"},
       nullptr,
       "cannot write \"" + target + "\": it is a fifo with no reader\n",
       [&] { EXPECT_TRUE(trov_test::IsFifo(target)); }},
      {"a fifo the test reads",
       [&] {
         ASSERT_TRUE(trov_test::MakeFifo(target));
         reader = ::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
         ASSERT_GE(reader, 0);
       },
       {"--write", target + "=new"},
       nullptr,
       "",
       [&] {
         char got[8] = {};
         EXPECT_EQ(::read(reader, got, sizeof got), 3);
         EXPECT_EQ(std::string(got), "new");
         EXPECT_TRUE(trov_test::IsFifo(target));
       }},
      {"a file of mode 0604",
       [&] {
         ASSERT_TRUE(trov_test::WriteFileText(target, "old"));
         ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
       },
       {"--write", target + "=new"},
       nullptr,
       "",
       [&] {
         outputIs("new");
         modeIs(0604);
       }},
      {"a file of mode 0604, the file system making no unnamed file",
       [&] {
         ASSERT_TRUE(trov_test::WriteFileText(target, "old"));
         ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
       },
       {"--named", "--write", target + "=new"},
       nullptr,
       "",
       [&] {
         outputIs("new");
         modeIs(0604);
       }},
      {"nothing, under umask 027",
       nullptr,
       {"--write", target + "=new"},
       [] { ::umask(027); },
       "",
       [&] {
         outputIs("new");
         modeIs(0640);
       }},
      {"nothing, under umask 027, the file system making no unnamed file",
       nullptr,
       {"--named", "--write", target + "=new"},
       [] { ::umask(027); },
       "",
       [&] {
         outputIs("new");
         modeIs(0640);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out);
    fs::remove_all(elsewhere);
    ASSERT_TRUE(fs::create_directory(out));
    if (c.make) c.make();
    std::vector<std::string> words = {"-", "write", "1"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const ToolRun run = Drive(words, c.prepare);
    if (c.said.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
    } else {
      trov_test::ExpectRefusal(run, 1, {"outputfile_driver.py: " + c.said});
    }
    if (c.check) c.check();
    EXPECT_TRUE(trov_test::WriteLeftovers(out).empty());
    if (reader >= 0) ::close(reader);
    reader = -1;
  }
}

// Where the file system has no hard links (link answers EPERM, as on vfat
// or exfat), the staged file is copied under its temporary name instead,
// run after run, and nothing is left beside the outputs.
TEST_F(ScriptOutputTest, TheWriterReplacesFilesWhereTheFileSystemHasNoHardLinks) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::string text = "round " + std::to_string(round);
    const ToolRun run =
        Drive({"-", "write", "1", "--write", out + "/First=" + text, out + "/Second=" + text}, [] {
          if (!trov_test::RefuseHardLinks(EPERM)) ::_exit(125);
        });
    if (run.status == 125) GTEST_SKIP() << "hard links cannot be refused here";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Snapshot(out), (std::map<std::string, std::string>{{"First", text}, {"Second", text}}));
  }
}

// Run as the user who owns it, not as root: a read-only output is refused as
// opening it for writing would be, and a writable one in a folder that user
// may not write is refused for the folder; either stays whole.
TEST_F(ScriptOutputTest, TheWriterLeavesAnOutputTheUserMayNotReplace) {
  // The build's interpreter may live where that user cannot reach it (a
  // version manager's under /root): the system's then. The test's copy of
  // the driver must be in that user's reach too (TMPDIR may be private).
  ASSERT_EQ(::chmod(folder.root().c_str(), 0711), 0);
  const std::string driver = gScripts + "/tests/tools/common/outputfile_driver.py";
  std::string python;
  for (const std::string& candidate : {std::string(TOOLS_PYTHON), std::string("/usr/bin/python3")}) {
    const ToolRun probe =
        trov_test::RunTool(candidate, {"-c", "import sys; open(sys.argv[1]).close()", driver},
                           [&] { trov_test::BecomeNobody(); });
    if (probe.status == 0) {
      python = candidate;
      break;
    }
  }
  if (python.empty()) GTEST_SKIP() << "no Python interpreter that user may run on the driver's copy";
  for (const trov_test::PlaceNobodyMayNotReplace& c : trov_test::PlacesNobodyMayNotReplace(folder.root())) {
    SCOPED_TRACE(c.reason);
    const std::string locked = c.folder + "/Locked.out";
    ASSERT_TRUE(trov_test::WriteFileText(locked, "previous"));
    ASSERT_EQ(::chmod(locked.c_str(), c.mode), 0);
    trov_test::GiveToNobody(locked);
    const std::string named = c.name + "/Locked.out";
    const ToolRun run = Drive(
        {"-", "write", "1", "--write", named + "=new"}, [&] { trov_test::BecomeNobodyIn(folder.root()); },
        python);
    trov_test::ExpectRefusal(run, 1,
                             {"outputfile_driver.py: cannot write \"" + named + "\": " + c.reason + "\n"});
    EXPECT_EQ(FileText(locked), "previous");
    EXPECT_EQ(trov_test::FolderNames(c.folder), std::vector<std::string>{"Locked.out"});
  }
}

// An output that is a file the run read, by any name, or one file named as
// two outputs, is refused before anything is written: every file stays as
// it was; "-" is said as standard output itself. /dev/null may take any
// number of outputs.
TEST_F(ScriptOutputTest, TheWriterRefusesAnInputAndOneFileNamedTwice) {
  const std::string input = out + "/input", first = out + "/First";
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::function<void()> prepare;
    std::string said;  // empty: written
  };
  const std::string kInput = "it is the input \"" + input + "\"\n";
  const Case kCases[] = {
      {"the input by its name",
       {"--read", input, "--write", first + "=new", input + "=new"},
       nullptr,
       "cannot write \"" + input + "\": " + kInput},
      {"the input through a link",
       {"--read", input, "--write", first + "=new", out + "/Link=new"},
       nullptr,
       "cannot write \"" + out + "/Link\": " + kInput},
      {"the input by a second hard name",
       {"--read", input, "--write", first + "=new", out + "/Hard=new"},
       nullptr,
       "cannot write \"" + out + "/Hard\": " + kInput},
      {"the input as standard output",
       {"--read", input, "--write", first + "=new", "-=new"},
       [&] {
         if (::dup2(::open(input.c_str(), O_WRONLY | O_APPEND), 1) != 1) ::_exit(126);
       },
       "cannot write to standard output: " + kInput},
      {"standard output named two ways",
       {"--write", "-=new", "/dev/stdout=new"},
       [] {
         if (!trov_test::EnterOwnDev()) ::_exit(125);
       },
       "cannot write to standard output: it is the same file as the output \"/dev/stdout\"\n"},
      {"one file spelt two ways",
       {"--write", first + "=new", out + "/./First=new"},
       nullptr,
       "cannot write \"" + first + "\": it is the same file as the output \"" + out + "/./First\"\n"},
      {"one file and a link to it",
       {"--write", out + "/Input.link=new", input + "=new"},
       nullptr,
       "cannot write \"" + out + "/Input.link\": it is the same file as the output \"" + input + "\"\n"},
      {"one file and its second hard name",
       {"--write", input + "=new", out + "/Hard=new"},
       nullptr,
       "cannot write \"" + input + "\": it is the same file as the output \"" + out + "/Hard\"\n"},
      {"the null device twice", {"--write", "/dev/null=new", out + "/Null.link=new"}, nullptr, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out);
    ASSERT_TRUE(fs::create_directory(out));
    ASSERT_TRUE(trov_test::WriteFileText(input, "read"));
    ASSERT_EQ(::symlink("input", (out + "/Link").c_str()), 0);
    ASSERT_EQ(::symlink(input.c_str(), (out + "/Input.link").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", (out + "/Null.link").c_str()), 0);
    ASSERT_EQ(::link(input.c_str(), (out + "/Hard").c_str()), 0);
    const auto before = Snapshot(out);
    std::vector<std::string> words = {"-", "write", "1"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const ToolRun run = Drive(words, c.prepare);
    if (run.status == 125) continue;  // no /dev of its own can be made here; the other cases still count
    if (c.said.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
    } else {
      trov_test::ExpectRefusal(run, 1, {"outputfile_driver.py: " + c.said});
    }
    EXPECT_EQ(Snapshot(out), before);
  }
}

// A script whose standard error holds one of its outputs (opened on it by
// its own name, a second hard name or a link; appending, at its start, or
// for reading and writing) would put what it says into the output: the run
// ends with status 1, saying nothing, every file as it was, whether the
// script names its outputs before it reads its source or the writer finds
// the output as it is staged. Tried on the first and last output of each,
// and, for a script that reads a source, with a source it cannot read.
// An output named as standard error itself is the stream chosen, and is
// written there after what it held.
TEST_F(ScriptOutputTest, EveryScriptWhoseStandardErrorHoldsAnOutputIsRefusedSayingNothing) {
  const std::string hard = folder.root() + "/Hard", link = folder.root() + "/Link";
  for (const Script& script : kScripts) {
    const std::map<std::string, std::string>& clean = CleanOutputs(script);
    ASSERT_FALSE(clean.empty()) << script.path;
    for (const std::string& name : {clean.begin()->first, clean.rbegin()->first}) {
      const std::string held = out + "/" + name;
      for (const trov_test::HeldStandardError& way : trov_test::HeldStandardErrors()) {
        if (name != clean.begin()->first && !way.Plain()) continue;
        SCOPED_TRACE(ScriptName(script) + ", " + name + ", " + way.what);
        Refill(clean);
        ASSERT_EQ(::link(held.c_str(), hard.c_str()), 0);
        ASSERT_EQ(::symlink(held.c_str(), link.c_str()), 0);
        const std::string opened = way.hard ? hard : way.link ? link : held;
        const auto before = Snapshot(out);
        const ToolRun run = RunScript(script.path, script.arguments(out), [&] {
          if (::dup2(::open(opened.c_str(), way.mode), 2) != 2) ::_exit(126);
        });
        std::remove(hard.c_str());
        std::remove(link.c_str());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Snapshot(out), before);
      }
    }
  }

  // A script that reads a source judges its outputs first: a source it
  // cannot read is said nowhere.
  for (const char* reader : {"draw_game_fonts.py", "draw_notice_font.py", "draw_logo_pictures.py"}) {
    SCOPED_TRACE(std::string(reader) + ", a source it cannot read");
    const std::map<std::string, std::string>& clean = CleanOutputs(Find(reader));
    Refill(clean);
    const std::string held = out + "/" + clean.begin()->first;
    const ToolRun run = RunScript(Find(reader).path, {folder.root() + "/nosuch", out}, [&] {
      if (::dup2(::open(held.c_str(), O_WRONLY | O_APPEND), 2) != 2) ::_exit(126);
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Snapshot(out), clean);
  }

  const Script& title = Find("draw_default_title.py");
  const std::string log = folder.root() + "/log";
  ASSERT_TRUE(trov_test::WriteFileText(log, "previous"));
  const ToolRun run = RunScript(title.path, {"/dev/stderr"}, [&] {
    if (::dup2(::open(log.c_str(), O_WRONLY | O_APPEND), 2) != 2) ::_exit(126);
  });
  EXPECT_EQ(run.status, 0);
  const Bytes logged = ReadFileBytes(log);
  ASSERT_GT(logged.size(), 8u);
  EXPECT_EQ(Text(Bytes(logged.begin(), logged.begin() + 8)), "previous");
  EXPECT_EQ(Shown(Bytes(logged.begin() + 8, logged.end())), CleanOutputs(title).at("default_title.dds.tga"));
}

// "-" as an output file is standard output: the whole output goes there,
// where the stream stands (after what a file opened for appending held), and
// no file is made. An output folder named "-" is a folder like any other.
TEST_F(ScriptOutputTest, DashAsAnOutputFileIsStandardOutput) {
  const Script& title = Find("draw_default_title.py");
  const Script& tiles = Find("draw_tile_sheets.py");
  const std::string picture = CleanOutputs(title).at("default_title.dds.tga");
  const auto inOut = [&] {
    if (::chdir(out.c_str()) != 0) ::_exit(126);
  };

  ToolRun run = RunScript(title.path, {"-"}, inOut);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Shown(Bytes(run.out.begin(), run.out.end())), picture);
  EXPECT_EQ(trov_test::FolderNames(out), std::vector<std::string>{});

  const std::string log = folder.root() + "/log";
  ASSERT_TRUE(trov_test::WriteFileText(log, "previous"));
  run = RunScript(title.path, {"-"}, [&] {
    inOut();
    if (::dup2(::open(log.c_str(), O_WRONLY | O_APPEND), 1) != 1) ::_exit(126);
  });
  EXPECT_EQ(run.status, 0) << run.err;
  const Bytes logged = ReadFileBytes(log);
  ASSERT_GT(logged.size(), 8u);
  EXPECT_EQ(Text(Bytes(logged.begin(), logged.begin() + 8)), "previous");
  EXPECT_EQ(Shown(Bytes(logged.begin() + 8, logged.end())), picture);
  EXPECT_EQ(trov_test::FolderNames(out), std::vector<std::string>{});

  ASSERT_TRUE(fs::create_directory(out + "/-"));
  run = RunScript(tiles.path, {"-"}, inOut);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Snapshot(out + "/-"), CleanOutputs(tiles));
}

// A standard output that fails the output named "-" is said in the C++
// tools' one form for the stream itself ("<tool>: cannot write to standard
// output: <reason>"), with their status, 1, by every script that writes a
// file; no file is made, not even its other outputs.
TEST_F(ScriptOutputTest, EveryScriptSaysAStandardOutputThatFailsAsTheToolsDo) {
  for (const Script& script : kScripts) {
    std::vector<std::string> words = script.arguments(out);
    const auto file = std::find_if(words.begin(), words.end(), [&](const std::string& word) {
      return word.rfind(out + "/", 0) == 0;
    });
    if (file == words.end()) continue;  // it writes only into folders
    *file = "-";
    for (const trov_test::StreamFailure& failure : trov_test::StreamFailures()) {
      SCOPED_TRACE(std::string(script.path) + ", " + failure.what);
      const ToolRun run = RunScript(script.path, words, [&] {
        if (::chdir(out.c_str()) != 0) ::_exit(126);
        failure.prepare(1);
      });
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, ScriptName(script) + ": cannot write to standard output: " + failure.itself + "\n");
      EXPECT_EQ(trov_test::FolderNames(out), std::vector<std::string>{});
    }
  }
}

// Standard output named by its names in /dev, which cannot take the output
// or that the run may not write, is said as a file named, as the C++ tools
// say it, with status 1, and no file is made; so is "-" where standard
// output holds what standard input reads, and /dev/stdin. /dev/stdout and
// /dev/stdin name the streams, never links to replace: they are tried in a
// /dev of the run's own.
TEST_F(ScriptOutputTest, StandardOutputThatCannotTakeTheOutputIsSaid) {
  const Script& title = Find("draw_default_title.py");
  const std::string input = folder.root() + "/input";
  ASSERT_TRUE(trov_test::WriteFileText(input, "input"));
  struct Case {
    std::string what;
    const char* output;
    std::function<void()> streams;
    std::string said;  // after "draw_default_title.py: cannot write "
  };
  std::vector<Case> cases;
  for (const trov_test::StreamFailure& failure : trov_test::StreamFailures()) {
    for (const char* named : {"/dev/stdout", "/dev/fd/1"}) {
      // The failure made first: the run's own /dev holds no /dev/full.
      cases.push_back({failure.what, named,
                       [&failure] {
                         failure.prepare(1);
                         if (!trov_test::EnterOwnDev()) ::_exit(125);
                       },
                       "\"" + std::string(named) + "\": " + failure.named});
    }
  }
  // Closed as a shell closes it (>&-): no descriptor there at all.
  cases.push_back({"closed by the shell", "-", [] { ::close(1); }, "to standard output: it is closed"});
  cases.push_back({"closed by the shell", "/dev/stdout",
                   [] {
                     if (!trov_test::EnterOwnDev()) ::_exit(125);
                     ::close(1);
                   },
                   "\"/dev/stdout\": it is the program's standard output, which is closed"});
  const auto readInput = [&] {
    if (::dup2(::open(input.c_str(), O_RDONLY), 0) != 0) ::_exit(126);
  };
  cases.push_back({"what standard input reads", "-",
                   [&] {
                     readInput();
                     if (::dup2(::open(input.c_str(), O_WRONLY | O_APPEND), 1) != 1) ::_exit(126);
                   },
                   "to standard output: it holds what standard input reads"});
  cases.push_back({"standard input, a file", "/dev/stdin",
                   [&] {
                     if (!trov_test::EnterOwnDev()) ::_exit(125);
                     readInput();
                   },
                   "\"/dev/stdin\": it is the program's standard input"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what + " into " + c.output);
    const ToolRun run = RunScript(title.path, {c.output}, [&] {
      if (::chdir(out.c_str()) != 0) ::_exit(126);
      c.streams();
    });
    if (run.status == 125) continue;  // no /dev of its own can be made here; the other cases still count
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "draw_default_title.py: cannot write " + c.said + "\n");
    EXPECT_EQ(trov_test::FolderNames(out), std::vector<std::string>{});
  }
  EXPECT_EQ(FileText(input), "input");
}

// Every script asked for help ("--help" or "-h", alone or among its words)
// prints its usage on standard output and exits with 0, writing nothing
// (not even a file named as the word, where it works); given more words
// than it takes, it prints the same text on standard error with the status
// of its usage error.
TEST_F(ScriptOutputTest, EveryScriptSaysItsUsageOnStandardOutputWhenAskedForHelp) {
  const auto inOut = [&] {
    if (::chdir(out.c_str()) != 0) ::_exit(126);
  };
  for (const Script& script : kScripts) {
    SCOPED_TRACE(script.path);
    std::vector<std::string> words = script.arguments(out);
    std::vector<std::string> tooMany = words;
    tooMany.insert(tooMany.end(), {"one", "two", "three"});
    const ToolRun wrong = RunScript(script.path, tooMany, inOut);
    EXPECT_NE(wrong.status, 0);
    EXPECT_EQ(wrong.out, "");
    ASSERT_EQ(wrong.err.rfind("usage: " + ScriptName(script) + " ", 0), 0u) << wrong.err;
    words.push_back("--help");
    for (const std::vector<std::string>& asked : {std::vector<std::string>{"--help"}, {"-h"}, words}) {
      SCOPED_TRACE(asked.back());
      const ToolRun run = RunScript(script.path, asked, inOut);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, wrong.err);
      EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(trov_test::FolderNames(out), std::vector<std::string>{});
  }
}

// Help asked for where standard output takes none of it is no success:
// status 1 and the reason on standard error, in the tools' words.
TEST_F(ScriptOutputTest, EveryScriptAskedForHelpSaysWhenStandardOutputFails) {
  for (const Script& script : kScripts) {
    SCOPED_TRACE(script.path);
    for (const trov_test::StreamFailure& failure : trov_test::StreamFailures()) {
      SCOPED_TRACE(failure.what);
      const ToolRun run = RunScript(script.path, {"--help"}, [&] {
        if (::chdir(out.c_str()) != 0) ::_exit(126);
        failure.prepare(1);
      });
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err,
                ScriptName(script) + ": cannot write the usage to standard output: " + failure.itself + "\n");
    }
  }
}

// The scripts take no options: a word that looks like one, before, between
// or after the script's words, is a usage error naming it, said before
// anything is read or written (no file is made by its name or the others').
// So is an empty word, there, after "--" or in a word's place: it names no
// file or folder (not the working folder, where an output folder's files
// would land).
TEST_F(ScriptOutputTest, EveryScriptRefusesAnOptionItDoesNotTakeAndAnEmptyWord) {
  const auto inOut = [&] {
    if (::chdir(out.c_str()) != 0) ::_exit(126);
  };
  const std::string kEmpty = "an empty word \"\" names nothing";
  struct Refused {
    std::vector<std::string> words;  // put among the script's words
    std::string line;
  };
  const Refused kRefused[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"--help=x"}, "unknown option \"--help=x\""},
      {{"-x"}, "unknown option \"-x\""},
      {{""}, kEmpty},
      {{"--", ""}, kEmpty},
  };
  for (const Script& script : kScripts) {
    SCOPED_TRACE(script.path);
    const std::string usage = RunScript(script.path, {"--help"}).out;
    ASSERT_EQ(usage.rfind("usage: " + ScriptName(script) + " ", 0), 0u) << usage;
    const int status = ScriptName(script) == "write_tube_effects.py" ? 2 : 1;
    const std::vector<std::string> operands = script.arguments(out);
    std::vector<std::pair<std::vector<std::string>, std::string>> calls;
    for (const Refused& refused : kRefused) {
      for (size_t at = 0; at <= operands.size(); ++at) {
        std::vector<std::string> words = operands;
        words.insert(words.begin() + at, refused.words.begin(), refused.words.end());
        calls.emplace_back(words, refused.line);
      }
    }
    for (size_t at = 0; at < operands.size(); ++at) {
      std::vector<std::string> words = operands;
      words[at].clear();
      calls.emplace_back(words, kEmpty);
    }
    for (const auto& [words, line] : calls) {
      std::string shown;
      for (const std::string& word : words) shown += " '" + word + "'";
      SCOPED_TRACE(shown);
      const ToolRun run = RunScript(script.path, words, inOut);
      EXPECT_EQ(run.status, status);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, ScriptName(script) + ": " + line + "\n" + usage);
      EXPECT_EQ(trov_test::FolderNames(out), std::vector<std::string>{});
    }
  }
}

// The word refused is shown as the C++ tools show it (PrintableText): its
// letters as they are, what a terminal would obey and every byte that is no
// UTF-8 as "\xNN", a backslash doubled, and no more than 64 bytes of it. The
// scripts share one reader of their words, so one script tries it.
TEST_F(ScriptOutputTest, AnUnknownOptionIsShownAsTheToolsShowIt) {
  const Script& title = Find("draw_default_title.py");
  const std::string usage = RunScript(title.path, {"--help"}).out;
  const auto inOut = [&] {
    if (::chdir(out.c_str()) != 0) ::_exit(126);
  };
  for (const std::string& word :
       {std::string("--caf\xc3\xa9"), std::string("-\xe9"), std::string("-\x1b[2J\xe2\x80\xae"),
        std::string("-a\\b\"c"), "-" + std::string(70, 'k')}) {
    SCOPED_TRACE(PrintableText(word));
    const ToolRun run = RunScript(title.path, {word, "picture.tga"}, inOut);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "draw_default_title.py: unknown option \"" + PrintableText(word) + "\"\n" + usage);
  }
  EXPECT_EQ(trov_test::FolderNames(out), std::vector<std::string>{});
}

// Each name given to a driver as its bytes in hex: the line it printed for
// each, in order, is the one expected of the name.
void ExpectEachNameShown(const std::vector<trov_test::PrintableName>& names,
                         const std::function<ToolRun(const std::vector<std::string>& words)>& drive,
                         const std::function<std::string(const trov_test::PrintableName&)>& expected) {
  std::vector<std::string> words;
  for (const trov_test::PrintableName& name : names) words.push_back(trov_test::HexOf(name.bytes));
  const ToolRun run = drive(words);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  for (const trov_test::PrintableName& name : names) {
    SCOPED_TRACE(name.what + " (" + trov_test::HexOf(name.bytes) + ")");
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << run.out;
    EXPECT_EQ(line, expected(name));
  }
}

// Every name of the table (tests/support/printable_names.txt) comes out of
// the scripts' printable_text and printable_path as out of the C++ tools':
// given as bytes, and as the text the system hands a script for a name.
TEST_F(ScriptOutputTest, EveryNameOfTheTableIsShownAsTheToolsShowIt) {
  ExpectEachNameShown(
      trov_test::PrintableNames(),
      [](const std::vector<std::string>& words) {
        return RunScript("tests/tools/common/printable_driver.py", words);
      },
      [](const trov_test::PrintableName& name) {
        return name.asText + "\t" + name.asPath + "\t" + name.asText + "\t" + name.asPath;
      });
}

// The shell scripts (make_attract_loop.sh) show a word as a text out of
// their own printable_text, in bash alone: every name of the table comes
// out as out of the C++ tools', but one with a NUL byte, which no word of a
// command line can hold.
TEST(ShellScriptText, EveryNameOfTheTableIsShownAsTheToolsShowIt) {
  std::vector<trov_test::PrintableName> names;
  for (const trov_test::PrintableName& name : trov_test::PrintableNames())
    if (name.bytes.find('\0') == std::string::npos) names.push_back(name);
  // A copy of the driver, with what it sources, in a checkout of the test's own.
  const trov_test::TempUserFolder folder;
  const std::string checkout = folder.root() + "/checkout";
  ASSERT_TRUE(trov_test::CopyCheckoutFiles(
      checkout, {"tests/tools/common/printable_driver.sh", "tools/common/printabletext.sh"}));
  ExpectEachNameShown(
      names,
      [&](const std::vector<std::string>& words) {
        return trov_test::RunTool(checkout + "/tests/tools/common/printable_driver.sh", words);
      },
      [](const trov_test::PrintableName& name) { return name.asText; });
}

// "--" ends the options: an output whose name begins with '-' is reached
// after it, "--help" among them; "-" is standard output on either side.
TEST_F(ScriptOutputTest, AWordAfterTwoDashesIsAnOutputWhateverItLooksLike) {
  const Script& title = Find("draw_default_title.py");
  const Script& tiles = Find("draw_tile_sheets.py");
  const std::string picture = CleanOutputs(title).at("default_title.dds.tga");
  const auto inOut = [&] {
    if (::chdir(out.c_str()) != 0) ::_exit(126);
  };
  for (const char* name : {"-x", "--help", "--"}) {
    SCOPED_TRACE(name);
    const ToolRun run = RunScript(title.path, {"--", name}, inOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Snapshot(out), (std::map<std::string, std::string>{{name, picture}}));
    Refill({});
  }
  ToolRun run = RunScript(title.path, {"--", "-"}, inOut);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Shown(Bytes(run.out.begin(), run.out.end())), picture);
  ASSERT_TRUE(fs::create_directory(out + "/-f"));
  run = RunScript(tiles.path, {"--", "-f"}, inOut);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Snapshot(out + "/-f"), CleanOutputs(tiles));
}

// A plain file, or a path through one, where a script's output folder goes
// is said in one line naming where it could not write, with status 1; the
// file stays as it was.
TEST_F(ScriptOutputTest, EveryScriptGivenAPlainFileForItsOutputFolderSaysSo) {
  const std::string plain = folder.root() + "/plain";
  ASSERT_TRUE(trov_test::WriteFileText(plain, "kept"));
  for (const Script& script : kScripts) {
    for (const std::string& where : {plain, plain + "/sub"}) {
      SCOPED_TRACE(std::string(script.path) + " into " + where);
      const ToolRun run = RunScript(script.path, script.arguments(where));
      EXPECT_EQ(run.status, 1);
      const std::string start = ScriptName(script) + ": cannot write \"" + where + "/";
      EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
      const std::string end = "\": Not a directory\n";
      EXPECT_TRUE(run.err.size() > end.size() &&
                  run.err.compare(run.err.size() - end.size(), end.size(), end) == 0)
          << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_EQ(FileText(plain), "kept");
    }
  }
}

// A script that reads a source names it in every refusal as the C++ tools
// would (PrintablePath): a name with an escape sequence, a direction
// override or a byte that is no UTF-8, missing or holding no good source,
// comes out escaped, never obeyed, its letters and its backslash as they
// are. A source that does not read is said as the C++ tools say it, the
// name once and escaped once, then the system's reason or where the text
// would not decode; a word of the source is shown as a text.
TEST_F(ScriptOutputTest, EveryScriptThatReadsASourceShowsItsNameEscaped) {
  const std::string out = folder.root() + "/out";
  const std::string odd = folder.root() + "/odd\x1b[2J\xe2\x80\xae\\caf\xc3\xa9\xe9.txt";
  const std::string shown = PrintablePath(odd);
  struct Case {
    const char* script;
    const char* text;           // the source; null for none there
    std::string before, after;  // the line said, around the name
  };
  const Case kCases[] = {
      {"tools/fontbake/draw_game_fonts.py", nullptr, "draw_game_fonts.py: cannot read \"",
       "\": No such file or directory"},
      {"tools/fontbake/draw_notice_font.py", nullptr, "draw_notice_font.py: cannot read \"",
       "\": No such file or directory"},
      {"tools/logopics/draw_logo_pictures.py", nullptr, "draw_logo_pictures.py: cannot read \"",
       "\": No such file or directory"},
      {"tools/fontbake/draw_game_fonts.py", "height 8\n\xff\n", "draw_game_fonts.py: cannot read \"",
       "\": byte 9 is not utf-8 (invalid start byte)"},
      {"tools/fontbake/draw_game_fonts.py", "height 8\x1b\xc3\xa9\\\n", "",
       ":1: \"8\\x1B\xc3\xa9\\\\\" is not a whole number"},
      {"tools/fontbake/draw_game_fonts.py", "height 7\n", "", ": the engine font is not 8 pixels high"},
      {"tools/logopics/draw_logo_pictures.py", "; no pieces\n", "", ":1: the logo has no pieces"},
      {"tools/logopics/draw_logo_pictures.py", "Piece0 = 0 0 1\n", "",
       ":1: a piece is \"PieceN = x y\" four times, in numbers"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.script) + ", " + (c.text ? PrintableText(c.text) : "no source"));
    std::remove(odd.c_str());
    if (c.text) {
      ASSERT_TRUE(trov_test::WriteFileText(odd, c.text));
    }
    const ToolRun run = RunScript(c.script, {odd, out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.before + shown + c.after + "\n");
    EXPECT_EQ(trov_test::FolderNames(out), std::vector<std::string>{});
  }
}

}  // namespace

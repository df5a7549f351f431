#include "tools/common/WriteOutput.h"
#include "tools/common/StandardStreams.h"

#include "engine/core/NOutputFile.h"
#include "engine/core/NStandardDescriptors.h"

#include "tools/crtmesh/CRTMesh.h"
#include "tools/ddsconv/DDSConv.h"
#include "tools/fontbake/FontBake.h"
#include "tools/mapc/MapCompiler.h"
#include "tools/nddcook/nddcook.h"
#include "tools/nm2c/Nm2c.h"
#include "tools/npk/npk.h"
#include "tools/sfxgen/SfxGen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/game/world/TinyMapImage.h"
#include "tests/support/CallStop.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/OwnCheckout.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

namespace {

namespace fs = std::filesystem;
using trov_test::ReadFileBytes;
using trov_test::RunTool;
using trov_test::ToolRun;

std::string ReadText(const std::string& path) {
  const trov_test::Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Every host tool that writes a file, with a source it takes: its arguments
// for writing `out`, the sources lying in `in`.
struct Tool {
  const char* name;
  // Its Run function, called in a forked child as its main would; null for
  // npk, which has none and is started from its built program.
  int (*run)(int argc, char** argv);
  // The name its messages start with; null for npk, whose pack writer
  // says why it failed through the engine's log.
  const char* says;
  std::vector<std::string> (*arguments)(const std::string& in, const std::string& out);
  // The built program, from the build folder.
  const char* program;
};

const Tool kTools[] = {
    {"nddcook cook", [](int c, char** v) { return nddcook::Run(c, v); }, "nddcook",
     [](const std::string& in, const std::string& out) -> std::vector<std::string> {
       return {"cook", in + "/Ok.ndd.xml", out};
     },
     NDDCOOK_TOOL},
    {"nddcook dump", [](int c, char** v) { return nddcook::Run(c, v); }, "nddcook",
     [](const std::string& in, const std::string& out) -> std::vector<std::string> {
       return {"dump", in + "/Ok.ndd", out};
     },
     NDDCOOK_TOOL},
    {"mapc", [](int c, char** v) { return mapc::Run(c, v); }, "mapc",
     [](const std::string& in, const std::string& out) -> std::vector<std::string> {
       return {in + "/Tiny.map.txt", out};
     },
     MAPC_TOOL},
    {"ddsconv", [](int c, char** v) { return ddsconv::Run(c, v); }, "ddsconv",
     [](const std::string& in, const std::string& out) -> std::vector<std::string> {
       return {in + "/Pic.tga", out};
     },
     DDSCONV_TOOL},
    {"crtmesh", [](int c, char** v) { return crtmesh::Run(c, v); }, "crtmesh",
     [](const std::string& in, const std::string& out) -> std::vector<std::string> {
       return {in + "/Fine.m3d.txt", out};
     },
     CRTMESH_TOOL},
    {"nm2c", [](int c, char** v) { return nm2c::Run(c, v); }, "nm2c",
     [](const std::string& in, const std::string& out) -> std::vector<std::string> {
       return {in + "/Fine.nm2.txt", out};
     },
     NM2C_TOOL},
    {"sfxgen", [](int c, char** v) { return sfxgen::Run(c, v); }, "sfxgen",
     [](const std::string& in, const std::string& out) -> std::vector<std::string> {
       return {in + "/Good.wav.txt", out};
     },
     SFXGEN_TOOL},
    {"fontbake", [](int c, char** v) { return fontbake::Run(c, v); }, "fontbake",
     [](const std::string& in, const std::string& out) -> std::vector<std::string> {
       return {in + "/Small.uv.txt", out, in + "/Sheet.dds"};
     },
     FONTBAKE_TOOL},
    {"npk create", nullptr, nullptr,
     [](const std::string& in, const std::string& out) -> std::vector<std::string> {
       return {"create", out, in + "/Packed"};
     },
     NPK_TOOL},
};

// A 2 x 2 picture in the plainest TGA form: uncompressed, 24 bits.
const trov_test::Bytes kTinyTGA = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0,
                                   1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

class ToolOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::create_directories(in));
    ASSERT_TRUE(fs::create_directories(out));
    ASSERT_TRUE(fs::create_directories(in + "/Packed"));
    const std::vector<std::pair<std::string, std::string>> sources = {
        {"Ok.ndd.xml", "<Class Name=\"NPlainEntity\" />\r\n"},
        {"Tiny.map.txt", kTinyMapSource},
        {"Fine.m3d.txt", "[Screen]\nWidth=2\nHeight=2\nRadius=6\nColumns=4\nRows=4\n"},
        {"Fine.nm2.txt", "pulse1 C4:4\n"},
        {"Good.wav.txt", "length 0.01\nsine 440\n"},
        {"Small.uv.txt", "height 3\nsheet 8 8\nspace 32 2\nglyph A\n.#.\n###\n#.#\n"},
        {"Packed/Entry.txt", "an entry\n"},
    };
    for (const auto& [name, text] : sources) ASSERT_TRUE(trov_test::WriteFileText(in + "/" + name, text));
    ASSERT_TRUE(trov_test::WriteFileBytes(in + "/Pic.tga", kTinyTGA));
    ASSERT_EQ(Run(kTools[0], in + "/Ok.ndd").status, 0);
  }

  ToolRun Run(const Tool& tool, const std::string& output, const std::function<void()>& prepare = [] {}) {
    return RunWith(tool, tool.arguments(in, output), prepare);
  }
  // What the tool writes into a plain file, for a run that writes elsewhere
  // to match; empty where it wrote nothing.
  trov_test::Bytes PlainOutput(const Tool& tool) {
    const std::string plain = out + "/Plain.out";
    std::remove(plain.c_str());
    if (Run(tool, plain).status != 0) return {};
    const trov_test::Bytes bytes = ReadFileBytes(plain);
    std::remove(plain.c_str());
    return bytes;
  }
  ToolRun RunWith(const Tool& tool, std::vector<std::string> words, const std::function<void()>& prepare) {
    if (!tool.run) return RunTool(trov_test::BuildPath(NPK_TOOL), words, prepare);
    words.insert(words.begin(), tool.says);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return trov_test::RunForked([&] { return tool.run(int(words.size()), argv.data()); }, prepare);
  }

  trov_test::TempUserFolder folder;
  const std::string in = folder.root() + "/in";
  const std::string out = folder.root() + "/out";
};

// Nothing standing at the fixed temporary name of old, "<output>.tmp", is
// followed, opened or changed; the output is written all the same.
TEST_F(ToolOutputTest, EveryToolWritesPastWhatIsPlantedAtTheOldTemporaryName) {
  const std::string victim = folder.root() + "/victim";
  ASSERT_TRUE(trov_test::WriteFileText(victim, "not the tool's"));
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    const std::string linked = out + "/Linked.out";
    const std::string fifoed = out + "/Fifoed.out";
    ASSERT_EQ(::symlink(victim.c_str(), (linked + ".tmp").c_str()), 0);
    ASSERT_TRUE(trov_test::MakeFifo(fifoed + ".tmp"));
    for (const std::string& output : {linked, fifoed}) {
      const ToolRun run = Run(tool, output);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_GT(ReadFileBytes(output).size(), 0u);
    }
    EXPECT_EQ(ReadText(victim), "not the tool's");
    EXPECT_TRUE(trov_test::IsLink(linked + ".tmp"));
    EXPECT_TRUE(trov_test::IsFifo(fifoed + ".tmp"));
    EXPECT_TRUE(trov_test::WriteLeftovers(out).empty());
    fs::remove_all(out);
    fs::create_directory(out);
  }
}

// What an output held before each run: for npk create, which replaces only
// a pack, a pack.
trov_test::Bytes Previous(const Tool& tool) {
  return tool.run ? trov_test::Bytes{'k', 'e', 'p', 't', '\n'} : trov_test::PackImage({{"Old.txt", "previous"}});
}

// What a tool says when it cannot write `path`: "<tool>: cannot write
// "<path>": <reason>", or for npk the path and the reason.
std::vector<std::string> Said(const Tool& tool, const std::string& path, const std::string& reason) {
  if (!tool.says) return {path, reason};
  return {std::string(tool.says) + ": cannot write \"" + path + "\": " + reason};
}

// A device is written into and stays a device; a folder is refused by name
// and stays as it was.
TEST_F(ToolOutputTest, EveryToolWritesIntoADeviceAndRefusesAFolder) {
  const bool madeDevice = trov_test::MakeNullDevice(out + "/Null");
  ASSERT_TRUE(fs::create_directory(out + "/Folder"));
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    for (const std::string& device : {std::string("/dev/null"), out + "/Null"}) {
      if (device == out + "/Null" && !madeDevice) continue;  // no right to make a device node here
      const ToolRun run = Run(tool, device);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(trov_test::IsCharDevice(device));
    }
    trov_test::ExpectRefusal(Run(tool, out + "/Folder"), 1, Said(tool, out + "/Folder", "it is a folder"));
    EXPECT_TRUE(trov_test::IsFolder(out + "/Folder"));
    EXPECT_TRUE(fs::is_empty(out + "/Folder"));
  }
  EXPECT_TRUE(trov_test::WriteLeftovers(out).empty());
}

// What the tool reads, another program's descriptors and its own that are
// no output are refused at once with the real reason, and what they hold
// stays as it was: /dev/fd/3 (a file the shell opened, "3>> f3"); the
// tool's standard input, a pipe ("echo hi | tool ... /dev/fd/0"), a fifo
// ("tool ... fifo <>fifo", named directly or through a link) or a plain
// file ("tool ... f < f"), also where standard output holds the same file
// or fifo ("tool ... f <f >>f", "tool ... fifo <>fifo 1>&0"); a plain file
// another program (the test) holds, named in /proc, through a link, or by a
// number it has not open; and the tool's own standard output opened only
// for reading, or closed at start-up, which the tool's main opens so.
TEST_F(ToolOutputTest, EveryToolRefusesADescriptorThatIsNotItsOutput) {
  const std::string appended = folder.root() + "/f3", input = folder.root() + "/input";
  const std::string others = folder.root() + "/others";
  const std::string fifo = out + "/Input.fifo", linked = out + "/Input.link", toOthers = out + "/Others.link";
  ASSERT_TRUE(trov_test::MakeFifo(fifo));
  ASSERT_EQ(::symlink(fifo.c_str(), linked.c_str()), 0);
  // The test's own descriptors: 77 holds a plain file, 78 is not open.
  constexpr int kHeld = 77, kNotOpen = 78;
  ASSERT_TRUE(trov_test::WriteFileText(others, ""));
  const int holding = ::open(others.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holding, 0);
  ASSERT_EQ(::dup3(holding, kHeld, O_CLOEXEC), kHeld);
  ::close(holding);
  ::close(kNotOpen);
  const std::string heldByOthers = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(kHeld);
  ASSERT_EQ(::symlink(heldByOthers.c_str(), toOthers.c_str()), 0);
  const auto inputFrom = [](const std::string& file, int flags) {
    if (::dup2(::open(file.c_str(), flags), 0) != 0) ::_exit(126);
  };
  const std::string kInput = "it is the program's standard input";
  const std::string kOthers = "it is another program's descriptor";
  struct Case {
    std::string output;
    std::string reason;
    std::function<void()> prepare;
  };
  const auto inputAppendedToo = [&] {
    inputFrom(input, O_RDONLY);
    if (::dup2(::open(input.c_str(), O_WRONLY | O_APPEND), 1) != 1) ::_exit(126);
  };
  const auto fifoOutputToo = [&] {
    inputFrom(fifo, O_RDWR);
    if (::dup2(0, 1) != 1) ::_exit(126);
  };
  const Case kCases[] = {
      {"/dev/fd/3", "it is the program's descriptor 3, not its standard output or error",
       [&] {
         if (::dup2(::open(appended.c_str(), O_WRONLY | O_APPEND), 3) != 3) ::_exit(126);
       }},
      {"/dev/fd/0", kInput,
       [] {
         int ends[2];
         if (::pipe(ends) != 0 || ::write(ends[1], "hi\n", 3) != 3 || ::dup2(ends[0], 0) != 0) ::_exit(126);
       }},
      {fifo, kInput, [&] { inputFrom(fifo, O_RDWR); }},
      {linked, kInput, [&] { inputFrom(fifo, O_RDWR); }},
      {input, kInput, [&] { inputFrom(input, O_RDONLY); }},
      {input, kInput, inputAppendedToo},
      {"/dev/stdout", kInput, inputAppendedToo},
      {fifo, kInput, fifoOutputToo},
      {"/dev/stdout", kInput, fifoOutputToo},
      {heldByOthers, kOthers, nullptr},
      {toOthers, kOthers, nullptr},
      {"/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(kNotOpen), kOthers, nullptr},
      {"/dev/stdout", "it is the program's standard output, open only for reading",
       [] {
         if (::dup2(::open("/dev/null", O_RDONLY), 1) != 1) ::_exit(126);
       }},
      {"/dev/stdout", "it is the program's standard output, which is closed",
       [] {
         ::close(1);
         OpenStandardDescriptors();
       }},
  };
  for (const Tool& tool : kTools) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(tool.name) + " into " + c.output + ": " + c.reason);
      ASSERT_TRUE(trov_test::WriteFileText(appended, "kept\n"));
      ASSERT_TRUE(trov_test::WriteFileBytes(input, Previous(tool)));
      ASSERT_TRUE(trov_test::WriteFileBytes(others, Previous(tool)));
      const ToolRun run = Run(tool, c.output, [&] {
        ::close(kHeld);  // another program's, not the tool's
        if (c.prepare) c.prepare();
      });
      // npk create reads what stands there first, and replaces only a pack.
      const bool readFirst = !tool.run && c.output == "/dev/fd/3";
      trov_test::ExpectRefusal(run, 1, readFirst ? std::vector<std::string>{"create replaces only a pack"}
                                                 : Said(tool, c.output, c.reason));
      EXPECT_EQ(ReadText(appended), "kept\n");
      EXPECT_EQ(ReadFileBytes(input), Previous(tool));
      EXPECT_EQ(ReadFileBytes(others), Previous(tool));
      EXPECT_TRUE(trov_test::IsFifo(fifo));
      EXPECT_TRUE(trov_test::IsLink(linked));
      EXPECT_TRUE(trov_test::IsLink(toOthers));
    }
  }
  ::close(kHeld);
}

// Every tool that reads a file and writes one, for the refusal of an output
// that is one of its inputs: the file in `in` it reads, and where its output
// lands.
struct Reader {
  const char* name;
  int (*run)(int argc, char** argv);  // called in a forked child, as its main would
  // Else the program started, with the words before the arguments; a
  // script is run from `checkout`, the test's own copy of the scripts.
  std::vector<std::string> (*program)(const std::string& checkout);
  const char* says;  // the name its line starts with; null for npk (path and reason)
  // The file the output is named as: the one it reads, where `writes` is
  // null and the output is the path given; else the one it writes in the
  // folder given, which it is then made to read from.
  const char* reads;
  const char* writes;
  const char* text;  // what that file holds, where the fixture makes none
  // Its words for reading `source` and writing `out`; any other output goes
  // into the folder `other`.
  std::vector<std::string> (*arguments)(const std::string& source, const std::string& out, const std::string& other);
};

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

std::vector<std::string> Python(const std::string& checkout, const char* script) {
  return {TOOLS_PYTHON, "-B", checkout + "/" + script};
}

const char kEngineFont[] = "height 8\nspace 32 4\n";

const Reader kReaders[] = {
    {"nddcook cook", [](int c, char** v) { return nddcook::Run(c, v); }, nullptr, "nddcook", "Ok.ndd.xml", nullptr,
     nullptr,
     [](const std::string& source, const std::string& out, const std::string&) -> std::vector<std::string> {
       return {"cook", source, out};
     }},
    {"nddcook cook, a file it includes", [](int c, char** v) { return nddcook::Run(c, v); }, nullptr, "nddcook",
     "Ok.ndd.xml", nullptr, nullptr,
     [](const std::string& source, const std::string& out, const std::string&) -> std::vector<std::string> {
       return {"cook", FolderOf(source) + "/Includes.ndd.xml", out};
     }},
    {"nddcook cook, its depfile", [](int c, char** v) { return nddcook::Run(c, v); }, nullptr, "nddcook",
     "Ok.ndd.xml", nullptr, nullptr,
     [](const std::string& source, const std::string& out, const std::string& other) -> std::vector<std::string> {
       return {"cook", "--depfile", out, source, other + "/Ok.ndd"};
     }},
    {"nddcook dump", [](int c, char** v) { return nddcook::Run(c, v); }, nullptr, "nddcook", "Ok.ndd", nullptr,
     nullptr,
     [](const std::string& source, const std::string& out, const std::string&) -> std::vector<std::string> {
       return {"dump", source, out};
     }},
    {"mapc", [](int c, char** v) { return mapc::Run(c, v); }, nullptr, "mapc", "Tiny.map.txt", nullptr, nullptr,
     [](const std::string& source, const std::string& out, const std::string&) -> std::vector<std::string> {
       return {source, out};
     }},
    {"ddsconv", [](int c, char** v) { return ddsconv::Run(c, v); }, nullptr, "ddsconv", "Pic.tga", nullptr, nullptr,
     [](const std::string& source, const std::string& out, const std::string&) -> std::vector<std::string> {
       return {source, out};
     }},
    {"crtmesh", [](int c, char** v) { return crtmesh::Run(c, v); }, nullptr, "crtmesh", "Fine.m3d.txt", nullptr,
     nullptr,
     [](const std::string& source, const std::string& out, const std::string&) -> std::vector<std::string> {
       return {source, out};
     }},
    {"nm2c", [](int c, char** v) { return nm2c::Run(c, v); }, nullptr, "nm2c", "Fine.nm2.txt", nullptr, nullptr,
     [](const std::string& source, const std::string& out, const std::string&) -> std::vector<std::string> {
       return {source, out};
     }},
    {"sfxgen", [](int c, char** v) { return sfxgen::Run(c, v); }, nullptr, "sfxgen", "Good.wav.txt", nullptr,
     nullptr,
     [](const std::string& source, const std::string& out, const std::string&) -> std::vector<std::string> {
       return {source, out};
     }},
    {"fontbake, its mapping", [](int c, char** v) { return fontbake::Run(c, v); }, nullptr, "fontbake",
     "Small.uv.txt", nullptr, nullptr,
     [](const std::string& source, const std::string& out, const std::string& other) -> std::vector<std::string> {
       return {source, out, other + "/Small.dds"};
     }},
    {"fontbake, its sheet", [](int c, char** v) { return fontbake::Run(c, v); }, nullptr, "fontbake",
     "Small.uv.txt", nullptr, nullptr,
     [](const std::string& source, const std::string& out, const std::string& other) -> std::vector<std::string> {
       return {source, other + "/Small.uv", out};
     }},
    {"npk add", nullptr,
     [](const std::string&) { return std::vector<std::string>{trov_test::BuildPath(NPK_TOOL)}; }, nullptr,
     "Old.npk", nullptr, nullptr,
     [](const std::string& source, const std::string& out, const std::string&) -> std::vector<std::string> {
       return {"add", out, source};
     }},
    {"attractrec", nullptr,
     [](const std::string&) { return std::vector<std::string>{trov_test::BuildPath(ATTRACTREC_TOOL)}; },
     "attractrec", nullptr, "Probe.nsd", "1 -\n",
     [](const std::string& source, const std::string& out, const std::string&) -> std::vector<std::string> {
       return {source, out, "Probe"};
     }},
    {"draw_game_fonts.py", nullptr,
     [](const std::string& at) { return Python(at, "tools/fontbake/draw_game_fonts.py"); },
     "draw_game_fonts.py", nullptr, "vor_game_font.uv.txt", kEngineFont,
     [](const std::string& source, const std::string& out, const std::string&) -> std::vector<std::string> {
       return {source, out};
     }},
    {"draw_notice_font.py", nullptr,
     [](const std::string& at) { return Python(at, "tools/fontbake/draw_notice_font.py"); },
     "draw_notice_font.py", nullptr, "vor_notice_font.uv.txt", kEngineFont,
     [](const std::string& source, const std::string& out, const std::string&) -> std::vector<std::string> {
       return {source, out};
     }},
    {"draw_logo_pictures.py", nullptr,
     [](const std::string& at) { return Python(at, "tools/logopics/draw_logo_pictures.py"); },
     "draw_logo_pictures.py", nullptr, "hbr.dds.png", "Piece0 = 0 0 1 0 1 1 0 1\n",
     [](const std::string& source, const std::string& out, const std::string&) -> std::vector<std::string> {
       return {source, out};
     }},
};

// An output that is a file the tool reads in that run, by any spelling, a
// link to it or a second hard name of it, is refused before anything is
// written: exit 1, a line naming both, and every file as it was. The file
// the output is named as stands in `in`; a tool that writes into a folder is
// given `in` and made to read that file by each of its names.
TEST_F(ToolOutputTest, EveryToolRefusesAnOutputThatIsOneOfItsInputs) {
  ASSERT_TRUE(trov_test::WriteFileText(in + "/Includes.ndd.xml", "<Include File=\"Ok.ndd.xml\" />\n"));
  ASSERT_TRUE(trov_test::WriteFileBytes(in + "/Old.npk", trov_test::PackImage({{"Old.txt", "previous"}})));
  ASSERT_EQ(::symlink(".", (in + "/Here").c_str()), 0);
  const std::string checkout = folder.root() + "/checkout";
  ASSERT_TRUE(trov_test::CopyCheckoutFiles(checkout, trov_test::CheckoutFiles("tools", ".py")));
  for (const Reader& tool : kReaders) {
    const std::string name = tool.writes ? tool.writes : tool.reads;
    const std::string file = in + "/" + name;
    if (tool.text) {
      ASSERT_TRUE(trov_test::WriteFileText(file, tool.text));
    }
    const trov_test::Bytes bytes = ReadFileBytes(file);
    ASSERT_FALSE(bytes.empty()) << file;
    struct Case {
      const char* what;
      std::string path;  // a name of the file
    };
    const Case kCases[] = {{"its own name", file},
                           {"spelt another way", in + "/./" + name},
                           {"through a link to its folder", in + "/Here/" + name},
                           {"a link to it", in + "/Link"},
                           {"a second hard name of it", in + "/Hard"}};
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(tool.name) + ", " + c.what);
      ASSERT_TRUE(trov_test::WriteFileBytes(file, bytes));
      ASSERT_EQ(::symlink(name.c_str(), (in + "/Link").c_str()), 0);
      ASSERT_EQ(::link(file.c_str(), (in + "/Hard").c_str()), 0);
      const std::vector<std::string> before = trov_test::FolderNames(in);
      // The output named as the file, or the file read by the name.
      const std::string source = tool.writes ? c.path : file;
      const std::string output = tool.writes ? in + "/" + name : c.path;
      std::vector<std::string> words = tool.arguments(source, tool.writes ? in : c.path, out);
      ToolRun run;
      if (tool.run) {
        words.insert(words.begin(), tool.name);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        run = trov_test::RunForked([&] { return tool.run(int(words.size()), argv.data()); }, nullptr);
      } else {
        std::vector<std::string> program = tool.program(checkout);
        words.insert(words.begin(), program.begin() + 1, program.end());
        run = RunTool(program[0], words);
      }
      const std::string reason = "it is the input \"" + source + "\"";
      trov_test::ExpectRefusal(run, 1,
                               tool.says ? std::vector<std::string>{std::string(tool.says) + ": cannot write \"" +
                                                                    output + "\": " + reason}
                                         : std::vector<std::string>{output, reason});
      EXPECT_EQ(ReadFileBytes(file), bytes);
      EXPECT_EQ(ReadFileBytes(in + "/Hard"), bytes);
      EXPECT_TRUE(trov_test::IsLink(in + "/Link"));
      EXPECT_EQ(trov_test::FolderNames(in), before);
      EXPECT_EQ(trov_test::FolderNames(out), std::vector<std::string>{});
      std::remove((in + "/Link").c_str());
      std::remove((in + "/Hard").c_str());
      fs::remove_all(out);
      fs::create_directory(out);
    }
  }
}

// Every output of a run may go to /dev/null, by any name, to check a source
// alone: a device that keeps nothing loses nothing, however often it is
// named.
TEST_F(ToolOutputTest, EveryOutputOfARunMayGoToTheNullDevice) {
  const std::string link = out + "/Null.link";
  ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
  struct Case {
    const char* what;
    int (*run)(int argc, char** argv);
    std::vector<std::string> words;
  };
  const Case kCases[] = {
      {"fontbake, both", fontbake::Run, {"fontbake", in + "/Small.uv.txt", "/dev/null", "/dev/null"}},
      {"fontbake, one through a link", fontbake::Run, {"fontbake", in + "/Small.uv.txt", link, "/dev/null"}},
      {"nddcook, the output and its depfile", nddcook::Run,
       {"nddcook", "cook", "--depfile", "/dev/null", in + "/Ok.ndd.xml", "/dev/null"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> words = c.words;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const ToolRun run = trov_test::RunForked([&] { return c.run(int(words.size()), argv.data()); }, nullptr);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(trov_test::IsCharDevice("/dev/null"));
    EXPECT_TRUE(trov_test::IsLink(link));
    EXPECT_EQ(trov_test::FolderNames(out), std::vector<std::string>{"Null.link"});
  }
}

// /dev/stdout and /dev/stdin are the machine's links: run with standard
// output closed, or standard input a file, a tool never replaces them. In a
// /dev of the child's own, where the links are checked after the run.
TEST_F(ToolOutputTest, EveryToolLeavesTheSystemsStandardStreamLinks) {
  const std::string input = folder.root() + "/input";
  ASSERT_TRUE(trov_test::WriteFileText(input, "input\n"));
  for (const Tool& tool : kTools) {
    if (!tool.run) continue;  // a built program: its own start-up opens the closed descriptors
    for (const char* output : {"/dev/stdout", "/dev/stdin"}) {
      SCOPED_TRACE(std::string(tool.name) + " into " + output);
      std::vector<std::string> words = tool.arguments(in, output);
      words.insert(words.begin(), tool.says);
      const ToolRun run = trov_test::RunForked(
          [&] {
            std::vector<char*> argv;
            for (std::string& word : words) argv.push_back(word.data());
            argv.push_back(nullptr);
            const int status = tool.run(int(words.size()), argv.data());
            char link[64] = {};
            return ::readlink(output, link, sizeof link - 1) > 0 ? status : 99;
          },
          [&] {
            if (!trov_test::EnterOwnDev()) ::_exit(125);
            if (std::string(output) == "/dev/stdout") ::close(1);
            else if (::dup2(::open(input.c_str(), O_RDONLY), 0) != 0) ::_exit(126);
          });
      if (run.status == 125) GTEST_SKIP() << "no private mount namespace can be made here";
      EXPECT_EQ(run.status, 1) << run.err;
    }
  }
  EXPECT_EQ(ReadText(input), "input\n");
}

// Standard output a pipe whose reader has left ("tool ... /dev/stdout |
// true"): the tool is not ended by SIGPIPE but says so and exits 1, leaving
// no temporary file beside its other outputs.
TEST_F(ToolOutputTest, EveryToolWritingIntoAPipeWhoseReaderLeftSaysSo) {
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    const ToolRun run = Run(tool, "/dev/stdout", [] {
      int ends[2];
      if (::pipe(ends) != 0 || ::dup2(ends[1], 1) != 1) ::_exit(126);
      ::close(ends[0]);
      ::close(ends[1]);
    });
    trov_test::ExpectRefusal(run, 1, Said(tool, "/dev/stdout", "its reader has left"));
    EXPECT_TRUE(trov_test::WriteLeftovers(in).empty());
    EXPECT_TRUE(trov_test::WriteLeftovers(out).empty());
  }
}

// An output named "-" is standard output: what the tool would write into a
// file comes out there whole, and nothing is made; a file really named "-"
// is reached as "./-".
TEST_F(ToolOutputTest, EveryToolWritesAnOutputNamedDashIntoStandardOutput) {
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    const trov_test::Bytes expected = PlainOutput(tool);
    ASSERT_FALSE(expected.empty());

    const ToolRun dash = Run(tool, "-", [&] {
      if (::chdir(out.c_str()) != 0) ::_exit(126);
    });
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_TRUE(dash.out == std::string(expected.begin(), expected.end()));
    EXPECT_EQ(trov_test::FolderNames(out), std::vector<std::string>{});

    const ToolRun named = Run(tool, "./-", [&] {
      if (::chdir(out.c_str()) != 0) ::_exit(126);
    });
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "");
    EXPECT_EQ(ReadFileBytes(out + "/-"), expected);
    fs::remove(out + "/-");
  }
}

using trov_test::StreamFailure;
using trov_test::StreamFailures;

// Every tool told to write into a standard output that fails says why and
// exits 1, whether it is named "-", /dev/stdout or /dev/fd/1, and leaves no
// temporary file.
TEST_F(ToolOutputTest, EveryToolSaysWhenTheStandardOutputItWritesFails) {
  for (const Tool& tool : kTools) {
    for (const StreamFailure& failure : StreamFailures()) {
      for (const std::string output : {"-", "/dev/stdout", "/dev/fd/1"}) {
        SCOPED_TRACE(std::string(tool.name) + " into " + output + ", " + failure.what);
        const ToolRun run = Run(tool, output, [&] { failure.prepare(1); });
        std::vector<std::string> said;
        // Standard output itself is said in the tools' one form, npk's
        // pack too ("npk: cannot write the pack to standard output: ...").
        if (output != "-")
          said = Said(tool, output, failure.named);
        else
          said = {std::string(tool.says ? tool.says : "npk") + ": cannot write ",
                  std::string("to standard output: ") + failure.itself + "\n"};
        trov_test::ExpectRefusal(run, 1, said);
        EXPECT_TRUE(trov_test::WriteLeftovers(in).empty());
        EXPECT_TRUE(trov_test::WriteLeftovers(out).empty());
      }
    }
  }
}

// What a tool prints as its result (npk's list, nddcook's dump with no
// output or "-") into a standard output that fails is said, in the form
// "<tool>: cannot write <what> to standard output: <reason>", with status 1.
TEST_F(ToolOutputTest, AResultPrintedOnAStandardOutputThatFailsIsSaid) {
  ASSERT_TRUE(trov_test::WriteFileBytes(in + "/Old.npk", trov_test::PackImage({{"Old.txt", "previous"}})));
  struct Case {
    const char* what;
    std::vector<std::string> words;
    const char* said;
  };
  const Case kCases[] = {
      {"npk list", {"list", in + "/Old.npk"}, "npk: cannot write the list to standard output: "},
      {"nddcook dump", {"dump", in + "/Ok.ndd"}, "nddcook: cannot write the dump to standard output: "},
      {"nddcook dump -",
       {"dump", in + "/Ok.ndd", "-"},
       "nddcook: cannot write the dump to standard output: "},
  };
  const Tool npk = {"npk", nullptr, nullptr, nullptr, NPK_TOOL};
  const Tool nddcook = {"nddcook", [](int c, char** v) { return nddcook::Run(c, v); }, "nddcook", nullptr,
                        NDDCOOK_TOOL};
  for (const Case& c : kCases) {
    for (const StreamFailure& failure : StreamFailures()) {
      SCOPED_TRACE(std::string(c.what) + ", " + failure.what);
      const ToolRun run = RunWith(c.words[0] == "list" ? npk : nddcook, c.words, [&] { failure.prepare(1); });
      trov_test::ExpectRefusal(run, 1, {c.said + std::string(failure.itself) + "\n"});
    }
  }
}

// A tool whose standard error fails while it says something exits with a
// status other than 0 even where its work is done (there is nowhere to tell
// why); and what stdio still holds for standard output is written at the
// end or said. The check every main ends with, and npk create, which says
// what it skips, as built.
TEST_F(ToolOutputTest, AFailedStandardStreamMakesTheRunFail) {
  ASSERT_EQ(::symlink("nowhere", (in + "/Packed/Dangling").c_str()), 0);
  for (const StreamFailure& failure : StreamFailures()) {
    SCOPED_TRACE(failure.what);
    const std::string pack = out + "/Made.npk";
    std::remove(pack.c_str());
    const ToolRun made = RunTool(trov_test::BuildPath(NPK_TOOL), {"create", pack, in + "/Packed"},
                                 [&] { failure.prepare(2); });
    EXPECT_EQ(made.status, 1);
    EXPECT_GT(ReadFileBytes(pack).size(), 0u);

    // What a main says or prints on the failing stream, the status its run
    // gave, and the status the end-of-run check makes of it.
    struct Case {
      const char* what;
      int stream;
      int given, expected;
      const char* said;  // on standard error, where standard output failed
    };
    const Case kCases[] = {
        {"a line said", 2, 0, 1, nullptr},
        {"a usage text, which keeps its own status", 2, 2, 2, nullptr},
        {"a result printed", 1, 0, 1, "tool: cannot write to standard output: "},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.what);
      const ToolRun run = trov_test::RunForked(
          [&] {
            tools::StartStandardStreams();
            std::fputs("some text\n", c.stream == 1 ? stdout : stderr);
            return tools::FinishStandardStreams("tool", c.given);
          },
          [&] { failure.prepare(c.stream); });
      EXPECT_EQ(run.status, c.expected);
      if (c.said) {
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
      }
    }
  }
  const ToolRun fine = trov_test::RunForked(
      [] {
        tools::StartStandardStreams();
        std::fputs("printed\n", stdout);
        std::fputs("said\n", stderr);
        return tools::FinishStandardStreams("tool", 0);
      },
      nullptr);
  EXPECT_EQ(fine.status, 0);
  EXPECT_EQ(fine.out, "printed\n");
  EXPECT_EQ(fine.err, "said\n");
}

// While a tool's outputs are committed, what the writer logs besides its
// failure goes to standard error: a previous file that could not be put back
// is named where it is kept, escaped, the tool named once at the start of
// the line; the failure itself is said once.
TEST_F(ToolOutputTest, APreviousFileThatCannotBePutBackIsNamedOnStandardError) {
  static std::string blocked;
  const std::string own = out + "/red\x1b[31m", shown = out + "/red\\x1B[31m";
  ASSERT_TRUE(fs::create_directory(own));
  blocked = own + "/Font.uv";
  const std::string sheet = own + "/Font.dds";
  ASSERT_TRUE(trov_test::WriteFileText(blocked, "previous mapping"));
  const ToolRun run = trov_test::RunForked(
      [&] {
        // At the mapping's rename its previous file is aside: a folder takes the name.
        const SafeWriteHook occupy = [](ESafeWriteStep step, size_t) {
          if (step != SafeWriteStep_Rename) return true;
          ::mkdir(blocked.c_str(), 0755);
          trov_test::WriteFileText(blocked + "/in", "in");
          return false;
        };
        NOutputFile mapping(occupy), pixels;
        if (!tools::StageOutput("tool", mapping, blocked.c_str(), "new", 3) ||
            !tools::StageOutput("tool", pixels, sheet.c_str(), "new", 3))
          return 2;
        return tools::CommitTogether("tool", {&mapping, &pixels}) ? 0 : 1;
      },
      [] {
        if (!trov_test::RefuseHardLinks(EPERM)) ::_exit(125);
      });
  if (run.status == 125) GTEST_SKIP() << "hard links cannot be refused here";
  std::string kept;
  for (const std::string& name : trov_test::FolderNames(own))
    if (name.find(".kept") != std::string::npos) kept = name;
  ASSERT_FALSE(kept.empty()) << run.err;
  trov_test::ExpectRefusal(run, 1,
                           {"tool: output " + shown + "/Font.uv: the previous file could not be put back (Is a directory); "
                            "it is kept as " + shown + "/" + kept + "\n",
                            "tool: cannot write \"" + shown + "/Font.uv\": injected fault\n"});
  EXPECT_EQ(run.err.find("left as it was"), std::string::npos) << run.err;
  EXPECT_EQ(ReadText(own + "/" + kept), "previous mapping");
}

// Run as the user who owns it, not as root: a read-only output is refused as
// opening it for writing would be, and a writable one in a folder that user
// may not write is refused for the folder, by name; either stays whole. The
// tool works in the temporary root and names what lies there from it, so
// that no folder above (TMPDIR's) need be open to that user.
TEST_F(ToolOutputTest, EveryToolLeavesAnOutputTheUserMayNotReplace) {
  const auto places = trov_test::PlacesNobodyMayNotReplace(folder.root());
  for (const Tool& tool : kTools) {
    for (const trov_test::PlaceNobodyMayNotReplace& c : places) {
      SCOPED_TRACE(std::string(tool.name) + ": " + c.reason);
      const std::string locked = c.folder + "/Locked.out";
      const trov_test::Bytes previous = Previous(tool);
      ASSERT_TRUE(trov_test::WriteFileBytes(locked, previous));
      ASSERT_EQ(::chmod(locked.c_str(), c.mode), 0);
      trov_test::GiveToNobody(locked);
      const std::string named = c.name + "/Locked.out";
      const ToolRun run =
          RunWith(tool, tool.arguments("in", named), [&] { trov_test::BecomeNobodyIn(folder.root()); });
      trov_test::ExpectRefusal(run, 1, Said(tool, named, c.reason));
      EXPECT_EQ(ReadFileBytes(locked), previous);
      EXPECT_EQ(trov_test::FolderNames(c.folder), std::vector<std::string>{"Locked.out"});
      ASSERT_EQ(std::remove(locked.c_str()), 0);
    }
  }
}

// A link at the output that ends at a file, through /proc or not, is
// replaced by the output; what it leads to stays as it was.
TEST_F(ToolOutputTest, EveryToolReplacesALinkToAFileInsteadOfWritingThroughIt) {
  const std::string victim = folder.root() + "/victim";
  for (const Tool& tool : kTools) {
    ASSERT_TRUE(trov_test::WriteFileBytes(victim, Previous(tool)));
    for (const std::string& leadsTo : {victim, "/proc/self/root" + victim}) {
      SCOPED_TRACE(std::string(tool.name) + " through " + leadsTo);
      const std::string linked = out + "/Linked.out";
      std::remove(linked.c_str());
      ASSERT_EQ(::symlink(leadsTo.c_str(), linked.c_str()), 0);
      const ToolRun run = Run(tool, linked);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_FALSE(trov_test::IsLink(linked));
      EXPECT_GT(ReadFileBytes(linked).size(), 0u);
      EXPECT_EQ(ReadFileBytes(victim), Previous(tool));
    }
  }
}

// Standard output named as the output, when it is a file opened for
// appending (">> log"), keeps what the file held and gains the output after it.
TEST_F(ToolOutputTest, EveryToolAppendsToStandardOutputOpenedForAppending) {
  const std::string log = folder.root() + "/log";
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    const trov_test::Bytes expected = PlainOutput(tool);
    ASSERT_FALSE(expected.empty());
    const trov_test::Bytes previous = Previous(tool);
    ASSERT_TRUE(trov_test::WriteFileBytes(log, previous));
    const ToolRun run = Run(tool, "/dev/stdout", [&] {
      const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
      if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(126);
    });
    if (!tool.run) {
      // npk create reads the pack there to replace it: after it, the new
      // pack would be lost behind the old one, so nothing is written.
      trov_test::ExpectRefusal(run, 1, {"standard output holds it, and it is the input \"/dev/stdout\""});
      EXPECT_EQ(ReadFileBytes(log), previous);
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string written = ReadText(log);
    EXPECT_EQ(written.substr(0, previous.size()), std::string(previous.begin(), previous.end()));
    EXPECT_NE(written.find(std::string(expected.begin(), expected.end()), previous.size()), std::string::npos);
  }
}

// A write cut short by the file-size limit fails, and the previous output
// is still there, whole.
TEST_F(ToolOutputTest, EveryToolCutShortByTheFileSizeLimitKeepsThePreviousOutput) {
  const std::string previous = out + "/Previous.out";
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    ASSERT_TRUE(trov_test::WriteFileText(previous, "previous"));
    const ToolRun run = Run(tool, previous, [] { trov_test::LimitFileSize(8); });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadText(previous), "previous");
    EXPECT_TRUE(trov_test::WriteLeftovers(out).empty());
  }
}

TEST_F(ToolOutputTest, EveryToolWritesAnOutputWithTheLongestLegalName) {
  const std::string longest = out + "/" + std::string(251, 'o') + ".out";
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    std::remove(longest.c_str());
    const ToolRun run = Run(tool, longest);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GT(ReadFileBytes(longest).size(), 0u);
  }
}

// The mapping and the sheet of a font are written both or neither: a sheet
// that cannot be written leaves the mapping as it was, or absent.
TEST_F(ToolOutputTest, FontBakeWritesTheMappingAndTheSheetBothOrNeither) {
  const std::string mapping = out + "/Font.uv", sheet = out + "/Font.dds";
  const std::string source = in + "/Small.uv.txt";
  const auto bake = [&](const std::function<void()>& prepare) {
    return trov_test::RunForked(
        [&] {
          std::string m = mapping, s = sheet, f = source;
          char name[] = "fontbake";
          char* argv[] = {name, f.data(), m.data(), s.data(), nullptr};
          return fontbake::Run(4, argv);
        },
        prepare);
  };
  ASSERT_TRUE(fs::create_directory(sheet));
  trov_test::ExpectRefusal(bake(nullptr), 1, {"fontbake: cannot write \"" + sheet + "\": it is a folder"});
  EXPECT_FALSE(trov_test::Exists(mapping));

  ASSERT_TRUE(fs::remove(sheet));
  ASSERT_EQ(bake(nullptr).status, 0);
  // The mapping alone fits under the limit below; the sheet does not.
  constexpr unsigned long kLimit = 200;
  ASSERT_LT(ReadFileBytes(mapping).size(), kLimit);
  ASSERT_GT(ReadFileBytes(sheet).size(), kLimit);
  ASSERT_TRUE(trov_test::WriteFileText(mapping, "previous mapping"));
  ASSERT_TRUE(trov_test::WriteFileText(sheet, "previous sheet"));
  EXPECT_EQ(bake([] { trov_test::LimitFileSize(kLimit); }).status, 1);
  EXPECT_EQ(ReadText(mapping), "previous mapping");
  EXPECT_EQ(ReadText(sheet), "previous sheet");
  EXPECT_TRUE(trov_test::WriteLeftovers(out).empty());
}

// Outputs a tool writes together only after long work are judged at once
// as their writing would judge them: one file named as two of them, by
// every spelling and link the writer knows, is refused naming both, and
// outputs that may be written are taken; either way no byte is written, no
// file made and no temporary file left.
TEST(WriteOutput, CanWriteTogetherJudgesAsTheWritingWouldAndWritesNothing) {
  trov_test::TempUserFolder folder;
  const trov_test::OneFileNamedTwice places(folder.root(), "Loop.nsd", "Link.nsd", "Hard.nsd");
  ASSERT_FALSE(places.Cases().empty());
  const auto judge = [](const std::string& first, const std::string& second) {
    return trov_test::RunForked(
        [&] {
          return tools::CanWriteTogether("tool", {first.c_str(), second.c_str()}) ? 0 : 1;
        },
        nullptr);
  };
  for (const auto& c : places.Cases()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(places.SetUp(c, "prev"));
    trov_test::ExpectRefusal(
        judge(c.first, c.second), 1,
        {"tool: cannot write \"" + c.first + "\": it is the same file as the output \"" + c.second + "\"\n"});
    if (c.standing) {
      EXPECT_EQ(ReadText(places.file), "prev");
      EXPECT_EQ(ReadText(places.hard), "prev");
    } else {
      EXPECT_FALSE(trov_test::Exists(places.file));
    }
    EXPECT_TRUE(trov_test::IsLink(places.link));
    EXPECT_TRUE(trov_test::WriteLeftovers(folder.root()).empty());
  }
  std::remove(places.file.c_str());
  std::remove(places.hard.c_str());
  const std::vector<std::string> before = trov_test::FolderNames(folder.root());
  const ToolRun apart = judge(folder.root() + "/Loop.nsd", folder.root() + "/Loop.nir");
  EXPECT_EQ(apart.status, 0);
  EXPECT_EQ(apart.err, "");
  EXPECT_EQ(trov_test::FolderNames(folder.root()), before);
}

// Where the file system has no hard links (link answers EPERM, as on vfat
// or exfat), fontbake's pair is still replaced both at once, run after run.
TEST_F(ToolOutputTest, FontBakeReplacesItsPairWhereTheFileSystemHasNoHardLinks) {
  const std::string mapping = out + "/Font.uv", sheet = out + "/Font.dds";
  const std::string source = in + "/Small.uv.txt";
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(run == 0 || trov_test::WriteFileText(mapping, "previous mapping"));
    const ToolRun baked = trov_test::RunForked(
        [&] {
          std::string m = mapping, s = sheet, f = source;
          char name[] = "fontbake";
          char* argv[] = {name, f.data(), m.data(), s.data(), nullptr};
          return fontbake::Run(4, argv);
        },
        [] {
          if (!trov_test::RefuseHardLinks(EPERM)) ::_exit(125);
        });
    if (baked.status == 125) GTEST_SKIP() << "hard links cannot be refused here";
    EXPECT_EQ(baked.status, 0) << baked.err;
    EXPECT_NE(ReadText(mapping), "previous mapping");
    EXPECT_GT(ReadFileBytes(sheet).size(), 0u);
    EXPECT_EQ(trov_test::FolderNames(out), (std::vector<std::string>{"Font.dds", "Font.uv"}));
  }
}

// Every file under folder, by its path there, with its bytes (a link's
// text for a link): what a run left, to compare.
std::map<std::string, std::string> FilesUnder(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_symlink())
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      files[name] = ReadText(entry.path().string());
    else
      files[name] = "";
  }
  return files;
}

// npk adding an entry to the pack that is its output.
Tool NpkAdd() {
  return {"npk add", nullptr, nullptr,
          [](const std::string& in, const std::string& out) -> std::vector<std::string> {
            return {"add", out, in + "/Packed/Entry.txt", "New.txt"};
          },
          NPK_TOOL};
}

// A tool interrupted while it writes, from a terminal (SIGINT), by a job
// control or a shutdown (SIGTERM), by a closed terminal (SIGHUP) or for
// good (SIGKILL), ends by that signal, and leaves beside its outputs
// nothing that was not there: each output as it was, or, once its renames
// began, whole and new. npk's edits keep the pack as it was or make it
// whole anew.
TEST_F(ToolOutputTest, EveryToolInterruptedWhileItWritesLeavesNothingBehind) {
  std::vector<Tool> tools(std::begin(kTools), std::end(kTools));
  tools.push_back(NpkAdd());
  tools.push_back({"npk delete", nullptr, nullptr,
                   [](const std::string&, const std::string& out) -> std::vector<std::string> {
                     return {"delete", out, "Old.txt"};
                   },
                   NPK_TOOL});
  struct Moment {
    const char* what;
    ESafeWriteStep step;
    bool renaming;
  };
  const Moment kMoments[] = {{"mid-write", SafeWriteStep_Write, false},
                             {"before the sync", SafeWriteStep_Sync, false},
                             {"at the rename", SafeWriteStep_Rename, true}};
  const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
  const std::string output = out + "/Output.out";
  for (const Tool& tool : tools) {
    SCOPED_TRACE(tool.name);
    const bool packs = !tool.run;
    std::vector<std::string> words = tool.arguments(in, output);
    words.insert(words.begin(), packs ? "npk" : tool.says);
    const auto run = [&](const std::function<void()>& prepare) {
      std::vector<std::string> copy = words;
      std::vector<char*> argv;
      for (std::string& word : copy) argv.push_back(word.data());
      argv.push_back(nullptr);
      return trov_test::RunForked(
          [&] {
            EndOutputsCleanlyOnInterrupt();  // as every tool's main does
            return packs ? npk::Run(int(copy.size()), argv.data()) : tool.run(int(copy.size()), argv.data());
          },
          prepare);
    };
    const trov_test::Bytes previous =
        packs ? trov_test::PackImage({{"Old.txt", "previous"}}) : Previous(tool);
    ASSERT_TRUE(trov_test::WriteFileBytes(output, previous));
    const std::map<std::string, std::string> before = FilesUnder(folder.root());
    const ToolRun whole = run(nullptr);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::map<std::string, std::string> done = FilesUnder(folder.root());
    ASSERT_NE(done, before);
    for (const Moment& moment : kMoments) {
      // npk places a pack's bytes itself, not a piece at a time.
      if (packs && moment.step == SafeWriteStep_Write) continue;
      for (const int signal : kSignals) {
        // Killed for good while renaming, a temporary file stands where
        // the file system was about to give it the output's name.
        if (signal == SIGKILL && moment.renaming) continue;
        SCOPED_TRACE(std::string(moment.what) + ", signal " + std::to_string(signal));
        // Back to what stood before the run.
        for (const auto& [name, bytes] : FilesUnder(folder.root()))
          if (before.count(name) == 0) fs::remove(folder.root() + "/" + name);
        for (const auto& [name, bytes] : before) {
          if (fs::is_regular_file(folder.root() + "/" + name)) {
            ASSERT_TRUE(trov_test::WriteFileText(folder.root() + "/" + name, bytes));
          }
        }
        ASSERT_EQ(FilesUnder(folder.root()), before);
        const ToolRun interrupted = run([&] { trov_test::RaiseAtWriteStep(signal, moment.step); });
        EXPECT_EQ(interrupted.signal, signal) << interrupted.err;
        EXPECT_EQ(FilesUnder(folder.root()), moment.renaming ? done : before);
      }
    }
  }
}

// Puts back under folder what `before` held (FilesUnder): whatever a run
// left is removed and each file holds its bytes again.
void RestoreFiles(const std::string& folder, const std::map<std::string, std::string>& before) {
  for (const auto& [name, bytes] : FilesUnder(folder))
    if (before.count(name) == 0) fs::remove_all(folder + "/" + name);
  for (const auto& [name, bytes] : before) {
    if (fs::is_regular_file(folder + "/" + name)) {
      ASSERT_TRUE(trov_test::WriteFileText(folder + "/" + name, bytes));
    }
  }
}

// Each tool's built program, run as a user runs it, sent SIGINT, SIGTERM or
// SIGHUP the instant its new output takes its temporary name beside the
// target: the handler its main installs first removes that name, so the
// program ends by the signal, its output as it was and nothing beside it.
TEST_F(ToolOutputTest, EveryToolProgramSignalledAsItNamesItsOutputLeavesNothingBehind) {
  std::vector<Tool> tools(std::begin(kTools), std::end(kTools));
  tools.push_back(NpkAdd());
  const std::string output = out + "/Output.out";
  for (const Tool& tool : tools) {
    ASSERT_TRUE(trov_test::WriteFileBytes(output, Previous(tool)));
    const std::map<std::string, std::string> before = FilesUnder(folder.root());
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(tool.name) + ", SIG" + sigabbrev_np(signal));
      const trov_test::StoppedRun stopped = trov_test::RunStoppedAtCall(
          trov_test::BuildPath(tool.program), tool.arguments(in, output), {"link", ".tmp", 1}, signal);
      ASSERT_TRUE(stopped.stopped) << stopped.run.err;
      EXPECT_EQ(stopped.run.signal, signal) << stopped.run.err;
      EXPECT_EQ(FilesUnder(folder.root()), before);
      RestoreFiles(folder.root(), before);
    }
  }
}

// Where the temporary folder keeps no unnamed files (a network file
// system), an output bound for standard output or a device is staged in a
// file made there with a name and unlinked at once: each tool's built
// program, sent SIGINT, SIGTERM or SIGHUP the instant that file has its
// name, still ends by the signal and leaves nothing in the temporary folder.
TEST_F(ToolOutputTest, EveryToolProgramSignalledAsItNamesItsStagingFileLeavesNothingInTheTemporaryFolder) {
  const std::string staging = folder.root() + "/staging";
  for (const Tool& tool : kTools) {
    for (const char* output : {"-", "/dev/null"}) {
      for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(std::string(tool.name) + " into " + output + ", SIG" + sigabbrev_np(signal));
        fs::remove_all(staging);
        ASSERT_TRUE(fs::create_directory(staging));
        bool named = false;
        const trov_test::StoppedRun stopped = trov_test::RunStoppedAtCall(
            trov_test::BuildPath(tool.program), tool.arguments(in, output), {"create", "", 1, staging + "/.trov-"},
            signal, [&] { named = trov_test::FolderNames(staging).size() == 1; },
            [] {
              if (!trov_test::RefuseUnnamedFiles()) ::_exit(125);
            },
            {"TMPDIR=" + staging});
        ASSERT_NE(stopped.run.status, 125) << "no system call filter here";
        ASSERT_TRUE(stopped.stopped) << stopped.run.err;
        EXPECT_TRUE(named);
        EXPECT_EQ(stopped.run.signal, signal) << stopped.run.err;
        EXPECT_EQ(trov_test::FolderNames(staging), std::vector<std::string>{});
      }
    }
  }
}

// A tool whose two outputs land together (fontbake's mapping and sheet,
// nddcook's output and depfile), signalled between the commit's first
// rename and its second, ends by the signal only once both are in place:
// both whole and new, nothing left beside them.
TEST_F(ToolOutputTest, AToolProgramSignalledBetweenItsTwoRenamesEndsWithBothOutputsNew) {
  struct Pair {
    const char* name;
    const char* program;
    std::vector<std::string> words;
    const char* first;  // the output renamed first
  };
  const Pair kPairs[] = {
      {"fontbake", FONTBAKE_TOOL, {in + "/Small.uv.txt", out + "/Font.uv", out + "/Font.dds"}, "Font.uv"},
      {"nddcook cook --depfile",
       NDDCOOK_TOOL,
       {"cook", "--depfile", out + "/Ok.d", in + "/Ok.ndd.xml", out + "/Ok.ndd"},
       "Ok.ndd"},
  };
  for (const Pair& pair : kPairs) {
    fs::remove_all(out);
    ASSERT_TRUE(fs::create_directory(out));
    const ToolRun whole = RunTool(trov_test::BuildPath(pair.program), pair.words);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::map<std::string, std::string> done = FilesUnder(out);
    ASSERT_EQ(done.size(), 2u);
    std::map<std::string, std::string> previous;
    for (const auto& [name, bytes] : done) previous[name] = "previous " + name;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(pair.name) + ", SIG" + sigabbrev_np(signal));
      fs::remove_all(out);
      ASSERT_TRUE(fs::create_directory(out));
      for (const auto& [name, text] : previous) ASSERT_TRUE(trov_test::WriteFileText(out + "/" + name, text));
      const trov_test::StoppedRun stopped = trov_test::RunStoppedAtCall(
          trov_test::BuildPath(pair.program), pair.words, {"rename", pair.first, 1}, signal);
      ASSERT_TRUE(stopped.stopped) << stopped.run.err;
      EXPECT_EQ(stopped.run.signal, signal) << stopped.run.err;
      EXPECT_EQ(FilesUnder(out), done);
    }
  }
}

// A run whose standard error appends to a file it reads ("tool a.txt o
// 2>>a.txt", or through a second hard name or a link of it) is refused with
// status 1, saying nothing: every tool and every script that reads one, on
// its source, the pack npk edits, lists or extracts (or a file it finds no
// pack, which the engine would say), a file npk adds or packs, a file
// nddcook includes. The file stays byte for byte as it was, every output is
// as it was or absent, and nothing goes to standard output. npk create's
// folder holds a link to nothing, which it would say it skips before it
// opens the files it packs; mapc would warn, and succeed, of what an older
// map version has no room for; nddcook's depfile would go to standard error
// itself.
TEST_F(ToolOutputTest, EveryToolWhoseStandardErrorHoldsAFileItReadsIsRefusedSayingNothing) {
  const auto program = [](const char* tool) { return std::vector<std::string>{trov_test::BuildPath(tool)}; };
  const std::vector<std::string> npk = program(NPK_TOOL), nddcook = program(NDDCOOK_TOOL);
  const std::string kept = out + "/Kept.out", pack = in + "/Old.npk", none = in + "/No.npk",
                    pic = in + "/Pic.tga", xml = in + "/Ok.ndd.xml", map = in + "/Sample.map.txt",
                    font = in + "/Font.uv.txt", logo = in + "/Logo.m3d.txt", script = in + "/Script.txt",
                    packed = in + "/Packed", glyphs = in + "/Small.uv.txt";
  ASSERT_TRUE(trov_test::WriteFileText(in + "/Includes.ndd.xml", "<Include File=\"Ok.ndd.xml\" />\n"));
  ASSERT_TRUE(trov_test::WriteFileBytes(pack, trov_test::PackImage({{"Old.txt", "previous"}})));
  ASSERT_TRUE(trov_test::WriteFileText(none, "no pack\n"));
  ASSERT_TRUE(trov_test::WriteFileText(script, "1 -\n"));
  ASSERT_TRUE(trov_test::WriteFileText(font, kEngineFont));
  ASSERT_TRUE(trov_test::WriteFileText(logo, "Piece0 = 0 0 1 0 1 1 0 1\n"));
  ASSERT_TRUE(fs::copy_file(trov_test::SourcePath("data/maps/Maps/Sample.map.txt"), map));
  ASSERT_EQ(::symlink("nowhere", (packed + "/Dangling").c_str()), 0);
  const std::string checkout = folder.root() + "/checkout";
  ASSERT_TRUE(trov_test::CopyCheckoutFiles(checkout, trov_test::CheckoutFiles("tools", ".py")));
  // The scripts' copy is none of the run's files.
  const auto RunFiles = [](std::map<std::string, std::string> files) {
    std::erase_if(files, [](const auto& file) { return file.first.rfind("checkout", 0) == 0; });
    return files;
  };
  struct Case {
    const char* what;
    std::vector<std::string> program;
    std::vector<std::string> words;
    std::string held;  // the file read that standard error appends to
  };
  const Case kCases[] = {
      {"npk delete, the pack it edits", npk, {"delete", pack, "Old.txt"}, pack},
      {"npk delete, a file that is no pack", npk, {"delete", none, "Old.txt"}, none},
      {"npk add, the pack it edits", npk, {"add", pack, pic}, pack},
      {"npk add, the file it adds", npk, {"add", pack, pic}, pic},
      {"npk add, a file whose entry name it refuses", npk, {"add", pack, pic, "../Out"}, pic},
      {"npk delete, the pack, with an entry it lacks", npk, {"delete", pack, "Missing"}, pack},
      {"npk create, a file it packs", npk, {"create", out + "/New.npk", packed}, packed + "/Entry.txt"},
      {"npk create, the pack it replaces", npk, {"create", pack, packed}, pack},
      {"npk list", npk, {"list", pack}, pack},
      {"npk extract", npk, {"extract", pack, out}, pack},
      {"nddcook cook", nddcook, {"cook", xml, kept}, xml},
      {"nddcook cook --depfile /dev/stderr", nddcook, {"cook", "--depfile", "/dev/stderr", xml, kept}, xml},
      {"nddcook cook, a file it includes", nddcook, {"cook", in + "/Includes.ndd.xml", kept}, xml},
      {"nddcook dump", nddcook, {"dump", in + "/Ok.ndd", kept}, in + "/Ok.ndd"},
      {"mapc --version 3.0", program(MAPC_TOOL), {"--version", "3.0", map, kept}, map},
      {"ddsconv", program(DDSCONV_TOOL), {pic, kept}, pic},
      {"crtmesh", program(CRTMESH_TOOL), {in + "/Fine.m3d.txt", kept}, in + "/Fine.m3d.txt"},
      {"nm2c", program(NM2C_TOOL), {in + "/Fine.nm2.txt", kept}, in + "/Fine.nm2.txt"},
      {"sfxgen", program(SFXGEN_TOOL), {in + "/Good.wav.txt", kept}, in + "/Good.wav.txt"},
      {"fontbake", program(FONTBAKE_TOOL), {glyphs, kept, out + "/Small.dds"}, glyphs},
      {"attractrec", program(ATTRACTREC_TOOL), {script, out, "Probe"}, script},
      {"draw_game_fonts.py", Python(checkout, "tools/fontbake/draw_game_fonts.py"), {font, out}, font},
      {"draw_notice_font.py", Python(checkout, "tools/fontbake/draw_notice_font.py"), {font, out}, font},
      {"draw_logo_pictures.py", Python(checkout, "tools/logopics/draw_logo_pictures.py"), {logo, out}, logo},
  };
  ASSERT_TRUE(trov_test::WriteFileText(kept, "kept\n"));
  const std::map<std::string, std::string> before = FilesUnder(folder.root());
  const std::string hard = folder.root() + "/Hard", link = folder.root() + "/Link";
  for (const Case& c : kCases) {
    // Standard error opened on the file by its own name, a second hard name
    // and a link to it.
    for (const std::string& opened : {c.held, hard, link}) {
      SCOPED_TRACE(std::string(c.what) + ", 2>>" + opened);
      ASSERT_EQ(::link(c.held.c_str(), hard.c_str()), 0);
      ASSERT_EQ(::symlink(c.held.c_str(), link.c_str()), 0);
      std::vector<std::string> words(c.program.begin() + 1, c.program.end());
      words.insert(words.end(), c.words.begin(), c.words.end());
      const ToolRun run = RunTool(c.program[0], words, [&] {
        if (::dup2(::open(opened.c_str(), O_WRONLY | O_APPEND), 2) != 2) ::_exit(126);
      });
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      std::remove(hard.c_str());
      std::remove(link.c_str());
      EXPECT_EQ(RunFiles(FilesUnder(folder.root())), RunFiles(before));
      RestoreFiles(folder.root(), before);
    }
  }
}

// A run whose standard error holds one of its outputs (opened on it by its
// own name, a second hard name or a link; appending, at its start, or for
// reading and writing) would put what it says into the output, and is
// refused as soon as the output is named, before it says or reads
// anything: status 1, nothing said, every file as it was. An output named
// as standard error itself, or standard output ("-") where standard error
// shares its file, is the stream chosen and is written there, after what
// was said. The scripts are tried in outputfile_test.cpp.
TEST_F(ToolOutputTest, EveryToolWhoseStandardErrorHoldsAnOutputIsRefusedSayingNothing) {
  const auto program = [](const char* tool) { return std::vector<std::string>{trov_test::BuildPath(tool)}; };
  const std::vector<std::string> npk = program(NPK_TOOL), nddcook = program(NDDCOOK_TOOL);
  const std::string kept = out + "/Kept.out", pack = in + "/Old.npk", pic = in + "/Pic.tga",
                    xml = in + "/Ok.ndd.xml", map = in + "/Sample.map.txt", script = in + "/Script.txt",
                    glyphs = in + "/Small.uv.txt";
  ASSERT_TRUE(trov_test::WriteFileBytes(pack, trov_test::PackImage({{"Old.txt", "previous"}})));
  // Its second record is skipped, with a line.
  const std::string twice = in + "/Twice.npk";
  ASSERT_TRUE(
      trov_test::WriteFileBytes(twice, trov_test::PackImage({{"Old.txt", "first"}, {"Old.txt", "second"}})));
  ASSERT_TRUE(trov_test::WriteFileText(script, "1 -\n"));
  ASSERT_TRUE(fs::copy_file(trov_test::SourcePath("data/maps/Maps/Sample.map.txt"), map));
  const Tool& ddsconv = *std::find_if(std::begin(kTools), std::end(kTools),
                                      [](const Tool& tool) { return std::string(tool.name) == "ddsconv"; });
  const trov_test::Bytes dds = PlainOutput(ddsconv);
  ASSERT_FALSE(dds.empty());
  struct Case {
    const char* what;
    std::vector<std::string> program;
    std::vector<std::string> words;
    std::string held;               // the output standard error is opened on
    bool sharedWithOutput = false;  // standard output is the same stream
    std::string after = {};         // what the file holds after a run that writes; empty: refused
  };
  const Case kCases[] = {
      {"npk create", npk, {"create", out + "/New.npk", in + "/Packed"}, out + "/New.npk"},
      {"npk extract", npk, {"extract", pack, out}, out + "/Old.txt"},
      {"npk extract, a record it skips", npk, {"extract", twice, out}, out + "/Old.txt"},
      {"nddcook cook", nddcook, {"cook", xml, kept}, kept},
      {"nddcook cook, its depfile", nddcook, {"cook", "--depfile", kept, xml, out + "/Ok.ndd"}, kept},
      {"nddcook dump", nddcook, {"dump", in + "/Ok.ndd", kept}, kept},
      {"mapc --version 3.0", program(MAPC_TOOL), {"--version", "3.0", map, kept}, kept},
      {"ddsconv", program(DDSCONV_TOOL), {pic, kept}, kept},
      {"crtmesh", program(CRTMESH_TOOL), {in + "/Fine.m3d.txt", kept}, kept},
      {"nm2c", program(NM2C_TOOL), {in + "/Fine.nm2.txt", kept}, kept},
      {"sfxgen", program(SFXGEN_TOOL), {in + "/Good.wav.txt", kept}, kept},
      {"fontbake, its mapping", program(FONTBAKE_TOOL), {glyphs, kept, out + "/Small.dds"}, kept},
      {"fontbake, its sheet", program(FONTBAKE_TOOL), {glyphs, out + "/Small.uv", kept}, kept},
      {"attractrec", program(ATTRACTREC_TOOL), {script, out, "Probe"}, out + "/Probe.nsd"},
      {"nddcook cook --depfile /dev/stderr",
       nddcook,
       {"cook", "--depfile", "/dev/stderr", xml, out + "/Ok.ndd"},
       kept,
       false,
       "kept\n" + out + "/Ok.ndd: \\\n  " + xml + "\n"},
      {"ddsconv into standard output, which standard error shares",
       program(DDSCONV_TOOL),
       {pic, "-"},
       kept,
       true,
       "kept\n" + std::string(dds.begin(), dds.end())},
  };
  const std::string hard = folder.root() + "/Hard", link = folder.root() + "/Link";
  for (const Case& c : kCases) {
    ASSERT_TRUE(trov_test::WriteFileText(c.held, "kept\n"));
    const std::map<std::string, std::string> before = FilesUnder(folder.root());
    for (const trov_test::HeldStandardError& way : trov_test::HeldStandardErrors()) {
      // A run that writes is tried once.
      if (!c.after.empty() && !way.Plain()) continue;
      SCOPED_TRACE(std::string(c.what) + ", " + way.what);
      ASSERT_EQ(::link(c.held.c_str(), hard.c_str()), 0);
      ASSERT_EQ(::symlink(c.held.c_str(), link.c_str()), 0);
      const std::string opened = way.hard ? hard : way.link ? link : c.held;
      std::vector<std::string> words(c.program.begin() + 1, c.program.end());
      words.insert(words.end(), c.words.begin(), c.words.end());
      const ToolRun run = RunTool(c.program[0], words, [&] {
        if (::dup2(::open(opened.c_str(), way.mode), 2) != 2) ::_exit(126);
        if (c.sharedWithOutput && ::dup2(2, 1) != 1) ::_exit(126);
      });
      std::remove(hard.c_str());
      std::remove(link.c_str());
      if (c.after.empty()) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(FilesUnder(folder.root()), before);
      } else {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(ReadText(c.held), c.after);
      }
      RestoreFiles(folder.root(), before);
    }
    std::remove(c.held.c_str());
  }
}

// An output named as the stream itself, by every name a tool takes for it
// ("-", /dev/stdout, /dev/fd/1, /proc/self/fd/1, /dev/stderr, /dev/fd/2,
// /proc/self/fd/2), where standard error shares that stream, is the stream
// the user chose: every tool writes its output there whole with status 0,
// into a file the shell opened ("tool ... /dev/stdout >f 2>&1", "tool ...
// /dev/stderr 2>f"), a pipe ("tool ... /dev/stdout 2>&1 | wc -c") or a
// socket. npk create too, whose pack is judged as every tool's output is and
// is not locked there. The file standard error holds, named by its own name,
// is refused above.
TEST_F(ToolOutputTest, EveryToolWritesAnOutputNamedAsTheStreamStandardErrorShares) {
  const std::string held = out + "/Held.out";
  struct Name {
    const char* name;
    int stream;  // the descriptor it names
  };
  const Name kNames[] = {
      {"-", 1},           {"/dev/stdout", 1}, {"/dev/fd/1", 1},      {"/proc/self/fd/1", 1},
      {"/dev/stderr", 2}, {"/dev/fd/2", 2},   {"/proc/self/fd/2", 2}};
  enum class Into { FileBothHold, FileStandardErrorHolds, Pipe, Socket };
  struct Form {
    const char* what;
    Into into;
  };
  const Form kForms[] = {{">f 2>&1", Into::FileBothHold},
                         {"2>f", Into::FileStandardErrorHolds},
                         {"2>&1 into a pipe", Into::Pipe},
                         {"2>&1 into a socket", Into::Socket}};
  for (const Tool& tool : kTools) {
    const trov_test::Bytes expected = PlainOutput(tool);
    ASSERT_FALSE(expected.empty()) << tool.name;
    // Taken whole by a pipe or socket read only once the tool has ended.
    ASSERT_LT(expected.size(), 60000u) << tool.name;
    const std::string whole(expected.begin(), expected.end());
    for (const Name& n : kNames) {
      for (const Form& form : kForms) {
        // Standard output apart from standard error: only a name of standard
        // error reaches the file.
        if (form.into == Into::FileStandardErrorHolds && n.stream != 2) continue;
        SCOPED_TRACE(std::string(tool.name) + " into " + n.name + ", " + form.what);
        int ends[2] = {-1, -1};
        if (form.into == Into::Pipe) {
          ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        } else if (form.into == Into::Socket) {
          ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        }
        std::remove(held.c_str());
        const ToolRun run = Run(tool, n.name, [&] {
          const int into = ends[1] >= 0 ? ends[1] : ::open(held.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
          if (into < 0 || ::dup2(into, 2) != 2) ::_exit(126);
          if (form.into != Into::FileStandardErrorHolds && ::dup2(2, 1) != 1) ::_exit(126);
        });
        std::string written;
        if (ends[0] >= 0) {
          ::close(ends[1]);
          // The tool has ended: what it wrote waits there, all of it.
          ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
          char chunk[4096];
          for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;)
            written.append(chunk, size_t(got));
          ::close(ends[0]);
        } else {
          written = ReadText(held);
        }
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(written.size(), whole.size());
        EXPECT_TRUE(written == whole);
        EXPECT_TRUE(trov_test::WriteLeftovers(out).empty());
      }
    }
  }
  std::remove(held.c_str());
}

}  // namespace

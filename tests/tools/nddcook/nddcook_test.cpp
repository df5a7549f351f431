#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/deffile/NDefFile.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path path;
  Folder() {
    char name[] = "/tmp/nddcookXXXXXX";
    path = mkdtemp(name);
  }
  ~Folder() { fs::remove_all(path); }
  std::string operator/(const char* name) const { return (path / name).string(); }
};

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The tool with arguments as a shell reads them (quotes and all).
trov_test::ToolRun RunShellWords(const std::string& arguments) {
  return trov_test::RunTool("/bin/sh", {"-c", trov_test::BuildPath(NDDCOOK_TOOL) + " " + arguments});
}

int RunTool(const std::string& arguments) { return RunShellWords(arguments).status; }

// The tool's status and what it wrote on standard error.
struct ToolRun {
  int status;
  std::string errors;
};

ToolRun RunToolReading(const std::string& arguments) {
  const trov_test::ToolRun run = RunShellWords(arguments);
  return {run.status, run.err};
}

TEST(nddcook, CooksXMLThatDumpsBackTheSame) {
  Folder dir;
  const std::string xml =
      "<Class Name=\"NPlainEntity\" />\r\n"
      "<Data Note=\"a &amp; b &lt;c&gt; &quot;d&quot;\">\r\n"
      "\t<Event Name=\"OnLand\" />\r\n"
      "</Data>\r\n";
  WriteFile(dir / "In.ndd.xml", "<?xml version=\"1.0\"?>\n<!-- source -->\n" + xml);
  ASSERT_EQ(RunTool("cook " + (dir / "In.ndd.xml") + " " + (dir / "Out.ndd")), 0);

  // The cooked bytes read back through the engine's own reader.
  const std::string bytes = ReadFile(dir / "Out.ndd");
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 8), std::string(".ndd\x01\x00\x02\x00", 8));
  NDefFile def;
  ASSERT_TRUE(def.LoadCookedFromMemory(bytes.data(), bytes.size(), "Out.ndd"));
  ASSERT_EQ(def.Root.Children.count, 2u);
  EXPECT_STREQ(def.Root.Children[1].GetKeyValue(NHashedString("Note")).text, "a & b <c> \"d\"");

  ASSERT_EQ(RunTool("dump " + (dir / "Out.ndd") + " " + (dir / "Back.xml")), 0);
  EXPECT_EQ(ReadFile(dir / "Back.xml"), xml);
}

// A document type's internal subset may hold comments and processing
// instructions with quotes of their own, as other tools write them.
TEST(nddcook, CooksXMLWhoseDocumentTypeHoldsCommentsAndInstructions) {
  for (const char* subset : {"<!-- don't -->", "<?note it's ?>", "<!-- say \"hi -->"}) {
    SCOPED_TRACE(subset);
    Folder dir;
    WriteFile(dir / "Typed.xml",
              std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE a [ ") + subset + " ]>\n<a x=\"1\"/>\n");
    ASSERT_EQ(RunTool("cook " + (dir / "Typed.xml") + " " + (dir / "Typed.ndd")), 0);
    const std::string bytes = ReadFile(dir / "Typed.ndd");
    NDefFile def;
    ASSERT_TRUE(def.LoadCookedFromMemory(bytes.data(), bytes.size(), "Typed.ndd"));
    ASSERT_EQ(def.Root.Children.count, 1u);
    EXPECT_STREQ(def.Root.GetChildByName(NHashedString("a")).GetKeyValue(NHashedString("x")).text, "1");
  }
}

TEST(nddcook, CooksINISectionsAsNodes) {
  Folder dir;
  WriteFile(dir / "Settings.ini", "[Audio]\r\nVolume = 7\r\n");
  ASSERT_EQ(RunTool("cook " + (dir / "Settings.ini") + " " + (dir / "Settings.ndd")), 0);
  const std::string bytes = ReadFile(dir / "Settings.ndd");
  NDefFile def;
  ASSERT_TRUE(def.LoadCookedFromMemory(bytes.data(), bytes.size(), "Settings.ndd"));
  EXPECT_STREQ(def.Root.GetChildByName(NHashedString("Audio")).GetKeyValue(NHashedString("Volume")).text, "7");
}

TEST(nddcook, RefusesBadInputWithoutWritingOutput) {
  Folder dir;
  WriteFile(dir / "Open.xml", "<A><B k=\"v\">");
  WriteFile(dir / "Damaged.ndd", std::string(".ndd\x01\x00\x02\x00\xff\xff\xff\x7f", 12));
  // Sources with nothing to cook.
  WriteFile(dir / "Empty.xml", "");
  WriteFile(dir / "NoElements.xml", "<?xml version=\"1.0\"?>\n<!-- <A/> -->\n");
  WriteFile(dir / "Empty.ini", "");
  WriteFile(dir / "NoEntries.ini", "; only a comment\r\n[Audio]\r\n");
  struct Case {
    std::string arguments;
    int status;
  };
  const Case kCases[] = {
      {"cook " + (dir / "Open.xml") + " " + (dir / "Out.ndd"), 1},
      {"cook " + (dir / "Missing.xml") + " " + (dir / "Out.ndd"), 1},
      {"cook " + (dir / "Empty.xml") + " " + (dir / "Out.ndd"), 1},
      {"cook " + (dir / "NoElements.xml") + " " + (dir / "Out.ndd"), 1},
      {"cook " + (dir / "Empty.ini") + " " + (dir / "Out.ndd"), 1},
      {"cook " + (dir / "NoEntries.ini") + " " + (dir / "Out.ndd"), 1},
      {"dump " + (dir / "Damaged.ndd") + " " + (dir / "Out.xml"), 1},
      {"dump " + (dir / "Missing.ndd"), 1},
      {"cook " + (dir / "Open.xml"), 2},
      {"bake a b", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(RunTool(c.arguments), c.status);
  }
  EXPECT_FALSE(fs::exists(dir / "Out.ndd"));
  EXPECT_FALSE(fs::exists(dir / "Out.xml"));
}

// A source the readers would take only in part is refused whole, with the
// file, the line and the reason, and nothing is written.
TEST(nddcook, RefusesWhatTheReadersTakeInPartNamingTheLine) {
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>\n";
  struct Case {
    const char* file;
    std::string text;
    std::string error;  // after "nddcook: <folder>/"
  };
  const Case kCases[] = {
      {"Cut.xml", std::string("<A X=\"1\"/>") + '\0' + "<B><C>unclosed",
       "Cut.xml:1: a NUL byte at offset 10"},
      {"Late.xml", std::string("<A/>\r\n<B/>\n<C/>\r") + '\0', "Late.xml:4: a NUL byte at offset 16"},
      {"Open.xml", "<A>\n  <B k=\"v\">\n",
       "Open.xml:2: element <B> at offset 7 is not closed before the end of the text"},
      {"Comment.xml", "<A/>\n\n<!-- a note\n", "Comment.xml:3: comment at offset 6 is not closed"},
      {"Deep.xml", deep, "Deep.xml:257: elements nested deeper than 256 levels at offset 1025"},
      {"Garbage.xml", "<\x01\x1b[0m>", "Garbage.xml:1: element <\\x01\\x1B[0m> at offset 1 is not closed"},
      // Closed by another element's name: the lenient reader would cook a
      // tree the source does not spell.
      {"Misclosed.xml", "<A>\n  <B>\n</A>\n",
       "Misclosed.xml:2: element <B> at offset 7 is closed by </A> at offset 10\n"},
      {"Stray.xml", "<A>\n</B></A>\n", "Stray.xml:2: closing tag </B> at offset 4 closes no open element\n"},
      {"Closed.xml", "<A/>\r\n</A>\n", "Closed.xml:2: closing tag </A> at offset 6 closes no open element\n"},
      {"Section.ini", "[Audio\r\nVolume = 7\r\n",
       "Section.ini:1: section header \"[Audio\" has no closing ']'"},
      {"Later.ini", "[A]\r\nx = 1\r\n\t [Video\r\ny = 2\r\n",
       "Later.ini:3: section header \"[Video\" has no closing ']'"},
      {"Nul.ini", std::string("[A]\nx = 1") + '\0' + "[B]\n", "Nul.ini:2: a NUL byte at offset 9"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    Folder dir;
    WriteFile(dir / c.file, c.text);
    const ToolRun run = RunToolReading("cook " + (dir / c.file) + " " + (dir / "Out.ndd"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors.rfind("nddcook: " + (dir / c.error.c_str()), 0), 0u) << run.errors;
    EXPECT_FALSE(fs::exists(dir / "Out.ndd"));
  }
  // A closed header with a value after it is a section like any other.
  Folder dir;
  WriteFile(dir / "Fine.ini", "\xEF\xBB\xBF[A] ; note\r\nx = [1\r\n; [not a header\r\n");
  ASSERT_EQ(RunTool("cook " + (dir / "Fine.ini") + " " + (dir / "Fine.ndd")), 0);
}

trov_test::ToolRun Nddcook(const std::vector<std::string>& arguments) {
  return trov_test::RunTool(trov_test::BuildPath(NDDCOOK_TOOL), arguments);
}

// An element, attribute, section or key is named by an XML name the
// interned-name table keeps whole, with no character that would hide or turn
// the text of its dump; anything else is refused at its line (a section at
// its header's) with the reason, the name shown escaped, and nothing is
// written. What is cooked, its dump takes.
TEST(nddcook, RefusesNamesThatAreNoNamesAtTheirLine) {
  struct Case {
    const char* what;
    const char* file;
    std::string text;
    std::string error;  // after "nddcook: <folder>/<file>:"; empty: cooked
  };
  const Case kCases[] = {
      {"bytes that are no UTF-8 and a control sequence", "Source.xml", "<A/>\n<\xff\xfe\x1b[31mBad/>\n",
       "2: element <\\xFF\\xFE\\x1B[31mBad>: byte \\xFF at 0 is not UTF-8"},
      {"an attribute on a later line of its element", "Source.xml",
       "<A\n  Good=\"1\"\n  B\x1b"
       "ad=\"2\"/>",
       "3: attribute \"B\\x1Bad\" of element <A>: a name cannot hold \"\\x1B\""},
      {"a digit first", "Source.xml", "<Top><1Up/></Top>", "1: element <1Up>: a name cannot start with \"1\""},
      {"a C1 control", "Source.xml", "<A\xc2\x85/>", "1: element <A\\xC2\\x85>: a name cannot hold \"\\xC2\\x85\""},
      {"a right-to-left override", "Source.xml",
       "<A b\xe2\x80\xae"
       "c=\"1\"/>",
       "1: attribute \"b\\xE2\\x80\\xAEc\" of element <A>: a name cannot hold \"\\xE2\\x80\\xAE\""},
      {"a direction mark that XML's name rule lets pass", "Source.xml", "<Ab\xd8\x9c/>",
       "1: element <Ab\\xD8\\x9C>: a name cannot hold \"\\xD8\\x9C\""},
      {"a name the table would cut", "Source.xml", "<" + std::string(256, 'n') + "/>",
       "1: element <" + std::string(64, 'n') + "...>: it is 256 bytes long; a name holds at most 255"},
      {"inside an include", "Source.xml", "<Include File=\"x\"><Bad\x7f/></Include>",
       "1: element <Bad\\x7F>: a name cannot hold \"\\x7F\""},
      {"letters of other scripts", "Source.xml", "<Caf\xc3\xa9 \xce\xbb=\"1\" a-b.c:d_e=\"2\"/>", ""},
      {"the longest name", "Source.xml", "<" + std::string(255, 'n') + "/>", ""},
      {"a blank in a section", "Source.ini", "[Audio Settings]\r\nVolume = 7\r\n",
       "1: section [Audio Settings]: a name cannot hold \" \""},
      {"an escape in a key", "Source.ini", "[A]\nx = 1\nk\x1b[2J = 2\n",
       "3: key \"k\\x1B[2J\": a name cannot hold \"\\x1B\""},
      {"a C1 control in a key", "Source.ini", "k\xc2\x85 = 1\n",
       "1: key \"k\\xC2\\x85\": a name cannot hold \"\\xC2\\x85\""},
      {"an override in a section, named at its header", "Source.ini", "[A]\nx=1\n[B\xe2\x80\xae]\n\n; note\ny=2\n",
       "3: section [B\\xE2\\x80\\xAE]: a name cannot hold \"\\xE2\\x80\\xAE\""},
      {"a header holding a separator", "Source.ini", "[A=B]\n", "1: section [A=B]: a name cannot hold \"=\""},
      {"a key with a digit first", "Source.ini", "[A]\n1x = 2\n", "2: key \"1x\": a name cannot start with \"1\""},
      {"a key the name table would cut", "Source.ini", "[A]\n" + std::string(256, 'k') + " = 1\n",
       "2: key \"" + std::string(64, 'k') + "...\": it is 256 bytes long; a name holds at most 255"},
      {"the longest key", "Source.ini", "[A]\n" + std::string(255, 'k') + " = 1\n", ""},
      {"entries before any header", "Source.ini", "x = 1\n[B]\ny = 2\n", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Folder dir;
    WriteFile(dir / c.file, c.text);
    const trov_test::ToolRun run = Nddcook({"cook", dir / c.file, dir / "Out.ndd"});
    if (c.error.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(Nddcook({"dump", dir / "Out.ndd", dir / "Out.xml"}).status, 0);
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "nddcook: " + (dir / c.file) + ":" + c.error + "\n");
    EXPECT_EQ(trov_test::UnprintableBytes(run.err), "");
    EXPECT_FALSE(fs::exists(dir / "Out.ndd"));
  }
}

// What the tool says is never cut: a long source line is quoted in part and
// the reason after it stands whole. File names are shown escaped too, a
// source that cannot be read is named with the system's reason, and a
// cooked file that does not read with the place and the reason.
TEST(nddcook, SaysWhyWholeAndNamesFilesEscaped) {
  Folder dir;
  WriteFile(dir / "Long.ini", "[A]\nx = 1\n[" + std::string(400, 's') + "\n");
  WriteFile(dir / "Long.xml", "<A>\n<" + std::string(300, 'e') + "/>\n</A>\n");
  WriteFile(dir / "Esc\x1b[2J.xml", "<A>");
  // The header, then a root record whose name would run for 2 GiB.
  WriteFile(dir / "Forged\x1b.ndd", std::string(".ndd\x01\x00\x02\x00\xff\xff\xff\x7f", 12));
  fs::create_directory(dir / "Folder.xml");
  struct Case {
    std::vector<std::string> arguments;
    std::string error;  // the whole of standard error
  };
  const Case kCases[] = {
      {{"cook", dir / "Long.ini", dir / "Out.ndd"},
       "nddcook: " + (dir / "Long.ini") + ":3: section header \"[" + std::string(63, 's') +
           "...\" has no closing ']'\n"},
      {{"cook", dir / "Long.xml", dir / "Out.ndd"},
       "nddcook: " + (dir / "Long.xml") + ":2: element <" + std::string(64, 'e') +
           "...>: it is 300 bytes long; a name holds at most 255\n"},
      {{"cook", dir / "Esc\x1b[2J.xml", dir / "Out.ndd"},
       "nddcook: " + (dir / "Esc\\x1B[2J.xml") +
           ":1: element <A> at offset 1 is not closed before the end of the text\n"},
      {{"cook", dir / "Missing.xml", dir / "Out.ndd"},
       "nddcook: cannot read \"" + (dir / "Missing.xml") + "\": No such file or directory\n"},
      {{"cook", dir / "Folder.xml", dir / "Out.ndd"},
       "nddcook: cannot read \"" + (dir / "Folder.xml") + "\": Is a directory\n"},
      {{"dump", dir / "Gone\xc2\x9b.ndd"},
       "nddcook: cannot read \"" + (dir / "Gone\\xC2\\x9B.ndd") + "\": No such file or directory\n"},
      {{"dump", dir / "Forged\x1b.ndd"},
       "nddcook: LoadCooked_Node: " + (dir / "Forged\\x1B.ndd") +
           ": node name length above the limit at offset 8\nnddcook: \"" + (dir / "Forged\\x1B.ndd") +
           "\" is damaged\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments[1]);
    const trov_test::ToolRun run = Nddcook(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(trov_test::UnprintableBytes(run.err), "");
    EXPECT_FALSE(fs::exists(dir / "Out.ndd"));
  }
}

// A cooked file whose names are no XML names would dump to something that
// is no XML, with the names' bytes raw on the terminal: it is refused.
TEST(nddcook, DumpRefusesNamesThatWouldMakeNoXML) {
  struct Case {
    const char* node;
    const char* key;
    std::string error;  // after "nddcook: \"<file>\": "; empty: dumped
  };
  const Case kCases[] = {
      {"Bad\x1b]0;x\x07", "Key",
       "node <Bad\\x1B]0;x\\x07>: a name cannot hold \"\\x1B\"; its dump would not be XML"},
      {"Node", "k\xc2\x9b",
       "key \"k\\xC2\\x9B\" of node <Node>: a name cannot hold \"\\xC2\\x9B\"; its dump would not be XML"},
      {"Node", "k\xd8\x9c",
       "key \"k\\xD8\\x9C\" of node <Node>: a name cannot hold \"\\xD8\\x9C\"; its dump would not be XML"},
      {"Node", "Key", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    Folder dir;
    NDefFile def;
    NDefFileNode node;
    node.Name = NHashedString(c.node);
    node.SetKeyValue(NHashedString(c.key), "value");
    def.Root.AddChild(std::move(node));
    ASSERT_TRUE(def.SaveCooked((dir / "In.ndd").c_str()));
    const trov_test::ToolRun run = Nddcook({"dump", dir / "In.ndd", dir / "Out.xml"});
    if (c.error.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ReadFile(dir / "Out.xml"), "<Node Key=\"value\" />\r\n");
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "nddcook: \"" + (dir / "In.ndd") + "\": " + c.error + "\n");
    EXPECT_FALSE(fs::exists(dir / "Out.xml"));
  }
}

// Sources laid out under a data folder; each case cooks "Main.ndd.xml" with
// --root at that folder and reads the result back as XML.
TEST(nddcook, IncludesDefinitionsAndLetTheIncluderOverride) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    int status;
    std::string cooked;  // the dump of the result when the cook succeeds
  };
  const std::string base =
      "<Class Name=\"Skulker\"/><GUID GUID=\"1\"/><Spatial At=\"0\"/><Spatial At=\"1\"/><Health Max=\"3\"/>";
  std::vector<std::pair<std::string, std::string>> deep;
  for (int i = 0; i < 9; ++i)
    deep.push_back({"Entities/D" + std::to_string(i) + ".ndd.xml",
                    "<Include File=\"Entities/D" + std::to_string(i + 1) + ".ndd.xml\"/><L" + std::to_string(i) + "/>"});
  deep.push_back({"Entities/D9.ndd.xml", "<Bottom/>"});
  auto withMain = [](std::vector<std::pair<std::string, std::string>> files, const std::string& main) {
    files.push_back({"Main.ndd.xml", main});
    return files;
  };
  const std::vector<Case> kCases = {
      {"plain include, own elements appended",
       {{"Entities/Base.ndd.xml", base},
        {"Main.ndd.xml", "<Include File=\"Entities/Base.ndd.xml\"/><Name Name=\"A\"/>"}},
       0,
       "<Class Name=\"Skulker\" />\r\n<GUID GUID=\"1\" />\r\n<Spatial At=\"0\" />\r\n<Spatial At=\"1\" />\r\n"
       "<Health Max=\"3\" />\r\n<Name Name=\"A\" />\r\n"},
      {"an own element replaces every included one of its name, in place",
       {{"Entities/Base.ndd.xml", base},
        {"Main.ndd.xml", "<GUID GUID=\"100\"/><Include File=\"Entities\\Base.ndd.xml\"/><Spatial At=\"9\"/>"}},
       0,
       "<Class Name=\"Skulker\" />\r\n<GUID GUID=\"100\" />\r\n<Spatial At=\"9\" />\r\n<Health Max=\"3\" />\r\n"},
      {"nested includes override level by level",
       {{"Entities/Base.ndd.xml", base},
        {"Entities/Mid.ndd.xml", "<Include File=\"./Entities/Base.ndd.xml\"/><Health Max=\"5\"/>"},
        {"Main.ndd.xml", "<Include File=\"Entities/Mid.ndd.xml\"/><GUID GUID=\"101\"/>"}},
       0,
       "<Class Name=\"Skulker\" />\r\n<GUID GUID=\"101\" />\r\n<Spatial At=\"0\" />\r\n<Spatial At=\"1\" />\r\n"
       "<Health Max=\"5\" />\r\n"},
      {"a file included by two others goes into both places",
       {{"Entities/Base.ndd.xml", "<Class Name=\"Skulker\"/>"},
        {"Entities/A.ndd.xml", "<Include File=\"Entities/Base.ndd.xml\"/><A/>"},
        {"Entities/B.ndd.xml", "<Include File=\"Entities/Base.ndd.xml\"/><B/>"},
        {"Main.ndd.xml", "<Include File=\"Entities/A.ndd.xml\"/><Include File=\"Entities/B.ndd.xml\"/>"}},
       0,
       "<Class Name=\"Skulker\" />\r\n<A />\r\n<Class Name=\"Skulker\" />\r\n<B />\r\n"},
      {"eight levels deep is allowed",
       withMain(std::vector<std::pair<std::string, std::string>>(deep.begin() + 2, deep.end()),
                "<Include File=\"Entities/D2.ndd.xml\"/>"),
       0,
       "<Bottom />\r\n<L8 />\r\n<L7 />\r\n<L6 />\r\n<L5 />\r\n<L4 />\r\n<L3 />\r\n<L2 />\r\n"},
      {"nine levels deep is refused", withMain(deep, "<Include File=\"Entities/D1.ndd.xml\"/>"), 1, ""},
      {"a cycle is refused",
       {{"Entities/A.ndd.xml", "<Include File=\"Entities/B.ndd.xml\"/>"},
        {"Entities/B.ndd.xml", "<Include File=\"Entities/A.ndd.xml\"/>"},
        {"Main.ndd.xml", "<Include File=\"Entities/A.ndd.xml\"/>"}},
       1, ""},
      {"a file including itself is refused", {{"Main.ndd.xml", "<Include File=\"Main.ndd.xml\"/>"}}, 1, ""},
      {"a parent step is refused",
       {{"Main.ndd.xml", "<Include File=\"../Outside.ndd.xml\"/>"}, {"../Outside.ndd.xml", "<A/>"}}, 1, ""},
      {"a parent step inside the path is refused",
       {{"Entities/Base.ndd.xml", base}, {"Main.ndd.xml", "<Include File=\"Entities/../Entities/Base.ndd.xml\"/>"}},
       1, ""},
      {"an absolute path is refused", {{"Main.ndd.xml", "<Include File=\"/etc/hostname\"/>"}}, 1, ""},
      {"a missing File is refused", {{"Main.ndd.xml", "<Include/>"}}, 1, ""},
      {"a missing file fails the cook", {{"Main.ndd.xml", "<Include File=\"Entities/Gone.ndd.xml\"/>"}}, 1, ""},
      {"an empty included file fails the cook",
       {{"Entities/Empty.ndd.xml", ""}, {"Main.ndd.xml", "<Include File=\"Entities/Empty.ndd.xml\"/><A/>"}}, 1, ""},
      {"a malformed included file fails the cook",
       {{"Entities/Bad.ndd.xml", "<A><B>"}, {"Main.ndd.xml", "<Include File=\"Entities/Bad.ndd.xml\"/>"}}, 1, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Folder top;
    fs::create_directories(top.path / "data" / "Entities");
    for (const auto& [name, text] : c.files) WriteFile((top.path / "data" / name).string(), text);
    const std::string data = top / "data";
    const std::string out = top / "Out.ndd";
    ASSERT_EQ(RunTool("cook --root " + data + " " + data + "/Main.ndd.xml " + out), c.status);
    if (c.status != 0) {
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    ASSERT_EQ(RunTool("dump " + out + " " + (top / "Back.xml")), 0);
    EXPECT_EQ(ReadFile(top / "Back.xml"), c.cooked);
  }
}

// The depfile names each source read once, a file that two others include
// too (it is read and cooked once).
TEST(nddcook, DepfileNamesEveryIncludedSource) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // the last one is cooked
    std::vector<std::string> named;                           // after the output and the cooked source
  };
  const std::vector<Case> kCases = {
      {"a chain, the cooked name holding a space",
       {{"Entities/Base.ndd.xml", "<Class Name=\"Skulker\"/>"},
        {"Entities/Mid.ndd.xml", "<Include File=\"Entities/Base.ndd.xml\"/>"},
        {"My Inst.ndd.xml", "<Include File=\"Entities/Mid.ndd.xml\"/>"}},
       {"Entities/Mid.ndd.xml", "Entities/Base.ndd.xml"}},
      {"a file included by two others",
       {{"Entities/Base.ndd.xml", "<Class Name=\"Skulker\"/>"},
        {"Entities/A.ndd.xml", "<Include File=\"Entities/Base.ndd.xml\"/><A/>"},
        {"Entities/B.ndd.xml", "<Include File=\"Entities/Base.ndd.xml\"/><B/>"},
        {"My Inst.ndd.xml", "<Include File=\"Entities/A.ndd.xml\"/><Include File=\"Entities/B.ndd.xml\"/>"}},
       {"Entities/A.ndd.xml", "Entities/Base.ndd.xml", "Entities/B.ndd.xml"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Folder dir;
    fs::create_directories(dir.path / "Entities");
    for (const auto& [name, text] : c.files) WriteFile((dir.path / name).string(), text);
    ASSERT_EQ(RunTool("cook --depfile " + (dir / "Inst.d") + " \"" + (dir / "My Inst.ndd.xml") + "\" " +
                      (dir / "Inst.ndd")),
              0);
    const std::string dirText = dir.path.string();
    std::string expected = dirText + "/Inst.ndd: \\\n  " + dirText + "/My\\ Inst.ndd.xml";
    for (const std::string& name : c.named) expected += " \\\n  " + dirText + "/" + name;
    EXPECT_EQ(ReadFile(dir / "Inst.d"), expected + "\n");
  }
}

// A cooked INI file goes out a piece at a time: one of several megabytes
// reads back whole, every section with its own value once.
TEST(nddcook, CooksAnINISourceLargerThanAPieceWhole) {
  Folder dir;
  const int kSections = 20000;
  const auto valueOf = [](int i) { return std::to_string(i) + std::string(100, 'v'); };
  std::string source;
  for (int i = 0; i < kSections; ++i) source += "[s" + std::to_string(i) + "]\nk=" + valueOf(i) + "\n";
  WriteFile(dir / "Large.ini", source);
  ASSERT_EQ(RunTool("cook " + (dir / "Large.ini") + " " + (dir / "Large.ndd")), 0);
  const std::string bytes = ReadFile(dir / "Large.ndd");
  ASSERT_GT(bytes.size(), size_t(2) << 20);
  NDefFile def;
  ASSERT_TRUE(def.LoadCookedFromMemory(bytes.data(), bytes.size(), "Large.ndd"));
  ASSERT_EQ(def.Root.Children.size(), size_t(kSections));
  for (int i = 0; i < kSections; ++i) {
    const NDefFileNode& section = def.Root.GetChildByName(NHashedString(("s" + std::to_string(i)).c_str()));
    ASSERT_FALSE(section.Null) << i;
    ASSERT_STREQ(section.GetKeyValue(NHashedString("k")).text, valueOf(i).c_str()) << i;
  }
}

// The build trusts an output whose depfile names its sources, so the two are
// written both or neither: when one cannot be written the other stays as it
// was, and the message names the one that failed. Each way a source is
// cooked writes its output its own way, so each meets the failures.
TEST(nddcook, WritesTheOutputAndItsDepfileBothOrNeither) {
  const std::vector<std::pair<const char*, std::string>> kSources = {
      {"Plain.ndd.xml", "<A x=\"1\"/>"},
      {"Including.ndd.xml", "<Include File=\"Base.ndd.xml\"/><B/>"},
      {"Plain.ini", "[Audio]\nVolume=7\n"},
  };
  struct Case {
    const char* what;
    const char* output;   // null: Out.ndd in the folder
    const char* depfile;  // null: Out.d in the folder
    const char* failing;  // null: both written
  };
  const Case kCases[] = {
      {"both written", nullptr, nullptr, nullptr},
      {"a depfile that is full", nullptr, "/dev/full", "/dev/full"},
      {"an output that is full", "/dev/full", nullptr, "/dev/full"},
      {"a depfile in no folder", nullptr, "Missing/Out.d", "Missing/Out.d"},
  };
  for (const auto& [source, text] : kSources) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << source << ": " << c.what);
      Folder dir;
      WriteFile(dir / "Base.ndd.xml", "<Class Name=\"Skulker\"/>");
      WriteFile(dir / source, text);
      const auto inFolder = [&dir](const char* given, const char* name) {
        return !given ? dir / name : given[0] == '/' ? std::string(given) : dir / given;
      };
      const std::string output = inFolder(c.output, "Out.ndd");
      const std::string depfile = inFolder(c.depfile, "Out.d");
      WriteFile(dir / "Out.ndd", "previous output");
      WriteFile(dir / "Out.d", "previous depfile");
      const ToolRun run = RunToolReading("cook --depfile " + depfile + " " + (dir / source) + " " + output);
      if (!c.failing) {
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(ReadFile(dir / "Out.ndd"), "previous output");
        EXPECT_EQ(ReadFile(dir / "Out.d").rfind(dir / "Out.ndd: \\\n  " + (dir / source), 0), 0u);
        continue;
      }
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.errors.find("nddcook: cannot write \"" + inFolder(c.failing, "") + "\": "), std::string::npos)
          << run.errors;
      EXPECT_EQ(ReadFile(dir / "Out.ndd"), "previous output");
      EXPECT_EQ(ReadFile(dir / "Out.d"), "previous depfile");
    }
  }
}

// One file named as both the output and its depfile, by any spelling or
// link, is refused before anything is cooked into it: the file that stood
// there stays whole under every name it had, and the message names both.
TEST(nddcook, RefusesOneFileNamedAsTheOutputAndItsDepfile) {
  Folder dir;
  WriteFile(dir / "In.ndd.xml", "<A x=\"1\"/>");
  const trov_test::OneFileNamedTwice places(dir.path.string(), "Out.ndd", "Link.ndd", "Hard.ndd");
  ASSERT_FALSE(places.Cases().empty());
  for (const auto& c : places.Cases()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(places.SetUp(c, "previous output"));
    const ToolRun run = RunToolReading("cook --depfile " + c.second + " " + (dir / "In.ndd.xml") + " " + c.first);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("nddcook: cannot write \"" + c.first + "\": it is the same file as the output \"" +
                              c.second + "\""),
              std::string::npos)
        << run.errors;
    if (c.standing) {
      EXPECT_EQ(ReadFile(places.file), "previous output");
      EXPECT_EQ(ReadFile(places.hard), "previous output");
    } else {
      EXPECT_FALSE(fs::exists(places.file));
    }
    EXPECT_TRUE(fs::is_symlink(places.link));
  }
}

// A dump to standard output that holds the cooked file it reads ("dump f
// >>f", or through a second name of it) is refused, and the file keeps what
// it held; into another file it goes as ever.
TEST(nddcook, DumpRefusesAStandardOutputThatHoldsWhatItReads) {
  Folder dir;
  WriteFile(dir / "In.ndd.xml", "<A x=\"1\"/>");
  ASSERT_EQ(RunTool("cook " + (dir / "In.ndd.xml") + " " + (dir / "In.ndd")), 0);
  const std::string cooked = ReadFile(dir / "In.ndd");
  ASSERT_EQ(::link((dir / "In.ndd").c_str(), (dir / "Hard.ndd").c_str()), 0);
  struct Case {
    const char* into;
    bool refused;
  };
  const Case kCases[] = {{"In.ndd", true}, {"Hard.ndd", true}, {"Out.xml", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.into);
    const ToolRun run = RunToolReading("dump " + (dir / "In.ndd") + " >>" + (dir / c.into));
    if (!c.refused) {
      EXPECT_EQ(run.status, 0) << run.errors;
      EXPECT_NE(ReadFile(dir / c.into).find("<A x=\"1\""), std::string::npos);
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("nddcook: cannot write the dump to standard output: it is the input \"" +
                              (dir / "In.ndd") + "\""),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(ReadFile(dir / "In.ndd"), cooked);
  }
}

// Values may hold any character; those a terminal obeys or that hide or turn
// the text around them are written as references, as control bytes are, and
// read back as the same bytes.
TEST(nddcook, DumpWritesHiddenCharactersAsReferences) {
  Folder dir;
  const std::string value =
      "a\x1b"
      "b\xc2\x85"      // next line, a C1 control
      "c\xc2\x9b"      // control sequence introducer
      "d\xe2\x80\xae"  // right-to-left override
      "e\xe2\x81\xa6"  // left-to-right isolate
      "f\xe2\x81\xa9"  // pop directional isolate
      "g\xe2\x80\x8f"  // right-to-left mark
      "h\xd8\x9c"      // Arabic letter mark
      "i\xc3\xa9";     // a letter, shown as it is
  NDefFile def;
  NDefFileNode node;
  node.Name = NHashedString("Note");
  node.SetKeyValue(NHashedString("Text"), value.c_str());
  def.Root.AddChild(std::move(node));
  ASSERT_TRUE(def.SaveCooked((dir / "In.ndd").c_str()));
  const std::string expected =
      "<Note Text=\"a&#27;b&#133;c&#155;d&#8238;e&#8294;f&#8297;g&#8207;h&#1564;i\xc3\xa9\" />\r\n";

  const trov_test::ToolRun shown = Nddcook({"dump", dir / "In.ndd"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, expected);
  ASSERT_EQ(Nddcook({"dump", dir / "In.ndd", dir / "Back.xml"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "Back.xml"), expected);

  ASSERT_EQ(Nddcook({"cook", dir / "Back.xml", dir / "Back.ndd"}).status, 0);
  const std::string bytes = ReadFile(dir / "Back.ndd");
  NDefFile back;
  ASSERT_TRUE(back.LoadCookedFromMemory(bytes.data(), bytes.size(), "Back.ndd"));
  EXPECT_EQ(std::string(back.Root.GetChildByName(NHashedString("Note")).GetKeyValue(NHashedString("Text")).text),
            value);
}

// A file name with a control byte would end its line of the depfile early
// and start a rule of its own: the include is refused with its line, nothing
// is cooked and the depfile of the last good cook stands.
TEST(nddcook, RefusesAnIncludeWhoseNameHoldsAControlByte) {
  struct Case {
    const char* what;
    std::string source;
    std::string error;  // after "nddcook: <folder>/Main.ndd.xml:"
  };
  const Case kCases[] = {
      {"a line feed by reference", "<Name/>\n<Include File=\"E/A&#10;B.ndd.xml\"/>",
       "2: <Include> File \"E/A\\x0AB.ndd.xml\" holds a control byte; no file of the data folder is named so"},
      {"a line feed as it stands", "<Include\n  File=\"E/A\nB.ndd.xml\"/>",
       "1: <Include> File \"E/A\\x0AB.ndd.xml\" holds a control byte; no file of the data folder is named so"},
      {"a tab", "<A/>\r\n<B/>\r\n<Include File=\"E/Tab&#9;C.ndd.xml\"/>",
       "3: <Include> File \"E/Tab\\x09C.ndd.xml\" holds a control byte; no file of the data folder is named so"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Folder dir;
    fs::create_directories(dir.path / "E");
    // The files are there: only their names are at fault.
    WriteFile(dir / "E/A\nB.ndd.xml", "<Class/>");
    WriteFile(dir / "E/Tab\tC.ndd.xml", "<Class/>");
    WriteFile(dir / "Main.ndd.xml", c.source);
    WriteFile(dir / "Main.d", "Main.ndd: Main.ndd.xml\n");
    const trov_test::ToolRun run =
        Nddcook({"cook", "--root", dir.path.string(), "--depfile", dir / "Main.d", dir / "Main.ndd.xml", dir / "Main.ndd"});
    trov_test::ExpectRefusal(run, 1, {"nddcook: " + (dir / "Main.ndd.xml:") + c.error + "\n"});
    EXPECT_EQ(ReadFile(dir / "Main.d"), "Main.ndd: Main.ndd.xml\n");
    EXPECT_FALSE(fs::exists(dir / "Main.ndd"));
  }
  // The source's own name goes into the depfile too.
  Folder dir;
  WriteFile(dir / "My\nInst.ndd.xml", "<A/>");
  const trov_test::ToolRun run =
      Nddcook({"cook", "--depfile", dir / "Inst.d", dir / "My\nInst.ndd.xml", dir / "Inst.ndd"});
  trov_test::ExpectRefusal(run, 1,
                           {"nddcook: \"" + (dir / "My\\x0AInst.ndd.xml") +
                            "\" holds a control byte; a depfile cannot name it\n"});
  EXPECT_FALSE(fs::exists(dir / "Inst.d"));
  EXPECT_FALSE(fs::exists(dir / "Inst.ndd"));
}

// The bytes of a cooked record, field by field.
struct Record {
  std::string bytes;
  Record& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += char(v >> (8 * i));
    return *this;
  }
  Record& Text(const std::string& text) {
    U32(uint32_t(text.size()));
    bytes += text;
    return *this;
  }
};

int BucketOf(const std::string& name) { return GetCaseInsensitiveTextHashValue(name.c_str()) & 1023; }

// A cooked node is named by the spelling the engine's name table met first,
// and its keys stand in ascending id: the place in the bucket's chain (the
// order of first meeting), then the bucket. The names are picked here so
// that two share a bucket and a third lies in a later one, none of them in
// the bucket of a name the table starts with or of the nodes' names.
TEST(nddcook, WritesNamesAndKeysAsTheEngineOrdersThem) {
  const auto taken = [](int b) {
    return b == BucketOf("") || b == BucketOf("NULL") || b == BucketOf("E") || b == BucketOf("S");
  };
  std::string p, q, r;
  std::vector<std::string> candidates;
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'z'; ++b)
      for (char c = 'a'; c <= 'z'; ++c) candidates.push_back(std::string{a, b, c});
  std::vector<std::string> firstInBucket(1024);
  for (const std::string& c : candidates) {
    std::string& first = firstInBucket[size_t(BucketOf(c))];
    if (first.empty()) {
      first = c;
    } else if (BucketOf(c) < 1000 && !taken(BucketOf(c))) {
      q = first;
      p = c;
      break;
    }
  }
  ASSERT_FALSE(p.empty());
  const int bucket = BucketOf(q);
  for (const std::string& c : candidates)
    if (BucketOf(c) > bucket && !taken(BucketOf(c))) r = c;
  ASSERT_FALSE(r.empty());
  const std::string Q = char(q[0] - 32) + q.substr(1);
  const std::string R = char(r[0] - 32) + r.substr(1);
  SCOPED_TRACE("p " + p + ", q " + q + ", r " + r);

  const std::string header(".ndd\x01\x00\x02\x00", 8);
  struct Case {
    const char* file;
    std::string source;
    std::string cooked;
  };
  const Case kCases[] = {
      // q is met first, so p comes after R although its bucket is lower; of
      // Q and q the later value wins under the first spelling.
      {"Keys.xml", "<E " + q + "=\"1\"/>\n<e " + R + "=\"2\" " + p + "=\"3\" " + Q + "=\"4\" " + q + "=\"5\"/>",
       header + Record()
                    .Text("NULL").U32(0).U32(2)
                    .Text("E").U32(1).U32(0).Text(q).Text("1")
                    .Text("E").U32(3).U32(0).Text(q).Text("5").Text(R).Text("2").Text(p).Text("3")
                    .bytes},
      // Sections alike: [s] is section S again.
      {"Keys.ini", "[S]\n" + q + " = 1\n" + R + " = 2\n" + p + " = 3\n[s]\n" + Q + " = 4\n",
       header + Record()
                    .Text("NULL").U32(0).U32(1)
                    .Text("S").U32(3).U32(0).Text(q).Text("4").Text(R).Text("2").Text(p).Text("3")
                    .bytes},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    Folder dir;
    WriteFile(dir / c.file, c.source);
    const trov_test::ToolRun run = Nddcook({"cook", dir / c.file, dir / "Out.ndd"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir / "Out.ndd"), c.cooked);
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "engine/deffile/NDefFile.h"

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

int RunTool(const std::string& arguments) {
  const std::string command = std::string(NDDCOOK_TOOL) + " " + arguments + " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
  struct Case {
    std::string arguments;
    int status;
  };
  const Case kCases[] = {
      {"cook " + (dir / "Open.xml") + " " + (dir / "Out.ndd"), 1},
      {"cook " + (dir / "Missing.xml") + " " + (dir / "Out.ndd"), 1},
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

}  // namespace

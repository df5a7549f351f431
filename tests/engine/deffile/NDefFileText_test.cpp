/*
 * Checks how definition trees are built from XML and INI text and written back as XML. Most tests
 * build a tree in memory or from a literal, then compare its keys and children, or the exact text
 * written, with what is expected. Temporary files serve the loaders and the saver that take a
 * path. The last test goes through the process-wide stream and definition managers instead, and
 * compares a cooked definition with a tree built by hand.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/deffile/NXMLTools.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace {

// Copies by length instead of up to the first zero byte, so the comparison covers the whole
// output.
std::string Text(const NDefFile& def, unsigned flags) {
  NString text;
  def.OutputXMLText(text, flags);
  return std::string(text.text, size_t(text.length));
}

// Calls the node writer directly, which lets a test choose the starting depth and so the
// indentation.
std::string NodeText(const NDefFileNode& node, unsigned flags, int depth) {
  NString text;
  NDefFile::OutputXMLText_Node(text, node, flags, depth);
  return std::string(text.text, size_t(text.length));
}

// Describes a tree as one line: name{key=value,...}(children...).
std::string Describe(const NDefFileNode& node) {
  // A node A with key k=v and an empty child B gives A{k=v;}(B{}). Children appear in stored
  // order, so two trees match only if their child order does too.
  std::string out = node.Name.getString() ? node.Name.getString() : "?";
  out += '{';
  for (const auto& key : node.Keys) {
    out += key.key.getString();
    out += '=';
    // The length is passed so that a value holding zero bytes is not cut short.
    out.append(key.value.text, size_t(key.value.length));
    out += ';';
  }
  out += '}';
  if (node.Children.count) {
    out += '(';
    for (const NDefFileNode& child : node.Children) out += Describe(child);
    out += ')';
  }
  return out;
}

void BuildFromText(NDefFile& def, const char* xml) {
  NXMLFile file;
  // A failed ASSERT_TRUE returns from this helper only, and the calling test carries on with def
  // as it was. It also requires the helper to return void.
  ASSERT_TRUE(NXMLFile::ParseTreesFromText(file.trees, xml, int(std::string(xml).size()), nullptr));
  NDefFile::BuildFromXMLFile_TreeArray(def.Root, file.trees);
}

// Holds a file on disk for as long as the object lives, so it must outlive the load that reads its
// path.
struct TempFile {
  std::string path;
  explicit TempFile(const std::string& contents) {
    char name[] = "/tmp/deftextXXXXXX";
    // mkstemp writes the unique name over the X characters, so the template has to be a writable
    // array and path is taken from it afterwards.
    const int fd = mkstemp(name);
    path = name;
    if (fd >= 0) {
      // A fatal ASSERT cannot be used here, because it expands to a return statement that a
      // constructor does not allow.
      EXPECT_EQ(write(fd, contents.data(), contents.size()), ssize_t(contents.size()));
      close(fd);
    }
  }
  ~TempFile() { std::remove(path.c_str()); }
};

TEST(NDefFileText, ElementsBecomeNodesInDocumentOrder) {
  NDefFile def;
  BuildFromText(def,
                "<A x=\"1\" y=\"2\">ignored text<B n=\"first\"/><C/><B n=\"second\"/></A>"
                "<D Size=\"1\" size=\"2\"/>");
  ASSERT_EQ(def.Root.Children.count, 2u);
  // The two top-level elements become children of Root, which itself stands for no element.
  const NDefFileNode& a = def.Root.Children[0];
  EXPECT_TRUE(a.Name == NHashedString("a"));  // names are case-insensitive
  EXPECT_STREQ(a.GetKeyValue(NHashedString("X")).text, "1");
  EXPECT_STREQ(a.GetKeyValue(NHashedString("y")).text, "2");
  ASSERT_EQ(a.Children.count, 3u);
  EXPECT_STREQ(a.Children[0].GetKeyValue(NHashedString("n")).text, "first");
  EXPECT_STREQ(a.Children[2].GetKeyValue(NHashedString("n")).text, "second");
  EXPECT_EQ(a.Keys.count, 2);  // the text became nothing
  // Attributes differing only in case are one key; the later value wins.
  const NDefFileNode& d = def.Root.Children[1];
  EXPECT_EQ(d.Keys.count, 1);
  EXPECT_STREQ(d.GetKeyValue(NHashedString("SIZE")).text, "2");
}

TEST(NDefFileText, WriterForms) {
  NDefFileNode item;
  item.Name = NHashedString("WriterItem");
  item.SetKeyValue(NHashedString("WriterSize"), 4);
  struct Case {
    unsigned flags;
    int depth;
    const char* expected;
  };
  // Flag 1 drops line breaks and indentation, and flag 2 writes a separate closing tag even
  // without children. Depth counts tabs, so depth 2 gives two, while depth 3 with flag 1 gives
  // none.
  const Case kCases[] = {
      {0, 0, "<WriterItem WriterSize=\"4\" />\r\n"},
      {2, 0, "<WriterItem WriterSize=\"4\">\r\n</WriterItem>\r\n"},
      {1 | 2, 0, "<WriterItem WriterSize=\"4\"></WriterItem>"},
      {1, 3, "<WriterItem WriterSize=\"4\" />"},
      {0, 2, "\t\t<WriterItem WriterSize=\"4\" />\r\n"},
  };
  for (const Case& c : kCases) {
    // Flags and depth are folded into one number: flags 1 at depth 3 shows as 13 in a failure.
    SCOPED_TRACE(c.flags * 10 + c.depth);
    EXPECT_EQ(NodeText(item, c.flags, c.depth), c.expected);
  }
}

TEST(NDefFileText, NestedIndentationAndRootFlag) {
  NDefFile def;
  def.Root.Name = NHashedString("NestRoot");
  def.Root.SetKeyValue(NHashedString("NestHidden"), "yes");
  // Each new node goes into the child list of the one returned last, so the references held here
  // stay usable even if a list has to grow.
  NDefFileNode& outer = def.Root.GetChildForOutput(NHashedString("NestOuter"));
  NDefFileNode& inner = outer.GetChildForOutput(NHashedString("NestInner"));
  inner.GetChildForOutput(NHashedString("NestLeaf"));
  // Without flag 4 the root's own tag and its key are left out, and its children start at depth 0.
  EXPECT_EQ(Text(def, 0),
            "<NestOuter>\r\n"
            "\t<NestInner>\r\n"
            "\t\t<NestLeaf />\r\n"
            "\t</NestInner>\r\n"
            "</NestOuter>\r\n");
  EXPECT_EQ(Text(def, 4 | 1), "<NestRoot NestHidden=\"yes\"><NestOuter><NestInner><NestLeaf /></NestInner></NestOuter></NestRoot>");
  // The text is appended to, not replaced.
  NString text("x");
  def.OutputXMLText(text, 1);
  EXPECT_STREQ(text.text, "x<NestOuter><NestInner><NestLeaf /></NestInner></NestOuter>");
}

TEST(NDefFileText, ValuesSurviveARoundTrip) {
  NDefFile def;
  NDefFileNode& node = def.Root.GetChildForOutput(NHashedString("Node"));
  node.SetKeyValue(NHashedString("Quote"), "say \"hi\"");
  node.SetKeyValue(NHashedString("Markup"), "a < b && c > d");
  // The value already looks like an entity. If its ampersand were written unescaped, it would read
  // back as "& stays" and the final comparison would fail.
  node.SetKeyValue(NHashedString("Entity"), "&amp; stays");
  node.SetKeyValue(NHashedString("Empty"), "");
  node.GetChildForOutput(NHashedString("Child")).SetKeyValue(NHashedString("k"), "v");
  const std::string xml = Text(def, 0);
  EXPECT_NE(xml.find("\"say &quot;hi&quot;\""), std::string::npos);
  EXPECT_NE(xml.find("\"a &lt; b &amp;&amp; c &gt; d\""), std::string::npos);
  EXPECT_NE(xml.find("Empty=\"\""), std::string::npos);

  NDefFile back;
  BuildFromText(back, xml.c_str());
  EXPECT_EQ(Describe(back.Root), Describe(def.Root));
}

TEST(NDefFileText, FilesFromXMLAndINI) {
  TempFile xml("<?xml version=\"1.0\"?>\n<!-- c -->\n<A k=\"v\"><B/></A>\n");
  NDefFile def;
  // The stale key shows that the load drops what the root held before.
  def.Root.SetKeyValue(NHashedString("stale"), "1");
  def.BuildFromXMLFile(xml.path.c_str(), true);
  EXPECT_EQ(def.Root.Keys.count, 0);
  // The XML declaration and the comment produce no nodes.
  ASSERT_EQ(def.Root.Children.count, 1u);
  EXPECT_EQ(def.Root.Children[0].Children.count, 1u);

  // The file has spaces around the equals signs and CR LF line ends, and none of them may end up
  // in the values checked below.
  TempFile ini("top = 0\r\n[S]\r\na = 1\r\nb = 2\r\n[T]\r\nc = 3\r\n");
  def.BuildFromINIFile(ini.path.c_str(), true);
  // One child per section in id order, the header-less entries under the null name.
  const NHashedString s("S"), t("T"), none;
  // Three children also means that node A from the XML load is gone.
  ASSERT_EQ(def.Root.Children.count, 3u);
  EXPECT_STREQ(def.Root.GetChildByName(s).GetKeyValue(NHashedString("b")).text, "2");
  EXPECT_STREQ(def.Root.GetChildByName(t).GetKeyValue(NHashedString("c")).text, "3");
  EXPECT_STREQ(def.Root.GetChildByName(none).GetKeyValue(NHashedString("top")).text, "0");
  // The comparison is strict, so it also rules out two children with the same name.
  for (unsigned i = 1; i < def.Root.Children.count; ++i)
    EXPECT_LT(def.Root.Children[i - 1].Name, def.Root.Children[i].Name);

  // A file that cannot be opened still leaves the root empty; the three INI sections do not
  // survive.
  def.BuildFromXMLFile("/nonexistent/definition.xml", true);
  EXPECT_EQ(def.Root.Children.count, 0u);
}

TEST(NDefFileText, SaveAsXMLReplacesTheFile) {
  trov_test::TempUserFolder folder;
  const std::string target = folder.root() + "/saved.xml";
  ASSERT_TRUE(trov_test::WriteFileText(target, "old contents"));
  NDefFile def;
  def.Root.GetChildForOutput(NHashedString("SavedNode")).SetKeyValue(NHashedString("SavedKey"), "v");
  def.SaveAsXML(target.c_str(), 0);
  FILE* file = std::fopen(target.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // The expected text is 28 bytes, so the buffer has room to show extra bytes if any were written.
  char buffer[64] = {};
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  // The file was opened in binary mode, so CR LF is compared as written.
  EXPECT_EQ(std::string(buffer, n), "<SavedNode SavedKey=\"v\" />\r\n");
  EXPECT_TRUE(trov_test::WriteLeftovers(folder.root()).empty());
}

}  // namespace

namespace {

// The data build cooks data/definitions/Entities/Crate.ndd.xml with nddcook; the runtime
// reads the result through the stream sources like any shipped definition.
TEST(NDefFileText, CookedEntityDefinitionLoadsThroughTheManager) {
  NStreamMgr* streams = NStreamMgr::GetInstance();
  streams->AddSourceFolder(trov_test::RuntimeDir().c_str());
  const NDefFileNode& loaded = NDefMgr::GetInstance()->GetDefMapRef(NHashedString("Entities/Crate.ndd"));
  // The stream manager is shared by the whole process, so the folder is taken out again before any
  // ASSERT can leave the test early. The loaded node is still read after this.
  streams->RemoveSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  ASSERT_FALSE(loaded.Null);

  NDefFileNode expected;
  expected.GetChildForOutput(NHashedString("Class")).SetKeyValue(NHashedString("Name"), "NPlainEntity");
  expected.GetChildForOutput(NHashedString("GUID")).SetKeyValue(NHashedString("GUID"), "assign");
  expected.GetChildForOutput(NHashedString("Name")).SetKeyValue(NHashedString("Name"), "Crate");
  NDefFileNode data;
  data.Name = NHashedString("Data");
  // A bare ampersand is not allowed in an XML attribute, so this value shows that the cooked file
  // holds the decoded text.
  data.SetKeyValue(NHashedString("Label"), "\"Crate\" & lid");
  data.SetKeyValue(NHashedString("Empty"), "");
  NDefFileNode event;
  event.Name = NHashedString("Event");
  event.SetKeyValue(NHashedString("Name"), "OnDamaged");
  data.AddChild(event);
  // The same event node is added twice with a different Name, so the first child must keep its own
  // copy with OnDamaged.
  event.SetKeyValue(NHashedString("Name"), "OnDestroyed");
  data.AddChild(event);
  expected.AddChild(data);

  EXPECT_EQ(Describe(loaded), Describe(expected));
}

}  // namespace

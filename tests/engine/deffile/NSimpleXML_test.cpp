/*
 * Checks a small, forgiving XML reader on service replies. Parse fills the element it is called on
 * as a container, so the root of the reply becomes its child, and tests walk down from there by
 * name. Tables cover accepted forms and their quirks, then replies without a root, replies cut
 * short, deep nesting and copying. The lookup helpers pass null along and answer "<missing>", so a
 * wrong path fails a comparison instead of crashing.
 */
#include "engine/deffile/NSimpleXML.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Null in gives null out, so calls can be nested without a check at each level.
const NSXMLElement* Child(const NSXMLElement* e, const char* name) {
  return e ? e->Children(NString(name)) : nullptr;
}

// "<missing>" keeps an absent attribute apart from one that is present but empty, as in the "bare"
// row below.
std::string Attr(const NSXMLElement* e, const char* name) {
  const NString* v = e ? e->Attributes(NString(name)) : nullptr;
  return v ? std::string(v->text) : std::string("<missing>");
}

std::string Content(const NSXMLElement* e) { return e ? std::string(e->Content.text) : std::string("<missing>"); }

TEST(NSimpleXML, RootWithChildren) {
  NSXMLElement reply;
  EXPECT_TRUE(reply.Parse("<R><S>one</S><T a=\"x\"/></R>"));
  ASSERT_EQ(reply.Children.count, 1);
  const NSXMLElement* r = Child(&reply, "R");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Children.count, 2);
  EXPECT_EQ(Content(Child(r, "S")), "one");
  EXPECT_EQ(Attr(Child(r, "T"), "a"), "x");
  EXPECT_EQ(Child(Child(r, "T"), "S"), nullptr);
}

TEST(NSimpleXML, ReplyTable) {
  struct Case {
    const char* reply;
    const char* path;  // element names from the container, '/' separated
    const char* attribute;
    const char* expected;  // attribute value, or content when attribute is null
  };
  // Leading blanks of a text run are dropped and trailing ones kept. In "<R>x<C/> </R>" the blank
  // after C is therefore a last run that is empty and replaces "x", while "<R>x<C/></R>" has no
  // later run and keeps it. In "<S>in</X><T/>" the wrong closing name still ends S, so T belongs
  // to R. Reading stops when the root closes, so "Other" is not found.
  const Case kCases[] = {
      // What usually comes before the root element of a reply.
      {"  \r\n<R v=\"1\"/>", "R", "v", "1"},
      {"\xEF\xBB\xBF<R v=\"1\"/>", "R", "v", "1"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R v=\"1\"/>", "R", "v", "1"},
      {"\xEF\xBB\xBF <?xml version=\"1.0\"?><!-- made by the service -->\n<R>ok</R>", "R", nullptr, "ok"},
      // Siblings of one name: the last wins.
      {"<R><Item n=\"1\"/><Item n=\"2\"/></R>", "R/Item", "n", "2"},
      // Content: the last text run counts.
      {"<R>x<C/> </R>", "R", nullptr, ""},
      {"<R>x<C/></R>", "R", nullptr, "x"},
      {"<R>  a b  </R>", "R", nullptr, "a b  "},
      // Attribute forms.
      {"<R width=3 h=4/>", "R", "width", "3"},
      {"<R width=3/>", "R", "width", "3"},
      {"<R q='say \"hi\"'/>", "R", "q", "say \"hi\""},
      {"<R a=\"1\" a=\"2\"/>", "R", "a", "2"},
      // Empty attributes are kept and do not end the list.
      {"<R bare b=\"2\"/>", "R", "bare", ""},
      {"<R bare b=\"2\"/>", "R", "b", "2"},
      {"<R e=\"\" b=\"2\"/>", "R", "b", "2"},
      // No entity decoding; a comment ends at its first '>'.
      {"<R>&lt;</R>", "R", nullptr, "&lt;"},
      {"<R><!-- a > b -->tail</R>", "R", nullptr, "b -->tail"},
      // A closing tag closes the current element whatever its name.
      {"<R><S>in</X><T/></R>", "R/T", nullptr, ""},
      {"<R><S/></R><Other/>", "Other", nullptr, "<missing>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reply);
    NSXMLElement reply;
    reply.Parse(c.reply);
    const NSXMLElement* e = &reply;
    std::string path = c.path;
    size_t start = 0;
    // Takes one name per turn: "R/Item" gives "R" with the slash at 1, then "Item" from 2, where
    // no slash is left and the loop breaks. A name that is not found ends the walk with null.
    while (e && start <= path.size()) {
      const size_t slash = path.find('/', start);
      const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      e = Child(e, name.c_str());
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    EXPECT_EQ(c.attribute ? Attr(e, c.attribute) : Content(e), c.expected);
  }
}

TEST(NSimpleXML, NothingBeforeTheRootButText) {
  // None of these opens an element, so Parse reports false and the container stays without
  // children.
  const char* kCases[] = {"", "   ", "plain text", "<?xml version=\"1.0\"?>", "</R>", "<!-- only -->"};
  for (const char* reply : kCases) {
    SCOPED_TRACE(reply);
    NSXMLElement e;
    EXPECT_FALSE(e.Parse(reply));
    EXPECT_EQ(e.Children.count, 0);
  }
  NSXMLElement e;
  EXPECT_FALSE(e.Parse(nullptr));
}

TEST(NSimpleXML, DamagedRepliesEndCleanly) {
  const std::string reply =
      "\xEF\xBB\xBF<?xml version=\"1.0\"?><R a=\"1\" b='2' c=3 d><S>t<U/></S><!-- c --><T x=\"y\"/></R>";
  // Cuts the reply after each byte, from nothing to the whole text, so it also ends inside the
  // mark, the tags, the quotes and the comment.
  for (size_t n = 0; n <= reply.size(); ++n) {
    SCOPED_TRACE(n);
    std::vector<char> cut(reply.begin(), reply.begin() + long(n));
    cut.push_back('\0');  // exactly sized: ASan catches a read past the zero
    NSXMLElement e;
    // The result is ignored: a cut reply may or may not count as parsed, and only a clean return
    // matters here.
    e.Parse(cut.data());
  }
  NSXMLElement whole;
  EXPECT_TRUE(whole.Parse(reply.c_str()));
  EXPECT_EQ(Attr(Child(Child(&whole, "R"), "T"), "x"), "y");
}

TEST(NSimpleXML, NestingIsCapped) {
  // A depth of 2 gives "<e><e>leaf</e></e>".
  auto nested = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<e>";
    s += "leaf";
    for (int i = 0; i < depth; ++i) s += "</e>";
    return s;
  };
  NSXMLElement atCap;
  // Nesting of exactly MaxDepth is still accepted, and the same number of steps down from the
  // container reaches the leaf.
  EXPECT_TRUE(atCap.Parse(nested(NSXMLElement::MaxDepth).c_str()));
  const NSXMLElement* e = &atCap;
  for (int i = 0; i < NSXMLElement::MaxDepth; ++i) e = Child(e, "e");
  EXPECT_EQ(Content(e), "leaf");

  NSXMLElement deep;
  EXPECT_FALSE(deep.Parse(nested(1000).c_str()));
  std::string opens;
  // These tags are never closed. A reader that went one call deeper for each, without a cap, could
  // run out of stack.
  for (int i = 0; i < 100000; ++i) opens += "<e>";
  NSXMLElement hostile;
  EXPECT_FALSE(hostile.Parse(opens.c_str()));
}

TEST(NSimpleXML, CopiesAreDeep) {
  NSXMLElement a;
  ASSERT_TRUE(a.Parse("<R v=\"1\"><S>t</S></R>"));
  // The copy is changed at two levels, an attribute of R and the content of S below it; shared
  // children would show either change in the original.
  NSXMLElement b = a;
  b.Children[NString("R")].Attributes[NString("v")] = "2";
  b.Children[NString("R")].Children[NString("S")].Content = "u";
  EXPECT_EQ(Attr(Child(&a, "R"), "v"), "1");
  EXPECT_EQ(Content(Child(Child(&a, "R"), "S")), "t");
}

}  // namespace

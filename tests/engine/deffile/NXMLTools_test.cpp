/*
 * Feeds small XML texts to the engine's reader, its event walker and its writer, and compares the
 * trees, heard events, log lines and output with expected values. Most cases go through Parsed,
 * which parses in its constructor and deletes the resulting trees when it goes out of scope; Attr,
 * Depth and the local Walk helpers turn trees into values that compare easily. HeardWalk writes a
 * walk's callbacks into one string, so a walk can be checked against a parse of the same text, or
 * a strict walk against a lenient one. The last tests load real files under /tmp, both by path and
 * through the shared stream manager, and remove what they made.
 */
#include "engine/deffile/NXMLTools.h"

#include "engine/core/NStreamMgr.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/OutputHazards.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Owns the trees a parse appends.
struct Parsed {
  NUtilVector<NXMLTree*> trees;
  bool ok = false;
  // A negative length means the whole of text; any other value is handed to the parser as its
  // bound. The constructor stores the result without asserting it, so tests of malformed input can
  // look at both ok and the trees kept so far.
  explicit Parsed(const std::string& text, int length = -1) {
    ok = NXMLFile::ParseTreesFromText(trees, text.c_str(), length < 0 ? int(text.size()) : length, nullptr);
  }
  ~Parsed() {
    for (NXMLTree* t : trees) delete t;
  }
};

// The "<missing>" marker keeps an absent attribute apart from one with an empty value, which comes
// back as "".
std::string Attr(const NXMLTree* tree, const char* name) {
  const NXMLAttribute* a = tree->FindAttributeByName(name);
  return a ? std::string(a->value.text) : std::string("<missing>");
}

std::string WriteToText(const NUtilVector<NXMLTree*>& trees, int depth) {
  FILE* file = std::tmpfile();
  NXMLFile::WriteTreesToFile(trees, file, depth);
  // After the write, the file position is the number of bytes written, so it gives the size of the
  // buffer. This has to be read before the rewind, which is itself needed between writing to and
  // reading from the same stream.
  std::string out(size_t(std::ftell(file)), '\0');
  std::rewind(file);
  EXPECT_EQ(std::fread(out.data(), 1, out.size(), file), out.size());
  std::fclose(file);
  return out;
}

TEST(NXMLTools, NestedElementsAttributesAndTexts) {
  Parsed p(
      "<?xml version=\"1.0\"?>\n<!-- a map -->\n"
      "<Map name=\"Cave\" w=16 hidden>\n"
      "  <Room id='1' label=\"say \"/>\n"
      "  some text  \n"
      "  <Room id=\"2\"><Door to=\"1\" /></Room>\n"
      "</Map>\n");
  ASSERT_TRUE(p.ok);
  // One tree: neither the XML declaration nor the comment ahead of Map becomes a tree of its own.
  ASSERT_EQ(p.trees.count, 1u);
  const NXMLTree* map = p.trees[0];
  EXPECT_TRUE(map->name == "Map");
  ASSERT_EQ(map->attributes.count, 3u);
  EXPECT_EQ(Attr(map, "name"), "Cave");
  EXPECT_EQ(Attr(map, "w"), "16");       // unquoted stops at the blank
  EXPECT_EQ(Attr(map, "hidden"), "");    // no '=' gives an empty value
  ASSERT_EQ(map->children.count, 2u);
  EXPECT_EQ(Attr(map->children[0], "id"), "1");
  // Blanks inside quotes belong to the value, so the trailing one in "say " stays, unlike the
  // blanks around element text, which are trimmed.
  EXPECT_EQ(Attr(map->children[0], "label"), "say ");
  EXPECT_EQ(map->children[0]->children.count, 0u);
  // The line breaks and indents between the children count as no text at all; "some text" is the
  // one run with something left after trimming.
  ASSERT_EQ(map->texts.count, 1u);
  EXPECT_STREQ(map->texts[0].text, "some text");
  const NXMLTree* room2 = map->children[1];
  ASSERT_EQ(room2->children.count, 1u);
  EXPECT_EQ(Attr(room2->children[0], "to"), "1");
}

TEST(NXMLTools, TextsAroundAnEmptyChildAndSelfClosedElements) {
  Parsed p("<a> hello <b/> world </a><c/>after");
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.trees.count, 2u);
  const NXMLTree* a = p.trees[0];
  ASSERT_EQ(a->children.count, 1u);
  EXPECT_TRUE(a->children[0]->name == "b");
  // A child splits the text around it in two: " hello " and " world " are kept as separate
  // entries, each trimmed, rather than joined.
  ASSERT_EQ(a->texts.count, 2u);
  EXPECT_STREQ(a->texts[0].text, "hello");
  EXPECT_STREQ(a->texts[1].text, "world");
  EXPECT_EQ(p.trees[1]->texts.count, 0u);  // top-level text belongs to nobody
}

TEST(NXMLTools, SameNameNestingPairsClosingTags) {
  Parsed p("<a><a><a/></a><b/></a><c/>");
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.trees.count, 2u);
  const NXMLTree* outer = p.trees[0];
  // The first </a> must close the inner a. If it closed the outer one, <b/> would land at the top
  // level and outer would have a single child.
  ASSERT_EQ(outer->children.count, 2u);
  EXPECT_TRUE(outer->children[0]->name == "a");
  EXPECT_EQ(outer->children[0]->children.count, 1u);
  EXPECT_TRUE(outer->children[1]->name == "b");
  EXPECT_TRUE(p.trees[1]->name == "c");
}

TEST(NXMLTools, EntitiesDecodedInValuesAndTexts) {
  Parsed p("<a v=\"&lt;&gt;&amp;&quot;&apos;&amp;lt;&unknown;&\">x &lt; y &#65;</a>");
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.trees.count, 1u);
  // Each reference is decoded in one pass: "&amp;lt;" becomes "&lt;" and is not read again as '<'.
  // An unknown name and a lone '&' stay as written.
  EXPECT_EQ(Attr(p.trees[0], "v"), "<>&\"'&lt;&unknown;&");
  ASSERT_EQ(p.trees[0]->texts.count, 1u);
  EXPECT_STREQ(p.trees[0]->texts[0].text, "x < y A");
}

TEST(NXMLTools, NumericCharacterReferencesDecodeToUTF8) {
  struct Case {
    const char* value;
    const char* decoded;
  };
  // The decoded column holds UTF-8 bytes. For example 233 is 0xE9, which splits into 00011 and
  // 101001 and gives C3 A9. Among the values kept as written, 0 would end the string early, 0xD800
  // is a surrogate and 0x110000 is one past the last code point; the rest lack digits, lack the
  // ';', use a capital X or hold a letter in a decimal number.
  const Case kCases[] = {
      {"&#10;", "\n"},
      {"&#x41;&#x6a;&#x6A;", "Ajj"},
      {"&#233;", "\xC3\xA9"},
      {"&#x20AC;", "\xE2\x82\xAC"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"a&#38;lt;b", "a&lt;b"},  // decoded once, not twice
      // Not references to a character: kept as written.
      {"&#0;", "&#0;"},
      {"&#xD800;", "&#xD800;"},
      {"&#x110000;", "&#x110000;"},
      {"&#65", "&#65"},
      {"&#;", "&#;"},
      {"&#x;", "&#x;"},
      {"&#X41;", "&#X41;"},
      {"&#4a;", "&#4a;"},
      {"&#", "&#"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    Parsed p(std::string("<a v=\"") + c.value + "\"/>");
    ASSERT_EQ(p.trees.count, 1u);
    EXPECT_EQ(Attr(p.trees[0], "v"), c.decoded);
  }
}

TEST(NXMLTools, CommentsCDATAAndInstructionsEndAtTheirOwnTerminators) {
  struct Case {
    const char* name;
    const char* text;
    const char* shape;  // names in document order, '(' and ')' around children
    const char* texts;  // the first element's texts joined by '|'
  };
  const Case kCases[] = {
      {"commented-out markup", "<a><!-- <b/> <c x=\"1\"> --><d/></a>", "a(d)", ""},
      {"a mail address in a comment", "<a><!-- by <name@host> --></a>", "a", ""},
      {"'>' and '--' inside a comment", "<a><!-- x > y -- z --><b/></a>", "a(b)", ""},
      {"CDATA is text", "<a><![CDATA[ <tag/> & ]]></a>", "a", "<tag/> &"},
      {"CDATA between texts", "<a>one<![CDATA[two]]>three</a>", "a", "one|two|three"},
      {"CDATA ending in brackets", "<a><![CDATA[x]]]]></a>", "a", "x]]"},
      {"entities in CDATA stay", "<a><![CDATA[&amp;&#65;]]></a>", "a", "&amp;&#65;"},
      {"processing instruction holding '>'", "<a><?pi x > y ?><b/></a>", "a(b)", ""},
      {"document type with a subset", "<!DOCTYPE a [ <!ENTITY e \"x>y\"> <!ELEMENT a ANY> ]><a><b/></a>", "a(b)",
       ""},
      {"a comment with an apostrophe in the subset", "<!DOCTYPE a [ <!-- don't --> ]>\n<a x=\"1\"><b/></a>", "a(b)",
       ""},
      {"an instruction with a quote in the subset", "<!DOCTYPE a [ <?pi say \"hi ?> <!ELEMENT a ANY> ]><a><b/></a>",
       "a(b)", ""},
      {"brackets and '>' in a subset comment", "<!DOCTYPE a [ <!-- ]> [ --> <!ENTITY e '<!-- x'> ]><a><b/></a>",
       "a(b)", ""},
      {"text around a comment", "<a>x<!-- c -->y</a>", "a", "x|y"},
      {"MIME database",
       "<?xml version=\"1.0\"?>\n<mime-info>\n<!-- <mime-type type=\"a/b\"> <glob pattern=\"*.b\"/> -->\n"
       "<mime-type type=\"text/plain\"><glob pattern=\"*.txt\"/></mime-type>\n</mime-info>\n",
       "mime-info(mime-type(glob))", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Parsed p(c.text);
    EXPECT_TRUE(p.ok);
    std::string shape;
    // A struct with a static method, since a local lambda cannot simply call itself. Parentheses
    // are added just for elements with children, and siblings follow each other without a
    // separator, so <a><b/></a><c/> would read "a(b)c".
    struct Walk {
      static void Go(const NUtilVector<NXMLTree*>& trees, std::string& out) {
        for (const NXMLTree* t : trees) {
          out += t->name.text;
          if (t->children.count) {
            out += '(';
            Go(t->children, out);
            out += ')';
          }
        }
      }
    };
    Walk::Go(p.trees, shape);
    EXPECT_EQ(shape, c.shape);
    std::string texts;
    // Only the first top-level element's texts are compared; the guard keeps a failed parse with
    // no trees from being indexed.
    if (p.trees.count > 0) {
      for (unsigned i = 0; i < p.trees[0]->texts.count; ++i) texts += (i ? "|" : "") + std::string(p.trees[0]->texts[i].text);
    }
    EXPECT_EQ(texts, c.texts);
  }

  // Left open, each is malformed; what came before stays.
  for (const char* open : {"<a/><!-- open", "<a/><![CDATA[ x", "<a/><?pi", "<a/><!DOCTYPE a [ <!ENTITY e \"x\">",
                           "<a/><!DOCTYPE a [ <!-- ]> <b/>", "<a/><!DOCTYPE a [ <?pi ]> <b/>"}) {
    SCOPED_TRACE(open);
    Parsed p(open);
    EXPECT_FALSE(p.ok);
    // The count shows two things: the <a/> before the open construct is kept, and nothing after it
    // is read as markup. In the two document type cases that end in <b/>, the "]>" stands inside
    // an unclosed comment or instruction, so it does not end the subset and <b/> makes no second
    // tree.
    EXPECT_EQ(p.trees.count, 1u);
  }
}

TEST(NXMLTools, LengthBoundsTheWalk) {
  const std::string text = "<a/><b/>";
  Parsed p(text, 4);
  // Four bytes are exactly "<a/>", so the bound falls between the two elements and <b/> must not
  // be seen, although it follows directly in memory.
  ASSERT_EQ(p.trees.count, 1u);
  EXPECT_TRUE(p.trees[0]->name == "a");
  // A zero byte ends the text too.
  Parsed z(std::string("<a/>\0<b/>", 9), 9);
  // The string is built with an explicit count of 9 (4 + 1 + 4 bytes); built from the pointer
  // alone it would stop at the zero, and <b/> would never reach the parser.
  EXPECT_EQ(z.trees.count, 1u);
}

TEST(NXMLTools, MismatchedClosingTagsRecover) {
  struct Case {
    const char* text;
    const char* shape;  // names in document order, '(' and ')' around children
  };
  // A closing tag looks outward for an open element of its name and closes everything inside it
  // too. In the third case </a> closes c, b and a; the later </b> then matches nothing and is
  // skipped, which leaves d at the top level.
  const Case kCases[] = {
      {"<a><b></a><c/>", "a(b)c"},           // b left open, closed with a
      {"<a></x><b/></a>", "a(b)"},           // stray closing tag skipped
      {"<a><b><c></a></b><d/>", "a(b(c))d"},  // closing an outer element closes the inner ones
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Parsed p(c.text);
    std::string shape;
    struct Walk {
      static void Go(const NUtilVector<NXMLTree*>& trees, std::string& out) {
        for (const NXMLTree* t : trees) {
          out += t->name.text;
          if (t->children.count) {
            out += '(';
            Go(t->children, out);
            out += ')';
          }
        }
      }
    };
    Walk::Go(p.trees, shape);
    EXPECT_EQ(shape, c.shape);
  }
}

TEST(NXMLTools, DamagedInputEndsCleanly) {
  // Each text stops or goes wrong at a different point of the grammar: inside a name, before or
  // after '=', inside a quoted value, in a closing tag. No result is asserted, as the point is
  // that parsing and deleting the trees finish without a memory error.
  const char* kCases[] = {
      "<",        "<a",         "<a b",       "<a b=",      "<a b=\"x",     "<a b='x'",  "<a>",
      "<a><b>",   "<a>text",    "</a>",       "<!-- open",  "<?xml",        "<a/",       "< >",
      "<>",       "<a =\"x\"/>", "<a b=\"1\"/", "<a><!x></a", "<a></a",       "&lt;<a/>",
  };
  for (const char* text : kCases) {
    SCOPED_TRACE(text);
    Parsed p(text);  // under ASan: no read past the end, no leak
  }
  // Every prefix of a real document.
  const std::string doc = "<?xml version=\"1.0\"?><m a=\"1\" b='2' c=3 d><r><t x=\"&amp;\"/>txt</r><!-- c --></m>";
  // The loop runs from the empty text to the whole document, both included. At n = 0 the vector
  // may hand over a null pointer with length 0, so the parser must not touch the data before it
  // checks the length.
  for (size_t n = 0; n <= doc.size(); ++n) {
    SCOPED_TRACE(n);
    const std::string cut = doc.substr(0, n);
    // A heap block of exactly the cut's size lets ASan report a read of even one byte past the
    // end; the zero that ends a std::string would hide it.
    std::vector<char> exact(cut.begin(), cut.end());  // no terminator: the length is the bound
    NUtilVector<NXMLTree*> trees;
    NXMLFile::ParseTreesFromText(trees, exact.data(), int(exact.size()), nullptr);
    for (NXMLTree* t : trees) delete t;
  }
  Parsed whole(doc);
  EXPECT_TRUE(whole.ok);
  Parsed open("<a><b>");
  EXPECT_FALSE(open.ok);
  // Even when the parse fails, the open elements stay linked as parent and child: a is returned
  // and holds b.
  ASSERT_EQ(open.trees.count, 1u);
  EXPECT_EQ(open.trees[0]->children.count, 1u);
}

std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<e>";
  for (int i = 0; i < depth; ++i) s += "</e>";
  return s;
}

// Follows the first child at each level, which is enough for the single chain that Nested builds:
// Nested(3) gives 3, and an empty list gives 0.
int Depth(const NUtilVector<NXMLTree*>& trees) {
  int depth = 0;
  for (const NUtilVector<NXMLTree*>* level = &trees; level->count; level = &(*level)[0]->children) ++depth;
  return depth;
}

TEST(NXMLTools, DeepNestingIsCapped) {
  // Exactly MaxDepth levels must still succeed, which pins the limit as inclusive; the 1000 levels
  // below must fail, so this test relies on MaxDepth being less than 1000.
  Parsed atCap(Nested(NXMLFile::MaxDepth));
  EXPECT_TRUE(atCap.ok);
  EXPECT_EQ(Depth(atCap.trees), NXMLFile::MaxDepth);

  Parsed deep(Nested(1000));
  EXPECT_FALSE(deep.ok);
  // Going past the cap makes the parse fail but does not throw away what was read: the chain is
  // kept down to the deepest level allowed.
  EXPECT_EQ(Depth(deep.trees), NXMLFile::MaxDepth);

  // Unclosed deep openings, as a hostile file would send them.
  std::string opens;
  // Without the cap these would build a chain 100000 levels deep, and any code that recurses over
  // it, deletion included, could run out of stack.
  for (int i = 0; i < 100000; ++i) opens += "<e>";
  Parsed hostile(opens);
  EXPECT_FALSE(hostile.ok);
}

// What a walker hears: "+name@offset" with "attribute@offset" inside
// brackets as an element opens, "-name" as it closes.
class HeardWalk : public NXMLWalker {
 public:
  // The name offset is followed by ":depth", with top-level elements at depth 1. attributeOffsets
  // runs parallel to element.attributes, so entry i is the place of attribute i.
  void ElementOpened(const NXMLTree& element, int depth, int nameOffset,
                     const int* attributeOffsets) override {
    heard +=
        "+" + std::string(element.name.text) + "@" + std::to_string(nameOffset) + ":" + std::to_string(depth);
    for (unsigned i = 0; i < element.attributes.count; ++i)
      heard += "[" + std::string(element.attributes[i]->name.text) + "@" +
               std::to_string(attributeOffsets[i]) + "]";
    heard += " ";
  }
  void ElementClosed(const NXMLTree& element, int) override {
    heard += "-" + std::string(element.name.text);
    // Texts are written at the close, because more of them may still follow while the element is
    // open.
    for (const NString& text : element.texts) heard += "'" + std::string(text.text) + "'";
    heard += " ";
  }
  std::string heard;
};

// A walk reads a text as a parse does, element by element as they open and
// close, with where each name stands, and ends with the same answer and
// problem; the elements are not kept.
TEST(NXMLTools, AWalkHearsWhatAParseReads) {
  struct Case {
    std::string text;
    std::string heard;
  };
  // Offsets count bytes from 0 and point at the first letter of a name, not at the '<'. In the
  // first case the '<' of b is byte 11, so b stands at 12, y at 16 and z at 22; line breaks count
  // like other bytes. Elements left open in the text are still heard closing, innermost first.
  const Case kCases[] = {
      {"<a x=\"1\">\n <b\n  y='2' z/>text</a>", "+a@1:1[x@3] +b@12:2[y@16][z@22] -b -a'text' "},
      {"<a><b></a><c/>", "+a@1:1 +b@4:2 -b -a +c@11:1 -c "},
      {"<a></x><b/></a>", "+a@1:1 +b@8:2 -b -a "},
      {"<!-- <n/> --><?p <q/> ?><m/>", "+m@25:1 -m "},
      {"<a><b>", "+a@1:1 +b@4:2 -b -a "},
      {"<a><!-- open", "+a@1:1 -a "},
      {Nested(NXMLFile::MaxDepth + 1), ""},
  };
  for (const Case& c : kCases) {
    // Cut to 40 characters, as the nested case would otherwise fill the failure output.
    SCOPED_TRACE(c.text.substr(0, 40));
    HeardWalk walk;
    NString walkProblem, parseProblem;
    int walkAt = -1, parseAt = -1;
    const bool walked =
        NXMLFile::WalkTreesInText(c.text.data(), int(c.text.size()), walk, &walkProblem, &walkAt);
    NUtilVector<NXMLTree*> trees;
    const bool read = NXMLFile::ParseTreesFromText(trees, c.text.data(), int(c.text.size()), nullptr,
                                                   &parseProblem, &parseAt);
    for (NXMLTree* t : trees) delete t;
    // The walk and the parse must agree on all three answers: the result, the problem text and its
    // offset. A change to one reading that misses the other shows up here.
    EXPECT_EQ(walked, read);
    EXPECT_EQ(std::string(walkProblem.text), std::string(parseProblem.text));
    EXPECT_EQ(walkAt, parseAt);
    // An empty expectation means that the case just compares walk and parse; the text one level
    // past the cap would give a very long string.
    if (!c.heard.empty()) {
      EXPECT_EQ(walk.heard, c.heard);
    }
  }
  // Past the depth cap the walk ends: every open element still closes.
  HeardWalk deep;
  const std::string tooDeep = Nested(1000);
  EXPECT_FALSE(NXMLFile::WalkTreesInText(tooDeep.data(), int(tooDeep.size()), deep));
  size_t opened = 0, closed = 0;
  // Counting the signs works because the element name "e" and the offsets contain neither '+' nor
  // '-'. The ++at steps past each match, or find would return the same one forever.
  for (size_t at = 0; (at = deep.heard.find('+', at)) != std::string::npos; ++at) ++opened;
  for (size_t at = 0; (at = deep.heard.find('-', at)) != std::string::npos; ++at) ++closed;
  EXPECT_EQ(opened, size_t(NXMLFile::MaxDepth));
  EXPECT_EQ(closed, opened);
}

// Attributes taken one by one are heard before their element opens, with
// where each stands and on which element, and are not kept on it; skipped
// texts are not kept either. The elements heard are those of a plain walk.
TEST(NXMLTools, AWalkCanTakeAttributesOneByOneAndPassTextsOver) {
  // Built on HeardWalk so that attributes and elements land in the same string, which makes their
  // order part of the comparison.
  class OneByOne : public HeardWalk {
   public:
    void AttributeRead(const NXMLTree& element, int depth, int nameOffset, const NXMLAttribute& attribute,
                       int offset) override {
      heard += "[" + std::string(element.name.text) + "@" + std::to_string(nameOffset) + ":" +
               std::to_string(depth) + " " + attribute.name.text + "=" + attribute.value.text + "@" +
               std::to_string(offset) + "]";
    }
  };
  NXMLWalkOptions options;
  options.attributesOneByOne = true;
  options.skipTexts = true;
  const std::string text = "<a x=\"1\">\n <b\n  y='&lt;' z/>text<![CDATA[more]]></a>";
  OneByOne walk;
  ASSERT_TRUE(NXMLFile::WalkTreesInText(text.data(), int(text.size()), walk, nullptr, nullptr, options));
  // The attributes come before the '+' of their element, and no brackets follow it, because the
  // element holds no attributes when it opens. The value of y is already decoded to '<', while
  // offsets still count the raw text: the four bytes of "&lt;" put z at 25. Neither "text" nor the
  // CDATA "more" appears after -a.
  EXPECT_EQ(walk.heard, "[a@1:1 x=1@3]+a@1:1 [b@12:2 y=<@16][b@12:2 z=@25]+b@12:2 -b -a ");
}

// Strict closing finds what the lenient reading mends: an element closed by
// an outer element's name, and a closing tag that closes nothing. The first
// in the text is named; the elements heard are the same, and the parse
// stays lenient.
TEST(NXMLTools, AStrictWalkRefusesClosingTagsOfOtherNames) {
  struct Case {
    std::string text;
    std::string problem;  // empty: read whole
    int offset;
  };
  // An element is located by its name and a closing tag by its '<': in <A><B></A>, B is at 4 and
  // </A> at 6. When one tag closes several elements, the innermost is named, as C is in the fourth
  // case. The last case shows that a blank before the '>' of a closing tag is accepted.
  const Case kCases[] = {
      {"<A><B></A>", "element <B> at offset 4 is closed by </A> at offset 6", 4},
      {"<A></B></A>", "closing tag </B> at offset 3 closes no open element", 3},
      {"<A/></A>", "closing tag </A> at offset 4 closes no open element", 4},
      {"<A><B><C></A></B>", "element <C> at offset 7 is closed by </A> at offset 9", 7},
      {"<A><B></A><C>", "element <B> at offset 4 is closed by </A> at offset 6", 4},
      {"<A>\n<B/><A></A>\n</A >", "", 0},
  };
  NXMLWalkOptions strict;
  strict.strictClosing = true;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    HeardWalk strictWalk, lenientWalk;
    NString problem;
    int offset = -1;
    const bool read =
        NXMLFile::WalkTreesInText(c.text.data(), int(c.text.size()), strictWalk, &problem, &offset, strict);
    EXPECT_EQ(read, c.problem.empty());
    // The problem and offset are compared just for texts that must fail; nothing is expected of
    // them after a clean read.
    if (!c.problem.empty()) {
      EXPECT_EQ(std::string(problem.text), c.problem);
      EXPECT_EQ(offset, c.offset);
    }
    const bool lenient = NXMLFile::WalkTreesInText(c.text.data(), int(c.text.size()), lenientWalk);
    // Strict closing changes the answer, not the events: the walk goes on after the first
    // mismatch, so the C that follows it in the fifth case is heard in both walks.
    EXPECT_EQ(strictWalk.heard, lenientWalk.heard);
    Parsed parsed(c.text);
    EXPECT_EQ(parsed.ok, lenient);
  }
}

// A name is any bytes of the text: the log shows it escaped, so that a
// garbage file cannot steer the terminal; the caller's copy holds it as read,
// for a tool to quote its own way.
TEST(NXMLTools, AProblemLogsNamesEscapedAndHandsThemOverAsRead) {
  struct Case {
    std::string text;
    std::string logged;  // what the log line holds
    std::string problem;
  };
  // Six letters longer than the 64 that a message shows of a name, so the cut and its "..." are
  // put to the test.
  const std::string longName(70, 'n');
  // Needed for escaped bytes: "\\x02" is four characters, and the string constructor can repeat
  // just a single one.
  const auto repeated = [](const char* piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  // In the last case each opening tag takes 72 bytes, so the second name starts at 73 and the
  // closing tag at 144. Each name is cut to 64 bytes and then escaped to 256 characters, and the
  // final offset must still be in the line. In the caller's copy the cut name has no "..." after
  // it.
  const Case kCases[] = {
      {"<\x1b[2J>", "element <\\x1B[2J> at offset 1 is not closed", "element <\x1b[2J> at offset 1 is not closed"},
      {"<a\xC2\x9B>", "element <a\\xC2\\x9B> at offset 1 is not closed", "element <a\xC2\x9B> at offset 1"},
      {"<A></\x07>", "closing tag </\\x07> at offset 3 closes no open element", "closing tag </\x07> at offset 3"},
      {"<\x08><B></\x08>", "element <B> at offset 4 is closed by </\\x08> at offset 6",
       "element <B> at offset 4 is closed by </\x08> at offset 6"},
      {"<" + longName + ">", "element <" + std::string(64, 'n') + "...> at offset 1 is not closed",
       "element <" + std::string(64, 'n') + "> at offset 1"},
      // Two long names escaped, each four times its length: the line is
      // whole to its last offset.
      {"<" + std::string(70, '\x01') + "><" + std::string(70, '\x02') + "></" + std::string(70, '\x01') + ">",
       "element <" + repeated("\\x02", 64) + "...> at offset 73 is closed by </" + repeated("\\x01", 64) +
           "...> at offset 144",
       "element <" + std::string(64, '\x02') + "> at offset 73 is closed by </" + std::string(64, '\x01') +
           "> at offset 144"},
  };
  NXMLWalkOptions strict;
  strict.strictClosing = true;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string logged;
    NString problem;
    {
      trov_test::LoggedOutput output;
      // The callbacks do nothing, since this test looks at the reported problem and not at the
      // elements.
      struct Quiet : NXMLWalker {
        void ElementOpened(const NXMLTree&, int, int, const int*) override {}
        void ElementClosed(const NXMLTree&, int) override {}
      } walk;
      EXPECT_FALSE(NXMLFile::WalkTreesInText(c.text.data(), int(c.text.size()), walk, &problem, nullptr, strict));
      // Copied to a variable outside the block, because output is gone once the block ends and the
      // checks come after it.
      logged = output.Text();
    }
    EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    // Looks for raw control bytes anywhere in the log, not just in the expected line; line ends
    // are the exception. Bytes from 0x80 up pass this loop, and their escaping is checked by the
    // search above.
    for (char byte : logged) EXPECT_FALSE((byte > 0 && byte < 0x20 && byte != '\n' && byte != '\r') || byte == 0x7F);
    // rfind with position 0 is a "starts with" test, so a case may leave out the end of the
    // message.
    EXPECT_EQ(std::string(problem.text).rfind(c.problem, 0), 0u) << problem.text;
  }
}

TEST(NXMLTools, FindByNameWalksMatchesInOrder) {
  Parsed p("<r><i n=\"1\"/><x/><i n=\"2\"/></r><i/><i/>");
  const NXMLTree* r = p.trees[0];
  // The position goes in as the child index to start from and comes out as one past the match: the
  // matches at indices 0 and 2 give 1 and 3. Passing the same variable again therefore continues
  // the search.
  int position = 0;
  const NXMLTree* first = r->FindTreeByElementName("i", &position);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Attr(first, "n"), "1");
  EXPECT_EQ(position, 1);
  const NXMLTree* second = r->FindTreeByElementName("i", &position);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Attr(second, "n"), "2");
  EXPECT_EQ(position, 3);
  EXPECT_EQ(r->FindTreeByElementName("i", &position), nullptr);
  // A miss leaves the position as it was, so repeating the call misses again. The two <i/> at the
  // top level are not found, as the search covers r's own children.
  EXPECT_EQ(position, 3);
  EXPECT_EQ(r->FindTreeByElementName("I"), nullptr);  // exact case

  NXMLFile file;
  // The trees are parsed straight into the file object, with no file on disk; 12 is the length of
  // the three four-byte elements.
  NXMLFile::ParseTreesFromText(file.trees, "<i/><j/><i/>", 12, nullptr);
  position = 0;
  EXPECT_NE(file.FindTreeByElementName("i", &position), nullptr);
  EXPECT_NE(file.FindTreeByElementName("i", &position), nullptr);
  EXPECT_EQ(file.FindTreeByElementName("i", &position), nullptr);
  EXPECT_EQ(position, 3);
}

TEST(NXMLTools, TypedAttributeGetters) {
  Parsed p("<a s=\"text\" i=\"-12\" f=\"2.5\" b=\"Yes\" n=\"zz\"/>");
  const NXMLTree* a = p.trees[0];
  NString s;
  // Starts at a value that differs from the expected one, so a getter that returned true without
  // writing would be noticed.
  int i = 7;
  float f = 0;
  bool b = false;
  NHashedString h;
  EXPECT_TRUE(a->GetAttribute("s", s));
  EXPECT_STREQ(s.text, "text");
  EXPECT_TRUE(a->GetAttribute("i", i));
  EXPECT_EQ(i, -12);
  EXPECT_TRUE(a->GetAttribute("f", f));
  EXPECT_FLOAT_EQ(f, 2.5f);
  EXPECT_TRUE(a->GetAttribute("b", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(a->GetAttribute("s", h));
  // Hashed strings compare without regard to case, so "text" equals "TEXT" here, although
  // attribute names are matched exactly.
  EXPECT_TRUE(h == NHashedString("TEXT"));
  // The result says whether the attribute exists, not whether it holds a number: "zz" gives true
  // and 0. A missing attribute gives false and leaves the variable alone, so a caller can set a
  // default first.
  EXPECT_TRUE(a->GetAttribute("n", i));
  EXPECT_EQ(i, 0);
  i = 5;
  EXPECT_FALSE(a->GetAttribute("missing", i));
  EXPECT_EQ(i, 5);
  EXPECT_FALSE(a->GetAttribute("S", s));  // exact case
}

TEST(NXMLTools, WriterIndentsEscapesAndKeepsEmptyAttributes) {
  Parsed p("<r k=\"a&amp;b&lt;c&gt;&quot;\" e=\"\"><c x=\"1\"/>note</r><s/>");
  ASSERT_TRUE(p.ok);
  // Lines end in CR LF, each level adds a tab, an empty line separates top-level elements, and e
  // stays although its value is empty.
  const std::string expected =
      "<r k=\"a&amp;b&lt;c&gt;&quot;\" e=\"\">\r\n"
      "\t<c x=\"1\" />\r\n"
      "\tnote\r\n"
      "</r>\r\n"
      "\r\n"
      "<s />\r\n";
  const std::string text = WriteToText(p.trees, 0);
  EXPECT_EQ(text, expected);

  // Reading the output back gives the same values.
  Parsed again(text);
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(Attr(again.trees[0], "k"), "a&b<c>\"");
  EXPECT_EQ(Attr(again.trees[0], "e"), "");
  EXPECT_STREQ(again.trees[0]->texts[0].text, "note");

  // Control characters that came in as references go out as references.
  Parsed controls("<r v=\"line&#10;next&#9;tab&#13;\">&#10;lead</r>");
  ASSERT_TRUE(controls.ok);
  const std::string written = WriteToText(controls.trees, 0);
  // A raw line break in front of "lead" would be trimmed away with the indent when the text is
  // read again. Written as "&#10;" it survives, because trimming does not touch characters that
  // came from references.
  EXPECT_EQ(written, "<r v=\"line&#10;next&#9;tab&#13;\">\r\n\t&#10;lead\r\n</r>\r\n");
  Parsed back(written);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(Attr(back.trees[0], "v"), "line\nnext\ttab\r");
  EXPECT_STREQ(back.trees[0]->texts[0].text, "\nlead");
}

// Makes a new file from the mkstemp pattern in path holding text; false
// when it cannot be made whole.
bool MakeTemporaryFile(char* path, const std::string& text) {
  // mkstemp replaces the X's in path itself, so callers must pass a writable array and find the
  // real name in it afterwards.
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  // A short write counts as failure too, so a test never goes on with half a document.
  const bool whole = write(fd, text.data(), text.size()) == ssize_t(text.size());
  close(fd);
  return whole;
}

TEST(NXMLTools, LoadXMLFileReadsAPlainFile) {
  char path[] = "/tmp/xmltoolsXXXXXX";
  ASSERT_TRUE(MakeTemporaryFile(path, "<a><b v=\"1\"/></a>"));
  NXMLFile file;
  EXPECT_TRUE(file.LoadXMLFile(path, true));
  ASSERT_EQ(file.trees.count, 1u);
  EXPECT_EQ(file.trees[0]->children.count, 1u);
  // Loading again replaces, a missing file leaves nothing.
  EXPECT_TRUE(file.LoadXMLFile(path, true));
  // Still one tree and not two: the second load drops the first one's trees instead of appending
  // to them.
  EXPECT_EQ(file.trees.count, 1u);
  // Through the stream sources, by the name under a folder source.
  NStreamMgr* streams = NStreamMgr::GetInstance();
  streams->AddSourceFolder("/tmp");
  NXMLFile viaStreams;
  // path + 5 skips "/tmp/", leaving the bare name for the source folder to resolve.
  EXPECT_TRUE(viaStreams.LoadXMLFile(path + 5, false));
  // The stream manager is shared by the whole process, so the folder is taken out before the next
  // ASSERT, which would leave the test on failure.
  streams->RemoveSourceFolder("/tmp/");
  ASSERT_EQ(viaStreams.trees.count, 1u);
  EXPECT_EQ(viaStreams.trees[0]->children.count, 1u);
  std::remove(path);
  EXPECT_FALSE(file.LoadXMLFile(path, true));
  // The trees of the earlier load are gone as well, so a failed load cannot be mistaken for the
  // old content.
  EXPECT_EQ(file.trees.count, 0u);

  // A fifo at the name is refused at once with a line naming it.
  ASSERT_TRUE(trov_test::MakeFifo(path));
  // The report is empty when the load is refused and the line is logged exactly once; otherwise it
  // says what went wrong. Opening a fifo for reading normally blocks until a writer appears, so a
  // load that did not look at the file type first would hang.
  const std::string report = trov_test::ReportFromChild([&] {
    trov_test::LoggedOutput log;
    const bool loaded = file.LoadXMLFile(path, true);
    const std::string line = std::string("XML file ") + path + ": not read (it is a fifo, not a plain file)";
    return std::string(loaded ? "loaded\n" : "") + (log.Lines(line.c_str()) == 1 ? "" : "logged:\n" + log.Text());
  });
  EXPECT_EQ(report, "");
  // The refusal must leave the fifo in place, neither removed nor replaced by a file.
  EXPECT_TRUE(trov_test::IsFifo(path));
  std::remove(path);
}

// A file that is not well-formed is named in the log, the control bytes of
// its name escaped.
TEST(NXMLTools, LoadXMLFileNamesAMalformedFileEscaped) {
  // The name holds an escape byte, which a file name may contain, followed by "[2J"; together they
  // would clear a terminal if they were printed raw.
  char path[] = "/tmp/xml\x1b[2JtoolsXXXXXX";
  ASSERT_TRUE(MakeTemporaryFile(path, "<a><b>"));
  std::string logged;
  NXMLFile file;
  {
    trov_test::LoggedOutput log;
    EXPECT_FALSE(file.LoadXMLFile(path, true));
    logged = log.Text();
  }
  // The part before the X's is 17 bytes (8 for "/tmp/xml", 1 for the escape byte, 3 for "[2J", 5
  // for "tools"), so path + 17 is the suffix that mkstemp chose.
  const std::string line = std::string("LoadXMLFile: \"/tmp/xml\\x1B[2Jtools") + (path + 17) + "\" is malformed";
  EXPECT_NE(logged.find(line), std::string::npos) << logged;
  EXPECT_EQ(logged.find('\x1b'), std::string::npos) << logged;
  std::remove(path);
}

}  // namespace

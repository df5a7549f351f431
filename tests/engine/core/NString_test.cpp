/*
 * Checks a string that keeps its bytes, their count and its perceived length, the number of
 * letters a reader sees. An escape, 0x7F with twelve bytes after it, counts as one letter and may
 * hold zero bytes, so the helpers compare by length and not up to the first NUL. ResolveMarkup
 * makes such escapes, and joining, splitting and case mapping have to keep them whole. The
 * tokeniser cuts by a symbol table that is static and so shared by the whole program; its fixture
 * seeds the standard table before and after each test.
 */
#include "engine/core/NString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NVecMath.h"

namespace {

// A released string has null text and length -1, which as a size_t would be huge, so it is caught
// first and gives an empty result.
std::string bytesOf(const NString& s) {
  return s.text ? std::string(s.text, size_t(s.length)) : std::string();
}

std::vector<std::string> piecesOf(const NUtilVector<NString>& v) {
  std::vector<std::string> out;
  for (const NString& s : v) out.push_back(bytesOf(s));
  return out;
}

void appendLE(std::string& out, int32_t value) {
  // Low byte first: 0x01020304 gives 04 03 02 01. The cast to unsigned lets ids with the top bit
  // set shift without copies of the sign.
  for (int b = 0; b < 4; ++b) out.push_back(char((uint32_t(value) >> (8 * b)) & 0xFF));
}

// The first ten bytes of an escape; the three padding bytes are never read.
std::string escapeHead(const char* set, const char* glyph, bool noOverride) {
  // One mark byte, four for the set's id, four for the glyph's and one for the flag make 10; with
  // three of padding an escape has 13.
  std::string e(1, '\x7F');
  appendLE(e, NHashedString(set).getID());
  appendLE(e, NHashedString(glyph).getID());
  e.push_back(noOverride ? 1 : 0);
  return e;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction, lengths and ownership

TEST(NString, EmptyStringsShareTheEmptyText) {
  const NString a;
  const NString b(nullptr);
  const NString c("");
  // The pointers themselves are compared: these empty strings have no buffer of their own, so
  // writing through one would show in the others.
  for (const NString* s : {&a, &b, &c}) {
    EXPECT_EQ(s->text, NString::text_null);
    EXPECT_EQ(s->length, 0);
    EXPECT_EQ(s->perceivedLength, 0);
    EXPECT_EQ(s->encoding, 0);
  }
  EXPECT_EQ(NString::text_null[0], 0);
}

TEST(NString, ByteAndPerceivedLengths) {
  struct Case {
    const char* name;
    std::string bytes;
    int length;
    int perceived;
  };
  const std::string zeroEscape = std::string("\x7F", 1) + std::string(12, '\0');
  // The euro sign takes three bytes and the emoji four, which makes 7 bytes and 2 letters; an
  // escape between two letters makes 1 + 13 + 1 = 15 bytes and 3 letters.
  const Case kCases[] = {
      {"ascii", "hello", 5, 5},
      {"two-byte letter", "h\xC3\xA9llo", 6, 5},
      {"euro and emoji", "\xE2\x82\xAC\xF0\x9F\x98\x80", 7, 2},
      {"escape of zero bytes alone", zeroEscape, 13, 1},
      {"escape between letters", "a" + zeroEscape + "b", 15, 3},
      {"escape then UTF-8", zeroEscape + "\xC3\xA9", 15, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string terminated = c.bytes + std::string(1, '\0');
    EXPECT_EQ(NString::StrLen(terminated.c_str()), c.length);
    const NString s(terminated.c_str());
    EXPECT_EQ(s.length, c.length);
    EXPECT_EQ(s.perceivedLength, c.perceived);
    EXPECT_EQ(bytesOf(s), c.bytes);
    EXPECT_EQ(s.CalcPercLen(), c.perceived);
    EXPECT_EQ(s.PercToRealLen(c.perceived), c.length);
  }
}

TEST(NString, PerceivedPrefixes) {
  const NString s("h\xC3\xA9llo");
  // The h takes one byte and the accented e two, so two letters end at byte 3. A negative count or
  // one past the end means the whole string, 6 bytes here.
  EXPECT_EQ(s.PercToRealLen(2), 3);
  EXPECT_EQ(s.PercToRealLen(1), 1);
  EXPECT_EQ(s.PercToRealLen(0), 0);
  EXPECT_EQ(s.PercToRealLen(-1), 6);
  EXPECT_EQ(s.PercToRealLen(50), 6);
  EXPECT_EQ(s.CalcPercLen(3), 2);
  EXPECT_EQ(s.CalcPercLen(2), 2);  // the cut letter still counts once
  EXPECT_EQ(s.CalcPercLen(-1), 5);
  EXPECT_EQ(s.CalcPercLen(100), 5);
  // Left results carry no perceived length, yet still answer by walking.
  const NString left = s.Left(3);
  EXPECT_EQ(left.perceivedLength, -1);
  EXPECT_EQ(left.PercToRealLen(1), 1);
}

TEST(NString, ConstructionTakesAtMostMaxBytes) {
  EXPECT_EQ(bytesOf(NString("hello", 3)), "hel");
  EXPECT_EQ(NString("hello", 3).perceivedLength, 3);
  EXPECT_EQ(bytesOf(NString("hi", 10)), "hi");
  EXPECT_EQ(bytesOf(NString("hi", 0)), "");
  // An unterminated block of exactly maxBytes is never read past.
  std::unique_ptr<char[]> raw(new char[4]{'a', 'b', '\x7F', 'c'});
  // The 0x7F claims twelve bytes more but just one is left, so the escape is cut at the limit and
  // counts as a single letter together with the c: a, b and the rest make 3.
  const NString s(raw.get(), 4);
  EXPECT_EQ(s.length, 4);
  EXPECT_EQ(s.perceivedLength, 3);
}

TEST(NString, CopiesOwnTheirBytesAndKeepTheEncoding) {
  NString a("caf\xC3\xA9");
  // ResolveAll sets the encoding, which is 0 until then. Copying, assigning from another NString
  // and appending carry it along, while assigning plain text and joining with + give a string
  // whose encoding is 0.
  a.ResolveAll();
  ASSERT_EQ(a.encoding, NString::EncodingUTF8);
  const NString b(a);
  EXPECT_NE(b.text, a.text);
  EXPECT_EQ(bytesOf(b), bytesOf(a));
  EXPECT_EQ(b.perceivedLength, 4);
  EXPECT_EQ(b.encoding, NString::EncodingUTF8);

  NString c;
  c = a;
  EXPECT_EQ(c.encoding, NString::EncodingUTF8);
  c += "!";
  EXPECT_EQ(c.encoding, NString::EncodingUTF8);  // appending keeps it
  EXPECT_EQ(bytesOf(c), "caf\xC3\xA9!");
  EXPECT_EQ(c.perceivedLength, 5);
  c = "plain";
  EXPECT_EQ(c.encoding, 0);
  EXPECT_EQ(bytesOf(a + "x"), "caf\xC3\xA9x");
  EXPECT_EQ((a + "x").encoding, 0);

  NString ascii("abc");
  ascii.ResolveAll();
  EXPECT_EQ(ascii.encoding, NString::EncodingASCII);
}

TEST(NString, SelfAssignmentAndSelfAppend) {
  NString s("abc");
  const char* before = s.text;
  NString& self = s;
  s = self;
  EXPECT_EQ(s.text, before);
  EXPECT_EQ(s.length, 3);
  EXPECT_EQ(s.perceivedLength, 3);
  // Source and target are the same buffer, so the old bytes must be copied before that buffer is
  // released. The assignment below needs the same order, as it reads from the middle of the buffer
  // it replaces.
  s += self;
  EXPECT_EQ(bytesOf(s), "abcabc");
  s = s.text + 3;  // a pointer into its own text
  EXPECT_EQ(bytesOf(s), "abc");
}

TEST(NString, ReleasedStringsCanBeAssignedAgain) {
  NString s("abc");
  s.free();
  EXPECT_EQ(s.text, nullptr);
  EXPECT_EQ(s.length, -1);
  EXPECT_EQ(s.perceivedLength, -1);
  EXPECT_EQ(s.GetHashed(), gNullStr);
  s = "again";
  EXPECT_EQ(bytesOf(s), "again");
  s.free();
  s = NString("moved");
  EXPECT_EQ(bytesOf(s), "moved");
}

TEST(NString, AppendingAndJoining) {
  NString s("ab");
  s += NString("cd");
  s += static_cast<const char*>(nullptr);
  s += NHashedString("ef");
  EXPECT_EQ(bytesOf(s), "abcdef");
  EXPECT_EQ(s.length, 6);
  EXPECT_EQ(bytesOf(NString("x") + NString("y")), "xy");
  EXPECT_EQ(bytesOf(NString("x") + static_cast<const char*>(nullptr)), "x");
  EXPECT_EQ(bytesOf(NString() + "y"), "y");
  // Joining keeps escapes whole although they hold zero bytes.
  const NString img = NString::ResolveMarkup("<img>hud:heart_full<img>");
  const NString joined = img + NString("x");
  EXPECT_EQ(joined.length, 14);
  EXPECT_EQ(joined.perceivedLength, 2);
  NString appended("a");
  appended += img;
  EXPECT_EQ(appended.length, 14);
  EXPECT_EQ(bytesOf(appended).substr(1, 10), escapeHead("hud", "heart_full", false));
}

TEST(NString, HashedStringsConvertBothWays) {
  const NHashedString h("Brazier_Of_Tests");
  EXPECT_EQ(bytesOf(NString(h)), "Brazier_Of_Tests");
  NString s;
  s = NHashedString("Lamp");
  EXPECT_EQ(bytesOf(s), "Lamp");
  EXPECT_EQ(bytesOf(NString(NHashedString::FromID(0x7FFFFC00))), "");
  EXPECT_EQ(NString("BRAZIER_OF_TESTS").GetHashed(), h);
  EXPECT_NE(NString("BRAZIER_OF_TESTS").GetHashed(true), h);
  EXPECT_TRUE(NString("Brazier_Of_Tests") == NHashedString("brazier_of_tests"));
}

TEST(NString, NamesEndingInAnEscapeByteConvertToTheirOwnBytes) {
  // A name read from a file may hold 0x7F anywhere; the escape it seems to
  // start runs past the name's end, where the table's next bytes lie.
  const std::vector<std::string> names = {"ns_stray\x7F", "ns_stray\x7F" "ab", std::string("\x7F")};
  // Each way from a hashed name to a string must take the name's own length; walking it like
  // ordinary text would step thirteen bytes from the 0x7F and leave the name.
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    const NHashedString h(name.c_str());
    EXPECT_EQ(bytesOf(NString(h)), name);
    NString assigned;
    assigned = h;
    EXPECT_EQ(bytesOf(assigned), name);
    NString appended("x");
    appended += h;
    EXPECT_EQ(bytesOf(appended), "x" + name);
    EXPECT_EQ(bytesOf(NString("y") + h), "y" + name);
  }
}

// ---------------------------------------------------------------------------
// Comparison

TEST(NString, Comparisons) {
  // For text, == and != mind case and ^ ignores it, while a null pointer equals an empty string.
  // In C++ ^ binds looser than ==, so an expression that mixes them needs brackets.
  const NString empty;
  const NString word("Word");
  EXPECT_TRUE(empty == static_cast<const char*>(nullptr));
  EXPECT_FALSE(word == static_cast<const char*>(nullptr));
  EXPECT_TRUE(word != static_cast<const char*>(nullptr));
  EXPECT_FALSE(empty != static_cast<const char*>(nullptr));
  EXPECT_TRUE(word == "Word");
  EXPECT_FALSE(word == "word");
  EXPECT_TRUE(word ^ "WORD");
  EXPECT_TRUE(NString("HELLO") ^ NString("hello"));
  EXPECT_TRUE(empty ^ static_cast<const char*>(nullptr));
  EXPECT_FALSE(word ^ static_cast<const char*>(nullptr));
  EXPECT_TRUE(word == NString("Word"));
  EXPECT_TRUE(word != NString("Wor"));
  EXPECT_TRUE(empty == NHashedString::FromID(0x7FFFFC00));  // names no text
}

// ---------------------------------------------------------------------------
// Slicing and searching

TEST(NString, LeftRightMid) {
  const NString s("abcdef");
  struct Case {
    const char* name;
    NString result;
    const char* expected;
  };
  // A negative count drops that many bytes from the far end: Left(-2) keeps "abcd" and Right(-2)
  // keeps "cdef". Counts larger than the string are cut to it, and a start past the end gives an
  // empty piece.
  const Case kCases[] = {
      {"Left 2", s.Left(2), "ab"},
      {"Left -2", s.Left(-2), "abcd"},
      {"Left 10", s.Left(10), "abcdef"},
      {"Left -10", s.Left(-10), ""},
      {"Left 0", s.Left(0), ""},
      {"Right 2", s.Right(2), "ef"},
      {"Right 10", s.Right(10), "abcdef"},
      {"Right -2", s.Right(-2), "cdef"},
      {"Right -10", s.Right(-10), ""},
      {"Mid 4 10", s.Mid(4, 10), "ef"},
      {"Mid 10 2", s.Mid(10, 2), ""},
      {"Mid 1 3", s.Mid(1, 3), "bcd"},
      {"Mid 0 0", s.Mid(0, 0), ""},
      {"Trimmed", NString(" \t ab c\r\n").Trimmed(), "ab c"},
      {"Trimmed blank", NString(" \n ").Trimmed(), ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bytesOf(c.result), c.expected);
    EXPECT_EQ(c.result.length, int(std::strlen(c.expected)));
    EXPECT_EQ(c.result.perceivedLength, -1);
  }
  EXPECT_EQ(bytesOf(s), "abcdef");
}

TEST(NString, Find) {
  const NString s("abcb");
  struct Case {
    const char* sub;
    int start;
    int expected;
  };
  // A negative start is taken as 0, and the empty search text gives -1 instead of matching at the
  // start. The first match at or after start is returned, so "b" from 2 skips index 1 and gives 3.
  const Case kCases[] = {
      {"b", 0, 1},     {"b", 2, 3},  {"b", 4, -1},   {"", 0, -1},    {"cb", 0, 2},
      {"bcbx", 0, -1}, {"a", -5, 0}, {"b", 100, -1}, {"abcb", 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.sub) + " from " + std::to_string(c.start));
    EXPECT_EQ(s.Find(c.sub, c.start), c.expected);
  }
}

TEST(NString, TrimmingAndCaseQuestions) {
  EXPECT_TRUE(NString(" a").NeedsTrimming());
  EXPECT_TRUE(NString("a\n").NeedsTrimming());
  EXPECT_FALSE(NString("a b").NeedsTrimming());
  EXPECT_FALSE(NString().NeedsTrimming());
  EXPECT_EQ(bytesOf(NString("MiXed 1\xC3\xA9").GetLower()), "mixed 1\xC3\xA9");
  EXPECT_EQ(bytesOf(NString("MiXed 1").GetUpper()), "MIXED 1");
  EXPECT_TRUE(NString("ABC 1").IsUpper());
  EXPECT_FALSE(NString("ABc").IsUpper());
  EXPECT_TRUE(NString("abc 1").IsLower());
  EXPECT_FALSE(NString("aBc").IsLower());
  EXPECT_TRUE(NString().IsUpper());
  EXPECT_TRUE(NString().IsLower());
  // Escapes keep their ids through case mapping.
  const NString img = NString::ResolveMarkup("<img>hud:heart_full<img>");
  EXPECT_EQ(bytesOf(img.GetUpper()), bytesOf(img));
}

TEST(NString, Stripping) {
  EXPECT_EQ(bytesOf(NString("a-b_c d!").GetStripped(NString("- !"))), "ab_cd");
  EXPECT_EQ(bytesOf(NString("abc").GetStripped(NString())), "abc");
  EXPECT_EQ(bytesOf(NString("Node_1.Key-2 x").GetStrippedNonalphanumeric()), "Node_1Key2x");
  struct Case {
    const char* text;
    const char* lineStripped;
    const char* blockStripped;
  };
  const Case kCases[] = {
      {"a // note\nb", "a \nb", "a // note\nb"},
      {"a /* x */ b", "a /* x */ b", "a  b"},
      {"a /* open", "a /* open", "a "},
      {"//all", "", "//all"},
      {"a/* 1 */b/* 2 */c", "a/* 1 */b/* 2 */c", "abc"},
      {"x /* a // b */ y", "x /* a ", "x  y"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(bytesOf(NString(c.text).StripLineComments()), c.lineStripped);
    EXPECT_EQ(bytesOf(NString(c.text).StripBlockComments()), c.blockStripped);
  }
}

TEST(NString, SplitCornerCases) {
  struct Case {
    const char* text;
    const char* separator;
    std::vector<std::string> pieces;
  };
  // There is one more piece than there are matches, so a separator at the end leaves an empty last
  // piece, and an empty text gives one empty piece. Matches do not overlap: "aaa" by "aa" gives ""
  // and "a". An empty separator gives no piece at all.
  const Case kCases[] = {
      {"a,,b,", ",", {"a", "", "b", ""}},
      {"a,b", "", {}},
      {"", ",", {""}},
      {"abc", ",", {"abc"}},
      {",", ",", {"", ""}},
      {"aaa", "aa", {"", "a"}},
      {"x<img>y<img>", "<img>", {"x", "y", ""}},
  };
  NUtilVector<NString> out;
  out.push(NString("stale"));
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " by " + c.separator);
    EXPECT_EQ(NString(c.text).Split(c.separator, out), int(c.pieces.size()));
    EXPECT_EQ(piecesOf(out), c.pieces);
  }
}

TEST(NString, SplitKeepsEscapesWhole) {
  // A separator byte inside an escape's ids is not a separator.
  std::string bytes = "a:";
  // 0x7F and twelve colons make one 13-byte escape, so the whole is 2 + 13 + 2 = 17 bytes. Only
  // the two colons outside it split, which gives three pieces.
  bytes += std::string("\x7F:::::::::::", 13);
  bytes += ":b";
  NString s;
  s = NString(bytes.c_str(), int(bytes.size()));
  ASSERT_EQ(s.length, 17);
  NUtilVector<NString> out;
  EXPECT_EQ(s.Split(":", out), 3);
  ASSERT_EQ(out.count, 3u);
  EXPECT_EQ(bytesOf(out[0]), "a");
  EXPECT_EQ(out[1].length, 13);
  EXPECT_EQ(out[1].perceivedLength, 1);
  EXPECT_EQ(bytesOf(out[2]), "b");
}

TEST(NString, Replace) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
  };
  // An empty search text gives an empty result, not the text unchanged; this goes with Split,
  // which gives no pieces for an empty separator.
  const Case kCases[] = {
      {"a,b", ",", ";", "a;b"}, {"a,b", "", ";", ""},
      {"a,,b", ",", "", "ab"},  {"one two two", "two", "2", "one 2 2"},
      {"abc", "x", "y", "abc"}, {"", ",", ";", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const NString r = NString(c.text).Replace(c.from, c.to);
    EXPECT_EQ(bytesOf(r), c.expected);
    EXPECT_EQ(r.length, int(std::strlen(c.expected)));
  }
}

TEST(NString, ResolveEscapeChars) {
  EXPECT_EQ(bytesOf(NString::ResolveEscapeChars(NString("a\\nb\\n"))), "a\nb\n");
  EXPECT_EQ(bytesOf(NString::ResolveEscapeChars(NString("a\\tb\\"))), "a\\tb\\");
  // Two backslashes and an n: the first does not shield the second, which still joins with the n
  // into a newline.
  EXPECT_EQ(bytesOf(NString::ResolveEscapeChars(NString("\\\\n"))), "\\\n");
}

// ---------------------------------------------------------------------------
// Markup

TEST(NString, MarkupBecomesEscapeBytes) {
  struct Case {
    const char* markup;
    std::string expectedHead;  // every byte but the three padding bytes
    const char* after;
    int perceived;
  };
  // The markup reads set:glyph with an optional third part, where no in either case sets the flag
  // and yes leaves it clear. Names hash without regard to case, so HUD:Heart_Full gives the same
  // ids as hud:heart_full. In the last case the escape counts 1 and %02d counts 4, which makes 5.
  const Case kCases[] = {
      {"<img>hud:heart_full<img>", escapeHead("hud", "heart_full", false), "", 1},
      {"<img>ui:s_b:no<img>", escapeHead("ui", "s_b", true), "", 1},
      {"<img>ui:s_b:NO<img>", escapeHead("ui", "s_b", true), "", 1},
      {"<img>ui:s_b:yes<img>", escapeHead("ui", "s_b", false), "", 1},
      {"<img>HUD:Heart_Full<img>", escapeHead("hud", "heart_full", false), "", 1},
      {"<img>hud:lives<img>%02d", escapeHead("hud", "lives", false), "%02d", 5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.markup);
    const NString r = NString::ResolveMarkup(NString(c.markup));
    ASSERT_EQ(r.length, 13 + int(std::strlen(c.after)));
    EXPECT_EQ(r.perceivedLength, c.perceived);
    const std::string bytes = bytesOf(r);
    EXPECT_EQ(bytes.substr(0, 10), c.expectedHead);
    EXPECT_EQ(bytes.substr(13), c.after);
  }
}

TEST(NString, MarkupAroundTextAndMalformedMarkup) {
  const NString two = NString::ResolveMarkup(NString("A<img>hud:a<img>B<img>hud:b<img>C"));
  const std::string bytes = bytesOf(two);
  // A is byte 0, the first escape bytes 1 to 13, B byte 14, the second escape 15 to 27 and C byte
  // 28.
  ASSERT_EQ(two.length, 3 + 26);
  EXPECT_EQ(two.perceivedLength, 5);
  EXPECT_EQ(bytes[0], 'A');
  EXPECT_EQ(bytes.substr(1, 10), escapeHead("hud", "a", false));
  EXPECT_EQ(bytes[14], 'B');
  EXPECT_EQ(bytes.substr(15, 10), escapeHead("hud", "b", false));
  EXPECT_EQ(bytes[28], 'C');
  // Image markup without a glyph, and an unclosed tag, stay as written.
  const char* kKept[] = {"x<img>nocolon<img>y", "a<img>hud:x", "plain text", ""};
  for (const char* text : kKept) {
    SCOPED_TRACE(text);
    EXPECT_EQ(bytesOf(NString::ResolveMarkup(NString(text))), text);
  }
}

// ---------------------------------------------------------------------------
// Values read from the text

TEST(NString, NumberParsing) {
  struct Case {
    const char* text;
    int asInt;
    float asFloat;
    float asPercent;
  };
  // GetPercent divides by 100 only when a % is there: 50% gives 0.5 but 50 stays 50. GetInt stops
  // where the whole number ends, so 1.5E2 is 1 where GetFloat reads 150.
  const Case kCases[] = {
      {"12", 12, 12.0f, 12.0f},      {" 12 ", 12, 12.0f, 12.0f},   {"50%", 50, 50.0f, 0.5f},
      {" 50% ", 50, 50.0f, 0.5f},    {"50", 50, 50.0f, 50.0f},     {"1.5", 1, 1.5f, 1.5f},
      {"-2.25", -2, -2.25f, -2.25f}, {"1.5E2", 1, 150.0f, 150.0f}, {"abc", 0, 0.0f, 0.0f},
      {"", 0, 0.0f, 0.0f},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const NString s(c.text);
    EXPECT_EQ(s.GetInt(), c.asInt);
    EXPECT_FLOAT_EQ(s.GetFloat(), c.asFloat);
    EXPECT_FLOAT_EQ(s.GetPercent(), c.asPercent);
  }
}

TEST(NString, HexAndBoolParsing) {
  struct HexCase {
    const char* text;
    int expected;
  };
  // Nine digits overflow 32 bits, and the leading one is lost: 123456789 leaves 0x23456789. Eight
  // digits can set the sign bit, so the result may be negative.
  const HexCase kHex[] = {
      {"1F", 31},
      {"0x1f", 31},
      {" 1F ", 31},
      {"", 0},
      {"123456789", 0x23456789},
      {"80000001", int(0x80000001u)},
  };
  for (const auto& c : kHex) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NString(c.text).GetHex(), c.expected);
  }
  EXPECT_TRUE(NString(" YES ").GetBool());
  EXPECT_TRUE(NString("On").GetBool());
  EXPECT_FALSE(NString("Off").GetBool());
  EXPECT_TRUE(NString("3").GetBool());
  EXPECT_FALSE(NString("0").GetBool());
}

TEST(NString, VectorParsing) {
  struct Case {
    const char* text;
    float x, y, z, w;
  };
  // Blanks separate the numbers and a run of them counts once; a comma does not, so "1,2,3" gives
  // only x = 1. Missing parts are 0 and a fifth number is ignored.
  const Case kCases[] = {
      {"1 2  3", 1, 2, 3, 0}, {"1 2 3 4 5", 1, 2, 3, 4}, {" 0.5 -1.5 ", 0.5f, -1.5f, 0, 0},
      {"1,2,3", 1, 0, 0, 0},  {"", 0, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const NVec4 v = NString(c.text).GetVector();
    EXPECT_FLOAT_EQ(v.x, c.x);
    EXPECT_FLOAT_EQ(v.y, c.y);
    EXPECT_FLOAT_EQ(v.z, c.z);
    EXPECT_FLOAT_EQ(v.w, c.w);
  }
}

TEST(NString, CopyIntoCText) {
  char* target = new char[4]{'o', 'l', 'd', 0};
  // "fresh" needs six bytes with its NUL and the old block has four, so Copy has to give target a
  // new buffer. Pointers to the old one must not be used afterwards.
  EXPECT_EQ(NString("fresh").Copy(target), 5);
  EXPECT_STREQ(target, "fresh");
  EXPECT_EQ(NString().Copy(target), 0);
  EXPECT_STREQ(target, "");
  NString::SafeStringDelete(target);
  char* none = nullptr;
  EXPECT_EQ(NString("x").Copy(none), 1);
  NString::SafeStringDelete(none);
  NString::SafeStringDelete(nullptr);
  NString::SafeStringDelete(NString::text_null);
  EXPECT_EQ(NString::text_null[0], 0);
}

// ---------------------------------------------------------------------------
// Tokeniser

namespace {

class Tokenizer : public ::testing::Test {
 protected:
  void SetUp() override { NString::SeedStandardSymbols(); }
  // Tests below put their own table in place, and without this the next user of the tokeniser in
  // the program would work with it.
  void TearDown() override { NString::SeedStandardSymbols(); }

  static std::vector<std::string> tokens(const char* text) {
    NUtilVector<NString> out;
    NString(text).Tokenize(out);
    return piecesOf(out);
  }
};

}  // namespace

TEST_F(Tokenizer, CaseTable) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  // A minus joins a number when a digit, or a point and a digit, follows at once, whatever stands
  // before: "1-2" gives "1" and "-2". A number may take one f, so "0x1f" stays whole while "0x1a"
  // is cut before the a. A quoted text loses its quotes, may hold the other kind, and runs to the
  // end if unclosed. Bytes that fit nothing, such as $ or a backslash, end a token and are
  // dropped.
  const Case kCases[] = {
      {"a += 5", {"a", "+=", "5"}},
      {"Say \"hello world\"", {"Say", "hello world"}},
      {"say 'it\"s fine' now", {"say", "it\"s fine", "now"}},
      {"-1.5", {"-1.5"}},
      {"- 1", {"-", "1"}},
      {"-x", {"-", "x"}},
      {"-.5", {"-.5"}},
      {".5", {".5"}},
      {".a", {".", "a"}},
      {"0x1f", {"0x1f"}},
      {"0x1a", {"0x1", "a"}},
      {"0x1F", {"0x1", "F"}},
      {"0x1x", {"0x1", "x"}},
      {"2.5f", {"2.5f"}},
      {"2.5fx", {"2.5fx"}},
      {"2.5f3", {"2.5f", "3"}},
      {"2.5ff", {"2.5f", "f"}},
      {"12x3", {"12x3"}},
      {"1-2", {"1", "-2"}},
      {"&amp;x", {"&amp;", "x"}},
      {"&amp x", {"&amp", "x"}},
      {"&lt;&gt;", {"&lt;", "&gt;"}},
      {"a<<=b", {"a", "<<=", "b"}},
      {"a<<b", {"a", "<<", "b"}},
      {"a<b", {"a", "<", "b"}},
      {"a**=b", {"a", "**=", "b"}},
      {"a=-1", {"a", "=", "-1"}},
      {"a$b", {"a", "b"}},
      {"a\\b", {"a", "b"}},
      {"caf\xC3\xA9!", {"caf", "!"}},
      {"f(1,2);", {"f", "(", "1", ",", "2", ")", ";"}},
      {"Play \"unclosed text", {"Play", "unclosed text"}},
      {"x \"a\"b", {"x", "a", "b"}},
      {"\"\"", {""}},
      {"_private9 Name2", {"_private9", "Name2"}},
      {"a\tb\nc\r\vd\fe", {"a", "b", "c", "d", "e"}},
      {"  lots   of   space  ", {"lots", "of", "space"}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tokens(c.text), c.expected);
  }
}

TEST_F(Tokenizer, TheOutputIsClearedFirst) {
  NUtilVector<NString> out;
  NString("one two three").Tokenize(out);
  NString("four").Tokenize(out);
  EXPECT_EQ(piecesOf(out), std::vector<std::string>{"four"});
  NString().Tokenize(out);
  EXPECT_EQ(out.count, 0u);
}

TEST_F(Tokenizer, StandardSymbolsAreSortedLongestFirst) {
  ASSERT_EQ(NString::GetSymbols().count, 49u);
  int byLength[4] = {};
  for (unsigned i = 0; i < NString::GetSymbols().count; ++i) {
    const int n = NString::GetSymbols()[i].length;
    // These two checks also keep n inside byLength, and must be fatal for that.
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 3);
    ++byLength[n];
    if (i > 0) {
      // With "<" ahead of "<<=", a search that takes the first fit would cut the longer operator
      // to pieces.
      EXPECT_GE(NString::GetSymbols()[i - 1].length, n);
    }
  }
  EXPECT_EQ(byLength[3], 3);
  EXPECT_EQ(byLength[2], 21);
  EXPECT_EQ(byLength[1], 25);
}

TEST_F(Tokenizer, SeedingCopiesTheGivenTable) {
  NUtilVector<NString> custom;
  custom.push(NString("<"));
  custom.push(NString("<<="));
  custom.push(NString("$"));
  custom.push(NString("<<"));
  custom.setMinCapacity(16);
  custom.noShrink = true;
  NString::SeedSymbols(custom);
  ASSERT_EQ(NString::GetSymbols().count, 4u);
  EXPECT_EQ(NString::GetSymbols().minCapacity, 16u);
  EXPECT_TRUE(NString::GetSymbols().noShrink);
  EXPECT_EQ(bytesOf(NString::GetSymbols()[0]), "<<=");
  EXPECT_EQ(bytesOf(NString::GetSymbols()[1]), "<<");
  // The table now decides what counts as an operator: $ is kept as a token, while +, which is not
  // in it, is dropped but still parts c from d.
  EXPECT_EQ(tokens("a<<=b$c+d"), (std::vector<std::string>{"a", "<<=", "b", "$", "c", "d"}));
}

TEST_F(Tokenizer, AnEmptyTableDropsEveryOperator) {
  NString::SeedSymbols(NUtilVector<NString>());
  EXPECT_EQ(NString::GetSymbols().count, 0u);
  EXPECT_EQ(tokens("a += 5; b"), (std::vector<std::string>{"a", "5", "b"}));
}

TEST_F(Tokenizer, RandomTextsGiveOnlyPiecesOfThemselves) {
  // Every token, quoted strings and entities included, is a run of the text's
  // own bytes; an overread or a runaway cursor would show here or in ASan.
  const unsigned seed = 20261212;
  SCOPED_TRACE(seed);
  // mt19937 gives the same numbers for a seed on every platform, and % is used in place of a
  // library distribution, whose results may differ, so a failing round can be repeated.
  std::mt19937 random(seed);
  const char kAlphabet[] = "a_Z09xf.-+&;\"' \t$<=>*\\\xC3\xA9\x7F";
  const size_t kAlphabetSize = sizeof(kAlphabet) - 1;
  NUtilVector<NString> out;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const size_t n = random() % 24;
    for (size_t i = 0; i < n; ++i) text.push_back(kAlphabet[random() % kAlphabetSize]);
    SCOPED_TRACE(text);
    // The length is passed along with the bytes. As the alphabet holds 0x7F, an escape begun near
    // the end of a text has fewer than twelve bytes left, and the walk must stop at that length.
    NString(text.c_str(), int(text.size())).Tokenize(out);
    for (const NString& token : out) {
      ASSERT_NE(text.find(bytesOf(token)), std::string::npos) << bytesOf(token);
    }
  }
}

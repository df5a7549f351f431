/*
 * Checks how INI text is split into sections, names and values. Most tests hand the parser a
 * callback and a vector: Collect copies each entry as it is heard, and the list is compared with
 * the expected one, order included. Other tests fill a nested map instead, ask the parser for line
 * offsets from inside the callback, or call the line helpers directly. One test reuses a single
 * parser to show that a parse leaves no section behind for the next.
 */
#include "engine/deffile/NINIFileParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One entry as the callback heard it. hasSection keeps a null section, meaning no header came
// before, apart from a header with an empty name.
struct Entry {
  bool hasSection;
  std::string section;
  std::string name;
  std::string value;
  bool operator==(const Entry& o) const {
    return hasSection == o.hasSection && section == o.section && name == o.name && value == o.value;
  }
};

// Found by the test library when a comparison fails, so the lists print as readable entries
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << (e.hasSection ? "[" + e.section + "] " : "(none) ") << "'" << e.name << "' = '" << e.value << "'";
}

Entry In(const std::string& section, const std::string& name, const std::string& value) {
  return {true, section, name, value};
}
Entry Top(const std::string& name, const std::string& value) { return {false, "", name, value}; }

// The texts are copied into strings at once, so the list does not depend on how long the parser
// keeps its pointers valid. Only the section may be null here; name and value go straight into
// std::string, which does not accept null.
void Collect(const char* section, const char* name, const char* value, void* user) {
  static_cast<std::vector<Entry>*>(user)->push_back({section != nullptr, section ? section : "", name, value});
}

std::vector<Entry> Parse(const std::string& text) {
  std::vector<Entry> out;
  NINIFileParser parser;
  // The length comes from the string, so rows with a zero byte inside pass their full size and the
  // parser itself has to stop there.
  parser.ParseINIFileText(text.data(), int(text.size()), &Collect, &out);
  return out;
}

TEST(NINIFileParser, GrammarTable) {
  const std::string longSection(100, 's');
  const std::string longName(100, 'n');
  // With the 100-character name and the separator this makes a line of 401 characters, more than
  // the parser's line buffer holds.
  const std::string longValue(300, 'v');
  struct Case {
    const char* what;
    std::string text;
    std::vector<Entry> expected;
  };
  // A line may be both header and pair: "[A=B]" first sets the section to "A=B", then delivers
  // "[A" = "B]" inside it. Two bytes of a byte order mark stay in the line, so "[S]" behind them
  // no longer starts it and is no header. Rows with a zero byte give std::string an explicit
  // length, because otherwise it would stop at that byte.
  const Case kCases[] = {
      {"byte order mark skipped", "\xEF\xBB\xBF[S]\r\na=1", {In("S", "a", "1")}},
      {"byte order mark alone", "\xEF\xBB\xBF", {}},
      {"two bytes of a mark are text", "\xEF\xBB[S]\na=1", {Top("a", "1")}},
      {"indented comment ignored", "  ; a=1\r\nb=2", {Top("b", "2")}},
      {"tab-indented comment ignored", "\t;a:1\nb:2", {Top("b", "2")}},
      {"note after a value is kept", "[S]\na = 1 ; note", {In("S", "a", "1 ; note")}},
      {"blanks around separator trimmed", "[Audio]\nVolume = 7", {In("Audio", "Volume", "7")}},
      {"all six trimmed characters", "\t\v\f x \t=\v\f y \t", {Top("x", "y")}},
      {"first separator splits, equals", "a=b=c", {Top("a", "b=c")}},
      {"first separator splits, colon", "a:b=c", {Top("a", "b=c")}},
      {"header holding a separator", "[A=B]\nx=1", {In("A=B", "[A", "B]"), In("A=B", "x", "1")}},
      {"section name not trimmed", "[ A ]\nx=1", {In(" A ", "x", "1")}},
      {"unclosed header takes the line", "[Open\nx=1", {In("Open", "x", "1")}},
      {"text after a header's bracket ignored", "[S] trailing\nx=1", {In("S", "x", "1")}},
      {"text after a zero byte not read", std::string("a=1\0b=2", 7), {Top("a", "1")}},
      {"zero byte ends a line", std::string("a=1\0", 4), {Top("a", "1")}},
      {"duplicate keys both delivered", "[S]\na=1\na=2", {In("S", "a", "1"), In("S", "a", "2")}},
      {"line breaks of every kind", "\r\n\r\n\na=1\r\r\nb=2\rc=3\n", {Top("a", "1"), Top("b", "2"), Top("c", "3")}},
      {"lines without separator ignored", "plain words\n\n   \nk=v", {Top("k", "v")}},
      {"empty value", "[S]\nk=", {In("S", "k", "")}},
      {"empty name", "=v", {Top("", "v")}},
      {"section changes", "a=0\n[S]\nb=1\n[T]\nc=2", {Top("a", "0"), In("S", "b", "1"), In("T", "c", "2")}},
      {"long lines read whole",
       "[" + longSection + "]\n" + longName + "=" + longValue,
       {In(longSection, longName, longValue)}},
      {"empty text", "", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Parse(c.text), c.expected);
  }
}

TEST(NINIFileParser, LengthBoundsTheText) {
  const std::string text = "a=1\nb=2";
  std::vector<Entry> out;
  NINIFileParser parser;
  // Five of the seven characters are "a=1\nb", so the second line has lost its separator and gives
  // no entry.
  parser.ParseINIFileText(text.data(), 5, &Collect, &out);
  EXPECT_EQ(out, (std::vector<Entry>{Top("a", "1")}));
  out.clear();
  // Null text and a negative length both deliver nothing, whatever the other argument says.
  parser.ParseINIFileText(nullptr, 10, &Collect, &out);
  parser.ParseINIFileText(text.data(), -1, &Collect, &out);
  EXPECT_TRUE(out.empty());
}

TEST(NINIFileParser, OneParserServesManyParses) {
  // A long section from one parse must not leak into the next.
  NINIFileParser parser;
  std::vector<Entry> out;
  const std::string first = "[" + std::string(200, 'q') + "]\na=1";
  parser.ParseINIFileText(first.data(), int(first.size()), &Collect, &out);
  const std::string second = "b=2";
  parser.ParseINIFileText(second.data(), int(second.size()), &Collect, &out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1], Top("b", "2"));
}

TEST(NINIFileParser, MapModeKeysByTextAndLaterEntriesWin) {
  const std::string text = "top=0\n[Audio]\nVolume=7\nvolume=8\nVolume=9\n[audio]\nMute=1";
  NINIFileParser::MapType map;
  NINIFileParser parser;
  parser.ParseINIFileTextToMap(text.data(), int(text.size()), map);
  // The three are the empty section, "Audio" and "audio".
  EXPECT_EQ(map.count, 3);
  // Entries before any header sit under the empty text.
  EXPECT_TRUE(map[NString("")][NString("top")] == "0");
  // Map mode compares texts exactly: no case folding.
  EXPECT_EQ(map[NString("Audio")].count, 2);
  // "Volume" goes from 7 to 9 while "volume" keeps 8, which is why the section holds two keys
  // after three lines.
  EXPECT_TRUE(map[NString("Audio")][NString("Volume")] == "9");
  EXPECT_TRUE(map[NString("Audio")][NString("volume")] == "8");
  EXPECT_TRUE(map[NString("audio")][NString("Mute")] == "1");
}

// While an entry is heard, the parser says where its line starts and where
// its section's header does, for a caller that names lines.
TEST(NINIFileParser, EntriesLearnWhereTheirLinesStart) {
  // Keeps the parser beside the collected text, so that the callback can reach both through its
  // one user pointer and ask for offsets while the entry is being delivered.
  struct Heard {
    NINIFileParser parser;
    std::string seen;
    static void Take(const char*, const char* name, const char*, void* user) {
      Heard& heard = *static_cast<Heard*>(user);
      heard.seen += std::string(name) + "@" + std::to_string(heard.parser.EntryLineOffset()) + "/" +
                    std::to_string(heard.parser.SectionLineOffset()) + " ";
    }
  };
  // Offsets count bytes from the start of the text: x is at 0, [S] at 5, the blank line at 10, the
  // comment at 12, y at 17, [T=U] at 21 and the last line at 27. A section offset of -1 means no
  // header yet. The mark before z is not at the start of the text, so it stays in the name.
  const std::string text = "x=1\r\n[S]\r\n\r\n; c\r\ny=2\n[T=U]\n\xEF\xBB\xBFz:3";
  Heard heard;
  heard.parser.ParseINIFileText(text.data(), int(text.size()), &Heard::Take, &heard);
  EXPECT_EQ(heard.seen, "x@0/-1 y@17/5 [T@21/21 \xEF\xBB\xBFz@27/21 ");
  // A second parse starts afresh.
  heard.seen.clear();
  // The literal is split because the hex escape would otherwise take the "a" as another digit. The
  // skipped mark still counts, so the entry starts at 3.
  heard.parser.ParseINIFileText("\xEF\xBB\xBF" "a=1", 6, &Heard::Take, &heard);
  EXPECT_EQ(heard.seen, "a@3/-1 ");
}

TEST(NINIFileParser, LineHelpers) {
  int nameStart = -1, separator = -1, valueStart = -1, valueLength = -1;
  // The value begins right after the separator, blank included: " cd" starts at 4 and is 3 long.
  // Trimming is a separate step.
  EXPECT_TRUE(NINIFileParser::FindNameValuePair("ab = cd", nameStart, separator, valueStart, valueLength));
  EXPECT_EQ(nameStart, 0);
  EXPECT_EQ(separator, 3);
  EXPECT_EQ(valueStart, 4);
  EXPECT_EQ(valueLength, 3);
  EXPECT_FALSE(NINIFileParser::FindNameValuePair("abcd", nameStart, separator, valueStart, valueLength));
  // After a miss the four outputs no longer hold 0, 3, 4 and 3 from the call before; they add up
  // to zero.
  EXPECT_EQ(separator + valueStart + valueLength + nameStart, 0);

  // Held in an array rather than a literal, so the text can be written to.
  char text[] = " \t hi there \r\n";
  char* trimmed = NINIFileParser::TrimWhitespace(text);
  EXPECT_STREQ(trimmed, "hi there");

  NINIFileParser parser;
  const std::string line(400, 'x');
  int position = 0;
  char* got = parser.GetNextLine(line.data(), int(line.size()), position);
  EXPECT_EQ(position, 400);
  EXPECT_EQ(std::string(got), line);
  EXPECT_FALSE(parser.IsWithin(got));  // too long for the line buffer
  const std::string shortLine = "k=v\r\n\r\nnext";
  position = 0;
  got = parser.GetNextLine(shortLine.data(), int(shortLine.size()), position);
  EXPECT_TRUE(parser.IsWithin(got));
  // GetNextLine stops on the line break, at 3. AdvanceToNextLine then passes both "\r\n" pairs,
  // blank line included, and lands on "next" at 7.
  EXPECT_EQ(position, 3);
  NINIFileParser::AdvanceToNextLine(shortLine.data(), int(shortLine.size()), position);
  EXPECT_EQ(position, 7);
}

}  // namespace

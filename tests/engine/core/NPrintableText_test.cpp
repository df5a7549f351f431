#include "engine/core/NPrintableText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What a terminal would obey, or what would hide or turn the text around it,
// comes out as escaped bytes; letters of other scripts stay readable.
TEST(PrintableText, EscapesEveryByteATerminalWouldObey) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string shown;
  };
  const Case kCases[] = {
      {"printable ASCII", "Plain <text> = 1;", "Plain <text> = 1;"},
      {"a backslash is doubled", "a\\b", "a\\\\b"},
      {"C0 controls and DEL", std::string("\x1b[31m\t\r\n", 8) + '\0' + "\x7f",
       "\\x1B[31m\\x09\\x0D\\x0A\\x00\\x7F"},
      {"a two-byte letter", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"a four-byte character", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"the first C1 control", "\xC2\x80", "\\xC2\\x80"},
      {"the control sequence introducer",
       "\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J"},
      {"the last C1 control", "\xC2\x9F", "\\xC2\\x9F"},
      {"the no-break space after them", "\xC2\xA0", "\xC2\xA0"},
      {"the left-to-right embedding", "\xE2\x80\xAA", "\\xE2\\x80\\xAA"},
      {"the right-to-left override",
       "a\xE2\x80\xAE"
       "b",
       "a\\xE2\\x80\\xAEb"},
      {"the per mille sign after the overrides", "\xE2\x80\xB0", "\xE2\x80\xB0"},
      {"the left-to-right isolate", "\xE2\x81\xA6", "\\xE2\\x81\\xA6"},
      {"the pop directional isolate", "\xE2\x81\xA9", "\\xE2\\x81\\xA9"},
      {"the right-to-left mark", "\xE2\x80\x8F", "\\xE2\\x80\\x8F"},
      {"the zero-width space", "\xE2\x80\x8B", "\\xE2\\x80\\x8B"},
      {"the paragraph separator", "\xE2\x80\xA9", "\\xE2\\x80\\xA9"},
      {"the byte order mark",
       "\xEF\xBB\xBF"
       "x",
       "\\xEF\\xBB\\xBFx"},
      {"bytes that start no character", "\xFF\xFE", "\\xFF\\xFE"},
      {"an overlong form", "\xC0\xAF", "\\xC0\\xAF"},
      {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"a character cut short", "\xE2\x80", "\\xE2\\x80"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PrintableText(c.bytes), c.shown);
  }
}

TEST(PrintableText, LongTextIsCutAtItsLimitUnlessShownWhole) {
  const std::string word(100, 'k');
  EXPECT_EQ(PrintableText(word), std::string(64, 'k') + "...");
  EXPECT_EQ(PrintableText(word, 10), std::string(10, 'k') + "...");
  EXPECT_EQ(PrintableText(word, kPrintableWholeText), word);
  EXPECT_EQ(PrintablePath("/tmp/" + word + "/a\\b\x1b"), "/tmp/" + word + "/a\\b\\x1B");
  // A character cut by the limit is no character: its first byte is escaped.
  EXPECT_EQ(PrintableText("a\xC3\xA9", 2), "a\\xC3...");
  // The limit counts the source's bytes, not the escapes they become.
  EXPECT_EQ(PrintableText("\x01\x02\x03", 2), "\\x01\\x02...");
}

// A name whose backslashes are its folder separators shows them as they are.
TEST(PrintableText, BackslashesMayBeKept) {
  EXPECT_EQ(PrintableText("Levels\\One\x1b.ndd", kPrintableWholeText, EPrintableBackslash::Kept), "Levels\\One\\x1B.ndd");
  EXPECT_EQ(PrintableText("Levels\\One.ndd", kPrintableWholeText, EPrintableBackslash::Doubled), "Levels\\\\One.ndd");
}

}  // namespace

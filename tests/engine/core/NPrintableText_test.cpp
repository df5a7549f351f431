#include "engine/core/NPrintableText.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/PrintableNames.h"

namespace {

// What a terminal would obey, or what would hide or turn the text around it,
// comes out as escaped bytes; letters of other scripts stay readable. The
// table is the scripts' too (tools/common/printabletext.py and .sh).
TEST(PrintableText, EscapesEveryByteATerminalWouldObey) {
  for (const trov_test::PrintableName& name : trov_test::PrintableNames()) {
    SCOPED_TRACE(name.what + " (" + trov_test::HexOf(name.bytes) + ")");
    EXPECT_EQ(PrintableText(name.bytes), name.asText);
    EXPECT_EQ(PrintablePath(name.bytes), name.asPath);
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

/*
 * Checks how a typed console line is cut into tokens and how registered commands are then found,
 * with no game object needed. The tokenizer tests compare both the tokens and the flag that parse
 * returns. The registry tests share a fixture that registers the same commands afresh for each
 * test, then search by part of a name, look up by full name and register over an existing one.
 */
#include "engine/app/NConsoleCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Tokens(const NConsoleArgs& parsed) {
  std::vector<std::string> out;
  for (char* a : parsed.args) out.push_back(a);
  return out;
}

TEST(ConsoleTokenizer, SplitsLinesByTheTokenRules) {
  struct Case {
    const char* line;
    std::vector<std::string> tokens;
    // What parse returns: true once a token has been closed by a blank or a quote. "quit" runs to
    // the end of the line and gives false, "quit " gives true, and "set Video VSync 0" gives true
    // although its last token is still open.
    bool ended;
  };
  // A quote opens a token only at its start, so abc"def stays whole, and only the same kind of
  // quote closes it, so 'it"s' keeps the inner one. An empty pair still yields an empty token, and
  // an unclosed quote runs to the end of the line.
  const Case kCases[] = {
      {"", {}, false},
      {" \t\r\n\v\f ", {}, false},
      {"quit", {"quit"}, false},
      {"quit ", {"quit"}, true},
      {"set Video VSync 0", {"set", "Video", "VSync", "0"}, true},
      {"set \"Video\" 'VSync' 0", {"set", "Video", "VSync", "0"}, true},
      {"say \"hello world", {"say", "hello world"}, true},
      {"\"ab\"cd", {"ab", "cd"}, true},
      {"abc\"def", {"abc\"def"}, false},
      {"'it\"s' x", {"it\"s", "x"}, true},
      {"\"\"", {""}, true},
      {"\"se\"", {"se"}, true},
      {"  lead\ttab", {"lead", "tab"}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    NConsoleArgs parsed;
    EXPECT_EQ(parsed.parse(c.line), c.ended);
    EXPECT_EQ(Tokens(parsed), c.tokens);
  }
}

TEST(ConsoleTokenizer, TakesLinesOfAnyLengthAndNull) {
  const std::string longName(300, 'x');
  const std::string line = "cmd " + longName + " tail";
  NConsoleArgs parsed;
  EXPECT_TRUE(parsed.parse(line.c_str()));
  EXPECT_EQ(Tokens(parsed), (std::vector<std::string>{"cmd", longName, "tail"}));
  // The same object held three tokens just before, so the null line must also clear those.
  EXPECT_FALSE(parsed.parse(nullptr));
  EXPECT_TRUE(parsed.args.empty());
}

TEST(ConsoleTokenizer, EachParseOwnsItsText) {
  NConsoleArgs outer;
  outer.parse("first one");
  {
    NConsoleArgs inner;
    // The inner parse runs while outer still holds its tokens; a buffer shared between the two
    // would overwrite "first one".
    inner.parse("second two three");
    EXPECT_EQ(inner.args.size(), 3u);
  }
  EXPECT_EQ(Tokens(outer), (std::vector<std::string>{"first", "one"}));
}

void Noop(NUtilVector<char*>&, void*) {}
void Other(NUtilVector<char*>&, void*) {}

class ConsoleRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.Register(NHashedString("set"), Noop, NString("set <section> <name> <value>"), false);
    registry.Register(NHashedString("reset"), Noop, NString("reset <section> <name>"), false);
    registry.Register(NHashedString("resetall"), Noop, NString(""), false);
    registry.Register(NHashedString("quit"), Noop, NString(""), false);
    registry.Register(NHashedString("crashtest"), Noop, NString("dev"), true);
    registry.Register(NHashedString("showsettings"), Noop, NString(""), true);
  }

  std::vector<std::string> Names(const char* line, bool dev, int* length = nullptr) {
    NUtilVector<ConsoleCommandMatch> matches;
    const int n = registry.GetAutocompleteMatches(line, matches, dev);
    if (length) *length = n;
    std::vector<std::string> out;
    for (const ConsoleCommandMatch& m : matches)
      out.push_back(std::string(m.command.getString()) + "@" + std::to_string(m.matchPosition));
    std::sort(out.begin(), out.end());
    return out;
  }

  NConsoleCommandRegistry registry;
};

TEST_F(ConsoleRegistryTest, AutocompleteFindsCommandsByTheirFirstToken) {
  struct Case {
    const char* line;
    bool dev;
    std::vector<std::string> names;
    int length;
  };
  // The length is that of the first token, found or not: "zzz" gives 3. Without a trailing blank
  // the token may match inside a name, so "se" finds reset at 2; with one it must be the whole
  // name, so "set " no longer finds reset or resetall.
  const Case kCases[] = {
      {"se", false, {"reset@2", "resetall@2", "set@0"}, 2},
      {"SE", true, {"reset@2", "resetall@2", "set@0", "showsettings@4"}, 2},
      {"set ", false, {"set@0"}, 3},
      {"SET anything", false, {"set@0"}, 3},
      {"se ", false, {}, 2},
      {"crash", false, {}, 5},
      {"crash", true, {"crashtest@0"}, 5},
      {"", false, {}, 0},
      {"   ", false, {}, 0},
      {"zzz", false, {}, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("\"") + c.line + "\" dev " + (c.dev ? "on" : "off"));
    int length = -1;
    EXPECT_EQ(Names(c.line, c.dev, &length), c.names);
    EXPECT_EQ(length, c.length);
  }
}

TEST_F(ConsoleRegistryTest, MatchesCarryTheUsageText) {
  NUtilVector<ConsoleCommandMatch> matches;
  registry.GetAutocompleteMatches("set ", matches, false);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_STREQ(matches[0].usage.getString(), "set <section> <name> <value>");
}

TEST_F(ConsoleRegistryTest, NamesIgnoreCaseAndRegisteringAgainReplaces) {
  const ConsoleCommandData* quit = registry.Find(NHashedString("QUIT"));
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->handler, &Noop);
  registry.Register(NHashedString("Quit"), Other, NString("again"), true);
  quit = registry.Find(NHashedString("quit"));
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->handler, &Other);
  EXPECT_TRUE(quit->developerOnly);
  EXPECT_EQ(registry.Find(NHashedString("nothing")), nullptr);
}

}  // namespace

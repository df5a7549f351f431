/*
 * Checks ParseKeyScript, which turns the text of a key script into a list of ScriptStep values,
 * from both sides. One test parses a single long script and compares the result, step by step,
 * with a table written in the same order. The other feeds in short scripts, each with a fault, and
 * checks the refusal, the start of the error text and that the caller's list keeps its size. The
 * script's line numbers tie the two sides of the first test together, so text and table must be
 * changed as a pair.
 */
#include "tests/e2e/KeyScript.h"

#include <gtest/gtest.h>

namespace {

using e2e::ScriptStep;

TEST(KeyScript, ReadsEveryStepWithItsDefaults) {
  const char* kScript =
      "# a comment line\n"
      "\n"
      "launch\n"
      "log \"#### Initialization took\" 240   # a comment after a step\n"
      "log \"text with # and  blanks\"\n"
      "see title_logo\n"
      "see slots 12.5\n"
      "press Return\n"
      "press Right 1.5\n"
      "press Down 0.3 until pause_title\n"
      "press Return 0.5 until slots 30\n"
      "press Left until confirm_yes\n"
      "confirm Return 0.5 notice_prompt until notice_gone 40\n"
      "confirm Return notice_prompt until notice_gone\n"
      "hold Down until cellar\n"
      "hold Right until hurt 20\n"
      "tap e until skulker_gone 90\n"
      "tap e 0.25 until skulker_gone\n"
      "tap e until skulker_gone 90 stepping Right while skulker_far\n"
      "tap e 0.3 until skulker_gone stepping Right 0.2 while skulker_far\n"
      "tap e until skulker_gone stepping Right while skulker_far stepping Left 0.1 while skulker_behind\n"
      "tap e 0.15 times 3 until skulker_gone 90 stepping Right while skulker_far\n"
      "tap e times 2 until skulker_gone\n"
      "tap Right 0.1 until coin 90 stepping Left 0.3 while close waiting while unsure\n"
      "tap Right until coin waiting while unsure stepping Left while close\n"
      "launch listening\n"
      "mark dead\n"
      "down x\r\n"
      "up x\n"
      "wait 0.75\n"
      "steady\n"
      "steady 20\n"
      "shot at-checkpoint\n"
      "exit 0 30\n";
  std::vector<ScriptStep> steps;
  std::string error;
  // Stops the test on a refusal, since the comparisons below need a full list; the message then
  // shows which line was refused.
  ASSERT_TRUE(e2e::ParseKeyScript(kScript, steps, error)) << error;
  // Rows are filled by position, so the order of these fields matters. The defaults from until
  // onwards let a plain step give just its first four values.
  struct Expected {
    ScriptStep::Kind kind;
    const char* text;
    // What this time means depends on the step: how long to wait for log and see, how long the key
    // is down for press and tap. Hold takes no time of its own, so it stays 0 and its limit is in
    // untilSeconds.
    double seconds;
    int line;
    const char* until = "";
    // Stays 0 for a step without until. With until but no time after the probe, kDefaultTimeout is
    // expected, not 0.
    double untilSeconds = 0;
    const char* prompt = "";
    // The clauses in the order they are written, each as key, seconds, probe. A stepping clause
    // without a time gets kDefaultStep; a waiting clause has an empty key and 0 seconds.
    std::vector<ScriptStep::Stepping> stepping = {};
    // How many presses a tap makes: the number after times, or 1 when that is left out.
    int presses = 1;
  };
  const Expected kSteps[] = {
      {ScriptStep::Launch, "", 0, 3},
      {ScriptStep::Log, "#### Initialization took", 240, 4},
      {ScriptStep::Log, "text with # and  blanks", e2e::kDefaultTimeout, 5},
      {ScriptStep::See, "title_logo", e2e::kDefaultTimeout, 6},
      {ScriptStep::See, "slots", 12.5, 7},
      {ScriptStep::Press, "Return", e2e::kDefaultHold, 8},
      {ScriptStep::Press, "Right", 1.5, 9},
      {ScriptStep::Press, "Down", 0.3, 10, "pause_title", e2e::kDefaultTimeout},
      {ScriptStep::Press, "Return", 0.5, 11, "slots", 30},
      {ScriptStep::Press, "Left", e2e::kDefaultHold, 12, "confirm_yes", e2e::kDefaultTimeout},
      {ScriptStep::Confirm, "Return", 0.5, 13, "notice_gone", 40, "notice_prompt"},
      {ScriptStep::Confirm, "Return", e2e::kDefaultHold, 14, "notice_gone", e2e::kDefaultTimeout,
       "notice_prompt"},
      {ScriptStep::Hold, "Down", 0, 15, "cellar", e2e::kDefaultTimeout},
      {ScriptStep::Hold, "Right", 0, 16, "hurt", 20},
      {ScriptStep::Tap, "e", e2e::kDefaultTap, 17, "skulker_gone", 90},
      {ScriptStep::Tap, "e", 0.25, 18, "skulker_gone", e2e::kDefaultTimeout},
      {ScriptStep::Tap,
       "e",
       e2e::kDefaultTap,
       19,
       "skulker_gone",
       90,
       "",
       {{"Right", e2e::kDefaultStep, "skulker_far"}}},
      {ScriptStep::Tap,
       "e",
       0.3,
       20,
       "skulker_gone",
       e2e::kDefaultTimeout,
       "",
       {{"Right", 0.2, "skulker_far"}}},
      {ScriptStep::Tap,
       "e",
       e2e::kDefaultTap,
       21,
       "skulker_gone",
       e2e::kDefaultTimeout,
       "",
       {{"Right", e2e::kDefaultStep, "skulker_far"}, {"Left", 0.1, "skulker_behind"}}},
      {ScriptStep::Tap,
       "e",
       0.15,
       22,
       "skulker_gone",
       90,
       "",
       {{"Right", e2e::kDefaultStep, "skulker_far"}},
       3},
      {ScriptStep::Tap, "e", e2e::kDefaultTap, 23, "skulker_gone", e2e::kDefaultTimeout, "", {}, 2},
      // A waiting clause has no key.
      {ScriptStep::Tap, "Right", 0.1, 24, "coin", 90, "", {{"Left", 0.3, "close"}, {"", 0, "unsure"}}},
      {ScriptStep::Tap,
       "Right",
       e2e::kDefaultTap,
       25,
       "coin",
       e2e::kDefaultTimeout,
       "",
       {{"", 0, "unsure"}, {"Left", e2e::kDefaultStep, "close"}}},
      {ScriptStep::Launch, "listening", 0, 26},
      {ScriptStep::Mark, "dead", 0, 27},
      {ScriptStep::Down, "x", 0, 28},
      {ScriptStep::Up, "x", 0, 29},
      {ScriptStep::Wait, "", 0.75, 30},
      {ScriptStep::Steady, "", e2e::kDefaultTimeout, 31},
      {ScriptStep::Steady, "", 20, 32},
      {ScriptStep::Shot, "at-checkpoint", 0, 33},
      {ScriptStep::Exit, "", 30, 34},
  };
  // Must hold before the loop, which uses an index into steps for kSteps too: one step too many
  // would read past the table.
  ASSERT_EQ(steps.size(), std::size(kSteps));
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(steps[i].kind, kSteps[i].kind);
    EXPECT_EQ(steps[i].text, kSteps[i].text);
    EXPECT_DOUBLE_EQ(steps[i].seconds, kSteps[i].seconds);
    EXPECT_EQ(steps[i].line, kSteps[i].line);
    EXPECT_EQ(steps[i].until, kSteps[i].until);
    EXPECT_DOUBLE_EQ(steps[i].untilSeconds, kSteps[i].untilSeconds);
    EXPECT_EQ(steps[i].prompt, kSteps[i].prompt);
    EXPECT_EQ(steps[i].presses, kSteps[i].presses);
    // An assertion again, as the inner loop indexes both lists; a wrong count ends the whole test,
    // not just this step.
    ASSERT_EQ(steps[i].stepping.size(), kSteps[i].stepping.size());
    for (size_t k = 0; k < steps[i].stepping.size(); ++k) {
      EXPECT_EQ(steps[i].stepping[k].key, kSteps[i].stepping[k].key);
      EXPECT_DOUBLE_EQ(steps[i].stepping[k].seconds, kSteps[i].stepping[k].seconds);
      EXPECT_EQ(steps[i].stepping[k].probe, kSteps[i].stepping[k].probe);
    }
  }
  // The exit status has no column in the table. "exit 0 30" must put 0 here, while 30 goes to
  // seconds.
  EXPECT_EQ(steps.back().code, 0);
}

TEST(KeyScript, RefusesBadLinesNamingTheLine) {
  struct Case { const char* script; const char* reason; };
  const Case kCases[] = {
      {"jump\n", "line 1: unknown step"},
      {"launch\nlog Initialization\n", "line 2: log needs a quoted text"},
      {"log \"unclosed\n", "line 1: unclosed quote"},
      {"log \"\"\n", "line 1: log needs a quoted text"},
      {"see\n", "line 1: see needs a name"},
      {"see \"title\"\n", "line 1: see needs a name"},
      {"press Return;rm\n", "line 1: press needs a name"},
      {"press Return -1\n", "line 1: \"-1\" is no time"},
      {"press Return 1 2\n", "line 1: too many words"},
      {"wait\n", "line 1: wait needs a time"},
      {"wait 0\n", "line 1: \"0\" is no time"},
      {"wait nan\n", "line 1: \"nan\" is no time"},
      {"wait 1e9\n", "line 1: \"1e9\" is no time"},
      {"down\n", "line 1: down needs one name"},
      {"shot a b\n", "line 1: shot needs one name"},
      {"shot ../up\n", "line 1: shot needs one name"},
      {"exit\n", "line 1: exit needs a status"},
      {"exit 256\n", "line 1: exit needs a status 0 to 255"},
      {"exit 0x\n", "line 1: exit needs a status 0 to 255"},
      {"launch now\n", "line 1: launch takes nothing"},
      {"launch listening now\n", "line 1: launch takes nothing"},
      {"mark\n", "line 1: mark needs one name"},
      {"mark a b\n", "line 1: mark needs one name"},
      {"press e until gone stepping Right while far\n", "line 1: too many words"},
      {"tap e times until gone\n", "line 1: times needs a whole number"},
      {"tap e times 0 until gone\n", "line 1: times needs a whole number"},
      {"tap e times 2.5 until gone\n", "line 1: times needs a whole number"},
      {"tap e times 11 until gone\n", "line 1: times needs a whole number"},
      {"press e times 2 until gone\n", "line 1: \"times\" is no time"},
      {"tap e until gone stepping\n", "line 1: stepping needs a key"},
      {"tap e until gone stepping \"Right\" while far\n", "line 1: stepping needs a key"},
      {"tap e until gone stepping Right\n", "line 1: stepping needs while and a probe"},
      {"tap e until gone stepping Right 0 while far\n", "line 1: \"0\" is no time"},
      {"tap e until gone stepping Right 0.1 when far\n", "line 1: stepping needs while and a probe"},
      {"tap e until gone stepping Right while\n", "line 1: while needs a probe"},
      {"tap e until gone stepping Right while far 3\n", "line 1: too many words"},
      {"tap e until gone stepping Right while far stepping Left\n",
       "line 1: stepping needs while and a probe"},
      {"tap e until gone 5 6 stepping Right while far\n", "line 1: too many words"},
      {"tap e until gone waiting\n", "line 1: waiting needs while and a probe"},
      {"tap e until gone waiting far\n", "line 1: waiting needs while and a probe"},
      {"tap e until gone waiting while\n", "line 1: while needs a probe"},
      {"tap e until gone waiting Left while far\n", "line 1: waiting needs while and a probe"},
      {"press e until gone waiting while far\n", "line 1: too many words"},
      {"steady soon\n", "line 1: \"soon\" is no time"},
      {"steady 5 6\n", "line 1: too many words"},
      {"press Down 0.3 until\n", "line 1: until needs a probe"},
      {"press Down 0.3 until \"x\"\n", "line 1: until needs a probe"},
      {"press Down 0.3 until slots 0\n", "line 1: \"0\" is no time"},
      {"press Down 0.3 until slots 5 6\n", "line 1: too many words"},
      {"press Down 0.3 when slots\n", "line 1: too many words"},
      {"confirm\n", "line 1: confirm needs a name"},
      {"confirm Return 0.5\n", "line 1: confirm needs a prompt"},
      {"confirm Return until gone\n", "line 1: confirm needs a prompt"},
      {"confirm Return prompt\n", "line 1: confirm needs until and a probe"},
      {"confirm Return prompt gone\n", "line 1: confirm needs until and a probe"},
      {"confirm Return prompt until\n", "line 1: until needs a probe"},
      {"confirm Return prompt until gone 0\n", "line 1: \"0\" is no time"},
      {"confirm Return prompt until gone 5 6\n", "line 1: too many words"},
      {"hold\n", "line 1: hold needs a name"},
      {"tap\n", "line 1: tap needs a name"},
      {"tap e\n", "line 1: tap needs until and a probe"},
      {"tap e 0.4\n", "line 1: tap needs until and a probe"},
      {"hold Right\n", "line 1: hold needs until and a probe"},
      {"hold Right 2 until wall\n", "line 1: hold needs until and a probe"},
      {"hold Right until\n", "line 1: until needs a probe"},
      {"hold Right until wall 0\n", "line 1: \"0\" is no time"},
      {"hold Right until wall 5 6\n", "line 1: too many words"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    // Starts with one step in the list, so that a parser that cleared it (0 left) or added to it
    // (2 or more) before failing would show in the size.
    std::vector<ScriptStep> steps(1);
    std::string error;
    EXPECT_FALSE(e2e::ParseKeyScript(c.script, steps, error));
    // Searching back from position 0 can match only at the very start, so this is a prefix test:
    // the error may go on with more detail after the reason.
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    EXPECT_EQ(steps.size(), 1u);  // the output is left alone
  }
}

}  // namespace

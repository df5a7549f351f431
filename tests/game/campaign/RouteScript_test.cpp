// Reading route scripts: every kind of step and condition, and the line a
// mistake is on.
#include "tests/game/campaign/RouteScript.h"

#include <gtest/gtest.h>

namespace {

using route::Condition;
using route::Step;

// The tests hand script text to route::Parse and check what comes back: a list of legs, each with
// a start and an ordered list of steps, or false and one error string that names the line. Parse
// takes this step length so that a wait written in seconds can be stored as a count of steps; the
// limits after "within" and "for" are step counts already and are kept as written. The checks go
// by position in the lists, so adding a line to a script moves the indices and line numbers
// checked below it.
constexpr double kStep = 1.0 / 60.0;

TEST(RouteScript, ReadsEveryStepWithItsControlsConditionsAndLimits) {
  // The layout is part of the test. The comment and the blank line are there to be counted but
  // yield no step, the "wait 0.5" line ends in \r\n to show that the carriage return does not
  // spoil the number, and "start" sets up the leg without becoming a step. That leaves ten steps,
  // with "hold" as index 0.
  const char* kText =
      "# a comment line\n"
      "start \"ZT_Vorlik Sidra.xdd\" Annex 1 0\n"
      "\n"
      "hold MoveRight+Jump until room 1 0 and not grounded within 90   # trailing comment\n"
      "press Jump for 12\n"
      "press Enter\n"
      "frob\n"
      "wait 0.5\r\n"
      "expect map Annex and x >= 40.5 and y < -8 and var Bombs = 3\n"
      "hold JumpDown until climbing and swimming and lifted and item Sword and checkpoint GameOver\n"
      "wait until grounded within 30\n"
      "tap Jump+Interact until not talking within 40\n"
      "tap Jump holding MoveRight+Enter until grounded\n";
  std::vector<route::Script> legs;
  std::string error;
  // Stops the test on a failed parse and prints the parser's own message, since the checks below
  // index into what it filled in.
  ASSERT_TRUE(route::Parse(kText, "route.txt", kStep, legs, error)) << error;
  ASSERT_EQ(legs.size(), 1u);
  const route::Script& script = legs[0];
  // This is the name a leg has when no "leg" line comes before its steps. It does not come from
  // "route.txt": the leg test at the end passes "r" and still gets "route".
  EXPECT_EQ(script.name, "route");
  EXPECT_EQ(script.campaign, "ZT_Vorlik Sidra.xdd");
  EXPECT_EQ(script.map, "Annex");
  EXPECT_EQ(script.roomX, 1);
  EXPECT_EQ(script.roomY, 0);
  ASSERT_EQ(script.steps.size(), 10u);

  const Step& hold = script.steps[0];
  EXPECT_EQ(hold.kind, Step::Hold);
  // Lines count from 1 and include comments and blanks: comment 1, start 2, blank 3, hold 4.
  EXPECT_EQ(hold.line, 4);
  // The text kept for messages ends before the trailing comment and the spaces in front of it.
  EXPECT_EQ(hold.text, "hold MoveRight+Jump until room 1 0 and not grounded within 90");
  EXPECT_EQ(hold.controls, (std::vector<std::string>{"MoveRight", "Jump"}));
  EXPECT_EQ(hold.steps, 90);
  ASSERT_EQ(hold.conditions.size(), 2u);
  EXPECT_EQ(hold.conditions[0].kind, Condition::Room);
  EXPECT_EQ(hold.conditions[0].roomX, 1);
  // "not" belongs to the one condition after it: the room test stays plain while the grounded test
  // joined to it by "and" is negated.
  EXPECT_FALSE(hold.conditions[0].negate);
  EXPECT_EQ(hold.conditions[1].kind, Condition::Grounded);
  EXPECT_TRUE(hold.conditions[1].negate);

  // One row for each step that has controls and a length but no conditions. "press" without "for"
  // lasts one step, and "frob" is read as a one-step press of Interact, so it has no kind of its
  // own.
  struct Simple {
    size_t index;
    Step::Kind kind;
    std::vector<std::string> controls;
    int steps;
  };
  const Simple kSimple[] = {
      {1, Step::Press, {"Jump"}, 12},
      {2, Step::Press, {"Enter"}, 1},
      {3, Step::Press, {"Interact"}, 1},
      // Half a second of 60 steps a second.
      {4, Step::Wait, {}, 30},
  };
  for (const Simple& s : kSimple) {
    // The step's source text identifies the row when a check in the loop fails.
    SCOPED_TRACE(script.steps[s.index].text);
    EXPECT_EQ(script.steps[s.index].kind, s.kind);
    EXPECT_EQ(script.steps[s.index].controls, s.controls);
    EXPECT_EQ(script.steps[s.index].steps, s.steps);
  }

  const Step& expect = script.steps[5];
  EXPECT_EQ(expect.kind, Step::Expect);
  ASSERT_EQ(expect.conditions.size(), 4u);
  EXPECT_EQ(expect.conditions[0].name, "Annex");
  EXPECT_EQ(expect.conditions[1].kind, Condition::X);
  EXPECT_EQ(expect.conditions[1].compare, ">=");
  // Compared exactly, which is sound because 40.5 has an exact binary form.
  EXPECT_EQ(expect.conditions[1].value, 40.5);
  EXPECT_EQ(expect.conditions[2].kind, Condition::Y);
  EXPECT_EQ(expect.conditions[2].value, -8.0);
  EXPECT_EQ(expect.conditions[3].kind, Condition::Var);
  EXPECT_EQ(expect.conditions[3].name, "Bombs");
  EXPECT_EQ(expect.conditions[3].compare, "=");

  const Step& flags = script.steps[6];
  // Without "within" the step still gets a limit, the parser's default, so it is checked against
  // the constant and not a number.
  EXPECT_EQ(flags.steps, route::kDefaultHoldSteps);
  std::vector<Condition::Kind> kinds;
  for (const Condition& c : flags.conditions) kinds.push_back(c.kind);
  // The kinds must come in the order written, as the next check relies on the checkpoint being the
  // fifth.
  EXPECT_EQ(kinds, (std::vector<Condition::Kind>{Condition::Climbing, Condition::Swimming, Condition::Lifted,
                                                 Condition::Item, Condition::Checkpoint}));
  EXPECT_EQ(flags.conditions[4].name, "GameOver");

  const Step& waitUntil = script.steps[7];
  // "wait until" has no kind of its own: it is a hold with no controls, limited by "within" like
  // any other hold. Only "wait" with a number of seconds gives Step::Wait.
  EXPECT_EQ(waitUntil.kind, Step::Hold);
  EXPECT_TRUE(waitUntil.controls.empty());
  EXPECT_EQ(waitUntil.steps, 30);
  ASSERT_EQ(waitUntil.conditions.size(), 1u);
  EXPECT_EQ(waitUntil.conditions[0].kind, Condition::Grounded);

  const Step& tap = script.steps[8];
  EXPECT_EQ(tap.kind, Step::Tap);
  EXPECT_EQ(tap.controls, (std::vector<std::string>{"Jump", "Interact"}));
  EXPECT_EQ(tap.steps, 40);
  ASSERT_EQ(tap.conditions.size(), 1u);
  EXPECT_EQ(tap.conditions[0].kind, Condition::Talking);
  EXPECT_TRUE(tap.conditions[0].negate);
  // A tap keeps two lists: the controls it taps, and those named after "holding". Without that
  // word the second stays empty.
  EXPECT_TRUE(tap.held.empty());

  const Step& swim = script.steps[9];
  EXPECT_EQ(swim.kind, Step::Tap);
  EXPECT_EQ(swim.controls, std::vector<std::string>{"Jump"});
  // The names after "holding" go here and not into the tapped controls, which remain Jump alone.
  EXPECT_EQ(swim.held, (std::vector<std::string>{"MoveRight", "Enter"}));
  EXPECT_EQ(swim.steps, route::kDefaultHoldSteps);
}

TEST(RouteScript, ReadsTheSaveAndFightConditionsAndTheContinue) {
  std::vector<route::Script> legs;
  std::string error;
  ASSERT_TRUE(route::Parse("wait until saved within 60\ncontinue\n"
                           "expect health < 6 and foe Skulker >= 2 and not gone Sword and says Sword\n"
                           "hold MoveRight until dead within 300\n",
                           "r", kStep, legs, error))
      << error;
  // A script with neither "leg" nor "start" still makes one leg.
  ASSERT_EQ(legs.size(), 1u);
  const std::vector<Step>& steps = legs[0].steps;
  ASSERT_EQ(steps.size(), 4u);
  ASSERT_EQ(steps[3].conditions.size(), 1u);
  EXPECT_EQ(steps[3].conditions[0].kind, Condition::Dead);
  EXPECT_FALSE(steps[3].conditions[0].negate);
  ASSERT_EQ(steps[0].conditions.size(), 1u);
  EXPECT_EQ(steps[0].conditions[0].kind, Condition::Saved);
  EXPECT_EQ(steps[1].kind, Step::Continue);
  const std::vector<Condition>& c = steps[2].conditions;
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].kind, Condition::Health);
  EXPECT_EQ(c[0].compare, "<");
  EXPECT_EQ(c[0].value, 6.0);
  // A foe condition carries a name, a comparison and a number together, where health has just the
  // last two.
  EXPECT_EQ(c[1].kind, Condition::Foe);
  EXPECT_EQ(c[1].name, "Skulker");
  EXPECT_EQ(c[1].compare, ">=");
  EXPECT_EQ(c[1].value, 2.0);
  EXPECT_EQ(c[2].kind, Condition::Gone);
  EXPECT_TRUE(c[2].negate);
  EXPECT_EQ(c[2].name, "Sword");
  EXPECT_EQ(c[3].kind, Condition::Says);
  EXPECT_EQ(c[3].name, "Sword");
}

TEST(RouteScript, ReadsThePlaceAndPopupConditionsAndTheSlotSteps) {
  std::vector<route::Script> legs;
  std::string error;
  ASSERT_TRUE(route::Parse("press QuickLoad\n"
                           "expect at Coin 104 136.5 and not at HeartPickup -8 0 and drawn\n"
                           "damage\nnewgame\n"
                           "wait until popup \"no quick save\" within 300\n",
                           "r", kStep, legs, error))
      << error;
  ASSERT_EQ(legs.size(), 1u);
  const std::vector<Step>& steps = legs[0].steps;
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].controls, std::vector<std::string>{"QuickLoad"});
  const std::vector<Condition>& c = steps[1].conditions;
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].kind, Condition::At);
  EXPECT_EQ(c[0].name, "Coin");
  // "at" fills x and y, unlike the "x" and "y" conditions, which put their single number in value.
  EXPECT_EQ(c[0].x, 104.0);
  EXPECT_EQ(c[0].y, 136.5);
  EXPECT_FALSE(c[0].negate);
  EXPECT_EQ(c[1].kind, Condition::At);
  EXPECT_TRUE(c[1].negate);
  EXPECT_EQ(c[1].name, "HeartPickup");
  EXPECT_EQ(c[1].x, -8.0);
  EXPECT_EQ(c[2].kind, Condition::Drawn);
  EXPECT_EQ(steps[2].kind, Step::Damage);
  EXPECT_EQ(steps[3].kind, Step::NewGame);
  EXPECT_EQ(steps[4].kind, Step::Hold);
  ASSERT_EQ(steps[4].conditions.size(), 1u);
  EXPECT_EQ(steps[4].conditions[0].kind, Condition::Popup);
  // The quotes make the three words one name and are not part of it.
  EXPECT_EQ(steps[4].conditions[0].name, "no quick save");
  EXPECT_EQ(steps[4].steps, 300);
}

TEST(RouteScript, AMistakeNamesItsLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case kCases[] = {
      {"", "r:0: no steps"},
      {"# only a comment\n", "r:0: no steps"},
      {"jump\n", "r:1: unknown step \"jump\""},
      {"wait 1\nhold MoveRight\n", "r:2: \"hold <controls> until <conditions>\""},
      {"hold MoveRight until\n", "r:1: \"hold <controls> until <conditions>\""},
      {"tap Jump while talking\n", "r:1: \"tap <controls> [holding <controls>] until <conditions>\""},
      {"tap Jump holding MoveLeft\n", "r:1: \"tap <controls> [holding <controls>] until <conditions>\""},
      {"hold Jump holding MoveLeft until grounded\n", "r:1: \"hold <controls> until <conditions>\""},
      {"hold MoveRight until room 1\n", "r:1: \"room\" needs 2 more words"},
      {"hold MoveRight until room 1 x\n", "r:1: a room is two whole numbers"},
      {"hold MoveRight until room 1.5 0\n", "r:1: a room is two whole numbers"},
      {"hold MoveRight until x = 3\n", "r:1: \"x\" is followed by <, >, <= or >= and a number"},
      {"hold MoveRight until y < far\n", "r:1: \"y\" is followed by <, >, <= or >= and a number"},
      {"hold MoveRight until ceiling\n", "r:1: unknown condition \"ceiling\""},
      {"hold MoveRight until grounded and\n", "r:1: a condition is missing"},
      {"hold MoveRight until not\n", "r:1: a condition is missing"},
      {"hold MoveRight until grounded within 0\n", "r:1: \"within\" is followed by a number of steps above 0, last"},
      {"hold MoveRight until grounded within 5 more\n",
       "r:1: \"within\" is followed by a number of steps above 0, last"},
      {"hold MoveRight until grounded soon\n", "r:1: unexpected \"soon\""},
      {"hold MoveRight++Jump until grounded\n", "r:1: an empty control name in \"MoveRight++Jump\""},
      {"press\n", "r:1: \"press <controls>\""},
      {"press Jump for -2\n", "r:1: \"for\" is followed by a number of steps above 0"},
      {"press Jump twice\n", "r:1: unexpected \"twice\""},
      {"frob now\n", "r:1: unexpected \"now\""},
      {"wait\n", "r:1: \"wait <seconds>\""},
      {"wait until\n", "r:1: a condition is missing"},
      {"wait -1\n", "r:1: \"wait <seconds>\""},
      {"wait nan\n", "r:1: \"wait <seconds>\""},
      {"expect var Coins is 3\n", "r:1: \"var <name>\" is followed by <, >, <=, >= or = and a number"},
      {"expect map\n", "r:1: \"map\" needs 1 more word"},
      {"expect map \"Annex\n", "r:1: an unclosed quote"},
      {"wait 1\nstart \"C.xdd\" M 0 0\n", "r:2: \"start\" comes once, before every step of its leg"},
      {"leg\nwait 1\n", "r:1: \"leg <name>\", the name of letters, digits and '_'"},
      {"leg a-b\nwait 1\n", "r:1: \"leg <name>\", the name of letters, digits and '_'"},
      {"leg a\nwait 1\nleg a\nwait 1\n", "r:3: a second leg \"a\""},
      {"leg a\n\nleg b\nwait 1\n", "r:1: leg \"a\" has no steps"},
      {"leg a\nwait 1\n# the end\nleg b\n\n", "r:4: leg \"b\" has no steps"},
      {"start C.xdd M 0\n", "r:1: \"start <campaign file> <map> <room x> <room y>\""},
      {"continue now\n", "r:1: unexpected \"now\""},
      {"expect health 3\n", "r:1: \"health\" needs 2 more words"},
      {"expect health is 3\n", "r:1: \"health\" is followed by <, >, <=, >= or = and a number"},
      {"expect foe Skulker > many\n", "r:1: \"foe <name>\" is followed by <, >, <=, >= or = and a number"},
      {"expect gone\n", "r:1: \"gone\" needs 1 more word"},
      {"expect at Coin 104\n", "r:1: \"at\" needs 3 more words"},
      {"expect at Coin 104 high\n", "r:1: \"at <name>\" is followed by two numbers, x and y"},
      {"expect at 104 136\n", "r:1: \"at\" needs 3 more words"},
      {"expect popup\n", "r:1: \"popup\" needs 1 more word"},
      {"expect drawn 1\n", "r:1: unexpected \"1\""},
      {"damage slot 2\n", "r:1: unexpected \"slot\""},
      {"newgame now\n", "r:1: unexpected \"now\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // New for each case, so nothing left by one mistake can pass for the result of the next.
    std::vector<route::Script> legs;
    std::string error;
    EXPECT_FALSE(route::Parse(c.text, "r", kStep, legs, error));
    // The whole string must match, so rewording a message in the parser means changing its row
    // here.
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace

TEST(RouteScript, LegsRunFromTheirOwnStarts) {
  const char* kText =
      "wait 1\n"
      "leg west\n"
      "hold MoveWest until map Sample\n"
      "leg grotto\n"
      "start \"ZT_Vorlik Sidra.xdd\" Grotto 0 1\n"
      "press Jump\n"
      "frob\n";
  std::vector<route::Script> legs;
  std::string error;
  ASSERT_TRUE(route::Parse(kText, "r", kStep, legs, error)) << error;
  struct Leg {
    const char* name;
    const char* map;
    int roomY;
    std::vector<int> lines;
  };
  // A leg without "start" has an empty map and room 0, and takes nothing from the leg before it.
  // Step lines count from the top of the script, not of the leg: grotto's are 6 and 7, as its
  // "leg" and "start" lines, 4 and 5, are not steps.
  const Leg kLegs[] = {{"route", "", 0, {1}}, {"west", "", 0, {3}}, {"grotto", "Grotto", 1, {6, 7}}};
  // Must stop the test on a mismatch, since the loop uses the same index for the table's three
  // rows.
  ASSERT_EQ(legs.size(), 3u);
  for (size_t i = 0; i < legs.size(); ++i) {
    SCOPED_TRACE(kLegs[i].name);
    EXPECT_EQ(legs[i].name, kLegs[i].name);
    EXPECT_EQ(legs[i].map, kLegs[i].map);
    EXPECT_EQ(legs[i].roomY, kLegs[i].roomY);
    std::vector<int> lines;
    for (const Step& step : legs[i].steps) lines.push_back(step.line);
    EXPECT_EQ(lines, kLegs[i].lines);
  }
}

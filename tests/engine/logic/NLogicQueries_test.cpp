// Query texts answered by the query chain or by comparison, and the
// condition nodes of definitions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity/NEntity.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/logic/LogicTestSupport.h"

namespace {

using entity_test::Node;
using logic_test::Datum;
using logic_test::Joined;
using logic_test::LogicTest;
using logic_test::LogicWorldTest;

using ComparisonTest = LogicWorldTest;

TEST_F(ComparisonTest, TheRightValueIsCastToTheLeftOnesTypeBeforeComparing) {
  logic_test::PlayerGame game;
  NEntity* self =
      Make({Node("Data", {},
                 {Datum("Coins", "Int", "12"), Datum("Count", "Int", "2"), Datum("Speed", "Float", "1.5"),
                  Datum("Title", "HashedString", "Bob"), Datum("Name", "String", "Bob")})});
  NEntity* other = Make({});
  // The word "Player" is resolved through this handle, so it has to be set before the queries run.
  game.Player = self->GetHandle();
  struct Case {
    const char* text;
    bool expected;
  };
  // An operand may be a literal, a variable or an entity name, and the left one sets the type:
  // "True eq 1" compares as Bool, "2.5 le 2.5" as Float. "Coins le 11" is 12 <= 11, so false. The
  // operator matches in any case.
  const Case kCases[] = {
      {"Coins ge 10", true},
      {"Coins lt 10", false},
      {"Coins GE 12", true},
      {"Coins eq 12", true},
      {"Coins ne 12", false},
      {"Coins le 11", false},
      {"Coins gt 11", true},
      // Absent everywhere: the String "Missing" against 10 cast to an empty
      // String, and Strings answer false to every operator.
      {"Missing ge 10", false},
      {"Missing lt 10", false},
      // The String "Bob" cast to a name is the null name.
      {"Title eq Bob", false},
      {"Name eq Bob", false},
      {"Name ne Bob", false},
      // 1.5 cast to Int is 1; 2.9 is 2.
      {"Count gt 1.5", true},
      {"Count eq 2.9", true},
      // 1 cast to Float is 1.0.
      {"Speed gt 1", true},
      {"Speed lt 2", true},
      {"5 lt 7", true},
      {"2.5 le 2.5", true},
      {"True eq 1", true},
      {"Self eq Player", true},
      {"Self eq Other", false},
      {"Self ne Other", true},
      // Too short, or no operator.
      {"Coins ge", false},
      {"Coins is 12", false},
      {"Coins", false},
      {"", false},
      // Only the first three tokens count.
      {"Coins ge 10 and more", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NLogicCore::Query(NString(c.text), self->GetHandle(), other->GetHandle()), c.expected);
  }
  // A component of the player stands for the player.
  EXPECT_TRUE(NLogicCore::Query(NString("Self eq Player"), self->GetComponent<NDataComponent>()->GetHandle(),
                                NHandle()));
  EXPECT_FALSE(NLogicCore::Query(NString("Self eq Player"), other->GetHandle(), NHandle()));
}

// The callbacks are plain functions without captured state, so they report through this global,
// which is cleared before each check.
std::vector<std::string> gAsked;

// Answers "grounded" with true and "falling" with false; declines the rest.
bool StateQueries(bool& answer, const NHashedString& name, const NUtilVector<NString>& tokens, NHandle,
                  NHandle) {
  // Recorded before the name is looked at, so declined queries show up as well and a missing entry
  // means the callback was not asked at all.
  gAsked.push_back(Joined(tokens));
  if (name == NHashedString("grounded")) {
    answer = true;
    return true;
  }
  // The return value says whether the query was handled, and answer carries the result. A handled
  // false must still return true, or Query would go on to read the text as a comparison.
  if (name == NHashedString("falling")) {
    answer = false;
    return true;
  }
  return false;
}

class QueryTest : public LogicTest {
 protected:
  void SetUp() override { gAsked.clear(); }
};

TEST_F(QueryTest, AQueryNameACallbackKnowsIsThatCallbacksToAnswer) {
  NLogicApplicator::AddQueryCallback(&StateQueries);
  struct Case {
    const char* text;
    bool expected;
    const char* asked;
  };
  // "3 lt 4" is offered to the callback first and compared only once declined. "swimming" is
  // declined too, but a single token is too short for a comparison, so it ends as false.
  const Case kCases[] = {
      {"Grounded", true, "Grounded"},
      {"grounded Self", true, "grounded|Self"},
      {"falling", false, "falling"},
      // Declined: read as a comparison.
      {"3 lt 4", true, "3|lt|4"},
      {"swimming", false, "swimming"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    gAsked.clear();
    EXPECT_EQ(NLogicCore::Query(NString(c.text), NHandle(), NHandle()), c.expected);
    EXPECT_EQ(gAsked, std::vector<std::string>{c.asked});
  }
  gAsked.clear();
  // Blank text gives no tokens and so no name to ask about; the answer is false without the
  // callback being called.
  EXPECT_FALSE(NLogicCore::Query(NString("   "), NHandle(), NHandle()));
  EXPECT_TRUE(gAsked.empty());
}

// "outer" asks a longer query first, then reports the tokens it still sees.
bool NestingQuery(bool& answer, const NHashedString& name, const NUtilVector<NString>& tokens, NHandle self,
                  NHandle other) {
  if (name != NHashedString("outer")) return false;
  const std::string before = Joined(tokens);
  // The nested query passes through this same callback under the name "9", which the first line
  // declines, so there is no endless recursion; 9 > 1 then answers it. Its eight tokens outnumber
  // the outer three and would overwrite them if both levels shared one list.
  const bool inner = NLogicCore::Query(NString("9 gt 1 and a few more words"), self, other);
  gAsked.push_back(before + " / " + Joined(tokens));
  // The size is checked before tokens[2] is read. The answer is true only if the outer tokens
  // survived and the nested query was true as well.
  answer = inner && tokens.size() == 3 && tokens[2] == "last";
  return true;
}

TEST_F(QueryTest, ACallbackStillReadsItsOwnTokensAfterANestedQuery) {
  NLogicApplicator::AddQueryCallback(&NestingQuery);
  EXPECT_TRUE(NLogicCore::Query(NString("outer middle last"), NHandle(), NHandle()));
  EXPECT_EQ(gAsked, std::vector<std::string>{"outer|middle|last / outer|middle|last"});
}

// ---- Condition nodes ----

NDefFileNode Expression(const char* text) { return Node("Expression", {{"Text", text}}); }

// A null logic builds a node without the attribute, which the condition passes over to try the
// next combination, while an unknown word such as "XOR" makes the condition false.
NDefFileNode Combination(const char* logic, std::initializer_list<NDefFileNode> expressions) {
  NDefFileNode node = logic ? Node("Combination", {{"Logic", logic}}) : Node("Combination");
  for (const NDefFileNode& expression : expressions) node.AddChild(expression);
  return node;
}

NDefFileNode Condition(std::initializer_list<NDefFileNode> children) {
  return Node("Condition", {}, children);
}

TEST_F(QueryTest, ConditionNodesCombineExpressionsUntilTheAnswerIsDecided) {
  NLogicApplicator::AddQueryCallback(&StateQueries);
  const NDefFileNode yes = Expression("grounded");
  const NDefFileNode no = Expression("falling");
  struct Case {
    const char* label;
    NDefFileNode holder;  // passed to QueryAmbiguous
    bool expected;
    // Number of callback calls, one for each yes or no evaluated. The expected answer alone could
    // not show where evaluation stopped.
    size_t asked;
  };
  // "nested" asks yes, then its inner OR asks no and yes: three calls, true. "or stops at true"
  // asks no and yes and leaves the last no unasked: two. An empty AND is true since nothing in it
  // was false, an empty OR false since nothing was true. A direct expression wins over a
  // combination, even one placed before it.
  const Case kCases[] = {
      {"text", Node("Query", {{"Text", "grounded"}}), true, 1},
      {"text before condition", Node("Query", {{"Text", "falling"}}, {Condition({yes})}), false, 1},
      {"condition", Node("Query", {}, {Condition({yes})}), true, 1},
      {"neither", Node("Query", {}, {Node("True")}), false, 0},
      {"expression without text",
       Node("Query", {}, {Condition({Node("Expression", {}, {Condition({yes})})})}), false, 0},
      {"expression before combination", Node("Query", {}, {Condition({Combination("AND", {yes}), no})}),
       false, 1},
      {"first expression", Node("Query", {}, {Condition({no, yes})}), false, 1},
      {"and, lower case", Node("Query", {}, {Condition({Combination("and", {yes, yes})})}), true, 2},
      {"and stops at false", Node("Query", {}, {Condition({Combination("AND", {no, yes, yes})})}), false, 1},
      {"or stops at true", Node("Query", {}, {Condition({Combination("Or", {no, yes, no})})}), true, 2},
      {"or all false", Node("Query", {}, {Condition({Combination("OR", {no, no})})}), false, 2},
      {"empty and", Node("Query", {}, {Condition({Combination("AND", {})})}), true, 0},
      {"empty or", Node("Query", {}, {Condition({Combination("OR", {})})}), false, 0},
      {"xor", Node("Query", {}, {Condition({Combination("XOR", {yes})})}), false, 0},
      {"combination without logic passed over",
       Node("Query", {}, {Condition({Combination(nullptr, {no}), Combination("OR", {yes})})}), true, 1},
      // Expressions of a combination are query holders in turn.
      {"nested",
       Node("Query", {},
            {Condition({Combination(
                "AND", {yes, Node("Expression", {}, {Condition({Combination("OR", {no, yes})})})})})}),
       true, 3},
      {"other children ignored",
       Node("Query", {}, {Condition({Combination("AND", {yes, Node("Text", {{"Text", "falling"}})})})}), true,
       1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    gAsked.clear();
    EXPECT_EQ(NLogicCore::QueryAmbiguous(c.holder, NHandle(), NHandle()), c.expected);
    EXPECT_EQ(gAsked.size(), c.asked);
  }
  EXPECT_TRUE(NLogicCore::QueryConditionNode(Condition({yes}), NHandle(), NHandle()));
  // A condition without children is false, unlike a condition holding an empty AND combination,
  // which is true.
  EXPECT_FALSE(NLogicCore::QueryConditionNode(Node("Condition"), NHandle(), NHandle()));
}

}  // namespace

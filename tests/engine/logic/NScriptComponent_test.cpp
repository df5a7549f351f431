/*
 * These tests check which bodies of a script run, in what order and for which handles. An action
 * callback writes each "note" word to a global log together with its handles, and a query callback
 * gives fixed answers, so a test runs some script and compares the log with the expected words.
 * The log outlives a single run, so it is cleared between the phases of a test. One fixture makes
 * entities directly, the other builds them through the factory to tell fresh builds from restored
 * ones.
 */
#include "engine/logic/NScriptComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/entity/NEntityFactory.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NLogicServices.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/entity/FactoryTestSupport.h"
#include "tests/engine/logic/LogicTestSupport.h"

namespace {

using entity_test::Action;
using entity_test::Node;
using logic_test::LogicWorldTest;

// The handles are kept with the word so that a test can also check whom a body ran for.
struct ScriptNote {
  std::string word;
  NHandle self;
  NHandle other;
};
// Global because the callbacks are plain functions and have no object to write to.
std::vector<ScriptNote> gScriptNotes;

// Drops the handles, leaving the order of execution to compare.
std::vector<std::string> Words() {
  std::vector<std::string> words;
  for (const ScriptNote& note : gScriptNotes) words.push_back(note.word);
  return words;
}

// While this is null, "grow" is not handled and changes nothing.
NScriptComponent* gGrowing = nullptr;

// "note <word>" records the word with the handles it ran for; "grow" adds a
// function named Open to gGrowing's script while it runs.
bool TestActions(const NHashedString& name, const NUtilVector<NString>& tokens, NHandle self, NHandle other) {
  // The word is the second token, so a "note" without one is left unhandled instead of reading
  // past the end.
  if (name == NHashedString("note") && tokens.size() >= 2) {
    gScriptNotes.push_back(ScriptNote{tokens[1].text, self, other});
    return true;
  }
  if (name == NHashedString("grow") && gGrowing) {
    const NDefFileNode more =
        Node("Script", {}, {Node("Function", {{"Name", "Open"}}, {Action("note grown")})});
    // The node is a local, so the script has to keep its own copy for the added function to run
    // later. The final false marks the data as a definition; saved data would be ignored.
    gGrowing->ApplyDefinitionData(more, NUtilVector<NString>(), false);
    return true;
  }
  return false;
}

// Answers "yes" true and "no" false.
bool TestQueries(bool& answer, const NHashedString& name, const NUtilVector<NString>&, NHandle, NHandle) {
  // The return value says whether the query is known, and the answer travels separately: "no"
  // returns true with a false answer.
  if (name == NHashedString("yes") || name == NHashedString("no")) {
    answer = name == NHashedString("yes");
    return true;
  }
  return false;
}

// A null name leaves out the Name key altogether, which makes an unnamed function.
NDefFileNode Function(const char* name, std::initializer_list<NDefFileNode> body) {
  NDefFileNode node = name ? Node("Function", {{"Name", name}}) : Node("Function");
  for (const NDefFileNode& step : body) node.AddChild(step);
  return node;
}

class ScriptTest : public LogicWorldTest {
 protected:
  void SetUp() override {
    LogicWorldTest::SetUp();
    // Globals keep their contents from one test to the next, so they are reset here.
    gScriptNotes.clear();
    gGrowing = nullptr;
    NLogicApplicator::AddActionCallback(&TestActions);
    NLogicApplicator::AddQueryCallback(&TestQueries);
  }
};

// Names match as a whole and in any case: "open" runs both Open and OPEN, while "Ope" finds
// nothing. The empty name finds the function without a name.
TEST_F(ScriptTest, EveryFunctionOfTheNameRunsInScriptOrder) {
  NEntity* entity = Make({Node("Script", {},
                               {Function("Open", {Action("note a")}), Function("Close", {Action("note b")}),
                                Function("OPEN", {Action("note c"), Action("note d")}),
                                Function(nullptr, {Action("note unnamed")})})});
  NScriptComponent* script = entity->GetComponent<NScriptComponent>();
  ASSERT_NE(script, nullptr);
  // A live handle different from self, so that swapped arguments would be noticed.
  NEntity other;
  struct Case {
    const char* name;
    std::vector<std::string> words;
  };
  const Case kCases[] = {
      {"open", {"a", "c", "d"}}, {"Close", {"b"}}, {"", {"unnamed"}}, {"Missing", {}}, {"Ope", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    gScriptNotes.clear();
    script->RunFunction(NString(c.name), entity->GetHandle(), other.GetHandle());
    EXPECT_EQ(Words(), c.words);
    for (const ScriptNote& note : gScriptNotes) {
      EXPECT_EQ(note.self, entity->GetHandle());
      EXPECT_EQ(note.other, other.GetHandle());
    }
  }
}

TEST_F(ScriptTest, ABodyRunsActionsAtOnceOrDeferredAndQueriesWithTheirBranches) {
  // The answer is yes, so both True bodies run in order and the False body is skipped. The nested
  // query answers no and therefore runs its False body.
  NDefFileNode query =
      Node("Query", {{"Text", "yes"}},
           {Node("True", {}, {Action("note true1")}), Node("False", {}, {Action("note false")}),
            Node("True", {},
                 {Action("note true2"),
                  Node("Query", {{"Text", "no"}}, {Node("False", {}, {Action("note nestedfalse")})})})});
  // "no" fails but 3 is greater than 2, and with Or one true expression is enough.
  NDefFileNode combined =
      Node("Query", {},
           {Node("Condition", {},
                 {Node("Combination", {{"Logic", "Or"}},
                       {Node("Expression", {{"Text", "no"}}), Node("Expression", {{"Text", "3 gt 2"}})})}),
            Node("True", {}, {Action("note combined")})});
  // Of the three Defer values only "TRUE" defers; "yes" and "1" run at once. An action without
  // text and a node of an unknown kind are passed over without stopping the body.
  NEntity* entity =
      Make({Node("Script", {},
                 {Function("Go", {Node("Action", {{"Text", "note deferred"}, {"Defer", "TRUE"}}),
                                  Node("Action", {{"Text", "note yesdefer"}, {"Defer", "yes"}}),
                                  Node("Action", {{"Text", "note onedefer"}, {"Defer", "1"}}), Node("Action"),
                                  Node("Comment", {{"Text", "note skipped"}}), query, combined})})});
  entity->GetComponent<NScriptComponent>()->RunFunction(NString("go"), entity->GetHandle(), NHandle());
  EXPECT_EQ(Words(),
            (std::vector<std::string>{"yesdefer", "onedefer", "true1", "true2", "nestedfalse", "combined"}));
  // Cleared first, so the log then holds only what the queue ran.
  gScriptNotes.clear();
  NLogicCore::RunDeferredActions();
  EXPECT_EQ(Words(), std::vector<std::string>{"deferred"});
}

TEST_F(ScriptTest, OnLoadBodiesRunOnceEachWithTheComponentAsSelfAndNoOther) {
  // Two script nodes feed one component; each brings its own load body.
  NEntity* entity =
      Make({Node("Script", {{"Author", "first"}},
                 {Node("OnLoad", {}, {Action("note load1")}), Function("F", {Action("note f")})}),
            Node("Scripts", {{"Author", "second"}}, {Node("OnLoad", {}, {Action("note load2")})})});
  NScriptComponent* script = entity->GetComponent<NScriptComponent>();
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(Words(), (std::vector<std::string>{"load1", "load2"}));
  for (const ScriptNote& note : gScriptNotes) {
    // Self is the component's own handle here, not the entity's, because the load bodies run while
    // the definition is being applied.
    EXPECT_EQ(note.self, script->GetHandle());
    EXPECT_TRUE(note.other.IsNull());
  }
  // Keys are copied over, the later application winning.
  EXPECT_STREQ(script->ScriptNode.GetKeyValue(NHashedString("Author")).text, "second");
  // The two load bodies and F: children of later script nodes are appended, not replaced.
  EXPECT_EQ(script->ScriptNode.Children.size(), 3u);

  // Applying saved data adds nothing and runs nothing.
  gScriptNotes.clear();
  // The final true marks this as saved data, so a save cannot bring in script of its own.
  script->ApplyDefinitionData(Node("Script", {}, {Node("OnLoad", {}, {Action("note forged")})}),
                              NUtilVector<NString>(), true);
  EXPECT_TRUE(gScriptNotes.empty());
  EXPECT_EQ(script->ScriptNode.Children.size(), 3u);

  // LoadScript runs them all again on request.
  NEntity other;
  // Only the load bodies run again, not F, and this time with the handles passed in.
  script->LoadScript(entity->GetHandle(), other.GetHandle());
  EXPECT_EQ(Words(), (std::vector<std::string>{"load1", "load2"}));
  EXPECT_EQ(gScriptNotes[0].other, other.GetHandle());

  gScriptNotes.clear();
  // The node need not belong to the script or have a certain name; its children run as a body, and
  // null handles are accepted.
  script->RunFunctionNode(Node("Anything", {}, {Action("note node")}), NHandle(), NHandle());
  EXPECT_EQ(Words(), std::vector<std::string>{"node"});
  NDefFileNode saved;
  NUtilVector<NString> strings;
  // A script has no state to save, so the node stays empty.
  script->CollateSerialData(saved, strings);
  EXPECT_TRUE(saved.Children.empty() && saved.Keys.empty());
  EXPECT_EQ(script->GetSerialDataTag(), NHashedString("Script"));
}

TEST_F(ScriptTest, TheFunctionsToRunAreChosenBeforeTheFirstRuns) {
  NEntity* entity = Make({Node("Script", {}, {Function("Open", {Action("grow"), Action("note first")})})});
  gGrowing = entity->GetComponent<NScriptComponent>();
  // The script grows (and its storage moves) while the function runs.
  gGrowing->RunFunction(NString("Open"), NHandle(), NHandle());
  // The added function is also called Open, yet "grown" is missing: the matches were fixed before
  // "grow" ran.
  EXPECT_EQ(Words(), std::vector<std::string>{"first"});
  gScriptNotes.clear();
  // Switches "grow" off, so the second run does not add yet another Open.
  gGrowing = nullptr;
  entity->GetComponent<NScriptComponent>()->RunFunction(NString("Open"), NHandle(), NHandle());
  EXPECT_EQ(Words(), (std::vector<std::string>{"first", "grown"}));
}

// Built through the factory: fresh and restored builds.
class ScriptBuildTest : public entity_test::FactoryTest {
 protected:
  void SetUp() override {
    FactoryTest::SetUp();
    NLogicServices::Install();
    gScriptNotes.clear();
    // Added after Install, so it stands behind the engine's own action callback in the chain.
    NLogicApplicator::AddActionCallback(&TestActions);
  }
  void TearDown() override {
    // Empties the chains, which drops TestActions as well.
    NLogicServices::Release();
    FactoryTest::TearDown();
  }

 private:
  logic_test::ScopedLogicState chains_;
};

TEST_F(ScriptBuildTest, ARestoredEntityRunsItsLoadBodiesOnceAndTheFullyLoadedOnesItsSerialStateAsks) {
  // The definition fixes the GUID, so both builds are the same entity. WithSerial picks the kind
  // of build a body is for; a body without it runs in both.
  const NHashedString definition = Define(
      "Chest.ndd",
      {Node("GUID", {{"GUID", "C4E57"}}),
       Node("Data", {}, {Node("Datum", {{"Name", "Gold"}, {"Type", "Int"}, {"Value", "5"}})}),
       Node("Script", {},
            {Node("OnLoad", {}, {Action("note load")}), Node("OnFullyLoaded", {}, {Action("note always")}),
             Node("OnFullyLoaded", {{"WithSerial", "true"}}, {Action("note restored")}),
             Node("OnFullyLoaded", {{"WithSerial", "false"}}, {Action("note fresh")})})});
  NEntity parent;
  NEntity* chest = NEntityFactory::BuildEntity<NEntity>(definition, parent.GetHandle());
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(Words(), (std::vector<std::string>{"load", "always", "fresh"}));
  // Unlike the load bodies of a direct application, this body gets the entity as self, and the
  // parent passed to the build as other.
  EXPECT_EQ(gScriptNotes[1].self, chest->GetHandle());
  EXPECT_EQ(gScriptNotes[1].other, parent.GetHandle());

  gScriptNotes.clear();
  // Destroying saves the entity, which turns the next build into a restored one: "restored"
  // replaces "fresh", while "load" and "always" run as before.
  NEntityFactory::DestroyEntity(chest);
  NEntity* again = NEntityFactory::BuildEntity<NEntity>(definition, parent.GetHandle());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Words(), (std::vector<std::string>{"load", "always", "restored"}));
}

}  // namespace

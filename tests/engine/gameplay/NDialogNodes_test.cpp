// Dialog tree nodes as the walk meets them: queries replaced by their
// branch, actions run now or at the close, template calls expanded into
// independent copies, options offered with their default, and clones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gameplay/NDialogNodes.h"
#include "engine/logic/NDataComponent.h"
#include "tests/engine/gameplay/DialogTestSupport.h"

namespace {

using dialog_test::Conversation;
using dialog_test::Line;
using dialog_test::Option;
using dialog_test::Query;
using dialog_test::Ran;
using dialog_test::RanWords;
using dialog_test::Say;
using dialog_test::Str;
using dialog_test::With;
using gameplay_test::Event;
using gameplay_test::Node;
using logic_test::Datum;

using Lines = std::vector<std::string>;

// Every node of a tree, the root first.
std::vector<BaseNode*> AllNodes(BaseNode* root) {
  // The root goes into both lists: nodes is the result, pending the work still to do. Using a list
  // instead of recursion keeps deep trees off the call stack. After the root the order is not
  // reading order, because pending is taken from its back. Only Children are followed, so nodes
  // held in a query's unused branches are not seen.
  std::vector<BaseNode*> nodes{root}, pending{root};
  while (!pending.empty()) {
    BaseNode* node = pending.back();
    pending.pop_back();
    for (BaseNode* child : node->Children) {
      nodes.push_back(child);
      pending.push_back(child);
    }
  }
  return nodes;
}

// Each comparison adds 0 or 1. Applied to the running copy, it shows whether the walk has really
// removed the nodes it replaced.
int CountOfType(BaseNode* root, int type) {
  int n = 0;
  for (BaseNode* node : AllNodes(root)) n += node->GetType() == type;
  return n;
}

class DialogNodes : public dialog_test::DialogTest {};

}  // namespace

// Each conversation is read to its end, and then the running copy must hold no query or action.
// The empty branches matter most: removing a query without a replacement must not lose the walk's
// place, whether a sibling follows, the parent has to be resumed or the root runs out of children.
TEST_F(DialogNodes, AQueryIsReplacedByItsBranchAndAnEmptyBranchLeavesNoTrace) {
  struct Case {
    const char* name;
    NDefFileNode conversation;
    Lines lines;
    std::vector<std::string> actions;
  };
  const Case kCases[] = {
      {"false with an empty branch between two lines",
       Conversation({Line("A"), Query("no", {Line("T")}, {}), Line("B")}),
       {"A", "B"},
       {}},
      {"true splices its branch in at its place, in order",
       Conversation({Line("A"), Query("yes", {Line("T1"), Line("T2")}, {Line("F")}), Line("B")}),
       {"A", "T1", "T2", "B"},
       {}},
      {"before the first line",
       Conversation({Query("yes", {Line("T")}, {Line("F")}), Line("B")}),
       {"T", "B"},
       {}},
      // The query is the line's last child and leaves nothing: the walk goes
      // back to the line, finds no children left and goes on after it.
      {"last child of a line goes on with the parent",
       Conversation({With(Line("A"), {Say("x"), Query("yes", {}, {Line("F")})}), Line("B")}),
       {"A", "B"},
       {"x"}},
      {"last child of the root ends the conversation",
       Conversation({Line("A"), Query("no", {Line("T")}, {})}),
       {"A"},
       {}},
      {"nested queries",
       Conversation({Query("yes", {Query("no", {Line("TT")}, {Line("TF")})}, {Line("F")}), Line("B")}),
       {"TF", "B"},
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The log of run actions is shared between cases, so words left from the previous one would
    // spoil the comparison.
    Ran().clear();
    NDialogProviderComponent* provider = Speaker(c.conversation);
    EXPECT_EQ(ReadAll(provider), c.lines);
    EXPECT_EQ(RanWords(), c.actions);
    EXPECT_EQ(CountOfType(provider->Running, DialogNode_Query), 0);
    EXPECT_EQ(CountOfType(provider->Running, DialogNode_Action), 0);
  }
}

// Follows four actions through one conversation. "now" runs on the way to line A and "after" on
// the way to B, while "later" waits in the listener's list until the dialog closes. At the close
// the OnClosed action comes first and the deferred one second.
TEST_F(DialogNodes, AnActionRunsOnceForSpeakerAndListenerAndADeferredOneAtTheClose) {
  NDialogProviderComponent* provider =
      Speaker(Conversation({Say("now"), Say("later", true), Line("A"), Say("after"), Line("B"),
                            Event("OnClosed", {Node("Action", {{"Text", "say closed"}})})}));
  // Starting already walks to the first line, so actions placed before it have run when this
  // returns.
  provider->TryInitFromTemplate();
  ASSERT_EQ(RanWords(), (std::vector<std::string>{"now"}));
  EXPECT_EQ(Ran()[0].self, provider->GetHandle());
  EXPECT_EQ(Ran()[0].other, listener->GetHandle());
  // The deferred action is kept by the listener, not by the provider, which is why it needs a
  // partner able to hold it.
  EXPECT_EQ(listener->DeferredActions.size(), 1u);

  provider->AdvanceDialog(-1, false, false);
  EXPECT_EQ(Str(provider->Text), "B");
  EXPECT_EQ(RanWords(), (std::vector<std::string>{"now", "after"}));
  // Walking the same copy again finds the actions gone.
  EXPECT_FALSE(provider->AdvanceDialog(-1, false, false));
  EXPECT_EQ(Ran().size(), 2u);

  listener->SetProvider(provider);
  listener->CloseDialog();
  EXPECT_EQ(RanWords(), (std::vector<std::string>{"now", "after", "closed", "later"}));
  // Entry 3 is the deferred "later": it still gets the speaker as self and the listener as other,
  // although it ran from the listener's close.
  EXPECT_EQ(Ran()[3].self, provider->GetHandle());
  EXPECT_EQ(Ran()[3].other, listener->GetHandle());
  EXPECT_TRUE(listener->DeferredActions.empty());
}

// A deferred action is neither run at once nor kept when the partner cannot hold it. The walk must
// still go on to line A in all three cases.
TEST_F(DialogNodes, ADeferredActionWithoutAListeningPartnerIsDropped) {
  struct Case {
    const char* name;
    int partner;  // 0 none, 1 a component that is no listener, 2 one that is gone
  };
  const Case kCases[] = {{"no partner", 0}, {"a partner that is no listener", 1}, {"a partner gone", 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Ran().clear();
    NDialogProviderComponent* provider = Speaker(Conversation({Say("later", true), Line("A")}),
                                                 {Node("Data", {}, {Datum("Coins", "int", "1")})});
    if (c.partner == 0) provider->Partner = NHandle();
    // The speaker's own data component stands in as a live handle of the wrong type; the Data
    // element above exists to provide it.
    if (c.partner == 1) provider->Partner = provider->Owner->GetComponent<NDataComponent>()->GetHandle();
    if (c.partner == 2) Destroy(listener->Owner);
    provider->TryInitFromTemplate();
    EXPECT_EQ(Str(provider->Text), "A");
    EXPECT_TRUE(Ran().empty());
  }
}

// The first copy is read while Count is 1. The action between the calls raises it to 2, so the
// second copy says 2. Were the expression filled in inside the shared template, both copies would
// say 1.
TEST_F(DialogNodes, TwoCallsOfOneTemplateGiveIndependentCopiesAndTheTemplateStaysAsWritten) {
  NDialogProviderComponent* provider = Speaker(
      Conversation({With(Node("TempSrc", {{"Name", "Greet"}}), {Say("hi"), Line("Count is [Count]")}),
                    Node("TempDest", {{"Name", "Greet"}}), Node("Action", {{"Text", "add Self Count 1"}}),
                    Node("TempDest", {{"Name", "Greet"}})}),
      {Node("Data", {}, {Datum("Count", "int", "1")})});
  // Each copy fills in its own text when the walk reaches it.
  EXPECT_EQ(ReadAll(provider), (Lines{"Count is 1", "Count is 2"}));
  // The template's body runs once per call and not where it is declared, which would have logged a
  // third "hi". The add action changes a variable and logs no word.
  EXPECT_EQ(RanWords(), (std::vector<std::string>{"hi", "hi"}));
  EXPECT_EQ(CountOfType(provider->Running, DialogNode_TempDest), 0);
  // The template in the running copy, and the provider's template, are untouched.
  for (BaseNode* root : {provider->Running, provider->Template}) {
    BaseNode* source = root->Children[0];
    // The type and size are asserted first because the cast below is unchecked and indexes the
    // second child.
    ASSERT_EQ(source->GetType(), DialogNode_TempSrc);
    ASSERT_EQ(source->Children.size(), 2u);
    EXPECT_EQ(Str(static_cast<DialogNode*>(source->Children[1])->Text), "Count is [Count]");
  }
}

// The failed call is removed from the running copy like a successful one, so the two lines become
// neighbours and the walk passes from A to B.
TEST_F(DialogNodes, ACallToATemplateThatDoesNotExistLeavesNothingBehind) {
  NDialogProviderComponent* provider =
      Speaker(Conversation({Line("A"), Node("TempDest", {{"Name", "Missing"}}), Line("B")}));
  EXPECT_EQ(ReadAll(provider), (Lines{"A", "B"}));
  EXPECT_EQ(CountOfType(provider->Running, DialogNode_TempDest), 0);
  EXPECT_EQ(provider->Running->Children.size(), 2u);
}

// Each expansion brings in another call, so the step has no natural end; kMaxTemplateCalls bounds
// it. In the second case the line between the calls does not help, because a NoStop line does not
// halt the walk.
TEST_F(DialogNodes, ATemplateThatCallsItselfEndsTheStepInsteadOfGrowingForever) {
  struct Case {
    const char* name;
    NDefFileNode conversation;
  };
  const Case kCases[] = {
      {"nothing between the calls",
       Conversation({With(Node("TempSrc", {{"Name", "Loop"}}), {Node("TempDest", {{"Name", "Loop"}})}),
                     Node("TempDest", {{"Name", "Loop"}})})},
      {"a chain of joined lines",
       Conversation({With(Node("TempSrc", {{"Name", "Loop"}}),
                          {Line("x", {{"NoStop", "True"}}), Node("TempDest", {{"Name", "Loop"}})}),
                     Node("TempDest", {{"Name", "Loop"}})})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NDialogProviderComponent* provider = Speaker(c.conversation);
    provider->TryInitFromTemplate();
    // Reaching the limit ends the conversation instead of stopping on a partly expanded line.
    EXPECT_EQ(provider->Current, nullptr);
    // Each expansion adds one line; the walk may pass the lines a second
    // time when the last call leaves and it enters the root again.
    EXPECT_LE(provider->Text.length, 4 * NDialogProviderComponent::kMaxTemplateCalls);
  }
}

// Options are collected on the way to line Q, and a later default replaces an earlier one: with
// the first and third marked, the index ends at 2. With none marked it is 0, so the first option
// is selected.
TEST_F(DialogNodes, TheLastDefaultOptionOfferedIsPreselected) {
  struct Case {
    bool defaults[3];
    int expected;
  };
  const Case kCases[] = {{{false, false, false}, 0},
                         {{true, false, false}, 0},
                         {{false, true, false}, 1},
                         {{true, false, true}, 2},
                         {{false, true, true}, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.defaults[0] << c.defaults[1] << c.defaults[2]);
    NDialogProviderComponent* provider =
        Speaker(Conversation({Option("a", {}, c.defaults[0]), Option("b", {}, c.defaults[1]),
                              Option("c", {}, c.defaults[2]), Line("Q")}));
    provider->TryInitFromTemplate();
    ASSERT_EQ(provider->Options.size(), 3u);
    EXPECT_EQ(Str(provider->Options[2].Text), "c");
    EXPECT_EQ(provider->DefaultOption, c.expected);
  }
}

// A snapshot belongs to the moment an option was offered, so a clone starts without one while
// text, children and parent links are copied.
TEST_F(DialogNodes, ACloneOfARunningTreeCopiesOptionsWithoutTheirSnapshots) {
  NDialogProviderComponent* provider =
      Speaker(Conversation({Option("a", {Line("x"), Line("y")}), Option("b"), Line("Q")}),
              {Node("Data", {}, {Datum("Coins", "int", "3")})});
  provider->TryInitFromTemplate();
  OptionNode* offered = provider->Options[0].Node;
  ASSERT_EQ(offered->Snapshot.size(), 1u);

  // The argument becomes the parent of the copy, and null makes it a root. The copied root also
  // has no provider until one is set.
  BaseNode* copy = provider->Running->Clone(nullptr);
  EXPECT_EQ(copy->Parent, nullptr);
  EXPECT_EQ(static_cast<ProviderNode*>(copy)->Provider, nullptr);
  EXPECT_EQ(Str(static_cast<ProviderNode*>(copy)->Name), "Talk");
  ASSERT_EQ(copy->Children.size(), 3u);
  OptionNode* copied = static_cast<OptionNode*>(copy->Children[0]);
  EXPECT_NE(copied, offered);
  EXPECT_EQ(Str(copied->Text), "a");
  EXPECT_TRUE(copied->Snapshot.empty());
  ASSERT_EQ(copied->Children.size(), 2u);
  // Parent links must lead into the new tree; one still pointing at the original would dangle when
  // that is deleted.
  EXPECT_EQ(copied->Children[1]->Parent, copied);
  EXPECT_EQ(Str(static_cast<DialogNode*>(copied->Children[1])->Text), "y");
  // Clone hands its result to the caller, who has to delete it. Doing so must leave the original
  // option and its snapshot untouched.
  delete copy;
  // The original keeps its own.
  EXPECT_EQ(offered->Snapshot.size(), 1u);
}

// The inner node has no component of its own: its line reads the outer speaker's Coins, and its
// action receives the outer provider and its listener.
TEST_F(DialogNodes, ANestedConversationSpeaksWithTheOuterProvider) {
  NDialogProviderComponent* provider = Speaker(Conversation({With(Node("DialogProvider", {{"Name", "Inner"}}),
                                                                  {Say("inner"), Line("[Coins] coins")})}),
                                               {Node("Data", {}, {Datum("Coins", "int", "7")})});
  EXPECT_EQ(ReadAll(provider), (Lines{"7 coins"}));
  ASSERT_EQ(Ran().size(), 1u);
  EXPECT_EQ(Ran()[0].self, provider->GetHandle());
  EXPECT_EQ(Ran()[0].other, listener->GetHandle());
}

TEST(DialogNodeTree, VeryDeepTreesCloneAndDeleteWithoutRecursing) {
  // Far deeper than any stack holds one frame per level for.
  constexpr int kDepth = 100000;
  ProviderNode* root = new ProviderNode;
  BaseNode* tip = root;
  for (int i = 0; i < kDepth; ++i) {
    // Even steps make queries and odd ones lines, so the first child is a QueryNode and the casts
    // below hold. The cast here gives both arms of the conditional one common type.
    BaseNode* node = i % 2 ? static_cast<BaseNode*>(new DialogNode) : new QueryNode;
    node->Parent = tip;
    tip->Children.push(node);
    tip = node;
  }
  // The branch node is added without a parent, so the parent checked in the copy must have been
  // set by Clone.
  static_cast<QueryNode*>(root->Children[0])->TrueBranch.push(new DialogNode);
  BaseNode* copy = root->Clone(nullptr);
  EXPECT_EQ(static_cast<QueryNode*>(copy->Children[0])->TrueBranch.size(), 1u);
  EXPECT_EQ(static_cast<QueryNode*>(copy->Children[0])->TrueBranch[0]->Parent, copy->Children[0]);
  int depth = 0;
  // Counts the links along the first children, one for each node added under the root.
  for (BaseNode* node = copy; !node->Children.empty(); node = node->Children[0]) ++depth;
  EXPECT_EQ(depth, kDepth);
  // The original goes first and the copy after it; a node shared between the two would be deleted
  // twice.
  delete root;
  delete copy;
}

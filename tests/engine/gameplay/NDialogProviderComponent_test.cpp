// The dialog provider: templates from definitions and their merging, the
// line-by-line walk with joined "NoStop" chains, options and their choice,
// builders of "Callback" elements, and the states without a conversation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity/NInteractionInterface.h"
#include "engine/gameplay/NDialogConsumerComponent.h"
#include "engine/gameplay/NDialogProviderComponent.h"
#include "engine/logic/NDataComponent.h"
#include "tests/engine/gameplay/DialogTestSupport.h"

namespace {

using dialog_test::Conversation;
using dialog_test::Line;
using dialog_test::Option;
using dialog_test::Str;
using dialog_test::With;
using gameplay_test::H;
using gameplay_test::Node;
using logic_test::Datum;

using Lines = std::vector<std::string>;

// A line that counts how many of its kind live, so a leak or a double
// delete shows as a count.
class CountedLine : public DialogNode {
 public:
  // NoLoc keeps the text literal, so "one" is shown as written and is not looked up as a string
  // key.
  explicit CountedLine(const char* text) {
    Text = text;
    NoLoc = true;
    ++live;
  }
  ~CountedLine() override { --live; }
  // Static, since the builders hand out plain BaseNode pointers and the tests keep none to look
  // at.
  static int live;
};
int CountedLine::live = 0;

// What one call of BuildOne received. The element is reduced to its "Kind" value, copied as a
// string so the record does not depend on the definition's lifetime.
struct BuilderCall {
  NDialogProviderComponent* provider;
  NHandle partner;
  std::string element;
  BaseNode* parent;
};
// The list lives for the whole run, so a test has to clear it before counting calls.
std::vector<BuilderCall>& BuilderCalls() {
  static std::vector<BuilderCall> calls;
  return calls;
}
// The returned node passes to the provider, which either puts it into the tree or deletes it.
BaseNode* BuildOne(NDialogProviderComponent* p, NHandle partner, NDefFileNode const& e, BaseNode* parent) {
  BuilderCalls().push_back({p, partner, Str(e.GetKeyValue(H("Kind"))), parent});
  return new CountedLine("one");
}
// Records nothing, so with both builders registered BuilderCalls() still holds a single entry.
BaseNode* BuildTwo(NDialogProviderComponent*, NHandle, NDefFileNode const&, BaseNode*) {
  return new CountedLine("two");
}
BaseNode* BuildNothing(NDialogProviderComponent*, NHandle, NDefFileNode const&, BaseNode*) { return nullptr; }

class DialogProvider : public dialog_test::DialogTest {
 protected:
  // The base goes first because it takes down the entities whose trees may still hold counted
  // lines; checked earlier, the count would include them.
  void TearDown() override {
    DialogTest::TearDown();
    EXPECT_EQ(CountedLine::live, 0);
  }
};

}  // namespace

// NoBreak concerns the break after its own line: set on A alone it gives "AB\nC", on B alone
// "A\nBC". The whole chain is one step, so Current ends on C, the line that stopped it, and the
// next advance shows D.
TEST_F(DialogProvider, ANoStopChainIsJoinedIntoOneTextWithOrWithoutBreaks) {
  struct Case {
    bool firstNoBreak;
    bool secondNoBreak;
    const char* text;
  };
  const Case kCases[] = {
      {false, false, "A\nB\nC"}, {true, false, "AB\nC"}, {false, true, "A\nBC"}, {true, true, "ABC"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    NDialogProviderComponent* provider = Speaker(
        Conversation({Line("A", {{"NoStop", "True"}, {"NoBreak", c.firstNoBreak ? "True" : "False"}}),
                      Line("B", {{"NoStop", "True"}, {"NoBreak", c.secondNoBreak ? "True" : "False"}}),
                      Line("C"), Line("D")}));
    provider->TryInitFromTemplate();
    EXPECT_EQ(Str(provider->Text), c.text);
    ASSERT_NE(provider->Current, nullptr);
    EXPECT_EQ(Str(static_cast<DialogNode*>(provider->Current)->Text), "C");
    EXPECT_TRUE(provider->AdvanceDialog(-1, false, false));
    EXPECT_EQ(Str(provider->Text), "D");
  }
}

// A NoStop line needs a later line to stop on. Here the walk runs out after B, so the advance
// reports the end and Current is null, while the text and the dialog's name remain readable.
TEST_F(DialogProvider, ANoStopLineWithNothingAfterItEndsTheConversation) {
  NDialogProviderComponent* provider =
      Speaker(Conversation({Line("A"), Line("B", {{"NoStop", "True"}}), Line("", {{"NoStop", "True"}})}));
  provider->TryInitFromTemplate();
  EXPECT_EQ(Str(provider->Text), "A");
  EXPECT_FALSE(provider->AdvanceDialog(-1, false, false));
  EXPECT_EQ(provider->Current, nullptr);
  // The lines reached on the way stay; an empty one adds no break.
  EXPECT_EQ(Str(provider->Text), "B");
  EXPECT_EQ(Str(provider->DialogName), "Talk");
}

// Joining 20000 lines happens within a single step. Were each line to call the walk again, the
// stack would grow with the length of the chain.
TEST_F(DialogProvider, AChainOfManyJoinedLinesDoesNotExhaustTheStack) {
  constexpr int kLines = 20000;
  NDefFileNode conversation = Conversation({});
  for (int i = 0; i < kLines; ++i)
    conversation.AddChild(Line(i % 10 == 0 ? "x" : "y", {{"NoStop", i + 1 < kLines ? "True" : "False"}}));
  NDialogProviderComponent* provider = Speaker(conversation);
  provider->TryInitFromTemplate();
  ASSERT_NE(provider->Current, nullptr);
  // The last line is the one with NoStop off, so the walk halts there instead of running out.
  EXPECT_EQ(provider->Current, provider->Running->Children[kLines - 1]);
  // 20000 one-character lines with 19999 breaks between them make 39999 characters.
  EXPECT_EQ(provider->Text.length, 2 * kLines - 1);
  EXPECT_EQ(Str(provider->Text).substr(0, 8), "x\ny\ny\ny\n");
}

// A valid choice puts the option's children ahead of "after" and restores the speaker's variables.
// An index past the end removes the offered options without grafting or restoring anything. A
// negative index makes no choice and leaves the option nodes in the tree.
TEST_F(DialogProvider, OptionsAreOfferedWithTheNextLineAndTheChoiceGraftsItsContent) {
  struct Case {
    const char* name;
    int choice;
    Lines after;
    unsigned optionsLeft;
  };
  const Case kCases[] = {{"the second", 1, {"2a", "2b", "after"}, 0},
                         {"the first", 0, {"1a", "after"}, 0},
                         {"one past the end chooses nothing", 2, {"after"}, 0},
                         {"a negative choice keeps them", -1, {"after"}, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NDialogProviderComponent* provider =
        Speaker(Conversation({Line("hello"), Option("one", {Line("1a")}),
                              Option("two", {Line("2a"), With(Line("2b"), {})}), Line("Q"), Line("after")}),
                {Node("Data", {}, {Datum("Coins", "int", "3")})});
    NDataComponent* data = provider->Owner->GetComponent<NDataComponent>();
    provider->TryInitFromTemplate();
    // The walk has stopped at "hello" and has not reached the options yet; they are collected by
    // the next step.
    EXPECT_TRUE(provider->Options.empty());
    ASSERT_TRUE(provider->AdvanceDialog(-1, false, false));
    EXPECT_EQ(Str(provider->Text), "Q");
    ASSERT_EQ(provider->Options.size(), 2u);
    EXPECT_EQ(Str(provider->Options[0].Text), "one");
    EXPECT_EQ(Str(provider->Options[1].Text), "two");
    // The choice brings back the variables as they were when offered.
    data->SetValue(H("Coins"), GenericData::MakeInt(9));

    Lines shown;
    // The choice is passed once, with the first advance. The later ones pass -1, so they do not
    // choose again.
    for (bool more = provider->AdvanceDialog(c.choice, false, false); more;
         more = provider->AdvanceDialog(-1, false, false))
      shown.push_back(Str(provider->Text));
    EXPECT_EQ(shown, c.after);
    // Coins was 3 when the options were offered and was set to 9 afterwards. Choices 0 and 1 bring
    // back the 3; for 2 and -1 the 9 stays.
    EXPECT_EQ(data->Variables[H("Coins")].GetInt(), c.choice >= 0 && c.choice < 2 ? 3 : 9);
    unsigned options = 0;
    // Looks at the root's direct children, where the options were declared; grafted lines are of
    // another type and do not count.
    for (BaseNode* child : provider->Running->Children) options += child->GetType() == DialogNode_Option;
    EXPECT_EQ(options, c.optionsLeft);
  }
}

TEST_F(DialogProvider, AnOptionTheWalkPassesTwiceLeavesTheTreeOnce) {
  // The query leaves a group's last place, so the walk enters the group
  // again from its first child and offers the option a second time.
  NDialogProviderComponent* provider =
      Speaker(Conversation({With(Node("DialogProvider", {{"Name", "Group"}}),
                                 {Option("o", {Line("X")}), dialog_test::Query("no", {}, {})}),
                            Line("Q")}));
  provider->TryInitFromTemplate();
  ASSERT_EQ(Str(provider->Text), "Q");
  ASSERT_EQ(provider->Options.size(), 2u);
  // Both entries point at one node. Removing the node per entry instead of per node would
  // therefore take it out, or delete it, twice.
  EXPECT_EQ(provider->Options[0].Node, provider->Options[1].Node);
  EXPECT_TRUE(provider->AdvanceDialog(1, false, false));
  EXPECT_EQ(Str(provider->Text), "X");
  // The group ends up empty: the option is gone, and its line X was not put back inside the group.
  EXPECT_TRUE(provider->Running->Children[0]->Children.empty());
}

// Options are shown together with a line, so with none after them there is nothing to offer them
// on. The line inside "x" does not count, since it can be reached only by choosing. With Current
// null, closing is allowed.
TEST_F(DialogProvider, OptionsWithNoLineAfterThemEndTheConversationUnshown) {
  NDialogProviderComponent* provider =
      Speaker(Conversation({Line("A"), Option("x", {Line("X")}), Option("y")}));
  provider->TryInitFromTemplate();
  EXPECT_FALSE(provider->AdvanceDialog(-1, false, false));
  EXPECT_EQ(provider->Current, nullptr);
  EXPECT_TRUE(provider->CanCloseDialog());
}

// A second definition adds its lines after the existing ones in the same template, so "A" is still
// read before "B". The name changes just when the new definition gives one.
TEST_F(DialogProvider, ALaterDefinitionMergesIntoTheTemplateAndMayRenameIt) {
  struct Case {
    const char* name;
    NDefFileNode second;
    const char* dialogName;
  };
  const Case kCases[] = {{"renamed", Conversation({Line("B")}, "Second"), "Second"},
                         {"unnamed", With(Node("DialogProvider"), {Line("B")}), "First"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NDialogProviderComponent* provider = Speaker(Conversation({Line("A")}, "First"));
    BaseNode* kept = provider->Template;
    provider->ApplyDefinitionData(c.second, NUtilVector<NString>(), false);
    // The root has to stay the same object: it is extended, not rebuilt.
    EXPECT_EQ(provider->Template, kept);
    EXPECT_EQ(ReadAll(provider), (Lines{"A", "B"}));
    EXPECT_EQ(Str(provider->DialogName), c.dialogName);
  }
}

// Clearing in the middle of a conversation also drops the running copy and the current line, which
// would otherwise outlive their source. The next definition then starts a new template, with
// nothing of A or B left in it.
TEST_F(DialogProvider, AClearedTemplateTakesANewConversationFromItsFirstLine) {
  NDialogProviderComponent* provider = Speaker(Conversation({Line("A"), Line("B")}));
  provider->TryInitFromTemplate();
  ASSERT_EQ(Str(provider->Text), "A");
  provider->ClearTemplate();
  EXPECT_EQ(provider->Template, nullptr);
  EXPECT_EQ(provider->Running, nullptr);
  EXPECT_EQ(provider->Current, nullptr);
  provider->ApplyDefinitionData(Conversation({Line("X"), Line("Y")}, "Status"), NUtilVector<NString>(),
                                false);
  EXPECT_EQ(ReadAll(provider), (Lines{"X", "Y"}));
  EXPECT_EQ(Str(provider->DialogName), "Status");
}

// Starting and advancing must cope with a missing template, whether none was ever given or it was
// taken away. Advancing is tried both before and after the start, as either order can occur.
TEST_F(DialogProvider, WithoutAConversationStartingAndAdvancingDoNothing) {
  struct Case {
    const char* name;
    bool defineThenClear;
  };
  for (const Case& c : {Case{"never defined", false}, Case{"cleared", true}}) {
    SCOPED_TRACE(c.name);
    // The component is added by hand so that it has seen no definition at all.
    NDialogProviderComponent* provider =
        Make({Node("DialogConsumer")})->AddComponent<NDialogProviderComponent>();
    if (c.defineThenClear) {
      provider->ApplyDefinitionData(Conversation({Line("A")}), NUtilVector<NString>(), false);
      provider->ClearTemplate();
    }
    EXPECT_FALSE(provider->AdvanceDialog(0, true, false));
    provider->TryInitFromTemplate();
    EXPECT_EQ(provider->Running, nullptr);
    EXPECT_FALSE(provider->AdvanceDialog(-1, false, false));
    EXPECT_EQ(provider->Current, nullptr);
    EXPECT_TRUE(provider->CanCloseDialog());
    EXPECT_EQ(Str(provider->Text), "");
  }
}

// Builders run while the definition is applied, in the order they were registered. Each result
// replaces the one before, and a null result replaces it too: BuildOne followed by BuildNothing
// leaves just "end".
TEST_F(DialogProvider, ACallbackKeepsTheLastBuildersNodeAndDeletesTheOthers) {
  struct Case {
    const char* name;
    std::vector<NDialogProviderComponent::Builder::UFuncType> builders;
    Lines lines;
  };
  const Case kCases[] = {{"one builder", {&BuildOne}, {"one", "end"}},
                         {"the last of two", {&BuildOne, &BuildTwo}, {"two", "end"}},
                         {"a last one that builds nothing", {&BuildOne, &BuildNothing}, {"end"}},
                         {"none registered", {}, {"end"}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BuilderCalls().clear();
    NEntity* owner = Make({Node("DialogProvider")});
    NDialogProviderComponent* provider = owner->GetComponent<NDialogProviderComponent>();
    // The bare element above has already been applied. Clearing makes the conversation below start
    // a new template, by which time the builders are registered.
    provider->ClearTemplate();
    for (auto builder : c.builders) provider->Builders[H("Equipment")].add(builder);
    provider->ApplyDefinitionData(
        Conversation({Node("Callback", {{"Name", "Equipment"}, {"Kind", "status"}}), Line("end")}),
        NUtilVector<NString>(), false);
    // Checked before reading, so just the template is involved. Two expected lines mean that one
    // built node was kept; otherwise any built node must already be deleted.
    EXPECT_EQ(CountedLine::live, c.lines.size() == 2 ? 1 : 0);
    EXPECT_EQ(ReadAll(provider), c.lines);
    if (!c.builders.empty()) {
      ASSERT_EQ(BuilderCalls().size(), 1u);
      EXPECT_EQ(BuilderCalls()[0].provider, provider);
      EXPECT_EQ(BuilderCalls()[0].element, "status");
      // The builder was given the template's root as parent, the node under which its element
      // stands.
      EXPECT_EQ(BuilderCalls()[0].parent, provider->Template);
    }
    provider->ClearTemplate();
    EXPECT_EQ(CountedLine::live, 0);
  }
}

TEST_F(DialogProvider, OnlyAnUnclosableLineKeepsTheConversationOpen) {
  // Flags read "True" in any letter case; any other value is false.
  NDialogProviderComponent* provider =
      Speaker(Conversation({Line("A", {{"NoClose", "True"}}), Line("B", {{"NoClose", "true"}}),
                            Line("C", {{"NoClose", "yes"}}), Line("D")}));
  std::vector<bool> closable;
  provider->TryInitFromTemplate();
  // Closability is read before each advance, so it belongs to the line on show. The guard ends the
  // loop should the walk never finish.
  for (int guard = 0; provider->Current && guard < 10; ++guard) {
    closable.push_back(provider->CanCloseDialog());
    provider->AdvanceDialog(-1, false, false);
  }
  EXPECT_EQ(closable, (std::vector<bool>{false, false, true, true}));
}

TEST_F(DialogProvider, LinesAreLocalisedUnlessLiteralAndTheirEscapesResolved) {
  class LocGame : public gameplay_test::TestGame {
   public:
    NString ResolveLocSource(const char* source, NHashedString section, NHashedString key) override {
      // Spells out source, section and key, so the expected text shows which of them reached the
      // lookup.
      return NString(source) + "/" + section.getString() + "/" + key.getString();
    }
  } locGame;
  // The bare "Dialog" and "Option" nodes go through the string lookup, while the text given to
  // Line() is shown literally. The doubled backslash puts a backslash and an "n" into the text,
  // which must come out as a real line break.
  NDialogProviderComponent* provider = Speaker(Conversation(
      {Node("Dialog", {{"Text", "Hello"}, {"Section", "Greetings"}}), Line("one\\ntwo"),
       Node("Option", {{"Text", "Agree"}, {"Section", "Answers"}}), Line("<img>Icons:Heart<img>")}));
  provider->TryInitFromTemplate();
  EXPECT_EQ(Str(provider->Text), "Strings/Greetings/Hello");
  provider->AdvanceDialog(-1, false, false);
  EXPECT_EQ(Str(provider->Text), "one\ntwo");
  provider->AdvanceDialog(-1, false, false);
  EXPECT_EQ(Str(provider->Text), Str(NString::ResolveMarkup("<img>Icons:Heart<img>")));
  // The option stands before the image line and is offered with it, localised through its own
  // section.
  ASSERT_EQ(provider->Options.size(), 1u);
  EXPECT_EQ(Str(provider->Options[0].Text), "Strings/Answers/Agree");
}

namespace {

// The handler is a plain function with no room for context, so it notes the owners here. The test
// empties the list before use.
std::vector<NEntity*> gClosed;
void NoteClosed(NEntity* owner) { gClosed.push_back(owner); }

// Drives a whole dialog through the interface alone and looks at the components just to check the
// effect. The three entities cover both components, a listener alone and neither.
TEST_F(DialogProvider, TheInteractionSeamOpensAnEntitysOwnDialogAndWalksItToItsEnd) {
  NInteractionInterface* seam = NInteractionInterface::Instance;
  ASSERT_NE(seam, nullptr);
  NEntity* self = Make({Conversation({Line("old")}), Node("DialogConsumer")});
  NEntity* listenerOnly = Make({Node("DialogConsumer")});
  NEntity* neither = Make({});
  NDialogProviderComponent* provider = self->GetComponent<NDialogProviderComponent>();
  NDialogConsumerComponent* own = self->GetComponent<NDialogConsumerComponent>();

  EXPECT_TRUE(seam->CanHoldOwnDialog(self));
  EXPECT_FALSE(seam->CanHoldOwnDialog(listenerOnly));
  NEntity* owner = self;
  // Preset to the opposite of what is expected, so a call that forgets to write it is noticed.
  bool showing = true;
  EXPECT_FALSE(seam->GetDialogState(neither, owner, showing)) << "no consumer";
  EXPECT_EQ(owner, self) << "left alone";
  // A consumer without a conversation is still a valid question: the call succeeds, with a null
  // owner and nothing showing.
  ASSERT_TRUE(seam->GetDialogState(listenerOnly, owner, showing));
  EXPECT_EQ(owner, nullptr);
  EXPECT_FALSE(showing);

  gClosed.clear();
  seam->SetDialogClosedHandler(self, &NoteClosed);
  seam->SetDialogClosedHandler(self, &NoteClosed);  // replaces, never adds

  // A status screen: the file's conversation replaces the old one, typed at
  // once in a narrow box.
  const NDefFileNode screen = Conversation({Line("first"), Line("second")}, "Screen");
  seam->OpenOwnDialog(self, screen, true);
  EXPECT_EQ(provider->TextSpeed, 100000.0f);
  EXPECT_EQ(provider->Width, 15);
  // The entity talks to itself: its own consumer is the provider's partner.
  EXPECT_EQ(provider->Partner, own->GetHandle());
  ASSERT_TRUE(seam->GetDialogState(self, owner, showing));
  EXPECT_EQ(owner, self);
  EXPECT_TRUE(showing);
  EXPECT_EQ(Str(own->Text), "first");
  EXPECT_TRUE(seam->CanCloseDialog(self));

  // Each advance completes the page or moves on, until the end closes it.
  std::vector<std::string> pages;
  // An advance may just complete the page being typed, so the same text can be recorded twice; for
  // that reason only the last page is compared. The loop ends when AdvanceDialog reports that the
  // dialog has closed.
  for (int guard = 0; guard < 10 && seam->AdvanceDialog(self); ++guard) pages.push_back(Str(own->Text));
  EXPECT_EQ(pages.back(), "second");
  ASSERT_TRUE(seam->GetDialogState(self, owner, showing));
  EXPECT_FALSE(showing);
  // One entry, although the handler was set twice, shows that setting it replaces the earlier one.
  EXPECT_EQ(gClosed, std::vector<NEntity*>{self});

  // Any other screen puts the provider's layout back to its defaults; a
  // close ends it at once.
  seam->OpenOwnDialog(self, screen, false);
  EXPECT_EQ(provider->TextSpeed, -1.0f);
  EXPECT_EQ(provider->Width, -1);
  ASSERT_TRUE(seam->GetDialogState(self, owner, showing));
  EXPECT_TRUE(showing);
  seam->CloseDialog(self);
  ASSERT_TRUE(seam->GetDialogState(self, owner, showing));
  EXPECT_FALSE(showing);
  // The handler stays set across the second opening, and an explicit close reports to it just as
  // reaching the end did.
  EXPECT_EQ(gClosed.size(), 2u);

  // Without both components nothing opens.
  seam->OpenOwnDialog(listenerOnly, screen, true);
  ASSERT_TRUE(seam->GetDialogState(listenerOnly, owner, showing));
  EXPECT_FALSE(showing);
}

}  // namespace

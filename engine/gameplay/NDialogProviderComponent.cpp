/*
 * Turns a "DialogProvider" definition into a template tree of nodes, then runs a conversation by
 * walking a deep copy of it from line to line. ApplyDefinitionData fills Template through
 * BuildTree_Rec; TryInitFromTemplate clones it into Running and makes the first advance. Each
 * AdvanceDialog settles the options of the current line, lets Walk find the next one and builds
 * Text from LineText. Current and the Node pointers in Options refer to nodes inside Running, so
 * code that deletes Running must reset them too.
 */
#include "engine/gameplay/NDialogProviderComponent.h"

#include <cstring>
#include <string>

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"
#include "engine/entity/NEntity.h"
#include "engine/gameplay/NDialogMarkup.h"
#include "engine/input/NControlConfig.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NLogicCore.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NLocProxyComponent.h"

namespace {

NBaseGame* Game() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

// The value is compared by hash with "True"; another word such as "1" or "Yes" reads as false.
bool Flag(const NDefFileNode& element, const NHashedString& key) {
  static const NHashedString trueText("True");
  return element.GetKeyValue(key).GetHashed() == trueText;
}

// The position of node among parent's children: the hint when it holds,
// else the first match; -1 when node is not there.
int IndexIn(BaseNode* parent, BaseNode* node, unsigned hint) {
  if (hint < parent->Children.size() && parent->Children[hint] == node) return int(hint);
  return parent->Children.find(node);
}

// What the markup passes ask of the world, answered for one provider.
class ProviderSource : public NDialogVariableSource {
 public:
  explicit ProviderSource(NDialogProviderComponent* provider) : provider_(provider) {}

  bool CanEvaluate() override { return static_cast<NRTTIBase*>(provider_->Partner) != nullptr; }
  void Evaluate(const NString& name, GenericData& out) override {
    NLogicCore::GetDataFromLiteralOrVariable(provider_->GetHandle(), provider_->Partner, name, out);
  }
  NString Localised(const NString& name) override {
    const NHashedString key = name.GetHashed();
    // Without a proxy the key is looked up in the unnamed section.
    NHashedString section;
    if (NLocProxyComponent* proxy = Resolve<NLocProxyComponent>(provider_))
      section = proxy->KeyToSection[key];
    NBaseGame* game = Game();
    return game ? game->ResolveLocSource("Strings", section, key) : NString();
  }
  NString TimePattern(const NHashedString& key) override {
    static const NHashedString file("General"), section("DialogHints");
    return NLocMgr::GetInstance()->GetString(file, section, key);
  }
  NString ControlString(bool& isPad, const NHashedString& group, const NHashedString& control) override {
    NControlConfig* controls = NControlConfig::Instance;
    return controls ? controls->GetStringForControl(isPad, group, control) : NString();
  }

 private:
  NDialogProviderComponent* provider_;
};

}  // namespace

NDialogProviderComponent::NDialogProviderComponent() = default;

NDialogProviderComponent::~NDialogProviderComponent() {
  delete Template;
  delete Running;
}

void NDialogProviderComponent::ApplyDefinitionData(NDefFileNode const& node,
                                                   NUtilVector<NString> const& strings, bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString providerTag("DialogProvider"), nameKey("Name");
  if (node.Name != providerTag) return;
  if (!Template) {
    Template = BuildTree_Rec(node, nullptr);
    return;
  }
  if (node.Keys.exists(nameKey) && Template->GetType() == DialogNode_Provider)
    static_cast<ProviderNode*>(Template)->Name = node.GetKeyValue(nameKey);
  // New children get the existing root as parent and are appended in order. A conversation already
  // running walks its own copy and sees them only after the next TryInitFromTemplate.
  for (const NDefFileNode& child : node.Children)
    if (BaseNode* made = BuildTree_Rec(child, Template)) Template->Children.push(made);
}

NHashedString NDialogProviderComponent::GetSerialDataTag() {
  static const NHashedString tag("DialogProvider");
  return tag;
}

void NDialogProviderComponent::CollateSerialData(NDefFileNode& /*section*/,
                                                 NUtilVector<NString>& /*strings*/) {}

// Picks the node class by the element's tag, fills it from the keys, then recurses into the child
// elements. A node made here knows its parent, but the caller still has to put it into the
// parent's list.
BaseNode* NDialogProviderComponent::BuildTree_Rec(NDefFileNode const& element, BaseNode* parent) {
  static const NHashedString providerTag("DialogProvider"), dialogTag("Dialog"), optionTag("Option"),
      actionTag("Action"), queryTag("Query"), tempSrcTag("TempSrc"), tempDestTag("TempDest"),
      callbackTag("Callback"), trueTag("True"), falseTag("False");
  static const NHashedString nameKey("Name"), textKey("Text"), sectionKey("Section"), fileKey("File"),
      noCloseKey("NoClose"), noStopKey("NoStop"), noBreakKey("NoBreak"), noLocKey("NoLoc"),
      defaultKey("Default"), deferKey("Defer");

  BaseNode* made = nullptr;
  // Cleared for actions and template calls, whose child elements are ignored, and for queries,
  // whose children go into the two branches instead.
  bool buildChildren = true;
  const NHashedString& tag = element.Name;
  if (tag == providerTag) {
    ProviderNode* node = new ProviderNode;
    node->Name = element.GetKeyValue(nameKey);
    made = node;
  } else if (tag == dialogTag) {
    DialogNode* node = new DialogNode;
    node->Text = element.GetKeyValue(textKey);
    node->Section = element.GetKeyValue(sectionKey);
    node->File = element.GetKeyValue(fileKey);
    node->NoClose = Flag(element, noCloseKey);
    node->NoStop = Flag(element, noStopKey);
    node->NoBreak = Flag(element, noBreakKey);
    node->NoLoc = Flag(element, noLocKey);
    made = node;
  } else if (tag == optionTag) {
    OptionNode* node = new OptionNode;
    node->Text = element.GetKeyValue(textKey);
    node->Section = element.GetKeyValue(sectionKey);
    node->File = element.GetKeyValue(fileKey);
    node->Default = Flag(element, defaultKey);
    node->NoLoc = Flag(element, noLocKey);
    made = node;
  } else if (tag == actionTag) {
    ActionNode* node = new ActionNode;
    node->Text = element.GetKeyValue(textKey);
    node->Defer = Flag(element, deferKey);
    made = node;
    buildChildren = false;
  } else if (tag == queryTag) {
    QueryNode* node = new QueryNode;
    // Set before the branches are built, since a Callback inside a branch hands this node to game
    // code while it is still unfinished.
    node->Parent = parent;
    node->Condition = element;
    for (const NDefFileNode& branch : element.Children) {
      const bool isTrue = branch.Name == trueTag;
      if (!isTrue && branch.Name != falseTag) continue;
      for (const NDefFileNode& child : branch.Children)
        if (BaseNode* built = BuildTree_Rec(child, node))
          (isTrue ? node->TrueBranch : node->FalseBranch).push(built);
    }
    made = node;
    buildChildren = false;
  } else if (tag == tempSrcTag) {
    TempSrcNode* node = new TempSrcNode;
    node->Name = element.GetKeyValue(nameKey);
    // A template's name has its expressions replaced once, at build time; the name of a template
    // call is stored as written.
    ParseVariables(node->Name);
    made = node;
  } else if (tag == tempDestTag) {
    TempDestNode* node = new TempDestNode;
    node->Name = element.GetKeyValue(nameKey);
    made = node;
    buildChildren = false;
  } else if (tag == callbackTag) {
    if (!element.Keys.exists(nameKey)) return nullptr;
    const Builder& builders = Builders[element.GetKeyValue(nameKey).GetHashed()];
    BaseNode* last = nullptr;
    // The count is read on every turn: a builder may register another.
    for (unsigned i = 0; i < builders.functions.size(); ++i) {
      Builder::UFuncType function = builders.functions[i];
      if (!function) continue;
      BaseNode* result = function(this, Partner, element, parent);
      // Only the last builder's node is kept; one that its builder already
      // hung into the tree belongs to the tree.
      if (last && last != result && !(parent && parent->Children.find(last) >= 0)) delete last;
      // With builders returning A, null and C, A is deleted on the second turn and C is returned.
      // With A and then null, A is deleted and the result is null.
      last = result;
    }
    return last;
  } else {
    return nullptr;
  }

  made->Parent = parent;
  if (buildChildren)
    for (const NDefFileNode& child : element.Children)
      if (BaseNode* built = BuildTree_Rec(child, made)) made->Children.push(built);
  return made;
}

void NDialogProviderComponent::TryInitFromTemplate() {
  if (!Template) return;
  // Current and Options point into the old copy, so both are reset along with it before the new
  // copy is walked.
  delete Running;
  Running = nullptr;
  Current = nullptr;
  Options.clear();
  DefaultOption = 0;
  Running = Template->Clone(nullptr);
  if (Running->GetType() == DialogNode_Provider) static_cast<ProviderNode*>(Running)->Provider = this;
  AdvanceDialog(-1, false, false);
}

void NDialogProviderComponent::ClearTemplate() {
  delete Template;
  delete Running;
  Template = nullptr;
  Running = nullptr;
  Current = nullptr;
  // The offered options pointed into the running copy.
  Options.clear();
  DefaultOption = 0;
}

bool NDialogProviderComponent::CanCloseDialog() {
  if (!Current) return true;
  return Current->GetType() != DialogNode_Dialog || !static_cast<DialogNode*>(Current)->NoClose;
}

// choice must not be negative; AdvanceDialog calls this only for zero or more and with Current
// set. An index past the end, say 5 with three options, chooses nothing, yet all three still leave
// the tree and are deleted.
void NDialogProviderComponent::DealWithOptions(int choice) {
  OptionNode* chosen = choice < int(Options.size()) ? Options[unsigned(choice)].Node : nullptr;
  NDataComponent* data = Owner ? Owner->GetComponent<NDataComponent>() : nullptr;
  for (unsigned i = 0; i < Options.size(); ++i) {
    OptionNode* node = Options[i].Node;
    if (!node) continue;
    // An option the walk passed twice is listed twice; it leaves once.
    for (unsigned j = i; j < Options.size(); ++j)
      if (Options[j].Node == node) Options[j].Node = nullptr;
    node->TakeOutOfParent();
    if (node == chosen) {
      if (data) data->Variables = node->Snapshot;
      for (BaseNode* child : node->Children) {
        if (!child) continue;
        child->Parent = Current;
        Current->Children.push(child);
      }
      // The children now belong to Current; if the list were not emptied, deleting the option
      // would delete them too.
      node->Children.free();
    }
    delete node;
  }
}

// Requires Current to be a DialogNode, as the cast is unchecked; AdvanceDialog calls it just after
// the walk has stopped on one. Localisation comes first, so expressions inside the translated
// string are replaced, and escapes and markup come last, which covers substituted values too.
// Without a game, a line with neither NoLoc nor a File starts from an empty text.
NString NDialogProviderComponent::LineText() {
  DialogNode* line = static_cast<DialogNode*>(Current);
  NString text;
  if (line->NoLoc) {
    text = line->Text;
  } else if (line->File.length > 0) {
    text = NLocMgr::GetInstance()->GetString(line->File.GetHashed(), line->Section.GetHashed(),
                                             line->Text.GetHashed());
  } else if (NBaseGame* game = Game()) {
    text = game->ResolveLocSource("Strings", line->Section.GetHashed(), line->Text.GetHashed());
  }
  ParseVariables(text);
  static const NString escapedBreak("\\n"), imageTag("<img>");
  const auto holds = [&text](char c) {
    return text.length > 0 && std::memchr(text.text, c, size_t(text.length)) != nullptr;
  };
  if (holds('\\') && text.Find(escapedBreak) >= 0) text = NString::ResolveEscapeChars(text);
  if (holds('<') && text.Find(imageTag) >= 0) text = NString::ResolveMarkup(text);
  return text;
}

// Each turn of the loop walks to one line. Called without append, a "NoStop" line "A" followed by
// "B" gives "A", a line break and "B"; if the first line also has NoBreak, the result is "AB".
// After the first turn choice is -1, so options are dealt with at most once per call.
bool NDialogProviderComponent::AdvanceDialog(int choice, bool append, bool noBreak) {
  if (!Running) {
    // No conversation was started: nothing to walk.
    Current = nullptr;
    return false;
  }
  TemplateCallsLeft = kMaxTemplateCalls;
  // A chain of "NoStop" lines is joined here in one buffer, instead of one
  // call (and one copy of the whole text) per line.
  std::string text;
  if (append && Text.length > 0) text.assign(Text.text, size_t(Text.length));
  bool result = true;
  bool reachedLine = false;
  for (;;) {
    BaseNode* node = Current ? Current : Running;
    if (Current && choice >= 0) DealWithOptions(choice);
    // Emptied before each leg of the walk, but after DealWithOptions has used the entries, so a
    // chain of lines keeps no options from an earlier leg.
    Options.clear();
    DefaultOption = 0;
    if (!RecurseDown(node)) {
      Current = nullptr;
      result = false;
      break;
    }
    Current = node;
    CurrentIndex = WalkIndex;
    reachedLine = true;
    const NString line = LineText();
    if (!append) {
      text.assign(line.text, size_t(line.length));
    } else if (line.length > 0) {
      if (!noBreak) text += '\n';
      text.append(line.text, size_t(line.length));
    }
    DialogNode* reached = static_cast<DialogNode*>(Current);
    if (!reached->NoStop) break;
    choice = -1;
    append = true;
    noBreak = reached->NoBreak;
  }
  // The name as of the last line reached; the root keeps it for the whole
  // call, so it is copied once.
  if (reachedLine && Running->GetType() == DialogNode_Provider)
    DialogName = static_cast<ProviderNode*>(Running)->Name;
  // If no line was reached, Text keeps its old value. If a "NoStop" chain runs out after at least
  // one line, the lines joined so far are stored although the result is false.
  if (reachedLine) Text = NString(text.data(), int(text.size()));
  return result;
}

// node must not be null, and must not be a reference to Current itself: Walk changes node as it
// goes and compares it with Current to tell the old line from the next, so with one variable for
// both it would never stop at a line.
bool NDialogProviderComponent::RecurseDown(BaseNode*& node) {
  const unsigned hint = node == Current ? CurrentIndex : kUnknownIndex;
  return Walk(node, true, nullptr, hint);
}

bool NDialogProviderComponent::RecurseUp(BaseNode*& node, BaseNode* parent) {
  return Walk(node, false, parent, kUnknownIndex);
}

// Alternates between two phases until a line is found or the climb passes the root. Going down, a
// node is rewritten until it stays, then its first enterable child is taken; going up, the next
// enterable sibling is sought at each level. hint only saves a search, because IndexIn checks it
// first, so kUnknownIndex may be passed at any time.
bool NDialogProviderComponent::Walk(BaseNode*& node, bool down, BaseNode* parent, unsigned hint) {
  for (;;) {
    if (down) {
      // Let the node rewrite itself until one stays.
      for (;;) {
        BaseNode* before = node;
        // Read before OnTraversed, since the node may take itself out of the tree there and be
        // deleted right after.
        BaseNode* beforeParent = node->Parent;
        bool deleteMe = false;
        BaseNode* next = before->OnTraversed(deleteMe);
        if (deleteMe) delete before;
        if (!deleteMe && next == before) break;
        if (!next) {
          node = nullptr;
          return false;
        }
        // A node that left hands on its former next sibling, now at its own
        // place, or its parent.
        if (next == beforeParent) hint = kUnknownIndex;
        node = next;
      }
      // Current is passed through instead of stopped at, so an advance goes on into the content
      // below the line just shown.
      if (node->GetType() == DialogNode_Dialog && node != Current) {
        WalkIndex = hint;
        return true;
      }
      bool entered = false;
      if (node->TraverseChildren()) {
        for (unsigned j = 0; j < node->Children.size(); ++j) {
          BaseNode* child = node->Children[j];
          if (child && child->Traverse()) {
            node = child;
            hint = j;
            entered = true;
            break;
          }
        }
      }
      if (entered) continue;
      parent = node->Parent;
    }
    // Up: the next enterable sibling, else the parent's.
    down = false;
    while (parent) {
      // A node at position 2 gives a start of 3. One that is not in the list gives -1 from
      // IndexIn, so the scan starts at 0.
      const unsigned from = unsigned(IndexIn(parent, node, hint) + 1);
      if (parent->TraverseChildren()) {
        for (unsigned j = from; j < parent->Children.size(); ++j) {
          BaseNode* child = parent->Children[j];
          if (child && child->Traverse()) {
            node = child;
            hint = j;
            down = true;
            break;
          }
        }
      }
      if (down) break;
      node = parent;
      hint = kUnknownIndex;
      parent = parent->Parent;
    }
    if (!down) {
      node = nullptr;
      return false;
    }
  }
}

void NDialogProviderComponent::ParseVariables(NString& text) {
  ProviderSource source(this);
  NDialogMarkup::ParseVariables(text, source);
}

// Values are changed in place; an element without the key is left alone, but its children are
// still visited.
void NDialogProviderComponent::RecParseVariables(NDefFileNode& element, NHashedString const& key) {
  // Definition trees are bounded in depth by their reader, so this may recurse.
  if (NString* value = element.Keys(key)) ParseVariables(*value);
  for (NDefFileNode& child : element.Children) RecParseVariables(child, key);
}

void NDialogProviderComponent::ParseControls(NString& text) {
  ProviderSource source(this);
  NDialogMarkup::ParseControls(text, source);
}

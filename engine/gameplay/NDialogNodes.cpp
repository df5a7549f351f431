/*
 * Implements the node tree of a conversation: what each kind of node does when the walk reaches
 * it, and how nodes are copied, replaced and deleted. Dialog and option nodes stay in the tree,
 * while actions, queries and template calls take themselves out and leave their children, the
 * chosen branch or the template's copies in their place through SpliceIn. Nodes find their
 * provider by climbing Parent, and through it share the variable substitution, the option list,
 * the partner and the budget of template calls. A node owns what is in its lists, so a list must
 * be emptied when its nodes move elsewhere.
 */
#include "engine/gameplay/NDialogNodes.h"

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"
#include "engine/core/NLogger.h"
#include "engine/entity/NEntity.h"
#include "engine/gameplay/NDialogConsumerComponent.h"
#include "engine/gameplay/NDialogProviderComponent.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NLogicCore.h"
#include "engine/ui/NLocMgr.h"

namespace {

NHandle SelfOf(NDialogProviderComponent* provider) { return NRTTIBase::GetHandle(provider); }
NHandle PartnerOf(NDialogProviderComponent* provider) { return provider ? provider->Partner : NHandle(); }

// The walker deletes nodes it was told to; these take the same road.
void DeleteAll(NUtilVector<BaseNode*>& nodes) {
  for (BaseNode* node : nodes) delete node;
  nodes.free();
}

}  // namespace

BaseNode::~BaseNode() {
  // Owned nodes are gathered into one work list and each is emptied before
  // it is deleted, so no destructor below this one recurses.
  NUtilVector<BaseNode*> pending;
  // The derived part is already destroyed here, so a virtual call to OwnedLists would not reach a
  // subclass; only Children can be gathered for this node itself.
  pending.append(Children);
  Children.free();
  while (!pending.empty()) {
    BaseNode* node = pending[pending.size() - 1];
    pending.erase(pending.size() - 1);
    if (!node) continue;
    // Room for three lists: an OwnedLists that reports more would write past this array and the
    // two in Clone.
    NUtilVector<BaseNode*>* lists[3];
    const int n = node->OwnedLists(lists);
    for (int i = 0; i < n; ++i) {
      pending.append(*lists[i]);
      lists[i]->free();
    }
    delete node;
  }
}

NDialogProviderComponent* BaseNode::GetProvider() {
  BaseNode* node = GetProviderNode();
  return node ? node->GetProvider() : nullptr;
}

BaseNode* BaseNode::GetProviderNode() {
  // The search starts at Parent, so a provider node that asks gets the one outside it, not itself.
  for (BaseNode* node = Parent; node; node = node->Parent)
    if (node->GetType() == DialogNode_Provider) return node;
  return nullptr;
}

BaseNode* BaseNode::OnTraversed(bool& /*deleteMe*/) { return this; }

// Copies the subtree with a work list instead of recursion, so its depth costs no call stack. The
// two lists are pushed and popped in step, which keeps each original beside its copy. The new root
// points at parent but is not put into the parent's Children; that is left to the caller.
BaseNode* BaseNode::Clone(BaseNode* parent) {
  BaseNode* root = CloneSelf();
  root->Parent = parent;
  // (original, copy) pairs whose owned lists still wait to be copied.
  NUtilVector<BaseNode*> originals, copies;
  originals.push(this);
  copies.push(root);
  while (!originals.empty()) {
    BaseNode* original = originals[originals.size() - 1];
    BaseNode* copy = copies[copies.size() - 1];
    originals.erase(originals.size() - 1);
    copies.erase(copies.size() - 1);
    NUtilVector<BaseNode*>* from[3];
    NUtilVector<BaseNode*>* to[3];
    const int n = original->OwnedLists(from);
    copy->OwnedLists(to);
    for (int i = 0; i < n; ++i) {
      for (BaseNode* child : *from[i]) {
        if (!child) continue;
        // CloneSelf must leave the owned lists empty, since the children are added from here; a
        // copy that brought its own would hold them twice.
        BaseNode* made = child->CloneSelf();
        made->Parent = copy;
        to[i]->push(made);
        originals.push(child);
        copies.push(made);
      }
    }
  }
  return root;
}

void BaseNode::Substitute(NString& text) {
  if (NDialogProviderComponent* provider = GetProvider()) provider->ParseVariables(text);
}

// Parent stays set after the removal, so GetProvider and SpliceIn still work from the detached
// node. The position is good only until the parent's list changes; -1 means there was no parent or
// the node was not in its Children.
int BaseNode::TakeOutOfParent() {
  if (!Parent) return -1;
  const int position = Parent->Children.find(this);
  if (position >= 0) Parent->Children.erase(unsigned(position));
  return position;
}

// Puts nodes where this node stood; TakeOutOfParent must have run before and supplies position.
// With [A, X, B], X leaves at 1, and splicing in P and Q gives [A, P, Q, B] and returns P. With
// nothing to splice in, B is returned, or the parent when X was the last. A position of -1
// appends. deleteMe tells the caller that this node is out of the tree and has to be deleted.
BaseNode* BaseNode::SpliceIn(int position, const NUtilVector<BaseNode*>& nodes, bool& deleteMe) {
  BaseNode* parent = Parent;
  if (!parent) {
    // A root cannot leave its tree; the nodes it would hand on go with it.
    NUtilVector<BaseNode*> dropped = nodes;
    for (BaseNode* node : nodes)
      if (node) node->Parent = nullptr;
    DeleteAll(dropped);
    Children.free();
    deleteMe = false;
    return this;
  }
  unsigned at = position < 0 ? parent->Children.size() : unsigned(position);
  const unsigned first = at;
  for (BaseNode* node : nodes) {
    if (!node) continue;
    node->Parent = parent;
    parent->Children.insert(node, at++);
  }
  // Children that were handed on belong to the parent now; left in this list, they would be
  // deleted along with this node.
  Children.free();
  deleteMe = true;
  return first < parent->Children.size() ? parent->Children[first] : parent;
}

// ---- ProviderNode ----

NDialogProviderComponent* ProviderNode::GetProvider() {
  // CloneSelf does not copy Provider, so a node without one answers with the provider of the next
  // provider node outside.
  if (Provider) return Provider;
  BaseNode* outer = BaseNode::GetProviderNode();
  return outer ? outer->GetProvider() : nullptr;
}

BaseNode* ProviderNode::OnTraversed(bool& /*deleteMe*/) {
  Substitute(Name);
  return this;
}

BaseNode* ProviderNode::CloneSelf() {
  ProviderNode* copy = new ProviderNode;
  copy->Name = Name;
  return copy;
}

// ---- DialogNode ----

BaseNode* DialogNode::OnTraversed(bool& /*deleteMe*/) {
  Substitute(Text);
  return this;
}

BaseNode* DialogNode::CloneSelf() {
  DialogNode* copy = new DialogNode;
  copy->Text = Text;
  copy->Section = Section;
  copy->File = File;
  copy->NoClose = NoClose;
  copy->NoStop = NoStop;
  copy->NoBreak = NoBreak;
  copy->NoLoc = NoLoc;
  return copy;
}

// ---- OptionNode ----

BaseNode* OptionNode::OnTraversed(bool& /*deleteMe*/) {
  Substitute(Text);
  NDialogProviderComponent* provider = GetProvider();
  if (!provider) return this;
  NString shown;
  if (NoLoc) {
    shown = Text;
  } else if (File.length > 0) {
    shown = NLocMgr::GetInstance()->GetString(File.GetHashed(), Section.GetHashed(), Text.GetHashed());
  } else if (NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance)) {
    shown = game->ResolveLocSource("Strings", Section.GetHashed(), Text.GetHashed());
  }
  // The first substitution worked on the lookup key; the string found for it may hold expressions
  // of its own.
  provider->ParseVariables(shown);
  DialogOption option;
  option.Text = shown;
  // A bare pointer into the tree: the entry must not be used once this node is deleted.
  option.Node = this;
  provider->Options.push(option);
  // The index of the entry just pushed; when several options are marked as default, the last one
  // reached wins.
  if (Default) provider->DefaultOption = int32_t(provider->Options.size()) - 1;
  NDataComponent* data = provider->Owner ? provider->Owner->GetComponent<NDataComponent>() : nullptr;
  if (data)
    Snapshot = data->Variables;
  else
    Snapshot.clear();
  return this;
}

BaseNode* OptionNode::CloneSelf() {
  OptionNode* copy = new OptionNode;
  copy->Text = Text;
  copy->Section = Section;
  copy->File = File;
  copy->Default = Default;
  copy->NoLoc = NoLoc;
  return copy;
}

// ---- ActionNode ----

BaseNode* ActionNode::OnTraversed(bool& deleteMe) {
  // Substituted before the choice below, so a deferred action keeps the values of this moment, not
  // those at the close.
  Substitute(Text);
  const int position = TakeOutOfParent();
  NDialogProviderComponent* provider = GetProvider();
  if (Defer) {
    // Only a consumer keeps actions for its close; with any other partner,
    // or none, the action is dropped.
    NRTTIBase* partner = PartnerOf(provider);
    if (NDialogConsumerComponent* consumer = Cast<NDialogConsumerComponent>(partner))
      consumer->DeferredActions.push(Text);
  } else {
    NLogicCore::Action(Text, SelfOf(provider), PartnerOf(provider));
  }
  const NUtilVector<BaseNode*> children = Children;
  return SpliceIn(position, children, deleteMe);
}

BaseNode* ActionNode::CloneSelf() {
  ActionNode* copy = new ActionNode;
  copy->Text = Text;
  copy->Defer = Defer;
  return copy;
}

// ---- QueryNode ----

BaseNode* QueryNode::OnTraversed(bool& deleteMe) {
  NDefFileNode condition = Condition;
  NDialogProviderComponent* provider = GetProvider();
  static const NHashedString textKey("Text");
  if (provider) provider->RecParseVariables(condition, textKey);
  const int position = TakeOutOfParent();
  const bool holds = NLogicCore::QueryAmbiguous(condition, SelfOf(provider), PartnerOf(provider));
  // The chosen nodes move to the parent and the other branch is deleted, so both lists are emptied
  // to leave no pointer to either behind.
  NUtilVector<BaseNode*> chosen = holds ? TrueBranch : FalseBranch;
  DeleteAll(holds ? FalseBranch : TrueBranch);
  TrueBranch.free();
  FalseBranch.free();
  return SpliceIn(position, chosen, deleteMe);
}

BaseNode* QueryNode::CloneSelf() {
  QueryNode* copy = new QueryNode;
  copy->Condition = Condition;
  return copy;
}

// ---- TempSrcNode ----

BaseNode* TempSrcNode::OnTraversed(bool& /*deleteMe*/) {
  Substitute(Name);
  return this;
}

BaseNode* TempSrcNode::CloneSelf() {
  TempSrcNode* copy = new TempSrcNode;
  copy->Name = Name;
  return copy;
}

// ---- TempDestNode ----

BaseNode* TempDestNode::OnTraversed(bool& deleteMe) {
  Substitute(Name);
  const int position = TakeOutOfParent();
  // Collected first and spliced in after the search: when the call sits directly under the
  // provider node, inserting at once would change the list being walked.
  NUtilVector<BaseNode*> copies;
  NDialogProviderComponent* provider = GetProvider();
  bool allowed = true;
  if (provider) {
    // The budget stops a template that calls itself from expanding without end. With one call
    // left, the first call takes it to 0 and expands, the next logs and takes it to -1, and later
    // ones pass silently, so the message appears once.
    allowed = provider->TemplateCallsLeft > 0;
    if (allowed) {
      --provider->TemplateCallsLeft;
    } else if (provider->TemplateCallsLeft == 0) {
      --provider->TemplateCallsLeft;
      NLog("Dialog: more than %d template calls in one step (at \"%s\"); further calls expand to nothing",
           NDialogProviderComponent::kMaxTemplateCalls, Name.text);
    }
  }
  BaseNode* root = allowed ? GetProviderNode() : nullptr;
  if (root) {
    for (BaseNode* child : root->Children) {
      // Only direct children of the nearest provider node count as templates, and the first with
      // the name is used. Its nodes are cloned, not moved, so that it can be called again.
      if (!child || child->GetType() != DialogNode_TempSrc || static_cast<TempSrcNode*>(child)->Name != Name)
        continue;
      for (BaseNode* node : child->Children)
        if (node) copies.push(node->Clone(Parent));
      break;
    }
  }
  // A call to a template that does not exist leaves nothing behind.
  return SpliceIn(position, copies, deleteMe);
}

BaseNode* TempDestNode::CloneSelf() {
  TempDestNode* copy = new TempDestNode;
  copy->Name = Name;
  return copy;
}

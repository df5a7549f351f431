#pragma once
// The nodes of a conversation tree. A provider keeps one tree untouched as
// its template and walks a deep copy of it per conversation; the walk
// rewrites the copy as it passes: actions run once and leave, a query is
// replaced by the branch that holds, a template call by a fresh copy of the
// named template, and offered options wait for the player's choice. Dialog
// lines stay; the walk stops at them.
//
// Trees may grow deep (every chosen option grafts its content one level
// below the line it was offered with), so deleting and cloning walk a work
// list instead of recursing.

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/deffile/NDefFile.h"
#include "engine/logic/GenericData.h"

class NDialogProviderComponent;

enum DialogNodeType : int {
  DialogNode_Base = 0,
  DialogNode_Action = 1,
  DialogNode_Option = 2,
  DialogNode_Query = 3,
  DialogNode_Dialog = 4,
  DialogNode_Provider = 5,
  DialogNode_TempSrc = 6,
  DialogNode_TempDest = 7,
};

class BaseNode {
 public:
  BaseNode() = default;
  // Deletes every owned node (children, and a query's branches).
  virtual ~BaseNode();
  BaseNode(const BaseNode&) = delete;
  BaseNode& operator=(const BaseNode&) = delete;

  // The provider of the tree: the nearest enclosing provider node's.
  virtual NDialogProviderComponent* GetProvider();
  // The nearest enclosing provider node (templates are looked up among its
  // direct children), or null.
  virtual BaseNode* GetProviderNode();
  virtual int GetType() { return DialogNode_Base; }
  // The node at which the walk goes on. A node that took itself out of the
  // tree sets deleteMe; the walker deletes it.
  virtual BaseNode* OnTraversed(bool& deleteMe);
  // Whether the walk may enter this node, and descend into its children.
  virtual bool Traverse() { return true; }
  virtual bool TraverseChildren() { return true; }
  // A deep copy under parent.
  BaseNode* Clone(BaseNode* parent);

  // Not owned; null for a root.
  BaseNode* Parent = nullptr;
  // Owned. A node handing its children to another node empties this first.
  NUtilVector<BaseNode*> Children;

 protected:
  // A copy of this node's own values, without the nodes it owns.
  virtual BaseNode* CloneSelf() { return new BaseNode; }
  // The lists of nodes this node owns; a query adds its two branches.
  virtual int OwnedLists(NUtilVector<BaseNode*>* lists[3]) {
    lists[0] = &Children;
    return 1;
  }
  // Substitutes the bracketed expressions of text, when the tree has a
  // provider.
  void Substitute(NString& text);
  // First half of the splice: takes the node out of its parent's children
  // and answers the position it stood at (-1 without a parent).
  int TakeOutOfParent();
  // Second half: inserts nodes into the parent at position, in order, and
  // answers where the walk goes on. Empties this node's children; sets
  // deleteMe.
  BaseNode* SpliceIn(int position, const NUtilVector<BaseNode*>& nodes, bool& deleteMe);

  friend class NDialogProviderComponent;
};

class ProviderNode : public BaseNode {
 public:
  // The provider set on this node, else the enclosing tree's: a conversation
  // nested inside another speaks with the outer provider.
  NDialogProviderComponent* GetProvider() override;
  BaseNode* GetProviderNode() override { return this; }
  int GetType() override { return DialogNode_Provider; }
  BaseNode* OnTraversed(bool& deleteMe) override;

  NString Name;
  // Not owned; set only on the root of a running copy.
  NDialogProviderComponent* Provider = nullptr;

 protected:
  BaseNode* CloneSelf() override;
};

// A line of text: literal, or a localisation key with its section and file.
class DialogNode : public BaseNode {
 public:
  int GetType() override { return DialogNode_Dialog; }
  BaseNode* OnTraversed(bool& deleteMe) override;

  NString Text;
  NString Section;
  NString File;
  bool NoClose = false;
  bool NoStop = false;
  bool NoBreak = false;
  bool NoLoc = false;

 protected:
  BaseNode* CloneSelf() override;
};

// An answer offered to the player; its children are what the answer leads
// to. The walk collects it and passes on without entering it.
class OptionNode : public BaseNode {
 public:
  int GetType() override { return DialogNode_Option; }
  BaseNode* OnTraversed(bool& deleteMe) override;
  bool TraverseChildren() override { return false; }

  NString Text;
  NString Section;
  NString File;
  bool Default = false;
  bool NoLoc = false;
  // The speaker's variables when the option was offered; choosing the
  // option puts them back.
  NUtilMap<GenericData, NHashedString> Snapshot;

 protected:
  BaseNode* CloneSelf() override;
};

// A logic action run once when the walk reaches it, or, deferred, when the
// conversation closes.
class ActionNode : public BaseNode {
 public:
  int GetType() override { return DialogNode_Action; }
  BaseNode* OnTraversed(bool& deleteMe) override;

  NString Text;
  bool Defer = false;

 protected:
  BaseNode* CloneSelf() override;
};

// A condition with two branches; replaced by the branch that holds.
class QueryNode : public BaseNode {
 public:
  int GetType() override { return DialogNode_Query; }
  BaseNode* OnTraversed(bool& deleteMe) override;

  // The whole "Query" element as the logic reads it.
  NDefFileNode Condition;
  // Owned.
  NUtilVector<BaseNode*> TrueBranch;
  NUtilVector<BaseNode*> FalseBranch;

 protected:
  BaseNode* CloneSelf() override;
  int OwnedLists(NUtilVector<BaseNode*>* lists[3]) override {
    lists[0] = &Children;
    lists[1] = &TrueBranch;
    lists[2] = &FalseBranch;
    return 3;
  }
};

// A named sub-tree that is never walked, only copied by template calls.
class TempSrcNode : public BaseNode {
 public:
  int GetType() override { return DialogNode_TempSrc; }
  BaseNode* OnTraversed(bool& deleteMe) override;
  bool Traverse() override { return false; }
  bool TraverseChildren() override { return false; }

  NString Name;

 protected:
  BaseNode* CloneSelf() override;
};

// A template call: replaced by a copy of the template of its name.
class TempDestNode : public BaseNode {
 public:
  int GetType() override { return DialogNode_TempDest; }
  BaseNode* OnTraversed(bool& deleteMe) override;

  NString Name;

 protected:
  BaseNode* CloneSelf() override;
};

// An option offered with the current line.
struct DialogOption {
  NString Text;
  // Not owned; null once the option has been dealt with.
  OptionNode* Node = nullptr;
};

#pragma once
// The speaking side of a conversation. A "DialogProvider" definition element
// becomes a template tree of dialog nodes; each conversation walks a deep
// copy of it line by line, and the listening side (its partner, a dialog
// consumer) shows Text with the Options offered alongside. Conversations
// are not saved.
//
// Game code may register named builders for "Callback" elements; each
// returns the root of a sub-tree it made (built with BuildTree_Rec).

#include <cstdint>

#include "engine/core/NDelegate.h"
#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/gameplay/NDialogNodes.h"

class NDialogProviderComponent : public NSerialComponent {
  NRTTI_DECLARE(NDialogProviderComponent, NSerialComponent)

 public:
  // (provider, partner, "Callback" element, parent) -> sub-tree root or null.
  using Builder = NDelegate<BaseNode*, NDialogProviderComponent*, NHandle, NDefFileNode const&, BaseNode*>;

  NDialogProviderComponent();
  // Deletes the template and the running copy.
  ~NDialogProviderComponent() override;
  NDialogProviderComponent(const NDialogProviderComponent&) = delete;
  NDialogProviderComponent& operator=(const NDialogProviderComponent&) = delete;

  // A "DialogProvider" element becomes the template, or, when there is one
  // already, merges into it: its "Name" renames the root and its children
  // are appended.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // The node of one element under parent; null for elements that make none
  // ("Event", unknown names, a "Callback" without builders).
  BaseNode* BuildTree_Rec(NDefFileNode const& element, BaseNode* parent);
  // Starts a conversation from a fresh copy of the template and walks to its
  // first line. Nothing happens without a template.
  void TryInitFromTemplate();
  void ClearTemplate();
  void ResetTextSpeed() { TextSpeed = -1.0f; }
  void ResetMaxLines() { MaxLines = -1; }
  void ResetMinLines() { MinLines = -1; }
  void ResetWidth() { Width = -1; }
  // Whether the player may close the conversation on the current line.
  bool CanCloseDialog();
  // Deals with the chosen option (an index into Options; negative chooses
  // nothing and keeps the options in the tree), walks to the next line and
  // makes Text: replaced, or with append extended by a line break (none with
  // noBreak) and the new line. A chain of "NoStop" lines is joined at once.
  // False when the conversation has run out, or none was started.
  bool AdvanceDialog(int choice, bool append, bool noBreak);
  // The walk: depth first in document order from node, stopping at the
  // first dialog line other than Current. node comes back as that line, or
  // null when the walk ran out (false).
  bool RecurseDown(BaseNode*& node);
  bool RecurseUp(BaseNode*& node, BaseNode* parent);

  // Replaces "[name]" and "[name:format]" expressions, then control and
  // glyph references ("{Menus:Accept}", "{img:Set:Glyph}").
  void ParseVariables(NString& text);
  // ParseVariables on the key's value in element and all its descendants.
  void RecParseVariables(NDefFileNode& element, NHashedString const& key);
  void ParseControls(NString& text);

  // The consumer component this provider talks to; passed to the logic as
  // "other", the provider's own handle as "self".
  NHandle Partner;
  NUtilMap<Builder, NHashedString> Builders;
  // The running copy's Name, as of the last line reached.
  NString DialogName;
  NString Text;
  NUtilVector<DialogOption> Options;
  // Index into Options to preselect.
  int32_t DefaultOption = 0;
  // Owned ProviderNode roots; null until definition data and the first
  // conversation respectively.
  BaseNode* Template = nullptr;
  BaseNode* Running = nullptr;
  // The line the walk stands on, inside Running; null when none.
  BaseNode* Current = nullptr;
  // Layout read by the consumer; -1 (or zero or less) means its default.
  float TextSpeed = -1.0f;
  int32_t MaxLines = -1;
  int32_t MinLines = -1;
  int32_t Width = -1;

  // Template calls one AdvanceDialog may expand before it gives up: a
  // template that calls itself with nothing in between would otherwise grow
  // the tree without end.
  static constexpr int32_t kMaxTemplateCalls = 10000;
  int32_t TemplateCallsLeft = kMaxTemplateCalls;

 private:
  static constexpr unsigned kUnknownIndex = 0xFFFFFFFFu;
  // The walk, without recursion: down from node (OnTraversed, then its
  // first enterable child), or up from node under parent. hint is node's
  // index among its parent's children when known; WalkIndex is that of the
  // line found.
  bool Walk(BaseNode*& node, bool down, BaseNode* parent, unsigned hint);
  unsigned WalkIndex = kUnknownIndex;
  // Where Current stood among its parent's children when it was reached;
  // checked before it is trusted.
  unsigned CurrentIndex = kUnknownIndex;
  // The chosen option's content goes under Current; every offered option
  // leaves the tree.
  void DealWithOptions(int choice);
  // The text of the line Current, localised and substituted.
  NString LineText();
};

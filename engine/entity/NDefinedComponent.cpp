/*
 * Turns definition nodes into named step lists and runs them on demand. Loading gathers the steps
 * of "Event" children in the Events map; firing an event passes them one by one to the virtual
 * HandleFunctionTag, which hands actions and queries to the logic interface. A query feeds the
 * steps of its chosen branch back through the same virtual call, so queries can nest and step
 * names handled by a derived class work inside branches too.
 */
#include "engine/entity/NDefinedComponent.h"

#include "engine/entity/NLogicInterface.h"

namespace {
// Interned once; compared as ids from then on.
const NHashedString& EventName() {
  static const NHashedString name("Event");
  return name;
}
const NHashedString& DefinedNameKey() {
  static const NHashedString name("Name");
  return name;
}
const NHashedString& ActionName() {
  static const NHashedString name("Action");
  return name;
}
const NHashedString& QueryName() {
  static const NHashedString name("Query");
  return name;
}
const NHashedString& TextKey() {
  static const NHashedString name("Text");
  return name;
}
const NHashedString& DeferKey() {
  static const NHashedString name("Defer");
  return name;
}
const NHashedString& TrueName() {
  static const NHashedString name("True");
  return name;
}
const NHashedString& FalseName() {
  static const NHashedString name("False");
  return name;
}
const NHashedString& XKey() {
  static const NHashedString name("X");
  return name;
}
const NHashedString& YKey() {
  static const NHashedString name("Y");
  return name;
}
const NHashedString& ZKey() {
  static const NHashedString name("Z");
  return name;
}
const NHashedString& AxisName() {
  static const NHashedString name("Axis");
  return name;
}
const NHashedString& AngleKey() {
  static const NHashedString name("Angle");
  return name;
}

// The value under key, or null when the node lacks it.
const NString* FindKey(NDefFileNode const& node, NHashedString const& key) { return node.Keys(key); }
}  // namespace

NDefinedComponent::NDefinedComponent() = default;

NDefinedComponent::~NDefinedComponent() = default;

void NDefinedComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& /*strings*/,
                                            bool /*fromSave*/) {
  for (const NDefFileNode& child : node.Children) {
    if (child.Name != EventName()) continue;
    const NString* eventName = FindKey(child, DefinedNameKey());
    // An event without a "Name" is skipped, since nothing could fire it.
    if (!eventName) continue;
    const NHashedString name = eventName->GetHashed();
    // Nodes that share a name share one entry: two "Event" children named "Open" with 2 and 3
    // steps give one list of 5, in child order. Applying another definition appends as well;
    // nothing is cleared first.
    NDefFileNode* entry = Events(name);
    if (!entry) {
      Events.insert(NDefFileNode::GetEmptyNode(), name);
      entry = Events(name);
    }
    for (const NDefFileNode& step : child.Children) entry->AddChild(step);
  }
}

void NDefinedComponent::RunEvent(NHashedString const& name, NHandle self, NHandle other) {
  NDefFileNode* entry = Events(name);
  if (entry) RunFunction_Internal(*entry, self, other);
}

// True means the step name was recognised, not that the step had an effect: an action or query
// counts as handled even when no logic interface exists.
bool NDefinedComponent::HandleFunctionTag(NDefFileNode const& step, NHandle self, NHandle other) {
  if (step.Name == ActionName()) {
    RunAction_Internal(step, self, other);
    return true;
  }
  if (step.Name == QueryName()) {
    RunQuery_Internal(step, self, other);
    return true;
  }
  return false;
}

void NDefinedComponent::RunFunction_Internal(NDefFileNode const& body, NHandle self, NHandle other) {
  // The size is read again on each pass, so a step appended to body during the run is reached too.
  for (unsigned i = 0; i < body.Children.size(); ++i) HandleFunctionTag(body.Children[i], self, other);
}

void NDefinedComponent::RunAction_Internal(NDefFileNode const& step, NHandle self, NHandle other) {
  // The logic reads the text before the action runs (which may change the
  // definition the step lives in), and a deferred action takes a copy; the
  // step is not read again here.
  const NString& text = step.GetKeyValue(TextKey());
  const NString* defer = FindKey(step, DeferKey());
  NLogicInterface* logic = NLogicInterface::Instance;
  // Without a logic interface the action is dropped, whereas a query then takes its "False"
  // branch.
  if (!logic) return;
  if (defer && (*defer ^ "true"))
    logic->DeferAction(text, self, other);
  else
    logic->Action(text, self, other);
}

void NDefinedComponent::RunQuery_Internal(NDefFileNode const& step, NHandle self, NHandle other) {
  NLogicInterface* logic = NLogicInterface::Instance;
  const bool held = logic && logic->QueryAmbiguous(step, self, other);
  const NHashedString& branchName = held ? TrueName() : FalseName();
  // Every branch is copied before the first branch step runs.
  NUtilVector<NDefFileNode> branches;
  // Branches of the same name add up: with two "True" children, a query that holds runs the steps
  // of both, in order.
  for (const NDefFileNode& child : step.Children)
    if (child.Name == branchName) branches.push(child);
  for (const NDefFileNode& branch : branches)
    for (const NDefFileNode& branchStep : branch.Children) HandleFunctionTag(branchStep, self, other);
}

NVec3 NDefinedComponent::GetVector(NDefFileNode const& node) {
  NVec3 v;
  AppendVector(node, v);
  return v;
}

// Overwrites just the components whose keys are present: v = (1, 2, 3) and a node with only "Y"
// "5" give (1, 5, 3).
void NDefinedComponent::AppendVector(NDefFileNode const& node, NVec3& v) {
  if (const NString* x = FindKey(node, XKey())) v.x = x->GetFloat();
  if (const NString* y = FindKey(node, YKey())) v.y = y->GetFloat();
  if (const NString* z = FindKey(node, ZKey())) v.z = z->GetFloat();
}

NQuat NDefinedComponent::GetQuaternion(NDefFileNode const& node) {
  const NVec3 axis = GetVector(node.GetChildByName(AxisName()));
  // The angle sits on the node itself, beside the "Axis" child; without it the rotation gets angle
  // 0.
  const NString* angle = FindKey(node, AngleKey());
  return NQuat(axis, angle ? angle->GetFloat() : 0.0f);
}

void NDefinedComponent::AppendQuaternion(NDefFileNode const& /*node*/, NQuat& /*q*/) {}

/*
 * Gathers the script parts of definition nodes into one tree, ScriptNode, and runs chosen children
 * of it through RunFunction_Internal. Applying a definition grows the tree and runs the load
 * bodies it brought; PostSerial runs the bodies for a finished entity, and RunFunction those asked
 * for by name. These paths first copy the nodes they will run, because a running body may change
 * ScriptNode.
 */
#include "engine/logic/NScriptComponent.h"

namespace {
const NHashedString& FunctionName() {
  static const NHashedString name("Function");
  return name;
}
const NHashedString& OnLoadName() {
  static const NHashedString name("OnLoad");
  return name;
}
const NHashedString& OnFullyLoadedName() {
  static const NHashedString name("OnFullyLoaded");
  return name;
}
const NHashedString& ScriptNameKey() {
  static const NHashedString name("Name");
  return name;
}
const NHashedString& WithSerialKey() {
  static const NHashedString name("WithSerial");
  return name;
}
}  // namespace

NScriptComponent::NScriptComponent() = default;

NScriptComponent::~NScriptComponent() = default;

void NScriptComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                           bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  if (fromSave) return;
  // Marks where this node's children will begin. With 3 children held and 2 added, the scan below
  // covers indices 3 and 4, so bodies from earlier definitions do not run again.
  const unsigned firstNew = ScriptNode.Children.size();
  for (const NDefFileNode& child : node.Children) ScriptNode.AddChild(child);
  for (const auto& key : node.Keys) ScriptNode.SetKeyValue(key.key, key.value);
  NUtilVector<NDefFileNode> bodies;
  CopyChildren(OnLoadName(), bodies, firstNew);
  for (const NDefFileNode& body : bodies) RunFunction_Internal(body, GetHandle(), NHandle());
}

NHashedString NScriptComponent::GetSerialDataTag() {
  static const NHashedString tag("Script");
  return tag;
}

void NScriptComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void NScriptComponent::LoadScript(NHandle self, NHandle other) {
  NUtilVector<NDefFileNode> bodies;
  CopyChildren(OnLoadName(), bodies);
  for (const NDefFileNode& body : bodies) RunFunction_Internal(body, self, other);
}

// Unlike the other ways to run a body, this makes no copy of the node here.
void NScriptComponent::RunFunctionNode(const NDefFileNode& node, NHandle self, NHandle other) {
  RunFunction_Internal(node, self, other);
}

void NScriptComponent::RunFunction(const NString& name, NHandle self, NHandle other) {
  NUtilVector<NDefFileNode> matches;
  for (const NDefFileNode& child : ScriptNode.Children) {
    if (child.Name != FunctionName()) continue;
    // On strings ^ is the comparison that ignores case, not an exclusive or.
    if (child.GetKeyValue(ScriptNameKey()) ^ name) matches.push(child);
  }
  for (const NDefFileNode& function : matches) RunFunction_Internal(function, self, other);
}

void NScriptComponent::PostSerial(NHandle self, NHandle other, bool fromSave) {
  NUtilVector<NDefFileNode> bodies;
  CopyChildren(OnFullyLoadedName(), bodies);
  for (const NDefFileNode& body : bodies) {
    const NString* withSerial = body.Keys(WithSerialKey());
    // A body without the key runs in both cases. With the key true it runs only when fromSave is
    // true, and with it false only when fromSave is false.
    if (withSerial && withSerial->GetBool() != fromSave) continue;
    RunFunction_Internal(body, self, other);
  }
}

void NScriptComponent::CopyChildren(NHashedString name, NUtilVector<NDefFileNode>& out, unsigned from) const {
  for (unsigned i = from; i < ScriptNode.Children.size(); ++i)
    if (ScriptNode.Children[i].Name == name) out.push(ScriptNode.Children[i]);
}

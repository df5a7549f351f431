#pragma once
// Named functions written in an entity's definition, plus bodies that run
// when the script is loaded and when the entity is fully built. A body is a
// list of "Action" and "Query" steps run in order (a query's "True" or
// "False" children run as bodies in turn). The script is not saved: it
// comes from the definition every time the entity is built.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NSerialComponent.h"

class NScriptComponent : public NSerialComponent {
  NRTTI_DECLARE(NScriptComponent, NSerialComponent)

 public:
  NScriptComponent();
  ~NScriptComponent() override;

  // Appends copies of the node's children to the script and copies its keys
  // over, then runs the "OnLoad" bodies this node brought, with self this
  // component and no other. Each "OnLoad" body therefore runs once, however
  // often definitions are applied. Saved data carries no script: a node
  // applied from a save adds and runs nothing.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Writes nothing.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Runs every "OnLoad" body of the script again, in order.
  void LoadScript(NHandle self, NHandle other);
  // Runs the node's children as a body; the node need not be the script's.
  void RunFunctionNode(const NDefFileNode& node, NHandle self, NHandle other);
  // Runs every "Function" whose "Name" matches ignoring case (a function
  // without a name matches the empty name), in script order. The functions
  // to run are chosen, and copied, before the first one runs. No match does
  // nothing.
  void RunFunction(const NString& name, NHandle self, NHandle other);
  // The entity is complete: runs the "OnFullyLoaded" bodies, except those
  // whose "WithSerial" (read as a bool) differs from fromSave.
  void PostSerial(NHandle self, NHandle other, bool fromSave);

  // Keys and children of every definition node applied so far.
  NDefFileNode ScriptNode;

 private:
  // Copies of the children of that name in script order; bodies run from
  // the copies, so a body that changes the script does not pull its own
  // steps away.
  void CopyChildren(NHashedString name, NUtilVector<NDefFileNode>& out, unsigned from = 0) const;
};

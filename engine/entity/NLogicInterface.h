#pragma once
// What components need of the logic subsystem: running action texts now or
// later, evaluating query nodes and reading entity variables. The logic core lives in a later folder;
// it registers itself here when it starts, and until then every action is
// dropped, every query answers false and no entity has variables.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"

class NDefFileNode;
class NRTTIBase;
class NString;

class NLogicInterface {
 public:
  virtual ~NLogicInterface() = default;

  // Runs one action text at once; an empty text does nothing. The text is
  // read before anything runs, so the action may change or free the
  // definition the text lives in.
  virtual void Action(NString const& text, NHandle self, NHandle other) = 0;
  // Queues a copy of the text and both handles for the next deferred pass.
  virtual void DeferAction(NString const& text, NHandle self, NHandle other) = 0;
  // Evaluates a query node by its "Text" key or its "Condition" child. The
  // node is read in place, from a definition or an AI's behaviour set, while
  // the query runs: a query must not change definitions or the AI set. Only
  // the branch steps run afterwards may, and they run from copies.
  virtual bool QueryAmbiguous(NDefFileNode const& node, NHandle self, NHandle other) = 0;
  // The float field of the named variable of the data component that object
  // resolves to (0 for a variable of another type). False, with out
  // untouched, when there is no such component or variable.
  virtual bool GetVariableFloat(NRTTIBase* /*object*/, NHashedString /*name*/, float& /*out*/) { return false; }

  // The registered logic, or null. Not owned: whoever registers it clears it
  // (SetInstance(nullptr)) before it dies.
  static NLogicInterface* Instance;
  static void SetInstance(NLogicInterface* logic) { Instance = logic; }
};

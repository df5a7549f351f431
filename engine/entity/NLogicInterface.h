#pragma once
// What components need of the logic subsystem: running action texts now or
// later and evaluating query nodes. The logic core lives in a later folder;
// it registers itself here when it starts, and until then every action is
// dropped and every query answers false.

#include "engine/core/NHandle.h"

class NDefFileNode;
class NString;

class NLogicInterface {
 public:
  virtual ~NLogicInterface() = default;

  // Runs one action text at once; an empty text does nothing.
  virtual void Action(NString const& text, NHandle self, NHandle other) = 0;
  // Queues a copy of the text and both handles for the next deferred pass.
  virtual void DeferAction(NString const& text, NHandle self, NHandle other) = 0;
  // Evaluates a query node by its "Text" key or its "Condition" child.
  virtual bool QueryAmbiguous(NDefFileNode const& node, NHandle self, NHandle other) = 0;

  // The registered logic, or null. Not owned: whoever registers it clears it
  // (SetInstance(nullptr)) before it dies.
  static NLogicInterface* Instance;
  static void SetInstance(NLogicInterface* logic) { Instance = logic; }
};

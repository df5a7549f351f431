#pragma once
// Runs the action texts that definitions attach to entity events ("add Self
// Coins 1"): the text is split into tokens, its first word names the action,
// and the action chain (NLogicApplicator) finds the handler. Actions may also
// be queued and run once per game step. Handlers read and write entity
// variables through the data operations by handle.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/logic/GenericData.h"

class NDataComponent;
class NEntity;

// One queued action: a copy of its text and weak handles to the two objects
// it runs for (an object gone by then resolves to nothing).
struct LogicCoreAction {
  NString text;
  NHandle self;
  NHandle other;
};

class NLogicCore {
 public:
  // Runs the text now. An empty text, or one of blanks only, does nothing;
  // an action no callback handles is dropped without a word. Action names
  // match in any letter case.
  static void Action(const NString& text, NHandle self, NHandle other);
  // Queues a copy of the text with both handles for RunDeferredActions.
  static void DeferAction(const NString& text, NHandle self, NHandle other);
  // Runs, in order, the entries queued before the call and removes them.
  // Entries queued while it runs wait for the next call, so an action that
  // defers itself runs once per call instead of without end.
  static void RunDeferredActions();

  static NUtilVector<LogicCoreAction> DeferredActions;

  // The entity the handle's object is or belongs to (a component's owner, a
  // collision shape's owner), or null.
  static NEntity* GetEntityFromHandle(NHandle handle);
  // The data component of that object, of its entity or of its owner, or null.
  static NDataComponent* GetDataComponentFromHandle(NHandle handle);

  // Data operations on the data component the handle finds; false, with
  // nothing changed, when it finds none. Otherwise the data component's
  // answer: operations on absent variables change nothing and answer false,
  // except the creating ones.
  // Creates and sets the variable only when it is absent; true when it existed.
  static bool InitDataFromHandle(NHandle handle, NHashedString name, const GenericData& value);
  // Creates the variable when absent, then sets it.
  static bool CreateSetDataFromHandle(NHandle handle, NHashedString name, const GenericData& value);
  static bool SetDataFromHandle(NHandle handle, NHashedString name, const GenericData& value);
  static bool GetDataFromHandle(NHandle handle, NHashedString name, GenericData& out);
  static bool IncDataFromHandle(NHandle handle, NHashedString name, const GenericData& value);
  static bool DecDataFromHandle(NHandle handle, NHashedString name, const GenericData& value);
  static bool MinDataFromHandle(NHandle handle, NHashedString name, const GenericData& value);
  static bool MaxDataFromHandle(NHandle handle, NHashedString name, const GenericData& value);
  static bool MulDataFromHandle(NHandle handle, NHashedString name, const GenericData& value);
  static bool DivDataFromHandle(NHandle handle, NHashedString name, const GenericData& value);
  // Removes every variable at once, without handlers or notifications.
  static bool ClearDataFromHandle(NHandle handle);
  // Logs the variable's debug line.
  static bool DebugDataFromHandle(NHandle handle, NHashedString name);
};

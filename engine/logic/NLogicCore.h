#pragma once
// Runs the action texts that definitions attach to entity events ("add Self
// Coins 1"): the text is split into tokens, its first word names the action,
// and the action chain (NLogicApplicator) finds the handler. Actions may also
// be queued and run once per game step. Handlers read and write entity
// variables through the data operations by handle, and turn their tokens
// into entities and values here. Query texts ("Coins ge 10") and the
// condition nodes of definitions are answered here too.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NEntity.h"
#include "engine/logic/GenericData.h"

class NDataComponent;
class NDefFileNode;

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
  // match in any letter case. The text is read (its tokens found or made)
  // before the action runs, so the action may free it.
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

  // ---- Entity tokens and values ----
  // The entity a token of a text names, or null: "Self" or "Context" and
  // "Other" the entities of the two handles, "Player" the game's player,
  // "World" nothing; "Enemy", "Friend" and "Friendly" the entity of other,
  // or null when both sides have an allegiance and are not enemies (not
  // friends); any other word the first-made live entity carrying it as a
  // tag. Tokens match in any letter case.
  static NEntity* ResolveEntityFromToken(NHashedString token, NHandle self, NHandle other);
  // The component T of the entity the token names, or null.
  template <typename T>
  static T* ResolveFromToken(const NString& token, NHandle self, NHandle other) {
    return Resolve<T>(ResolveEntityFromToken(token.GetHashed(false), self, other));
  }
  // Evaluates a text into out. The first rule that applies decides: a
  // number (a leading digit or '-'; Float when the text holds a '.', else
  // Int); a quoted text without its quotes; "True", "False" and the
  // computed words (player distances, "disttowall", "playeraware",
  // "footspeed", "facingx", "facingy"), any case; a Handle to the entity the
  // text names as a token; the variable of that name on self, else on other,
  // else on the player; else the text itself as a String. A computed word
  // whose inputs are missing leaves out as it was.
  static void GetDataFromLiteralOrVariable(NHandle self, NHandle other, const NString& text, GenericData& out);
  // The same into a fresh value, type None when nothing was written.
  static GenericData GetData(NHandle self, NHandle other, const NString& text);

  // ---- Queries ----
  // A query holder node: its "Text" answered as a query text, else its
  // first "Condition" child read as a condition; false without either.
  static bool QueryAmbiguous(const NDefFileNode& node, NHandle self, NHandle other);
  // A condition node: its first "Expression" child's "Text" (false without
  // one), else its first "Combination" child that has "Logic": that child's
  // "Expression" children, each a query holder, joined by "AND" or "OR"
  // (any case) and evaluated only until the answer is decided. Any other
  // Logic, or neither child, answers false.
  static bool QueryConditionNode(const NDefFileNode& node, NHandle self, NHandle other);
  // Answers a query text: the query chain decides a name it knows; any
  // other text is the comparison "left operator right". Empty: false.
  static bool Query(const NString& text, NHandle self, NHandle other);
  // The comparison of tokens 0 and 2 by token 1 ("eq", "ne", "lt", "le",
  // "gt", "ge", any case), both evaluated as values, the right one cast to
  // the left one's type. False with fewer than three tokens or any other
  // operator; further tokens are ignored.
  static bool QueryOperator(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // The same comparison read from the three tokens that start at first.
  static bool QueryOperatorAt(const NUtilVector<NString>& tokens, unsigned first, NHandle self,
                              NHandle other);

  // ---- Collection on contact ----
  // When a is collectable and b a collector, a's delete component deletes a
  // for good; nothing otherwise (or without the gameplay's collect
  // components, or without a delete component on a).
  static void TryCollection(NEntity* a, NEntity* b);
  // A touch between two entities: each is tried as collected by the other.
  static void GlobalCollisionHandler(NEntity* a, NEntity* b);
};

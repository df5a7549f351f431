#pragma once
// The two callback chains of the logic: action handlers and query handlers,
// appended at start-up (the engine's before the game's) and asked in
// registration order until one says it handled the name.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"

// (name, tokens, self, other): true when the handler handled the action;
// false when the name is not one of its own. Token 0 is the name's own text.
using NActionCallback = bool (*)(const NHashedString& name, const NUtilVector<NString>& tokens, NHandle self,
                                 NHandle other);
// (answer, name, tokens, self, other): true when the handler handled the
// query, the answer then being final; a handler that returns false must leave
// the answer alone.
using NQueryCallback = bool (*)(bool& answer, const NHashedString& name, const NUtilVector<NString>& tokens,
                                NHandle self, NHandle other);

class NLogicApplicator {
 public:
  // Only ever appended to; null entries are skipped.
  static NUtilVector<NActionCallback> ActionCallbacks;
  static NUtilVector<NQueryCallback> QueryCallbacks;

  static void AddActionCallback(NActionCallback callback);
  static void AddQueryCallback(NQueryCallback callback);

  // True when some callback handled the name. The count is read again after
  // every call, so a callback registered while the chain runs is asked in
  // the same run.
  static bool RunAction(const NHashedString& name, const NUtilVector<NString>& tokens, NHandle self,
                        NHandle other);
  // The same for queries; the answer is never reset between callbacks.
  static bool RunQuery(bool& answer, const NHashedString& name, const NUtilVector<NString>& tokens,
                       NHandle self, NHandle other);
};

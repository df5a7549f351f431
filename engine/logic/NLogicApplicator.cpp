/*
 * Keeps two lists of callbacks and offers a name to each entry in turn until one claims it; an
 * unclaimed name gives false, which NLogicCore::Action ignores.
 */
#include "engine/logic/NLogicApplicator.h"

NUtilVector<NActionCallback> NLogicApplicator::ActionCallbacks;
NUtilVector<NQueryCallback> NLogicApplicator::QueryCallbacks;

void NLogicApplicator::AddActionCallback(NActionCallback callback) { ActionCallbacks.push(callback); }

void NLogicApplicator::AddQueryCallback(NQueryCallback callback) { QueryCallbacks.push(callback); }

bool NLogicApplicator::RunAction(const NHashedString& name, const NUtilVector<NString>& tokens, NHandle self,
                                 NHandle other) {
  bool handled = false;
  for (unsigned i = 0; i < ActionCallbacks.count && !handled; ++i) {
    // The pointer is copied out before the call, because the callback may register another one and
    // so make the vector move its storage.
    NActionCallback callback = ActionCallbacks[i];
    handled = callback && callback(name, tokens, self, other);
  }
  return handled;
}

bool NLogicApplicator::RunQuery(bool& answer, const NHashedString& name, const NUtilVector<NString>& tokens,
                                NHandle self, NHandle other) {
  bool handled = false;
  for (unsigned i = 0; i < QueryCallbacks.count && !handled; ++i) {
    NQueryCallback callback = QueryCallbacks[i];
    handled = callback && callback(answer, name, tokens, self, other);
  }
  return handled;
}

#pragma once
// The game's logic queries, by query name. The map starts empty and is filled
// on the first query the engine's queries leave unanswered.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"

class VorlikQueryCallbacks {
 public:
  // The query's words, self and other; the answer.
  using Handler = bool (*)(NUtilVector<NString> const& words, NHandle self, NHandle other);

  static NUtilMap<Handler, NHashedString> TagMap;
};

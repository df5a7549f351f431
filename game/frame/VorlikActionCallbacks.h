#pragma once
// The game's text actions, by action name. The map starts empty and is filled
// on the first action the engine's actions leave unanswered.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"

class VorlikActionCallbacks {
 public:
  // The action's words (word 0 is its name), self and other.
  using Handler = void (*)(NUtilVector<NString> const& words, NHandle self, NHandle other);

  static NUtilMap<Handler, NHashedString> TagMap;
};

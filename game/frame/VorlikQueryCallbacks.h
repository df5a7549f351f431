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

  // The callback on the logic's query chain: answers the game's query of
  // that name, if it has one; otherwise false with answer untouched.
  static bool ExtendedQuery(bool& answer, const NHashedString& name, const NUtilVector<NString>& words,
                            NHandle self, NHandle other);
  // Fills TagMap when it is empty.
  static void TryInitMap();

  // Always false.
  static bool Que_Whatever(NUtilVector<NString> const& words, NHandle self, NHandle other);
  // Whether self's secret is still unrevealed; false without one.
  static bool Que_Secret(NUtilVector<NString> const& words, NHandle self, NHandle other);
};

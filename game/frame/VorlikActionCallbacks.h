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

  // The callback on the logic's action chain: runs the game's action of the
  // name, if it has one.
  static bool ExtendedAction(const NHashedString& name, const NUtilVector<NString>& words, NHandle self,
                             NHandle other);
  // Fills TagMap when it is empty.
  static void TryInitMap();

  // "equip <entity> <location> <item>": equips the item into the location of
  // the entity's equipment; nothing without one.
  static void Act_Equip(NUtilVector<NString> const& words, NHandle self, NHandle other);
  // "droploot": the loot of self drops at its own point.
  static void Act_DropLoot(NUtilVector<NString> const& words, NHandle self, NHandle other);
};

#pragma once
// The engine's own queries: "data" comparisons, whether self's spawner may
// spawn, whether self may move, is grounded or faces the player, and a roll
// of a named random stream against a chance. The logic services put
// DefaultQuery on the query chain before the game's callback, so these names
// are answered here, except those whose subsystem has not registered its
// seam yet: they stay unclaimed and fall to the game (and then to the plain
// comparison).

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"

// (tokens, self, other) -> the answer; token 0 is the query name.
using NQueryHandler = bool (*)(const NUtilVector<NString>& tokens, NHandle self, NHandle other);

class NDefaultQueryCallbacks {
 public:
  // Query name (interned without case) to handler; filled on first use.
  static NUtilMap<NQueryHandler, NHashedString> TagMap;
  static void TryInitMap();

  // The query callback: true, with the answer in result, when the name is
  // the engine's and its subsystem is in place; false, result untouched,
  // otherwise.
  static bool DefaultQuery(bool& result, const NHashedString& name, const NUtilVector<NString>& tokens,
                           NHandle self, NHandle other);

  // "data <left> <operator> <right>": the comparison of the words after the
  // name, so a variable may share its name with a query.
  static bool Que_Data(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // "canspawn [count]": self's spawner may spawn count (1) more now.
  static bool Que_CanSpawn(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // Self has physics that is not suppressed.
  static bool Que_CanMove(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // Self's AI faces the player.
  static bool Que_FacingPlayer(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // Self's physics stands on walkable ground.
  static bool Que_Grounded(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // "roll <entity> <stream> <chance>": one draw x from the entity's stream;
  // chance > x. Any other word count answers false without drawing.
  static bool Que_Roll(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
};

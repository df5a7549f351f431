#pragma once
// The game's text actions, by action name. The map starts empty and is filled
// on the first action the engine's actions leave unanswered. A known name is
// always reported handled, whatever its handler could do; a missing
// component, entity or word makes the handler do nothing, silently.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NPointRect.h"
#include "engine/core/math/NVecMath.h"

class NSeamReport;
class NSubroutine;

// What the actions reach in the parts of the game that are built elsewhere:
// doors, group data, the world's event lock, the background music and the
// breaking of terrain. Their folders fill these at start-up; an empty entry
// makes its action do nothing.
struct VorlikActionSlots {
  // Self's teleport destination of the name (null: the unnamed one): false
  // when self has no teleporter.
  static bool (*TeleportTarget)(NHandle self, NHashedString destination, NHashedString& map, POINT& room,
                                NHashedString& entity);
  // A new door transition to the map, room and entry, owned by the caller.
  static NSubroutine* (*NewDoorTransition)(NHashedString map, POINT room, NHashedString entity);
  // Copies self's variable into its group's store (set) or back (get).
  static void (*GroupSet)(NHandle self, NHashedString variable);
  static void (*GroupGet)(NHandle self, NHashedString variable);
  // The world entity's event lock.
  static void (*SetEventLock)(bool locked);
  // The player's background-music override; the empty text clears it.
  static void (*SetBGMusicOverride)(NHandle player, NString const& tune);
  // Breaks the destructible cells whose centres lie within the radius.
  static void (*DestroyTerrain)(NVec2 const& centre, float radius, bool strong);

  // Adds every slot to the report, filled or not.
  static void ListSlots(NSeamReport& report);
};

class VorlikActionCallbacks {
 public:
  // The action's words (word 0 is its name), self and other. The words are
  // the logic core's shared list: a handler copies what it needs before it
  // calls anything that may run actions.
  using Handler = void (*)(NUtilVector<NString> const& words, NHandle self, NHandle other);

  static NUtilMap<Handler, NHashedString> TagMap;

  // The callback on the logic's action chain: runs the game's action of the
  // name, if it has one.
  static bool ExtendedAction(const NHashedString& name, const NUtilVector<NString>& words, NHandle self,
                             NHandle other);
  // Fills TagMap when it is empty.
  static void TryInitMap();

  static void Act_Teleport(NUtilVector<NString> const& words, NHandle self, NHandle other);
  static void Act_GroupSet(NUtilVector<NString> const& words, NHandle self, NHandle other);
  static void Act_GroupGet(NUtilVector<NString> const& words, NHandle self, NHandle other);
  // "playsound <tune> [_] [unique|impact]": the tune as a sound effect on
  // the game's synthesizer; a keyed one never overlaps itself.
  static void Act_PlaySound(NUtilVector<NString> const& words, NHandle self, NHandle other);
  // "playfx <effect> [random]": the effect entity at self's place.
  static void Act_PlayFX(NUtilVector<NString> const& words, NHandle self, NHandle other);
  // "shake <magnitude> <decay> [impact|_] [xscale yscale]".
  static void Act_Shake(NUtilVector<NString> const& words, NHandle self, NHandle other);
  static void Act_SetGrav(NUtilVector<NString> const& words, NHandle self, NHandle other);
  static void Act_KillVel(NUtilVector<NString> const& words, NHandle self, NHandle other);
  static void Act_SetVel(NUtilVector<NString> const& words, NHandle self, NHandle other);
  static void Act_SetAcc(NUtilVector<NString> const& words, NHandle self, NHandle other);
  // Hidden, without collision and riders, but still alive.
  static void Act_FakeDelete(NUtilVector<NString> const& words, NHandle self, NHandle other);
  static void Act_HackRepropForPowerup(NUtilVector<NString> const& words, NHandle self, NHandle other);
  static void Act_CheckAchievements(NUtilVector<NString> const& words, NHandle self, NHandle other);
  // "blowup|explode <entity> [radius]": breaks terrain around the entity.
  static void Act_BlowUp(NUtilVector<NString> const& words, NHandle self, NHandle other);
  // "equip <entity> <location> <item>": equips the item into the location of
  // the entity's equipment; nothing without one.
  static void Act_Equip(NUtilVector<NString> const& words, NHandle self, NHandle other);
  // "droploot": the loot of self drops at its own point.
  static void Act_DropLoot(NUtilVector<NString> const& words, NHandle self, NHandle other);
  static void Act_SetAttackRate(NUtilVector<NString> const& words, NHandle self, NHandle other);
  static void Act_Crawl(NUtilVector<NString> const& words, NHandle self, NHandle other);
  // "zip <entity> <speed> <lead>": launched at where the player will be.
  static void Act_Zip(NUtilVector<NString> const& words, NHandle self, NHandle other);
  static void Act_EventLock(NUtilVector<NString> const& words, NHandle self, NHandle other);
  static void Act_SetNextAttachment(NUtilVector<NString> const& words, NHandle self, NHandle other);
  static void Act_SetDefTarget(NUtilVector<NString> const& words, NHandle self, NHandle other);
  static void Act_SetBGMusicOverride(NUtilVector<NString> const& words, NHandle self, NHandle other);
  static void Act_OneUp(NUtilVector<NString> const& words, NHandle self, NHandle other);
};

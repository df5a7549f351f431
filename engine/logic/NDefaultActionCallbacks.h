#pragma once
// The engine's own actions: variable arithmetic ("add Self Coins 1"), script
// functions, timers, deletion, spawning, checkpoints, and the actions that
// drive an entity's components (health, animation, renderables, collision,
// physics, palette, AI, pickups, dialog, collection). The logic services put
// DefaultAction on the action chain before the game's callback, so every
// name here belongs to the engine, except the names whose subsystem has not
// registered its seam yet: those stay unclaimed and fall to the game.
//
// Token n is the n-th word after the action name. Entity words resolve with
// NLogicCore::ResolveEntityFromToken, value words evaluate with
// NLogicCore::GetDataFromLiteralOrVariable, keywords compare ignoring case,
// all against the action's own self and other. A word past the end of the
// text reads as empty; a handler whose required word is missing does
// nothing, and a missing entity or component makes it do nothing either,
// the action still counting as handled.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"

// (tokens, self, other); token 0 is the action name.
using NActionHandler = void (*)(const NUtilVector<NString>& tokens, NHandle self, NHandle other);

class NDefaultActionCallbacks {
 public:
  // Action name (interned without case) to handler; filled on first use.
  static NUtilMap<NActionHandler, NHashedString> TagMap;
  static void TryInitMap();

  // The action callback: true when the name is the engine's and its
  // subsystem is in place, whatever the handler then achieves.
  static bool DefaultAction(const NHashedString& name, const NUtilVector<NString>& tokens, NHandle self,
                            NHandle other);

  // ---- Entity variables and flow: <entity> <variable> <value> ----
  // The variable of that name on the entity's data component becomes
  // variable + value, - value, the smaller, the larger, * value, / value;
  // the variable's type decides. Absent variables stay absent.
  static void Act_Inc(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  static void Act_Dec(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  static void Act_Min(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  static void Act_Max(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  static void Act_Mul(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  static void Act_Div(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // Creates the variable when absent, then sets it ("cs", "set").
  static void Act_CS(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // Creates and sets the variable only when it is absent.
  static void Act_Init(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // <entity>: removes every variable at once, without notifications.
  static void Act_Clear(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // <entity> <function>: runs the script function with the action's self
  // and other ("run", "runscript", "runfunction").
  static void Act_RunFunction(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // <entity> start|restart|stop|reset|pause <timer>.
  static void Act_Timer(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // <entity> [mode]: deletes the entity; for good when the mode begins
  // with "perm".
  static void Act_Delete(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // <entity>: its spawner spawns once, without asking its limits.
  static void Act_Spawn(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // <entity>: rebuilt from its stored definition.
  static void Act_Respawn(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // <entity>: its checkpoint reached by the action's self.
  static void Act_Checkpoint(const NUtilVector<NString>& tokens, NHandle self, NHandle other);

  // ---- Components ----
  // <entity> [amount]: damages the entity's health.
  static void Act_Damage(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // <entity> [amount|max|cap]: heals; only an Int amount heals by itself.
  static void Act_Heal(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // <entity> [change] [heal]: moves the maximum health, then heals as
  // "heal" with the fourth word as its amount.
  static void Act_HealCap(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // Self's pickup is picked up by other.
  static void Act_Pickup(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // [entity]: self's dialog provider talks to the consumer of the entity,
  // or of other.
  static void Act_InitDialog(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // <entity> play|stop|stopall|stopallandplay [sequence|rewind] [rewind].
  static void Act_Anim(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // <entity> enable|disable: shows or hides its renderables.
  static void Act_Render(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // <entity> enable|disable: switches its collision on or off.
  static void Act_Collision(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // <entity>: the plain constant set (no speed, one jump of 32 in 0.3 s).
  static void Act_InitPhysics(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // <entity> [set]: makes the named constant set live.
  static void Act_SetPhysConsts(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // <flag>: self's physics suppressed or not.
  static void Act_SuppressPhysics(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // Other's physics may jump again.
  static void Act_Rejump(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // Self comes to rest: physics disabled, shadow frozen; not when other is a
  // collision primitive without the rest bit (0x80) in its filter.
  static void Act_Rest(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // Self's velocity and acceleration become 0, its states all the current.
  static void Act_ZeroMovement(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // <sub-palette> [override]: names self's sprite sub-palette.
  static void Act_SetPalette(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // <entity> <command> ...: drives the entity's AI.
  static void Act_AI(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
  // Self's collectable meets other's collector: self runs "OnCollected".
  static void Act_TryCollect(const NUtilVector<NString>& tokens, NHandle self, NHandle other);
};

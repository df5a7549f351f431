#pragma once
// The game's component creation callback, appended to the engine's chain
// after the engine's own: 42 definition tags for 37 of the game's component
// classes. The tag table is complete from the start; each handler reaches its
// class through a slot that the class's own folder fills at its start-up
// (RegisterGameComponentClass<C>). Until then the slot is empty, the tag makes
// nothing and the definition node is skipped, with one log line per tag.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/entity/NDefaultCreationCallbacks.h"

class NDefinedComponent;
class NEntity;

class VorlikCreationCallbacks {
 public:
  using Handler = NDefinedComponent* (*)(NEntity*);

  // Tag to handler; all 42 tags after the first call of ExtendedCreation.
  static NUtilMap<Handler, NHashedString> TagMap;

  // The callback on the engine's chain: the entity's component for the tag
  // (found or added), or null when the tag is not the game's or its class is
  // not registered yet.
  static NDefinedComponent* ExtendedCreation(NEntity* entity, NHashedString tag);
  // Fills TagMap when it is empty.
  static void TryInitMap();

  // Fills the slot of a class of the table with the get-or-add handler of C.
  template <typename C>
  static bool RegisterGameComponentClass() {
    return RegisterHandler(C::StaticGetClassName(), &NDefaultCreationCallbacks::HandleComponent<C>);
  }
  // Empties the slot of C when it still holds C's own handler (another
  // folder may have filled it since).
  template <typename C>
  static void WithdrawGameComponentClass() {
    if (GetHandler(C::StaticGetClassName()) == &NDefaultCreationCallbacks::HandleComponent<C>)
      RegisterHandler(C::StaticGetClassName(), nullptr);
  }
  // A folder's component classes, filled and emptied together.
  template <typename... C>
  struct Classes {
    static void Register() { (RegisterGameComponentClass<C>(), ...); }
    static void Withdraw() { (WithdrawGameComponentClass<C>(), ...); }
  };
  // Fills (or, with null, empties) the slot of a class of the table. A class
  // the table does not name is logged and refused.
  static bool RegisterHandler(NHashedString className, Handler handler);
  // What the slot of a class holds now, or null.
  static Handler GetHandler(NHashedString className);

  // The handlers the tags map to, one per class: each gets or adds the
  // entity's component of its class through the class's slot.
  static NDefinedComponent* HandleDebugStart(NEntity* entity);
  static NDefinedComponent* HandleTeleport(NEntity* entity);
  static NDefinedComponent* HandleDoor(NEntity* entity);
  static NDefinedComponent* HandleClimb(NEntity* entity);
  static NDefinedComponent* HandleHidden(NEntity* entity);
  static NDefinedComponent* HandleBullet(NEntity* entity);
  static NDefinedComponent* HandleGroup(NEntity* entity);
  static NDefinedComponent* HandlePop(NEntity* entity);
  static NDefinedComponent* HandleCrouch(NEntity* entity);
  static NDefinedComponent* HandleCombat(NEntity* entity);
  static NDefinedComponent* HandleIdle(NEntity* entity);
  static NDefinedComponent* HandleBGMusic(NEntity* entity);
  static NDefinedComponent* HandleCam2D(NEntity* entity);
  static NDefinedComponent* HandleTransition(NEntity* entity);
  static NDefinedComponent* HandleTeleportEntry(NEntity* entity);
  static NDefinedComponent* HandleOverworld(NEntity* entity);
  static NDefinedComponent* HandleAttachmentInformant(NEntity* entity);
  static NDefinedComponent* HandleBounding(NEntity* entity);
  static NDefinedComponent* HandleEquipment(NEntity* entity);
  static NDefinedComponent* HandleHUD(NEntity* entity);
  static NDefinedComponent* HandleTitle(NEntity* entity);
  static NDefinedComponent* HandleLoot(NEntity* entity);
  static NDefinedComponent* HandleDynEntRec(NEntity* entity);
  static NDefinedComponent* HandleAutoCollect(NEntity* entity);
  static NDefinedComponent* HandleSineWave(NEntity* entity);
  static NDefinedComponent* HandleCrawl(NEntity* entity);
  static NDefinedComponent* HandleTouch(NEntity* entity);
  static NDefinedComponent* HandleSecret(NEntity* entity);
  static NDefinedComponent* HandleDamage(NEntity* entity);
  static NDefinedComponent* HandleSwim(NEntity* entity);
  static NDefinedComponent* HandleElevator(NEntity* entity);
  static NDefinedComponent* HandleFlying(NEntity* entity);
  static NDefinedComponent* HandleWorld(NEntity* entity);
  static NDefinedComponent* HandlePlayTime(NEntity* entity);
  static NDefinedComponent* HandleSeed(NEntity* entity);
  static NDefinedComponent* HandleLives(NEntity* entity);
  static NDefinedComponent* HandleEventLock(NEntity* entity);

  static constexpr unsigned kTagCount = 42;
  static constexpr unsigned kClassCount = 37;
};

#pragma once
// The game's entity creation callback, appended to the engine's chain after
// the engine's own: the game's entity classes ("Player", "MapPlayer",
// "VorlikEntity", "CRTRef", "WorldEntity", "DynWorldEntity", "IntroCard") by exact class
// name. Each class's own folder fills its slot when it starts
// (RegisterEntityClass<E>); until then its name makes nothing and the chain
// goes on.

#include "engine/core/NHashedString.h"

class NEntity;

class VorlikEntityCreationCallbacks {
 public:
  using Maker = NEntity* (*)();

  // A new entity of the named class, or null.
  static NEntity* ExtendedEntityCreation(NHashedString className);

  template <typename E>
  static NEntity* MakeEntity() {
    return new E();
  }
  template <typename E>
  static bool RegisterEntityClass() {
    return RegisterMaker(E::StaticGetClassName(), &MakeEntity<E>);
  }
  // Empties the slot of E when it still holds E's own maker.
  template <typename E>
  static void WithdrawEntityClass() {
    if (GetMaker(E::StaticGetClassName()) == &MakeEntity<E>) RegisterMaker(E::StaticGetClassName(), nullptr);
  }
  // A folder's entity classes, filled and emptied together.
  template <typename... E>
  struct Classes {
    static void Register() { (RegisterEntityClass<E>(), ...); }
    static void Withdraw() { (WithdrawEntityClass<E>(), ...); }
  };
  // Fills (or, with null, empties) the slot of one of the game's classes;
  // any other name is logged and refused.
  static bool RegisterMaker(NHashedString className, Maker maker);
  // What the slot of a class holds now, or null.
  static Maker GetMaker(NHashedString className);
};

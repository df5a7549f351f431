#pragma once
// The engine's entity creation callback: the five entity classes of the
// engine by exact class name. "NEntity" is made here; the others live in later
// folders, which register their class when they start
// (RegisterEntityClass<E>); until then their names make nothing.

#include "engine/core/NHashedString.h"

class NEntity;

class NDefaultEntityCreationCallbacks {
 public:
  using Maker = NEntity* (*)();

  // A new, default-constructed entity of the named class, or null.
  static NEntity* DefaultEntityCreation(NHashedString className);

  template <typename E>
  static NEntity* MakeEntity() {
    return new E();
  }
  template <typename E>
  static bool RegisterEntityClass() {
    return RegisterMaker(E::StaticGetClassName(), &MakeEntity<E>);
  }
  // Installs (or, with null, withdraws) the maker of one of the engine's
  // entity classes; any other name is logged and refused.
  static bool RegisterMaker(NHashedString className, Maker maker);
};

#pragma once
// The engine's component creation callback: a fixed table of 66 tags for 47
// component classes. The table is complete from the start, but a class's
// handler is known only once the folder that holds the class registers it
// (RegisterComponentClass<C>, at that folder's start-up); until then its tags
// make nothing. Handlers live inside this one callback, so the engine's tags
// are always answered before any callback the game appends.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/entity/NEntity.h"

class NDefinedComponent;

class NDefaultCreationCallbacks {
 public:
  using Handler = NDefinedComponent* (*)(NEntity*);

  // Tag to handler; filled with all 66 tags on first use.
  static NUtilMap<Handler, NHashedString> TagMap;

  // The engine's creation callback: the handler's component for the tag, or
  // null for an unknown tag or a class not registered yet.
  static NDefinedComponent* DefaultCreation(NEntity* entity, NHashedString tag);
  // Fills TagMap when it is empty.
  static void TryInitMap();

  // Every handler does the same for its class: the entity's component of
  // the class (or of a class derived from it), else a new one.
  template <typename C>
  static NDefinedComponent* HandleComponent(NEntity* entity) {
    return entity ? entity->AddComponent<C>() : nullptr;
  }
  // Installs C's handler under every tag the table gives C's class name.
  template <typename C>
  static bool RegisterComponentClass() {
    return RegisterHandler(C::StaticGetClassName(), &HandleComponent<C>);
  }
  // Installs (or, with null, withdraws) the handler of a class of the table.
  // A class the table does not name is logged and refused.
  static bool RegisterHandler(NHashedString className, Handler handler);
  // The handler now installed for a class of the table, or null.
  static Handler GetHandler(NHashedString className);

  // The handlers of the classes that live in this folder, installed from
  // the start.
  static NDefinedComponent* HandleGUID(NEntity* entity);
  static NDefinedComponent* HandleName(NEntity* entity);

  // Size of the table, for whoever walks it.
  static constexpr unsigned kTagCount = 66;
  static constexpr unsigned kClassCount = 47;
};

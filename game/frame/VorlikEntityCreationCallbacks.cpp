/*
 * Makes the game's entities by class name: a name is matched to an index in a fixed list, and the
 * maker stored at that index is called. Folders register and withdraw makers through the same
 * lookup, so creation and registration accept exactly the same names.
 */
#include "game/frame/VorlikEntityCreationCallbacks.h"

#include "engine/core/NLogger.h"

namespace {

using Maker = VorlikEntityCreationCallbacks::Maker;

constexpr const char* kEntityClassNames[] = {"VorlikEntity", "MapPlayer",   "Player",         "GroupManager",
                                             "CRTRef",       "WorldEntity", "DynWorldEntity", "IntroCard"};
// Counted from the list, so a name added there gets its slot and its hash without further changes.
constexpr int kClassCount = int(sizeof(kEntityClassNames) / sizeof(kEntityClassNames[0]));

// Constant-initialised, so a folder may fill its slot from any start-up code.
Maker gEntitySlots[kClassCount] = {};

int EntitySlotOf(NHashedString className) {
  // Hashed once, on the first call, so the lookup is ready even when another file's start-up code
  // registers first.
  static const struct Hashed {
    NHashedString names[kClassCount];
    Hashed() {
      for (int i = 0; i < kClassCount; ++i) names[i] = NHashedString(kEntityClassNames[i]);
    }
  } hashed;
  for (int i = 0; i < kClassCount; ++i)
    if (className == hashed.names[i]) return i;
  return -1;
}

}  // namespace

NEntity* VorlikEntityCreationCallbacks::ExtendedEntityCreation(NHashedString className) {
  const int slot = EntitySlotOf(className);
  // An unknown name and an empty slot both give null, with no log line.
  return slot >= 0 && gEntitySlots[slot] ? gEntitySlots[slot]() : nullptr;
}

bool VorlikEntityCreationCallbacks::RegisterMaker(NHashedString className, Maker maker) {
  const int slot = EntitySlotOf(className);
  if (slot < 0) {
    const char* text = className.getString();
    NLog("VorlikEntityCreationCallbacks: \"%s\" is not one of the game's entity classes", text ? text : "");
    return false;
  }
  gEntitySlots[slot] = maker;
  return true;
}

Maker VorlikEntityCreationCallbacks::GetMaker(NHashedString className) {
  const int slot = EntitySlotOf(className);
  return slot >= 0 ? gEntitySlots[slot] : nullptr;
}

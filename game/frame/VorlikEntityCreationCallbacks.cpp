#include "game/frame/VorlikEntityCreationCallbacks.h"

#include "engine/core/NLogger.h"

namespace {

using Maker = VorlikEntityCreationCallbacks::Maker;

constexpr const char* kClassNames[] = {"VorlikEntity", "MapPlayer",      "Player",       "GroupManager",
                                       "CRTRef",       "WorldEntity",    "DynWorldEntity", "IntroCard"};
constexpr int kClassCount = int(sizeof(kClassNames) / sizeof(kClassNames[0]));

// Constant-initialised, so a folder may fill its slot from any start-up code.
Maker gSlots[kClassCount] = {};

int SlotOf(NHashedString className) {
  static const struct Hashed {
    NHashedString names[kClassCount];
    Hashed() {
      for (int i = 0; i < kClassCount; ++i) names[i] = NHashedString(kClassNames[i]);
    }
  } hashed;
  for (int i = 0; i < kClassCount; ++i)
    if (className == hashed.names[i]) return i;
  return -1;
}

}  // namespace

NEntity* VorlikEntityCreationCallbacks::ExtendedEntityCreation(NHashedString className) {
  const int slot = SlotOf(className);
  return slot >= 0 && gSlots[slot] ? gSlots[slot]() : nullptr;
}

bool VorlikEntityCreationCallbacks::RegisterMaker(NHashedString className, Maker maker) {
  const int slot = SlotOf(className);
  if (slot < 0) {
    const char* text = className.getString();
    NLog("VorlikEntityCreationCallbacks: \"%s\" is not one of the game's entity classes", text ? text : "");
    return false;
  }
  gSlots[slot] = maker;
  return true;
}

Maker VorlikEntityCreationCallbacks::GetMaker(NHashedString className) {
  const int slot = SlotOf(className);
  return slot >= 0 ? gSlots[slot] : nullptr;
}

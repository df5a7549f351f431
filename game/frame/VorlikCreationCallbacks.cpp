/*
 * Turns a definition tag into a component of an entity in two steps: the tag map leads to one
 * fixed handler per class, and that handler calls whatever function is in the class's slot at that
 * moment. One macro list yields the slot numbers, the class names and the handler bodies, so the
 * three stay in the same order. Registration finds a slot by class name and writes only there, so
 * it works before the tag map is filled and takes effect on the next creation. Slots are shared,
 * unlocked state.
 */
#include "game/frame/VorlikCreationCallbacks.h"

#include "engine/core/NLogger.h"
#include "engine/entity/NDefinedComponent.h"
#include "engine/entity/NEntity.h"

using Handler = VorlikCreationCallbacks::Handler;

// Every class the table makes, in table order; handler Handle<Name> makes
// the class <Name>Component.
// clang-format off
#define VORLIK_GAME_COMPONENTS(X)                                                                            \
  X(DebugStart) X(Teleport) X(Door) X(Climb) X(Hidden) X(Bullet) X(Group) X(Pop) X(Crouch) X(Combat) X(Idle) \
  X(BGMusic) X(Cam2D) X(Transition) X(TeleportEntry) X(Overworld) X(AttachmentInformant) X(Bounding)        \
  X(Equipment) X(HUD) X(Title) X(Loot) X(DynEntRec) X(AutoCollect) X(SineWave) X(Crawl) X(Touch) X(Secret)  \
  X(Damage) X(Swim) X(Elevator) X(Flying) X(World) X(PlayTime) X(Seed) X(Lives) X(EventLock)
// clang-format on

namespace {

// clang-format off
enum Slot : unsigned {
// Expands to one enumerator per class in list order: DebugStart is 0, Teleport 1, Door 2.
// kSlotCount follows the last one and so equals the number of classes, 37, which the assertion
// below checks against the header.
#define VORLIK_SLOT(Name) Slot_##Name,
  VORLIK_GAME_COMPONENTS(VORLIK_SLOT)
#undef VORLIK_SLOT
  kSlotCount
};
// clang-format on
static_assert(kSlotCount == VorlikCreationCallbacks::kClassCount);

// Indexed by Slot. The macro joins two literals, so X(Door) gives "DoorComponent" at index 2.
// These strings must equal the registered classes' own names, or RegisterHandler refuses them.
constexpr const char* kComponentClassNames[kSlotCount] = {
#define VORLIK_CLASS_NAME(Name) #Name "Component",
    VORLIK_GAME_COMPONENTS(VORLIK_CLASS_NAME)
#undef VORLIK_CLASS_NAME
};

// Constant-initialised, so a folder may fill its slots from any start-up code.
Handler gComponentSlots[kSlotCount] = {};

// Reads the slot anew on each call, so a handler registered or withdrawn later counts at once. An
// empty slot gives null instead of a call through a null pointer.
NDefinedComponent* FromSlot(Slot slot, NEntity* entity) {
  const Handler handler = gComponentSlots[slot];
  return handler ? handler(entity) : nullptr;
}

struct TagRow {
  const char* tag;
  Handler handler;
};

// Every tag the game knows, in the order the map is filled.
constexpr TagRow kTagTable[] = {
    {"Start", &VorlikCreationCallbacks::HandleDebugStart},
    {"DebugStart", &VorlikCreationCallbacks::HandleDebugStart},
    {"Teleport", &VorlikCreationCallbacks::HandleTeleport},
    {"Door", &VorlikCreationCallbacks::HandleDoor},
    {"Climb", &VorlikCreationCallbacks::HandleClimb},
    {"Hidden", &VorlikCreationCallbacks::HandleHidden},
    {"Bullet", &VorlikCreationCallbacks::HandleBullet},
    {"Group", &VorlikCreationCallbacks::HandleGroup},
    {"Pop", &VorlikCreationCallbacks::HandlePop},
    {"Crouch", &VorlikCreationCallbacks::HandleCrouch},
    {"Combat", &VorlikCreationCallbacks::HandleCombat},
    {"Idle", &VorlikCreationCallbacks::HandleIdle},
    {"Music", &VorlikCreationCallbacks::HandleBGMusic},
    {"BGMusic", &VorlikCreationCallbacks::HandleBGMusic},
    {"Cam2D", &VorlikCreationCallbacks::HandleCam2D},
    {"Transition", &VorlikCreationCallbacks::HandleTransition},
    {"TeleportEntry", &VorlikCreationCallbacks::HandleTeleportEntry},
    {"Overworld", &VorlikCreationCallbacks::HandleOverworld},
    {"Throw", &VorlikCreationCallbacks::HandleAttachmentInformant},
    {"AttachmentInformant", &VorlikCreationCallbacks::HandleAttachmentInformant},
    {"Bound", &VorlikCreationCallbacks::HandleBounding},
    {"Bounds", &VorlikCreationCallbacks::HandleBounding},
    {"Bounding", &VorlikCreationCallbacks::HandleBounding},
    {"Equipment", &VorlikCreationCallbacks::HandleEquipment},
    {"HUD", &VorlikCreationCallbacks::HandleHUD},
    {"Title", &VorlikCreationCallbacks::HandleTitle},
    {"Loot", &VorlikCreationCallbacks::HandleLoot},
    {"DynEntRec", &VorlikCreationCallbacks::HandleDynEntRec},
    {"AutoCollect", &VorlikCreationCallbacks::HandleAutoCollect},
    {"SineWave", &VorlikCreationCallbacks::HandleSineWave},
    {"Crawl", &VorlikCreationCallbacks::HandleCrawl},
    {"Touch", &VorlikCreationCallbacks::HandleTouch},
    {"Secret", &VorlikCreationCallbacks::HandleSecret},
    {"Damage", &VorlikCreationCallbacks::HandleDamage},
    {"Swim", &VorlikCreationCallbacks::HandleSwim},
    {"Elevator", &VorlikCreationCallbacks::HandleElevator},
    {"Flying", &VorlikCreationCallbacks::HandleFlying},
    {"World", &VorlikCreationCallbacks::HandleWorld},
    {"PlayTime", &VorlikCreationCallbacks::HandlePlayTime},
    {"Seed", &VorlikCreationCallbacks::HandleSeed},
    {"Lives", &VorlikCreationCallbacks::HandleLives},
    {"EventLock", &VorlikCreationCallbacks::HandleEventLock},
};
// 37 classes plus five additional tags make 42: "Start", "Music", "Throw", "Bound" and "Bounds"
// each share a handler with another row. A new row needs kTagCount raised with it.
static_assert(sizeof kTagTable / sizeof kTagTable[0] == VorlikCreationCallbacks::kTagCount);

// The slot of a class of the table, or kSlotCount.
unsigned ComponentSlotOf(NHashedString className) {
  // Hashes the names anew on every search, which only registration and GetHandler pay for;
  // creation reaches its slot by number.
  for (unsigned slot = 0; slot < kSlotCount; ++slot)
    if (NHashedString(kComponentClassNames[slot]) == className) return slot;
  return kSlotCount;
}

// A tag whose class is missing is logged on its first request of the run
// only: every definition that names it asks twice, and many entities share
// one definition.
void ReportEmptySlot(NHashedString tag) {
  // Kept for the whole run, so a tag reported once stays silent even if its class is registered
  // and later withdrawn.
  static NUtilMap<bool, NHashedString> reported;
  if (reported(tag)) return;
  reported.insert(true, tag);
  const char* text = tag.getString();
  NLog("VorlikCreationCallbacks: no component class is registered for the tag \"%s\"; the node is skipped",
       text ? text : "");
}

}  // namespace

NUtilMap<Handler, NHashedString> VorlikCreationCallbacks::TagMap;

// Gives each Handle function declared in the header its body, with the slot number fixed at
// compile time. A class added to the list needs its declaration there too, or this does not
// compile.
#define VORLIK_HANDLER(Name)                                                  \
  NDefinedComponent* VorlikCreationCallbacks::Handle##Name(NEntity* entity) { \
    return FromSlot(Slot_##Name, entity);                                     \
  }
VORLIK_GAME_COMPONENTS(VORLIK_HANDLER)
#undef VORLIK_HANDLER

void VorlikCreationCallbacks::TryInitMap() {
  // Any entry counts as filled, so nothing may be put in the map before this has run. It need not
  // be refilled when slots change, because it holds the fixed Handle functions, not the registered
  // ones.
  if (TagMap.size() != 0) return;
  for (const TagRow& row : kTagTable) TagMap[NHashedString(row.tag)] = row.handler;
}

NDefinedComponent* VorlikCreationCallbacks::ExtendedCreation(NEntity* entity, NHashedString tag) {
  TryInitMap();
  const Handler* handler = TagMap(tag);
  // A tag that is not the game's ends here without a log line; only a known tag can reach the
  // report below.
  if (!handler || !*handler) return nullptr;
  NDefinedComponent* component = (*handler)(entity);
  // Without an entity, a null result does not show that the class is missing, so it is not
  // reported.
  if (!component && entity) ReportEmptySlot(tag);
  return component;
}

bool VorlikCreationCallbacks::RegisterHandler(NHashedString className, Handler handler) {
  const unsigned slot = ComponentSlotOf(className);
  if (slot == kSlotCount) {
    const char* text = className.getString();
    NLog("VorlikCreationCallbacks: no tag makes a \"%s\"; handler not registered", text ? text : "");
    return false;
  }
  // Replaces whatever the slot held, without a check: the last registration wins, and null empties
  // the slot.
  gComponentSlots[slot] = handler;
  return true;
}

Handler VorlikCreationCallbacks::GetHandler(NHashedString className) {
  const unsigned slot = ComponentSlotOf(className);
  // Null stands both for an empty slot and for a class the table does not name.
  return slot == kSlotCount ? nullptr : gComponentSlots[slot];
}

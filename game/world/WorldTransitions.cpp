/*
 * Links the rooms-and-doors components to the rest of the game through static functions that keep
 * no state of their own. Register adds the component classes and fills two action slots, and
 * Withdraw undoes both at shut-down. For a teleport, TeleportTarget turns a destination's name
 * into a map, room and entity, the same three values NewDoorTransition takes to build the
 * transition. The functions that take the player look its component up afresh on every call and
 * pass the work on.
 */
#include "game/world/WorldTransitions.h"

#include "engine/app/NStartup.h"
#include "engine/core/NLogger.h"
#include "engine/entity/NEntity.h"
#include "game/frame/VorlikActionCallbacks.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/world/DoorComponent.h"
#include "game/world/DoorTransition.h"
#include "game/world/RoomTransition.h"
#include "game/world/TeleportComponent.h"

namespace {

using TransitionClasses =
    VorlikCreationCallbacks::Classes<TransitionComponent, DoorComponent, TeleportComponent, TeleportEntryComponent>;

// A null entity and an entity without the component both give nullptr, so callers need a single
// test.
template <typename C>
C* Of(NEntity* entity) {
  return entity ? entity->GetComponent<C>() : nullptr;
}

// Null must not reach the log's %s, so a name without text becomes the empty string.
const char* NameText(NHashedString name) {
  const char* text = name.getString();
  return text ? text : "";
}

}  // namespace

void WorldTransitions::Register() {
  TransitionClasses::Register();
  VorlikActionSlots::TeleportTarget = &WorldTransitions::TeleportTarget;
  VorlikActionSlots::NewDoorTransition = &WorldTransitions::NewDoorTransition;
  NShutdown::AddRelease(&WorldTransitions::Withdraw);
}

void WorldTransitions::Withdraw() {
  TransitionClasses::Withdraw();
  // Each slot is cleared only while it still holds this function; one filled by other code since
  // then is left alone.
  if (VorlikActionSlots::TeleportTarget == &WorldTransitions::TeleportTarget)
    VorlikActionSlots::TeleportTarget = nullptr;
  if (VorlikActionSlots::NewDoorTransition == &WorldTransitions::NewDoorTransition)
    VorlikActionSlots::NewDoorTransition = nullptr;
}

// The three outputs are written only on success; on false they keep the caller's values.
bool WorldTransitions::TeleportTarget(NHandle self, NHashedString destination, NHashedString& map, POINT& room,
                                      NHashedString& entity) {
  TeleportComponent* teleport = Resolve<TeleportComponent>(static_cast<NRTTIBase*>(self));
  if (!teleport) return false;
  const TeleportDestination* found = teleport->FindDestination(destination);
  if (!found) {
    NLog("Teleport: no destination \"%s\"; staying put", NameText(destination));
    return false;
  }
  map = found->Map;
  room = POINT(found->MapX, found->MapY);
  entity = found->Entity;
  return true;
}

// The caller gets a bare pointer from new; nothing here keeps or deletes it.
NSubroutine* WorldTransitions::NewDoorTransition(NHashedString map, POINT room, NHashedString entity) {
  return new DoorTransition(map, room, entity);
}

NSubroutine* WorldTransitions::NewRoomTransition(int32_t type, POINT direction, NVec3 const& shift) {
  return new Transition(type, direction, shift);
}

void WorldTransitions::StoreTransitionPosition(NEntity* player, NVec3 const& position) {
  if (TransitionComponent* transition = Of<TransitionComponent>(player)) transition->Position = position;
}

// True means only that the component exists, not that a position was ever stored. On false, out is
// untouched.
bool WorldTransitions::GetTransitionPosition(NEntity* player, NVec3& out) {
  TransitionComponent* transition = Of<TransitionComponent>(player);
  if (!transition) return false;
  out = transition->Position;
  return true;
}

void WorldTransitions::SetUpDoorProbe(NEntity* player, NHashedString primitive, uint32_t filter) {
  if (DoorComponent* door = Of<DoorComponent>(player)) {
    door->SweepPrimitiveName = primitive;
    door->SearchMask = filter;
  }
}

void WorldTransitions::UpdateDoor(NEntity* player) {
  if (DoorComponent* door = Of<DoorComponent>(player)) door->Update();
}

// False covers both a player without the component and a Frob that returned false.
bool WorldTransitions::FrobDoor(NEntity* player) {
  DoorComponent* door = Of<DoorComponent>(player);
  return door && door->Frob();
}

void WorldTransitions::RenderDoorPrompt(NEntity* player) {
  if (DoorComponent* door = Of<DoorComponent>(player)) door->Render();
}

// Upkeep gets holding and moveX by reference, so it can change the caller's input; without the
// component both stay as they were.
void WorldTransitions::TeleportUpkeep(NEntity* player, float dt, bool& holding, float& moveX) {
  if (TeleportEntryComponent* entry = Of<TeleportEntryComponent>(player)) entry->Upkeep(dt, holding, moveX);
}

bool WorldTransitions::TeleportRunning(NEntity* player) {
  TeleportEntryComponent* entry = Of<TeleportEntryComponent>(player);
  return entry && entry->IsRunning();
}

void WorldTransitions::StartTeleportWalkIn(NEntity* player, NVec2 const& direction) {
  if (TeleportEntryComponent* entry = Of<TeleportEntryComponent>(player)) entry->Init(direction);
}

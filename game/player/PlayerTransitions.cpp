// Carrying the player across the edges of the camera bounds, and placing it
// in a freshly loaded room.

#include <algorithm>
#include <cmath>

#include "engine/app/NBaseGame.h"
#include "engine/core/NLogger.h"
#include "engine/core/NQuickSort.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NNameComponent.h"
#include "engine/entity/NSubroutine.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "game/actors/ActorWorldInterface.h"
#include "game/actors/Cam2DComponent.h"
#include "game/actors/SwimComponent.h"
#include "game/player/PlayerBase.h"
#include "game/player/PlayerWorldInterface.h"

namespace {

// Null while there is no core or the core is not an NBaseGame; callers test for it before use.
NBaseGame* PlayerGame() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

bool PlayerFinite(NVec3 const& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

NVec3 PlayerLerp(NVec3 const& a, NVec3 const& b, float t) { return a + (b - a) * t; }

// Without a registered world a default POINT stands in, so the room arithmetic below still has an
// origin.
POINT PlayerCurrentRoom() {
  return ActorWorldInterface::Instance ? ActorWorldInterface::Instance->GetCurrentRoom() : POINT();
}

// Orders debug starts for QuickSort by asking the world; with no world every pair compares equal.
int CompareDebugStarts(NHandle const* a, NHandle const* b, void* /*userData*/) {
  return PlayerWorldInterface::Instance ? PlayerWorldInterface::Instance->CompareDebugStarts(*a, *b) : 0;
}

// The position of the last dynamic entity named name that has a spatial
// component; false when none matches.
bool FindNamedEntity(NHashedString name, NVec3& out) {
  // The scan runs to the end of the list, so a later match overwrites an earlier one. When nothing
  // matches, out keeps the caller's value, which OnRoomLoad relies on for its default place.
  NBaseGame* game = PlayerGame();
  if (!game) return false;
  bool found = false;
  for (unsigned i = 0; i < game->dynamicEntities.size(); ++i) {
    NEntity* entity = Cast<NEntity>(static_cast<NRTTIBase*>(game->dynamicEntities[i]));
    NNameComponent* named = entity ? entity->GetComponent<NNameComponent>() : nullptr;
    NSpatialComponent* spatial = entity ? entity->GetComponent<NSpatialComponent>() : nullptr;
    if (!named || !spatial || named->name != name) continue;
    out = spatial->Game_Curr.Position;
    found = true;
  }
  return found;
}

}  // namespace

// Brings v into 0..size with both ends allowed, because a crossing puts the player exactly on 0 or
// on size and must keep that side. With size 256: -10 gives 246, 266 gives 10, 256 stays 256, and
// 512 gives 256 rather than 0.
float PlayerBase::WrapIntoRoom(float v, float size) {
  // fmod is exact, so huge positions wrap as far as the loop of whole-room
  // steps would have gone, without the loop.
  if (v < 0.0f) {
    const float r = std::fmod(v, size);
    return r < 0.0f ? r + size : r;
  }
  if (v > size) {
    const float r = std::fmod(v, size);
    return r == 0.0f ? size : r;
  }
  return v;
}

// Holds only x; y and velocity are left alone. If the bounds are narrower than twice the margin,
// the right-hand test runs last and decides.
void PlayerBase::ClampInsideBounds(float margin) {
  NSpatialComponent* spatial = GetComponent<NSpatialComponent>();
  if (!spatial) return;
  const ActorCameraBounds bounds = ActorWorldInterface::CameraBounds(false);
  float& x = spatial->Game_Curr.Position.x;
  if (x < bounds.Left + margin) x = bounds.Left + margin;
  if (x > bounds.Right - margin) x = bounds.Right - margin;
}

// Takes this entity off the game's list while the list is cleared, so the clearing does not reach
// it, then puts it back at the end. An entity that was not listed beforehand is not added.
void PlayerBase::ClearRoomEntities() {
  NBaseGame* game = PlayerGame();
  if (!game) return;
  const int listed = game->dynamicEntities.find(GetHandle());
  if (listed >= 0) game->dynamicEntities.erase(unsigned(listed));
  game->ClearDynamicEntities(false);
  if (listed >= 0) game->dynamicEntities.push(GetHandle());
}

// Compares the step's start with its end to find a crossed camera bound, top and bottom first,
// then the sides. It works on the copies p and v, so a refused crossing leaves the real position
// alone unless it is clamped or put back explicitly. An accepted one goes to TransitionRooms with
// the room step (cx, cy) and the position expressed in the entered room.
void PlayerBase::CheckTransitionRooms() {
  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  if (subroutines->IsSubroutineRunning(NHashedString("Door Transition"))) return;
  NSpatialComponent* spatial = GetComponent<NSpatialComponent>();
  if (!spatial) return;

  NVec3 p = spatial->Game_Curr.Position;
  NVec3 v = spatial->Game_Curr.Velocity;
  const NVec3 p0 = spatial->Game_Prev.Position;
  const NVec3 v0 = spatial->Game_Prev.Velocity;
  // Must come before the floor-to-integer conversions below, which are undefined for NaN or
  // infinity. The step's start is restored only if its position and velocity are both finite.
  if (!PlayerFinite(p) || !PlayerFinite(v)) {
    NLog("Player: refused the non-finite position (%g, %g); kept the step's start", double(p.x), double(p.y));
    if (PlayerFinite(p0) && PlayerFinite(v0)) {
      spatial->Game_Curr.Position = p0;
      spatial->Game_Curr.Velocity = v0;
    }
    return;
  }
  const float dx = p.x - p0.x;
  const float dy = p.y - p0.y;

  bool crossing = false;
  bool heldAbove = false;
  bool missingRoom = false;
  int32_t cx = 0;
  int32_t cy = 0;
  EdgeTransition edge;
  const POINT room0 = PlayerCurrentRoom();
  const ActorCameraBounds bounds = ActorWorldInterface::CameraBounds(false);

  if (dx * dx + dy * dy > 0.0f) {
    // Room steps relative to the current room: 0 is the room itself, -1 the one to the left or
    // above, 1 the one to the right or below.
    cx = int32_t(std::floor(p.x / kRoomWidth));
    cy = int32_t(std::floor(p.y / kRoomHeight));

    if (dy != 0.0f && (p.y > bounds.Bottom || p.y < bounds.Top)) {
      const bool down = p.y > bounds.Bottom;
      // Steps back across the edge to the room being left, since the edge record belongs to that
      // room. Falling out of the bottom with cy = 1 gives row room0.y + 1 - 1, the current one.
      const POINT leaving(room0.x + cx, room0.y + cy + (down ? -1 : 1));
      edge = PlayerWorldInterface::Edge(leaving, down ? RoomEdge_Bottom : RoomEdge_Top);
      const POINT destination(room0.x + cx, room0.y + cy);
      // A top or bottom edge that leads nowhere is not crossed and y is not clamped, so the player
      // may move on beyond it.
      if (edge.HasTargetRoom || edge.HasAltTarget || PlayerWorldInterface::RoomExists(destination)) {
        // The fraction of the step at which the bound was met. From y 200 to 212 with the bound at
        // 208, t is 8/12, and position and velocity are both taken at that moment. A start already
        // past the bound, say 210, gives t = -1 and still lands on 208.
        const float t = ((down ? bounds.Bottom : bounds.Top) - p0.y) / dy;
        p = PlayerLerp(p0, p, t);
        v = PlayerLerp(v0, v, t);
        p.y = down ? 0.0f : kRoomHeight;
        // The column is taken again where the edge was met, as a diagonal step may end in a
        // different one.
        cx = int32_t(std::floor(p.x / kRoomWidth));
        crossing = true;
      }
    }

    if (dx != 0.0f && (p.x > bounds.Right || p.x < bounds.Left)) {
      const bool right = p.x > bounds.Right;
      // Above the top with no room to enter there, the player still belongs to this row: y = -5
      // floors to row -1, and the added 1 makes it 0 again. The y is later left unwrapped, so the
      // player enters the neighbour still above its top.
      if (p.y < bounds.Top && !crossing) {
        heldAbove = true;
        cy += 1;
      }
      const POINT leaving(room0.x + cx + (right ? -1 : 1), room0.y + cy);
      edge = PlayerWorldInterface::Edge(leaving, right ? RoomEdge_Right : RoomEdge_Left);
      const float t = ((right ? bounds.Right : bounds.Left) - p0.x) / dx;
      p = PlayerLerp(p0, p, t);
      v = PlayerLerp(v0, v, t);
      p.x = right ? 0.0f : kRoomWidth;
      cy = int32_t(std::floor(p.y / kRoomHeight)) + (heldAbove ? 1 : 0);
      crossing = true;
      // A side leading nowhere the map has is a wall, unless its record
      // names where it leads.
      const POINT destination = VorlikWorld::GetNextRoomOver(room0.x, room0.y, cx, cy);
      if (!PlayerWorldInterface::RoomExists(destination) && !edge.HasTargetRoom && !edge.HasTargetMap) {
        crossing = false;
        missingRoom = true;
      }
    }
  }

  NHealthInterface::Status status;
  // Being hurt, out of health or knocked back bars a room change just as an event lock does.
  const bool hurt = NHealthInterface::Instance && NHealthInterface::Instance->GetStatus(this, status) &&
                    (status.HurtTimer > 0.0f || status.Health == 0 || status.KnockedBack);
  const bool locked = PlayerWorldInterface::EventLocked();
  if (locked || hurt || missingRoom) {
    NCollisionComponent* collision = GetComponent<NCollisionComponent>();
    NCollisionBox* box = collision ? Cast<NCollisionBox>(collision->GetActivePrimitive()) : nullptr;
    // When merely hurt, the player's centre may come within the collision skin of the bound; under
    // a lock or at a missing room the box's half width is added, so the whole body stays inside.
    // This runs on every such call, whether or not an edge was crossed.
    float margin = NCollisionSpace::GetSkin();
    if (box && (locked || missingRoom)) margin += box->Extents.x;
    if (box || missingRoom) ClampInsideBounds(margin);
    return;
  }
  // Bounds that lie inside a room can be crossed without leaving it; both steps are then 0 and
  // nothing changes.
  if (!crossing || (cx == 0 && cy == 0)) return;

  NBasingComponent* basing = GetComponent<NBasingComponent>();
  if (basing && basing->Parent) {
    // Rooms are never changed from a moving platform: off it, and back to
    // where the step began.
    basing->TryUnbase(true);
    spatial->Game_Curr = spatial->Game_Prev;
    return;
  }
  // The earlier check covered only the step's end. A non-finite start can still get into p or v
  // through the interpolation.
  if (!PlayerFinite(p) || !PlayerFinite(v)) {
    NLog("Player: refused the non-finite crossing position (%g, %g)", double(p.x), double(p.y));
    return;
  }
  const POINT next = VorlikWorld::GetNextRoomOver(room0.x, room0.y, cx, cy);
  p.x = WrapIntoRoom(p.x, kRoomWidth);
  if (!heldAbove) p.y = WrapIntoRoom(p.y, kRoomHeight);
  TransitionRooms(next, POINT(cx, cy), p, v, edge);
}

// Takes one of three ways by the edge record. Map, room and entry together hand everything to a
// door transition; a map without all of these places the player and defers an instant transition;
// otherwise the destination room is committed and a scroll started. On the last two, position and
// velocity must already be in the entered room's coordinates.
void PlayerBase::TransitionRooms(POINT next, POINT delta, NVec3 const& position, NVec3 const& velocity,
                                 EdgeTransition const& edge) {
  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  PlayerWorldInterface* world = PlayerWorldInterface::Instance;
  NBaseGame* game = PlayerGame();

  if (edge.HasTargetMap && edge.HasTargetRoom && edge.HasTargetEntry) {
    ClearRoomEntities();
    // The entity hidden is the game's current player, which need not be this one; this one is used
    // if the game names none.
    NEntity* shown = game ? Cast<NEntity>(static_cast<NRTTIBase*>(game->GetPlayerHandle())) : nullptr;
    if (!shown) shown = this;
    if (NRenderableComponent* renderable = shown->GetComponent<NRenderableComponent>())
      renderable->SetVisibility(false);
    const NHashedString name("Door Transition");
    subroutines->FinishSubroutine(name);
    if (NSubroutine* door = world ? world->NewDoorTransition(edge.TargetMap, edge.TargetRoom, edge.TargetEntry)
                                  : nullptr)
      subroutines->RunSubroutine(door, name, 0);
    return;
  }

  NSpatialComponent* spatial = GetComponent<NSpatialComponent>();
  Cam2DComponent* cam = GetComponent<Cam2DComponent>();
  if (!spatial) return;
  // Kept for GetDeltaToNearestAxis, which can measure from the step's start after the position has
  // been replaced below.
  if (world) world->StoreTransitionPosition(this, spatial->Game_Prev.Position);
  if (cam) cam->SetExtendedCamera(edge.Kind == 1);

  const bool instant = edge.HasTargetMap;
  if (instant) {
    ClearRoomEntities();
    const NHashedString name("Instant Transition");
    subroutines->FinishSubroutine(name);
    if (NSubroutine* jump =
            world ? world->NewInstantTransition(edge.TargetMap, edge.TargetRoom, edge.TargetEntry) : nullptr)
      subroutines->DeferSubroutine(jump, name, 0);
  }

  const POINT room0 = PlayerCurrentRoom();
  POINT destination = next;
  POINT offset;
  if (edge.HasTargetRoom) {
    destination = edge.TargetRoom;
    // For kind 1 the offset cancels the jump on the map, so the scroll covers a single room. From
    // (3,2) with delta (1,0) to target (7,2) the offset is (3,0), and qx below becomes 7 - (0 + 3
    // + 3) = 1; without it qx would be 4.
    if (edge.Kind == 1)
      offset = POINT(edge.TargetRoom.x - room0.x - delta.x, edge.TargetRoom.y - room0.y - delta.y);
  }

  const ActorCameraBounds bounds = ActorWorldInterface::CameraBounds(false);
  // Taken before the position is overwritten. The 0.01 keeps a start lying exactly on the right or
  // bottom bound from flooring into the next room.
  const float qxPos = std::clamp(spatial->Game_Prev.Position.x, bounds.Left + 0.01f, bounds.Right - 0.01f);
  const float qyPos = std::clamp(spatial->Game_Prev.Position.y, bounds.Top + 0.01f, bounds.Bottom - 0.01f);

  spatial->Game_Curr.Position = NVec3(position.x, position.y, 0.0f);
  spatial->Game_Curr.Velocity = velocity;
  spatial->Init();

  // The second camera copies the followed camera's position here, before the shift below is
  // applied to that one.
  if ((destination.x != room0.x || destination.y != room0.y) && !instant && world) {
    world->BeginCycleMeshes();
    NCamera* second = ActorWorldInterface::TransitionCamera();
    NCamera* followed = game ? game->GetDefaultCameraForComponents() : nullptr;
    if (second && followed) second->setPos(followed->position);
    world->CommitRoom(destination);
  }

  NVec3 entrance;
  if (edge.HasTargetEntry && FindNamedEntity(edge.TargetEntry, entrance)) {
    spatial->Game_Curr.Position = NVec3(entrance.x, entrance.y, 0.0f);
    spatial->Init();
    // Lifts by 4 and sweeps 12 down, so a floor from 4 above to 8 below the entrance is found;
    // with none, the player stays at the entrance's height.
    TryGround(4.0f, 12.0f);
  }

  if (edge.Kind == 0 && cam) cam->InitCamera();

  // The origin moves to the entered room; the camera moves with it unless
  // the scroll itself still has to cover that axis.
  const int32_t qx = destination.x - (int32_t(std::floor(qxPos / kRoomWidth)) + room0.x + offset.x);
  const int32_t qy = destination.y - (int32_t(std::floor(qyPos / kRoomHeight)) + room0.y + offset.y);
  const NVec3 shift(qx == 0 ? float(room0.x - destination.x) * kRoomWidth : 0.0f,
                    qy == 0 ? float(room0.y - destination.y) * kRoomHeight : 0.0f, 0.0f);
  NCameraComponent* cameraComponent = GetComponent<NCameraComponent>();
  if (cameraComponent && cameraComponent->camera)
    cameraComponent->camera->setPos(cameraComponent->camera->position + shift);
  // The camera component's own stepped position gets the same shift, so it agrees with the camera
  // moved above.
  if (cam) cam->Stepped.Camera = cam->Stepped.Camera + shift;

  if (instant) return;
  const NHashedString name("Room Transition");
  subroutines->FinishSubroutine(name);
  if (NSubroutine* scroll = world ? world->NewRoomTransition(edge.Kind, POINT(qx, qy), shift) : nullptr)
    subroutines->RunSubroutine(scroll, name, 0);
}

// Returns the way from position to the point (128, 104) of its room, with position.z passed
// through. Type 0 asks for no movement and gives a zero vector; every other type is treated alike.
NVec3 PlayerBase::GetDeltaToNearestAxis(NVec3 const& position, bool useStoredPosition, int32_t type) {
  if (type == 0) return NVec3();
  NSpatialComponent* spatial = GetComponent<NSpatialComponent>();
  NVec3 reference = spatial ? spatial->Game_Curr.Position : NVec3();
  NVec3 stored;
  if (useStoredPosition && PlayerWorldInterface::Instance &&
      PlayerWorldInterface::Instance->GetTransitionPosition(this, stored))
    reference = stored;
  if (!PlayerFinite(reference) || !PlayerFinite(position)) {
    NLog("Player: no way to the room's centre from the non-finite position (%g, %g)", double(reference.x),
         double(reference.y));
    // Zero in x and y, so a bad position causes no movement.
    return NVec3(0.0f, 0.0f, position.z);
  }
  // Whole rooms taken off the reference come off the position too.
  const float px = position.x - (reference.x - WrapIntoRoom(reference.x, kRoomWidth));
  const float py = position.y - (reference.y - WrapIntoRoom(reference.y, kRoomHeight));
  return NVec3(128.0f - px, 104.0f - py, position.z);
}

// Places the player in a loaded room: at the named entrance, or at the first debug start in the
// world's order when no entrance is given. If neither is found, (128, 120) remains. Grounding
// comes before the walk-in check and the camera and swim set-up, so those run with the player
// already settled.
void PlayerBase::OnRoomLoad(NUtilVector<NHandle>& debugStarts, NHashedString entrance) {
  if (debugStarts.size() > 1 && PlayerWorldInterface::Instance)
    QuickSort(&debugStarts[0], debugStarts.size(), &CompareDebugStarts, nullptr);

  NVec3 place(128.0f, 120.0f, 0.0f);
  if (entrance == NHashedString()) {
    // The list holds the start components' own handles; the place is their
    // entity's.
    NSpatialComponent* startSpatial =
        debugStarts.size() ? Resolve<NSpatialComponent>(static_cast<NRTTIBase*>(debugStarts[0])) : nullptr;
    if (startSpatial) place = startSpatial->Game_Curr.Position;
  } else {
    FindNamedEntity(entrance, place);
  }

  NSpatialComponent* spatial = GetComponent<NSpatialComponent>();
  if (!spatial) return;
  spatial->Game_Curr.Position = NVec3(place.x, place.y, 0.0f);
  // Placed at rest: a player of the other kind, built in place of the one
  // that left a map of that kind, takes the leaver's saved motion, and the
  // overworld avatar would otherwise drift off its cell with it.
  spatial->Game_Curr.Velocity = NVec3(0.0f, 0.0f, 0.0f);
  spatial->Game_Curr.Acceleration = NVec3(0.0f, 0.0f, 0.0f);
  spatial->Init();

  float lift = 4.0f;
  NCollisionComponent* collision = GetComponent<NCollisionComponent>();
  // Raises a taller body further, so its feet begin the sweep 4 below the place whatever its
  // height: a half height of 16 gives a lift of 12, one of 8 gives 4.
  if (NCollisionBox* box = collision ? Cast<NCollisionBox>(collision->GetActivePrimitive()) : nullptr)
    lift = box->Extents.y - 8.0f + 4.0f;
  TryGround(lift, 12.0f);

  TryEnterRoomFromTeleport();
  if (Cam2DComponent* cam = GetComponent<Cam2DComponent>()) cam->InitCamera();
  if (SwimComponent* swim = GetComponent<SwimComponent>()) swim->InitUnderwater();
}

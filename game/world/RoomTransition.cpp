/*
 * Works out the camera and player paths of a room change once, in the Transition constructor, then
 * replays them by elapsed time. Update advances the timer and passes Elapsed to UpdateCameras;
 * Deinit calls it again with Duration to reach the ends, then has the game end the outgoing meshes
 * and create the pending entities. In each phase both cameras move by the same offset, so the two
 * views stay aligned with each other.
 */
#include "game/world/RoomTransition.h"

#include <algorithm>
#include <cmath>

#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "game/world/TransitionGameInterface.h"
#include "game/world/VorlikRoomSize.h"

namespace {

// Does not clamp t; UpdateCameras passes values already held to 0 to 1.
NVec3 RoomLerp(NVec3 const& a, NVec3 const& b, float t) { return a + (b - a) * t; }

// The x half extent of the player's active box plus the skin; 0 for any
// other primitive, so such a mover is not carried.
float CarryDistance(NEntity* player) {
  NCollisionComponent* collision = player ? player->GetComponent<NCollisionComponent>() : nullptr;
  NCollisionBox* box = collision ? Cast<NCollisionBox>(collision->GetActivePrimitive()) : nullptr;
  return box ? box->Extents.x + NCollisionSpace::GetSkin() : 0.0f;
}

}  // namespace

TransitionComponent::TransitionComponent() = default;
TransitionComponent::~TransitionComponent() = default;

NHashedString TransitionComponent::GetSerialDataTag() {
  static const NHashedString tag("Transition");
  return tag;
}

void TransitionComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

Transition::Transition(TransitionType type, POINT direction, NVec3 const& shift) : Type(type == 1 ? 1 : 0) {
  TickFlags = kTickMaskRender;
  TransitionGameInterface& game = TransitionGameInterface::Get();
  NEntity* player = game.GetPlayer();

  const NVec3 alt = game.GetAltCameraPosition(player, shift, direction);
  const NVec3 cam = game.GetCameraPosition(player);
  NVec3 d1 = Type == 0 ? NVec3() : game.GetDeltaToNearestAxis(player, alt, true, Type);
  NVec3 d2 = Type == 0 ? NVec3() : game.GetDeltaToNearestAxis(player, cam, false, Type);

  // An axis is perpendicular when the step does not move along it.
  const float px = direction.x == 0 ? 1.0f : 0.0f;
  // A step of (1, 0) gives px = 0 and py = 1, so only the vertical part of the alignment is kept
  // below.
  const float py = direction.y == 0 ? 1.0f : 0.0f;
  const NVec3 e = alt + shift - cam;
  const float ex = e.x * px, ey = e.y * py;
  // A perpendicular gap under 0.1 (0.01 squared) counts as aligned. Zeroing the deltas makes
  // Phase1 zero, so no time is spent on an invisible move.
  if (ex * ex + ey * ey < 0.01f) d1.x = d1.y = d2.x = d2.y = 0.0f;
  const NVec3 d1Perp(d1.x * px, d1.y * py, 0.0f);
  const NVec3 d2Perp(d2.x * px, d2.y * py, 0.0f);
  const NVec3 step(float(direction.x) * kRoomWidth, float(direction.y) * kRoomHeight, 0.0f);

  OutgoingStart = alt;
  OutgoingMiddle = OutgoingStart + d1Perp;
  OutgoingEnd = OutgoingMiddle + step;
  // The main path is built backwards from where the camera must finish, taking off the same step
  // and alignment that the outgoing path adds.
  MainEnd = cam + d2Perp;
  MainMiddle = MainEnd - step;
  MainStart = MainMiddle - d1Perp;

  if (Type == 1) {
    const float speed = game.GetTransitionSpeed();
    // The setting multiplies time, so a larger value scrolls more slowly: at 1, 320 pixels take
    // 0.64 s. Negative values count as 0, which makes both phases zero long, like a cut.
    const float k = speed < 0.0f ? 0.0f : speed * kSecondsPerPixel;
    Phase1 = k * (std::fabs(OutgoingMiddle.x - OutgoingStart.x) + std::fabs(OutgoingMiddle.y - OutgoingStart.y));
    Phase2 = k * (std::fabs(step.x) + std::fabs(step.y));
  }
  Duration = Phase1 + Phase2;

  NSpatialComponent* spatial = player ? player->GetComponent<NSpatialComponent>() : nullptr;
  PlayerStart = spatial ? spatial->Game_Curr.Position : NVec3();
  const float m = CarryDistance(player);
  // With m = 6 and a step of (-1, 0), a player at x = 4 ends at x = -2.
  PlayerEnd = PlayerStart + NVec3(float(direction.x) * m, float(direction.y) * m, 0.0f);
}

void Transition::Init() { NTimedSubroutine::Init(); }

bool Transition::Update(float time, float delta) {
  const bool running = NTimedSubroutine::Update(time, delta);
  // Runs after the base has advanced Elapsed, and on the last tick too, since the result is only
  // returned afterwards.
  UpdateCameras(Elapsed);
  return running;
}

void Transition::Deinit(bool forced) {
  NTimedSubroutine::Deinit(forced);
  // Also done for a forced stop, so neither the cameras nor the player are left part way.
  UpdateCameras(Duration);
  TransitionGameInterface& game = TransitionGameInterface::Get();
  game.EndCycleMeshes();
  game.CreatePendingEntities(false);
}

void Transition::UpdateCameras(float time) {
  TransitionGameInterface& game = TransitionGameInterface::Get();
  NCamera* outgoing = game.GetOutgoingCamera();
  NCamera* main = game.GetMainCamera();
  // From time 0 on, a zero Phase1 never enters this branch, so it is not divided by. The player is
  // not moved during this phase.
  if (time < Phase1) {
    const float f = std::clamp(time / Phase1, 0.0f, 1.0f);
    if (outgoing) outgoing->setPos(RoomLerp(OutgoingStart, OutgoingMiddle, f));
    if (main) main->setPos(RoomLerp(MainStart, MainMiddle, f));
    return;
  }
  // With Phase1 = 0.1, Phase2 = 0.4 and time 0.2, g is 0.25. A zero Phase2, as in a cut, goes
  // straight to the end.
  const float g = Phase2 > 0.0f ? std::clamp((time - Phase1) / Phase2, 0.0f, 1.0f) : 1.0f;
  if (outgoing) outgoing->setPos(RoomLerp(OutgoingMiddle, OutgoingEnd, g));
  if (main) main->setPos(RoomLerp(MainMiddle, MainEnd, g));
  NEntity* player = game.GetPlayer();
  if (NSpatialComponent* spatial = player ? player->GetComponent<NSpatialComponent>() : nullptr) {
    // Sets the whole position from the stored path, so any other movement of the player since the
    // last call is overwritten.
    spatial->Game_Curr.Position = RoomLerp(PlayerStart, PlayerEnd, g);
    // No interpolation across the move.
    spatial->Init();
  }
}

/*
 * Walks the avatar from cell to cell and hands it to the next room when a step ends outside the
 * camera bounds. HandleOverworldMovement drives it: it advances a running step, finishes one whose
 * time is up, or starts a new one from the input. A new step needs a chosen axis and a free probe,
 * and then fixes its start and target, between which later updates interpolate. That step state
 * lives in the component, while the sweep results are shared by all instances.
 */
#include "game/player/OverworldComponent.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/NLogger.h"
#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionInterface.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "game/actors/ActorWorldInterface.h"
#include "game/player/PlayerBase.h"
#include "game/player/PlayerWorldInterface.h"
#include "game/world/VorlikCollisionFilters.h"
#include "game/world/VorlikWorld.h"

OverworldComponent::OverworldComponent() = default;
OverworldComponent::~OverworldComponent() = default;

NHashedString OverworldComponent::GetSerialDataTag() {
  static const NHashedString tag("Overworld");
  return tag;
}

void OverworldComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

const NVec2* OverworldComponent::Axes() {
  static const NVec2 axes[4] = {NVec2(0.0f, 1.0f), NVec2(0.0f, -1.0f), NVec2(1.0f, 0.0f), NVec2(-1.0f, 0.0f)};
  return axes;
}

NUtilVector<NCollisionResult>& OverworldComponent::Results() {
  static NUtilVector<NCollisionResult> results;
  return results;
}

NVec2 OverworldComponent::Normalize(const NVec2& v) {
  float inverse = 1.0f / v.length();
  // Dividing by a zero length gives infinity, which would turn the product into NaN. An inverse of
  // 0 gives (0, 0) instead.
  if (inverse > std::numeric_limits<float>::max()) inverse = 0.0f;
  return v * inverse;
}

// Works on the distance from the first centre at 8: for 30, 22 / 16 + 0.5 = 1.875 floors to 1 and
// gives 24; for 32, exactly between two centres, 2.0 gives 40.
float OverworldComponent::SnapToCell(float v) { return kCell * std::floor((v - 8.0f) / kCell + 0.5f) + 8.0f; }

void OverworldComponent::HandleOverworldMovement(float dt, NVec2 input) {
  // The lock discards input but not time, so a step already under way still advances.
  if (InputLockTimer > 0.0f) input = NVec2();
  InputLockTimer -= dt;
  if (MoveState == Moving) {
    // The update that reaches the target returns here, and the next one arrives. With dt 0.1 and
    // StepTime 0.25 the elapsed time runs 0.1, 0.2, 0.3; the fourth update arrives and, with input
    // held, begins the next step at once.
    if (StepElapsed < StepTime) {
      AdvanceStep(dt);
      return;
    }
    Arrive();
  }
  if (MoveState == Idle && input.lengthSquared() > 0.0f) TryStartStep(dt, input);
}

void OverworldComponent::AdvanceStep(float dt) {
  StepElapsed += dt;
  // The clamp stops a long frame from carrying the avatar past the target: 0.3 / 0.25 counts as 1.
  const float t = std::clamp(StepElapsed / StepTime, 0.0f, 1.0f);
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  if (!spatial) return;
  const NVec2 at = StepStart + (StepTarget - StepStart) * t;
  spatial->Game_Curr.Position = NVec3(at.x, at.y, 0.0f);
}

void OverworldComponent::TryStartStep(float dt, NVec2 input) {
  // The axis nearest the input; on a tie the earlier axis, so a diagonal
  // walks vertically.
  const NVec2* axes = Axes();
  // Starting at 0 admits just the axes that point along the input. For (0.3, -0.8) the products
  // are -0.8, 0.8, 0.3 and -0.3, so north wins.
  float best = 0.0f;
  int chosen = -1;
  for (int i = 0; i < 4; ++i) {
    const float d = axes[i].dot(input);
    if (d > best) {
      best = d;
      chosen = i;
    }
  }
  if (chosen < 0) return;
  MoveDirection = axes[chosen];
  // The probe reads MoveDirection, so the direction must be set first. The facing is played before
  // the result is acted on, which lets a blocked avatar turn.
  const bool free = ProbeIsFree();
  PlayFacing();
  if (!free) return;
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  if (!spatial) return;
  const NVec3 at = spatial->Game_Curr.Position;
  MoveState = Moving;
  StepElapsed = 0.0f;
  StepStart = NVec2(at.x, at.y);
  const NVec2 target = StepStart + Normalize(MoveDirection) * kCell;
  // Snapping both coordinates keeps small errors from adding up over many steps. From x = 27
  // eastwards the raw target 43 becomes 40, back on the grid.
  StepTarget = NVec2(SnapToCell(target.x), SnapToCell(target.y));
  // The first update of a step already moves.
  AdvanceStep(dt);
}

bool OverworldComponent::ProbeIsFree() {
  NCollisionComponent* collision = Owner ? Owner->GetComponent<NCollisionComponent>() : nullptr;
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  NCollisionInterface* probe = collision ? collision->GetActivePrimitive() : nullptr;
  // Without a primitive to sweep or a position to sweep from, nothing can block the step.
  if (!probe || !spatial) return true;
  NUtilVector<NCollisionResult>& results = Results();
  // Keeps its storage: probes allocate nothing once warmed up.
  results.noShrink = true;
  results.clear();
  const NVec3 start = spatial->Game_Curr.Position;
  const NVec3 end = start + NVec3(MoveDirection.x, MoveDirection.y, 0.0f) * kProbeLength;
  const uint32_t flags = 0;
  // Takes the overworld-passable bits out of the body's own sweep mask, so they do not select
  // anything for this probe.
  const uint32_t filter = collision->SweepMask & ~kCollisionFilterOverworldPassable;
  NCollisionSpace::GetInstance()->Sweep(results, probe, start, end, flags, filter);
  for (const NCollisionResult& hit : results) {
    NCollisionInterface* other = Cast<NCollisionInterface>(static_cast<NRTTIBase*>(hit.Hit));
    // A hit alone is not a wall: the other side must also say that it blocks this probe for this
    // result.
    if (other && other->BlocksOtherResult(probe, hit)) return false;
  }
  return true;
}

void OverworldComponent::PlayFacing() {
  NAnimComponent* anim = Owner ? Owner->GetComponent<NAnimComponent>() : nullptr;
  if (!anim) return;
  const char* name = "East";
  // MoveDirection is one of the unit axes here, so one component is 1 or -1 and passes the
  // threshold. East is what remains when the other three tests fail.
  if (MoveDirection.y < -kFacingThreshold)
    name = "North";
  else if (MoveDirection.y > kFacingThreshold)
    name = "South";
  else if (MoveDirection.x < -kFacingThreshold)
    name = "West";
  anim->StopAll(true);
  anim->Play(NHashedString(name), false, -1.0f);
}

void OverworldComponent::Arrive() {
  MoveState = Idle;
  NCollisionComponent* collision = Owner ? Owner->GetComponent<NCollisionComponent>() : nullptr;
  if (collision) collision->SetCollision(true);
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  if (!spatial) return;
  NVec3 p = spatial->Game_Curr.Position;
  const NVec3 v = spatial->Game_Curr.Velocity;
  // Checked before the room arithmetic, because converting a NaN, an infinity or an oversized
  // float to an integer is undefined.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
    NLog("Overworld: refused the non-finite position (%g, %g); back to the step's start", double(p.x),
         double(p.y));
    spatial->Game_Curr.Position = NVec3(StepStart.x, StepStart.y, 0.0f);
    return;
  }

  // Positions are relative to the current room, and floor rounds towards negative infinity: x = -8
  // gives offset -1, the room to the left, where truncation would give 0.
  const float rxf = std::floor(p.x / kRoomWidth);
  const float ryf = std::floor(p.y / kRoomHeight);
  // Beyond any map: no room offset fits the integers.
  constexpr float kLimit = 1.0e6f;
  if (!(std::fabs(rxf) < kLimit && std::fabs(ryf) < kLimit)) {
    NLog("Overworld: refused the position (%g, %g) beyond any map", double(p.x), double(p.y));
    spatial->Game_Curr.Position = NVec3(StepStart.x, StepStart.y, 0.0f);
    return;
  }
  const int32_t rx = int32_t(rxf);
  const int32_t ry = int32_t(ryf);
  const ActorCameraBounds bounds = ActorWorldInterface::CameraBounds(false);
  const POINT cur = ActorWorldInterface::Instance ? ActorWorldInterface::Instance->GetCurrentRoom() : POINT();

  bool crossed = false;
  EdgeTransition edge;
  // The edge belongs to the last room before the crossing: leaving by the bottom with ry = 1 names
  // cur.y + 1 - 1, the current room. The horizontal test runs second, so at a corner its edge
  // replaces the vertical one.
  if (p.y > bounds.Bottom) {
    edge = PlayerWorldInterface::Edge(POINT(cur.x + rx, cur.y + ry - 1), RoomEdge_Bottom);
    crossed = true;
  } else if (p.y < bounds.Top) {
    edge = PlayerWorldInterface::Edge(POINT(cur.x + rx, cur.y + ry + 1), RoomEdge_Top);
    crossed = true;
  }
  if (p.x > bounds.Right) {
    edge = PlayerWorldInterface::Edge(POINT(cur.x + rx - 1, cur.y + ry), RoomEdge_Right);
    crossed = true;
  } else if (p.x < bounds.Left) {
    edge = PlayerWorldInterface::Edge(POINT(cur.x + rx + 1, cur.y + ry), RoomEdge_Left);
    crossed = true;
  }
  // Being past the camera bounds is not enough; the position must also lie in another room cell.
  if (!crossed || (rx == 0 && ry == 0)) return;

  const POINT destination = VorlikWorld::GetNextRoomOver(cur.x, cur.y, rx, ry);
  p.x = PlayerBase::WrapIntoRoom(p.x, kRoomWidth);
  p.y = PlayerBase::WrapIntoRoom(p.y, kRoomHeight);
  if (PlayerBase* player = Cast<PlayerBase>(static_cast<NRTTIBase*>(Owner)))
    player->TransitionRooms(destination, POINT(rx, ry), p, v, edge);
}

/*
 * Answers ladder questions by turning the actor's collision box into a range of tile cells and
 * testing their types. Mounting starts the "Climb" sequence, dismounting stops it, and IsClimbing
 * reads the same animation back, so an actor without an animation component does not count as
 * climbing. Upkeep joins the parts: it takes the ladder's line from GuessLadderPos, dismounts the
 * actor if its cells hold no ladder, and otherwise moves it part of the way to that line while it
 * travels mostly vertically.
 */
#include "game/actors/ClimbComponent.h"

#include <algorithm>
#include <cmath>

#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "game/actors/ActorWorldInterface.h"

namespace {

const NHashedString& ClimbSequence() {
  static const NHashedString name("Climb");
  return name;
}

// A cell index for a pixel coordinate. Positions far outside any map are
// held to a range the integer takes, so a runaway body never overflows it.
int ClimbCellOf(float pixels) {
  constexpr float kLimit = 1.0e6f;
  // Rounds down, not toward 0: pixel 15 is in cell 1 and pixel -3 in cell -1.
  const float cell = std::floor(pixels / ClimbComponent::kCellSize);
  // The comparisons are negated so that a NaN, which fails both, returns here and does not reach
  // the integer cast.
  if (!(cell > -kLimit)) return -int(kLimit);
  if (!(cell < kLimit)) return int(kLimit);
  return int(cell);
}

bool IsLadder(int x, int y) {
  return ActorWorldInterface::CellTypeInCurrentRoom(x, y) == ClimbComponent::kLadderType;
}

}  // namespace

ClimbComponent::ClimbComponent() = default;
ClimbComponent::~ClimbComponent() = default;

void ClimbComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                         bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
}

NHashedString ClimbComponent::GetSerialDataTag() {
  static const NHashedString tag("Climb");
  return tag;
}

void ClimbComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

bool ClimbComponent::GetCellBox(unsigned flags, CellBox& out) {
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  NCollisionComponent* collision = Owner ? Owner->GetComponent<NCollisionComponent>() : nullptr;
  NCollisionInterface* primitive = collision ? collision->GetActivePrimitive() : nullptr;
  // On failure out is left untouched; a fresh CellBox is an empty range.
  if (!spatial || !primitive) return false;
  const NVec3 position = spatial->Game_Curr.Position;
  // Start and end are the same point, so the box is the one at rest, not one swept along a
  // movement.
  const NAABB box = primitive->GetStandardTraversalAABB(position, position, flags);
  out.xMin = ClimbCellOf(box.Min.x);
  // The far edge counts as touched: a box from 4 to 16 covers cells 0 to 2.
  out.xMax = ClimbCellOf(box.Max.x);
  out.yMin = ClimbCellOf(box.Min.y);
  out.yMax = ClimbCellOf(box.Max.y);
  return true;
}

// Both ends are included, and a reversed range finds nothing, which IsAtTopOfLadder relies on for
// bodies less than three rows high.
bool ClimbComponent::AnyLadder(int xMin, int xMax, int yMin, int yMax) {
  for (int x = xMin; x <= xMax; ++x)
    for (int y = yMin; y <= yMax; ++y)
      if (IsLadder(x, y)) return true;
  return false;
}

bool ClimbComponent::IsClimbing() {
  NAnimComponent* anim = Owner ? Owner->GetComponent<NAnimComponent>() : nullptr;
  return anim && anim->IsPlayingSequence(ClimbSequence(), false);
}

bool ClimbComponent::TryMount(bool bFromAbove) {
  // From above, both flags are set, which leaves one row to test: the one under the feet.
  const bool onLadder = IsOnLadder(bFromAbove, bFromAbove);
  NAnimComponent* anim = Owner ? Owner->GetComponent<NAnimComponent>() : nullptr;
  if (onLadder && anim) anim->Play(ClimbSequence(), false, -1.0f);
  return onLadder;
}

void ClimbComponent::Dismount() {
  if (NAnimComponent* anim = Owner ? Owner->GetComponent<NAnimComponent>() : nullptr)
    anim->Stop(ClimbSequence(), true);
}

bool ClimbComponent::IsOnLadder(bool bIncludeBelow, bool bLowestRowOnly) {
  CellBox cells;
  if (!GetCellBox(0, cells)) return false;
  // Rows grow downward: for a box in rows 10 to 12, bIncludeBelow extends the test to row 13, and
  // bLowestRowOnly then tests row 13 alone.
  const int rowEnd = cells.yMax + (bIncludeBelow ? 1 : 0);
  const int rowStart = bLowestRowOnly ? rowEnd : cells.yMin;
  return AnyLadder(cells.xMin, cells.xMax, rowStart, rowEnd);
}

bool ClimbComponent::IsAtTopOfLadder() {
  if (!IsClimbing()) return false;
  CellBox cells;
  if (!GetCellBox(AABBFlagGrowBySkin | AABBFlagAddOffset, cells) || cells.xMin > cells.xMax) return false;
  // For rows 10 to 13, rows 10 and 11 must be free of ladder, and some ladder cell must then lie
  // in rows 12 to 14.
  const bool upperBodyFree = !AnyLadder(cells.xMin, cells.xMax, cells.yMin, cells.yMax - 2);
  return upperBodyFree && AnyLadder(cells.xMin, cells.xMax, cells.yMin, cells.yMax + 1);
}

NVec3 ClimbComponent::GuessLadderPos(bool bIncludeBelow) {
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  if (!spatial) return NVec3();
  NVec3 position = spatial->Game_Curr.Position;
  CellBox cells;
  if (!GetCellBox(AABBFlagGrowBySkin | AABBFlagAddOffset, cells)) return position;

  const int rowEnd = cells.yMax + (bIncludeBelow ? 1 : 0);
  int left = 0, right = 0;
  for (int y = cells.yMin; y <= rowEnd; ++y) {
    left += IsLadder(cells.xMin, y);
    right += IsLadder(cells.xMax, y);
  }
  // With columns 4 and 5, ladder cells only in column 4 give x = 32, the middle of a ladder in
  // columns 3 and 4; only in column 5 they give 48. Otherwise x goes to the nearest cell edge, as
  // from 37 to 40.
  if (left > 0 && right == 0)
    position.x = kCellSize * float(cells.xMax) - kCellSize;
  else if (right > 0 && left == 0)
    position.x = kCellSize * float(cells.xMin) + 2.0f * kCellSize;
  else
    position.x = kCellSize * std::floor((position.x + 0.5f * kCellSize) / kCellSize);
  return position;
}

void ClimbComponent::Upkeep(float dt) {
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  if (!spatial || !IsClimbing()) return;

  const NVec3& up = NPhysicsGlobals::WorldUp;
  const NVec3 position = spatial->Game_Curr.Position;
  const NVec3 toLine(GuessLadderPos(true).x - position.x, 0.0f, 0.0f);
  const NVec3 correction = toLine - Projection(toLine, up);

  // The row under the feet counts unless the actor moves up.
  const NVec3 velocity = spatial->Game_Curr.Velocity;
  // With y growing downward, an actor at rest or descending keeps its hold from the row below,
  // while one moving up lets go once its box has left the ladder.
  if (!IsOnLadder(velocity.y >= 0.0f, false)) {
    // Without air friction the body would keep drifting sideways.
    NPhysicsComponent* physics = Owner->GetComponent<NPhysicsComponent>();
    if (physics && physics->MyConstants.bHasAirFriction &&
        std::fabs(physics->MyConstants.AirFriction) <= kNoAirFriction)
      physics->KillInertia();
    Dismount();
    return;
  }

  const float speed = velocity.length();
  // The guard avoids dividing by 0; an actor at rest gets a zero vector and so is not centred.
  const NVec3 unit = speed > 0.0f ? velocity / speed : NVec3();
  const NVec3 along = Projection(unit, up);
  // Moving by (1, 3) gives a squared share of 0.9 and is centred; moving by (3, 4) gives 0.64 and
  // is not.
  if (along.dot(along) > kVerticalMotion) {
    // A step of 1/60 second closes a sixth of the gap; from 0.1 second on the clamp closes it
    // whole, without overshooting.
    const float k = std::clamp(kCentringRate * dt, 0.0f, 1.0f);
    spatial->Game_Curr.Position += correction * k;
  }
}

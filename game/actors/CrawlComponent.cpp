/*
 * Keeps an actor clinging to solid tiles by turning MySide and MyDirection into a surface
 * direction and a travel direction. In each step PrepareMove sets the velocity and may turn round
 * an outer corner, then Integrate makes the swept move. Hits reach DoCollision through the handler
 * that PostLoad installs, and there the actor turns inward or reverses. Both turns shift the body
 * and pass through ReconcileTurn and SetSide to TryGround, which snaps the actor to the new
 * surface or ends crawling. Physics suppression is switched along with bCrawling, so change the
 * two together.
 */
#include "game/actors/CrawlComponent.h"

#include <cfloat>
#include <cmath>

#include "engine/core/NLogger.h"
#include "engine/entity/NEntity.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "game/world/VorlikTileType.h"

namespace {

struct CrawlNames {
  NHashedString direction{"Direction"};
  NHashedString crawling{"bCrawling"};
  NHashedString side{"MySide"};
  NHashedString myDirection{"MyDirection"};
  NHashedString suppress{"bSuppressInnerTurnsThisTick"};
  NHashedString outerTest{"OuterTest"};
  // Ordered like ECrawlSide less one, since SetSide reads sequences[side - 1]: side 1 plays "Up",
  // side 4 plays "Left".
  NHashedString sequences[4] = {NHashedString("Up"), NHashedString("Right"), NHashedString("Down"),
                                NHashedString("Left")};
};

const CrawlNames& CrawlNameSet() {
  static const CrawlNames names;
  return names;
}

// One list each for the ground and the outer test, shared by every crawler
// for the program's life: crawling allocates nothing once they have grown.
NUtilVector<NCollisionResult>& GroundResults() {
  static NUtilVector<NCollisionResult> results;
  results.noShrink = true;
  return results;
}

// Kept apart from the ground list because an outer turn runs its ground test while PrepareMove
// still holds a reference to this one. Contents last only until the next crawler's test, so
// callers clear the list before a sweep and use the results at once.
NUtilVector<NCollisionResult>& OuterResults() {
  static NUtilVector<NCollisionResult> results;
  results.noShrink = true;
  return results;
}

// Guards the sequence table: 0 or 5 would index outside its four entries.
bool IsSide(int32_t side) { return side >= CrawlSide_Up && side <= CrawlSide_Left; }

// The half size of a box along an axis.
float HalfSize(NVec3 const& axis, NVec3 const& extents) { return std::fabs(axis.dot(extents)); }

// Wall surfaces the actor climbs, and those that send it back.
bool IsClimbable(NHashedString const& surface) {
  return surface == PM_VTT_Solid || surface == PM_VTT_Ice || surface == PM_VTT_NoEffects ||
         surface == PM_VTT_Soft || surface == PM_VTT_Hard || surface == PM_VTT_Crumbling;
}

// These reverse the actor without asking BlocksCrawler; a surface in neither this list nor the
// climbable one reverses it only if the hit blocks.
bool IsReversing(NHashedString const& surface) {
  return surface == PM_VTT_NoClimb || surface == PM_VTT_VoidSolid;
}

bool IsHint(NHashedString const& surface) { return surface == PM_VTT_HintEdge || surface == PM_VTT_HintWall; }

// Zero for a zero vector and for one too short to divide by.
NVec3 UnitOf(NVec3 const& v) {
  const float length = v.length();
  // The negated test also catches NaN. The second one catches tiny lengths whose reciprocal
  // overflows: 1e-39 would give infinity, and the product would spoil the position it is added to.
  if (!(length > 0.0f) || 1.0f / length > FLT_MAX) return NVec3();
  return v * (1.0f / length);
}

}  // namespace

CrawlComponent::CrawlComponent() = default;
CrawlComponent::~CrawlComponent() = default;

// Y grows downward here, so a floor lies at +1. Sides outside 1 to 4 fall back to straight down in
// world terms.
NVec3 CrawlComponent::SurfaceDirection(int32_t side) {
  switch (side) {
    case CrawlSide_Up:
      return NVec3(0, 1, 0);
    case CrawlSide_Right:
      return NVec3(-1, 0, 0);
    case CrawlSide_Down:
      return NVec3(0, -1, 0);
    case CrawlSide_Left:
      return NVec3(1, 0, 0);
    default:
      return -NPhysicsGlobals::WorldUp;
  }
}

// Clockwise runs right on a floor, down a right face, left under a ceiling and up a left face;
// counterclockwise flips the sign. Sides outside 1 to 4 travel as Up does.
NVec3 CrawlComponent::TravelDirection(int32_t side, int32_t direction) {
  const float sense = direction == CrawlDirection_Counterclockwise ? -1.0f : 1.0f;
  switch (side) {
    case CrawlSide_Right:
      return NVec3(0, sense, 0);
    case CrawlSide_Down:
      return NVec3(-sense, 0, 0);
    case CrawlSide_Left:
      return NVec3(0, -sense, 0);
    default:
      return NVec3(sense, 0, 0);
  }
}

void CrawlComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                         bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  const CrawlNames& n = CrawlNameSet();
  // Read before the saved number so that the number wins: "counterclockwise" together with a
  // MyDirection of 0 ends up clockwise. An unknown word leaves the direction as it was.
  if (const NString* direction = node.Keys(n.direction)) {
    if (*direction ^ "clockwise")
      MyDirection = CrawlDirection_Clockwise;
    else if (*direction ^ "counterclockwise")
      MyDirection = CrawlDirection_Counterclockwise;
  }
  DoEZLoad(node, n.crawling, bCrawling);
  int side = MySide;
  // Stored unchecked; SurfaceDirection, TravelDirection and SetSide each cope with a value outside
  // 1 to 4.
  if (DoEZLoad(node, n.side, side)) MySide = side;
  int direction = MyDirection;
  if (DoEZLoad(node, n.myDirection, direction)) SetDirection(direction);
  DoEZLoad(node, n.suppress, bSuppressInnerTurnsThisTick);
}

NHashedString CrawlComponent::GetSerialDataTag() {
  static const NHashedString tag("Crawl");
  return tag;
}

void CrawlComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  const CrawlNames& n = CrawlNameSet();
  DoEZSave(section, n.crawling, bCrawling);
  DoEZSave(section, n.side, int(MySide));
  // Saved as the number, which overrides the definition's "Direction" word on loading, so an actor
  // that has reversed keeps its new direction.
  DoEZSave(section, n.myDirection, int(MyDirection));
  DoEZSave(section, n.suppress, bSuppressInnerTurnsThisTick);
}

void CrawlComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  if (NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr) {
    // Drops every handler registered earlier, so this component is the only one told of hits until
    // another is added.
    spatial->CollisionDelegate.functions.clear();
    spatial->CollisionDelegate.add(&OnCollision);
    if (NCollisionComponent* collision = Owner->GetComponent<NCollisionComponent>()) {
      // The probe stands at the entity's position and no sweep of another
      // primitive ever finds it.
      NCollisionPoint* probe = new NCollisionPoint;
      probe->SetDefaultCollisionResponseType(CollisionResponse_Slide);
      probe->SetCollision(true);
      probe->SetPrimary(false);
      collision->AddPrimitive(probe, CrawlNameSet().outerTest);
      probe->SetController(spatial);
      probe->SetCollisionFilterType(kCollisionFilterNone);
      // Filter 0 already keeps it out of every query; off the collision
      // space's list, no query spends time passing it over either.
      NCollisionSpace::GetInstance()->RemoveCollision(probe);
    }
  }
  if (NPhysicsComponent* physics = Owner ? Owner->GetComponent<NPhysicsComponent>() : nullptr) {
    physics->bSuppressPhysics = bCrawling;
    // A physics component finished before this one has grounded the body
    // and left gravity in its acceleration; crawling at a set speed, it
    // would be pulled into its floor and take it for a wall.
    NSpatialComponent* spatial = Owner->GetComponent<NSpatialComponent>();
    if (bCrawling && spatial) {
      spatial->Game_Curr.Acceleration = NVec3();
      spatial->Game_Prev.Acceleration = NVec3();
    }
  }
  // The ground test has the last word over the loaded bCrawling: a surface within reach starts
  // crawling even if the save said false, and none in reach hands the body back to physics even if
  // it said true.
  SetSide(MySide);
}

void CrawlComponent::SetDirection(int32_t direction) {
  if (direction != CrawlDirection_Clockwise && direction != CrawlDirection_Counterclockwise) {
    // The tables have two columns; anything else would read past them.
    NLog("CrawlComponent: direction %d is neither 0 nor 1; crawling clockwise", int(direction));
    direction = CrawlDirection_Clockwise;
  }
  MyDirection = direction;
}

// Hits are ignored from here until the next PrepareMove clears the flag, so a contact left over
// from falling or from being placed cannot turn the actor before its first crawling step.
void CrawlComponent::BeginCrawling() {
  bSuppressInnerTurnsThisTick = true;
  bCrawling = true;
  if (NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr) {
    spatial->Game_Curr.Velocity = NVec3();
    spatial->Game_Curr.Acceleration = NVec3();
    spatial->Init();
  }
  if (NPhysicsComponent* physics = Owner ? Owner->GetComponent<NPhysicsComponent>() : nullptr)
    physics->bSuppressPhysics = true;
}

// With both arguments false this only enters the crawling state, without looking for a surface.
void CrawlComponent::StartCrawling(bool onFloor, bool anywhere) {
  if (!bCrawling) BeginCrawling();
  if (anywhere) {
    for (int32_t side = CrawlSide_Up; side <= CrawlSide_Left; ++side) {
      SetSide(side);
      // A failed SetSide clears bCrawling through OnUngrounded and a successful one leaves or sets
      // it, so the flag tells whether this side held. OnUngrounded also resets MySide, which is
      // why the loop keeps its own counter.
      if (bCrawling) break;
    }
    if (!bCrawling) {
      // Nothing was in reach. OnUngrounded stopped the animation, so this call starts the "Up"
      // sequence again; its ground test normally fails as before and the actor stays with physics.
      SetSide(CrawlSide_Up);
      return;
    }
  }
  // Applies even after the search above found a side, so passing both flags ends on the floor or
  // not crawling at all.
  if (onFloor) SetSide(CrawlSide_Up);
}

void CrawlComponent::SetSide(int32_t side) {
  MySide = side;
  NAnimComponent* anim = Owner ? Owner->GetComponent<NAnimComponent>() : nullptr;
  if (anim && IsSide(side)) {
    // Stopped before the ground test, so a failed test leaves OnUngrounded to stop the sequence
    // started here as well.
    anim->StopAll(true);
    anim->Play(CrawlNameSet().sequences[side - 1], false, -1.0f);
  }
  TryGround(kGroundBack, kGroundReach);
}

// Succeeds only if the sweep is blocked and reports a result; a missing component, a missing
// primitive and a free sweep all end in OnUngrounded when the actor was crawling. Wherever the
// position is written directly, here and in the turns, spatial->Init() follows.
void CrawlComponent::TryGround(float back, float reach) {
  const NVec3 n = SurfaceDirection(MySide);
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  NCollisionComponent* collision = Owner ? Owner->GetComponent<NCollisionComponent>() : nullptr;
  if (spatial && collision) {
    NVec3& position = spatial->Game_Curr.Position;
    // Backing off first lets the sweep start clear of a surface the actor already touches. With 4
    // back and 12 of reach, a floor 8 units below the box is still found and one 9 units below is
    // not.
    position -= n * back;
    NUtilVector<NCollisionResult>& results = GroundResults();
    results.clear();
    NCollisionInterface* primitive = collision->GetActivePrimitive();
    if (!primitive) {
      position += n * back;
      spatial->Init();
    } else {
      const NVec3 start = position;
      const bool free = NCollisionSpace::GetInstance()->Sweep(results, primitive, start, start + n * reach, 0,
                                                              kCollisionFilterTiles);
      if (!free && results.count > 0) {
        // The reported position is where the swept primitive meets the tile, so taking it rests
        // the actor against the surface.
        position = results[0].Position;
        spatial->Init();
        if (!bCrawling) BeginCrawling();
        return;
      }
      // Undoes the back-off, so a failed test leaves the actor where it stood.
      position += n * back;
      spatial->Init();
    }
  }
  if (bCrawling) OnUngrounded();
}

// Does nothing when already off, so repeated failures are harmless. The velocity is left alone and
// carries over into the fall.
void CrawlComponent::OnUngrounded() {
  if (!bCrawling) return;
  bCrawling = false;
  MySide = CrawlSide_Up;
  if (NAnimComponent* anim = Owner ? Owner->GetComponent<NAnimComponent>() : nullptr) anim->StopAll(true);
  if (NPhysicsComponent* physics = Owner ? Owner->GetComponent<NPhysicsComponent>() : nullptr)
    physics->bSuppressPhysics = false;
}

void CrawlComponent::PrepareMove(float /*dt*/) {
  bSuppressInnerTurnsThisTick = false;
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  if (!spatial) return;
  // Must be set before the outer test, because DoOuterTurn takes its directions from this
  // velocity.
  spatial->Game_Curr.Velocity = TravelDirection(MySide, MyDirection) * kSpeed;

  NCollisionComponent* collision = Owner->GetComponent<NCollisionComponent>();
  if (!collision) return;
  NUtilVector<NCollisionResult>& results = OuterResults();
  results.clear();
  NCollisionBox* box = Cast<NCollisionBox>(collision->GetActivePrimitive());
  NCollisionInterface* probe = collision->GetPrimitiveByName(CrawlNameSet().outerTest);
  if (!box || !probe) return;

  const NVec3 n = SurfaceDirection(MySide);
  const float d = HalfSize(n, box->Extents);
  const NVec3 start = spatial->Game_Curr.Position;
  // The probe starts at the centre and runs twice the half size: with a half size of 8 it reaches
  // 16 units, 8 past the box's face. Starting at the centre, it misses only once the centre has
  // passed the edge, so the turn comes with half the box overhanging.
  const bool free = NCollisionSpace::GetInstance()->Sweep(results, probe, start, start + n * (2.0f * d), 0,
                                                          kCollisionFilterTiles);
  // Past the edge of its surface, or over a hint line, which counts as none.
  if (free || (results.count > 0 && IsHint(results[0].Piece.Surface))) DoOuterTurn();
}

void CrawlComponent::Integrate(float dt) {
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  if (!spatial) return;
  if (NBasingComponent* basing = Owner->GetComponent<NBasingComponent>())
    if (basing->Parent && basing->HardAttached) return;
  // Held motion still goes through Integrate with a zero step, whereas a hard-attached actor skips
  // it altogether.
  if (NHealthComponent* health = Owner->GetComponent<NHealthComponent>())
    if (NHealthComponent* resolved = health->ResolveHealth(nullptr))
      if (resolved->SuppressMotion()) dt = 0.0f;
  spatial->Integrate(dt);
}

void CrawlComponent::OnCollision(NEntity* entity, NCollisionResult const& result) {
  // The handler is static, so the component is looked up again through the entity; an entity
  // without one ignores the hit.
  if (CrawlComponent* crawl = entity ? entity->GetComponent<CrawlComponent>() : nullptr)
    crawl->DoCollision(result);
}

void CrawlComponent::DoCollision(NCollisionResult const& result) {
  if (bSuppressInnerTurnsThisTick) return;
  const NHashedString& surface = result.Piece.Surface;
  if (IsClimbable(surface)) {
    DoInnerTurn();
  } else if (IsReversing(surface) || BlocksCrawler(result)) {
    // Flips 0 to 1 and 1 to 0. The velocity is negated too, so it agrees with the new direction
    // before PrepareMove next sets it.
    MyDirection = (MyDirection + 1) % 2;
    if (NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr)
      spatial->Game_Curr.Velocity = -spatial->Game_Curr.Velocity;
  }
}

// The other shape is asked with the actor's active primitive as the mover; if either is missing,
// the hit counts as not blocking and the actor keeps its direction.
bool CrawlComponent::BlocksCrawler(NCollisionResult const& result) {
  NCollisionComponent* collision = Owner ? Owner->GetComponent<NCollisionComponent>() : nullptr;
  NCollisionInterface* mover = collision ? collision->GetActivePrimitive() : nullptr;
  NCollisionInterface* other = Cast<NCollisionInterface>(static_cast<NRTTIBase*>(result.Hit));
  return mover && other && other->BlocksOtherResult(mover, result);
}

// An inner corner steps the side against the direction of travel: clockwise on a floor, the actor
// moving right meets a wall and goes from Up to Left. Directions are read first, since
// ReconcileTurn changes the velocity. A square box, say 8 by 8 in half sizes, gets no shift here
// and is placed by the ground test alone.
void CrawlComponent::DoInnerTurn() {
  const NVec3 t = GetInnerTurnDir();
  const NVec3 u = UnitOf(GetBestVelocity());
  const int32_t side = Clockwise() ? MySide - 1 : MySide + 1;
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  NCollisionComponent* collision = Owner ? Owner->GetComponent<NCollisionComponent>() : nullptr;
  NCollisionBox* box = collision ? Cast<NCollisionBox>(collision->GetActivePrimitive()) : nullptr;
  if (spatial && box) {
    // A box longer along its old travel than its new one steps back from
    // the wall and up from the floor by the difference.
    const float g = HalfSize(u, box->Extents) - HalfSize(t, box->Extents);
    spatial->Game_Curr.Position += (u + t) * g;
    spatial->Init();
  }
  ReconcileTurn(side);
}

// An outer corner steps the side along the direction of travel: clockwise on a floor, Up becomes
// Right. With a half size of 8, a centre just past the edge moves 8 right and 8 down, which puts
// the box's left face at the block's right face, ready for the ground test toward the left.
void CrawlComponent::DoOuterTurn() {
  const NVec3 t = GetOuterTurnDir();
  const NVec3 u = UnitOf(GetBestVelocity());
  const int32_t side = Clockwise() ? MySide + 1 : MySide - 1;
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  NCollisionComponent* collision = Owner ? Owner->GetComponent<NCollisionComponent>() : nullptr;
  NCollisionBox* box = collision ? Cast<NCollisionBox>(collision->GetActivePrimitive()) : nullptr;
  if (spatial && box) {
    // Forward past the edge, then round the corner, and a skin's width
    // further so the new side's ground test starts clear of the surface.
    const float d = HalfSize(t, box->Extents);
    spatial->Game_Curr.Position += u * d + t * d;
    spatial->Game_Curr.Position += t * (2.0f * NCollisionSpace::GetSkin());
    spatial->Init();
  }
  ReconcileTurn(side);
}

// Rotates the velocity a quarter turn in the crawling sense: clockwise, (32, 0) becomes (0, 32),
// the travel on a right face. This comes before SetSide, whose ground test may end crawling and
// leave that velocity to physics.
void CrawlComponent::ReconcileTurn(int32_t side) {
  if (NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr) {
    const NVec3 v = GetBestVelocity();
    spatial->Game_Curr.Velocity = Clockwise() ? NVec3(-v.y, v.x, v.z) : NVec3(v.y, -v.x, v.z);
  }
  // Sides form a ring: an inner turn clockwise from Up gives 0, which is Left, and an outer one
  // from Left gives 5, which is Up.
  if (side == 0) side = CrawlSide_Left;
  if (side == 5) side = CrawlSide_Up;
  SetSide(side);
}

// A body brought nearly to rest, under about 0.03 units per second in x and y, has no usable
// heading, so the previous step's velocity supplies it. If that is zero too, the turn directions
// come out zero and the turn does not shift the body.
NVec3 CrawlComponent::GetBestVelocity() {
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  if (!spatial) return NVec3();
  const NVec3& v = spatial->Game_Curr.Velocity;
  if (v.x * v.x + v.y * v.y <= kStillSpeedSquared) return spatial->Game_Prev.Velocity;
  return v;
}

// With y downward, (1, 0) becomes (0, 1): right turns to down, clockwise on the screen.
NVec3 CrawlComponent::GetClockwiseTurnDir() {
  if (!Owner || !Owner->GetComponent<NSpatialComponent>()) return NVec3();
  const NVec3 u = UnitOf(GetBestVelocity());
  return NVec3(-u.y, u.x, u.z);
}

NVec3 CrawlComponent::GetCounterclockwiseTurnDir() {
  if (!Owner || !Owner->GetComponent<NSpatialComponent>()) return NVec3();
  const NVec3 u = UnitOf(GetBestVelocity());
  return NVec3(u.y, -u.x, u.z);
}

// Inner corners bend against the crawling sense, so a clockwise actor moving right gets (0, -1),
// up the wall. The result is the way it will travel next, not the way to its new surface.
NVec3 CrawlComponent::GetInnerTurnDir() {
  return Clockwise() ? GetCounterclockwiseTurnDir() : GetClockwiseTurnDir();
}

NVec3 CrawlComponent::GetOuterTurnDir() {
  return Clockwise() ? GetClockwiseTurnDir() : GetCounterclockwiseTurnDir();
}

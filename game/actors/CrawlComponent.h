#pragma once
// Moves an actor about the solid tiles of a room while it clings to them: on
// floors, up and down block faces, under ceilings, round outer corners and
// into inner corners, at 32 units per second, clockwise or counterclockwise
// as seen on the screen. A probe from the actor's centre toward its surface
// that finds nothing (or only a hint line) makes an outer turn; a hit of the
// actor's own move on a wall tile makes an inner turn (a crumbling one too,
// while it stands); a no-climb wall, and anything else that stops it (spikes,
// a lift's deck), sends it back the way it came, so nothing holds it still.
//
// While it crawls the actor's physics is suppressed and its entity calls
// PrepareMove and Integrate in place of the physics steps; once it loses its
// surface, physics takes over and it falls. The component does not tick.

#include <cstdint>

#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"

class NEntity;
struct NCollisionResult;

// The face of the surface block the actor is on. Turns may yield 0 and 5,
// which wrap to Left and Up; other values from data keep Up's travel and
// play no animation.
enum ECrawlSide : int32_t {
  CrawlSide_Up = 1,     // on a floor, the surface below
  CrawlSide_Right = 2,  // on a block's right face, the surface to the left
  CrawlSide_Down = 3,   // under a ceiling, the surface above
  CrawlSide_Left = 4,   // on a block's left face, the surface to the right
};

enum ECrawlDirection : int32_t {
  CrawlDirection_Clockwise = 0,
  CrawlDirection_Counterclockwise = 1,
};

class CrawlComponent : public NSerialComponent {
  NRTTI_DECLARE(CrawlComponent, NSerialComponent)

 public:
  static constexpr float kSpeed = 32.0f;
  // The ground test backs off this far and reaches this far along the
  // surface direction: a surface up to 8 units beyond the actor is found.
  static constexpr float kGroundBack = 4.0f;
  static constexpr float kGroundReach = 12.0f;
  // Below this squared speed the previous step's velocity stands in.
  static constexpr float kStillSpeedSquared = 0.001f;

  CrawlComponent();
  ~CrawlComponent() override;

  // "Direction" ("clockwise" or "counterclockwise", any case), then the
  // saved fields, which override it. A saved or defined direction other than
  // 0 or 1 is logged and read as clockwise.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  // Takes over the spatial component's collision handler, adds the
  // "OuterTest" probe, then settles on the current side (which starts
  // crawling when a surface lies within reach, and stops it otherwise).
  void PostLoad(NHandle parent, bool loaded) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // A direction other than 0 or 1 is logged and taken as clockwise.
  void SetDirection(int32_t direction);
  // Starts crawling: on the floor below, or (anywhere) on the first side of
  // Up, Right, Down, Left that has a surface within reach.
  void StartCrawling(bool onFloor, bool anywhere);
  // Makes side current, plays its sequence and grounds the actor on it.
  void SetSide(int32_t side);
  // Snaps the actor against a surface along the current side's direction
  // within reach (starting crawling), or stops crawling when there is none.
  void TryGround(float back, float reach);
  // Calculate phase: the travel velocity and the outer-corner test.
  void PrepareMove(float dt);
  // Commit phase: the swept move, held while the actor's health holds it
  // still and left to its base while it is hard-attached.
  void Integrate(float dt);

  // The spatial component's collision handler.
  static void OnCollision(NEntity* entity, NCollisionResult const& result);
  void DoCollision(NCollisionResult const& result);
  // Whether the hit stops the actor's box, rather than only being felt.
  bool BlocksCrawler(NCollisionResult const& result);
  void DoInnerTurn();
  void DoOuterTurn();
  void ReconcileTurn(int32_t side);
  void OnUngrounded();

  NVec3 GetBestVelocity();
  NVec3 GetClockwiseTurnDir();
  NVec3 GetCounterclockwiseTurnDir();
  NVec3 GetInnerTurnDir();
  NVec3 GetOuterTurnDir();

  // The unit vector from the actor toward its surface on a side.
  static NVec3 SurfaceDirection(int32_t side);
  // The travel direction on a side for a direction of travel.
  static NVec3 TravelDirection(int32_t side, int32_t direction);

  bool bCrawling = true;
  int32_t MySide = CrawlSide_Up;
  int32_t MyDirection = CrawlDirection_Clockwise;
  // Set when crawling starts, cleared by every PrepareMove: hits in between
  // neither turn nor reverse the actor.
  bool bSuppressInnerTurnsThisTick = false;

 private:
  bool Clockwise() const { return MyDirection == CrawlDirection_Clockwise; }
  // Crawling's start without choosing a side: still, physics suppressed.
  void BeginCrawling();
};

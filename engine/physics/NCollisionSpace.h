#pragma once
// The one place where collision primitives meet. Every live primitive is
// listed here from its construction to its destruction, in registration
// order, and two queries look through it: where a straight move of a mover
// primitive ends and what it hits on the way (Sweep), and what it overlaps
// when placed somewhere (Intersects). A grid over the primitives' places
// hands each query those near its mover; the answers are those of a walk of
// the whole list. Candidates are visited, and ties settled, in registration
// order. Positions handed in and out are those of
// the mover's owner; a primitive adds its standard offset internally.

#include <cstdint>

#include "engine/core/NUtilVector.h"
#include "engine/core/math/NVecMath.h"
#include "engine/physics/NCollisionInterface.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NCollisionSpaceIndex.h"

// Query flags; other bits are ignored.
enum : uint32_t {
  // Every response moves nothing further: the mover stops at the first
  // blocking hit (a penetrating one just past it).
  SweepFlagStopAtHit = 1,
  // A candidate whose owner entity has a collision component counts only
  // when it blocks the mover.
  SweepFlagBlockersOnly = 4,
};

class NCollisionSpace {
 public:
  static constexpr float DefaultSkin = 0.015f;
  // Blocking hits after which a sweep stops where it is.
  static constexpr int kMaxBlockingHits = 4;
  // Passes after which a sweep stops where it is, whatever its primitives
  // answer: every pass resolves one hit, so a sweep always ends.
  static constexpr int kMaxPasses = 256;

  // Created on first use; destroyed only by the ordered shut-down.
  static NCollisionSpace* Instance;
  static NCollisionSpace* GetInstance() {
    if (!Instance) Instance = new NCollisionSpace;
    return Instance;
  }
  static void DestroyInstance();
  // The skin of the space, made on first use like every access.
  static float GetSkin() { return GetInstance()->Skin; }

  NCollisionSpace() = default;
  NCollisionSpace(const NCollisionSpace&) = delete;
  NCollisionSpace& operator=(const NCollisionSpace&) = delete;

  // Lists the primitive unless it is listed already.
  void AddCollision(NCollisionInterface* primitive);
  // Unlists its first occurrence; the others keep their order.
  void RemoveCollision(NCollisionInterface* primitive);
  // The primitive was given another controller (or none).
  void ControllerChanged(NCollisionInterface* primitive);

  // Moves mover from start to end. results must be empty; afterwards it
  // holds every accepted hit in order, then a final record (no hit, where
  // the mover ended). True when nothing was hit. A mover without a
  // controller sweeps its own reference point, with no offset and no
  // surface override.
  bool Sweep(NUtilVector<NCollisionResult>& results, NCollisionInterface* mover, NVec3 const& start,
             NVec3 const& end, uint32_t const& flags, uint32_t const& filterMask);
  // Appends the overlap records of every candidate the mover, placed at pos,
  // overlaps; true when results is not empty afterwards.
  bool Intersects(NUtilVector<NCollisionResult>& results, NCollisionInterface* mover, NVec3 const& pos,
                  uint32_t const& flags, uint32_t const& filterMask);

  // True when the candidate takes no part in the query: itself, a trace
  // primitive, filtered out, outside the mover's box, on the mover's own
  // entity or riding it, or already touched without blocking.
  bool SweepInner_1_CanEarlyOut(NUtilVector<NCollisionResult>& results, NCollisionInterface* mover,
                                NCollisionInterface* candidate, NAABB const& moverBox, uint32_t flags,
                                uint32_t filterMask);
  // Sweeps the segment through the candidate's pieces; a nearer accepted
  // hit becomes best.
  void SweepInner_2_TestPrimitive(NUtilVector<NExpandedCollision>& geometry, NCollisionInterface* mover,
                                  NCollisionInterface* candidate, NAABB const& moverBox, NCollisionResult& best,
                                  NVec3 const& curStart, NVec3 const& curEnd, uint32_t flags);
  // Records best and turns the rest of the segment by the mover's response.
  void SweepInner_3_ResolveResults(NUtilVector<NCollisionResult>& results, NCollisionInterface* mover,
                                   int& blockingHits, int passes, NCollisionResult const& best, NVec3& curStart,
                                   NVec3& curEnd, bool& done, uint32_t flags);

  // In registration order; no primitive twice. Not owned.
  NUtilVector<NCollisionInterface*> Primitives;
  // Counts the primitives unlisted so far: code that keeps primitive
  // pointers across callbacks looks them up again only when it moved on.
  uint32_t Removals = 0;
  // Kept between a mover and every surface it touches.
  float Skin = DefaultSkin;
  // Queries look up the primitives near the mover in a grid; false makes
  // every query walk the whole list. The answers are the same either way.
  bool UseIndex = true;

 private:
  // Readies the grid for a query; false when the query must walk the list.
  bool PrepareIndex();

  NCollisionSpaceIndex Index;
  // The index's entry of each listed primitive, in the order of Primitives.
  NUtilVector<uint32_t> IndexEntries;
};

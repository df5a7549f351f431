#include "engine/physics/NCollisionSpace.h"

#include <cmath>

#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NNestedScratch.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NPhysicsHooks.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/physics/NSurfaceOverrideComponent.h"

NCollisionSpace* NCollisionSpace::Instance = nullptr;

namespace {

// Working lists by nesting level: a query started from a callback of
// another gets lists of its own.
NNestedScratch<NExpandedCollision>& GeometryScratch() {
  static NNestedScratch<NExpandedCollision> scratch;
  return scratch;
}

NNestedScratch<NCollisionResult>& OverlapScratch() {
  static NNestedScratch<NCollisionResult> scratch;
  return scratch;
}

// The spatial component that places a primitive, or null.
NSpatialComponent* OwnerSpatial(NCollisionInterfaceController* controller) {
  return controller ? Cast<NSpatialComponent>(controller->GetCollisionOwner()) : nullptr;
}

// Touching boxes overlap; z is never compared. The four tests are joined
// without short cuts: one branch that predicts well instead of four that
// do not, for every candidate of every query.
bool BoxesApartXY(NAABB const& a, NAABB const& b) {
  return (a.Min.x > b.Max.x) | (a.Min.y > b.Max.y) | (b.Min.x > a.Max.x) | (b.Min.y > a.Max.y);
}

// The mover's offset as queries use it: none without a controller.
NVec3 MoverOffset(NCollisionInterface* mover) {
  return mover->GetController() ? mover->GetStandardOffset() : NVec3();
}

}  // namespace

void NCollisionSpace::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}

void NCollisionSpace::AddCollision(NCollisionInterface* primitive) {
  if (!primitive || Primitives.find(primitive) >= 0) return;
  Primitives.push(primitive);
  if (IndexEntries.count + 1 == Primitives.count) IndexEntries.push(Index.Add(primitive));
}

void NCollisionSpace::RemoveCollision(NCollisionInterface* primitive) {
  const int index = Primitives.find(primitive);
  if (index < 0) return;
  Primitives.erase(unsigned(index));
  if (unsigned(index) < IndexEntries.count && IndexEntries.count == Primitives.count + 1) {
    Index.Remove(IndexEntries[unsigned(index)]);
    IndexEntries.erase(unsigned(index));
  }
  ++Removals;
}

void NCollisionSpace::ControllerChanged(NCollisionInterface* primitive) {
  const int index = Primitives.find(primitive);
  if (index >= 0 && IndexEntries.count == Primitives.count)
    Index.ControllerChanged(IndexEntries[unsigned(index)]);
}

bool NCollisionSpace::PrepareIndex() {
  if (!UseIndex) return false;
  // The list is public: when it was changed behind the space's back, the
  // grid is built again from it.
  if (IndexEntries.count != Primitives.count) {
    Index.Clear();
    IndexEntries.clear();
    for (NCollisionInterface* primitive : Primitives) IndexEntries.push(Index.Add(primitive));
  }
  // Entries are brought up to date only for a query that looks them up;
  // the next refresh compares with what they were placed by, however long
  // ago that was.
  if (!Index.Worthwhile()) return false;
  Index.Refresh(GetSkin());
  return true;
}

namespace {

// The first, cheapest rejections (the mover itself, trace primitives,
// filtered ones) and, for a candidate that passes them, its box.
bool Excluded(NCollisionInterface* mover, NCollisionInterface* candidate, uint32_t flags, uint32_t filterMask,
              NAABB& box) {
  return candidate == mover || !candidate->GetQueryBox(flags, filterMask, box);
}

// The rejections after the box test: the mover's own entity, what rides on
// it or what it hangs on, and candidates already touched without blocking.
bool SkippedByOwnerOrResults(NUtilVector<NCollisionResult>& results, NCollisionInterface* mover,
                             NCollisionInterface* candidate, uint32_t flags) {
  NCollisionInterfaceController* moverController = mover->GetController();
  NCollisionInterfaceController* candidateController = candidate->GetController();
  if (moverController && candidateController) {
    NSpatialComponent* sm = OwnerSpatial(moverController);
    NSpatialComponent* sc = OwnerSpatial(candidateController);
    if ((flags & SweepFlagBlockersOnly) && sc && Resolve<NCollisionComponent>(sc) &&
        !candidate->BlocksOther(mover, nullptr))
      return true;
    if (sm && sm->Owner && sc && sc->Owner) {
      NEntity* moverEntity = sm->Owner;
      NEntity* candidateEntity = sc->Owner;
      if (sm == sc || moverEntity == candidateEntity) return true;
      NBasingComponent* moverBasing = NPhysicsHooks::Basing(moverEntity);
      NBasingComponent* candidateBasing = NPhysicsHooks::Basing(candidateEntity);
      if (moverBasing && candidateBasing && NPhysicsHooks::GetBase) {
        // Nothing collides with what rides on it, nor with the base it
        // hangs on by an attachment.
        if (NPhysicsHooks::GetBase(candidateBasing) == moverEntity) return true;
        if (NPhysicsHooks::GetBase(moverBasing) == candidateEntity) {
          NAttachmentComponent* attachment = NPhysicsHooks::Attachment(moverEntity);
          if (attachment && NPhysicsHooks::GetAttachmentParent &&
              NPhysicsHooks::GetAttachmentParent(attachment) == candidateEntity)
            return true;
        }
      }
    }
  }

  // A candidate already touched without blocking is recorded once a sweep.
  // A hit it answered "no block" for but that the sweep still resolved as
  // blocking (a line that spares the mover's owner yet stops its move) was
  // no touch: the candidate's other pieces, a floor beside that line among
  // them, must still stop the rest of the move.
  const NHandle handle = candidate->GetHandle();
  for (unsigned i = 0; i < results.count; ++i)
    if (results[i].Hit == handle && !candidate->BlocksOther(mover, &results[i]) &&
        !candidate->BlocksOtherResult(mover, results[i]))
      return true;
  return false;
}

// What the first pass of a sweep learnt of one candidate, for the later
// passes: nothing a sweep's callbacks may do moves or filters a primitive.
struct CandidateEntry {
  NCollisionInterface* Candidate = nullptr;
  NAABB Box;
  bool Excluded = true;
};

NNestedScratch<CandidateEntry>& CandidateScratch() {
  static NNestedScratch<CandidateEntry> scratch;
  return scratch;
}

NNestedScratch<NCollisionInterface*>& NearScratch() {
  static NNestedScratch<NCollisionInterface*> scratch;
  return scratch;
}

}  // namespace

bool NCollisionSpace::SweepInner_1_CanEarlyOut(NUtilVector<NCollisionResult>& results, NCollisionInterface* mover,
                                               NCollisionInterface* candidate, NAABB const& moverBox,
                                               uint32_t flags, uint32_t filterMask) {
  NAABB box;
  if (Excluded(mover, candidate, flags, filterMask, box)) return true;
  // The box test costs less here than the ownership tests, so it goes
  // first; every test only ever skips, so the order changes no answer.
  if (BoxesApartXY(box, moverBox)) return true;
  return SkippedByOwnerOrResults(results, mover, candidate, flags);
}

void NCollisionSpace::SweepInner_2_TestPrimitive(NUtilVector<NExpandedCollision>& geometry,
                                                 NCollisionInterface* mover, NCollisionInterface* candidate,
                                                 NAABB const& moverBox, NCollisionResult& best,
                                                 NVec3 const& curStart, NVec3 const& curEnd, uint32_t flags) {
  geometry.noShrink = true;
  if (candidate->GatherExpandedGeometry(geometry, mover, mover, moverBox)) {
    NCollisionInterfaceController* controller = mover->GetController();
    // Looked up at the first hit only: most candidates are never hit.
    bool surfacesKnown = false;
    NSurfaceOverrideComponent* surfaces = nullptr;
    const NHandle handle = candidate->GetHandle();
    NCollisionResult candidateResult;
    for (unsigned i = 0; i < geometry.count; ++i) {
      const NExpandedCollision& piece = geometry[i];
      if (piece.Sweep(candidateResult, curStart, curEnd, flags)) continue;
      candidateResult.SurfaceNormal = candidateResult.Normal;
      // On equal T the earlier candidate, and the earlier piece, keep the place.
      if (!(best.T > candidateResult.T)) continue;
      candidateResult.Hit = handle;
      candidateResult.Piece = piece;
      if (!surfacesKnown) {
        surfacesKnown = true;
        surfaces = controller ? Resolve<NSurfaceOverrideComponent>(mover) : nullptr;
      }
      if (surfaces) surfaces->OverrideSurface(candidateResult.Piece.Surface);
      const bool accepted = (candidate->PingsOther(mover, &candidateResult) &&
                             !candidate->BlocksOther(mover, &candidateResult)) ||
                            candidate->BlocksOtherResult(mover, candidateResult);
      if (!accepted) continue;
      best = candidateResult;
      best.Hit = handle;
      if (controller) controller->OverrideCollisionResult(best);
    }
  }
  geometry.clear();
}

void NCollisionSpace::SweepInner_3_ResolveResults(NUtilVector<NCollisionResult>& results, NCollisionInterface* mover,
                                                  int& blockingHits, int passes, NCollisionResult const& best,
                                                  NVec3& curStart, NVec3& curEnd, bool& done, uint32_t flags) {
  results.push(best);
  NCollisionInterface* other = Cast<NCollisionInterface>(static_cast<NRTTIBase*>(best.Hit));
  const bool blocking = other && other->BlocksOtherResult(mover, best);
  if (blocking) ++blockingHits;
  // A hit that names no live primitive cannot be resolved and would be
  // found again on the same segment: the sweep ends there, as it does at
  // the blocking cap and the pass cap.
  if (blockingHits > kMaxBlockingHits || !other || passes >= kMaxPasses) done = true;

  const NVec3 d = curEnd - curStart;
  const float t = best.T;
  const NVec3 remainder = d - d * t;
  const NVec3 hitPoint = curStart + d * t;
  if (done) {
    curEnd = hitPoint;
    return;
  }
  // A touch: the next pass sweeps the same segment and skips this candidate.
  if (!blocking) return;

  const NVec3& n = best.SurfaceNormal;
  const NVec3 remainderN = Projection(remainder, n);
  NVec3 displacement;
  NVec3 newStart = hitPoint;
  switch (mover->GetCollisionResponseType()) {
    case CollisionResponse_Slide:
    case CollisionResponse_Redirect: {
      const NVec3& up = NPhysicsGlobals::WorldUp;
      const NVec3 g = remainder - remainderN;
      const NVec3 v = Normalize(g) * remainder.length();
      const NVec3 gu = Projection(g, up);
      const NVec3 vu = Projection(v, up);
      const NVec3 gh = g - gu;
      const NVec3 vh = v - vu;
      float alphaH = NPhysicsGlobals::SlideAlphaHorizontal;
      float alphaV = NPhysicsGlobals::SlideAlphaVertical;
      if (NCollisionInterfaceController* controller = mover->GetController())
        controller->OverrideSlideAlphas(alphaH, alphaV, false);
      const NVec3 blended = gu + (vu - gu) * alphaV + gh + (vh - gh) * alphaH;
      displacement = blended - Projection(blended, n);
      break;
    }
    case CollisionResponse_Bounce:
      displacement = remainder - remainderN * 2.0f;
      break;
    case CollisionResponse_Penetrate:
      newStart = hitPoint + Normalize(d) * (2.0f * Skin);
      displacement = curEnd - newStart;
      break;
    default:
      break;
  }
  if (flags & SweepFlagStopAtHit) displacement = NVec3();
  curStart = newStart;
  curEnd = curStart + displacement;
}

bool NCollisionSpace::Sweep(NUtilVector<NCollisionResult>& results, NCollisionInterface* mover, NVec3 const& start,
                            NVec3 const& end, uint32_t const& flags, uint32_t const& filterMask) {
  if (!mover) return false;
  NNestedScratch<NExpandedCollision>::Lease geometry(GeometryScratch());
  NNestedScratch<CandidateEntry>::Lease known(CandidateScratch());
  NNestedScratch<NCollisionInterface*>::Lease near(NearScratch());
  // Readied at the first pass: a move of no length looks at nothing.
  bool prepared = false, indexed = false;
  const NVec3 offset = MoverOffset(mover);
  NVec3 curStart = start + offset;
  NVec3 curEnd = end + offset;
  int blockingHits = 0;
  int passes = 0;
  bool done = false;
  while (!done) {
    // No piece can hit a segment of no length: a move that has come to rest
    // is over without another look at every candidate.
    if (curStart == curEnd) break;
    NCollisionResult best;
    const NAABB moverBox = mover->GetStandardTraversalAABB(curStart, curEnd, AABBFlagGrowBySkin);
    near->clear();
    if (!prepared) {
      prepared = true;
      indexed = PrepareIndex();
    }
    if (indexed && Index.Gather(moverBox, *near)) {
      // The primitives near the mover in list order, then any that the
      // tests' callbacks listed meanwhile, where the walk of the whole list
      // would meet them: at its end.
      const unsigned listed = Primitives.count;
      for (NCollisionInterface* candidate : *near)
        if (!SweepInner_1_CanEarlyOut(results, mover, candidate, moverBox, flags, filterMask))
          SweepInner_2_TestPrimitive(*geometry, mover, candidate, moverBox, best, curStart, curEnd, flags);
      for (unsigned i = listed; i < Primitives.count; ++i) {
        NCollisionInterface* candidate = Primitives[i];
        if (!SweepInner_1_CanEarlyOut(results, mover, candidate, moverBox, flags, filterMask))
          SweepInner_2_TestPrimitive(*geometry, mover, candidate, moverBox, best, curStart, curEnd, flags);
      }
      // Notes of a walk no longer hold once a pass went by without one.
      known->clear();
    } else {
      // The first walk notes every candidate it sees; later ones look again
      // only at primitives listed since (callbacks may list new ones, so the
      // count is read again each time) or no longer where the note says.
      if (passes == 0) known->setSize(Primitives.count);
      for (unsigned i = 0; i < Primitives.count; ++i) {
        NCollisionInterface* candidate = Primitives[i];
        CandidateEntry scratch;
        CandidateEntry& entry = i < known->count ? known->data[i] : scratch;
        if (passes == 0 || &entry == &scratch || entry.Candidate != candidate) {
          // Written in place: the box goes straight into the note.
          entry.Candidate = candidate;
          entry.Excluded = Excluded(mover, candidate, flags, filterMask, entry.Box);
        }
        if (entry.Excluded) continue;
        const NAABB& box = entry.Box;
        if (BoxesApartXY(box, moverBox) || SkippedByOwnerOrResults(results, mover, candidate, flags)) continue;
        SweepInner_2_TestPrimitive(*geometry, mover, candidate, moverBox, best, curStart, curEnd, flags);
      }
    }
    if (best.T <= 1.0f) {
      ++passes;
      SweepInner_3_ResolveResults(results, mover, blockingHits, passes, best, curStart, curEnd, done, flags);
    } else {
      done = true;
    }
  }
  NCollisionResult last;
  last.Position = curEnd;
  results.push(last);
  for (NCollisionResult& record : results) record.Position -= MoverOffset(mover);
  return results.count == 1;
}

bool NCollisionSpace::Intersects(NUtilVector<NCollisionResult>& results, NCollisionInterface* mover,
                                 NVec3 const& pos, uint32_t const& flags, uint32_t const& filterMask) {
  if (!mover) return false;
  NNestedScratch<NCollisionResult>::Lease local(OverlapScratch());
  const NVec3 p = pos + MoverOffset(mover);
  const NAABB moverBox = mover->GetStandardTraversalAABB(p, p, AABBFlagGrowBySkin);
  auto test = [&](NCollisionInterface* candidate) {
    if (SweepInner_1_CanEarlyOut(results, mover, candidate, moverBox, flags, filterMask)) return;
    local->clear();
    if (candidate->Intersects(mover, p, mover, *local)) results.append(*local);
  };
  NNestedScratch<NCollisionInterface*>::Lease near(NearScratch());
  unsigned from = 0;
  if (PrepareIndex() && Index.Gather(moverBox, *near)) {
    from = Primitives.count;
    for (NCollisionInterface* candidate : *near) test(candidate);
  }
  for (unsigned i = from; i < Primitives.count; ++i) test(Primitives[i]);
  return results.count > 0;
}

#pragma once
// A room's tile collision that sweeps see, for tests and benchmarks, where
// the world's own is not built yet: one primitive of collision filter 2
// holding solid blocks of one tile type each and loose hint lines, in room
// pixels. A box sweeps against each block's outline grown by its extents, a
// point against the outline itself; every line carries its tile type's
// surface name. Hint lines face up and are seen by points only, ahead of the
// blocks, so a probe that meets a hint and a block at once reports the hint.

#include <vector>

#include "engine/core/NHashedString.h"
#include "engine/physics/NCollisionInterface.h"
#include "engine/physics/NCollisionShapes.h"
#include "tests/game/actors/OriginController.h"

namespace actor_test {

class FixtureRoom : public NCollisionInstance {
 public:
  struct Block {
    NVec3 min, max;
    NHashedString surface;
  };
  struct Line {
    NVec3 a, b;
    NHashedString surface;
  };

  FixtureRoom() {
    SetController(&controller_);
    SetCollisionFilterType(2);
  }
  // A solid rectangle from (x0, y0) to (x1, y1).
  void AddBlock(float x0, float y0, float x1, float y1, NHashedString surface) {
    blocks.push_back({NVec3(x0, y0, 0), NVec3(x1, y1, 0), surface});
  }
  // A level line from x0 to x1 at height y, facing up.
  void AddHint(float x0, float x1, float y, NHashedString surface) {
    hints.push_back({NVec3(x0, y, 0), NVec3(x1, y, 0), surface});
  }

  bool GatherExpandedGeometry(NUtilVector<NExpandedCollision>& out, NCollisionInterface* against,
                              NCollisionInterface*, NAABB const& region) override {
    NVec3 e;
    if (NCollisionBox* box = Cast<NCollisionBox>(against)) {
      e = box->Extents;
    } else if (Cast<NCollisionPoint>(against)) {
      for (const Line& h : hints) {
        NExpandedCollision line = NExpandedCollision::MakeLine(h.a, h.b);
        line.Surface = h.surface;
        out.push(line);
      }
    } else {
      return true;
    }
    for (const Block& b : blocks) {
      const NVec3 lo = b.min - e, hi = b.max + e;
      if (lo.x > region.Max.x || hi.x < region.Min.x || lo.y > region.Max.y || hi.y < region.Min.y) continue;
      // Outward: top left to right, right down, bottom right to left, left up.
      const NVec3 c[4] = {NVec3(lo.x, lo.y, 0), NVec3(hi.x, lo.y, 0), NVec3(hi.x, hi.y, 0),
                          NVec3(lo.x, hi.y, 0)};
      for (int i = 0; i < 4; ++i) {
        NExpandedCollision line = NExpandedCollision::MakeLine(c[i], c[(i + 1) % 4]);
        line.Surface = b.surface;
        out.push(line);
      }
    }
    return true;
  }
  bool Intersects(NCollisionInterface*, NVec3 const&, NCollisionInterface*,
                  NUtilVector<NCollisionResult>&) override {
    return false;
  }
  NAABB GetBoundingAABB() override { return NAABB(NVec3(-4096, -4096, -1), NVec3(4096, 4096, 1)); }
  // Tiles stop whatever sweeps into them.
  bool PingsOther(NCollisionInterface*, NCollisionResult*) override { return false; }
  bool BlocksOther(NCollisionInterface*, NCollisionResult*) override { return true; }
  bool BlocksOtherResult(NCollisionInterface*, NCollisionResult const&) override { return true; }

  std::vector<Block> blocks;
  std::vector<Line> hints;

 private:
  OriginController controller_;
};

}  // namespace actor_test

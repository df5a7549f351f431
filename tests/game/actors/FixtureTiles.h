#pragma once
// The room's tile collision, for tests and benchmarks, where the world's own
// is not built yet: one primitive of collision filter 2 holding blocks of one
// tile type each, in room pixels. An overlap test reports one record per
// block the tested box meets, with the type's surface name and the block's
// edge depth. It listens to nothing and blocks nothing.

#include <vector>

#include "engine/core/NHashedString.h"
#include "engine/physics/NCollisionInterface.h"
#include "engine/physics/NCollisionShapes.h"
#include "tests/game/actors/OriginController.h"

namespace actor_test {

class FixtureTiles : public NCollisionInstance {
 public:
  struct Block {
    NVec3 min, max;
    NHashedString surface;
    float depth;
  };

  FixtureTiles() {
    SetController(&controller_);
    SetCollisionFilterType(2);
  }
  void Add(NVec3 min, NVec3 max, NHashedString surface, float depth = 0) {
    blocks.push_back({min, max, surface, depth});
  }

  bool GatherExpandedGeometry(NUtilVector<NExpandedCollision>&, NCollisionInterface*, NCollisionInterface*,
                              NAABB const&) override {
    return true;
  }
  bool Intersects(NCollisionInterface* other, NVec3 const& pos, NCollisionInterface*,
                  NUtilVector<NCollisionResult>& out) override {
    NCollisionBox* box = Cast<NCollisionBox>(other);
    if (!box) return false;
    const NVec3 e = box->Extents;
    bool any = false;
    for (const Block& b : blocks) {
      if (pos.x + e.x < b.min.x || pos.x - e.x > b.max.x || pos.y + e.y < b.min.y || pos.y - e.y > b.max.y)
        continue;
      NCollisionResult record;
      record.Hit = GetHandle();
      record.Piece.Surface = b.surface;
      record.OverlapFraction = b.depth;
      out.push(record);
      any = true;
    }
    return any;
  }
  NAABB GetBoundingAABB() override { return NAABB(NVec3(-4096, -4096, -1), NVec3(4096, 4096, 1)); }

  std::vector<Block> blocks;

 private:
  OriginController controller_;
};

}  // namespace actor_test

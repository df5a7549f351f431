#include "engine/physics/NCollisionSpaceIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsServices.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using physics_test::PhysicsTest;
using physics_test::TestController;

// Keeps its position in one place, as the spatial component does: the
// primitives it places are the ones the index puts in cells.
class AddressedController : public TestController {
 public:
  using TestController::TestController;
  const NVec3* GetPositionAddress() override { return &Position; }
};

constexpr float kCell = NCollisionSpaceIndex::kCellSize;

// One primitive of the randomized world with the controllers it may be given.
struct Thing {
  enum Kind { Box, Point, OffsetBox, UnaddressedBox, Sphere, KindCount };
  explicit Thing(Kind kind) {
    switch (kind) {
      case Box:
      case OffsetBox:
        shape = std::make_unique<NCollisionBox>();
        break;
      case Point:
        shape = std::make_unique<NCollisionPoint>();
        break;
      case UnaddressedBox:
        shape = std::make_unique<NCollisionBox>();
        break;
      default:
        shape = std::make_unique<NCollisionSphere>(4.0f);
        break;
    }
    shape->SetController(kind == UnaddressedBox ? static_cast<NCollisionInterfaceController*>(&plain)
                                                : &placed);
    physics_test::Wire(*shape, kind != OffsetBox);
  }
  // Destroyed before the controllers it points at.
  AddressedController placed, spare;
  TestController plain;
  std::unique_ptr<NCollisionInstance> shape;
};

class CollisionIndexTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    NPhysicsServices::Install();
  }
  void TearDown() override {
    Space()->UseIndex = true;
    Space()->Skin = NCollisionSpace::DefaultSkin;
    PhysicsTest::TearDown();
  }
  NCollisionSpace* Space() { return NCollisionSpace::GetInstance(); }

  // Boxes far off, enough that queries look primitives up in the grid
  // rather than walk a short list.
  void FillTheGrid() {
    for (unsigned i = 0; i < NCollisionSpaceIndex::kMinPrimitives; ++i) {
      crowdPlaces.push_back(std::make_unique<AddressedController>(NVec3(float(i) * 40.0f, -9000.0f, 0)));
      crowd.push_back(std::make_unique<NCollisionBox>(NVec3(4, 4, 1)));
      crowd.back()->SetController(crowdPlaces.back().get());
    }
  }
  std::vector<std::unique_ptr<AddressedController>> crowdPlaces;
  std::vector<std::unique_ptr<NCollisionBox>> crowd;

  // The records of one query made both ways must agree to the last bit.
  template <typename Query>
  void ExpectSameBothWays(Query query) {
    NUtilVector<NCollisionResult> walked, indexed;
    Space()->UseIndex = false;
    const bool walkedAnswer = query(walked);
    Space()->UseIndex = true;
    const bool indexedAnswer = query(indexed);
    EXPECT_EQ(walkedAnswer, indexedAnswer);
    ASSERT_EQ(walked.count, indexed.count);
    for (unsigned i = 0; i < walked.count; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(walked[i].Hit, indexed[i].Hit);
      EXPECT_EQ(std::memcmp(&walked[i].Position, &indexed[i].Position, sizeof(NVec3)), 0);
      EXPECT_EQ(std::memcmp(&walked[i].Normal, &indexed[i].Normal, sizeof(NVec3)), 0);
      EXPECT_EQ(std::memcmp(&walked[i].T, &indexed[i].T, sizeof(float)), 0);
    }
  }
};

// Thousands of moves, shape changes, new and removed primitives, new
// controllers and skins, each followed by sweeps and overlaps that must
// answer exactly as the walk of the whole list does. Positions favour cell
// borders, and a few are huge, far out or not numbers at all.
TEST_F(CollisionIndexTest, IndexedQueriesAnswerAsTheWalkOfTheWholeList) {
  const unsigned seed = 20261213u;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto chance = [&rng](int percent) { return int(rng() % 100) < percent; };
  auto coordinate = [&]() {
    if (chance(3)) return chance(50) ? 1.0e7f : std::numeric_limits<float>::quiet_NaN();
    // On a cell border, or just either side of one.
    if (chance(30)) return float(int(rng() % 20) - 10) * kCell + (chance(50) ? 0.0f : uniform(-0.02f, 0.02f));
    return uniform(-320.0f, 320.0f);
  };
  auto extents = [&]() {
    if (chance(5)) return NVec3(uniform(100, 600), uniform(100, 600), 1);
    return NVec3(uniform(0, 24), uniform(0, 24), 1);
  };
  auto reshape = [&](Thing& t) {
    if (NCollisionBox* box = Cast<NCollisionBox>(t.shape.get())) box->Extents = extents();
    if (chance(30)) t.shape->LocalOffset = NVec3(uniform(-60, 60), uniform(-60, 60), 0);
    t.shape->SetCollisionFilterType(1u + rng() % 3);
    t.shape->SetCollision(!chance(10));
  };

  // Owners whose facing mirrors their primitives' offsets; turned by writing
  // their facing, as game code does.
  std::vector<std::unique_ptr<NEntity>> owners;
  std::vector<NFacingComponent*> facings;
  for (int i = 0; i < 4; ++i) {
    owners.push_back(std::make_unique<NEntity>());
    facings.push_back(owners.back()->AddComponent<NFacingComponent>());
    facings.back()->Facing = EFacing_Right;
  }
  std::vector<std::unique_ptr<Thing>> world;
  auto add = [&]() {
    world.push_back(std::make_unique<Thing>(Thing::Kind(rng() % Thing::KindCount)));
    Thing& t = *world.back();
    if (chance(50)) t.placed.Owner = t.spare.Owner = t.plain.Owner = facings[rng() % facings.size()];
    t.placed.Position = t.plain.Position = NVec3(coordinate(), coordinate(), 0);
    t.spare.Position = NVec3(coordinate(), coordinate(), 0);
    reshape(t);
  };
  for (int i = 0; i < 60; ++i) add();
  // A crowd that stays put, so that most primitives sit in cells and the
  // queries look them up there.
  for (int i = 0; i < 120; ++i) {
    crowdPlaces.push_back(
        std::make_unique<AddressedController>(NVec3(uniform(-320, 320), uniform(-320, 320), 0)));
    crowd.push_back(std::make_unique<NCollisionBox>(NVec3(6, 6, 1)));
    crowd.back()->SetController(crowdPlaces.back().get());
    physics_test::Wire(*crowd.back(), i % 2 == 0);
  }

  AddressedController moverPlace;
  NCollisionBox moverBox;
  NCollisionPoint moverPoint;
  moverBox.SetController(&moverPlace);
  moverPoint.SetController(&moverPlace);

  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    Thing& t = *world[rng() % world.size()];
    switch (rng() % 9) {
      case 0:
      case 1:
      case 2:
        // Moved by writing the position, as game code does.
        t.placed.Position = t.plain.Position = NVec3(coordinate(), coordinate(), uniform(-5, 5));
        break;
      case 3:
        reshape(t);
        break;
      case 4:
        if (!Cast<NCollisionSphere>(t.shape.get()) && t.shape->GetController() != &t.plain)
          t.shape->SetController(chance(20) ? nullptr : chance(50) ? &t.spare : &t.placed);
        break;
      case 5:
        if (world.size() > 20) world.erase(world.begin() + long(rng() % world.size()));
        break;
      case 6:
        add();
        break;
      case 7:
        facings[rng() % facings.size()]->Facing = chance(50) ? EFacing_Left : EFacing_Right;
        break;
      default:
        if (chance(10)) Space()->Skin = chance(50) ? NCollisionSpace::DefaultSkin : uniform(0.0f, 2.0f);
        break;
    }

    NCollisionInstance* mover = chance(50) ? static_cast<NCollisionInstance*>(&moverBox) : &moverPoint;
    moverBox.Extents = NVec3(uniform(0, 16), uniform(0, 16), 1);
    // Mostly from near a primitive, where the answers are decided.
    const NVec3 near = world[rng() % world.size()]->placed.Position;
    const NVec3 start = chance(70) ? NVec3(near.x + uniform(-40, 40), near.y + uniform(-40, 40), 0)
                                   : NVec3(coordinate(), coordinate(), 0);
    // Mostly short moves; now and then one across more cells than are looked up.
    const float reach = chance(5) ? 3000.0f : 80.0f;
    const NVec3 end = start + NVec3(uniform(-reach, reach), uniform(-reach, reach), 0);
    moverPlace.Position = start;
    const uint32_t flags = rng() % 2;
    const uint32_t mask = chance(50) ? 0xFFFFFFFFu : 1u + rng() % 2;
    ExpectSameBothWays([&](NUtilVector<NCollisionResult>& out) {
      return Space()->Sweep(out, mover, start, end, flags, mask);
    });
    ExpectSameBothWays([&](NUtilVector<NCollisionResult>& out) {
      return Space()->Intersects(out, mover, start, flags, mask);
    });
    if (HasFailure()) break;
  }
}

// Boxes whose edges lie exactly on cell borders, or that span a great many
// cells, still meet a mover that only touches them: touching counts.
TEST_F(CollisionIndexTest, TouchingBoxesMeetAcrossCellBordersAndHugeBoxes) {
  FillTheGrid();
  struct Case {
    const char* name;
    NVec3 at;
    NVec3 extents;
  };
  const Case kCases[] = {
      {"left edge on a border", NVec3(kCell + 8, 4, 0), NVec3(8, 4, 1)},
      {"left edge on the border at zero", NVec3(8, 4, 0), NVec3(8, 4, 1)},
      {"left edge on a negative border", NVec3(-kCell + 8, 4, 0), NVec3(8, 4, 1)},
      {"over thousands of cells", NVec3(5000 + 8, 4, 0), NVec3(5000, 5000, 1)},
      {"far out", NVec3(32.0f * 100000 + 8, 4, 0), NVec3(8, 4, 1)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    physics_test::Placed<NCollisionBox> target(c.at, c.extents);
    AddressedController place(target.controller.Position);
    target.shape.SetController(&place);
    // A mover whose right edge is the target's left edge.
    AddressedController moverPlace;
    NCollisionBox mover(NVec3(4, 4, 1));
    mover.SetController(&moverPlace);
    const NVec3 touching(c.at.x - c.extents.x - 4, c.at.y, 0);
    NUtilVector<NCollisionResult> out;
    EXPECT_TRUE(Space()->Intersects(out, &mover, touching, 0, 0xFFFFFFFFu));
    ASSERT_EQ(out.count, 1u);
    EXPECT_EQ(out[0].Hit, target.shape.GetHandle());
    // One unit further off it is apart.
    out.clear();
    EXPECT_FALSE(Space()->Intersects(out, &mover, touching - NVec3(1, 0, 0), 0, 0xFFFFFFFFu));
  }
}

// A box moved into the mover's way by a plain write, and one whose extents
// grew by a plain write, are found by the next query, and a box whose
// controller went away is no longer read.
TEST_F(CollisionIndexTest, PlainWritesAndNewControllersReachTheNextQuery) {
  FillTheGrid();
  AddressedController moverPlace;
  NCollisionPoint mover;
  mover.SetController(&moverPlace);
  NUtilVector<NCollisionResult> out;
  auto overlaps = [&](NVec3 at) {
    out.clear();
    return Space()->Intersects(out, &mover, at, 0, 0xFFFFFFFFu);
  };

  auto place = std::make_unique<AddressedController>(NVec3(500, 500, 0));
  NCollisionBox box(NVec3(2, 2, 1));
  box.SetController(place.get());
  EXPECT_FALSE(overlaps(NVec3()));
  place->Position = NVec3(1, 1, 0);
  EXPECT_TRUE(overlaps(NVec3()));

  place->Position = NVec3(200, 0, 0);
  EXPECT_FALSE(overlaps(NVec3()));
  box.Extents = NVec3(200, 2, 1);
  EXPECT_TRUE(overlaps(NVec3()));

  box.SetController(nullptr);
  place.reset();
  EXPECT_FALSE(overlaps(NVec3()));
  AddressedController other(NVec3(0, 0, 0));
  box.SetController(&other);
  EXPECT_TRUE(overlaps(NVec3()));
}

// Lists a blocker just in front of the mover the first time it is asked.
std::unique_ptr<physics_test::PlacedBox> gListedDuringSweep;
bool ListABlockerOnce(NCollisionInterface*, NCollisionInterface*) {
  if (!gListedDuringSweep) gListedDuringSweep = physics_test::Blocker(NVec3(7, 0, 0), NVec3(1, 10, 1));
  return true;
}

// A primitive that a callback lists during a sweep is tested in that same
// pass, after every other, as the walk of the list meets it at its end: the
// nearer blocker it makes is the first hit, before the touch that made it.
TEST_F(CollisionIndexTest, APrimitiveListedDuringASweepIsTestedInThatPass) {
  FillTheGrid();
  for (bool useIndex : {false, true}) {
    SCOPED_TRACE(useIndex ? "indexed" : "walked");
    Space()->UseIndex = useIndex;
    AddressedController moverPlace;
    NCollisionPoint mover;
    mover.SetController(&moverPlace);
    AddressedController toucherPlace(NVec3(50, 0, 0));
    NCollisionBox toucher(NVec3(40, 10, 1));
    toucher.SetController(&toucherPlace);
    toucher.RespondToDelegate().add(&ListABlockerOnce);

    NUtilVector<NCollisionResult> out;
    Space()->Sweep(out, &mover, NVec3(), NVec3(100, 0, 0), 0, 0xFFFFFFFFu);
    ASSERT_TRUE(gListedDuringSweep);
    ASSERT_EQ(out.count, 2u);
    EXPECT_EQ(out[0].Hit, gListedDuringSweep->shape.GetHandle());
    // Stopped a skin in front of the blocker's face at x = 6.
    EXPECT_NEAR(out[1].Position.x, 6.0f - NCollisionSpace::DefaultSkin, 1e-4f);
    gListedDuringSweep.reset();
  }
}

}  // namespace

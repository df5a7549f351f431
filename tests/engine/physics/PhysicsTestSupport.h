#pragma once
// Shared by the physics tests: a controller that places primitives where a
// test says, primitives wired to block or only touch, and a fixture that
// starts every test with an empty collision space and the default globals.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/app/NBaseGame.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionInterface.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/physics/NSpatialComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"

namespace physics_test {

// The collision space's default skin: how far a mover stops short of a
// blocking surface.
inline constexpr float kSkin = 0.015f;

// Places a primitive; counts the overrides asked of it. OverrideHit, when
// set, rewrites every accepted hit.
class TestController : public NCollisionInterfaceController {
 public:
  explicit TestController(NVec3 position = NVec3(), NRTTIBase* owner = nullptr)
      : Position(position), Owner(owner) {}

  NVec3 GetPosition() override { return Position; }
  NQuat GetRotation() override { return NQuat(); }
  NVec3 GetScale() override { return Scale; }
  NRTTIBase* GetCollisionOwner() override { return Owner; }
  void OverrideCollisionResult(NCollisionResult& hit) override {
    ++resultOverrides;
    if (OverrideHit) OverrideHit(hit);
  }
  void OverrideSlideAlphas(float&, float&, bool) override { ++slideOverrides; }

  NVec3 Position;
  NVec3 Scale{1.0f, 1.0f, 1.0f};
  NRTTIBase* Owner;
  void (*OverrideHit)(NCollisionResult&) = nullptr;
  int resultOverrides = 0;
  int slideOverrides = 0;
};

inline bool Yes(NCollisionInterface*, NCollisionInterface*) { return true; }

// Pings every mover; blocks it too when blocking is set.
inline void Wire(NCollisionInstance& primitive, bool blocking) {
  primitive.RespondToDelegate().add(&Yes);
  if (blocking) primitive.BlockOtherDelegate().add(&Yes);
}

// A primitive together with the controller that places it.
template <typename Shape>
struct Placed {
  template <typename... Args>
  explicit Placed(NVec3 position, Args... args) : controller(position), shape(args...) {
    shape.SetController(&controller);
  }
  Placed(const Placed&) = delete;
  Placed& operator=(const Placed&) = delete;

  Shape* operator->() { return &shape; }
  TestController controller;
  Shape shape;
};

using PlacedBox = Placed<NCollisionBox>;
using PlacedPoint = Placed<NCollisionPoint>;

inline std::unique_ptr<PlacedBox> Blocker(NVec3 position, NVec3 extents) {
  auto box = std::make_unique<PlacedBox>(position, extents);
  Wire(box->shape, true);
  return box;
}

inline std::unique_ptr<PlacedBox> Toucher(NVec3 position, NVec3 extents) {
  auto box = std::make_unique<PlacedBox>(position, extents);
  Wire(box->shape, false);
  return box;
}

// A primitive whose one piece is the line a-b (front side: (b - a) x z),
// with a surface name; it pings every mover, and blocks it when blocking.
class LinePrimitive : public NCollisionInstance {
 public:
  LinePrimitive(NVec3 a, NVec3 b, const char* surface = "", bool blocking = true) : a_(a), b_(b), surface_(surface) {
    SetController(&controller_);
    Wire(*this, blocking);
  }
  bool GatherExpandedGeometry(NUtilVector<NExpandedCollision>& out, NCollisionInterface*, NCollisionInterface*,
                              NAABB const&) override {
    NExpandedCollision piece = NExpandedCollision::MakeLine(a_, b_);
    piece.Surface = surface_;
    out.push(piece);
    return true;
  }
  bool Intersects(NCollisionInterface*, NVec3 const&, NCollisionInterface*, NUtilVector<NCollisionResult>&) override {
    return false;
  }
  NAABB GetBoundingAABB() override {
    return NAABB(NVec3(std::fmin(a_.x, b_.x), std::fmin(a_.y, b_.y), -1),
                 NVec3(std::fmax(a_.x, b_.x), std::fmax(a_.y, b_.y), 1));
  }

 private:
  TestController controller_;
  NVec3 a_, b_;
  NHashedString surface_;
};

// A running game object for the life of the object: its step length, and a
// game time that Advance moves on by one step, as the frame loop does before
// each game step.
class GameStep {
 public:
  explicit GameStep(float seconds) : previous_(NCore::Instance) {
    game_.gameStepSize = seconds;
    NCore::Instance = &game_;
  }
  ~GameStep() { NCore::Instance = previous_; }
  GameStep(const GameStep&) = delete;
  GameStep& operator=(const GameStep&) = delete;

  void Advance() { game_.gameTime += game_.gameStepSize; }
  float Seconds() const { return game_.gameStepSize; }
  float Time() const { return game_.gameTime; }

 private:
  NBaseGame game_;
  NCore* previous_;
};

class PhysicsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(NCollisionSpace::GetInstance()->Primitives.count, 0u) << "a primitive outlived its test";
  }
  void TearDown() override {
    NPhysicsGlobals::WorldUp = NVec3(0.0f, 0.0f, 1.0f);
    NPhysicsGlobals::SlideAlphaHorizontal = 0.0f;
    NPhysicsGlobals::SlideAlphaVertical = 0.0f;
  }

  // A sweep into a fresh list.
  bool Sweep(NCollisionInterface* mover, NVec3 start, NVec3 end, uint32_t flags = 0,
             uint32_t mask = 0xFFFFFFFFu) {
    results.clear();
    return NCollisionSpace::GetInstance()->Sweep(results, mover, start, end, flags, mask);
  }

  NUtilVector<NCollisionResult> results;
};

// ---- Entities built from definition nodes ----

// A "tag" node holding a "Vector" child with X and Y (and Z when given).
inline NDefFileNode Vec(const char* tag, float x, float y) {
  const std::string xs = std::to_string(x), ys = std::to_string(y);
  return entity_test::Node(tag, {}, {entity_test::Node("Vector", {{"X", xs.c_str()}, {"Y", ys.c_str()}})});
}

// The physics folder started and the engine's creation chain in place, as
// the program has them.
inline void StartPhysics() {
  static const bool registered = [] {
    NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);
    return true;
  }();
  (void)registered;
  NPhysicsServices::Install();
}

// An entity whose components come from the given definition children.
inline std::unique_ptr<NEntity> Build(std::initializer_list<NDefFileNode> components) {
  StartPhysics();
  auto entity = std::make_unique<NEntity>();
  NDefFileNode root;
  for (const NDefFileNode& component : components) root.AddChild(component);
  NDefinitionApplicator::ApplyDefinitionRoot(entity.get(), root);
  return entity;
}

// A "Spatial" node placing the entity at (x, y).
inline NDefFileNode Spatial(float x, float y) { return entity_test::Node("Spatial", {}, {Vec("Position", x, y)}); }

// A "Primitive" node of a box with half extents (ex, ey) and further keys.
inline NDefFileNode BoxPrimitive(const char* name, float ex, float ey, entity_test::KeyList keys = {}) {
  NDefFileNode node = entity_test::Node("Primitive", keys, {Vec("Extents", ex, ey)});
  node.SetKeyValue(NHashedString("Name"), name);
  node.SetKeyValue(NHashedString("Type"), "Box");
  return node;
}

inline NSpatialComponent* SpatialOf(NEntity& entity) { return entity.GetComponent<NSpatialComponent>(); }
inline NCollisionComponent* CollisionOf(NEntity& entity) { return entity.GetComponent<NCollisionComponent>(); }

// Vectors compared to within tol on each axis.
inline testing::AssertionResult Near(NVec3 actual, NVec3 expected, float tol = 1e-4f) {
  if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol &&
      std::fabs(actual.z - expected.z) <= tol)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                     << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

}  // namespace physics_test

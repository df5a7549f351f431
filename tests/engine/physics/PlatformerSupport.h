#pragma once
// Platformer bodies for the physics tests: definition nodes for physics
// components and their constant sets, bodies and floors built from them,
// and game steps run the way the game's player and actors run them.

#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace physics_test {

// A "Constants" node: its keys, then one "Jump" child per height.
inline NDefFileNode Constants(entity_test::KeyList keys, std::initializer_list<float> heights = {}) {
  NDefFileNode node = entity_test::Node("Constants", keys);
  for (float height : heights)
    node.AddChild(entity_test::Node("Jump", {{"Height", std::to_string(height).c_str()}}));
  return node;
}

// A "Physics" node with its children, its own keys and the keys of its
// "EZNode" child (the save keys a definition may set).
inline NDefFileNode Physics(std::initializer_list<NDefFileNode> children, entity_test::KeyList keys = {},
                            entity_test::KeyList saveKeys = {}) {
  NDefFileNode node = entity_test::Node("Physics", keys, children);
  if (saveKeys.size() > 0) node.AddChild(entity_test::Node("EZNode", saveKeys));
  return node;
}

// The set most tests use: one jump of 32 reached in 0.3 s, 60 units per
// second on foot. Take-off 2h/T = 213.33, gravity 2h/T^2 = 711.11.
inline NDefFileNode StandardSet(entity_test::KeyList extra = {},
                                std::initializer_list<float> heights = {32}) {
  NDefFileNode node = Constants({{"FootSpeed", "60"}, {"JumpTime", "0.3"}}, heights);
  for (const auto& key : extra) node.SetKeyValue(NHashedString(key.first), key.second);
  return node;
}

// Take-off speed and gravity of the standard set.
inline constexpr float kUp = 2 * 32 / 0.3f;
inline constexpr float kGravity = 2 * 32 / (0.3f * 0.3f);

// The length of the game steps the scenarios run.
inline constexpr float kDt = 1.0f / 60;

// An "Event" node whose one action is text.
inline NDefFileNode Event(const char* name, const char* text) {
  return entity_test::Node("Event", {{"Name", name}}, {entity_test::Action(text)});
}

// A physics node with the standard set and events "OnLand", "OnUnground",
// "OnHitWall" and "OnSpawnGrounded" that run the actions "land",
// "unground", "wall" and "spawn-grounded".
inline NDefFileNode EventfulPhysics(std::initializer_list<NDefFileNode> more = {},
                                    entity_test::KeyList saveKeys = {}, NDefFileNode set = StandardSet()) {
  NDefFileNode node = Physics({set, Event("OnLand", "land"), Event("OnUnground", "unground"),
                               Event("OnHitWall", "wall"), Event("OnSpawnGrounded", "spawn-grounded")},
                              {}, saveKeys);
  for (const NDefFileNode& child : more) node.AddChild(child);
  return node;
}

// A blocking slab centred at (x, y) with half extents (ex, ey).
inline std::unique_ptr<NEntity> Slab(float x, float y, float ex, float ey) {
  return Build({Spatial(x, y), entity_test::Node("Collision", {{"Blocker", "true"}},
                                                 {BoxPrimitive("Slab", ex, ey, {{"Default", "true"}})})});
}

// A body of half extents (4, 4) at (x, y) with the given physics node,
// further component nodes and keys of its box, finished as the entity
// factory finishes a build (which grounds it).
inline std::unique_ptr<NEntity> Body(float x, float y, NDefFileNode physics,
                                     std::initializer_list<NDefFileNode> more = {},
                                     entity_test::KeyList boxKeys = {}) {
  StartPhysics();
  auto entity = std::make_unique<NEntity>();
  NDefFileNode root;
  root.AddChild(Spatial(x, y));
  NDefFileNode box = BoxPrimitive("Body", 4, 4, {{"Default", "true"}});
  for (const auto& key : boxKeys) box.SetKeyValue(NHashedString(key.first), key.second);
  root.AddChild(entity_test::Node("Collision", {}, {box}));
  root.AddChild(physics);
  for (const NDefFileNode& node : more) root.AddChild(node);
  NDefinitionApplicator::ApplyDefinitionRoot(entity.get(), root);
  NEntityFactory::PostBuildEntity(entity.get(), NHashedString(), NHandle());
  return entity;
}

inline NPhysicsComponent* PhysicsOf(NEntity& entity) { return entity.GetComponent<NPhysicsComponent>(); }

// What the controls ask for in one step.
struct Controls {
  NVec3 move;
  bool jumpPressed = false;
  bool jumpHeld = false;
  bool downJump = false;
};

// One game step as the game's player runs it: the game time moves on, the
// move passes the wall grip, then the calculate phase and the commit phase.
inline void PlayerStep(GameStep& clock, NPhysicsComponent* body, Controls const& c = Controls()) {
  clock.Advance();
  const float dt = clock.Seconds();
  NVec3 move = c.move;
  body->UpdateMoveAttemptForWallSliding(move.x, dt);
  body->Function1_GravityUpkeep(c.jumpHeld);
  body->Function2_ApplyMoveAttempt(move, c.jumpPressed, c.jumpHeld, c.downJump, dt, false);
  body->Function3_PrepareIntegration(move, c.jumpPressed, false);
  body->Function4_CommitUpkeep(dt);
  body->Function5_Integrate(dt);
  body->Function6_ApplyTerminalVelocity();
  body->Function7_TickGracePeriods(dt);
}

// One game step of a body that makes no moves of its own.
inline void NonSentientStep(GameStep& clock, NPhysicsComponent* body) {
  clock.Advance();
  const float dt = clock.Seconds();
  body->Function1_GravityUpkeep(false);
  body->Function2_NonSentient();
  body->Function3_PrepareIntegration(NVec3(), false, false);
  body->Function4_CommitUpkeep(dt);
  body->Function5_Integrate(dt);
  body->Function6_ApplyTerminalVelocity();
  body->Function7_TickGracePeriods(dt);
}

// Entity variables as the logic answers them: the float field of each named
// variable, the same for every entity.
class VariableLogic : public entity_test::RecordingLogic {
 public:
  bool GetVariableFloat(NRTTIBase* /*object*/, NHashedString name, float& out) override {
    auto it = variables.find(name.getString());
    if (it == variables.end()) return false;
    out = it->second;
    return true;
  }
  std::map<std::string, float> variables;
};

// Health for every entity: motion held while suppress is set; knockbacks
// ended at walls are counted.
class FakeHealth : public NHealthInterface {
 public:
  FakeHealth() : previous_(Instance) { SetInstance(this); }
  ~FakeHealth() override { SetInstance(previous_); }
  FakeHealth(const FakeHealth&) = delete;
  FakeHealth& operator=(const FakeHealth&) = delete;

  bool SuppressMotion(NRTTIBase* /*object*/) override { return suppress; }
  void ConditionalKillKnockback(NRTTIBase* /*object*/, NCollisionResult const& /*hit*/) override {
    ++knockbackChecks;
  }

  bool suppress = false;
  int knockbackChecks = 0;

 private:
  NHealthInterface* previous_;
};

}  // namespace physics_test

// Costs of the collision space's sweeps (one box mover against fields of
// static boxes, a whole step of many movers), of a game step of many
// entities moving through their spatial components, and of a game step of
// many platformer bodies walking and jumping.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <string>
#include <utility>

#include "engine/app/NBaseGame.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/physics/NSpatialComponent.h"

namespace {

// Places a primitive where the benchmark says; owns nothing.
class FixedController : public NCollisionInterfaceController {
 public:
  explicit FixedController(NVec3 p) : position(p) {}
  NVec3 GetPosition() override { return position; }
  NQuat GetRotation() override { return NQuat(); }
  NVec3 GetScale() override { return NVec3(1, 1, 1); }
  NRTTIBase* GetCollisionOwner() override { return nullptr; }
  void OverrideCollisionResult(NCollisionResult&) override {}
  void OverrideSlideAlphas(float&, float&, bool) override {}
  NVec3 position;
};

bool Yes(NCollisionInterface*, NCollisionInterface*) { return true; }

struct Body {
  Body(NVec3 p, NVec3 extents) : controller(p), box(extents) {
    box.SetController(&controller);
    box.RespondToDelegate().add(&Yes);
    box.BlockOtherDelegate().add(&Yes);
  }
  FixedController controller;
  NCollisionBox box;
};

// Boxes 16 units wide on a 32-unit grid, 40 to a row, above a free lane
// along y = 0; one box stands across the lane.
std::vector<std::unique_ptr<Body>> MakeField(int count) {
  std::vector<std::unique_ptr<Body>> field;
  for (int i = 0; i < count - 1; ++i) {
    const float x = float(i % 40) * 32.0f - 640.0f;
    const float y = float(i / 40) * 32.0f + 24.0f;
    field.push_back(std::make_unique<Body>(NVec3(x, y, 0), NVec3(8, 8, 1)));
  }
  field.push_back(std::make_unique<Body>(NVec3(60, 0, 0), NVec3(4, 30, 1)));
  return field;
}

// Goal: at most 20 microseconds per sweep at 1,000 boxes.
// range(0): boxes in the field. The mover slides 64 units into the box
// across the lane: two passes over the field.
void BM_SweepBoxAcrossField(benchmark::State& state) {
  NCollisionSpace::DestroyInstance();
  auto field = MakeField(int(state.range(0)));
  Body mover(NVec3(), NVec3(4, 4, 1));
  NCollisionSpace* space = NCollisionSpace::GetInstance();
  NUtilVector<NCollisionResult> results;
  results.noShrink = true;
  for (auto _ : state) {
    results.clear();
    space->Sweep(results, &mover.box, NVec3(0, 2, 0), NVec3(64, -2, 0), 0, 0xFFFFFFFFu);
    benchmark::DoNotOptimize(results.data);
  }
  state.counters["hits"] = double(results.count - 1);
}
BENCHMARK(BM_SweepBoxAcrossField)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// Goal: at most 2 milliseconds per step for 100 movers among 1,000
// primitives (900 static boxes and the movers themselves). Each mover
// sweeps 2 units down onto the row of boxes below it.
void BM_StepHundredMovers(benchmark::State& state) {
  NCollisionSpace::DestroyInstance();
  auto field = MakeField(900);
  std::vector<std::unique_ptr<Body>> movers;
  for (int i = 0; i < 100; ++i) {
    const float x = float(i % 40) * 32.0f - 640.0f;
    const float y = float(i / 40) * 32.0f + 24.0f - 13.0f;
    movers.push_back(std::make_unique<Body>(NVec3(x, y, 0), NVec3(4, 4, 1)));
  }
  NCollisionSpace* space = NCollisionSpace::GetInstance();
  NUtilVector<NCollisionResult> results;
  results.noShrink = true;
  for (auto _ : state) {
    for (auto& m : movers) {
      results.clear();
      const NVec3 p = m->controller.position;
      space->Sweep(results, &m->box, p, p + NVec3(1, 2, 0), 0, 0xFFFFFFFFu);
    }
    benchmark::DoNotOptimize(results.data);
  }
}
BENCHMARK(BM_StepHundredMovers)->Unit(benchmark::kMicrosecond);

// ---- Entities ----

NDefFileNode Node(const char* name) {
  NDefFileNode node;
  node.Name = NHashedString(name);
  return node;
}

NDefFileNode Vec(const char* name, float x, float y) {
  NDefFileNode node = Node(name);
  NDefFileNode vector = Node("Vector");
  vector.SetKeyValue(NHashedString("X"), std::to_string(x).c_str());
  vector.SetKeyValue(NHashedString("Y"), std::to_string(y).c_str());
  node.AddChild(vector);
  return node;
}

// An entity at (x, y) falling at `fall`, with one default box that blocks.
std::unique_ptr<NEntity> MakeEntity(float x, float y, float fall, float ex, float ey) {
  NDefFileNode root;
  NDefFileNode spatial = Node("Spatial");
  spatial.AddChild(Vec("Position", x, y));
  spatial.AddChild(Vec("Acceleration", 0, fall));
  root.AddChild(spatial);
  NDefFileNode collision = Node("Collision");
  collision.SetKeyValue(NHashedString("Blocker"), "true");
  NDefFileNode box = Node("Primitive");
  box.SetKeyValue(NHashedString("Name"), "Body");
  box.SetKeyValue(NHashedString("Type"), "Box");
  box.SetKeyValue(NHashedString("Default"), "true");
  box.AddChild(Vec("Extents", ex, ey));
  collision.AddChild(box);
  root.AddChild(collision);
  auto entity = std::make_unique<NEntity>();
  NDefinitionApplicator::ApplyDefinitionRoot(entity.get(), root);
  return entity;
}

// Goal: at most 1 millisecond per step of 1/60 s for 200 bodies resting on
// a floor of 64 boxes (every body sweeps into the floor each step).
void BM_StepBodiesOnFloor(benchmark::State& state) {
  NCollisionSpace::DestroyInstance();
  NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);
  NPhysicsServices::Install();
  std::vector<std::unique_ptr<NEntity>> floor;
  for (int i = 0; i < 64; ++i) floor.push_back(MakeEntity(float(i) * 32.0f, 40, 0, 16, 8));
  std::vector<std::unique_ptr<NEntity>> bodies;
  std::vector<NSpatialComponent*> spatials;
  for (int i = 0; i < 200; ++i) {
    bodies.push_back(MakeEntity(float(i) * 10.0f, float(i % 7), 600, 4, 4));
    spatials.push_back(bodies.back()->GetComponent<NSpatialComponent>());
  }
  auto step = [&] {
    for (NSpatialComponent* s : spatials) s->Integrate(1.0f / 60);
    for (NSpatialComponent* s : spatials) s->Interpolate(1);
  };
  for (int i = 0; i < 30; ++i) step();
  for (auto _ : state) step();
  state.counters["resting_y"] = double(spatials[0]->Game_Curr.Position.y);
}
BENCHMARK(BM_StepBodiesOnFloor)->Unit(benchmark::kMicrosecond);

// A platformer body at (x, y): a box of half extents 4 and a physics node
// with one set (heights 32 and 16, inertia, sticky walking).
std::unique_ptr<NEntity> MakeWalker(float x, float y) {
  NDefFileNode root;
  NDefFileNode spatial = Node("Spatial");
  spatial.AddChild(Vec("Position", x, y));
  root.AddChild(spatial);
  NDefFileNode collision = Node("Collision");
  NDefFileNode box = Node("Primitive");
  box.SetKeyValue(NHashedString("Name"), "Body");
  box.SetKeyValue(NHashedString("Type"), "Box");
  box.SetKeyValue(NHashedString("Default"), "true");
  box.AddChild(Vec("Extents", 4, 4));
  collision.AddChild(box);
  root.AddChild(collision);
  NDefFileNode physics = Node("Physics");
  NDefFileNode set = Node("Constants");
  for (auto [key, value] : {std::pair{"FootSpeed", "60"}, {"JumpTime", "0.3"}, {"GroundFriction", "8"},
                            {"AirFriction", "2"}})
    set.SetKeyValue(NHashedString(key), value);
  for (const char* height : {"32", "16"}) {
    NDefFileNode jump = Node("Jump");
    jump.SetKeyValue(NHashedString("Height"), height);
    set.AddChild(jump);
  }
  physics.AddChild(set);
  NDefFileNode inertia = Node("Inertia");
  inertia.SetKeyValue(NHashedString("MinFriction"), "1");
  inertia.SetKeyValue(NHashedString("MaxFriction"), "16");
  inertia.SetKeyValue(NHashedString("NumTaps"), "4");
  physics.AddChild(inertia);
  NDefFileNode saved = Node("EZNode");
  saved.SetKeyValue(NHashedString("MaxJumps"), "2");
  saved.SetKeyValue(NHashedString("bStickyWalking"), "true");
  physics.AddChild(saved);
  root.AddChild(physics);
  auto entity = std::make_unique<NEntity>();
  NDefinitionApplicator::ApplyDefinitionRoot(entity.get(), root);
  entity->GetComponent<NPhysicsComponent>()->PostLoad(NHandle(), false);
  return entity;
}

// Goal: at most 2 milliseconds per step of 1/60 s for 200 platformer bodies
// walking back and forth on a floor of 64 boxes, jumping and jumping again
// in the air now and then: the whole step as the game's player runs it.
void BM_StepPlatformerBodies(benchmark::State& state) {
  NCollisionSpace::DestroyInstance();
  NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);
  NPhysicsServices::Install();
  NBaseGame game;
  game.gameStepSize = 1.0f / 60;
  NCore* previous = NCore::Instance;
  NCore::Instance = &game;
  NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
  std::vector<std::unique_ptr<NEntity>> floor;
  for (int i = 0; i < 64; ++i) floor.push_back(MakeEntity(float(i) * 32.0f, 40, 0, 16, 8));
  std::vector<std::unique_ptr<NEntity>> walkers;
  std::vector<NPhysicsComponent*> bodies;
  for (int i = 0; i < 200; ++i) {
    walkers.push_back(MakeWalker(200 + float(i) * 8.0f, 26));
    bodies.push_back(walkers.back()->GetComponent<NPhysicsComponent>());
  }
  int frame = 0;
  auto step = [&] {
    const float dt = game.gameStepSize;
    game.gameTime += dt;
    const int phase = frame++ % 90;
    const NVec3 move(phase < 45 ? 1.0f : -1.0f, 0, 0);
    const bool pressed = phase == 10 || phase == 25;
    const bool held = phase >= 10 && phase < 30;
    for (NPhysicsComponent* p : bodies) {
      p->Function1_GravityUpkeep(held);
      p->Function2_ApplyMoveAttempt(move, pressed, held, false, dt, false);
      p->Function3_PrepareIntegration(move, pressed, false);
    }
    for (NPhysicsComponent* p : bodies) {
      p->Function4_CommitUpkeep(dt);
      p->Function5_Integrate(dt);
      p->Function6_ApplyTerminalVelocity();
      p->Function7_TickGracePeriods(dt);
    }
  };
  for (int i = 0; i < 180; ++i) step();
  for (auto _ : state) step();
  int grounded = 0;
  for (NPhysicsComponent* p : bodies) grounded += p->bGrounded;
  state.counters["grounded"] = double(grounded);
  NCore::Instance = previous;
  NPhysicsGlobals::WorldUp = NVec3(0, 0, 1);
}
BENCHMARK(BM_StepPlatformerBodies)->Unit(benchmark::kMicrosecond);

}  // namespace

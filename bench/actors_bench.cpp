// The game's actor components in steady play.
//
//   Movers: one game step of a player-like actor climbing a ladder with its
//   camera following, and a lift steered by two riders. "allocs_per_10000_steps"
//   counts the heap allocations of 10,000 such steps after a warm-up (the
//   goal is 0).

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>

#include "engine/app/NBaseGame.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NTickable.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "game/actors/ActorComponents.h"
#include "game/actors/Cam2DComponent.h"
#include "game/actors/ClimbComponent.h"
#include "game/actors/CrouchComponent.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/game/actors/FixtureWorld.h"
#include "tests/support/AllocationCounter.h"

namespace {

using entity_test::Node;

constexpr float kStep = 1.0f / 60;

NDefFileNode Vec(const char* tag, float x, float y) {
  NDefFileNode vector = Node("Vector");
  vector.SetKeyValue(NHashedString("X"), x);
  vector.SetKeyValue(NHashedString("Y"), y);
  return Node(tag, {}, {vector});
}

NDefFileNode Box(float ex, float ey, entity_test::KeyList keys = {}) {
  return Node("Collision", keys,
              {Node("Primitive", {{"Name", "Body"}, {"Type", "Box"}, {"Default", "true"}},
                    {Vec("Extents", ex, ey)})});
}

NDefFileNode At(float x, float y) { return Node("Spatial", {}, {Vec("Position", x, y)}); }

// The game object, its chains and the physics, as the game starts them.
class Game {
 public:
  Game() : previous_(NCore::Instance) {
    NCore::Instance = &game;
    game.camera = &camera;
    static const bool chains = [] {
      NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);
      NDefinitionApplicator::AddCreationCallback(&VorlikCreationCallbacks::ExtendedCreation);
      return true;
    }();
    (void)chains;
    NPhysicsServices::Install();
    NDefaultCreationCallbacks::RegisterComponentClass<NAnimComponent>();
    NDefaultCreationCallbacks::RegisterComponentClass<NCameraComponent>();
    ActorComponents::Register();
    NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
  }
  ~Game() { NCore::Instance = previous_; }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  std::unique_ptr<NEntity> Build(std::initializer_list<NDefFileNode> components) {
    auto entity = std::make_unique<NEntity>();
    NDefFileNode root;
    for (const NDefFileNode& component : components) root.AddChild(component);
    NDefinitionApplicator::ApplyDefinitionRoot(entity.get(), root);
    return entity;
  }

  NBaseGame game;
  NCamera camera{1.0f, 1.0f, 0.1f, 100.0f};

 private:
  NCore* previous_;
};

void BM_MoversGameStep(benchmark::State& state) {
  Game game;
  actor_test::FixtureWorld world;
  world.current = actor_test::Rooms(0, 0, 3, 1);
  world.Ladder(10, 11, 2, 24);

  auto climber = game.Build({At(88, 120), Node("Camera"),
                             Node("Cam2D", {}, {Node("Extent", {}, {Vec("Vector", 16, 24)})}), Box(8, 12),
                             Node("Anim", {},
                                  {Node("Sequence", {{"Name", "Stand"}, {"StartPlaying", "True"}}),
                                   Node("Sequence", {{"Name", "Climb"}, {"Priority", "1"}})}),
                             Node("Climb"), Node("Crouch")});
  auto lift = game.Build({At(400, 150), Box(20, 4, {{"Blocker", "true"}}),
                          Node("Basing", {{"Role", "parent"}}), Node("Elevator")});
  std::unique_ptr<NEntity> riders[2] = {
      game.Build({At(390, 134), Box(8, 12), Node("Basing", {{"Role", "child"}}), Node("Crouch")}),
      game.Build({At(410, 134), Box(8, 12), Node("Basing", {{"Role", "child"}}), Node("Crouch")})};
  for (auto& rider : riders) rider->GetComponent<NBasingComponent>()->TryBaseOn(lift->GetHandle());

  NSpatialComponent* climberSpatial = climber->GetComponent<NSpatialComponent>();
  NSpatialComponent* liftSpatial = lift->GetComponent<NSpatialComponent>();
  ClimbComponent* climb = climber->GetComponent<ClimbComponent>();
  Cam2DComponent* cam = climber->GetComponent<Cam2DComponent>();
  climb->TryMount(false);
  cam->InitCamera();

  // Up and down the ladder, and the lift up and down, two seconds each way.
  int step = 0;
  auto gameStep = [&] {
    const bool up = (step / 120) % 2 == 0;
    climberSpatial->Game_Curr.Velocity = NVec3(0, up ? -40.0f : 40.0f, 0);
    for (auto& rider : riders)
      rider->GetComponent<CrouchComponent>()->CrouchState =
          up ? CrouchState_LookingUp : CrouchState_Crouching;
    NTickableManager::GetInstance()->Tick(kStep, 2);
    climb->Upkeep(kStep);
    climberSpatial->Integrate(kStep);
    liftSpatial->Integrate(kStep);
    // The riders' own steps, which take in what the lift carried them.
    for (auto& rider : riders) rider->GetComponent<NSpatialComponent>()->Integrate(kStep);
    NTickableManager::GetInstance()->Tick(kStep, 4);
    cam->Update(kStep);
    ++step;
  };

  for (int i = 0; i < 600; ++i) gameStep();
  const std::size_t before = trov_test::AllocationCount();
  for (int i = 0; i < 10000; ++i) gameStep();
  const std::size_t allocations = trov_test::AllocationCount() - before;

  for (auto _ : state) gameStep();
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["allocs_per_10000_steps"] = double(allocations);
  state.counters["still_climbing"] = climb->IsClimbing() ? 1 : 0;
  ActorComponents::Withdraw();
}
BENCHMARK(BM_MoversGameStep);

}  // namespace

// The side-view player in steady play.
//
//   PlayerGameStep: one game step of the player with all its components:
//   its control tick (running back and forth) and its commit tick (swept
//   move over a floor, the room-edge check, animation, the walk cycle; no
//   audio is running, so no footstep sound is made), then the render step
//   (camera, prompts). The goal is 20 us a step; "allocs_per_10000_steps"
//   counts the heap allocations of 10,000 steps after a warm-up (the goal is
//   0). Jumps are left out: every landing builds its dust entity, which
//   allocates by design.

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>

#include "engine/app/NBaseGame.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NTickable.h"
#include "engine/input/NControllerComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "game/actors/ActorComponents.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/player/Player.h"
#include "game/player/PlayerComponents.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/game/actors/FixtureWorld.h"
#include "tests/support/AllocationCounter.h"

namespace {

using entity_test::Collision;
using entity_test::Node;
using entity_test::Spatial;
using entity_test::Vec;

constexpr float kStep = 1.0f / 60;

// A pad that runs right for two seconds, then left; it answers from
// interned names, as the real one does.
class ScriptedPad : public NControllerComponent {
  NRTTI_DECLARE(ScriptedPad, NControllerComponent)

 public:
  void ApplyDefinitionData(NDefFileNode const&, NUtilVector<NString> const&, bool) override {}
  void CollateSerialData(NDefFileNode&, NUtilVector<NString>&) override {}
  float GetValue(NHashedString, NHashedString control) override {
    if (control == right) return (step / 120) % 2 == 0 ? 1.0f : 0.0f;
    if (control == left) return (step / 120) % 2 == 1 ? 1.0f : 0.0f;
    return 0.0f;
  }
  bool IsDownEdge(NHashedString, NHashedString) override { return false; }
  bool IsUpEdge(NHashedString, NHashedString) override { return false; }
  bool IsDown(NHashedString, NHashedString) override { return false; }
  bool IsUp(NHashedString, NHashedString) override { return true; }
  bool IsRepeating(NHashedString, NHashedString) override { return false; }

  int step = 0;
  NHashedString right{"MoveRight"}, left{"MoveLeft"};
};

// A health that is always full and never holds the player.
class FullHealth : public NHealthInterface {
 public:
  FullHealth() { SetInstance(this); }
  ~FullHealth() override { SetInstance(nullptr); }
  FullHealth(const FullHealth&) = delete;
  FullHealth& operator=(const FullHealth&) = delete;
  bool SuppressMotion(NRTTIBase*) override { return false; }
  void ConditionalKillKnockback(NRTTIBase*, NCollisionResult const&) override {}
  bool GetStatus(NRTTIBase*, Status& out) override {
    out.Health = 10;
    return true;
  }
};

void BM_PlayerGameStep(benchmark::State& state) {
  NBaseGame game;
  NCore* previous = NCore::Instance;
  NCore::Instance = &game;
  NCamera camera{1.0f, 1.0f, 0.1f, 100.0f};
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
  PlayerComponents::Register();
  FullHealth health;
  actor_test::FixtureWorld world;
  world.current = actor_test::Rooms(0, 0, 3, 1);

  NDefFileNode anim = Node("Anim");
  for (const char* name : {"Stand", "Walk", "Jump", "Land", "Crouch", "LookUp", "Climb", "AttackHighWindup",
                           "AttackHigh", "Throw"})
    anim.AddChild(Node("Sequence", {{"Name", name}, {"StartPlaying", name[0] == 'S' ? "True" : "False"}}));
  NDefFileNode constants = Node("Constants", {{"Name", "Walk"}, {"Default", "true"}, {"FootSpeed", "60"},
                                              {"JumpTime", "0.4"}},
                                {Node("Jump", {{"Height", "24"}})});
  auto player = std::make_unique<Player>();
  {
    NDefFileNode root;
    for (const NDefFileNode& node :
         {Spatial(200, 180), Node("Basing", {{"Role", "child"}}), Node("Camera"), Node("Cam2D"), Collision(8, 12), anim,
          Node("Physics", {}, {constants}), Node("Climb"), Node("Crouch"), Node("Combat"), Node("Throw"),
          Node("Facing", {{"Facing", "right"}}), Node("Swim"), Node("PlayTime"), Node("Lives"), Node("Walk"),
          Node("Pusher", {{"CanPush", "true"}})})
      root.AddChild(node);
    NDefinitionApplicator::ApplyDefinitionRoot(player.get(), root);
  }
  ScriptedPad* pad = player->AddComponent<ScriptedPad>();
  auto floor = std::make_unique<NEntity>();
  {
    NDefFileNode root;
    root.AddChild(Spatial(384, 200));
    root.AddChild(Collision(384, 8, {{"Blocker", "true"}}));
    NDefinitionApplicator::ApplyDefinitionRoot(floor.get(), root);
  }
  player->PostDefinition();
  player->TryGround(4, 12);

  auto gameStep = [&] {
    NTickableManager::GetInstance()->Tick(kStep, 2);
    NTickableManager::GetInstance()->Tick(kStep, 4);
    ++pad->step;
  };
  for (int i = 0; i < 600; ++i) gameStep();
  const std::size_t before = trov_test::AllocationCount();
  for (int i = 0; i < 10000; ++i) gameStep();
  const std::size_t allocations = trov_test::AllocationCount() - before;

  for (auto _ : state) gameStep();
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["allocs_per_10000_steps"] = double(allocations);
  state.counters["on_the_floor"] =
      player->GetComponent<NSpatialComponent>()->Game_Curr.Position.y < 190.0f ? 1 : 0;
  player.reset();
  floor.reset();
  PlayerComponents::Withdraw();
  ActorComponents::Withdraw();
  NCore::Instance = previous;
}
BENCHMARK(BM_PlayerGameStep);

}  // namespace

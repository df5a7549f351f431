// Costs of the gameplay components' per-step work: the game and render ticks
// of many healths that are hit, flash, blink and recover; many AIs stepping
// through weighted behaviours; draws from named random streams; placing a
// spawned child among many entities; the ticks of many timed lives and
// spawners; walks of long dialog chains; cycling a full inventory; many
// melee swings stepped and swept at once; the dialog box's layout of a page
// in the game's font; the interaction search among many colliders.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NLogicInterface.h"
#include "engine/entity/NTickable.h"
#include "engine/gameplay/NAIComponent.h"
#include "engine/gameplay/NDialogConsumerComponent.h"
#include "engine/gameplay/NDialogProviderComponent.h"
#include "engine/gameplay/NFrobComponent.h"
#include "engine/gameplay/NGameplayServices.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/gameplay/NInventoryComponent.h"
#include "engine/gameplay/NLifetimeComponent.h"
#include "engine/gameplay/NMeleeComponent.h"
#include "engine/gameplay/NPickupComponent.h"
#include "engine/gameplay/NRNGComponent.h"
#include "engine/gameplay/NSpawnComponent.h"
#include "engine/logic/NLogicServices.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderMgr.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/GLRecorder.h"

namespace {

NHashedString H(const char* text) { return NHashedString(text); }

NDefFileNode Node(const char* name, std::initializer_list<std::pair<const char*, const char*>> keys,
                  std::initializer_list<NDefFileNode> children = {}) {
  NDefFileNode node;
  node.Name = H(name);
  for (const auto& key : keys) node.SetKeyValue(H(key.first), key.second);
  for (const NDefFileNode& child : children) node.AddChild(child);
  return node;
}

// The engine's chains and folders, as the program starts them.
void StartFolders() {
  static const bool done = [] {
    NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);
    NPhysicsServices::Install();
    NLogicServices::Install();
    NDefaultCreationCallbacks::RegisterComponentClass<NRenderableComponent>();
    NDefaultCreationCallbacks::RegisterComponentClass<NSpriteComponent>();
    NDefaultCreationCallbacks::RegisterComponentClass<NCameraComponent>();
    NGameplayServices::Install();
    for (const char* name : {"Blue", "Red", "Orange", "Dying Boss 1", "Dying Boss 2", "Dying Boss 3", "Own"})
      NSpriteComponent::SubPalMap.insert(NSubpalette(), H(name));
    return true;
  }();
  (void)done;
}

// The game object: the clock the flash and the blink read, the player and
// the camera the spawn locations are ranked for.
class BenchGame : public NBaseGame {
 public:
  BenchGame() { NCore::Instance = this; }
  ~BenchGame() override { NCore::Instance = nullptr; }
  NHandle GetPlayerHandle() override { return Player; }
  NCamera* GetDefaultCameraForComponents() override { return Camera; }
  NHandle Player;
  NCamera* Camera = nullptr;
};

NEntity* Make(std::initializer_list<NDefFileNode> components) {
  NDefFileNode root;
  for (const NDefFileNode& component : components) root.AddChild(component);
  NEntity* entity = new NEntity;
  NDefinitionApplicator::ApplyDefinitionRoot(entity, root);
  return entity;
}

// One second of play: 60 game steps, each followed by its render step.
constexpr int kPassSteps = 60;
void PlayOneSecond(BenchGame& game) {
  constexpr float kStep = 1.0f / 60.0f;
  NTickableManager* ticks = NTickableManager::GetInstance();
  for (int step = 0; step < kPassSteps; ++step) {
    game.gameTime += kStep;
    ticks->Tick(kStep, 2);
    game.renderTime = game.gameTime;
    ticks->Tick(kStep, 4);
  }
}

// Times pass, after a first one that settles every list's storage, and
// counts the allocations of one more; "per_tick_pass" is the time of one
// game or one render tick over every entity.
template <typename Pass>
void TimeTickPasses(benchmark::State& state, Pass&& pass) {
  pass();
  for (auto _ : state) pass();
  const std::size_t before = trov_test::AllocationCount();
  pass();
  state.counters["allocs_per_pass"] = double(trov_test::AllocationCount() - before);
  state.counters["per_tick_pass"] = benchmark::Counter(double(state.iterations()) * 2 * kPassSteps,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 2,000 enemies with health, sprites and renderables. Each pass is one second
// of game time at 60 steps: every enemy is hit at its start, so it flashes
// for half a second, blinks while invulnerable and recovers.
void BM_HealthTickPasses(benchmark::State& state) {
  StartFolders();
  BenchGame game;
  constexpr int kEnemies = 2000;
  std::vector<NEntity*> enemies;
  NDefFileNode root;
  root.AddChild(Node("Renderable", {}));
  root.AddChild(Node("Sprite", {{"Subpalette", "Own"}}));
  root.AddChild(Node("Allegiance", {{"Name", "Enemy"}}));
  root.AddChild(
      Node("Health", {{"Max", "1000000"}, {"Default", "1000000"}, {"StunTime", "0.5"}, {"InvTime", "0.9"}}));
  for (int i = 0; i < kEnemies; ++i) {
    NEntity* enemy = new NEntity;
    NDefinitionApplicator::ApplyDefinitionRoot(enemy, root);
    enemies.push_back(enemy);
  }
  NEntity* player = new NEntity;
  NDefFileNode side;
  side.AddChild(Node("Allegiance", {{"Name", "Player"}}));
  NDefinitionApplicator::ApplyDefinitionRoot(player, side);

  auto pass = [&] {
    for (NEntity* enemy : enemies) {
      DamageInstance hit;
      hit.Causer = player->GetHandle();
      hit.Damage = 1;
      hit.Knockback = 64.0f;
      hit.Falloff = 4.0f;
      hit.Direction = NVec3(1.0f, 0.0f, 0.0f);
      enemy->GetComponent<NHealthComponent>()->Damage(hit);
    }
    PlayOneSecond(game);
  };
  TimeTickPasses(state, pass);
  for (NEntity* enemy : enemies) delete enemy;
  delete player;
}
BENCHMARK(BM_HealthTickPasses)->Unit(benchmark::kMillisecond);

// A logic that only counts the actions it is given, so that the AI's own
// costs show.
class CountingLogic : public NLogicInterface {
 public:
  CountingLogic() : previous_(Instance) { SetInstance(this); }
  ~CountingLogic() override { SetInstance(previous_); }
  CountingLogic(const CountingLogic&) = delete;
  CountingLogic& operator=(const CountingLogic&) = delete;
  void Action(NString const&, NHandle, NHandle) override { ++actions; }
  void DeferAction(NString const&, NHandle, NHandle) override { ++actions; }
  bool QueryAmbiguous(NDefFileNode const&, NHandle, NHandle) override { return true; }
  long actions = 0;

 private:
  NLogicInterface* previous_;
};

// 500 actors, each with five behaviours of actions and waits of a fraction
// of a second, drawn from a stream of their own; 600 game steps (ten
// seconds) per iteration.
void BM_AISteps(benchmark::State& state) {
  StartFolders();
  BenchGame game;
  CountingLogic logic;
  constexpr int kActors = 500;
  constexpr int kSteps = 600;
  constexpr float kStep = 1.0f / 60.0f;
  auto behavior = [](const char* name, const char* weight, const char* wait) {
    return Node("Behavior", {{"Name", name}, {"Weight", weight}},
                {Node("Action", {{"Text", "ai Self walk forward 40"}}), Node("Wait", {{"Time", wait}}),
                 Node("Action", {{"Text", "ai Self stop"}}), Node("Query", {{"Text", "facingplayer"}}),
                 Node("Wait", {{"Time", "0.05"}})});
  };
  const NDefFileNode set =
      Node("BehaviorSet", {},
           {behavior("Walk", "3", "0.5"), behavior("Pause", "1", "0.25"), behavior("Turn", "1", "0.1"),
            behavior("Dash", "2", "0.4"), behavior("Look", "1", "0.3")});
  std::vector<NEntity*> actors;
  for (int i = 0; i < kActors; ++i) {
    const std::string seed = std::to_string(i + 1);
    NDefFileNode root;
    root.AddChild(Node("RNG", {}, {Node("Rand", {{"Name", "Brain"}, {"Seed", seed.c_str()}})}));
    root.AddChild(Node("AI", {{"RNG", "Brain"}}, {set}));
    NEntity* actor = new NEntity;
    NDefinitionApplicator::ApplyDefinitionRoot(actor, root);
    actor->GetComponent<NRNGComponent>()->PostLoad(NHandle(), false);
    actors.push_back(actor);
  }
  NTickableManager* ticks = NTickableManager::GetInstance();
  auto run = [&] {
    for (int step = 0; step < kSteps; ++step) ticks->Tick(kStep, 2);
  };
  run();
  for (auto _ : state) run();
  state.counters["per_step"] = benchmark::Counter(double(state.iterations()) * kSteps,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["actions_per_step"] = double(logic.actions) / (double(state.iterations() + 1) * kSteps);
  for (NEntity* actor : actors) delete actor;
}
BENCHMARK(BM_AISteps)->Unit(benchmark::kMillisecond);

// One entity's streams, drawn by name in turn.
struct StreamBench {
  StreamBench() {
    static const char* const kNames[] = {"Loot", "Brain", "Wave", "Scatter", "Spawn", "Drop", "Aim", "Idle"};
    for (const char* name : kNames) {
      names.push_back(H(name));
      rng.SeedRNG(H(name), RS_Value, uint32_t(names.size()));
    }
  }
  NRNGComponent rng;
  std::vector<NHashedString> names;
};

void BM_NamedDraws(benchmark::State& state) {
  StreamBench streams;
  const size_t count = streams.names.size();
  size_t i = 0;
  float sum = 0.0f;
  for (auto _ : state) {
    sum += streams.rng.GetFloat_1Exc(streams.names[i]);
    if (++i == count) i = 0;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NamedDraws);

void BM_NormalDraws(benchmark::State& state) {
  StreamBench streams;
  const size_t count = streams.names.size();
  size_t i = 0;
  float sum = 0.0f;
  for (auto _ : state) {
    sum += streams.rng.GetNormal(0.0f, 1.0f, streams.names[i]);
    if (++i == count) i = 0;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NormalDraws);

// 5,000 listed entities, 50 of them spawn locations carrying the spawner's
// tag, scattered along x around a player who runs right with a camera: one
// child placement is the gathering of the locations, their ranking and the
// move onto the best.
void BM_SpawnPlacement(benchmark::State& state) {
  StartFolders();
  BenchGame game;
  NCamera camera(1.0f, 1.0f, 0.01f, 1000.0f);
  game.Camera = &camera;
  constexpr int kEntities = 5000;
  constexpr int kLocations = 50;
  std::vector<NEntity*> entities;
  for (int i = 0; i < kEntities; ++i) {
    const bool location = i % (kEntities / kLocations) == 0;
    NEntity* entity = location
                          ? Make({Node("Spatial", {}), Node("Tag", {}, {Node("Tag", {{"Name", "Gate"}})})})
                          : Make({Node("Spatial", {})});
    entity->GetComponent<NSpatialComponent>()->Game_Curr.Position =
        NVec3(float((i * 37) % 4000) - 2000.0f, 0, 0);
    NEntityFactory::ListEntity(entity, NEntityFactory::kNoGUID);
    entities.push_back(entity);
  }
  NEntity* player = Make({Node("Spatial", {}), Node("Facing", {{"Facing", "right"}}), Node("Camera", {})});
  player->GetComponent<NSpatialComponent>()->Game_Curr.Velocity = NVec3(60.0f, 0.0f, 0.0f);
  game.Player = player->GetHandle();
  NEntity* spawnerEntity = Make({Node("Spatial", {}), Node("Spawn", {{"MaxSpawn", "1"}, {"Tag", "Gate"}})});
  NSpawnComponent* spawner = spawnerEntity->GetComponent<NSpawnComponent>();
  NEntity* child = Make({Node("Spatial", {})});

  for (auto _ : state) {
    spawner->AcquireChild(child);
    spawner->UnsavedChildren.clear();
  }
  benchmark::DoNotOptimize(child->GetComponent<NSpatialComponent>()->Game_Curr.Position.x);
  state.counters["per_placement"] = benchmark::Counter(
      double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (NEntity* entity : entities) {
    NEntityFactory::UnlistEntity(entity);
    delete entity;
  }
  delete child;
  delete spawnerEntity;
  delete player;
}
BENCHMARK(BM_SpawnPlacement)->Unit(benchmark::kMicrosecond);

// 2,000 entities with a timed life, a renderable and a spawner whose timer
// runs. Each pass is one second of game time at 60 steps; every life starts
// it with 2.9 s left, so every renderable blinks in every frame, and no
// spawner runs out.
void BM_LifetimeAndSpawnTicks(benchmark::State& state) {
  StartFolders();
  BenchGame game;
  constexpr int kEntities = 2000;
  std::vector<NEntity*> entities;
  for (int i = 0; i < kEntities; ++i)
    entities.push_back(
        Make({Node("Renderable", {}), Node("Lifetime", {}),
              Node("Spawn", {{"MaxSpawn", "1"}, {"FirstSpawn", "1000"}, {"Template", "Nothing"}})}));

  auto pass = [&] {
    for (NEntity* entity : entities) entity->GetComponent<NLifetimeComponent>()->LifetimeRemaining = 2.9f;
    PlayOneSecond(game);
  };
  TimeTickPasses(state, pass);
  for (NEntity* entity : entities) delete entity;
}
BENCHMARK(BM_LifetimeAndSpawnTicks)->Unit(benchmark::kMillisecond);

// A conversation whose first line is followed by a chain of 10,000 "NoStop"
// lines, all joined into one text by a single advance.
constexpr int kChainLines = 10000;

NDefFileNode ChainConversation() {
  NDefFileNode conversation = Node("DialogProvider", {{"Name", "Chain"}});
  conversation.AddChild(Node("Dialog", {{"Text", "Start"}, {"NoLoc", "True"}}));
  for (int i = 0; i < kChainLines; ++i)
    conversation.AddChild(Node("Dialog", {{"Text", "A line of the chain."},
                                          {"NoLoc", "True"},
                                          {"NoStop", i + 1 < kChainLines ? "True" : "False"}}));
  return conversation;
}

// The walk alone: from the first line through the whole chain.
void BM_DialogNoStopChainWalk(benchmark::State& state) {
  StartFolders();
  BenchGame game;
  NDialogProviderComponent provider;
  provider.ApplyDefinitionData(ChainConversation(), NUtilVector<NString>(), false);
  provider.TryInitFromTemplate();
  BaseNode* first = provider.Current;
  for (auto _ : state) {
    provider.Current = first;
    const bool reached = provider.AdvanceDialog(-1, false, false);
    benchmark::DoNotOptimize(reached);
  }
  if (provider.Text.length != kChainLines * 21 - 1) state.SkipWithError("the chain was not joined whole");
  state.counters["lines"] = kChainLines;
}
BENCHMARK(BM_DialogNoStopChainWalk)->Unit(benchmark::kMillisecond);

// A conversation start: the template copied, then walked to the first line
// and on through the chain.
void BM_DialogNoStopChainStart(benchmark::State& state) {
  StartFolders();
  BenchGame game;
  NDialogProviderComponent provider;
  NDefFileNode conversation = ChainConversation();
  conversation.Children.erase(0);
  provider.ApplyDefinitionData(conversation, NUtilVector<NString>(), false);
  for (auto _ : state) {
    provider.TryInitFromTemplate();
    benchmark::DoNotOptimize(provider.Current);
  }
  if (provider.Text.length != kChainLines * 21 - 1) state.SkipWithError("the chain was not joined whole");
  state.counters["lines"] = kChainLines;
}
BENCHMARK(BM_DialogNoStopChainStart)->Unit(benchmark::kMillisecond);

// One frame of the dialog box over a typed page of five lines in the game's
// own font: the layout measured, the page, the prompt and the backdrop
// values set.
void BM_DialogPageLayout(benchmark::State& state) {
  StartFolders();
  trov_test::GLRecorder gl;
  NRenderer::GetInstance()->SetGLApi(&gl);
  {
    BenchGame game;
    NFont font;
    std::ifstream file(TROV_BENCH_RUNTIME_DIR "/vor_game_font.uv", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!font.LoadMappingFromBytes(bytes.data(), bytes.size(), "vor_game_font.uv")) {
      state.SkipWithError("the game font was not read");
      return;
    }
    game.defaultFont = &font;
    NEntity* speaker = Make({Node("DialogProvider", {{"Name", "Talk"}},
                                  {Node("Dialog", {{"Text", "x"}, {"NoLoc", "True"}})})});
    NEntity* reader = Make({Node("DialogConsumer", {})});
    NDialogProviderComponent* provider = speaker->GetComponent<NDialogProviderComponent>();
    NDialogConsumerComponent* listener = reader->GetComponent<NDialogConsumerComponent>();
    provider->TryInitFromTemplate();
    // Five lines of the 24 characters a line holds, wrapped at spaces.
    provider->Text = NString(
        "The old well keeps its water cold and dark, and the village says a voice answers from below. Will "
        "you go down and look?");
    listener->SetProvider(provider);
    listener->AdvanceDialog();  // typed out
    int lines = 0;
    for (auto _ : state) {
      listener->Render(DialogAnchor_Bottom);
      font.Tick_CommitUpdate(0.0f, 4);
    }
    for (int i = 0; i < listener->Text.length; ++i) lines += listener->Text.text[i] == '\n';
    if (lines != 4 || listener->Overflow.length > 0)
      state.SkipWithError(("the page is not five whole lines: " + std::string(listener->Text.text)).c_str());
    game.defaultFont = nullptr;
    delete reader;
    delete speaker;
  }
  NShaderMgr::DestroyInstance();
  NRenderer::DestroyInstance();
}
BENCHMARK(BM_DialogPageLayout)->Unit(benchmark::kMicrosecond);

// Listed and post-loaded as the factory finishes a built entity, so its
// primitives join the collision space.
void Finish(NEntity* entity) {
  NEntityFactory::ListEntity(entity, NEntityFactory::kNoGUID);
  NEntityFactory::PostBuildEntity(entity, NHashedString(), NHandle());
}

// One interaction search among 500 collision boxes in a row, the nearest
// frobbable one 12 ahead of the frobber.
void BM_FrobUpdate500(benchmark::State& state) {
  StartFolders();
  BenchGame game;
  auto vec = [](const char* tag, float x, float y) {
    return Node(tag, {}, {Node("Vector", {{"X", std::to_string(x).c_str()}, {"Y", std::to_string(y).c_str()}})});
  };
  auto box = [&](const char* name, float extent, bool isDefault) {
    NDefFileNode primitive =
        Node("Primitive", {{"Name", name}, {"Type", "Box"}, {"Default", isDefault ? "true" : "false"}});
    primitive.AddChild(vec("Extents", extent, extent));
    return primitive;
  };
  auto spatial = [&](float x, float y) { return Node("Spatial", {}, {vec("Position", x, y)}); };
  std::vector<NEntity*> made;
  for (int i = 0; i < 500; ++i) {
    const float x = 12.0f + float(i % 50) * 10.0f;
    const float y = float(i / 50) * 10.0f;
    made.push_back(Make({spatial(x, y), Node("Collision", {}, {box("Body", 2.0f, true)}), Node("Frob", {})}));
    Finish(made.back());
  }
  NEntity* frobber = Make({spatial(0.0f, 0.0f), Node("Facing", {{"Facing", "right"}}),
                           Node("Collision", {}, {box("Body", 4.0f, true), box("FrobSweep", 1.0f, false)}),
                           Node("Frob", {})});
  Finish(frobber);
  NFrobComponent* frob = frobber->GetComponent<NFrobComponent>();
  frob->SweepDistance = 20.0f;
  frob->SweepPrimitive = H("FrobSweep");
  frob->Update();
  if (frob->FrobTarget != made[0]->GetHandle()) state.SkipWithError("the box ahead was not found");
  for (auto _ : state) {
    frob->Update();
    benchmark::DoNotOptimize(frob->FrobTarget);
  }
  made.push_back(frobber);
  for (NEntity* entity : made) {
    NEntityFactory::UnlistEntity(entity);
    delete entity;
  }
  NCollisionSpace::DestroyInstance();
}
BENCHMARK(BM_FrobUpdate500)->Unit(benchmark::kMicrosecond);

}  // namespace

// A carrier cycling forward through 64 stored items (more than its slots,
// so the cycle wraps): each cycle puts the item in hand away and takes the
// next one out, both moving through the basing and the game's entity list.
void BM_InventoryCycle(benchmark::State& state) {
  StartFolders();
  BenchGame game;
  constexpr int kItems = 64;
  NEntity* carrier = Make({Node("Spatial", {}), Node("Basing", {{"Role", "parent"}}), Node("Inventory", {})});
  NInventoryComponent* inventory = carrier->GetComponent<NInventoryComponent>();
  for (int i = 0; i < kItems; ++i)
    inventory->StoredItems.push(
        Make({Node("Spatial", {}), Node("Basing", {{"Role", "child"}}), Node("Pickup", {})}));
  NBasingComponent* hand = carrier->GetComponent<NBasingComponent>();
  NUtilVector<NEntity*> carried;
  carried.noShrink = true;
  auto cycle = [&] {
    carried.setSize(0);
    if (hand->Children.size() > 0) carried.push(hand->Children[0]);
    inventory->CycleNext(carried);
  };
  for (int i = 0; i < kItems + 1; ++i) cycle();  // once round, settling every list's storage

  for (auto _ : state) cycle();

  const std::size_t before = trov_test::AllocationCount();
  for (int i = 0; i < kItems; ++i) cycle();
  state.counters["allocs_per_cycle"] = double(trov_test::AllocationCount() - before) / kItems;
  const NUtilVector<NEntity*> inHand = hand->Children;
  delete carrier;  // destroys the stored items with it
  for (NEntity* child : inHand) delete child;
}
BENCHMARK(BM_InventoryCycle)->Unit(benchmark::kMicrosecond);

// 500 wielders swinging at once among 500 targets with health, each step
// moving every swing on and sweeping every one that is in its swing phase.
void BM_MeleeSwingSteps(benchmark::State& state) {
  StartFolders();
  BenchGame game;
  constexpr int kWielders = 500;
  constexpr float kStep = 1.0f / 60.0f;
  std::vector<NEntity*> entities;
  std::vector<NMeleeComponent*> swings;
  for (int i = 0; i < kWielders; ++i) {
    NEntity* wielder = Make({Node("Spatial", {}), Node("Melee", {})});
    wielder->GetComponent<NSpatialComponent>()->Game_Curr.Position = NVec3(float(i) * 10.0f, 0.0f, 0.0f);
    NEntity* target = Make({Node("Spatial", {}), Node("Health", {{"Max", "5"}, {"Default", "5"}}),
                            Node("Collision", {}, {Node("Primitive", {{"Name", "Body"}, {"Type", "Box"}})})});
    target->GetComponent<NSpatialComponent>()->Game_Curr.Position =
        NVec3(float(i) * 10.0f + 3.0f, 0.0f, 0.0f);
    entities.push_back(wielder);
    entities.push_back(target);
    swings.push_back(wielder->GetComponent<NMeleeComponent>());
  }
  auto step = [&] {
    for (NMeleeComponent* melee : swings) {
      melee->Attack();
      NVec3 move(1.0f, 0.0f, 0.0f);
      melee->OverrideMoveAttempt(kStep, move);
      melee->Tick(kStep);
    }
  };
  for (int i = 0; i < 20; ++i) step();

  for (auto _ : state) step();

  const std::size_t before = trov_test::AllocationCount();
  step();
  state.counters["allocs_per_step"] = double(trov_test::AllocationCount() - before);
  for (NEntity* entity : entities) delete entity;
}
BENCHMARK(BM_MeleeSwingSteps)->Unit(benchmark::kMicrosecond);

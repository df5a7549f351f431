// The items in play.
//
//   PopFilter: the pop block's collision filter asked about one contact,
//   for a block not popped (struck from the side, passed through) and for a
//   popped one (the goal is 150 ns a call either way).
//   DropLoot: one drop of 100 opportunities from a table of four weighted
//   rolls each, every roll spawning a body from a cached definition, placed
//   and launched from the dropper's stream; BuildOnly builds, lists and
//   destroys the same entity alone. The goal, 50 us a spawn with the
//   factory's build left out, is DropLoot's time per spawn less BuildOnly's.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/gameplay/NGameplayServices.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NLogicServices.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NPhysicsServices.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/items/ItemComponents.h"
#include "game/items/LootComponent.h"
#include "game/items/PopComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"

namespace {

using entity_test::Node;

// Nests the pair one level down: Vec("Extents", 8, 8) gives an Extents node whose only child is a
// Vector node with X 8 and Y 8.
NDefFileNode Vec(const char* tag, float x, float y) {
  NDefFileNode vector = Node("Vector");
  vector.SetKeyValue(NHashedString("X"), x);
  vector.SetKeyValue(NHashedString("Y"), y);
  NDefFileNode node = Node(tag);
  node.AddChild(vector);
  return node;
}

NDefFileNode At(float x, float y) { return Node("Spatial", {}, {Vec("Position", x, y)}); }

// The game object, its chains, physics, logic and gameplay, as the game
// starts them; entities made here go with it.
class Game {
 public:
  // Keeps the instance that was current, null included, so that the destructor can put it back for
  // whatever runs after this game.
  Game() : previous_(NCore::Instance) {
    NCore::Instance = &game;
    // A static initializer runs once per process, while every benchmark run makes its own Game.
    // Without it each new Game would add the same callbacks again, as the destructor does not take
    // them off.
    static const bool chains = [] {
      NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);
      NDefinitionApplicator::AddCreationCallback(&VorlikCreationCallbacks::ExtendedCreation);
      NEntityFactory::AddEntityCreationCallback(&NDefaultEntityCreationCallbacks::DefaultEntityCreation);
      return true;
    }();
    (void)chains;
    NPhysicsServices::Install();
    NLogicServices::Install();
    NGameplayServices::Install();
    ItemComponents::Register();
    NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
  }
  // Entities are unlisted before they are freed, so the factory's list keeps no pointer to a dead
  // one. They are freed here rather than with the members, because their components should go
  // while logic and gameplay are still installed and NCore::Instance still points at this game.
  ~Game() {
    for (auto& entity : made_) NEntityFactory::UnlistEntity(entity.get());
    made_.clear();
    ItemComponents::Withdraw();
    NGameplayServices::Release();
    NLogicServices::Release();
    NCore::Instance = previous_;
  }
  // NCore::Instance holds the address of the member game, and the destructor releases process-wide
  // services, so a copy would release them a second time.
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Builds an entity from component nodes gathered under a nameless root. The definition is
  // applied first, so the components exist when the entity is listed and then post-built. The Game
  // owns the result: the pointer is good until the Game ends, since growth of made_ moves the
  // owners and not the entities.
  NEntity* Make(std::initializer_list<NDefFileNode> components) {
    auto entity = std::make_unique<NEntity>();
    NDefFileNode root;
    for (const NDefFileNode& component : components) root.AddChild(component);
    NDefinitionApplicator::ApplyDefinitionRoot(entity.get(), root);
    NEntityFactory::ListEntity(entity.get(), NEntityFactory::kNoGUID);
    NEntityFactory::PostBuildEntity(entity.get(), NHashedString(), NHandle());
    made_.push_back(std::move(entity));
    return made_.back().get();
  }

  NBaseGame game;

 private:
  NCore* previous_;
  std::vector<std::unique_ptr<NEntity>> made_;
};

NEntity* PopBlock(Game& game) {
  return game.Make({At(100, 100),
                    Node("Collision", {{"Blocker", "true"}},
                         {Node("Primitive", {{"Name", "Body"}, {"Type", "Box"}, {"Default", "true"}},
                               {Vec("Extents", 8, 8)})}),
                    Node("Data"), Node("Pop")});
}

// The argument picks the state under test: 0 leaves the block as built, 1 pops it before the
// timing starts.
void BM_PopFilter(benchmark::State& state) {
  Game game;
  const bool popped = state.range(0) != 0;
  NEntity* block = PopBlock(game);
  NCollisionInterface* primitive = block->GetComponent<NCollisionComponent>()->GetActivePrimitive();
  NCollisionResult below;
  // World up is (0, -1, 0) here, so this normal points down, against it. One call with this result
  // is what pops the block.
  below.SurfaceNormal = NVec3(0, 1, 0);
  if (popped) PopComponent::BlocksOtherResult(primitive, nullptr, below);
  NCollisionResult side;
  // At right angles to world up: the dot product with (0, -1, 0) is 0. The timed calls therefore
  // leave an unpopped block unpopped, and every iteration measures the same state.
  side.SurfaceNormal = NVec3(1, 0, 0);
  for (auto _ : state) benchmark::DoNotOptimize(PopComponent::BlocksOtherResult(primitive, nullptr, side));
  state.SetLabel(popped ? "popped" : "not popped");
}
BENCHMARK(BM_PopFilter)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

// A folder holding the cooked drop "Coin.ndd", searched while it lives.
class DropFolder {
 public:
  // The process id in the name keeps two runs at the same time out of each other's folder.
  DropFolder() : folder_("/tmp/items_bench_" + std::to_string(::getpid()) + "/") {
    ::mkdir(folder_.c_str(), 0700);
    NDefFile coin;
    coin.Root.AddChild(At(0, 0));
    coin.SaveCooked((folder_ + "Coin.ndd").c_str());
    NStreamMgr::GetInstance()->AddSourceFolder(folder_.c_str());
  }
  ~DropFolder() {
    NStreamMgr::GetInstance()->RemoveSourceFolder(folder_.c_str());
    // The file goes first, because rmdir removes only an empty folder.
    std::remove((folder_ + "Coin.ndd").c_str());
    ::rmdir(folder_.c_str());
    // Ends the definition manager along with the folder, so the next benchmark starts with a new
    // one and has to warm it up itself. The benchmarks declare the folder after the Game, so this
    // runs while the Game is still whole.
    NDefMgr::DestroyInstance();
  }
  DropFolder(const DropFolder&) = delete;
  DropFolder& operator=(const DropFolder&) = delete;

 private:
  std::string folder_;
};

// Destroys what the game lists as dynamic; a handle that yields no NEntity is skipped. The loop
// walks the list itself, so destroying an entity must not change that list. Clearing it afterwards
// keeps the next call from meeting the same handles.
void ClearDrops(NBaseGame& game) {
  for (NHandle handle : game.dynamicEntities)
    if (NEntity* entity = Cast<NEntity>(static_cast<NRTTIBase*>(handle))) NEntityFactory::DestroyEntity(entity);
  game.dynamicEntities.clear();
}

void BM_DropLoot(benchmark::State& state) {
  Game game;
  DropFolder folder;
  NDefFileNode loot = Node("Loot", {{"RNG", "Loot"}, {"Radius", "4"}, {"VelXRange", "20"}, {"VelYRange", "10"}});
  // All four rolls of an opportunity name the same drop, so the weights, 10 in total, cost a
  // choice without changing the outcome: 100 opportunities make 100 coins.
  for (int i = 0; i < 100; ++i)
    loot.AddChild(Node("Opportunity", {},
                       {Node("Roll", {{"Drop", "Coin"}, {"Weight", "1"}}),
                        Node("Roll", {{"Drop", "Coin"}, {"Weight", "2"}}),
                        Node("Roll", {{"Drop", "Coin"}, {"Weight", "3"}}),
                        Node("Roll", {{"Drop", "Coin"}, {"Weight", "4"}})}));
  NEntity* dropper = game.Make({At(40, 30), Node("RNG"), loot});
  LootComponent* table = dropper->GetComponent<LootComponent>();
  table->DropLoot(nullptr);  // "Coin.ndd" cached from here on
  // The warm-up's coins go too, so the first timed drop starts from an empty list like the later
  // ones.
  ClearDrops(game.game);
  int64_t spawned = 0;
  for (auto _ : state) {
    table->DropLoot(nullptr);
    // Taken from the table's 100 opportunities and not counted from the list, so it has to change
    // with the loop that builds the table.
    spawned += 100;
    state.PauseTiming();
    ClearDrops(game.game);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(spawned);
  // A rate, inverted, is measured seconds per spawn. With 200 iterations of 100 spawns, 1 s of
  // measured time gives 1 / 20,000 s, or 50 us.
  state.counters["per_spawn"] =
      benchmark::Counter(double(spawned), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DropLoot)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_BuildOnly(benchmark::State& state) {
  Game game;
  DropFolder folder;
  const NHashedString coin("Coin.ndd");
  // Builds one coin untimed, so that loading the definition is not charged to the first iteration.
  NEntityFactory::DestroyEntity(NEntityFactory::BuildEntity(coin, NEntity::StaticGetClassName()));
  int64_t built = 0;
  std::vector<NEntity*> entities;
  // Room for a whole batch, which clear() keeps, so push_back never reallocates while the clock
  // runs.
  entities.reserve(100);
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      NEntity* entity = NEntityFactory::BuildEntity(coin, NEntity::StaticGetClassName());
      // Puts the entity on the list that ClearDrops walks; without this the batch would never be
      // destroyed.
      game.game.AddDynamicEntity(entity);
      entities.push_back(entity);
    }
    built += 100;
    state.PauseTiming();
    ClearDrops(game.game);
    // These pointers dangle once ClearDrops has run, so they are dropped without being followed.
    entities.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(built);
  state.counters["per_spawn"] =
      benchmark::Counter(double(built), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildOnly)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

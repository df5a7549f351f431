// Entity building: 10,000 entities built from a 10-component definition and
// destroyed again, once without saved state and once with a saved package of
// eight sections per entity in the live data set. The goal is at least 20,000
// builds per second in both cases.

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NSerialResource.h"

namespace {

// Times NEntityFactory's build and discard path over a definition that the code writes itself. The
// first call to TheWorld writes the cooked file to a temporary folder, adds that folder as a
// stream source and registers a handler for each of the eight component classes. Both benchmarks
// then empty the shared NSerialResource store, check one trial build and time builds of the same
// definition. They differ in what the store holds and in whether a GUID is passed to BuildEntity.
constexpr int kEntities = 10000;

// A saved component as the gameplay ones are: a few settings from the
// definition and a few values kept through the EZ family.
class BenchSerial : public NSerialComponent {
  NRTTI_DECLARE(BenchSerial, NSerialComponent)

 public:
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override {
    // The base class sees the node first, then this class reads its own keys.
    NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
    // Static, so the key names are made once and not for each component built.
    static const NHashedString kMax("Max"), kRate("Rate"), kValue("Value"), kOn("On");
    // Keys gives null for an absent key, and the member then keeps its value. A definition node
    // sets maximum to 100.5 and rate to 3; a saved section made below has neither key, so applying
    // one leaves both as they were.
    if (const NString* max = node.Keys(kMax)) maximum = max->GetFloat();
    // The pointer hides the member of the same name inside this if, hence this->.
    if (const NString* rate = node.Keys(kRate)) this->rate = rate->GetInt();
    DoEZLoad(node, kValue, value);
    DoEZLoad(node, kOn, on);
  }
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>&) override {
    static const NHashedString kValue("Value"), kOn("On");
    // Saved under the same names that ApplyDefinitionData loads; change a name in both places or
    // the value no longer comes back.
    DoEZSave(section, kValue, value);
    DoEZSave(section, kOn, on);
  }
  float maximum = 0.0f;
  int rate = 0;
  float value = 0.0f;
  bool on = false;
};

// Makes a separate class for each tag, since HandleComponent is instantiated by class. The tag has
// to equal the section name used in the saved packages, which comes from kTags.
#define BENCH_SERIAL(Class, Tag)                                                 \
  class Class : public BenchSerial {                                             \
    NRTTI_DECLARE(Class, BenchSerial)                                            \
                                                                                 \
   public:                                                                       \
    NHashedString GetSerialDataTag() override { return NHashedString(Tag); }     \
  };
BENCH_SERIAL(BenchHealth, "Health")
BENCH_SERIAL(BenchMana, "Mana")
BENCH_SERIAL(BenchTimer, "Timer")
BENCH_SERIAL(BenchData, "Data")
BENCH_SERIAL(BenchShield, "Shield")
BENCH_SERIAL(BenchMelee, "Melee")
BENCH_SERIAL(BenchFrob, "Frob")
BENCH_SERIAL(BenchLifetime, "Lifetime")

const char* kTags[] = {"Health", "Mana", "Timer", "Data", "Shield", "Melee", "Frob", "Lifetime"};

NDefFileNode Component(const char* tag) {
  NDefFileNode node;
  node.Name = NHashedString(tag);
  node.SetKeyValue(NHashedString("Max"), "100.5");
  node.SetKeyValue(NHashedString("Rate"), "3");
  return node;
}

// Writes the definitions once and sets the chains up as start-up does.
struct World {
  std::string folder;
  NHashedString plain;   // GUID "assign": a run-time GUID, nothing saved
  NHashedString tagged;  // GUID "assign", built under GUIDs that have packages

  World() {
    // The process id keeps the folders of two simultaneous runs apart. The closing slash lets file
    // names be appended directly.
    folder = "/tmp/trov_entity_bench_" + std::to_string(::getpid()) + "/";
    ::mkdir(folder.c_str(), 0700);
    // Lets the definition be requested by its bare file name, as plain and tagged do.
    NStreamMgr::GetInstance()->AddSourceFolder(folder.c_str());
    NEntityFactory::AddEntityCreationCallback(&NDefaultEntityCreationCallbacks::DefaultEntityCreation);
    NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);
    NDefaultCreationCallbacks::RegisterHandler(NHashedString("NHealthComponent"), &NDefaultCreationCallbacks::HandleComponent<BenchHealth>);
    NDefaultCreationCallbacks::RegisterHandler(NHashedString("NManaComponent"), &NDefaultCreationCallbacks::HandleComponent<BenchMana>);
    NDefaultCreationCallbacks::RegisterHandler(NHashedString("NTimerComponent"), &NDefaultCreationCallbacks::HandleComponent<BenchTimer>);
    NDefaultCreationCallbacks::RegisterHandler(NHashedString("NDataComponent"), &NDefaultCreationCallbacks::HandleComponent<BenchData>);
    NDefaultCreationCallbacks::RegisterHandler(NHashedString("NShieldComponent"), &NDefaultCreationCallbacks::HandleComponent<BenchShield>);
    NDefaultCreationCallbacks::RegisterHandler(NHashedString("NMeleeComponent"), &NDefaultCreationCallbacks::HandleComponent<BenchMelee>);
    NDefaultCreationCallbacks::RegisterHandler(NHashedString("NFrobComponent"), &NDefaultCreationCallbacks::HandleComponent<BenchFrob>);
    NDefaultCreationCallbacks::RegisterHandler(NHashedString("NLifetimeComponent"), &NDefaultCreationCallbacks::HandleComponent<BenchLifetime>);

    NDefFile def;
    NDefFileNode cls;
    cls.Name = NHashedString("Class");
    cls.SetKeyValue(NHashedString("Name"), "NEntity");
    def.Root.AddChild(cls);
    NDefFileNode guid;
    guid.Name = NHashedString("GUID");
    guid.SetKeyValue(NHashedString("GUID"), "assign");
    def.Root.AddChild(guid);
    NDefFileNode name;
    name.Name = NHashedString("Name");
    name.SetKeyValue(NHashedString("Name"), "BenchCrate");
    def.Root.AddChild(name);
    // With Class, GUID and Name this makes eleven nodes under the root, for ten components: Class
    // names the entity's class and adds none.
    for (const char* tag : kTags) def.Root.AddChild(Component(tag));
    def.SaveCooked((folder + "BenchCrate.ndd").c_str());
    plain = NHashedString("BenchCrate.ndd");
    // Both names hold the same path; what sets the tagged builds apart is the GUID given to
    // BuildEntity.
    tagged = plain;
  }
  ~World() {
    NStreamMgr::GetInstance()->RemoveSourceFolder(folder.c_str());
    // The file goes first, because rmdir removes only an empty folder.
    std::remove((folder + "BenchCrate.ndd").c_str());
    ::rmdir(folder.c_str());
  }
};

// The library may call a benchmark function several times while it settles the iteration count.
// The static object keeps the file writing and the registrations to a single time per process.
World& TheWorld() {
  static World world;
  return world;
}

// False unless a build makes all ten components: GUID, name and eight saved ones.
bool BuildsTenComponents(benchmark::State& state, NHashedString definition) {
  NEntity* entity = NEntityFactory::BuildEntity(definition, NHashedString("NEntity"));
  // Read before the discard, after which the entity must not be touched.
  const bool ok = entity && entity->Components.size() == 10;
  NEntityFactory::DiscardEntity(entity);
  // SkipWithError doesn't leave the benchmark function, so the callers return when this gives
  // false.
  if (!ok) state.SkipWithError("the definition did not build ten components");
  return ok;
}

void BM_BuildAndDestroy_NoSavedState(benchmark::State& state) {
  World& world = TheWorld();
  // The store outlives a single benchmark call, so packages left by the other benchmark are
  // dropped here.
  NSerialResource::GetInstance()->ClearMemory();
  if (!BuildsTenComponents(state, world.plain)) return;
  for (auto _ : state) {
    for (int i = 0; i < kEntities; ++i) {
      NEntity* entity = NEntityFactory::BuildEntity(world.plain, NHashedString("NEntity"));
      benchmark::DoNotOptimize(entity);
      NEntityFactory::DiscardEntity(entity);
    }
  }
  // Counts builds, so the reported items per second compare directly with the goal: 20,000 a
  // second means at most 500 ms for one iteration of 10,000.
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_BuildAndDestroy_NoSavedState)->Unit(benchmark::kMillisecond);

void BM_BuildAndDestroy_WithSavedPackages(benchmark::State& state) {
  World& world = TheWorld();
  NSerialResource* store = NSerialResource::GetInstance();
  store->ClearMemory();
  // Runs while the store is still empty and passes no GUID, so it vouches for the definition and
  // not for the loading of saved sections.
  if (!BuildsTenComponents(state, world.tagged)) return;
  for (int i = 0; i < kEntities; ++i) {
    NSerialDataPackage package;
    for (const char* tag : kTags) {
      NDefFileNode section;
      section.Name = NHashedString(tag);
      NDefFileNode ez;
      // The saved values sit one level down, in an EZNode child of the section, and not among the
      // section's own keys.
      ez.Name = NHashedString("EZNode");
      ez.SetKeyValue(NHashedString("Value"), "12.5");
      ez.SetKeyValue(NHashedString("On"), "true");
      section.AddChild(ez);
      package.node.AddChild(section);
    }
    // Keys run from 0x1000 (4096) to 14095, one per entity. The timed loop must use the same
    // formula to meet these packages. Filling the store stays outside that loop and isn't timed.
    store->SetSerialData(0x1000u + unsigned(i), package);
  }
  for (auto _ : state) {
    for (int i = 0; i < kEntities; ++i) {
      // The default handle only fills the third parameter so that the GUID can follow it. Every
      // iteration goes through the same GUIDs again, and each entity is discarded before the next
      // is built.
      NEntity* entity = NEntityFactory::BuildEntity(world.tagged, NHashedString("NEntity"), NHandle(),
                                                    0x1000u + unsigned(i));
      benchmark::DoNotOptimize(entity);
      NEntityFactory::DiscardEntity(entity);
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_BuildAndDestroy_WithSavedPackages)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * These tests follow an entity from saving to destruction and, where allowed, back to life.
 * SavingGame replaces the global game hooks and writes to the shared Log when an entity is about
 * to go or has been built, and the LoggedSerial classes add a line when they are saved, so one
 * list shows the order across both. The store is then checked for packages and the handle table
 * for reserved keys, which together decide whether a GUID can return under its old handle.
 * PlacedBuilds controls the addresses of entities to show that the save order does not rest on
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NEntityGameHooks.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NSerialResource.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/entity/FactoryTestSupport.h"

namespace {

using entity_test::FactoryTest;
using entity_test::Node;

// The log lasts for the whole test program; SetUp empties it, and some tests clear it again to
// drop the lines their own builds made.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

std::string Hex(unsigned int value) {
  char text[16];
  // The digits are lower case and not padded, so 0x2a gives "2a" and an entity without a GUID
  // gives "ffffffff".
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

unsigned int GUIDOf(NEntity* entity) { return NGUIDComponent::GetGUIDOf(entity); }

// A serial component that logs "save:<tag>" and writes one key.
class LoggedSerial : public NSerialComponent {
  NRTTI_DECLARE(LoggedSerial, NSerialComponent)

 public:
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) override {
    // The tag comes from a virtual call, so this one function logs and saves for each class
    // derived from it.
    const char* tag = GetSerialDataTag().getString();
    Log().push_back(std::string("save:") + tag);
    // One key is written so that the component leaves something in its section; the tests then
    // find that section in the package.
    DoEZSave(section, NHashedString("Saved"), true);
  }
};

// The classes differ in tag and priority alone. The macro ends with the closing brace and
// semicolon of the class, so its uses take none.
#define LOGGED_SERIAL(Class, TagText, PriorityValue)                             \
  class Class : public LoggedSerial {                                            \
    NRTTI_DECLARE(Class, LoggedSerial)                                           \
                                                                                 \
   public:                                                                       \
    Class() { Priority = PriorityValue; }                                        \
    NHashedString GetSerialDataTag() override { return NHashedString(TagText); } \
  };
// Lower numbers are saved first: Early at -100, Plain at 0, Late at 5.
LOGGED_SERIAL(EarlySerial, "Early", -100)
LOGGED_SERIAL(PlainSerial, "Plain", 0)
LOGGED_SERIAL(LateSerial, "Late", 5)

// Logs its hooks with the entity's GUID and orders saves by GUID, highest
// first.
class SavingGame : public NEntityGameHooks {
 public:
  // The hooks in place before are kept and put back by the destructor. A test that makes its game
  // inside a loop therefore starts each round from the same state.
  SavingGame() : previous_(Instance) { SetInstance(this); }
  ~SavingGame() override { SetInstance(previous_); }
  SavingGame(const SavingGame&) = delete;
  SavingGame& operator=(const SavingGame&) = delete;

  void GamePostBuildEntity(NEntity* entity) override { Log().push_back("post:" + Hex(GUIDOf(entity))); }
  void GamePreDestroyEntity(NEntity* entity, bool onlySaving) override {
    // Whether the entity is still listed when the game hears of it.
    const bool listed = NEntityFactory::AllEntities.exists(entity);
    Log().push_back("pre:" + Hex(GUIDOf(entity)) + (onlySaving ? ":saving" : ":destroying") +
                    (listed ? ":listed" : ":unlisted"));
  }
  int GameCompareEntitiesForSaveOrder(NEntity* const* a, NEntity* const* b) override {
    const unsigned int ga = GUIDOf(*a), gb = GUIDOf(*b);
    // A negative result puts a first, so GUID 3 comes before GUID 1. Comparing, and not
    // subtracting, keeps the sign right for unsigned values far apart.
    return ga > gb ? -1 : ga < gb ? 1 : 0;
  }

 private:
  NEntityGameHooks* previous_;
};

class NEntityDestructionTest : public FactoryTest {
 protected:
  void SetUp() override {
    FactoryTest::SetUp();
    Log().clear();
  }

  NEntity* Build(NHashedString definition) {
    return NEntityFactory::BuildEntity(definition, NHashedString("NEntity"));
  }
  static NSerialResource* Store() { return NSerialResource::GetInstance(); }
  static NHandleTable* Handles() { return NHandleTable::GetInstance(); }
  static const NDefFileNode& Section(unsigned int guid, const char* tag) {
    return Store()->GetSerialData(guid, nullptr).node.GetChildByName(NHashedString(tag));
  }
};

// Deletions that are not for good leave the entity free to come back under
// its old handle.
TEST_F(NEntityDestructionTest, DestroyedEntityComesBackUnderItsOldHandle) {
  struct Case {
    const char* name;
    std::vector<bool> deletions;
  };
  const Case kCases[] = {
      {"destroyed without a deletion", {}},
      {"deleted not for good", {false}},
      {"deleted for good, then not", {true, false}},
  };
  // The GUID text is hexadecimal, so "2a" is the 0x2a looked up below.
  const NHashedString crate = Define("destroy_crate.ndd", {Node("GUID", {{"GUID", "2a"}}), Node("Delete")});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SavingGame game;
    Log().clear();
    NEntity* entity = Build(crate);
    ASSERT_NE(entity, nullptr);
    for (bool forGood : c.deletions) entity->GetComponent<NDeleteComponent>()->TryDelete(forGood);
    // The handle is copied while the entity exists, because the pointer may not be used after
    // DestroyEntity.
    const NHandle kept = entity->GetHandle();

    NEntityFactory::DestroyEntity(entity);
    EXPECT_EQ(static_cast<NRTTIBase*>(kept), nullptr);
    EXPECT_EQ(NEntityFactory::FindEntityByGUID(0x2a), nullptr);
    // The handle resolves to nothing now, but its key stays reserved for the GUID. This
    // reservation is what lets the next build take over the same key.
    EXPECT_EQ(Handles()->LookUpReservationFromKey(kept.GetKey()), 0x2au);
    EXPECT_TRUE(Store()->HasSerialData(0x2a));
    // A "Dead" key would make the rebuild below fail. It is missing even after {true, false},
    // since the later call took back the permanence.
    EXPECT_FALSE(Section(0x2a, "Delete").Keys.exists(NHashedString("Dead")));
    // Unlisted before the game hears of it; saved after.
    EXPECT_EQ(Log(), (std::vector<std::string>{"post:2a", "pre:2a:destroying:unlisted"}));

    NEntity* rebuilt = Build(crate);
    ASSERT_NE(rebuilt, nullptr);
    // The old handle leads to the new entity without being touched. The reservation is used up by
    // this, so the lookup goes back to 0xFFFFFFFF.
    EXPECT_EQ(static_cast<NRTTIBase*>(kept), rebuilt);
    EXPECT_EQ(Handles()->LookUpReservationFromKey(kept.GetKey()), 0xFFFFFFFFu);
    NEntityFactory::DestroyEntity(rebuilt);
    // Destroying the rebuilt entity reserves its key again. Both tables are emptied so that the
    // next row does not begin with a reservation left over from this one.
    Handles()->ReservedKeys.clear();
    Handles()->ReservedGUIDs.clear();
  }
}

TEST_F(NEntityDestructionTest, EntityDeletedForGoodLeavesNoReservation) {
  struct Case {
    const char* name;
    const char* file;
    const char* guid;
    bool packageKept;
  };
  // An authored GUID keeps its package with "Dead" in it, which is what stops
  // the next build; a run-time GUID leaves nothing.
  const Case kCases[] = {{"authored GUID", "destroy_authored.ndd", "2a", true},
                         {"run-time GUID", "destroy_runtime.ndd", "assign", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const NHashedString definition = Define(c.file, {Node("GUID", {{"GUID", c.guid}}), Node("Delete")});
    NEntity* entity = Build(definition);
    ASSERT_NE(entity, nullptr);
    const unsigned int guid = GUIDOf(entity);
    ASSERT_NE(guid, 0xFFFFFFFFu);
    // Saving first puts a package in the store for both rows. The missing package in the run-time
    // row is then the work of the destruction and not of a save that never took place.
    NEntityFactory::SaveEntity(entity);
    ASSERT_TRUE(Store()->HasSerialData(guid));
    entity->GetComponent<NDeleteComponent>()->TryDelete(true);
    const NHandle kept = entity->GetHandle();

    NEntityFactory::DestroyEntity(entity);
    // Deleted for good means that the key is not held back, in either direction: neither the key
    // nor the GUID finds a reservation.
    EXPECT_EQ(Handles()->LookUpReservationFromKey(kept.GetKey()), 0xFFFFFFFFu);
    EXPECT_FALSE(Handles()->ReservedKeys.exists(guid));
    EXPECT_EQ(Store()->HasSerialData(guid), c.packageKept);
    if (c.packageKept) {
      EXPECT_EQ(std::string(Section(guid, "Delete").GetKeyValue(NHashedString("Dead")).text), "true");
      // The build asks for the same GUID and is refused because of the stored "Dead". Nothing may
      // be left in the entity list by the attempt.
      EXPECT_EQ(NEntityFactory::BuildEntity(definition, NHashedString("NEntity"), NHandle(), guid), nullptr);
      EXPECT_EQ(NEntityFactory::AllEntities.size(), 0u);
    }
  }
}

TEST_F(NEntityDestructionTest, EntityWithoutGUIDIsNeitherSavedNorReserved) {
  SavingGame game;
  const NHashedString plain = Define("destroy_plain.ndd", {Node("Delete")});
  NEntity* entity = Build(plain);
  ASSERT_NE(entity, nullptr);
  const NHandle kept = entity->GetHandle();
  NEntityFactory::DestroyEntity(entity);
  EXPECT_EQ(NEntityFactory::AllEntities.size(), 0u);
  EXPECT_EQ(Handles()->LookUpReservationFromKey(kept.GetKey()), 0xFFFFFFFFu);
  // This is the data set that forced saves fill, as the count of five in a later test shows;
  // without a GUID there is no number to file a package under.
  EXPECT_EQ(Store()->GetDataSet(NHashedString()).packages.size(), 0u);
  // The game is still told of the destruction, with the missing GUID logged as ffffffff.
  EXPECT_EQ(Log().back(), "pre:ffffffff:destroying:unlisted");
}

TEST_F(NEntityDestructionTest, NullEntityIsIgnored) {
  SavingGame game;
  NEntityFactory::DestroyEntity(nullptr);
  NEntityFactory::SaveEntity(nullptr);
  EXPECT_TRUE(Log().empty());
}

TEST_F(NEntityDestructionTest, SaveWritesComponentsInPriorityOrderOverTheStoredPackage) {
  // A section of a component the entity no longer carries.
  NSerialDataPackage stored;
  // The package is stored before the entity is built. Its section must survive the save, which
  // shows that saving adds to the stored package and does not start a new one.
  stored.node.GetChildForOutput(NHashedString("Gone")).SetKeyValue(NHashedString("Kept"), "1");
  Store()->SetSerialData(0x30, stored);
  const NHashedString definition = Define("destroy_sorted.ndd", {Node("GUID", {{"GUID", "30"}})});
  NEntity* entity = Build(definition);
  ASSERT_NE(entity, nullptr);
  // The components are added in the order 5, -100, 0, so neither the order of adding nor its
  // reverse would give the expected log.
  entity->AddComponent<LateSerial>();
  entity->AddComponent<EarlySerial>();
  // Standing under an alias key too, it is saved twice.
  entity->Components.insert(entity->AddComponent<PlainSerial>(), NHashedString("PlainAlias"));

  NEntityFactory::SaveEntity(entity);

  EXPECT_EQ(Log(), (std::vector<std::string>{"save:Early", "save:Plain", "save:Plain", "save:Late"}));
  EXPECT_EQ(std::string(Section(0x30, "Gone").GetKeyValue(NHashedString("Kept")).text), "1");
  for (const char* tag : {"Early", "Plain", "Late"}) EXPECT_FALSE(Section(0x30, tag).Null) << tag;
  EXPECT_TRUE(NEntityFactory::AllEntities.exists(entity));
}

TEST_F(NEntityDestructionTest, ForceSaveAllSavesEveryListedEntityInTheGamesOrder) {
  SavingGame game;
  const NHashedString definitions[] = {Define("destroy_one.ndd", {Node("GUID", {{"GUID", "1"}})}),
                                       Define("destroy_three.ndd", {Node("GUID", {{"GUID", "3"}})}),
                                       Define("destroy_two.ndd", {Node("GUID", {{"GUID", "2"}})})};
  std::vector<NEntity*> entities;
  // They are built as 1, 3, 2, which differs from the order 3, 2, 1 that the game's comparison
  // asks for.
  for (NHashedString definition : definitions) entities.push_back(Build(definition));
  for (NEntity* entity : entities) ASSERT_NE(entity, nullptr);
  Log().clear();

  NEntityFactory::ForceSaveAllEntities();

  // Each entity goes through its whole round before the next begins: the hook before saving, then
  // the hook after building, which the game also receives for an entity that was saved and kept.
  EXPECT_EQ(Log(), (std::vector<std::string>{"pre:3:saving:listed", "post:3", "pre:2:saving:listed", "post:2",
                                             "pre:1:saving:listed", "post:1"}));
  EXPECT_EQ(NEntityFactory::AllEntities.size(), 3u);
  for (NEntity* entity : entities) {
    EXPECT_TRUE(NEntityFactory::AllEntities.exists(entity));
    EXPECT_TRUE(Store()->HasSerialData(GUIDOf(entity)));
  }
}

// A game that leaves the save order to the factory.
class UnorderedGame : public SavingGame {
 public:
  // Zero for each pair means no preference, which leaves the order to the factory's own rule.
  int GameCompareEntitiesForSaveOrder(NEntity* const*, NEntity* const*) override { return 0; }
};

// Builds of the class "PlacedEntity" go into blocks of memory taken
// beforehand, in rising or falling address order, so that a test chooses
// whether each later build lies above or below the earlier ones.
class PlacedBuilds {
 public:
  PlacedBuilds(size_t count, bool downwards) {
    for (size_t i = 0; i < count; ++i) blocks_.push_back(::operator new(sizeof(NEntity)));
    // The blocks come from separate allocations, for which a plain < on pointers promises no
    // order; std::less gives a consistent one.
    std::sort(blocks_.begin(), blocks_.end(), std::less<void*>());
    if (downwards) std::reverse(blocks_.begin(), blocks_.end());
    current_ = this;
    // The callback is registered once per run, however many objects are made. It stays registered
    // afterwards, so Create has to cope with being called when no PlacedBuilds exists.
    static const bool registered = [] {
      NEntityFactory::AddEntityCreationCallback(&PlacedBuilds::Create);
      return true;
    }();
    (void)registered;
  }
  ~PlacedBuilds() {
    current_ = nullptr;
    // The blocks built into are freed with their entities.
    for (size_t i = used_; i < blocks_.size(); ++i) ::operator delete(blocks_[i]);
  }
  PlacedBuilds(const PlacedBuilds&) = delete;
  PlacedBuilds& operator=(const PlacedBuilds&) = delete;

  static NHashedString ClassName() { return NHashedString("PlacedEntity"); }

 private:
  static NEntity* Create(NHashedString className) {
    // Null declines the request when no object is active, when another class is wanted, or when
    // the blocks are used up.
    if (!current_ || className != ClassName() || current_->used_ == current_->blocks_.size()) return nullptr;
    // Advancing used_ hands the block over to the entity. The destructor frees from used_ onwards,
    // so it does not touch this block, and the test's delete releases it.
    return new (current_->blocks_[current_->used_++]) NEntity();
  }
  // The creation callback is a plain function without an object, so it finds the blocks through
  // this pointer. One PlacedBuilds can therefore be active at a time.
  static inline PlacedBuilds* current_ = nullptr;
  std::vector<void*> blocks_;
  size_t used_ = 0;
};

// Entities the game does not order are saved in the order they were built,
// whether the later ones lie above or below the earlier ones in memory: the
// saves, and what a continue rebuilds from them in that order, are the same
// in every run.
TEST_F(NEntityDestructionTest, EntitiesTheGameDoesNotOrderAreSavedInTheOrderTheyWereBuilt) {
  for (bool downwards : {false, true}) {
    SCOPED_TRACE(downwards ? "each build lower in memory" : "each build higher in memory");
    PlacedBuilds placed(4, downwards);
    UnorderedGame game;
    std::vector<NEntity*> entities;
    // The GUIDs neither rise nor fall in build order, so sorting by GUID in either direction would
    // fail the test just as sorting by address would in one of the two rounds.
    for (const char* guid : {"4", "1", "3", "2"}) {
      const std::string name = std::string("destroy_placed_") + guid + ".ndd";
      const NHashedString definition = Define(name.c_str(), {Node("GUID", {{"GUID", guid}})});
      entities.push_back(NEntityFactory::BuildEntity(definition, PlacedBuilds::ClassName()));
      ASSERT_NE(entities.back(), nullptr);
    }
    // This confirms the premise of the round: the second entity lies below the first exactly when
    // the blocks were handed out downwards.
    ASSERT_EQ(downwards, static_cast<void*>(entities[1]) < static_cast<void*>(entities[0]));
    Log().clear();

    NEntityFactory::ForceSaveAllEntities();

    EXPECT_EQ(Log(), (std::vector<std::string>{"pre:4:saving:listed", "post:4", "pre:1:saving:listed", "post:1",
                                               "pre:3:saving:listed", "post:3", "pre:2:saving:listed", "post:2"}));
    for (NEntity* entity : entities) {
      // The list holds plain pointers, so the entity leaves it before it is deleted. No
      // destruction hooks or saves are wanted here.
      NEntityFactory::UnlistEntity(entity);
      delete entity;
    }
  }
}

TEST_F(NEntityDestructionTest, ForceSaveAllWithoutAGameKeepsEveryEntity) {
  // "assign" gives each build a GUID of its own, so five entities from one definition end up in
  // five packages.
  const NHashedString definition = Define("destroy_many.ndd", {Node("GUID", {{"GUID", "assign"}})});
  for (int i = 0; i < 5; ++i) ASSERT_NE(Build(definition), nullptr);
  NEntityFactory::ForceSaveAllEntities();
  EXPECT_EQ(NEntityFactory::AllEntities.size(), 5u);
  EXPECT_EQ(Store()->GetDataSet(NHashedString()).packages.size(), 5u);
}

TEST_F(NEntityDestructionTest, SaveOrderCompareNeedsBothEntitiesAndTheGame) {
  SavingGame game;
  // These entities live on the stack and are not listed: the comparison needs just the two
  // pointers and the hooks.
  NEntity low, high;
  low.AddComponent<NGUIDComponent>()->SetGUID(1);
  high.AddComponent<NGUIDComponent>()->SetGUID(2);
  NEntity* lowPtr = &low;
  NEntity* highPtr = &high;
  NEntity* none = nullptr;
  void* hooks = &game;
  // A positive result places the first argument later. GUID 1 against GUID 2 gives the game's
  // answer of 1, and swapping the arguments turns the sign.
  EXPECT_GT(NEntityFactory::CompareEntitiesForSaveOrder(&lowPtr, &highPtr, hooks), 0);
  EXPECT_LT(NEntityFactory::CompareEntitiesForSaveOrder(&highPtr, &lowPtr, hooks), 0);
  // Without the hooks, with a null entity, or with a null pointer to one, the pair counts as equal
  // and nothing is dereferenced.
  EXPECT_EQ(NEntityFactory::CompareEntitiesForSaveOrder(&lowPtr, &highPtr, nullptr), 0);
  EXPECT_EQ(NEntityFactory::CompareEntitiesForSaveOrder(&lowPtr, &none, hooks), 0);
  EXPECT_EQ(NEntityFactory::CompareEntitiesForSaveOrder(nullptr, &highPtr, hooks), 0);
}

}  // namespace

#include "engine/entity/NEntityFactory.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "tests/engine/entity/FactoryTestSupport.h"
#include "tests/support/TestPaths.h"

namespace {

using entity_test::FactoryTest;
using entity_test::Journal;
using entity_test::JournalSerial;
using entity_test::Node;
using entity_test::RecordingGame;
using entity_test::StandInCollision;
using entity_test::StandInDerivedCollision;
using entity_test::StandInHealth;
using entity_test::StandInRNG;
using entity_test::StandInTimer;

constexpr unsigned int kNoGUID = 0xFFFFFFFFu;

// Entity classes of the tests, made by a callback appended after the engine's.
class FactoryTestEntity : public NEntity {
  NRTTI_DECLARE(FactoryTestEntity, NEntity)
};
// Arrives with a collision component of a derived class already in place.
class PreparedEntity : public NEntity {
  NRTTI_DECLARE(PreparedEntity, NEntity)

 public:
  // The component exists before the factory applies the first child, so a "Collision" child has to
  // find and use it and must not create another.
  PreparedEntity() { AddComponent<StandInDerivedCollision>(); }
};

NEntity* TestEntityCreation(NHashedString className) {
  if (className == FactoryTestEntity::StaticGetClassName()) return new FactoryTestEntity();
  if (className == PreparedEntity::StaticGetClassName()) return new PreparedEntity();
  // Null says that the class is not one of these two, which leaves the request unanswered by this
  // callback.
  return nullptr;
}

class NEntityFactoryTest : public FactoryTest {
 protected:
  void SetUp() override {
    FactoryTest::SetUp();
    // The static makes this happen once per run, since SetUp runs for each test and would
    // otherwise append the callback again and again.
    static const bool appended = [] {
      // A null callback is passed in ahead of the real one: builds of the test classes must still
      // reach TestEntityCreation.
      NEntityFactory::AddEntityCreationCallback(nullptr);
      NEntityFactory::AddEntityCreationCallback(&TestEntityCreation);
      return true;
    }();
    (void)appended;
  }
  void TearDown() override {
    // The hooks are shared by all builds in the program. One left set would go on writing to the
    // journal during later tests.
    NEntityFactory::ScriptPostSerial = nullptr;
    NEntityFactory::SetRespawnDefinition = nullptr;
    FactoryTest::TearDown();
  }

  static unsigned int Listed(NEntity* entity) {
    // The list is asked for a pointer to the GUID, which is null for an entity it does not hold.
    // 0xDEAD then tells "not listed" apart from "listed without a GUID", which is 0xFFFFFFFF.
    const unsigned int* guid = NEntityFactory::AllEntities(entity);
    return guid ? *guid : 0xDEADu;
  }
  // Unlists and deletes without saving.
  static void Drop(NEntity* entity) {
    // The list keeps plain pointers, so the entity has to leave it before the delete. As nothing
    // is saved, the packages a test has stored stay as they were.
    NEntityFactory::UnlistEntity(entity);
    delete entity;
  }
  static NSerialDataPackage DeadPackage(const char* dead) {
    NSerialDataPackage package;
    package.node.AddChild(Node("Delete", {{"Dead", dead}}));
    return package;
  }
};

TEST_F(NEntityFactoryTest, CookedDefinitionBuildsAnEntityWithGUIDAndComponents) {
  NStreamMgr::GetInstance()->AddSourceFolder(trov_test::BuildPath(TROV_ENTITY_FIXTURE_DIR).c_str());
  NEntity* entity = NEntityFactory::BuildEntity<NEntity>(NHashedString("FactoryCrate.ndd"));
  // The folder is removed before the first assertion, because a failing ASSERT leaves the function
  // at once and would keep it registered for later tests.
  NStreamMgr::GetInstance()->RemoveSourceFolder(trov_test::BuildPath(TROV_ENTITY_FIXTURE_DIR).c_str());
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->DefinitionName, NHashedString("FactoryCrate.ndd"));

  NGUIDComponent* guid = entity->GetComponent<NGUIDComponent>();
  ASSERT_NE(guid, nullptr);
  EXPECT_EQ(guid->GetGUID(), 0xC0000000u);
  EXPECT_EQ(Listed(entity), 0xC0000000u);
  EXPECT_EQ(NEntityFactory::FindEntityByGUID(0xC0000000u), entity);

  ASSERT_NE(entity->GetComponent<NNameComponent>(), nullptr);
  EXPECT_EQ(entity->GetComponent<NNameComponent>()->name, NHashedString("Crate"));
  EXPECT_EQ(entity->GetComponent<StandInHealth>()->value, 25);
  // "Coll", "Collision" and "Collide": one component, given all three in order.
  StandInCollision* collision = entity->GetComponent<StandInCollision>();
  ASSERT_NE(collision, nullptr);
  // The three aliases are applied to one component one after the other, so the value of the last,
  // 3, is what remains.
  EXPECT_EQ(collision->value, 3);
  // GUID, name, health, collision; "Class" made nothing.
  EXPECT_EQ(entity->Components.size(), 4u);
  // The applies follow the order of the definition, with Health between two of the aliases, while
  // the post-load step runs once per component and comes after all applies.
  const std::vector<std::string> expected = {
      "Collision:apply:Coll:0", "Health:apply:Health:0", "Collision:apply:Collision:0",
      "Collision:apply:Collide:0", "Collision:postload:0", "Health:postload:0"};
  std::vector<std::string> journal = Journal();
  // Equal priorities have no defined order among themselves.
  if (journal.size() == 6 && journal[4] == "Health:postload:0") std::swap(journal[4], journal[5]);
  EXPECT_EQ(journal, expected);
}

TEST_F(NEntityFactoryTest, UnknownOrDefaultClassIsRefused) {
  const NHashedString def = Define("Classless.ndd", {Node("Health", {{"Value", "1"}}), Node("GUID", {{"GUID", "2A"}})});
  // An empty name, the default "Entity", and a name that no callback knows. An untyped build has
  // no other class to fall back on.
  const NHashedString kClasses[] = {NHashedString(), NHashedString("Entity"), NHashedString("NoSuchClass")};
  for (const NHashedString& className : kClasses) {
    SCOPED_TRACE(className == NHashedString() ? "(null)" : className.getString());
    // A GUID is asked for as well, so the checks that follow show that a refused class leaves
    // neither a listed entity nor an applied component behind.
    EXPECT_EQ(NEntityFactory::BuildEntity(def, className, NHandle(), 0x2Au), nullptr);
    EXPECT_EQ(NEntityFactory::AllEntities.size(), 0u);
    EXPECT_TRUE(Journal().empty());
  }
  // A definition that does not exist still builds T's class, with nothing in it.
  NEntity* empty = NEntityFactory::BuildEntity<NEntity>(NHashedString("Nowhere.ndd"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Components.size(), 0u);
}

TEST_F(NEntityFactoryTest, TypedBuildOfAnotherClassDestroysWhatItBuilt) {
  RecordingGame game;
  const NHashedString def = Define("Mismatch.ndd", {Node("Class", {{"Name", "NEntity"}}), Node("GUID", {{"GUID", "2A"}}),
                                                    Node("Health", {{"Value", "4"}})});
  // The definition's class wins over T, so an NEntity is built, found to be the wrong type, and
  // destroyed again; the caller gets null and nothing to clean up.
  EXPECT_EQ(NEntityFactory::BuildEntity<FactoryTestEntity>(def), nullptr);
  EXPECT_EQ(NEntityFactory::AllEntities.size(), 0u);
  EXPECT_EQ(NEntityFactory::FindEntityByGUID(0x2Au), nullptr);
  // No package is stored for the discarded entity, yet its GUID keeps a reserved handle key.
  EXPECT_FALSE(NSerialResource::GetInstance()->HasSerialData(0x2Au));
  EXPECT_TRUE(NHandleTable::GetInstance()->ReservedKeys.exists(0x2Au));
  EXPECT_EQ(Journal().back(), "game:predestroy:0");

  // The last "Class" child counts; a matching class comes back typed.
  const NHashedString typed = Define("Typed.ndd", {Node("Class", {{"Name", "NEntity"}}),
                                                   Node("Class", {{"Name", "FactoryTestEntity"}})});
  FactoryTestEntity* entity = NEntityFactory::BuildEntity<FactoryTestEntity>(typed);
  ASSERT_NE(entity, nullptr);
  // An entity without a GUID is listed all the same, under the value that stands for none.
  EXPECT_EQ(Listed(entity), kNoGUID);
  // Without a "Class" child the typed build asks for T's own class.
  const NHashedString plain = Define("Plain.ndd", {Node("Health")});
  EXPECT_NE(NEntityFactory::BuildEntity<FactoryTestEntity>(plain), nullptr);
}

TEST_F(NEntityFactoryTest, AliasedComponentIsLoadedPostLoadedAndSavedOnce) {
  const NHashedString def = Define("Prepared.ndd", {Node("Class", {{"Name", "PreparedEntity"}}),
                                                    Node("Collision", {{"Value", "5"}})});
  NSerialDataPackage package;
  package.node.AddChild(Node("Collision", {}, {Node("EZNode", {{"Value", "8"}})}));
  // The package must be in the store before the build, which asks for GUID 0x77 because the
  // definition names none.
  NSerialResource::GetInstance()->SetSerialData(0x77u, package);

  NEntity* entity = NEntityFactory::BuildEntity<PreparedEntity>(def, NHandle(), 0x77u);
  ASSERT_NE(entity, nullptr);
  StandInCollision* collision = entity->GetComponent<StandInCollision>();
  // Asking for the base class finds the derived component, since that one component stands under
  // both names.
  ASSERT_TRUE(collision->IsA(StandInDerivedCollision::StaticGetClassName()));
  // The definition sets 5 first and the saved section then overwrites it with 8.
  EXPECT_EQ(collision->value, 8);
  // Stands under two names, counted once in every walk.
  EXPECT_EQ(entity->Components.size(), 3u);
  const std::vector<std::string> expected = {"Collision:apply:Collision:0", "Collision:apply:Collision:1",
                                             "Collision:postload:1"};
  EXPECT_EQ(Journal(), expected);

  NUtilVector<NComponent*> once;
  NEntityFactory::FillOutUniqueComponentList(entity, once);
  // Three entries but two components: the collision component under its two names, and the GUID
  // component once.
  EXPECT_EQ(once.size(), 2u);
}

TEST_F(NEntityFactoryTest, SavedStateComesBackInAscendingPriority) {
  RecordingGame game;
  std::vector<NHandle> parents;
  // The script hook notes whether the entity was restored from saved data: "0" on a fresh build,
  // "1" on a reload.
  NEntityFactory::ScriptPostSerial = [](NEntity*, NHandle, bool loaded) {
    Journal().push_back(std::string("script:") + (loaded ? "1" : "0"));
  };
  // "same" confirms that the hook receives the name the entity already carries as its
  // DefinitionName.
  NEntityFactory::SetRespawnDefinition = [](NEntity* entity, NHashedString definition) {
    Journal().push_back(std::string("respawn:") + (definition == entity->DefinitionName ? "same" : "other"));
  };
  const NHashedString def = Define("Saved.ndd", {Node("Class", {{"Name", "NEntity"}}), Node("Timer", {{"Value", "1"}}),
                                                 Node("Health", {{"Value", "1"}}), Node("RNG", {{"Value", "1"}}),
                                                 Node("GUID", {{"GUID", "assign"}})});
  NEntity parent;
  NEntity* first = NEntityFactory::BuildEntity<NEntity>(def, parent.GetHandle());
  ASSERT_NE(first, nullptr);
  const unsigned int guid = NGUIDComponent::GetGUIDOf(first);
  EXPECT_EQ(guid, 0xC0000000u);
  // The definition lists Timer, Health, RNG, and the applies keep to that. Post-loading goes by
  // ascending priority, which is the reverse here, and starts after the three hooks have run.
  const std::vector<std::string> fresh = {
      "Timer:apply:Timer:0", "Health:apply:Health:0", "RNG:apply:RNG:0", "game:postbuild", "script:0",
      "respawn:same",        "RNG:postload:0",        "Health:postload:0", "Timer:postload:0"};
  EXPECT_EQ(Journal(), fresh);
  EXPECT_EQ(first->GetComponent<StandInRNG>()->lastParent, parent.GetHandle());

  // The new values differ from the 1 in the definition, so finding them after the rebuild proves
  // that they came from the saved state.
  first->GetComponent<StandInTimer>()->value = 30;
  first->GetComponent<StandInHealth>()->value = 20;
  first->GetComponent<StandInRNG>()->value = 10;
  SaveIntoLiveSet(first, guid);
  // Drop does not save, so the package written on the line before is exactly what the next build
  // reads.
  Drop(first);
  Journal().clear();

  // The definition says "assign", which keeps a GUID that is asked for. Passing the old one is
  // what links this build to the saved package.
  NEntity* again = NEntityFactory::BuildEntity<NEntity>(def, NHandle(), guid);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(NGUIDComponent::GetGUIDOf(again), guid);
  EXPECT_EQ(again->GetComponent<StandInTimer>()->value, 30);
  EXPECT_EQ(again->GetComponent<StandInHealth>()->value, 20);
  EXPECT_EQ(again->GetComponent<StandInRNG>()->value, 10);
  // The whole definition is applied before any saved section. The saved pass then goes by
  // priority, RNG, Health, Timer, and not by the order of the definition.
  const std::vector<std::string> loaded = {
      "Timer:apply:Timer:0",  "Health:apply:Health:0", "RNG:apply:RNG:0",     "RNG:apply:RNG:1",
      "Health:apply:Health:1", "Timer:apply:Timer:1",  "game:postbuild",      "script:1",
      "respawn:same",         "RNG:postload:1",        "Health:postload:1",   "Timer:postload:1"};
  EXPECT_EQ(Journal(), loaded);
}

TEST_F(NEntityFactoryTest, PackageMarkedDeadRefusesTheBuild) {
  const NHashedString def = Define("Dead.ndd", {Node("Class", {{"Name", "NEntity"}}), Node("GUID", {{"GUID", "2A"}}),
                                                Node("Health")});
  struct Case {
    const char* dead;
    bool allowed;
  };
  // Case and surrounding spaces do not matter, but the word has to be "true"; "yes" and "1" do not
  // block the build.
  const Case kCases[] = {{"TRUE", false}, {"true", false}, {" True ", false},
                         {"false", true}, {"yes", true},   {"1", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dead);
    NSerialResource::GetInstance()->SetSerialData(0x2Au, DeadPackage(c.dead));
    // No GUID is passed in, so the answer depends on the function finding 2A in the definition by
    // itself.
    EXPECT_EQ(NEntityFactory::AllowEntityCreation(def, kNoGUID), c.allowed);
    // The GUID asked for is overridden by the definition's.
    NEntity* entity = NEntityFactory::BuildEntity(def, NHashedString("NEntity"), NHandle(), 0x99u);
    EXPECT_EQ(entity != nullptr, c.allowed);
    EXPECT_EQ(NEntityFactory::AllEntities.size(), c.allowed ? 1u : 0u);
    // Dropping the entity without a save keeps the list empty for the next row, which counts its
    // entries from zero.
    if (entity) Drop(entity);
  }
  // Without a GUID there is nothing to look up.
  const NHashedString anonymous = Define("Anonymous.ndd", {Node("Health")});
  EXPECT_TRUE(NEntityFactory::AllowEntityCreation(anonymous, kNoGUID));
}

TEST_F(NEntityFactoryTest, DefinitionGUIDClaimsTheReservedHandle) {
  const NHashedString def = Define("Authored.ndd", {Node("Class", {{"Name", "NEntity"}}), Node("GUID", {{"GUID", "2A"}})});
  // The key is handed out for the GUID before an entity with that GUID exists, so a handle can be
  // made ahead of time and starts to resolve once the build claims the key.
  const unsigned int reserved = NHandleTable::GetInstance()->LookUpReservationFromGUID(0x2Au);
  const NHandle kept(reserved);
  NEntity* entity = NEntityFactory::BuildEntity<NEntity>(def);
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(NGUIDComponent::GetGUIDOf(entity), 0x2Au);
  EXPECT_EQ(Listed(entity), 0x2Au);
  EXPECT_EQ(entity->GetHandle().GetKey(), reserved);
  EXPECT_EQ(static_cast<NRTTIBase*>(kept), entity);
}

TEST_F(NEntityFactoryTest, GUIDRuleOfDefinitions) {
  struct Case {
    const char* name;
    std::vector<const char*> guidTexts;  // one "GUID" child per text
    unsigned int asked;
    unsigned int ruled;   // FindGUIDInDefinition
    // This differs from ruled in the first row alone: the search leaves "assign" without a number,
    // and the build then picks a fresh one, 0xC0000000.
    unsigned int built;   // the entity's GUID
  };
  const Case kCases[] = {
      {"assign without GUID", {"assign"}, kNoGUID, kNoGUID, 0xC0000000u},
      {"assign keeps the asked GUID", {"assign"}, 256, 256, 256},
      {"hex overrides", {"1A2B"}, 256, 0x1A2Bu, 0x1A2Bu},
      {"assign after hex keeps the hex", {"1A2B", "assign"}, 256, 0x1A2Bu, 0x1A2Bu},
      {"the last hex counts", {"1A2B", "2A"}, 256, 0x2Au, 0x2Au},
      {"bad text keeps", {"zz"}, 256, 256, 256},
      {"no GUID child", {}, kNoGUID, kNoGUID, kNoGUID},
  };
  int serial = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The store is dropped for each row, so no package or assigned number from an earlier row
    // affects the result.
    NSerialResource::DestroyInstance();
    NDefFile file;
    file.Root.AddChild(Node("Class", {{"Name", "NEntity"}}));
    for (const char* text : c.guidTexts) file.Root.AddChild(Node("GUID", {{"GUID", text}}));
    // Each row writes a file under its own name, so two rows never share a definition.
    const std::string name = "Rule" + std::to_string(serial++) + ".ndd";
    ASSERT_TRUE(file.SaveCooked((folder_ + name).c_str()));
    written_.push_back(name);
    const NHashedString def(name.c_str());
    EXPECT_EQ(NEntityFactory::FindGUIDInDefinition(def, c.asked), c.ruled);
    NEntity* entity = NEntityFactory::BuildEntity<NEntity>(def, NHandle(), c.asked);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(NGUIDComponent::GetGUIDOf(entity), c.built);
    EXPECT_EQ(Listed(entity), c.built);
    Drop(entity);
  }
}

// Of several entities listed under one GUID the one made last is found,
// whether it lies above or below the others in memory.
TEST_F(NEntityFactoryTest, FindEntityByGUIDPrefersTheOneMadeLast) {
  for (bool downwards : {false, true}) {
    SCOPED_TRACE(downwards ? "the later made lower in memory" : "the later made higher in memory");
    // Both entities are placed in one array, where the address order is known: block[0] lies below
    // block[1]. Swapping the indices reverses the layout without changing which one is made first.
    alignas(NEntity) unsigned char block[2][sizeof(NEntity)];
    NEntity* first = new (block[downwards ? 1 : 0]) NEntity();
    NEntity* later = new (block[downwards ? 0 : 1]) NEntity();
    ASSERT_EQ(downwards, static_cast<void*>(later) < static_cast<void*>(first));
    // The later entity is listed first, so the result cannot come from the order of listing.
    NEntityFactory::ListEntity(later, 7);
    NEntityFactory::ListEntity(first, 7);
    EXPECT_EQ(NEntityFactory::FindEntityByGUID(7), later);
    EXPECT_TRUE(NEntityFactory::IsGUIDListed(7));
    NEntityFactory::UnlistEntity(later);
    EXPECT_EQ(NEntityFactory::FindEntityByGUID(7), first);
    // Listing again under another GUID moves it.
    NEntityFactory::ListEntity(first, 8);
    EXPECT_EQ(NEntityFactory::FindEntityByGUID(7), nullptr);
    EXPECT_FALSE(NEntityFactory::IsGUIDListed(7));
    EXPECT_EQ(NEntityFactory::FindEntityByGUID(8), first);
    NEntityFactory::UnlistEntity(first);
    // Unlisting an entity that is no longer listed changes nothing.
    NEntityFactory::UnlistEntity(first);
    EXPECT_EQ(NEntityFactory::FindEntityByGUID(8), nullptr);
    EXPECT_EQ(NEntityFactory::AllEntities.size(), 0u);
    // The storage belongs to the local array, so the destructors are called by hand and nothing is
    // deleted.
    later->~NEntity();
    first->~NEntity();
  }
}

TEST_F(NEntityFactoryTest, NestedBuildsInsidePostLoadKeepTheirOwnLists) {
  // A component that builds another entity while the outer build post-loads.
  static NHashedString inner;
  struct Spawner : public StandInTimer {
    void PostLoad(NHandle parent, bool loaded) override {
      // The base class still writes its journal line, which the count at the end relies on.
      StandInTimer::PostLoad(parent, loaded);
      if (inner != NHashedString()) {
        // The name is copied and cleared before the build starts, so a Spawner that post-loads
        // during or after the nested build does not spawn again.
        const NHashedString def = inner;
        inner = NHashedString();
        NEntityFactory::BuildEntity(def, NHashedString("NEntity"), NHandle(), kNoGUID);
      }
    }
  };
  // From here on a "Timer" child creates a Spawner, which is how the nested build gets inside the
  // outer one's post-load step.
  Register("NTimerComponent", &NDefaultCreationCallbacks::HandleComponent<Spawner>);
  // Inner and outer share the Health and RNG kinds. If the two builds used one common list,
  // components would be post-loaded twice or left out, and the total would change.
  inner = Define("Inner.ndd", {Node("Health"), Node("RNG")});
  const NHashedString outer = Define("Outer.ndd", {Node("Timer"), Node("Health"), Node("RNG")});
  NEntity* entity = NEntityFactory::BuildEntity(outer, NHashedString("NEntity"), NHandle(), kNoGUID);
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(NEntityFactory::AllEntities.size(), 2u);
  int outerPostLoads = 0;
  // The comparison yields true or false, which adds 1 or 0 for each journal line.
  for (const std::string& line : Journal()) outerPostLoads += line.find(":postload:") != std::string::npos;
  // Three for the outer entity, two for the inner one.
  EXPECT_EQ(outerPostLoads, 5);
}

}  // namespace

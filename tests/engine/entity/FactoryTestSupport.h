#pragma once
// Shared by the tests of building and saving entities: serial components that
// journal every protocol call, a fixture with its own definition folder and a
// clean save store, and the stand-ins it registers for component classes of
// later folders.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/NHandle.h"
#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NEntityGameHooks.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NNameComponent.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NSerialResource.h"
#include "tests/engine/entity/EntityTestSupport.h"

namespace entity_test {

// Every protocol call of the journaling components, in call order.
inline std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

// A serial component that keeps one int ("Value") in its section through the
// EZ family and journals "<tag>:apply:<node>:<fromSave>" (the node's name, or
// "-" for the not-found node), "<tag>:postload:<loaded>".
class JournalSerial : public NSerialComponent {
  NRTTI_DECLARE(JournalSerial, NSerialComponent)

 public:
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override {
    NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
    const char* name = node.Null ? "-" : node.Name.getString();
    Journal().push_back(Tag() + ":apply:" + (name ? name : "") + ":" + (fromSave ? "1" : "0"));
    if (const NString* text = node.Keys(NHashedString("Value"))) value = text->GetInt();
    DoEZLoad(node, NHashedString("Value"), value);
  }
  void PostLoad(NHandle parent, bool loaded) override {
    NSerialComponent::PostLoad(parent, loaded);
    Journal().push_back(Tag() + ":postload:" + (loaded ? "1" : "0"));
    lastParent = parent;
  }
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) override {
    DoEZSave(section, NHashedString("Value"), value);
  }
  std::string Tag() {
    const char* text = GetSerialDataTag().getString();
    return text ? text : "";
  }

  int value = 0;
  NHandle lastParent;
};

#define ENTITY_TEST_SERIAL(Class, Base, TagText, PriorityValue)                            \
  class Class : public Base {                                                              \
    NRTTI_DECLARE(Class, Base)                                                             \
                                                                                           \
   public:                                                                                 \
    Class() { Priority = PriorityValue; }                                                  \
    NHashedString GetSerialDataTag() override { return NHashedString(TagText); }           \
  };

// Stand-ins for classes of later folders, registered under their names.
ENTITY_TEST_SERIAL(StandInCollision, JournalSerial, "Collision", 0)
ENTITY_TEST_SERIAL(StandInDerivedCollision, StandInCollision, "Collision", 0)
ENTITY_TEST_SERIAL(StandInHealth, JournalSerial, "Health", 0)
ENTITY_TEST_SERIAL(StandInRNG, JournalSerial, "RNG", -100)
ENTITY_TEST_SERIAL(StandInTimer, JournalSerial, "Timer", 5)

// A game that records its hooks.
class RecordingGame : public NEntityGameHooks {
 public:
  RecordingGame() : previous_(Instance) { SetInstance(this); }
  ~RecordingGame() override { SetInstance(previous_); }
  RecordingGame(const RecordingGame&) = delete;
  RecordingGame& operator=(const RecordingGame&) = delete;

  void GamePostBuildEntity(NEntity*) override { Journal().push_back("game:postbuild"); }
  void GamePreDestroyEntity(NEntity*, bool onlySaved) override {
    Journal().push_back(std::string("game:predestroy:") + (onlySaved ? "1" : "0"));
  }

 private:
  NEntityGameHooks* previous_;
};

inline bool HasCallback(NDefinitionApplicator::CreationCallback callback) {
  for (auto entry : NDefinitionApplicator::CreationCallbacks)
    if (entry == callback) return true;
  return false;
}

// The engine's two callbacks, registered once per process as start-up does.
inline void RegisterEngineCallbacks() {
  static const bool done = [] {
    NEntityFactory::AddEntityCreationCallback(&NDefaultEntityCreationCallbacks::DefaultEntityCreation);
    NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);
    return true;
  }();
  (void)done;
}

// A folder of definitions of its own, an empty store and manager, the
// stand-ins registered; every listed entity is deleted afterwards.
class FactoryTest : public testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    folder_ = testing::TempDir() + "entity_factory_" + std::to_string(::getpid()) + "_" +
              std::to_string(serial++) + "/";
    ::mkdir(folder_.c_str(), 0700);
    NStreamMgr::GetInstance()->AddSourceFolder(folder_.c_str());
    RegisterEngineCallbacks();
    NSerialResource::DestroyInstance();
    NDefMgr::DestroyInstance();
    Journal().clear();
    Register("NCollisionComponent", &NDefaultCreationCallbacks::HandleComponent<StandInCollision>);
    Register("NHealthComponent", &NDefaultCreationCallbacks::HandleComponent<StandInHealth>);
    Register("NRNGComponent", &NDefaultCreationCallbacks::HandleComponent<StandInRNG>);
    Register("NTimerComponent", &NDefaultCreationCallbacks::HandleComponent<StandInTimer>);
  }
  void TearDown() override {
    while (NEntityFactory::AllEntities.size() != 0) {
      NEntity* entity = NEntityFactory::AllEntities.first()->key;
      NEntityFactory::UnlistEntity(entity);
      delete entity;
    }
    for (const std::string& name : registered_)
      NDefaultCreationCallbacks::RegisterHandler(NHashedString(name.c_str()), nullptr);
    NHandleTable* handles = NHandleTable::GetInstance();
    handles->ReservedKeys.clear();
    handles->ReservedGUIDs.clear();
    NSerialResource::DestroyInstance();
    NDefMgr::DestroyInstance();
    NStreamMgr::GetInstance()->RemoveSourceFolder(folder_.c_str());
    for (const std::string& name : written_) std::remove((folder_ + name).c_str());
    ::rmdir(folder_.c_str());
  }

  void Register(const char* className, NDefaultCreationCallbacks::Handler handler) {
    ASSERT_TRUE(NDefaultCreationCallbacks::RegisterHandler(NHashedString(className), handler));
    registered_.push_back(className);
  }

  // Writes a cooked definition whose root holds the given children.
  NHashedString Define(const char* name, std::initializer_list<NDefFileNode> children) {
    NDefFile file;
    for (const NDefFileNode& child : children) file.Root.AddChild(child);
    EXPECT_TRUE(file.SaveCooked((folder_ + name).c_str()));
    written_.push_back(name);
    return NHashedString(name);
  }

  // Saves the entity's serial components into the live set, once each in
  // priority order, as the factory's save step does.
  static void SaveIntoLiveSet(NEntity* entity, unsigned int guid) {
    NSerialResource* store = NSerialResource::GetInstance();
    NSerialDataPackage package = store->GetSerialData(guid, nullptr);
    NUtilVector<NComponent*> components;
    NEntityFactory::FillOutUniqueComponentList(entity, components);
    for (NComponent* component : components)
      if (NSerialComponent* serial = Cast<NSerialComponent>(component)) serial->SaveToSerialData(package);
    store->SetSerialData(guid, package);
  }

  std::string folder_;
  std::vector<std::string> written_;
  std::vector<std::string> registered_;
};

}  // namespace entity_test

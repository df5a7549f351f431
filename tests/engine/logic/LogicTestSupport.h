#pragma once
// Shared by the logic tests: each test starts with empty callback chains and
// an empty deferred queue, and the chains the process had are put back
// afterwards. Tests of whole entities also get a world: entities made from
// definition children and listed as the factory lists built ones, and a game
// object that says who the player is.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"
#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NRTTIBase.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NEntityGameHooks.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NLogicServices.h"
#include "engine/physics/NPhysicsServices.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/entity/FactoryTestSupport.h"

namespace logic_test {

class ScopedLogicState {
 public:
  ScopedLogicState() : savedActions_(NLogicApplicator::ActionCallbacks), savedQueries_(NLogicApplicator::QueryCallbacks) {
    NLogicApplicator::ActionCallbacks.free();
    NLogicApplicator::QueryCallbacks.free();
    NLogicCore::DeferredActions.free();
  }
  ~ScopedLogicState() {
    NLogicApplicator::ActionCallbacks = savedActions_;
    NLogicApplicator::QueryCallbacks = savedQueries_;
    NLogicCore::DeferredActions.free();
  }
  ScopedLogicState(const ScopedLogicState&) = delete;
  ScopedLogicState& operator=(const ScopedLogicState&) = delete;

 private:
  NUtilVector<NActionCallback> savedActions_;
  NUtilVector<NQueryCallback> savedQueries_;
};

class LogicTest : public testing::Test {
 private:
  ScopedLogicState state_;
};

// The tokens joined by '|'.
inline std::string Joined(const NUtilVector<NString>& tokens) {
  std::string out;
  for (unsigned i = 0; i < tokens.size(); ++i) {
    if (i) out += '|';
    out += tokens[i].text;
  }
  return out;
}

inline NHashedString N(const char* text) { return NHashedString(text); }

inline NHandle HandleOf(NRTTIBase* object) { return NRTTIBase::GetHandle(object); }

// A "Datum" definition child; a null argument leaves its key out.
inline NDefFileNode Datum(const char* name, const char* type, const char* value) {
  NDefFileNode datum = entity_test::Node("Datum");
  if (name) datum.SetKeyValue(N("Name"), name);
  if (type) datum.SetKeyValue(N("Type"), type);
  if (value) datum.SetKeyValue(N("Value"), value);
  return datum;
}

// A "Tag" definition child with one "Tag" per name; a null name is a "Tag"
// without one.
inline NDefFileNode Tags(std::initializer_list<const char*> names) {
  NDefFileNode node = entity_test::Node("Tag");
  for (const char* name : names) {
    node.AddChild(name ? entity_test::Node("Tag", {{"Name", name}}) : entity_test::Node("Tag"));
  }
  return node;
}

namespace detail {
// What a game object's construction replaces, taken before it runs.
struct SavedInstances {
  NCore* core = NCore::Instance;
  NEntityGameHooks* hooks = NEntityGameHooks::Instance;
};
}  // namespace detail

// The running game object while it lives; its player is Player. It leaves
// the entity hooks to whoever had them.
class PlayerGame : private detail::SavedInstances, public NBaseGame {
 public:
  PlayerGame() {
    NCore::Instance = this;
    NEntityGameHooks::SetInstance(hooks);
  }
  ~PlayerGame() override { NCore::Instance = core; }
  PlayerGame(const PlayerGame&) = delete;
  PlayerGame& operator=(const PlayerGame&) = delete;

  NHandle GetPlayerHandle() override { return Player; }

  NHandle Player;
};

// Physics and logic started as the program starts them; entities made with
// Make are listed and deleted again with the test.
class LogicWorldTest : public LogicTest {
 protected:
  void SetUp() override {
    entity_test::RegisterEngineCallbacks();
    NPhysicsServices::Install();
    NLogicServices::Install();
  }
  void TearDown() override {
    while (!made_.empty()) {
      NEntityFactory::UnlistEntity(made_.back());
      delete made_.back();
      made_.pop_back();
    }
    NLogicServices::Release();
  }

  // An entity whose components come from the given definition children.
  NEntity* Make(std::initializer_list<NDefFileNode> components) {
    NDefFileNode root;
    for (const NDefFileNode& component : components) root.AddChild(component);
    NEntity* entity = new NEntity;
    NDefinitionApplicator::ApplyDefinitionRoot(entity, root);
    NEntityFactory::ListEntity(entity, NEntityFactory::kNoGUID);
    made_.push_back(entity);
    return entity;
  }

 private:
  std::vector<NEntity*> made_;
};

}  // namespace logic_test

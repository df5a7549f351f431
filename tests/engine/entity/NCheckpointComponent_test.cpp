/*
 * Checks that a checkpoint component passes each call on to the installed game hooks with its own
 * handle, the other handle and its hint, and that the hint comes from definition data and stays
 * out of saves. CheckpointGame makes itself the global hooks instance for as long as it lives, so
 * it is built before DoCheckpointWith is called and its recorded calls are read afterwards. Tests
 * that build no such object expect the instance to be null.
 */
#include "engine/entity/NCheckpointComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityGameHooks.h"
#include "engine/entity/NSerialResource.h"
#include "tests/engine/entity/EntityTestSupport.h"

namespace {

using entity_test::KeyList;
using entity_test::Node;

struct Checkpoint {
  NHandle checkpoint;
  NHandle other;
  std::string hint;
};

// The constructor saves the earlier Instance and the destructor puts it back, so nested objects
// must end in reverse order of creation. Copying is deleted because a copy's destructor would
// write the saved pointer a second time.
class CheckpointGame : public NEntityGameHooks {
 public:
  CheckpointGame() : previous_(Instance) { SetInstance(this); }
  ~CheckpointGame() override { SetInstance(previous_); }
  CheckpointGame(const CheckpointGame&) = delete;
  CheckpointGame& operator=(const CheckpointGame&) = delete;

  void GameDoCheckpoint(NHandle checkpoint, NHandle other, NString const& hint) override {
    calls.push_back({checkpoint, other, hint.text});
  }
  std::vector<Checkpoint> calls;

 private:
  NEntityGameHooks* previous_;
};

TEST(NCheckpointComponentTest, HookGetsTheComponentTheOtherAndTheHintUnchanged) {
  struct Case {
    const char* name;
    KeyList keys;
    const char* hint;
  };
  const Case kCases[] = {
      {"no hint", {}, ""},
      {"capitals kept", {{"Hint", "BossRoom"}}, "BossRoom"},
      {"blank kept", {{"Hint", " a b "}}, " a b "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh recorder for each case starts with no calls, so the expected count is exactly the
    // two made below.
    CheckpointGame game;
    NEntity entity;
    NEntity player;
    NCheckpointComponent* component = entity.AddComponent<NCheckpointComponent>();
    component->ApplyDefinitionData(Node("Checkpoint", c.keys), NUtilVector<NString>(), false);
    component->DoCheckpointWith(player.GetHandle());
    component->DoCheckpointWith(NHandle());
    // Every call reaches the hook.
    ASSERT_EQ(game.calls.size(), 2u);
    EXPECT_EQ(static_cast<NRTTIBase*>(game.calls[0].checkpoint), component);
    EXPECT_EQ(game.calls[0].other, player.GetHandle());
    EXPECT_EQ(game.calls[0].hint, c.hint);
    EXPECT_TRUE(game.calls[1].other.IsNull());
  }
}

TEST(NCheckpointComponentTest, HintIsNotSavedAndSurvivesALoad) {
  NEntity entity;
  NCheckpointComponent* component = entity.AddComponent<NCheckpointComponent>();
  component->ApplyDefinitionData(Node("Check", {{"Hint", "Gate"}}), NUtilVector<NString>(), false);
  NSerialDataPackage package;
  component->SaveToSerialData(package);
  // A missing child comes back as a node with its Null flag set, so no pointer check is needed.
  EXPECT_TRUE(package.node.GetChildByName(NHashedString("Checkpoint")).Null);
  EXPECT_EQ(package.node.Children.size(), 0u);
  // The package holds nothing for this component, so a load that cleared the hint before reading
  // would fail here.
  component->LoadFromSerialData(package);
  EXPECT_EQ(std::string(component->hint.text), "Gate");
}

TEST(NCheckpointComponentTest, WithoutAGameTheCallDoesNothing) {
  // This relies on each CheckpointGame having restored the null pointer it found.
  ASSERT_EQ(NEntityGameHooks::Instance, nullptr);
  NEntity entity;
  entity.AddComponent<NCheckpointComponent>()->DoCheckpointWith(entity.GetHandle());
}

TEST(NCheckpointComponentTest, IdentityTagsAndCreation) {
  NCheckpointComponent component;
  EXPECT_STREQ(component.GetClassName().getString(), "NCheckpointComponent");
  for (const char* name :
       {"NCheckpointComponent", "NSerialComponent", "NDefinedComponent", "NComponent", "NRTTIBase"})
    EXPECT_TRUE(component.IsA(NHashedString(name))) << name;
  EXPECT_STREQ(component.GetSerialDataTag().getString(), "Checkpoint");
  for (const char* tag : {"Check", "Checkpoint"}) {
    SCOPED_TRACE(tag);
    // A new entity for each tag keeps the second tag from finding the component that the first one
    // made.
    NEntity entity;
    NDefinedComponent* made = NDefaultCreationCallbacks::DefaultCreation(&entity, NHashedString(tag));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, entity.GetComponent<NCheckpointComponent>());
  }
}

}  // namespace

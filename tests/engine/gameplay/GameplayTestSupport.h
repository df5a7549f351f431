#pragma once
// Shared by the gameplay tests: the folders started as the program starts
// them, entities built from definition children and finished as the factory
// finishes them, and a game object that supplies the render time, the player,
// the camera and the fixed-time seed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"
#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NEntityGameHooks.h"
#include "engine/entity/NSerialResource.h"
#include "engine/gameplay/NGameplayServices.h"
#include "engine/logic/NLogicServices.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSpriteComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/entity/FactoryTestSupport.h"
#include "tests/engine/logic/LogicTestSupport.h"

namespace gameplay_test {

using entity_test::Action;
using entity_test::KeyList;
using entity_test::Node;

inline NHashedString H(const char* text) { return NHashedString(text); }

// A game step of a binary fraction, so that steps add up to whole seconds
// and phase times exactly.
inline constexpr float kStep = 1.0f / 64.0f;
// A game step of a sixtieth of a second.
inline constexpr float kFrameStep = 1.0f / 60.0f;

// How frames fall between the same game steps, for blinks drawn at other
// frame times.
struct FramePace {
  const char* name;
  std::vector<float> frames;  // each frame's time after its step, in steps
};

// The visibility a renderable's save brings back: "shown" or "hidden".
inline std::string SavedVisibility(NRenderableComponent& renderable) {
  NDefFileNode section = Node("Renderable");
  NUtilVector<NString> strings;
  renderable.CollateSerialData(section, strings);
  NRenderableComponent restored;
  restored.ApplyDefinitionData(section, strings, true);
  return restored.visibility ? "shown" : "hidden";
}

inline NDefFileNode Event(const char* name, std::initializer_list<NDefFileNode> steps) {
  NDefFileNode event = Node("Event", {{"Name", name}});
  for (const NDefFileNode& step : steps) event.AddChild(step);
  return event;
}

// The running game object while it lives (see logic_test::PlayerGame), with
// the gameplay's seed, default camera and content rule.
class TestGame : public logic_test::PlayerGame {
 public:
  unsigned int GetFixedTimeSeed() override { return FixedTimeSeed; }
  NCamera* GetDefaultCameraForComponents() override { return Camera; }
  // The game's content rule: SourcePrefix before every content name.
  NString ResolveSource(const NString& source) override { return SourcePrefix + source; }
  void PlayDialogAudio(const DialogAudioCue& cue) override { DialogCues.push_back(cue.Value); }

  NString SourcePrefix;
  unsigned int FixedTimeSeed = 0;
  NCamera* Camera = nullptr;
  std::vector<int32_t> DialogCues;
};

// A folder of cooked definitions of the test's own, searched while it
// lives, over a new game: no definitions cached, no saved data and no
// reserved handles, before and after.
class DefinitionFolder {
 public:
  explicit DefinitionFolder(const char* name) {
    static int serial = 0;
    folder_ =
        testing::TempDir() + name + "_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + "/";
    ::mkdir(folder_.c_str(), 0700);
    NStreamMgr::GetInstance()->AddSourceFolder(folder_.c_str());
    NewGame();
  }
  ~DefinitionFolder() {
    NewGame();
    NStreamMgr::GetInstance()->RemoveSourceFolder(folder_.c_str());
    for (const std::string& file : written_) std::remove((folder_ + file).c_str());
    ::rmdir(folder_.c_str());
  }
  DefinitionFolder(const DefinitionFolder&) = delete;
  DefinitionFolder& operator=(const DefinitionFolder&) = delete;

  // Writes a cooked definition whose root holds the children; its name.
  NHashedString Define(const char* file, std::initializer_list<NDefFileNode> children) {
    NDefFile definition;
    for (const NDefFileNode& child : children) definition.Root.AddChild(child);
    EXPECT_TRUE(definition.SaveCooked((folder_ + file).c_str()));
    written_.push_back(file);
    NDefMgr::DestroyInstance();
    return NHashedString(file);
  }

  // No saved data and no reserved handles.
  static void NewGame() {
    NSerialResource::DestroyInstance();
    NDefMgr::DestroyInstance();
    NHandleTable* handles = NHandleTable::GetInstance();
    handles->ReservedKeys.clear();
    handles->ReservedGUIDs.clear();
  }

 private:
  std::string folder_;
  std::vector<std::string> written_;
};

// The physics, logic, 2D component tags and gameplay installed; the logic's
// chains are put back afterwards; entities made here are deleted with the
// test.
class GameplayTest : public logic_test::LogicTest {
 protected:
  void SetUp() override {
    entity_test::RegisterEngineCallbacks();
    NPhysicsServices::Install();
    NLogicServices::Install();
    NDefaultCreationCallbacks::RegisterComponentClass<NRenderableComponent>();
    NDefaultCreationCallbacks::RegisterComponentClass<NSpriteComponent>();
    NDefaultCreationCallbacks::RegisterComponentClass<NAnimComponent>();
    NGameplayServices::Install();
  }
  void TearDown() override {
    while (!made_.empty()) Destroy(made_.back());
    NGameplayServices::Release();
    NLogicServices::Release();
    NSpriteComponent::SubPalMap.clear();
  }

  // An entity whose components come from the given definition children,
  // finished as a built entity is: post-load in component priority order.
  NEntity* Make(std::initializer_list<NDefFileNode> components) {
    NDefFileNode root;
    for (const NDefFileNode& component : components) root.AddChild(component);
    NEntity* entity = new NEntity;
    NDefinitionApplicator::ApplyDefinitionRoot(entity, root);
    NEntityFactory::ListEntity(entity, NEntityFactory::kNoGUID);
    NEntityFactory::PostBuildEntity(entity, NHashedString(), NHandle());
    made_.push_back(entity);
    return entity;
  }

  void Destroy(NEntity* entity) {
    for (size_t i = 0; i < made_.size(); ++i)
      if (made_[i] == entity) made_.erase(made_.begin() + long(i));
    NEntityFactory::UnlistEntity(entity);
    delete entity;
  }

  // A sub-palette of the registry, by its three colour keys.
  static void DefineSubpalette(const char* name, uint32_t red, uint32_t green, uint32_t blue) {
    NSubpalette keys;
    keys.red = red;
    keys.green = green;
    keys.blue = blue;
    NSpriteComponent::SubPalMap.insert(keys, H(name));
  }

  TestGame game;

 private:
  std::vector<NEntity*> made_;
};

}  // namespace gameplay_test

#pragma once
// Shared by the animation and attachment tests: entities built from inline
// definition nodes with the real sprite (on the shipped 64 x 16 sheet),
// animation, physics and data components; stand-ins for the physics body,
// basing and spawn components that are not built yet; a folder of its own
// for the definitions that attachment points spawn.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NBodyInterface.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSpawnInterface.h"
#include "engine/entity/NTickable.h"
#include "engine/logic/NDataComponent.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NTexMgr.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/support/TestPaths.h"

namespace anim_test {

using entity_test::Node;
using present_test::H;

// The sheet every test entity draws from, as the data build ships it.
constexpr float kSheetWidth = 64.0f;
constexpr float kSheetHeight = 16.0f;

// The game's shared sprite quad and material, and its player.
class AnimGame : public NBaseGame {
 public:
  NRenderable* GetSpriteRenderableTemplate() override { return &quad; }
  NMaterial* GetSpriteRenderableMaterial() override { return &material; }
  NHandle GetPlayerHandle() override { return Player; }
  NMesh quad;
  NMaterial material;
  NHandle Player;
};

// The physics body and the riding components as the animation sees them,
// per entity. Registered for its life.
class FakeBody : public NBodyInterface {
 public:
  struct Body {
    float takeOff = 0;
    float fullJump = 0;
    NVec3 gravity{0, 0, 0};
  };
  FakeBody() : previous_(Instance) { SetInstance(this); }
  ~FakeBody() override { SetInstance(previous_); }
  FakeBody(const FakeBody&) = delete;
  FakeBody& operator=(const FakeBody&) = delete;

  bool HasPhysicsComponent(NEntity* e) override { return everyoneHasABody || bodies.count(e) > 0; }
  float GetJumpTakeOffSpeed(NEntity* e) override { return Of(e).takeOff; }
  float GetFullJumpSpeed(NEntity* e) override { return Of(e).fullJump; }
  NVec3 GetEffectiveGravity(NEntity* e) override { return Of(e).gravity; }

  // Every entity rides: basing and attachment components everywhere. The
  // riding is kept by handle, so entities that are gone drop out.
  bool HasBasingComponent(NEntity*) override { return true; }
  void GetHardAttachedChildren(NEntity* parent, NUtilVector<NEntity*>& out) override {
    for (const auto& [child, base] : parents) {
      NEntity* rider = Cast<NEntity>(static_cast<NRTTIBase*>(child));
      if (rider && static_cast<NRTTIBase*>(base) == parent) out.push(rider);
    }
  }
  void SetHardAttachOffsetXY(NEntity* e, NVec2 offset) override { offsets[e] = offset; }
  void UnbaseAll(NEntity* e) override {
    unbased.push_back(e);
    parents.erase(e->GetHandle());
  }
  bool HardAttach(NEntity* child, NEntity* parent) override {
    parents[child->GetHandle()] = parent->GetHandle();
    return true;
  }
  void Ride(NEntity* child, NEntity* parent) { parents[child->GetHandle()] = parent->GetHandle(); }
  NRTTIBase* ParentOf(NEntity* child) {
    auto it = parents.find(child->GetHandle());
    return it == parents.end() ? nullptr : static_cast<NRTTIBase*>(it->second);
  }

  // The body of an entity made during a call, when every entity has one.
  const Body& Of(NEntity* e) { return bodies.count(e) ? bodies.at(e) : shared; }

  std::map<NEntity*, Body> bodies;
  bool everyoneHasABody = false;
  Body shared;
  // Child to base.
  std::map<NHandle, NHandle> parents;
  std::map<NEntity*, NVec2> offsets;
  std::vector<NEntity*> unbased;

 private:
  NBodyInterface* previous_;
};

// Records every offer to a spawner.
class RecordingSpawn : public NSpawnInterface {
 public:
  RecordingSpawn() : previous_(Instance) { SetInstance(this); }
  ~RecordingSpawn() override { SetInstance(previous_); }
  RecordingSpawn(const RecordingSpawn&) = delete;
  RecordingSpawn& operator=(const RecordingSpawn&) = delete;

  void TryTrapping(NEntity* owner, NEntity* entity, NHashedString const& name) override {
    offers.push_back({owner, entity, name});
  }
  struct Offer {
    NEntity* owner;
    NEntity* entity;
    NHashedString name;
  };
  std::vector<Offer> offers;

 private:
  NSpawnInterface* previous_;
};

// ---- Definition nodes ----

// A "Frame" node for the sheet rectangle at (x, y), 16 x 16, drawn 16 x 16.
inline NDefFileNode Frame(int x, int y, entity_test::KeyList keys = {},
                          std::initializer_list<NDefFileNode> children = {}) {
  NDefFileNode node = Node("Frame", keys, children);
  const NHashedString rect[4] = {H("X"), H("Y"), H("W"), H("H")};
  const int values[4] = {x, y, 16, 16};
  for (int i = 0; i < 4; ++i)
    if (!node.Keys.exists(rect[i])) node.SetKeyValue(rect[i], values[i]);
  for (const char* key : {"SpSclX", "SpSclY"})
    if (!node.Keys.exists(H(key))) node.SetKeyValue(H(key), 16);
  return node;
}

inline NDefFileNode Sequence(const char* name, entity_test::KeyList keys,
                             std::initializer_list<NDefFileNode> children) {
  NDefFileNode node = Node("Sequence", keys, children);
  node.SetKeyValue(H("Name"), name);
  return node;
}

// An event node ("OnBegin", "OnEnd") running one action text.
inline NDefFileNode Event(const char* name, const char* action) {
  return Node(name, {}, {entity_test::Action(action)});
}

using entity_test::Collision;
using entity_test::Spatial;
using entity_test::Vec;

// Renderable and sprite on the shipped sheet, in the order the animation
// needs them.
inline std::vector<NDefFileNode> Drawn() {
  return {Node("Renderable"), Node("Sprite", {{"Name", "anim test sheet"}, {"Sheet", "test_sprite_sheet.bmp"}})};
}

// ---- The fixture ----

class AnimTest : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    static const bool chains = [] {
      NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);
      NEntityFactory::AddEntityCreationCallback(&NDefaultEntityCreationCallbacks::DefaultEntityCreation);
      return true;
    }();
    (void)chains;
    NPhysicsServices::Install();
    Register<NRenderableComponent>();
    Register<NSpriteComponent>();
    Register<NAnimComponent>();
    Register<NCameraComponent>();
    Register<NDataComponent>();
    r->CreateRenderGroup(scoped.game.GetSpriteRenderableGroupName());
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    static int serial = 0;
    folder_ = testing::TempDir() + "anim_defs_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + "/";
    ::mkdir(folder_.c_str(), 0700);
    NStreamMgr::GetInstance()->AddSourceFolder(folder_.c_str());
    NDefMgr::DestroyInstance();
  }
  void TearDown() override {
    owners_.clear();
    while (NEntityFactory::AllEntities.size() != 0) {
      NEntity* entity = NEntityFactory::AllEntities.first()->key;
      NEntityFactory::UnlistEntity(entity);
      delete entity;
    }
    for (NHashedString name : registered_) NDefaultCreationCallbacks::RegisterHandler(name, nullptr);
    NPhysicsGlobals::WorldUp = NVec3(0.0f, 0.0f, 1.0f);
    NDefMgr::DestroyInstance();
    NStreamMgr::GetInstance()->RemoveSourceFolder(folder_.c_str());
    NStreamMgr::GetInstance()->RemoveSourceFolder(trov_test::RuntimeDir().c_str());
    for (const std::string& name : written_) std::remove((folder_ + name).c_str());
    ::rmdir(folder_.c_str());
    NTexMgr::DestroyInstance();
    RecordedRenderer::TearDown();
  }

  template <typename C>
  void Register() {
    NDefaultCreationCallbacks::RegisterComponentClass<C>();
    registered_.push_back(C::StaticGetClassName());
  }

  // An entity of the fixture's, its components made from the nodes in order.
  NEntity* Build(std::vector<NDefFileNode> components) {
    auto entity = std::make_unique<NEntity>();
    NDefFileNode root;
    for (const NDefFileNode& component : components) root.AddChild(component);
    NDefinitionApplicator::ApplyDefinitionRoot(entity.get(), root);
    owners_.push_back(std::move(entity));
    return owners_.back().get();
  }
  // Drawn (renderable, sprite), then the animation node, then the rest.
  NEntity* BuildAnimated(NDefFileNode anim, std::vector<NDefFileNode> rest = {}) {
    std::vector<NDefFileNode> nodes = Drawn();
    nodes.push_back(anim);
    nodes.insert(nodes.end(), rest.begin(), rest.end());
    return Build(nodes);
  }
  // Deletes an entity of the fixture's now.
  void Drop(NEntity* entity) {
    for (auto it = owners_.begin(); it != owners_.end(); ++it)
      if (it->get() == entity) {
        owners_.erase(it);
        return;
      }
  }

  // Writes a cooked definition and maps the short name to it, as the game's
  // definition list does.
  void Define(const char* shortName, std::vector<NDefFileNode> children) {
    NDefFile file;
    for (const NDefFileNode& child : children) file.Root.AddChild(child);
    const std::string name = std::string(shortName) + ".ndd";
    ASSERT_TRUE(file.SaveCooked((folder_ + name).c_str()));
    written_.push_back(name);
    NDefMgr::GetInstance()->MapNameToFilename(H(shortName), H(name.c_str()));
  }

  // The listed entities built from the definition of that file.
  std::vector<NEntity*> Spawned(const char* shortName) {
    const std::string file = std::string(shortName) + ".ndd";
    std::vector<NEntity*> out;
    for (auto& entry : NEntityFactory::AllEntities)
      if (entry.key->DefinitionName == H(file.c_str())) out.push_back(entry.key);
    return out;
  }

  static NAnimComponent* Anim(NEntity* e) { return e->GetComponent<NAnimComponent>(); }

  present_test::ScopedGame<AnimGame> scoped;
  entity_test::RecordingLogic logic;
  std::string folder_;
  std::vector<std::string> written_;
  std::vector<NHashedString> registered_;
  std::vector<std::unique_ptr<NEntity>> owners_;
};

}  // namespace anim_test

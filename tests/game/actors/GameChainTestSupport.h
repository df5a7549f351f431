#pragma once
// Shared by the actor and player tests: the engine's creation chains with the
// game's on top, the game's actor and player classes registered, a folder of
// cooked definitions on the stream search path, the default game camera and
// y growing downward.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/core/NStreamMgr.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "game/actors/ActorComponents.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/player/PlayerComponents.h"
#include "tests/engine/present2d/AnimTestSupport.h"

namespace actor_test {

class GameChainTest : public anim_test::AnimTest {
 protected:
  // `folder` holds the definitions the test builds from; it stays searched
  // for the test's life.
  explicit GameChainTest(std::string folder) : folder_(std::move(folder)) {}

  void SetUp() override {
    AnimTest::SetUp();
    // The chains are process-wide and run in order; added once, as at start-up.
    static const bool chain = [] {
      NEntityFactory::AddEntityCreationCallback(&VorlikEntityCreationCallbacks::ExtendedEntityCreation);
      NDefinitionApplicator::AddCreationCallback(&VorlikCreationCallbacks::ExtendedCreation);
      return true;
    }();
    (void)chain;
    ActorComponents::Register();
    PlayerComponents::Register();
    NStreamMgr::GetInstance()->AddSourceFolder(folder_.c_str());
    NPhysicsGlobals::WorldUp = NVec3(0.0f, -1.0f, 0.0f);
    scoped.game.camera = &camera;
  }
  void TearDown() override {
    scoped.game.camera = nullptr;
    NStreamMgr::GetInstance()->RemoveSourceFolder(folder_.c_str());
    AnimTest::TearDown();
    PlayerComponents::Withdraw();
    ActorComponents::Withdraw();
  }

  static NSpatialComponent* SpatialOf(NEntity* entity) { return entity->GetComponent<NSpatialComponent>(); }

  // The default game camera, as the camera components take it.
  NCamera camera{1.0f, 1.0f, 0.1f, 100.0f};

 private:
  std::string folder_;
};

}  // namespace actor_test

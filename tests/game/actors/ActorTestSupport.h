#pragma once
// Shared by the actor tests: a fixture that builds entities from the cooked
// test definitions through the engine's and the game's creation chains, with
// the recorded renderer under the sprites, the fixture world, the default
// game camera and y growing downward.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/physics/NSpatialComponent.h"
#include "tests/game/actors/FixtureWorld.h"
#include "tests/game/actors/GameChainTestSupport.h"
#include "tests/support/TestPaths.h"

namespace actor_test {

// One game step at the game's sixty steps a second.
constexpr float kStep = 1.0f / 60;

// Entities from the cooked definitions of this folder, built as the game
// builds them: the engine's chain, then the game's with its actor classes.
class ActorTest : public GameChainTest {
 protected:
  ActorTest() : GameChainTest(trov_test::BuildPath(GAME_ACTORS_FIXTURE_DIR)) {}

  // A listed entity built from a cooked fixture ("Lift.ndd").
  NEntity* Spawn(const char* file) {
    NEntity* entity = NEntityFactory::BuildEntity(NHashedString(file), NHashedString("NPlainEntity"));
    EXPECT_NE(entity, nullptr) << file;
    return entity;
  }
  // Puts the entity at (x, y) as if it had always stood there.
  static void Place(NEntity* entity, float x, float y) {
    NSpatialComponent* spatial = entity->GetComponent<NSpatialComponent>();
    spatial->Game_Curr.Position = NVec3(x, y, spatial->Game_Curr.Position.z);
    spatial->Init();
  }
  // One game step that took the entity to (x, y), drawn at its end.
  static void MoveDrawn(NEntity* entity, float x, float y) {
    NSpatialComponent* spatial = entity->GetComponent<NSpatialComponent>();
    spatial->Game_Prev = spatial->Game_Curr;
    spatial->Game_Curr.Position = NVec3(x, y, spatial->Game_Curr.Position.z);
    spatial->Interpolate(1.0f);
  }

  FixtureWorld world;
};

}  // namespace actor_test

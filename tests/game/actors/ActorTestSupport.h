#pragma once
// Shared by the actor tests: the tile world as the actors see it (a map world
// built in code behind the world seam, with camera bounds, a second camera
// and a record of broken blocks), and a fixture that builds entities from the
// cooked test definitions through the engine's and the game's creation
// chains, with the recorded renderer under the sprites, the default game
// camera and y growing downward.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "game/actors/ActorComponents.h"
#include "game/actors/ActorWorldInterface.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/world/VorlikWorld.h"
#include "tests/engine/present2d/AnimTestSupport.h"
#include "tests/game/world/WorldTestSupport.h"

namespace actor_test {

// Room bounds in pixels: columns and rows of rooms from the current room's
// origin.
inline ActorCameraBounds Rooms(int left, int top, int right, int bottom) {
  return ActorCameraBounds{top * 208.0f, bottom * 208.0f, left * 256.0f, right * 256.0f};
}

// The world seam over a map world made in code; registered for its life.
class FixtureWorld : public ActorWorldInterface {
 public:
  // Sheet tile (column 1, row 0) of palette 0 is a ladder; every other one
  // is empty. Room (0, 0) exists and is the current room.
  static constexpr int kLadderColumn = 1;

  FixtureWorld() : previous_(Instance) {
    world.Palettes.push(world_test::Palette({{kLadderColumn, 0, 9}}));
    world_test::RoomAt(world, 0, 0);
    SetInstance(this);
  }
  ~FixtureWorld() override { SetInstance(previous_); }
  FixtureWorld(const FixtureWorld&) = delete;
  FixtureWorld& operator=(const FixtureWorld&) = delete;

  // Makes cells (x, y) of the current room ladder cells on the main layer.
  void Ladder(int xFirst, int xLast, int yFirst, int yLast) {
    VorlikRoom& r = world_test::RoomAt(world, room.x, room.y);
    for (int x = xFirst; x <= xLast; ++x)
      for (int y = yFirst; y <= yLast; ++y) r.Tiles[1][x][y] = world_test::Static(kLadderColumn, 0);
  }

  POINT GetCurrentRoom() override { return room; }
  int GetCellType(int32_t roomX, int32_t roomY, int32_t cellX, int32_t cellY) override {
    return world.GetCellType(roomX, roomY, cellX, cellY);
  }
  ActorCameraBounds GetCameraBounds(bool previousBounds) override {
    return previousBounds ? before : current;
  }
  void Destroy(NVec2 const& centre, NVec2 const& halfExtents, bool strong) override {
    destroyed.push_back({centre, halfExtents, strong});
  }
  NCamera* GetTransitionCamera() override { return secondCamera; }

  struct Broken {
    NVec2 centre, halfExtents;
    bool strong;
  };
  VorlikWorld world;
  POINT room;
  ActorCameraBounds current;
  ActorCameraBounds before;
  NCamera* secondCamera = nullptr;
  std::vector<Broken> destroyed;

 private:
  ActorWorldInterface* previous_;
};

// Entities from the cooked definitions of this folder, built as the game
// builds them: the engine's chain, then the game's with its actor classes.
class ActorTest : public anim_test::AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    static const bool chain = [] {
      NDefinitionApplicator::AddCreationCallback(&VorlikCreationCallbacks::ExtendedCreation);
      return true;
    }();
    (void)chain;
    ActorComponents::Register();
    NStreamMgr::GetInstance()->AddSourceFolder(GAME_ACTORS_FIXTURE_DIR);
    NPhysicsGlobals::WorldUp = NVec3(0.0f, -1.0f, 0.0f);
    scoped.game.camera = &camera;
  }
  void TearDown() override {
    scoped.game.camera = nullptr;
    NStreamMgr::GetInstance()->RemoveSourceFolder(GAME_ACTORS_FIXTURE_DIR);
    AnimTest::TearDown();
    ActorComponents::Withdraw();
  }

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
  static NSpatialComponent* SpatialOf(NEntity* entity) { return entity->GetComponent<NSpatialComponent>(); }

  // The default game camera, as the camera components take it.
  NCamera camera{1.0f, 1.0f, 0.1f, 100.0f};
  FixtureWorld world;
};

}  // namespace actor_test

// The test spawner on a real GL context: its child appears at the best of
// the tagged test locations, blinks over its short life and is
// gone after it. Pixels read back.
#include <gtest/gtest.h>

#include <vector>

#include "engine/entity/NDeleteComponent.h"
#include "engine/gameplay/NLifetimeComponent.h"
#include "engine/gameplay/NSpawnComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "tests/engine/gameplay/GameplayGLSupport.h"

namespace {

using gameplay_test::H;
using gameplay_test::Node;

// A binary fraction: the child's two seconds end on a whole step.
constexpr float kBinaryStep = 1.0f / 64.0f;

class SpawnGL : public gameplay_test::GameplayGL {
 protected:
  void TearDown() override {
    if (ctx.ok()) {
      game.ClearDynamicEntities(false);
      for (NEntity* entity : built_) {
        NEntityFactory::UnlistEntity(entity);
        delete entity;
      }
      delete player_;
    }
    GameplayGL::TearDown();
  }

  NEntity* Build(const char* definition) {
    NEntity* entity = NEntityFactory::BuildEntity<NEntity>(H(definition));
    if (entity) built_.push_back(entity);
    return entity;
  }

  // The player at (300, 32), facing and running left.
  void MakePlayer() {
    player_ = new NEntity;
    NDefFileNode root;
    root.AddChild(Node("Spatial"));
    root.AddChild(Node("Facing", {{"Facing", "left"}}));
    root.AddChild(Node("Camera"));
    NDefinitionApplicator::ApplyDefinitionRoot(player_, root);
    NSpatialComponent* spatial = player_->GetComponent<NSpatialComponent>();
    spatial->Game_Curr.Position = NVec3(300.0f, 32.0f, 0.0f);
    spatial->Game_Curr.Velocity = NVec3(-40.0f, 0.0f, 0.0f);
    game.Player = player_->GetHandle();
  }

  // One game step as the frame loop runs it (the end-of-step sweep
  // included), then a frame at the render time, drawn.
  void Frame(float renderTime) {
    game.gameStepSize = kBinaryStep;
    game.update_game();
    game.renderTime = renderTime;
    NTickableManager::GetInstance()->Tick(kBinaryStep, 4);
    Draw();
  }

  std::vector<NEntity*> built_;
  NEntity* player_ = nullptr;
};

}  // namespace

TEST_F(SpawnGL, TheChildAppearsAtTheBestGateBlinksAndIsGoneAfterItsLifetime) {
  TROV_REQUIRE_GL(ctx);
  // The far gate is made first, so the order alone would choose it. With
  // the ranking camera at x 216 both gates are 184 away, off screen; only
  // lying ahead of the player and being run toward tell them apart.
  ASSERT_NE(Build("Entities/TestGateFar.ndd"), nullptr);
  ASSERT_NE(Build("Entities/TestGateNear.ndd"), nullptr);
  camera.position = NVec3(216.0f, 0.0f, 0.0f);
  MakePlayer();
  NEntity* spawnerEntity = Build("Entities/TestSpawner.ndd");
  ASSERT_NE(spawnerEntity, nullptr);
  NSpawnComponent* spawner = spawnerEntity->GetComponent<NSpawnComponent>();

  Frame(0.0f);
  ASSERT_EQ(spawner->LiveCount(), 1);
  ASSERT_EQ(spawner->UnsavedChildren.size(), 1u);
  const NHandle impHandle = spawner->UnsavedChildren[0];
  NEntity* imp = Cast<NEntity>(static_cast<NRTTIBase*>(impHandle));
  ASSERT_NE(imp, nullptr);
  EXPECT_EQ(imp->GetComponent<NSpatialComponent>()->Game_Curr.Position, NVec3(32.0f, 32.0f, 0.0f));
  imp->GetComponent<NLifetimeComponent>()->FlickerStagger = 0.0f;

  // Under three seconds left from the start: 10 blinks a second, shown in
  // the first half of each turn.
  Frame(0.025f);
  ExpectFrame(0, "Moss");
  Frame(0.075f);
  ExpectEmptyPicture();
  Frame(0.125f);
  ExpectFrame(0, "Moss");

  // Made during step 1, it counts from step 2: its two seconds are the
  // 128 steps up to step 129.
  for (int step = 5; step <= 128; ++step) Frame(float(step) * kBinaryStep);
  EXPECT_NE(static_cast<NRTTIBase*>(impHandle), nullptr);
  Frame(129.0f * kBinaryStep);
  EXPECT_EQ(static_cast<NRTTIBase*>(impHandle), nullptr);
  ExpectEmptyPicture();
  // The spawner was told, and waits two seconds for the next.
  EXPECT_EQ(spawner->LiveCount(), 0);
  EXPECT_EQ(spawner->NumEver, 1);
}

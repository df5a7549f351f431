// Actors 8 x 8 built as "VorlikEntity" from inline definitions, over a slab
// whose top is at y 100 (world up (0, -1, 0)). The physics set walks at 60
// and jumps 32 high in 0.3 s.

#include "game/player/VorlikEntity.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NTickable.h"
#include "engine/gameplay/NAIComponent.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NSpatialComponent.h"
#include "game/actors/ActorComponents.h"
#include "game/actors/CrawlComponent.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/player/PlayerComponents.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"
#include "tests/engine/physics/PlatformerSupport.h"

namespace {

using entity_test::Node;

constexpr float kStep = 1.0f / 60;

class VorlikEntityTest : public gameplay_test::GameplayTest {
 protected:
  void SetUp() override {
    GameplayTest::SetUp();
    static const bool chain = [] {
      NDefinitionApplicator::AddCreationCallback(&VorlikCreationCallbacks::ExtendedCreation);
      return true;
    }();
    (void)chain;
    ActorComponents::Register();
    PlayerComponents::Register();
    NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
    slab = physics_test::Slab(100, 116, 100, 16);
  }
  void TearDown() override {
    NPhysicsGlobals::WorldUp = NVec3(0, 0, 1);
    GameplayTest::TearDown();
    PlayerComponents::Withdraw();
    ActorComponents::Withdraw();
  }

  // An actor at (x, y) with a box of half extents 4 and the further nodes,
  // finished as the factory finishes a build.
  VorlikEntity* Actor(float x, float y, std::vector<NDefFileNode> const& more) {
    NDefFileNode root;
    root.AddChild(physics_test::Spatial(x, y));
    root.AddChild(Node("Collision", {}, {physics_test::BoxPrimitive("Body", 4, 4, {{"Default", "true"}})}));
    for (const NDefFileNode& node : more) root.AddChild(node);
    auto* actor = new VorlikEntity;
    NDefinitionApplicator::ApplyDefinitionRoot(actor, root);
    NEntityFactory::ListEntity(actor, NEntityFactory::kNoGUID);
    NEntityFactory::PostBuildEntity(actor, NHashedString(), NHandle());
    actors.push_back(actor);
    return actor;
  }
  static NDefFileNode Physics() { return physics_test::Physics({physics_test::StandardSet()}); }
  static NSpatialComponent* Spatial(NEntity* e) { return e->GetComponent<NSpatialComponent>(); }
  static void GameStep() { NTickableManager::GetInstance()->Tick(kStep, 2); }

  void TearDownActors() {
    for (NEntity* actor : actors) {
      NEntityFactory::UnlistEntity(actor);
      delete actor;
    }
    actors.clear();
  }
  ~VorlikEntityTest() override { TearDownActors(); }

  std::unique_ptr<NEntity> slab;
  std::vector<NEntity*> actors;
};

TEST_F(VorlikEntityTest, TheGamesCreationCallbackBuildsItForItsClassName) {
  NEntity* entity = VorlikEntityCreationCallbacks::ExtendedEntityCreation(NHashedString("VorlikEntity"));
  ASSERT_NE(Cast<VorlikEntity>(entity), nullptr);
  EXPECT_TRUE(entity->IsA(NHashedString("NActorEntity")));
  delete entity;
  // The other classes' slots are empty until their folders start.
  EXPECT_EQ(VorlikEntityCreationCallbacks::ExtendedEntityCreation(NHashedString("CRTRef")), nullptr);
  EXPECT_EQ(VorlikEntityCreationCallbacks::ExtendedEntityCreation(NHashedString("Orc")), nullptr);
  EXPECT_FALSE(VorlikEntityCreationCallbacks::RegisterMaker(NHashedString("Orc"), nullptr));
}

// Which way the entity moves in a game step, by the components it has. A
// crawler far from any tile stops crawling at once; one whose physics is
// still suppressed (or that has no physics) is moved as a crawler anyway:
// finding no surface ahead, it turns round the corner it takes to be there.
TEST_F(VorlikEntityTest, TheComponentsPresentChooseHowTheActorMoves) {
  enum Mode { Crawler, Falls, Drifts };
  const struct Case {
    const char* name;
    bool crawl, physics, suppressed;
    Mode mode;
  } kCases[] = {
      {"crawl, no physics", true, false, false, Crawler},
      {"crawl, physics suppressed", true, true, true, Crawler},
      {"crawl, physics free", true, true, false, Falls},
      {"physics only", false, true, false, Falls},
      {"spatial only, with a velocity", false, false, false, Drifts},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<NDefFileNode> nodes;
    if (c.physics) nodes.push_back(Physics());
    if (c.crawl) nodes.push_back(Node("Crawl"));
    VorlikEntity* actor = Actor(40, 40, nodes);
    if (c.suppressed) actor->GetComponent<NPhysicsComponent>()->bSuppressPhysics = true;
    if (c.mode == Drifts) Spatial(actor)->Game_Curr.Velocity = NVec3(6, 0, 0);
    EXPECT_EQ(actor->MovesAsCrawler(), c.mode == Crawler);

    GameStep();
    const NVec3 p = Spatial(actor)->Game_Curr.Position;
    const NVec3 v = Spatial(actor)->Game_Curr.Velocity;
    switch (c.mode) {
      case Crawler:
        // Clockwise on side Up at 32, turned a quarter down to side Right,
        // with no gravity.
        EXPECT_EQ(actor->GetComponent<CrawlComponent>()->MySide, CrawlSide_Right);
        EXPECT_EQ(v, NVec3(0, 32, 0));
        break;
      case Falls:
        if (c.crawl) {
          EXPECT_EQ(actor->GetComponent<CrawlComponent>()->MySide, CrawlSide_Up);
        }
        // Gravity's speed after one step; it carries the body in the next.
        EXPECT_GT(v.y, 0);
        GameStep();
        EXPECT_GT(Spatial(actor)->Game_Curr.Position.y, 40);
        break;
      case Drifts:
        EXPECT_NEAR(p.x, 40 + 6 * kStep, 1e-5);
        break;
    }
    // Render frames move nothing.
    const NVec3 before = Spatial(actor)->Game_Curr.Position;
    NTickableManager::GetInstance()->Tick(kStep, 4);
    EXPECT_EQ(Spatial(actor)->Game_Curr.Position, before);
    TearDownActors();
  }
}

TEST_F(VorlikEntityTest, AnAIMovesAndJumpsTheActorUnlessItsHealthHoldsIt) {
  const struct Case {
    const char* name;
    bool ai;
    bool stunned;
    bool walks, jumps;
  } kCases[] = {
      {"an AI walking right and jumping", true, false, true, true},
      {"the same AI while stunned", true, true, false, false},
      {"no AI: it never walks nor jumps", false, false, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Built just above the slab, which grounds it.
    VorlikEntity* actor = c.ai ? Actor(60, 90, {Physics(), Node("AI"), Node("Health", {{"Health", "3"}})})
                               : Actor(60, 90, {Physics(), Node("Health", {{"Health", "3"}})});
    ASSERT_NEAR(Spatial(actor)->Game_Curr.Position.y, 96 - 0.015f, 1e-3);
    if (NAIComponent* ai = actor->GetComponent<NAIComponent>()) ai->SetMoveAttempt(NVec3(1, 0, 0), true, -1);
    NHealthComponent* health = actor->GetComponent<NHealthComponent>();
    if (c.stunned) {
      health->bFreezeWhenStunned = true;
      health->MyHurtState = HurtState_Hurt;
      health->RemStunTime = 1;
      // A knockback under way, slowing at 50% a second.
      health->KnockbackSpeed = 40;
      health->KnockbackFalloff = 30;
    }
    const NVec3 start = Spatial(actor)->Game_Curr.Position;
    for (int i = 0; i < 6; ++i) GameStep();
    const NVec3 p = Spatial(actor)->Game_Curr.Position;
    EXPECT_EQ(p.x > start.x + 1, c.walks) << p.x;
    EXPECT_EQ(p.y < start.y - 1, c.jumps) << p.y;
    if (c.stunned) {
      // Held in place, while the knockback upkeep still runs down.
      EXPECT_EQ(p, start);
      EXPECT_LT(health->KnockbackSpeed, 40);
    }
    if (!c.ai) {
      EXPECT_NEAR(p.y, start.y, 1e-3);
    }
    TearDownActors();
  }
}

}  // namespace

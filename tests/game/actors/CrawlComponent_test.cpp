// Crawlers 8 x 8 in a fixture room: a floor (y 176..208), a floating block
// (x 96..160, y 64..112) and, per test, walls on the floor. World up is
// (0, -1, 0), so a crawler resting on a surface stands 4 units and a skin
// (0.015) off it.

#include "game/actors/CrawlComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/deffile/NDefFile.h"
#include "engine/entity/NTickable.h"
#include "engine/gameplay/NGameplayServices.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "game/player/VorlikEntity.h"
#include "game/world/VorlikTileType.h"
#include "tests/game/actors/ActorTestSupport.h"
#include "tests/game/actors/FixtureRoom.h"

namespace {

using actor_test::kStep;

constexpr float kSkin = 0.015f;

class CrawlTest : public actor_test::ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    NGameplayServices::Install();
    room.AddBlock(0, 176, 256, 208, PM_VTT_Solid);
    room.AddBlock(96, 64, 160, 112, PM_VTT_Solid);
  }
  void TearDown() override {
    ActorTest::TearDown();
    NGameplayServices::Release();
  }

  // The fixture crawler, built on top of the block, then moved to (x, y)
  // and settled on side Up there in the given direction.
  NEntity* Crawler(float x, float y, int direction = CrawlDirection_Clockwise) {
    NEntity* entity =
        NEntityFactory::BuildEntity(NHashedString("Crawler.ndd"), NHashedString("VorlikEntity"));
    EXPECT_NE(Cast<VorlikEntity>(entity), nullptr);
    Place(entity, x, y);
    CrawlComponent* crawl = Crawl(entity);
    crawl->SetDirection(direction);
    crawl->SetSide(CrawlSide_Up);
    return entity;
  }
  static CrawlComponent* Crawl(NEntity* e) { return e->GetComponent<CrawlComponent>(); }
  static NVec3 At(NEntity* e) { return SpatialOf(e)->Game_Curr.Position; }
  static void GameStep() { NTickableManager::GetInstance()->Tick(kStep, 2); }
  static bool Playing(NEntity* e, const char* sequence) {
    return e->GetComponent<NAnimComponent>()->IsPlayingSequence(NHashedString(sequence), false);
  }

  actor_test::FixtureRoom room;
};

TEST_F(CrawlTest, ACrawlerGoesClockwiseRoundABlockAndComesBackToItsStart) {
  NEntity* crawler = Crawler(112, 56);
  CrawlComponent* crawl = Crawl(crawler);
  ASSERT_TRUE(crawl->bCrawling);
  // Its physics grounded it when it was built and would have pulled it into
  // the block, which it would take for a wall.
  EXPECT_EQ(SpatialOf(crawler)->Game_Curr.Acceleration, NVec3());
  const NVec3 start = At(crawler);
  EXPECT_NEAR(start.y, 64 - 4 - kSkin, 1e-4);
  EXPECT_TRUE(Playing(crawler, "Up"));

  std::vector<int> sides = {crawl->MySide};
  int steps = 0;
  // Round the block and on along its top until it passes its start again.
  bool passedStartAgain = false;
  for (; steps < 60 * 12 && !passedStartAgain; ++steps) {
    const float before = At(crawler).x;
    GameStep();
    ASSERT_TRUE(crawl->bCrawling) << "step " << steps;
    if (crawl->MySide != sides.back()) {
      sides.push_back(crawl->MySide);
      static const char* const kSequences[] = {"Up", "Right", "Down", "Left"};
      EXPECT_TRUE(Playing(crawler, kSequences[crawl->MySide - 1])) << crawl->MySide;
    }
    passedStartAgain = sides.size() == 5 && before < start.x && At(crawler).x >= start.x;
  }
  EXPECT_EQ(sides,
            (std::vector<int>{CrawlSide_Up, CrawlSide_Right, CrawlSide_Down, CrawlSide_Left, CrawlSide_Up}));
  ASSERT_TRUE(passedStartAgain);
  EXPECT_NEAR(At(crawler).x, start.x, 32 * kStep);
  EXPECT_NEAR(At(crawler).y, start.y, 0.01);
  // The centre runs 4 units off each face, 64 + 48 + 64 + 48 units of faces
  // in all; each corner is turned by a jump of 4 + 4 units instead of the
  // quarter circle walked.
  const float seconds = steps * kStep;
  EXPECT_GT(seconds, (224.0f - 4 * 8.0f) / 32);
  EXPECT_LT(seconds, (224.0f + 4 * 8.0f) / 32);
}

TEST_F(CrawlTest, AtTheEndOfItsSurfaceACrawlerTurnsOutwardTheWayItTravels) {
  const struct Case {
    const char* name;
    int direction;
    int side;
    float x;  // the side's face
  } kCases[] = {
      {"clockwise: down the right face", CrawlDirection_Clockwise, CrawlSide_Right, 160 + 4 + kSkin},
      {"counterclockwise: down the left face", CrawlDirection_Counterclockwise, CrawlSide_Left,
       96 - 4 - kSkin},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NEntity* crawler = Crawler(128, 56, c.direction);
    CrawlComponent* crawl = Crawl(crawler);
    for (int i = 0; i < 90 && crawl->MySide == CrawlSide_Up; ++i) GameStep();
    EXPECT_EQ(crawl->MySide, c.side);
    EXPECT_TRUE(crawl->bCrawling);
    EXPECT_NEAR(At(crawler).x, c.x, 1e-3);
    // Just below the block's top, going down.
    EXPECT_NEAR(At(crawler).y, 64 + kSkin, 0.6);
    GameStep();
    EXPECT_GT(At(crawler).y, 64);
    NEntityFactory::DestroyEntity(crawler);
  }
}

TEST_F(CrawlTest, WallsTurnACrawlerInwardOrSendItBack) {
  const struct Case {
    const char* name;
    NHashedString wall;
    int direction;
    int side;
    int directionAfter;
  } kCases[] = {
      // Up - 1 = 0 wraps to Left.
      {"clockwise into solid climbs its left face", PM_VTT_Solid, CrawlDirection_Clockwise, CrawlSide_Left,
       CrawlDirection_Clockwise},
      {"counterclockwise into solid climbs its right face", PM_VTT_Solid, CrawlDirection_Counterclockwise,
       CrawlSide_Right, CrawlDirection_Counterclockwise},
      {"ice climbs", PM_VTT_Ice, CrawlDirection_Clockwise, CrawlSide_Left, CrawlDirection_Clockwise},
      {"hard climbs", PM_VTT_Hard, CrawlDirection_Counterclockwise, CrawlSide_Right,
       CrawlDirection_Counterclockwise},
      {"no-climb sends it back", PM_VTT_NoClimb, CrawlDirection_Clockwise, CrawlSide_Up,
       CrawlDirection_Counterclockwise},
      {"void solid sends it back", PM_VTT_VoidSolid, CrawlDirection_Counterclockwise, CrawlSide_Up,
       CrawlDirection_Clockwise},
      // A crumbling pillar is a wall like any other until it crumbles.
      {"crumbling climbs", PM_VTT_Crumbling, CrawlDirection_Clockwise, CrawlSide_Left, CrawlDirection_Clockwise},
      // Whatever else stops it, spikes or a box that is no tile (a lift's
      // deck), sends it back rather than holding it there for good.
      {"deadly sends it back", PM_VTT_Deadly, CrawlDirection_Clockwise, CrawlSide_Up,
       CrawlDirection_Counterclockwise},
      {"a box that is no tile sends it back", NHashedString(), CrawlDirection_Counterclockwise, CrawlSide_Up,
       CrawlDirection_Clockwise},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A wall 16 wide, its near face 24 units ahead of the crawler's centre.
    const bool right = c.direction == CrawlDirection_Clockwise;
    const float face = right ? 84.0f : 36.0f;
    room.AddBlock(right ? face : face - 16, 136, right ? face + 16 : face, 176, c.wall);
    NEntity* crawler = Crawler(60, 170, c.direction);
    CrawlComponent* crawl = Crawl(crawler);
    ASSERT_TRUE(crawl->bCrawling);
    // 20 units to go: 0.625 s; a second brings it there whatever happens.
    float nearest = 1e9f;
    for (int i = 0; i < 60; ++i) {
      GameStep();
      nearest = std::min(nearest, std::fabs(At(crawler).x - face));
    }
    EXPECT_EQ(crawl->MySide, c.side);
    EXPECT_EQ(crawl->MyDirection, c.directionAfter);
    EXPECT_TRUE(crawl->bCrawling);
    EXPECT_NEAR(nearest, 4 + kSkin, 0.01);
    if (c.side == CrawlSide_Up && c.directionAfter != c.direction) {
      // On its way back along the floor.
      EXPECT_GT(std::fabs(At(crawler).x - face), 4 + 8);
      EXPECT_NEAR(At(crawler).y, 176 - 4 - kSkin, 1e-3);
    } else if (c.side != CrawlSide_Up) {
      // Climbing the wall's face.
      EXPECT_LT(At(crawler).y, 170);
      EXPECT_NEAR(std::fabs(At(crawler).x - face), 4 + kSkin, 1e-3);
    }
    NEntityFactory::DestroyEntity(crawler);
    room.blocks.pop_back();
  }
}

// Solid floor lies under the hint line, yet the probe reports the hint first.
TEST_F(CrawlTest, AHintLineMakesACrawlerTurnOutwardOverSolidGround) {
  for (bool hint : {false, true}) {
    SCOPED_TRACE(hint ? "with a hint at x 80..88" : "without a hint");
    if (hint) room.AddHint(80, 88, 176, PM_VTT_HintEdge);
    NEntity* crawler = Crawler(60, 170);
    CrawlComponent* crawl = Crawl(crawler);
    float turnedAt = -1;
    for (int i = 0; i < 60 && turnedAt < 0; ++i) {
      const float x = At(crawler).x;
      GameStep();
      if (crawl->MySide != CrawlSide_Up || !crawl->bCrawling) turnedAt = x;
    }
    if (hint) {
      EXPECT_GE(turnedAt, 80);
      EXPECT_LE(turnedAt, 88);
    } else {
      EXPECT_LT(turnedAt, 0) << "turned at " << turnedAt;
      EXPECT_EQ(crawl->MySide, CrawlSide_Up);
    }
    NEntityFactory::DestroyEntity(crawler);
    room.hints.clear();
  }
}

TEST_F(CrawlTest, StartingFindsASurfaceWithinReachOrHandsTheActorToPhysics) {
  // A wall with its left face at x 224, from y 96 to the floor.
  room.AddBlock(224, 96, 256, 176, PM_VTT_Solid);
  NEntity* crawler = Crawler(112, 56);
  CrawlComponent* crawl = Crawl(crawler);
  NPhysicsComponent* physics = crawler->GetComponent<NPhysicsComponent>();

  // In mid-air: nothing within 8 units below.
  Place(crawler, 40, 40);
  crawl->SetSide(CrawlSide_Up);
  EXPECT_FALSE(crawl->bCrawling);
  EXPECT_FALSE(physics->bSuppressPhysics);
  EXPECT_EQ(crawl->MySide, CrawlSide_Up);
  EXPECT_EQ(At(crawler), NVec3(40, 40, 0));

  // Anywhere, 3 units left of the wall: Up, Right and Down find nothing,
  // Left finds the wall and snaps to it.
  Place(crawler, 224 - 4 - 3, 130);
  crawl->StartCrawling(false, true);
  EXPECT_TRUE(crawl->bCrawling);
  EXPECT_TRUE(physics->bSuppressPhysics);
  EXPECT_EQ(crawl->MySide, CrawlSide_Left);
  EXPECT_TRUE(Playing(crawler, "Left"));
  EXPECT_NEAR(At(crawler).x, 224 - 4 - kSkin, 1e-4);
  EXPECT_EQ(At(crawler).y, 130);

  // Anywhere with nothing in reach: off, side Up, "Up" played last.
  crawl->OnUngrounded();
  Place(crawler, 40, 40);
  crawl->StartCrawling(false, true);
  EXPECT_FALSE(crawl->bCrawling);
  EXPECT_FALSE(physics->bSuppressPhysics);
  EXPECT_EQ(crawl->MySide, CrawlSide_Up);
  EXPECT_EQ(crawler->GetComponent<NAnimComponent>()->GetPlayingSequence(), NHashedString("Up"));

  // A component whose crawling is off starts as soon as a ground test finds
  // a floor, and hits in that step neither turn nor reverse it.
  Place(crawler, 60, 170);
  crawl->SetSide(CrawlSide_Up);
  EXPECT_TRUE(crawl->bCrawling);
  EXPECT_TRUE(crawl->bSuppressInnerTurnsThisTick);
  NCollisionResult wall;
  wall.Piece.Surface = PM_VTT_Solid;
  crawl->DoCollision(wall);
  EXPECT_EQ(crawl->MySide, CrawlSide_Up);
  wall.Piece.Surface = PM_VTT_NoClimb;
  crawl->DoCollision(wall);
  EXPECT_EQ(crawl->MyDirection, CrawlDirection_Clockwise);
}

// Built away from any surface, the physics takes over at once and the
// actor falls.
TEST_F(CrawlTest, AnActorBuiltInMidAirIsNotCrawlingAndFalls) {
  room.blocks.erase(room.blocks.begin() + 1);
  NEntity* crawler = NEntityFactory::BuildEntity(NHashedString("Crawler.ndd"), NHashedString("VorlikEntity"));
  ASSERT_NE(crawler, nullptr);
  CrawlComponent* crawl = Crawl(crawler);
  EXPECT_FALSE(crawl->bCrawling);
  EXPECT_FALSE(crawler->GetComponent<NPhysicsComponent>()->bSuppressPhysics);
  EXPECT_EQ(crawl->MySide, CrawlSide_Up);
  const float y = At(crawler).y;
  for (int i = 0; i < 10; ++i) GameStep();
  EXPECT_GT(At(crawler).y, y);
  EXPECT_FALSE(crawl->bCrawling);
}

TEST_F(CrawlTest, AHeldCrawlerKeepsItsVelocityButDoesNotMove) {
  const struct Case {
    const char* name;
    bool stunned;
    bool hardAttached;
    bool moves;
  } kCases[] = {
      {"free", false, false, true},
      {"its health freezes it while stunned", true, false, false},
      {"hard-attached to a base", false, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NEntity* crawler = Crawler(60, 170);
    NEntity* base = nullptr;
    if (c.stunned) {
      NHealthComponent* health = crawler->AddComponent<NHealthComponent>();
      health->bFreezeWhenStunned = true;
      health->MyHurtState = HurtState_Hurt;
      health->RemStunTime = 1;
    }
    if (c.hardAttached) {
      base = Spawn("Lift.ndd");
      NBasingComponent* basing = crawler->AddComponent<NBasingComponent>();
      basing->Parent = base;
      basing->HardAttached = true;
    }
    const NVec3 before = At(crawler);
    for (int i = 0; i < 10; ++i) GameStep();
    EXPECT_EQ(At(crawler) != before, c.moves);
    EXPECT_EQ(SpatialOf(crawler)->Game_Curr.Velocity, NVec3(32, 0, 0));
    if (NBasingComponent* basing = crawler->GetComponent<NBasingComponent>()) basing->Parent = nullptr;
    NEntityFactory::DestroyEntity(crawler);
    if (base) NEntityFactory::DestroyEntity(base);
  }
}

TEST_F(CrawlTest, SavedFieldsOverrideTheDefinitionAndABadDirectionReadsAsClockwise) {
  NEntity* crawler = Crawler(60, 170, CrawlDirection_Counterclockwise);
  CrawlComponent* crawl = Crawl(crawler);
  crawl->MySide = CrawlSide_Down;
  crawl->bSuppressInnerTurnsThisTick = true;
  NDefFileNode saved;
  NUtilVector<NString> strings;
  crawl->CollateSerialData(saved, strings);

  CrawlComponent copy;
  NDefFileNode node = entity_test::Node("Crawl", {{"Direction", "CLOCKWISE"}});
  for (const NDefFileNode& child : saved.Children) node.AddChild(child);
  copy.ApplyDefinitionData(node, strings, true);
  EXPECT_TRUE(copy.bCrawling);
  EXPECT_EQ(copy.MySide, CrawlSide_Down);
  EXPECT_EQ(copy.MyDirection, CrawlDirection_Counterclockwise);
  EXPECT_TRUE(copy.bSuppressInnerTurnsThisTick);

  const struct Case {
    const char* direction;
    const char* saved;
    int expected;
  } kCases[] = {
      {"counterclockwise", nullptr, CrawlDirection_Counterclockwise},
      {"sideways", nullptr, CrawlDirection_Clockwise},
      {nullptr, "1", CrawlDirection_Counterclockwise},
      // Out of range: the tables have two columns.
      {"counterclockwise", "7", CrawlDirection_Clockwise},
      {nullptr, "-1", CrawlDirection_Clockwise},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.direction ? c.direction : "-") + " / " + (c.saved ? c.saved : "-"));
    CrawlComponent fresh;
    NDefFileNode definition = entity_test::Node("Crawl");
    if (c.direction) definition.SetKeyValue(NHashedString("Direction"), c.direction);
    if (c.saved) definition.AddChild(entity_test::Node("EZNode", {{"MyDirection", c.saved}}));
    fresh.ApplyDefinitionData(definition, strings, true);
    EXPECT_EQ(fresh.MyDirection, c.expected);
  }
}

// A side outside 1..4 keeps its meaning: the surface is below (minus the
// world up), travel is that of Up, no sequence plays, and a turn wraps only
// 0 and 5.
TEST_F(CrawlTest, ASideOutOfRangeTravelsAsUpAndPlaysNothing) {
  EXPECT_EQ(CrawlComponent::SurfaceDirection(9), NVec3(0, 1, 0));
  EXPECT_EQ(CrawlComponent::TravelDirection(9, CrawlDirection_Clockwise), NVec3(1, 0, 0));
  EXPECT_EQ(CrawlComponent::TravelDirection(-3, CrawlDirection_Counterclockwise), NVec3(-1, 0, 0));

  NEntity* crawler = Crawler(60, 170);
  CrawlComponent* crawl = Crawl(crawler);
  crawl->SetSide(9);
  EXPECT_TRUE(crawl->bCrawling);
  EXPECT_EQ(crawl->MySide, 9);
  EXPECT_TRUE(Playing(crawler, "Up"));
  EXPECT_NEAR(At(crawler).y, 176 - 4 - kSkin, 1e-4);
  GameStep();
  EXPECT_EQ(SpatialOf(crawler)->Game_Curr.Velocity, NVec3(32, 0, 0));
}

}  // namespace

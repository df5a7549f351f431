// Emitters firing the shipped "Bullet.ndd" (or, where a test says so, a
// bare stand-in) in game steps of their own length.

#include "game/actors/BulletComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/entity/NTickable.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "tests/game/actors/ActorTestSupport.h"
#include "tests/support/TestPaths.h"

namespace {

using anim_test::H;
using entity_test::Node;

class BulletTest : public actor_test::ActorTest {
 protected:
  static void GameStep(float dt) { NTickableManager::GetInstance()->Tick(dt, 2); }
  unsigned Fired() const { return scoped.game.dynamicEntities.count; }
  NEntity* Bullet(unsigned i) {
    return Cast<NEntity>(static_cast<NRTTIBase*>(scoped.game.dynamicEntities[i]));
  }
  // An emitter at (10, 20) with one stream of the given keys.
  NEntity* Emitter(entity_test::KeyList stream, bool spatial = true) {
    std::vector<NDefFileNode> nodes;
    if (spatial) nodes.push_back(anim_test::Spatial(10, 20));
    nodes.push_back(Node("Bullet", {}, {Node("Stream", stream)}));
    return Build(nodes);
  }
  static BulletComponent* Streams(NEntity* e) { return e->GetComponent<BulletComponent>(); }
};

TEST_F(BulletTest, EachStreamFiresAfterItsPhaseAndThenEveryRateSeconds) {
  NEntity* emitter = Spawn("Emitter.ndd");
  ASSERT_EQ(Streams(emitter)->Streams.count, 2u);
  // Steps of 1/8 s for 3 s: the first stream at 0.5, 1.5 and 2.5 s; the
  // second (no phase) in the first step and then every quarter second.
  std::vector<float> up, left;
  for (int step = 1; step <= 24; ++step) {
    const unsigned before = Fired();
    GameStep(0.125f);
    for (unsigned i = before; i < Fired(); ++i) {
      const NVec3 v = SpatialOf(Bullet(i))->Game_Curr.Velocity;
      (v.y < -1 ? up : left).push_back(step * 0.125f);
    }
  }
  ASSERT_EQ(up.size(), 3u);
  EXPECT_NEAR(up[0], 0.5, 1e-4);
  EXPECT_NEAR(up[1], 1.5, 1e-4);
  EXPECT_NEAR(up[2], 2.5, 1e-4);
  // Due at 0, 0.25, ..., 3: the first in the first step's end.
  EXPECT_EQ(left.size(), 13u);
  EXPECT_EQ(left[0], 0.125f);
  EXPECT_EQ(left[1], 0.25f);
  EXPECT_EQ(left.back(), 3.0f);
}

TEST_F(BulletTest, ALongStepCatchesUpFromOnePlaceAndKeepsTheRemainder) {
  NEntity* emitter = Emitter({{"Rate", "1"}, {"Speed", "10"}});
  Streams(emitter)->Streams[0].Timer = 0.2f;
  GameStep(2.5f);
  EXPECT_EQ(Fired(), 3u);
  EXPECT_NEAR(Streams(emitter)->Streams[0].Timer, 0.7, 1e-5);
  for (unsigned i = 0; i < Fired(); ++i)
    EXPECT_EQ(SpatialOf(Bullet(i))->Game_Curr.Position, NVec3(10, 20, 0));
}

TEST_F(BulletTest, ABulletLeavesAtItsStreamsAngleSpeedAndPull) {
  const struct Case {
    const char* angle;
    NVec3 velocity;
  } kCases[] = {
      {"0", NVec3(60, 0, 0)},
      {"90", NVec3(0, -60, 0)},
      {"180", NVec3(-60, 0, 0)},
      {"-90", NVec3(0, 60, 0)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.angle);
    const unsigned before = Fired();
    NEntity* emitter =
        Emitter({{"Rate", "1"}, {"Speed", "60"}, {"Angle", c.angle}, {"Gravity", "30"}, {"Bounces", "3"}});
    SpatialOf(emitter)->Game_Curr.Position = NVec3(70, 80, 9);
    GameStep(0.01f);
    ASSERT_EQ(Fired(), before + 1);
    NEntity* bullet = Bullet(before);
    ASSERT_NE(bullet, nullptr);
    const SpatialState& s = SpatialOf(bullet)->Game_Curr;
    EXPECT_NEAR(s.Velocity.x, c.velocity.x, 1e-3);
    EXPECT_NEAR(s.Velocity.y, c.velocity.y, 1e-3);
    // The definition's z stays; the emitter's x and y.
    EXPECT_EQ(s.Position, NVec3(70, 80, 0));
    EXPECT_EQ(s.Acceleration, NVec3(0, 30, 0));
    EXPECT_EQ(SpatialOf(bullet)->Game_Prev.Position, s.Position);
    GenericData bounces;
    ASSERT_TRUE(bullet->GetComponent<NDataComponent>()->GetValue(H("Bounces"), bounces));
    EXPECT_EQ(bounces.data.intValue, 3);
    EXPECT_EQ(bullet->GetClassName(), H("VorlikEntity"));
    Drop(emitter);
  }
}

TEST_F(BulletTest, AnEmitterWithoutAPlaceOrStreamsFiresNothingAndItsClocksStand) {
  NEntity* placeless = Emitter({{"Rate", "0.1"}, {"Phase", "0.3"}}, false);
  NEntity* streamless = Build({anim_test::Spatial(0, 0), Node("Bullet")});
  for (int i = 0; i < 10; ++i) GameStep(0.1f);
  EXPECT_EQ(Fired(), 0u);
  EXPECT_EQ(Streams(placeless)->Streams[0].Timer, 0.3f);
  EXPECT_EQ(Streams(streamless)->Streams.count, 0u);
  // Render frames fire nothing either.
  NEntity* placed = Emitter({{"Rate", "0.1"}});
  NTickableManager::GetInstance()->Tick(1.0f, 4);
  EXPECT_EQ(Fired(), 0u);
  EXPECT_EQ(Streams(placed)->Streams[0].Timer, 0.0f);
}

// A definition applied twice appends its streams again.
TEST_F(BulletTest, StreamsAreAppendedAndMissingKeysReadAsZero) {
  NEntity* emitter = Emitter({{"Speed", "5"}});
  Streams(emitter)->ApplyDefinitionData(Node("Bullet", {}, {Node("Stream", {{"Rate", "2"}, {"Phase", "1"}})}),
                                        NUtilVector<NString>(), false);
  ASSERT_EQ(Streams(emitter)->Streams.count, 2u);
  const BulletStream& first = Streams(emitter)->Streams[0];
  EXPECT_EQ(first.Speed, 5);
  EXPECT_EQ(first.Rate, 0);
  EXPECT_EQ(first.Phase, 0);
  EXPECT_EQ(first.Angle, 0);
  EXPECT_EQ(first.Gravity, 0);
  EXPECT_EQ(first.Bounces, 0);
  EXPECT_EQ(Streams(emitter)->Streams[1].Timer, 1);
}

// A rate of 0 or less would never leave the catch-up loop, and a tiny rate
// or a huge step would flood the room: such streams are skipped, and no
// stream fires more than 16 shots a step, dropping the rest but keeping its
// phase.
TEST_F(BulletTest, BadRatesAndHugeStepsNeitherHangNorFlood) {
  const struct Case {
    const char* name;
    const char* rate;
    const char* phase;
    float dt;
    unsigned shots;
    float timer;
  } kCases[] = {
      {"a rate of zero", "0", "0", 0.1f, 0, 0},
      {"a negative rate", "-1", "0", 0.1f, 0, 0},
      {"not a number", "nan", "0", 0.1f, 0, 0},
      // 16,667 due in a 60th of a second.
      {"a tiny rate", "0.000001", "0", 1.0f / 60, 16, -1},
      // Shots due at 0.5, 1.5, ... 999.5: the next one at 1000.5.
      {"a huge step", "1", "0.5", 1000, 16, 0.5f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const unsigned before = Fired();
    NEntity* emitter = Emitter({{"Rate", c.rate}, {"Phase", c.phase}});
    GameStep(c.dt);
    EXPECT_EQ(Fired() - before, c.shots);
    const BulletStream& s = Streams(emitter)->Streams[0];
    if (c.shots == 0) {
      // Skipped: its clock does not run.
      EXPECT_EQ(s.Timer, std::stof(c.phase));
    } else if (c.timer > 0) {
      EXPECT_NEAR(s.Timer, c.timer, 1e-3);
    } else {
      EXPECT_GT(s.Timer, 0);
      EXPECT_LE(s.Timer, s.Rate);
    }
    Drop(emitter);
  }
}

// A bullet definition without a spatial or a data component gets both.
TEST_F(BulletTest, ABareBulletGetsAPlaceAndItsBounces) {
  // The stand-in is found first while the shipped data is out of the way
  // (the stream manager keeps folders with a closing slash).
  const std::string runtime = trov_test::RuntimeDir() + "/";
  NStreamMgr::GetInstance()->RemoveSourceFolder(runtime.c_str());
  NDefMgr::DestroyInstance();
  Define("Bullet", {Node("Name", {{"Name", "Bare"}})});
  NEntity* emitter = Emitter({{"Rate", "1"}, {"Speed", "2"}, {"Bounces", "4"}});
  GameStep(0.1f);
  NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
  ASSERT_EQ(Fired(), 1u);
  NEntity* bullet = Bullet(0);
  // The stand-in, not the shipped bullet with its collision.
  EXPECT_EQ(bullet->GetComponent<NCollisionComponent>(), nullptr);
  ASSERT_NE(bullet->GetComponent<NSpatialComponent>(), nullptr);
  EXPECT_EQ(SpatialOf(bullet)->Game_Curr.Position, NVec3(10, 20, 0));
  EXPECT_EQ(SpatialOf(bullet)->Game_Curr.Velocity, NVec3(2, 0, 0));
  GenericData bounces;
  ASSERT_TRUE(bullet->GetComponent<NDataComponent>()->GetValue(H("Bounces"), bounces));
  EXPECT_EQ(bounces.data.intValue, 4);
  (void)emitter;
}

}  // namespace

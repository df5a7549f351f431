// The engine's own queries, answered as texts through the logic core on a
// small world; the gameplay's spawners, AI and random streams are doubles.

#include "engine/logic/NDefaultQueryCallbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity/NEntity.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"
#include "engine/physics/NPhysicsComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/logic/LogicTestSupport.h"
#include "tests/engine/logic/SeamDoubles.h"
#include "tests/engine/physics/PlatformerSupport.h"

namespace {

using entity_test::Node;
using logic_test::Datum;
using logic_test::HandleOf;

// Every query name that reaches the game's callback, which answers true.
std::vector<std::string>& GameQueriesSeen() {
  static std::vector<std::string> names;
  return names;
}
// It handles whatever it is given, so a name in the list means the callbacks ahead of it declined
// that name. Names are stored in lower case, which lets one expected spelling match queries
// written in any case.
bool GameQuery(bool& answer, const NHashedString& name, const NUtilVector<NString>&, NHandle, NHandle) {
  GameQueriesSeen().push_back(logic_test::Lower(name));
  answer = true;
  return true;
}

class QueriesTest : public logic_test::LogicWorldTest {
 protected:
  static bool Ask(const char* text, NRTTIBase* self, NRTTIBase* other = nullptr) {
    return NLogicCore::Query(NString(text), HandleOf(self), HandleOf(other));
  }
};

}  // namespace

TEST_F(QueriesTest, EngineNamesNeverReachTheGameAndGameplayNamesWaitForTheirSeams) {
  GameQueriesSeen().clear();
  NLogicApplicator::AddQueryCallback(&GameQuery);
  NEntity* self = Make({});
  // Answered here, whatever the game would say.
  for (const char* text : {"grounded", "GROUNDED", "canmove", "data hp eq 1"}) {
    SCOPED_TRACE(text);
    // GameQuery would answer true, so false shows the query was taken before reaching it. Self has
    // neither physics nor data, and such a query still counts as handled.
    EXPECT_FALSE(Ask(text, self));
  }
  EXPECT_TRUE(GameQueriesSeen().empty());

  const char* kGameplay[] = {"canspawn", "facingplayer", "roll Self Loot 1"};
  for (const char* text : kGameplay) EXPECT_TRUE(Ask(text, self)) << text;
  EXPECT_EQ(GameQueriesSeen(), (std::vector<std::string>{"canspawn", "facingplayer", "roll"}));

  GameQueriesSeen().clear();
  // Until these exist the gameplay names fall through to GameQuery, as the answers above show.
  // While they live the same texts are answered through them, so they are made only for the second
  // half.
  logic_test::RecordingSpawn spawn;
  logic_test::RecordingAI ai;
  logic_test::ScriptedRNG rng;
  spawn.canSpawn = false;
  for (const char* text : kGameplay) EXPECT_FALSE(Ask(text, self)) << text;
  EXPECT_TRUE(GameQueriesSeen().empty());
}

TEST_F(QueriesTest, DataComparesTheWordsAfterItsName) {
  NEntity* self = Make({Node("Data", {}, {Datum("hp", "Int", "12"), Datum("grounded", "Bool", "true")})});
  struct Case {
    const char* text;
    bool answer;
  };
  // The query's own name is dropped and the next three words are compared: "data hp ge 10" becomes
  // 12 >= 10, and "and more" is ignored. With fewer than three words, or with "is" as the
  // operator, the answer is false.
  const Case kCases[] = {
      {"data hp ge 10", true},
      {"DATA hp lt 10", false},
      {"data hp eq 12 and more", true},
      // A variable may share its name with a query.
      {"data grounded eq True", true},
      {"data grounded ne True", false},
      {"data hp", false},
      {"data hp is 12", false},
      {"data", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Ask(c.text, self), c.answer);
  }
}

TEST_F(QueriesTest, PhysicsQueriesReadSelfsFlags) {
  NEntity* body = Make({physics_test::Physics({})});
  NEntity* bare = Make({});
  NPhysicsComponent* physics = body->GetComponent<NPhysicsComponent>();
  struct Step {
    const char* action;  // run first, when set
    bool grounded;       // the body's flag for the step
    const char* query;
    NEntity* self;
    bool answer;
  };
  // The steps run in order and lean on each other: suppression switched on in the third step lasts
  // until the fourth switches it off. The last step sets the body's flag but asks the bare entity,
  // so false shows that self's own component is what counts.
  const Step kSteps[] = {
      {nullptr, false, "canmove", body, true},
      {nullptr, false, "canmove", bare, false},
      {"suppressphysics true", false, "canmove", body, false},
      {"suppressphysics false", false, "CanMove", body, true},
      {nullptr, false, "grounded", body, false},
      {nullptr, true, "grounded", body, true},
      {nullptr, true, "grounded", bare, false},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.query);
    if (step.action) NLogicCore::Action(NString(step.action), body->GetHandle(), NHandle());
    physics->bGrounded = step.grounded;
    EXPECT_EQ(Ask(step.query, step.self), step.answer);
  }
  // A component stands for its entity.
  EXPECT_TRUE(Ask("grounded", physics));
}

TEST_F(QueriesTest, CanSpawnAsksSelfsSpawnerForItsCount) {
  logic_test::RecordingSpawn spawn;
  NEntity* self = Make({});
  struct Case {
    const char* text;
    const char* call;
  };
  // A missing count means 1, and a word that is not a number reaches the spawner as 0 instead of
  // being refused.
  const Case kCases[] = {
      {"canspawn", "canspawn 1"},
      {"canspawn 3", "canspawn 3"},
      {"canspawn many", "canspawn 0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    spawn.Clear();
    spawn.canSpawn = true;
    EXPECT_TRUE(Ask(c.text, self));
    spawn.canSpawn = false;
    EXPECT_FALSE(Ask(c.text, self));
    EXPECT_EQ(spawn.calls, (std::vector<std::string>{c.call, c.call}));
    EXPECT_EQ(spawn.targets[0], self);
  }
  spawn.Clear();
  EXPECT_FALSE(Ask("canspawn", nullptr));
  EXPECT_TRUE(spawn.calls.empty());
}

TEST_F(QueriesTest, FacingPlayerAsksSelfsAI) {
  logic_test::RecordingAI ai;
  NEntity* self = Make({});
  ai.facingPlayer = true;
  EXPECT_TRUE(Ask("facingplayer", self));
  ai.facingPlayer = false;
  EXPECT_FALSE(Ask("FacingPlayer", self));
  EXPECT_EQ(ai.targets, (std::vector<NRTTIBase*>{self, self}));
}

TEST_F(QueriesTest, RollSucceedsForTheShareOfDrawsBelowTheChance) {
  logic_test::ScriptedRNG rng;
  NEntity* self = Make({});
  NEntity* bare = Make({});
  // Draws spread evenly over [0, 1): exactly the share below the chance
  // succeeds, and every roll takes one draw.
  constexpr int kDraws = 400;
  // This reference is used again after the loop has called rng.Clear() several times, so it relies
  // on Clear leaving self's stream in place.
  std::vector<float>& draws = rng.streams[self];
  // Each draw is the middle of its 1/400 slot, from 0.00125 to 0.99875, so none equals a tested
  // chance. For 0.25, draw 99 is 0.24875 and succeeds while draw 100 is 0.25125 and fails, which
  // makes 100 successes.
  for (int i = 0; i < kDraws; ++i) draws.push_back((float(i) + 0.5f) / float(kDraws));
  struct Case {
    const char* text;
    int successes;
  };
  // clang-format off
  const Case kCases[] = {
      {"roll Self Loot 0.25", 100},
      {"roll Self Loot 0.5", 200},
      {"ROLL self loot 0.9", 360},
      {"roll Self Loot 0", 0},
      {"roll Self Loot 1", kDraws},
      {"roll Self Loot lots", 0},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    rng.Clear();
    rng.next = 0;
    int successes = 0;
    for (int i = 0; i < kDraws; ++i) successes += Ask(c.text, self);
    EXPECT_EQ(successes, c.successes);
    // A chance of 0 or an unreadable one still uses up a draw, so the count is the same in each
    // case. ASSERT stops the test before front() could read an empty list.
    ASSERT_EQ(rng.calls.size(), size_t(kDraws));
    EXPECT_EQ(rng.calls.front(), "draw loot");
  }

  // The comparison is strict: a draw equal to the chance fails.
  draws.assign(1, 0.25f);
  EXPECT_FALSE(Ask("roll Self Loot 0.25", self));

  // Any other word count, or an entity without streams, draws nothing.
  rng.Clear();
  for (const char* text : {"roll Self Loot 0.25 extra", "roll Self Loot", "roll", "roll Nobody Loot 1"})
    EXPECT_FALSE(Ask(text, self)) << text;
  // With a chance of 1 any draw in [0, 1) would succeed, so false means that no draw was made.
  EXPECT_FALSE(Ask("roll Self Loot 1", bare));
  EXPECT_TRUE(rng.calls.empty());
}

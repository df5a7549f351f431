// The scripted player through the whole default campaign, from its entry
// through every room, edge, ladder, door and item the route names, in the
// built program at the fixed step; run twice, the second time in a process
// started afresh whose heap lies out otherwise, it ends in the same place
// with the same random state and writes the same saves at the same
// checkpoints. A route that cannot go on names the step, the player's
// position and the room.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/campaign/RoutePlayer.h"
#include "tests/game/campaign/RouteScript.h"
#include "tests/game/world/CampaignRooms.h"
#include "tests/support/SaveImageText.h"
#include "tests/support/TestPaths.h"

namespace {

std::string ReadRoute(const char* name) {
  std::ifstream file(trov_test::SourcePath(ROUTE_DIR) + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<route::Script> RouteLegs() {
  std::vector<route::Script> legs;
  std::string error;
  if (!route::Parse(ReadRoute("route.txt"), "route.txt", route::kStepSeconds, legs, error))
    ADD_FAILURE() << error;
  return legs;
}

// Every byte of a checkpoint's save is compared but the save time in the
// header, the wall clock's, which the comparison always leaves out. No key
// needs masking: the play time, the one time the saves keep, counts the
// frames' fixed step in both runs.
const std::set<trov_test::SaveKey> kUnmasked;

void ExpectSameSaves(const std::vector<route::CheckpointSave>& first,
                     const std::vector<route::CheckpointSave>& second) {
  ASSERT_EQ(second.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE("checkpoint " + std::to_string(i) + ", " + first[i].kind + " at step " +
                 std::to_string(first[i].step));
    EXPECT_EQ(second[i].kind, first[i].kind);
    EXPECT_EQ(second[i].step, first[i].step);
    std::vector<std::string> a, b;
    std::string why;
    ASSERT_TRUE(trov_test::SaveImageLines(first[i].bytes, kUnmasked, a, why)) << why;
    ASSERT_TRUE(trov_test::SaveImageLines(second[i].bytes, kUnmasked, b, why)) << why;
    ASSERT_TRUE(a == b) << trov_test::SaveLinesDiffer(a, b);
  }
}

// Each leg of the route, run twice from the campaign's entry.
class RouteLeg : public ::testing::TestWithParam<route::Script> {};

TEST_P(RouteLeg, RunsToItsEndAndASecondRunEndsInTheSameState) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  const route::Script& leg = GetParam();
  const route::Outcome first = route::Play(leg, "route.txt");
  ASSERT_TRUE(first.finished) << first.failure;
  EXPECT_NE(first.state.find("session seed "), std::string::npos) << first.state;
  EXPECT_EQ(first.state.find("session seed 0\n"), std::string::npos) << "no seed was chosen\n" << first.state;

  const route::Outcome second = route::PlayAfresh(leg, "route.txt");
  ASSERT_TRUE(second.finished) << second.failure;
  EXPECT_EQ(second.gameSteps, first.gameSteps);
  EXPECT_EQ(second.state, first.state);
  EXPECT_EQ(second.rooms, first.rooms);
  ExpectSameSaves(first.saves, second.saves);

  // The whole campaign in one run: every room of every map, and a save at
  // every arrival and flag.
  if (leg.name == "campaign") {
    EXPECT_GT(first.saves.size(), 10u);
    std::set<std::string> all;
    for (const campaign_rooms::Room& room : campaign_rooms::kRooms)
      all.insert(std::string(room.map) + " " + std::to_string(room.x) + " " + std::to_string(room.y));
    EXPECT_EQ(std::set<std::string>(first.rooms.begin(), first.rooms.end()), all);
  }
}

// The entry of a program PlayAfresh executes: the leg its environment
// names, played here. Skipped in every other run.
TEST(CampaignRouteAfresh, PlaysTheLegItIsGiven) {
  std::string name, source;
  if (!route::AfreshLeg(name, source)) GTEST_SKIP() << "run only by route::PlayAfresh";
  std::vector<route::Script> legs;
  std::string error;
  ASSERT_TRUE(route::Parse(ReadRoute(source.c_str()), source.c_str(), route::kStepSeconds, legs, error)) << error;
  for (const route::Script& leg : legs)
    if (leg.name == name) {
      ASSERT_TRUE(route::PlayHere(leg, source.c_str()));
      return;
    }
  FAIL() << source << " has no leg \"" << name << "\"";
}

TEST(CampaignRoute, HasALegThroughTheWholeCampaign) {
  bool found = false;
  for (const route::Script& leg : RouteLegs()) found = found || leg.name == "campaign";
  EXPECT_TRUE(found) << "route.txt has no leg \"campaign\"";
}

INSTANTIATE_TEST_SUITE_P(CampaignRoute, RouteLeg, ::testing::ValuesIn(RouteLegs()),
                         [](const ::testing::TestParamInfo<route::Script>& info) { return info.param.name; });

TEST(CampaignRoute, ARouteThatCannotGoOnSaysWhereItStopped) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  struct Case {
    const char* text;
    std::vector<std::string> said;
  };
  const Case kCases[] = {
      // Twenty steps from the sample caves' start marker go nowhere near
      // the room's left wall, let alone past it.
      {"start \"ZT_Vorlik Sidra.xdd\" Sample 0 0\nwait until grounded within 120\n"
       "hold MoveLeft until x < -100 within 20\n",
       {"stuck:3: hold MoveLeft until x < -100 within 20: not reached within 20 steps (\"x < -100\" does not hold)",
        "; player at (", " in Sample room (0, 0), health 6, grounded", ", game step "}},
      {"expect room 0 0\nexpect map Annex\n",
       {"stuck:2: expect map Annex: \"map Annex\" does not hold", "in Overworld room (0, 0)"}},
      {"press Left\n", {"stuck:1: no game control \"Left\""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::vector<route::Script> legs;
    std::string error;
    ASSERT_TRUE(route::Parse(c.text, "stuck", route::kStepSeconds, legs, error)) << error;
    const route::Outcome outcome = route::Play(legs[0], "stuck");
    EXPECT_FALSE(outcome.finished);
    for (const std::string& part : c.said) EXPECT_NE(outcome.failure.find(part), std::string::npos) << outcome.failure;
  }
}

}  // namespace

namespace {

// The end state holds the random state: the same leg on another day's
// calendar ends in the same place with another session seed and another
// world-loot stream.
TEST(CampaignRoute, TheEndStateTellsAnotherSessionSeedApart) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  std::vector<route::Script> legs;
  std::string error;
  ASSERT_TRUE(route::Parse("expect map Overworld\nhold MoveWest until map Sample within 300\n", "day",
                           route::kStepSeconds, legs, error))
      << error;
  const route::Outcome today = route::Play(legs[0], "day");
  const route::Outcome tomorrow = route::Play(legs[0], "day", route::kCalendarSeconds + 86400);
  ASSERT_TRUE(today.finished) << today.failure;
  ASSERT_TRUE(tomorrow.finished) << tomorrow.failure;
  EXPECT_NE(today.state.find("session seed 1767225600\n"), std::string::npos) << today.state;
  EXPECT_NE(tomorrow.state.find("session seed 1767312000\n"), std::string::npos) << tomorrow.state;
  auto line = [](const std::string& state, const char* start) {
    const size_t at = state.find(start);
    return at == std::string::npos ? std::string() : state.substr(at, state.find('\n', at) - at);
  };
  EXPECT_EQ(line(today.state, "position "), line(tomorrow.state, "position "));
  EXPECT_NE(line(today.state, "stream 80000005 WorldLoot"), "");
  EXPECT_NE(line(today.state, "stream 80000005 WorldLoot"), line(tomorrow.state, "stream 80000005 WorldLoot"));
}

}  // namespace

#include "tests/e2e/FloorRuns.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Spans = std::vector<std::pair<size_t, size_t>>;

// The grotto hall's floor as the screen shows it: the hermit at the west
// door, the flag's pennant and pole, the Skulker with its skull, a spike's
// tip; then the runs of white a case adds, [from, to) each.
std::string Hall(const Spans& white, size_t skulkerFrom = 80) {
  std::string floor(256, '.');
  floor.replace(2, 13, std::string(13, 'G'));
  floor.replace(32, 13, "BBBBWWWWBBBBB");
  floor.replace(skulkerFrom, 12, "MMWWWWWWWMMM");
  floor[183] = 'W';
  for (const auto& [from, to] : white)
    for (size_t x = from; x < to; ++x) floor[x] = 'W';
  return floor;
}

// The caves' first room's floor: the flags by the sill and by the ladder,
// the Skulker, a glint on the blocks and the spikes' tips; then the runs of
// white a case adds.
std::string CavesRoom(const Spans& white) {
  std::string floor(256, '.');
  floor.replace(20, 4, "WWWW");
  floor.replace(44, 4, "WWWW");
  floor.replace(96, 12, "MMWWWWWWWMMM");
  floor.replace(136, 32, std::string(32, 'B'));
  floor.replace(150, 5, "WWWWW");
  for (size_t x : {218, 226, 234}) floor[x] = 'W';
  for (const auto& [from, to] : white)
    for (size_t x = from; x < to; ++x) floor[x] = 'W';
  return floor;
}

// The grotto hall's floor and the caves': the flags are passed over, a
// player beside or over one is found where he stands, and the blocks' glint
// in the caves is no player.
TEST(FloorRuns, FindThePlayerWhereverHeStandsAndOnlyWhenHeShowsOnce) {
  struct Case {
    const char* name;
    bool caves;
    Spans white;
    bool found;
    double x;
  };
  const Case kCases[] = {
      {"hall: alone on the floor", false, {{100, 108}}, true, 104},
      {"hall: by the hermit", false, {{10, 18}}, true, 14},
      {"hall: over the flag", false, {{34, 42}}, true, 38},
      {"hall: beside the flag to its west", false, {{28, 36}}, true, 32},
      {"hall: beside the flag to its east", false, {{40, 49}}, true, 44.5},
      {"hall: hidden by a hit's blink", false, {}, false, 0},
      {"hall: with a second run of white", false, {{100, 108}, {130, 138}}, false, 0},
      {"caves: on the way to the coin", true, {{66, 74}}, true, 70},
      {"caves: against the sill beside the flag", true, {{12, 24}}, true, 16},
      {"caves: over the flag by the ladder", true, {{42, 50}}, true, 46},
      {"caves: beside the flag by the ladder to its east", true, {{44, 56}}, true, 52},
      {"caves: hidden by a hit's blink", true, {}, false, 0},
      {"caves: with a second run of white", true, {{66, 74}, {116, 124}}, false, 0},
  };
  for (const Case& c : kCases) {
    const std::string floor = c.caves ? CavesRoom(c.white) : Hall(c.white);
    double x = -1;
    const bool found = c.caves ? e2e::CavesPlayerAt(floor, x) : e2e::HallPlayerAt(floor, x);
    EXPECT_EQ(found, c.found) << c.name << "\n" << floor;
    if (c.found) {
      EXPECT_NEAR(x, c.x, 1.0) << c.name;
    }
  }
}

TEST(HallFloor, TakesTheSkulkersSkullForNoPlayer) {
  double skulker = -1, player = -1;
  const std::string floor = Hall({}, 120);
  EXPECT_TRUE(e2e::SkulkerAt(floor, skulker));
  EXPECT_DOUBLE_EQ(skulker, 126);
  EXPECT_FALSE(e2e::HallPlayerAt(floor, player));
}

}  // namespace

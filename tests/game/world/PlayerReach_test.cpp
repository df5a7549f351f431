// The walk of the player's reach on small rooms drawn as text, with the
// shipped hero's body: a pit or a tank the hero's jump clears lets it out,
// one deeper does not, and steps, a ladder or a ledge within a jump give a
// way out again. Depths are counted from the jump the hero's constants give.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/game/world/CampaignContentSupport.h"
#include "tests/game/world/PlayerReach.h"
#include "tests/game/world/TileCollisionSupport.h"

namespace {

using content_test::ContentTest;
using player_reach::Area;
using player_reach::Body;
using player_reach::Box;
using player_reach::Reach;

constexpr int kFloorRow = 8;  // the floor's top row
constexpr int kPitLeft = 12, kPitRight = 20;

class PlayerReach : public ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    game.SelectCampaign(game.CampaignFile);
    hero = Build(game.CharacterFile.text);
    ASSERT_NE(hero, nullptr);
    std::string why;
    ASSERT_TRUE(player_reach::ReadBody(hero, body, why)) << why;
    const float h = body.dry.jumpUp * body.dry.jumpUp / (2.0f * body.dry.gravity);
    // The deepest pit the jump clears with a cell to spare, and the
    // shallowest it does not.
    clears = int(std::floor(h / 8.0f)) - 1;
    fails = int(std::ceil(h / 8.0f)) + 1;
  }

  // A hall walled in, its floor at kFloorRow with a pit of the given depth
  // in rows; inside the pit every cell is fill, and extra rows are drawn
  // over it from the pit's top-left cell.
  static void DrawHall(tile_test::TileRooms& tiles, int depth, char fill,
                       const std::vector<std::string>& extra = {}) {
    std::vector<std::string> rows(26, std::string(32, '.'));
    for (std::string& row : rows) row[0] = row[31] = '#';
    for (int y = kFloorRow; y < 26; ++y)
      for (int x = 0; x < 32; ++x) rows[size_t(y)][size_t(x)] = '#';
    for (int y = kFloorRow; y < kFloorRow + depth; ++y)
      for (int x = kPitLeft; x < kPitRight; ++x) rows[size_t(y)][size_t(x)] = fill;
    for (size_t j = 0; j < extra.size(); ++j)
      for (size_t i = 0; i < extra[j].size(); ++i)
        if (extra[j][i] != ' ') rows[size_t(kFloorRow) + j][size_t(kPitLeft) + i] = extra[j][i];
    tiles.Draw(0, 0, rows);
  }

  // The places the hero, standing on the pit's floor, reaches without a way
  // on to the doorway at the hall's west end; empty when there are none.
  std::string KeptIn(tile_test::TileRooms& tiles, int depth) {
    Area area;
    area.world = &tiles.world;
    area.doors.push_back(Box{8.0f, 8.0f * kFloorRow - 24.0f, 24.0f, 8.0f * kFloorRow});
    Reach reach(body, area);
    const float pitFloor = 8.0f * float(kFloorRow + depth);
    reach.Enter(8.0f * float(kPitLeft + kPitRight) / 2.0f, pitFloor - body.halfHeight - 1.0f);
    reach.Explore();
    EXPECT_GT(reach.Places(), 0u);
    std::string kept;
    for (const std::string& place : reach.KeptIn()) kept += place + "; ";
    return kept;
  }

  NEntity* hero = nullptr;
  Body body;
  int clears = 0, fails = 0;
};

TEST_F(PlayerReach, AWayOutIsFoundExactlyWhereTheHerosJumpSwimAndLaddersGiveOne) {
  ASSERT_GE(clears, 1);
  struct Case {
    const char* what;
    bool deep;  // the pit is deeper than a jump
    char fill;
    std::vector<std::string> extra;
    bool out;
  };
  // Steps two cells wide at the pit's west wall, rising half the depth.
  const auto steps = [this](char fill) {
    std::vector<std::string> rows(size_t(fails), std::string(size_t(kPitRight - kPitLeft), fill));
    for (size_t y = size_t(fails) / 2; y < rows.size(); ++y) rows[y][0] = rows[y][1] = '#';
    return rows;
  };
  const std::vector<std::string> ladder(size_t(fails), "HH");
  std::vector<std::string> ledge(size_t(fails), "");
  ledge[size_t(fails) - size_t(clears)] = "========";
  const Case kCases[] = {
      {"a pit the jump clears", false, '.', {}, true},
      {"a pit deeper than the jump", true, '.', {}, false},
      {"a tank of water the jump clears", false, '~', {}, true},
      {"a tank of water deeper than the jump", true, '~', {}, false},
      {"the deep tank with steps up its side", true, '~', steps('~'), true},
      {"the deep pit with a ladder up its side", true, '.', ladder, true},
      {"the deep pit with a ledge within a jump of its floor", true, '.', ledge, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    tile_test::TileRooms tiles;
    const int depth = c.deep ? fails : clears;
    DrawHall(tiles, depth, c.fill, c.extra);
    const std::string kept = KeptIn(tiles, depth);
    EXPECT_EQ(kept.empty(), c.out) << kept;
  }
}

TEST_F(PlayerReach, ADeathIsNoWayOut) {
  // A pit the jump clears, the floor around it spiked further than a jump
  // carries, all but the doorway's end.
  tile_test::TileRooms tiles;
  DrawHall(tiles, clears, '.');
  std::string spikes(32, '.');
  spikes[0] = spikes[31] = '#';
  for (int x = 4; x < 31; ++x)
    if (x < kPitLeft || x >= kPitRight) spikes[size_t(x)] = 'D';
  tiles.Draw(0, kFloorRow - 1, {spikes});
  EXPECT_NE(KeptIn(tiles, clears), "");
}

}  // namespace

// The places the shipped campaign brings a player back to after a death or
// a game over, and where a player arrives in a map: the flags with their
// partners and the arrival pairs at every way in (each holds a checkpoint).
// None of them may lie where an enemy of its area can be, as worked out from
// the enemies' definitions, the game's movers and the rooms' tiles, read
// through the game's own map loading:
// - a walker paces its floor between the cells that stop it (walls and hint
//   lines; soft and crumbling blocks may be broken, so they do not), raised
//   by its jump when its behaviours jump;
// - a crawler creeps round the block it clings to, its centre within its
//   own half size of the block;
// - a flyer hunts the player across the whole area at its own height,
//   bobbing on the flyers' shared wave, which can shift its height by twice
//   the wave's reach;
// - a shooter's shots fly straight from it until they meet a wall;
// - every enemy's own body where it stands;
// - a spawner's drifters come in from outside the room at a height near the
//   player's, so they reach every place; they must take at least
//   kDrifterGrace to get there from their first spawn.
// A checkpoint is taken where the player stood when it was reached, and the
// enemies come back from it where they stood then: a place inside a beat
// is a respawn next to an enemy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/actors/FlyingComponent.h"
#include "game/world/VorlikRoomSize.h"
#include "game/world/VorlikTileType.h"
#include "tests/game/world/CampaignContentSupport.h"
#include "tests/game/world/WalkerBeats.h"

namespace respawn_spots {

using content_test::ContentTest;
using content_test::H;
using content_test::Str;
using walker_beats::AreaCells;
using walker_beats::Box;
using walker_beats::Describe;
using walker_beats::WalkerBeat;

// A spawned drifter needs at least this long from the room's start to
// reach a place, so a player put back there can see it come.
constexpr float kDrifterGrace = 2.0f;

std::string Text(const NString& text) { return text.text ? text.text : ""; }

const NDefFileNode& Child(const NDefFileNode& node, const char* name) { return node.GetChildByName(H(name)); }

float Key(const NDefFileNode& node, const char* key, float otherwise = 0.0f) {
  return node.Null || !node.Keys.exists(H(key)) ? otherwise : node.GetKeyValue(H(key)).GetFloat();
}

// The half size of a definition's default collision box; 0, 0 without one.
NVec2 HalfSize(const NDefFileNode& root) {
  const NDefFileNode& collision = Child(root, "Collision");
  for (NDefFileNodeIterator it = collision.IterBegin(H("Primitive")); it(); it.Advance()) {
    const NDefFileNode& vector = Child(Child(it.Get(), "Extents"), "Vector");
    return NVec2(Key(vector, "X"), Key(vector, "Y"));
  }
  return NVec2(0, 0);
}

// Where an instance is placed: its own position, written after the one of
// the definition it includes, is the one the game applies last.
NVec2 Position(const NDefFileNode& root) {
  NVec2 at(0, 0);
  for (NDefFileNodeIterator it = root.IterBegin(H("Spatial")); it(); it.Advance()) {
    const NDefFileNode& vector = Child(Child(it.Get(), "Position"), "Vector");
    if (!vector.Null) at = NVec2(Key(vector, "X"), Key(vector, "Y"));
  }
  return at;
}

// Every "Text" of a node named name anywhere below node.
void CollectTexts(const NDefFileNode& node, const char* name, std::vector<std::string>& out) {
  if (node.Name == H(name) && node.Keys.exists(H("Text"))) out.push_back(Text(node.GetKeyValue(H("Text"))));
  for (const NDefFileNode& child : node.Children) CollectTexts(child, name, out);
}

// The greatest n of the expressions "<what> lt n" in a definition; 0 for none.
float ProximityReach(const NDefFileNode& root, const std::string& what) {
  std::vector<std::string> expressions;
  CollectTexts(root, "Expression", expressions);
  float reach = 0;
  for (const std::string& e : expressions) {
    const std::vector<std::string> w = content_test::Words(e);
    if (w.size() == 3 && w[0] == what && w[1] == "lt") reach = std::max(reach, float(std::atof(w[2].c_str())));
  }
  return reach;
}

bool IsEnemy(const NDefFileNode& root) { return Text(Child(root, "Allegiance").GetKeyValue(H("Name"))) == "Enemy"; }

class CampaignRespawnSpots : public ContentTest {
 protected:
  struct Spot {
    std::string what;
    Box zone;  // every box the player's body can have there
  };
  struct Reach {
    std::string what;
    Box box;
  };
  struct Drifter {
    std::string what;
    float firstSpawn, speed;
    NVec2 half;
  };

  const NDefFileNode& InstanceRoot(unsigned guid) {
    char file[64];
    std::snprintf(file, sizeof file, "%sEntInst_%08x.ndd", Text(game.CampaignPrefix).c_str(), guid);
    return NDefMgr::GetInstance()->GetDefMapRef(H(file));
  }

  // The player's places at a checkpoint: any box of its body touching the
  // pole, or within the arrival's reach of it; never below the floor under
  // it nor above the ceiling over it.
  Spot SpotOf(const AreaCells& cells, const std::string& what, const NDefFileNode& root, NVec2 at) const {
    const NVec2 pole = HalfSize(root);
    const float x = std::max(pole.x, ProximityReach(root, "playerxprox"));
    const float y = std::max(pole.y, ProximityReach(root, "playeryprox"));
    // The centre within that much more than its own half size, the body a
    // half size beyond the centre.
    Box zone = Box{at.x, at.y, at.x, at.y}.Grown(x + 2 * player.x, y + 2 * player.y);
    const int row = AreaCells::Cell(at.y);
    float floor = -1e9f, ceiling = 1e9f;
    for (int c = AreaCells::Cell(zone.left); c <= AreaCells::Cell(zone.right - 0.01f); ++c) {
      int below = row, above = row;
      while (below < cells.Rows() && !IsWallType(cells.Type(c, below))) ++below;
      while (above >= 0 && !IsWallType(cells.Type(c, above))) --above;
      // The lowest floor and the highest ceiling any of its columns has.
      floor = std::max(floor, float(below * kCellPixels));
      ceiling = std::min(ceiling, float((above + 1) * kCellPixels));
    }
    zone.bottom = std::min(zone.bottom, floor);
    zone.top = std::max(zone.top, ceiling);
    return Spot{what, zone};
  }

  // The block a crawler clings to: the wall cells joined to those within
  // half a cell of its box (it is placed beside its block and takes hold).
  bool CrawlerBlock(const AreaCells& cells, NVec2 at, NVec2 half, Box& block) const {
    std::vector<std::pair<int, int>> open;
    std::map<std::pair<int, int>, bool> seen;
    const float near = kCellPixels / 2.0f;
    for (int c = AreaCells::Cell(at.x - half.x - near); c <= AreaCells::Cell(at.x + half.x + near); ++c)
      for (int r = AreaCells::Cell(at.y - half.y - near); r <= AreaCells::Cell(at.y + half.y + near); ++r)
        if (IsWallType(cells.Type(c, r)) && !seen[{c, r}]) {
          seen[{c, r}] = true;
          open.push_back({c, r});
        }
    if (open.empty()) return false;
    int left = open[0].first, right = left, top = open[0].second, bottom = top;
    while (!open.empty()) {
      const auto [c, r] = open.back();
      open.pop_back();
      left = std::min(left, c), right = std::max(right, c), top = std::min(top, r), bottom = std::max(bottom, r);
      for (const auto& [dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nc = c + dc, nr = r + dr;
        if (nc < 0 || nr < 0 || nc >= cells.Columns() || nr >= cells.Rows() || seen[{nc, nr}]) continue;
        if (!IsWallType(cells.Type(nc, nr))) continue;
        seen[{nc, nr}] = true;
        open.push_back({nc, nr});
      }
    }
    block = Box{float(left * kCellPixels), float(top * kCellPixels), float((right + 1) * kCellPixels),
                float((bottom + 1) * kCellPixels)};
    return true;
  }

  // A straight shot's path from the shooter until its box meets a wall.
  Box ShotPath(const AreaCells& cells, NVec2 from, float angle, NVec2 half) const {
    const float radians = angle * 3.14159265f / 180.0f;
    const NVec2 step(std::cos(radians), -std::sin(radians));
    NVec2 at = from;
    Box path{from.x, from.y, from.x, from.y};
    const float width = float(cells.Columns() * kCellPixels), height = float(cells.Rows() * kCellPixels);
    for (int i = 0; i < 4096; ++i) {
      const NVec2 next(at.x + step.x, at.y + step.y);
      const Box body = Box{next.x, next.y, next.x, next.y}.Grown(half.x, half.y);
      bool wall = false;
      for (int c = AreaCells::Cell(body.left); c <= AreaCells::Cell(body.right - 0.01f); ++c)
        for (int r = AreaCells::Cell(body.top); r <= AreaCells::Cell(body.bottom - 0.01f); ++r)
          wall = wall || IsWallType(cells.Type(c, r));
      if (wall || next.x < -half.x || next.y < -half.y || next.x > width + half.x || next.y > height + half.y) break;
      at = next;
      path = Box{std::min(path.left, at.x), std::min(path.top, at.y), std::max(path.right, at.x),
                 std::max(path.bottom, at.y)};
    }
    return path.Grown(half.x, half.y);
  }

  // The reaches of one enemy instance, added to out; what cannot be worked
  // out goes to problems.
  void ReachesOf(const AreaCells& cells, const std::string& what, const NDefFileNode& root, NVec2 at,
                 std::vector<Reach>& out, std::vector<Drifter>& drifters) {
    const NVec2 half = HalfSize(root);
    const float areaWidth = float(cells.Columns() * kCellPixels);
    if (IsEnemy(root)) out.push_back(Reach{what + " where it stands", Box{at.x, at.y, at.x, at.y}.Grown(half.x, half.y)});

    std::vector<std::string> actions;
    CollectTexts(Child(root, "AI"), "Action", actions);
    bool walks = false, leaps = false;
    for (const std::string& action : actions) {
      const std::vector<std::string> w = content_test::Words(action);
      if (w.size() < 3 || w[0] != "ai") continue;
      if (w[2] == "walk") walks = true;
      else if (w[2] == "jump") walks = leaps = true;
      else if (w[2] != "turn" && w[2] != "stop" && w[2] != "wait" && w[2] != "choosebehavior" &&
               w[2] != "runbehavior")
        problems.push_back(what + ": no reach worked out for its action \"" + action + "\"");
    }
    if (walks) {
      const NDefFileNode& walk = Child(Child(root, "Physics"), "Constants");
      if (Key(walk, "FootSpeed") <= 0) problems.push_back(what + ": its behaviours walk, but it has no foot speed");
      Box beat;
      std::string why;
      if (WalkerBeat(cells, at, half, leaps, Key(Child(walk, "Jump"), "Height"), beat, why))
        out.push_back(Reach{what + " pacing its floor", beat});
      else
        problems.push_back(what + ": " + why);
    }
    if (!Child(root, "Crawl").Null) {
      Box block;
      if (CrawlerBlock(cells, at, half, block))
        out.push_back(Reach{what + " creeping round its block", block.Grown(2 * half.x, 2 * half.y)});
      else
        problems.push_back(what + ": clings to no block");
    }
    if (!Child(root, "Flying").Null) {
      const float wave = 2 * FlyingComponent::kBobSpeed / FlyingComponent::kBobRate;
      out.push_back(Reach{what + " hunting at its height",
                          Box{-1e6f, at.y - wave - half.y, areaWidth + 1e6f, at.y + wave + half.y}});
    }
    const NDefFileNode& shooter = Child(root, "Bullet");
    if (!shooter.Null) {
      const NVec2 shot = HalfSize(NDefMgr::GetInstance()->GetDefMapRef(H("Bullet.ndd")));
      for (NDefFileNodeIterator it = shooter.IterBegin(H("Stream")); it(); it.Advance()) {
        const NDefFileNode& stream = it.Get();
        if (Key(stream, "Gravity") != 0 || Key(stream, "Bounces") != 0) {
          problems.push_back(what + ": no reach worked out for a falling or bouncing shot");
          continue;
        }
        out.push_back(Reach{what + "'s shots", ShotPath(cells, at, Key(stream, "Angle"), shot)});
      }
    }
    const NDefFileNode& spawner = Child(root, "Spawn");
    if (!spawner.Null) {
      const std::string file = Text(spawner.GetKeyValue(H("Template"))) + ".ndd";
      const NDefFileNode& spawned = NDefMgr::GetInstance()->GetDefMapRef(H(file.c_str()));
      const NDefFileNode& wave = Child(spawned, "SineWave");
      if (spawned.Null || (IsEnemy(spawned) && wave.Null))
        problems.push_back(what + ": no reach worked out for what it spawns, " + file);
      else if (IsEnemy(spawned))
        drifters.push_back(Drifter{what + "'s " + file, Key(spawner, "FirstSpawn"), std::fabs(Key(wave, "XSpeed")),
                                   HalfSize(spawned)});
    }
  }

  // The soonest a drifter's body meets the zone: it enters a margin outside
  // the room's side away from a player standing near the other one, or
  // either side otherwise.
  static float DrifterArrival(const Drifter& d, const Box& zone, float roomLeft, float roomRight) {
    const float x = (zone.left + zone.right) / 2;
    const bool fromRight = x < roomLeft + SineWaveComponent::kPlayerMargin;
    const bool fromLeft = x > roomRight - SineWaveComponent::kPlayerMargin;
    float soonest = 1e9f;
    if (!fromLeft) soonest = std::min(soonest, (roomRight + SineWaveComponent::kEntryMargin - d.half.x - zone.right));
    if (!fromRight) soonest = std::min(soonest, (zone.left - (roomLeft - SineWaveComponent::kEntryMargin + d.half.x)));
    return d.firstSpawn + std::max(0.0f, soonest) / std::max(d.speed, 0.001f);
  }

  // Every area of every map of the campaign, with its spots and the
  // enemies' reaches.
  void CheckCampaign() {
    const NDefFileNode& hero = NDefMgr::GetInstance()->GetDefMapRef(H(game.CharacterFile.text));
    player = HalfSize(hero);
    ASSERT_GT(player.x, 0) << "the side-view player has no body";
    game.SelectCampaign(game.CampaignFile);
    std::vector<std::string> maps;
    for (const NDefFileNode& map : game.CampaignMaps) maps.push_back(Text(map.GetKeyValue(H("Name"))));
    ASSERT_FALSE(maps.empty());
    for (const std::string& map : maps) {
      location->NextLoc.Campaign = H(game.CampaignFile.text);
      location->NextLoc.Map = H(map.c_str());
      location->NextLoc.Room = POINT(0x7FFF, 0x7FFF);
      location->CommitPending(NString("RespawnSpots"), LoadFlags(256));
      VorlikWorld& world = game.World;
      std::map<std::vector<int>, std::vector<POINT>> areas;
      for (auto& column : world.Rooms)
        for (auto& cell : column.value) {
          RECT area{column.key, cell.key, column.key + 1, cell.key + 1};
          for (const ScrollRegion& region : world.ScrollRegions)
            if (region.Rect.left <= column.key && column.key < region.Rect.right && region.Rect.top <= cell.key &&
                cell.key < region.Rect.bottom)
              area = region.Rect;
          areas[{int(area.left), int(area.top), int(area.right), int(area.bottom)}].push_back(
              POINT(column.key, cell.key));
        }
      for (const auto& [rect, rooms] : areas) {
        const RECT area{rect[0], rect[1], rect[2], rect[3]};
        world.ActiveRegion = area;
        CheckArea(map, AreaCells{&world, area}, rooms);
      }
      world.ActiveRegion = RECT{0, 0, 1, 1};
    }
  }

  void CheckArea(const std::string& map, const AreaCells& cells, const std::vector<POINT>& rooms) {
    std::vector<Spot> spots;
    std::vector<Reach> reaches;
    std::vector<std::pair<Box, std::vector<Drifter>>> drifterRooms;
    for (const POINT& at : rooms) {
      const VorlikRoom* room = cells.world->FindRoom(at.x, at.y);
      if (!room) continue;
      const NVec2 offset(float((at.x - cells.rooms.left) * kRoomPixelsX), float((at.y - cells.rooms.top) * kRoomPixelsY));
      const std::string where = map + " (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ") ";
      std::vector<Drifter> roomDrifters;
      for (const EntityInstance& instance : room->EntityInstances) {
        const NDefFileNode& root = InstanceRoot(instance.GUID);
        if (root.Children.size() == 0) {
          problems.push_back(where + "has no definition for instance " + std::to_string(instance.GUID));
          continue;
        }
        char guid[16];
        std::snprintf(guid, sizeof guid, "0x%x", instance.GUID);
        const std::string what = where + Text(Child(root, "Name").GetKeyValue(H("Name"))) + " " + guid;
        const NVec2 position = Position(root);
        const NVec2 placed(position.x + offset.x, position.y + offset.y);
        if (!Child(root, "Checkpoint").Null) spots.push_back(SpotOf(cells, what, root, placed));
        ReachesOf(cells, what, root, placed, reaches, roomDrifters);
      }
      if (!roomDrifters.empty())
        drifterRooms.push_back({Box{offset.x, offset.y, offset.x + kRoomPixelsX, offset.y + kRoomPixelsY},
                                roomDrifters});
    }
    checkedSpots += int(spots.size());
    for (const Spot& spot : spots) {
      for (const Reach& reach : reaches)
        if (reach.box.Meets(spot.zone))
          problems.push_back(spot.what + " (the player at " + Describe(spot.zone) + ") lies in reach of " +
                             reach.what + " (" + Describe(reach.box) + ")");
      for (const auto& [room, list] : drifterRooms)
        for (const Drifter& d : list) {
          const float arrival = DrifterArrival(d, spot.zone, room.left, room.right);
          if (arrival < kDrifterGrace)
            problems.push_back(spot.what + " is reached by " + d.what + " " + std::to_string(arrival) +
                               " s into the room");
        }
    }
    kinds += int(reaches.size());
  }

  NVec2 player;
  std::vector<std::string> problems;
  int checkedSpots = 0;
  int kinds = 0;
};

TEST_F(CampaignRespawnSpots, NoFlagOrArrivalLiesInAnEnemysReach) {
  ASSERT_NO_FATAL_FAILURE(CheckCampaign());
  // The campaign has its flags and arrivals, and enemies to keep from them.
  EXPECT_GT(checkedSpots, 0);
  EXPECT_GT(kinds, 0);
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
}

}  // namespace respawn_spots

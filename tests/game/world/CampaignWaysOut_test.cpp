// The shipped campaign walked on the hero's own moves, area by area: from
// every way in (the places doors, edges, starts and checkpoints put the
// player, and the open sides it walks, falls or climbs in through), every
// place the hero can stand on, fall to or sink to must still have a way out
// of the area by its jump, its swimming and the ladders, even once the
// crumbling tiles it used have fallen. And a lift, which cannot be called,
// must never be the only way between its two stops.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/entity/NCheckpointComponent.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NNameComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NSpatialComponent.h"
#include "game/actors/ElevatorComponent.h"
#include "game/player/Player.h"
#include "game/world/DoorComponent.h"
#include "game/world/RoomCompile.h"
#include "game/world/TeleportComponent.h"
#include "game/world/WorldSmallComponents.h"
#include "tests/game/world/CampaignContentSupport.h"
#include "tests/game/world/PlayerReach.h"

namespace {

using content_test::ContentTest;
using content_test::H;
using content_test::Str;
using player_reach::Area;
using player_reach::Body;
using player_reach::Box;
using player_reach::Reach;

constexpr int kCellsX = VorlikRoom::Width, kCellsY = VorlikRoom::Height;

using content_test::LetsThrough;

// Whether a lift's deck is stopped by a cell of the type, moving up and
// moving down.
bool StopsRising(int type) { return !LetsThrough(type) && type != VTT_Deadly; }
bool StopsSinking(int type) { return StopsRising(type) || type == VTT_Ledge || type == VTT_Ladder; }

// The box of an entity's active collision box where it stands.
bool BoxOf(NEntity* entity, Box& box) {
  NSpatialComponent* spatial = entity->GetComponent<NSpatialComponent>();
  NCollisionComponent* collision = entity->GetComponent<NCollisionComponent>();
  NCollisionBox* shape = collision ? Cast<NCollisionBox>(collision->GetActivePrimitive()) : nullptr;
  if (!spatial || !shape) return false;
  const NVec3 p = spatial->Game_Curr.Position;
  box = Box{p.x - shape->Extents.x, p.y - shape->Extents.y, p.x + shape->Extents.x, p.y + shape->Extents.y};
  return true;
}

class CampaignWaysOut : public ContentTest {
 protected:
  struct Plan {
    std::string map;
    RECT rooms;
  };
  // Where the game puts the player in an area.
  struct Start {
    float x, y;
    bool climbing;
    float vy;
  };
  // The area being walked, as the room compile of its top-left room built it.
  struct Entered {
    Area area;
    std::vector<Start> starts;
    std::vector<Box> lifts;
    std::string name;
    bool ok = false;
  };

  void SetUp() override {
    ContentTest::SetUp();
    campaign = game.CampaignFile;
    game.SelectCampaign(campaign);
  }

  // Compiles the map's room as the game does; a lock a room shut before is
  // lifted first, as its release lifts it.
  void Commit(const std::string& map, POINT room) {
    if (EventLockComponent* lock = game.StaticWorldEntity->GetComponent<EventLockComponent>())
      lock->SetLocked(false, false);
    location->NextLoc.Campaign = H(campaign.text);
    location->NextLoc.Map = H(map.c_str());
    location->NextLoc.Room = room;
    location->CommitPending(NString("WaysOut"), LoadFlags(256));
  }

  // Every area of every side-view map, once; on the way, the names doors
  // and edges put the player at.
  std::vector<Plan> Plans() {
    std::vector<Plan> plans;
    std::vector<std::string> maps;
    for (const NDefFileNode& map : game.CampaignMaps) maps.push_back(map.GetKeyValue(H("Name")).text);
    for (const std::string& map : maps) {
      Commit(map, POINT(0x7FFF, 0x7FFF));
      std::vector<POINT> rooms;
      for (auto& column : game.World.Rooms)
        for (auto& cell : column.value) {
          rooms.push_back(POINT(column.key, cell.key));
          for (const EdgeTransition& edge : cell.value.Edges)
            if (edge.HasTargetEntry) entrances.insert(Str(edge.TargetEntry));
        }
      std::set<std::pair<int, int>> seen;
      for (POINT room : rooms) {
        const RECT r = ComputeRoomArea(game.World, room).Area;
        if (!seen.insert({r.left, r.top}).second) continue;
        Commit(map, POINT(r.left, r.top));
        if (!game.PlayerEntity || !game.PlayerEntity->IsA(Player::StaticGetClassName())) break;
        plans.push_back(Plan{map, r});
        for (auto& entry : NEntityFactory::AllEntities)
          if (TeleportComponent* teleport = entry.key ? entry.key->GetComponent<TeleportComponent>() : nullptr)
            for (auto& destination : teleport->Destinations) entrances.insert(Str(destination.value.Entity));
      }
    }
    return plans;
  }

  // Builds the area and reads the hero's body as the game made it for the
  // map; the body holds the hero's own collision box until the next commit.
  Entered Enter(const Plan& plan, Body& body) {
    Entered e;
    Commit(plan.map, POINT(plan.rooms.left, plan.rooms.top));
    std::string why;
    e.ok = player_reach::ReadBody(game.PlayerEntity, body, why);
    EXPECT_TRUE(e.ok) << why;
    if (!e.ok) return e;
    VorlikWorld& world = game.World;
    world.ActiveRegion = plan.rooms;
    e.name = plan.map + " (" + std::to_string(plan.rooms.left) + ", " + std::to_string(plan.rooms.top) + ")";
    Area& a = e.area;
    a.world = &world;
    a.rooms = plan.rooms;
    a.underwater = ComputeRoomArea(world, POINT(plan.rooms.left, plan.rooms.top)).Underwater;
    const int wide = plan.rooms.right - plan.rooms.left, high = plan.rooms.bottom - plan.rooms.top;
    for (int i = 0; i < wide; ++i) {
      const int x = plan.rooms.left + i;
      const VorlikRoom* top = world.FindRoom(x, plan.rooms.top);
      const VorlikRoom* bottom = world.FindRoom(x, plan.rooms.bottom - 1);
      a.leavesTop.push_back((top && top->Edges[RoomEdge_Top].HasTargetRoom) ||
                            world.FindRoom(x, plan.rooms.top - 1));
      a.leavesBottom.push_back((bottom && bottom->Edges[RoomEdge_Bottom].HasTargetRoom) ||
                               world.FindRoom(x, plan.rooms.bottom));
    }
    std::vector<NVec3> places;
    for (auto& entry : NEntityFactory::AllEntities) {
      NEntity* entity = entry.key;
      if (!entity || entity == game.PlayerEntity) continue;
      Box box;
      if (entity->GetComponent<DoorComponent>() && BoxOf(entity, box)) a.doors.push_back(box);
      if (entity->GetComponent<ElevatorComponent>() && BoxOf(entity, box)) e.lifts.push_back(box);
      NNameComponent* name = entity->GetComponent<NNameComponent>();
      const bool entrance = entity->GetComponent<NCheckpointComponent>() || (name && entrances.count(Str(name->name)));
      NSpatialComponent* spatial = entity->GetComponent<NSpatialComponent>();
      if (entrance && spatial) places.push_back(spatial->Game_Curr.Position);
    }

    // The open stretches of the area's sides onto rooms of the map: the
    // player comes in there from the room beyond.
    const int cellsWide = wide * kCellsX, cellsHigh = high * kCellsY;
    const auto type = [&](int cx, int cy) { return world.GetCellType(plan.rooms.left, plan.rooms.top, cx, cy); };
    const auto beyond = [&](int cx, int cy) {
      return world.FindRoom(plan.rooms.left + (cx < 0 ? -1 : cx >= cellsWide ? cellsWide / kCellsX : cx / kCellsX),
                            plan.rooms.top + (cy < 0 ? -1 : cy >= cellsHigh ? cellsHigh / kCellsY : cy / kCellsY));
    };
    const float hh = body.halfHeight;
    for (int cy = 1; cy < cellsHigh; ++cy)
      for (int side : {-1, cellsWide}) {
        const int in = side < 0 ? 0 : cellsWide - 1;
        bool open = beyond(side, cy) != nullptr;
        for (int y : {cy - 1, cy}) open = open && LetsThrough(type(in, y)) && LetsThrough(type(side, y));
        if (open) e.starts.push_back(Start{side < 0 ? 0.5f : 8.0f * cellsWide - 0.5f, 8.0f * (cy + 1) - hh - 1.0f, false, 0.0f});
      }
    for (int cx = 1; cx < cellsWide; ++cx)
      for (int side : {-1, cellsHigh}) {
        const int in = side < 0 ? 0 : cellsHigh - 1;
        bool open = beyond(cx, side) != nullptr;
        for (int x : {cx - 1, cx}) open = open && LetsThrough(type(x, in)) && LetsThrough(type(x, side));
        if (!open) continue;
        // From below, climbing or jumped up into it.
        e.starts.push_back(Start{8.0f * cx, side < 0 ? 0.5f : 8.0f * cellsHigh - 0.5f, true,
                                 side < 0 ? 0.0f : -body.dry.jumpUp});
      }
    for (const NVec3& p : places) e.starts.push_back(Start{p.x, p.y, false, 0.0f});
    return e;
  }

  NString campaign;
  std::set<std::string> entrances;
};

TEST_F(CampaignWaysOut, EveryPlaceTheHeroReachesHasAWayOut) {
  const std::vector<Plan> plans = Plans();
  ASSERT_FALSE(plans.empty());
  for (const Plan& plan : plans) {
    Body body;
    const Entered e = Enter(plan, body);
    if (!e.ok) continue;
    SCOPED_TRACE(e.name);
    EXPECT_FALSE(e.starts.empty());
    Reach reach(body, e.area);
    for (const Start& start : e.starts) reach.Enter(start.x, start.y, start.climbing, start.vy);
    reach.Explore();
    // Once fallen, crumbling tiles are gone: the way out is looked for
    // without them, from every place reached while they stood.
    Area fallen = e.area;
    fallen.crumblingStands = false;
    Reach out(body, fallen);
    for (const Reach::Spot& spot : reach.Spots()) out.Enter(spot.x, spot.y, spot.climbing);
    out.Explore();
    std::string kept;
    for (const std::string& place : out.KeptIn()) kept += "  " + place + "\n";
    EXPECT_EQ(kept, "") << e.name << ": no way out of the area from\n" << kept;
  }
}

TEST_F(CampaignWaysOut, NoLiftIsTheOnlyWayBetweenItsStops) {
  const std::vector<Plan> plans = Plans();
  int lifts = 0;
  for (const Plan& plan : plans) {
    Body body;
    const Entered e = Enter(plan, body);
    if (!e.ok) continue;
    for (const Box& deck : e.lifts) {
      ++lifts;
      // Its stops: where the tiles over and under its deck stop it.
      const int c0 = int(std::floor(deck.left / 8.0f)), c1 = int(std::floor((deck.right - 0.01f) / 8.0f));
      const auto any = [&](int row, bool (*stops)(int)) {
        for (int c = c0; c <= c1; ++c)
          if (stops(game.World.GetCellType(plan.rooms.left, plan.rooms.top, c, row))) return true;
        return false;
      };
      int top = int(std::floor(deck.top / 8.0f)) - 1, bottom = int(std::floor(deck.bottom / 8.0f));
      while (top > -kCellsY && !any(top, StopsRising)) --top;
      while (bottom < 2 * kCellsY && !any(bottom, StopsSinking)) ++bottom;
      const float height = deck.bottom - deck.top;
      const float stops[2] = {8.0f * float(top + 1), 8.0f * float(bottom) - height};
      for (int at = 0; at < 2; ++at) {
        SCOPED_TRACE(e.name + (at == 0 ? ": the lift left at its top" : ": the lift left at its foot"));
        // The deck waits at one stop; the hero stands where it would stand
        // at the other, and must reach it on foot.
        Area area = e.area;
        area.blocks.push_back(Box{deck.left, stops[at], deck.right, stops[at] + height});
        Reach walk(body, area);
        const float x = (deck.left + deck.right) / 2.0f, y = stops[1 - at] - body.halfHeight - 1.0f;
        walk.Enter(x, y);
        walk.Explore();
        const float standing = stops[at] - body.halfHeight;
        EXPECT_TRUE(walk.StandsIn(Box{deck.left, standing - 1.0f, deck.right, standing}))
            << "from (" << x << ", " << y << ")";
      }
    }
  }
  EXPECT_GT(lifts, 0) << "the campaign has no lift to check";
}

}  // namespace

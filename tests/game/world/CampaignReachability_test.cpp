// The shipped campaign as a map of places a player can go: every room of
// every map, read through the game's own map loading, joined by the ways a
// player leaves a room (open borders into neighbouring rooms, edges that
// lead to another room or map, doors and their teleports) and checked from
// the campaign's entry. Every room must be reachable, and from every room
// the player must be able to get back to where the campaign starts, so no
// map is a trap.

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/game/world/CampaignContentSupport.h"
#include "tests/game/world/CampaignRooms.h"

namespace {

using content_test::ContentTest;
using content_test::H;
using content_test::Str;

struct Place {
  std::string map;
  int x = 0, y = 0;
  bool operator<(const Place& o) const {
    if (map != o.map) return map < o.map;
    return x != o.x ? x < o.x : y < o.y;
  }
  bool operator==(const Place& o) const { return map == o.map && x == o.x && y == o.y; }
};

std::string Describe(const Place& p) { return p.map + " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

// What a room's authored instances do, read from their cooked definitions.
struct RoomContents {
  std::set<std::string> names;  // the "Name" of each instance: entries and doors find these
  bool locks = false;           // shuts the world's event lock as it is built
  bool releases = false;        // lifts it again when touched
  struct Door {
    std::string entity;  // the door's own name
    Place target;
    std::string entry;
  };
  std::vector<Door> doors;
};

// Every action text anywhere below a node.
void CollectActions(const NDefFileNode& node, std::vector<std::string>& out) {
  if (node.Name == H("Action")) {
    const NString& text = node.GetKeyValue(H("Text"));
    if (text.text) out.push_back(text.text);
  }
  for (const NDefFileNode& child : node.Children) CollectActions(child, out);
}

std::string Text(const NString& text) { return text.text ? text.text : ""; }

bool StartsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

// The player's body is two cells high and two across: a border is open
// where two neighbouring cells along it let the player through on both
// sides.
using content_test::LetsThrough;

class CampaignReachability : public ContentTest {
 protected:
  struct Way {
    Place to;
    std::string how;
  };

  // The area room compile plays for a room: its scroll region, else itself.
  static RECT AreaOf(const VorlikWorld& world, int x, int y) {
    RECT area{x, y, x + 1, y + 1};
    for (const ScrollRegion& region : world.ScrollRegions)
      if (region.Rect.left <= x && x < region.Rect.right && region.Rect.top <= y && y < region.Rect.bottom)
        area = region.Rect;
    return area;
  }

  // Whether the player can cross one side of a room, judged from the cells
  // on both sides of it as the collision reads them while the room's area
  // is played.
  static bool SideIsOpen(VorlikWorld& world, int x, int y, RoomEdge side) {
    world.ActiveRegion = AreaOf(world, x, y);
    const bool across = side == RoomEdge_Left || side == RoomEdge_Right;
    const int length = across ? VorlikRoom::Height : VorlikRoom::Width;
    int run = 0;
    for (int i = 0; i < length; ++i) {
      int insideX = 0, insideY = 0, outsideX = 0, outsideY = 0;
      switch (side) {
        case RoomEdge_Left: insideX = 0, insideY = i, outsideX = -1, outsideY = i; break;
        case RoomEdge_Right: insideX = VorlikRoom::Width - 1, insideY = i, outsideX = VorlikRoom::Width, outsideY = i; break;
        case RoomEdge_Top: insideX = i, insideY = 0, outsideX = i, outsideY = -1; break;
        case RoomEdge_Bottom: insideX = i, insideY = VorlikRoom::Height - 1, outsideX = i, outsideY = VorlikRoom::Height; break;
      }
      const bool open = LetsThrough(world.GetCellType(x, y, insideX, insideY)) &&
                        LetsThrough(world.GetCellType(x, y, outsideX, outsideY));
      run = open ? run + 1 : 0;
      if (run >= 2) return true;
    }
    return false;
  }

  RoomContents ReadContents(const VorlikRoom& room, const std::string& map) {
    RoomContents contents;
    for (const EntityInstance& instance : room.EntityInstances) {
      char guid[16];
      std::snprintf(guid, sizeof guid, "%08x", instance.GUID);
      const std::string file = Text(game.CampaignPrefix) + "EntInst_" + guid + ".ndd";
      const NDefFileNode& root = NDefMgr::GetInstance()->GetDefMapRef(H(file.c_str()));
      if (root.Children.size() == 0) {
        problems.push_back(map + ": no definition " + file);
        continue;
      }
      const std::string name = Text(root.GetChildByName(H("Name")).GetKeyValue(H("Name")));
      if (!name.empty()) contents.names.insert(name);
      std::vector<std::string> actions;
      CollectActions(root, actions);
      for (const std::string& action : actions) {
        if (action == "eventlock 1") contents.locks = true;
        if (action == "eventlock 0") contents.releases = true;
      }
      const NDefFileNode& door = root.GetChildByName(H("Door"));
      if (door.Null) continue;
      std::vector<std::string> used;
      CollectActions(door, used);
      for (const std::string& action : used) {
        if (!StartsWith(action, "teleport Self")) continue;
        std::string destination = action.size() > 14 ? action.substr(14) : "";
        if (destination == "NULL") destination.clear();
        bool found = false;
        for (NDefFileNodeIterator it = root.IterBegin(H("Teleport")); it(); it.Advance()) {
          const NDefFileNode& teleport = it.Get();
          const std::string named = Text(teleport.GetKeyValue(H("Name")));
          if (named != destination) continue;
          found = true;
          RoomContents::Door leads;
          leads.entity = name;
          leads.target.map = Text(teleport.GetKeyValue(H("Map")));
          leads.target.x = teleport.GetKeyValue(H("MapX")).GetInt();
          leads.target.y = teleport.GetKeyValue(H("MapY")).GetInt();
          leads.entry = Text(teleport.GetKeyValue(H("Entity")));
          contents.doors.push_back(leads);
        }
        if (!found) problems.push_back(map + ": door " + name + " uses no destination named '" + destination + "'");
      }
      // A door that leads somewhere names only destinations it uses.
      for (NDefFileNodeIterator it = root.IterBegin(H("Teleport")); it(); it.Advance()) {
        const std::string named = Text(it.Get().GetKeyValue(H("Name")));
        bool usedHere = false;
        for (const std::string& action : used)
          usedHere = usedHere || action == "teleport Self " + (named.empty() ? std::string("NULL") : named) ||
                     (named.empty() && action == "teleport Self");
        if (!usedHere) problems.push_back(map + ": door " + name + " declares '" + named + "', which it never uses");
      }
    }
    return contents;
  }

  // Loads every map of the campaign through the game and records, room by
  // room, where a player can go from it.
  void ReadCampaign() {
    const NString campaign = game.CampaignFile;
    game.SelectCampaign(campaign);
    NString entryMap;
    POINT entryRoom{0, 0};
    game.GetEntryMap(campaign, entryMap, entryRoom);
    entry = Place{entryMap.text ? entryMap.text : "", entryRoom.x, entryRoom.y};

    std::vector<std::string> maps;
    for (const NDefFileNode& map : game.CampaignMaps) maps.push_back(map.GetKeyValue(H("Name")).text);
    std::map<Place, RoomContents> contents;
    struct Edge {
      Place from;
      RoomEdge side;
      EdgeTransition record;
      bool open;
    };
    std::vector<Edge> edges;
    for (const std::string& map : maps) {
      location->NextLoc.Campaign = H(campaign.text);
      location->NextLoc.Map = H(map.c_str());
      location->NextLoc.Room = POINT(0x7FFF, 0x7FFF);
      location->CommitPending(NString("Reachability"), LoadFlags(256));
      VorlikWorld& world = game.World;
      for (auto& column : world.Rooms)
        for (auto& cell : column.value) {
          const Place here{map, column.key, cell.key};
          rooms.insert(here);
          contents[here] = ReadContents(cell.value, map);
          for (RoomEdge side : {RoomEdge_Top, RoomEdge_Bottom, RoomEdge_Left, RoomEdge_Right})
            edges.push_back(Edge{here, side, cell.value.Edges[side], SideIsOpen(world, here.x, here.y, side)});
        }
      world.ActiveRegion = RECT{0, 0, 1, 1};
    }

    static const POINT kStep[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    static const char* const kSide[4] = {"top", "bottom", "left", "right"};
    for (const Edge& edge : edges) {
      if (!edge.open) continue;
      const RoomContents& here = contents[edge.from];
      // A room that locks as it is built walls off its sides until a
      // release in it lifts the lock.
      const bool sideways = edge.side == RoomEdge_Left || edge.side == RoomEdge_Right;
      if (sideways && here.locks && !here.releases) continue;
      Place to{edge.from.map, edge.from.x + kStep[edge.side].x, edge.from.y + kStep[edge.side].y};
      if (edge.record.HasTargetRoom) to.x = edge.record.TargetRoom.x, to.y = edge.record.TargetRoom.y;
      if (edge.record.HasTargetMap) to.map = Str(edge.record.TargetMap);
      const std::string how = std::string(kSide[edge.side]) + " edge";
      if (!rooms.count(to)) {
        // An open border onto no room is a fall or a wall the map closes.
        if (edge.record.HasTargetRoom || edge.record.HasTargetMap)
          problems.push_back(Describe(edge.from) + ": " + how + " leads to " + Describe(to) + ", which does not exist");
        continue;
      }
      if (edge.record.HasTargetEntry && !contents[to].names.count(Str(edge.record.TargetEntry)))
        problems.push_back(Describe(edge.from) + ": " + how + " enters at " + Str(edge.record.TargetEntry) +
                           ", which " + Describe(to) + " does not hold");
      ways[edge.from].push_back(Way{to, how});
    }
    for (const auto& [from, room] : contents)
      for (const RoomContents::Door& door : room.doors) {
        if (!rooms.count(door.target)) {
          problems.push_back(Describe(from) + ": door " + door.entity + " leads to " + Describe(door.target) +
                             ", which does not exist");
          continue;
        }
        if (!contents[door.target].names.count(door.entry))
          problems.push_back(Describe(from) + ": door " + door.entity + " enters at " + door.entry + ", which " +
                             Describe(door.target) + " does not hold");
        ways[from].push_back(Way{door.target, "door " + door.entity});
      }
  }

  std::set<Place> ReachableFrom(const Place& start) const {
    std::set<Place> seen{start};
    std::deque<Place> next{start};
    while (!next.empty()) {
      const Place at = next.front();
      next.pop_front();
      auto found = ways.find(at);
      if (found == ways.end()) continue;
      for (const Way& way : found->second)
        if (seen.insert(way.to).second) next.push_back(way.to);
    }
    return seen;
  }

  Place entry;
  std::set<Place> rooms;
  std::map<Place, std::vector<Way>> ways;
  std::vector<std::string> problems;
};

TEST_F(CampaignReachability, EveryWayOutLeadsToARoomThatHoldsItsEntry) {
  ReadCampaign();
  ASSERT_FALSE(rooms.empty());
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
}

TEST_F(CampaignReachability, EveryRoomIsReachableFromTheCampaignsEntry) {
  ReadCampaign();
  ASSERT_TRUE(rooms.count(entry)) << "the entry " << Describe(entry) << " is no room";
  // The rooms the campaign is made of, which the scripted route must enter
  // too: a room lost from a map or added to one without joining the list
  // fails here.
  std::set<Place> expected;
  for (const campaign_rooms::Room& room : campaign_rooms::kRooms) expected.insert(Place{room.map, room.x, room.y});
  for (const Place& room : expected) EXPECT_TRUE(rooms.count(room)) << Describe(room) << " is missing";
  for (const Place& room : rooms) EXPECT_TRUE(expected.count(room)) << Describe(room) << " is not in the room list";
  const std::set<Place> reached = ReachableFrom(entry);
  for (const Place& room : rooms) EXPECT_TRUE(reached.count(room)) << Describe(room) << " cannot be reached";
}

TEST_F(CampaignReachability, FromEveryRoomThePlayerCanGetBackToTheEntry) {
  ReadCampaign();
  for (const Place& room : rooms) {
    const std::set<Place> reached = ReachableFrom(room);
    EXPECT_TRUE(reached.count(entry)) << "from " << Describe(room) << " there is no way back to " << Describe(entry);
  }
}

}  // namespace

#pragma once
// Where the side-view player can go within one area of rooms, worked out the
// way the game moves it: a box of the player's own size against the lines
// the room's real tile collision hands to that box, walking, jumping,
// falling, swimming and climbing at the speeds the player's physics derives
// from its definition (dry, and wet as its swim component makes it).
//
// The places a player rests on are the nodes: a run of floor it can walk
// along at one height (in water or not), and a ladder it can climb all
// over. From each, every flight the player can make is followed step by
// step at the game's step: its rise and fall exactly, and the set of every
// position across, to the unit, that steering in the air reaches meanwhile
// (the player turns at once in the air). A flight ends where it lands,
// grabs a ladder, dies or leaves the area, and goes on anew where it bumps
// a ceiling or crosses a water line. Entities other than the boxes handed
// in (a lift's deck) are not there, nor are the grace periods after leaving
// an edge, shorter jumps or inertia on ice, and water is entered and left
// through its top: each only gives the player more ways.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/NPointRect.h"

class CollisionDynamic;
class NCollisionBox;
class NEntity;
class VorlikWorld;

namespace player_reach {

// Speeds and pulls of one constant set, units and seconds.
struct Motion {
  float footSpeed = 0.0f;
  float jumpUp = 0.0f;
  float gravity = 0.0f;
  // Gravity while falling.
  float fallGravity = 0.0f;
  float terminal = 0.0f;
};

// The player as its components make it.
struct Body {
  NCollisionBox* box = nullptr;
  float halfWidth = 0.0f, halfHeight = 0.0f;
  float skin = 0.0f;
  Motion dry, wet;
  int maxJumps = 1;
  float step = 1.0f / 60.0f;
};

// Reads the body of a built side-view player: its active collision box, its
// live constant set dry and in water (through its swim component, left as
// it was found). False, with the reason, when a part is missing.
bool ReadBody(NEntity* player, Body& body, std::string& why);

// A box in the area's pixels.
struct Box {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  bool Holds(float x, float y) const { return left <= x && x <= right && top <= y && y <= bottom; }
};

// One area as the game plays it: rooms [rooms.left, rooms.right) by
// [rooms.top, rooms.bottom) of the world's loaded map, in the pixels of its
// top-left room. The world's active region must be the area while it is
// walked.
struct Area {
  VorlikWorld* world = nullptr;
  RECT rooms{0, 0, 1, 1};
  bool underwater = false;
  // Whether the centre crossing the area's top or bottom edge over column
  // of rooms i (from rooms.left) leaves it; the sides are left wherever the
  // tiles let the player through.
  std::vector<bool> leavesTop, leavesBottom;
  // Doorways: the centre in one leaves the area.
  std::vector<Box> doors;
  // Solid boxes standing besides the tiles.
  std::vector<Box> blocks;
  // Whether crumbling tiles still stand; a crumbled tile never comes back.
  bool crumblingStands = true;

  float Width() const { return float((rooms.right - rooms.left) * 256); }
  float Height() const { return float((rooms.bottom - rooms.top) * 208); }
};

class Reach {
 public:
  Reach(const Body& body, const Area& area);
  ~Reach();
  Reach(const Reach&) = delete;
  Reach& operator=(const Reach&) = delete;

  // A player put at (x, y) as the game puts one: on a floor close under it,
  // else falling from there at speed vy; on the ladder its box touches when
  // climbing and there is one.
  void Enter(float x, float y, bool climbing = false, float vy = 0.0f);
  // Everything the player reaches from where it was put.
  void Explore();

  // The places reached without a way on out of the area (through a side or
  // a doorway), one line each.
  std::vector<std::string> KeptIn() const;
  // Whether the player stands somewhere with its centre in goal.
  bool StandsIn(const Box& goal) const;
  // Every place reached, as spots two units or a rung apart.
  struct Spot {
    float x, y;
    bool climbing;
  };
  std::vector<Spot> Spots() const;
  size_t Places() const { return nodes_.size(); }

 private:
  using Bits = std::vector<uint64_t>;
  struct Line {
    float at, from, to;  // across: y; along: x from .. to (the centre's)
    int kind;
    bool up;  // faces up (a floor), else down (a ceiling)
  };
  struct Node {
    bool ladder = false;
    float y = 0.0f;                  // a floor: where the centre stands
    int first = 0, last = 0;         // a floor: the run of positions
    bool wet = false, thin = false;  // a floor: in water; drops through
    std::vector<std::pair<int, int>> cells;  // a ladder: its cells
  };
  struct Flight {
    float y, vy;
    Bits x;
    bool wet;
    int jumps, drop;
    float carry;  // part of a unit walked across, not yet taken
  };

  int TypeAt(int cx, int cy) const;
  bool Solid(int type) const;
  Bits Empty() const { return Bits(words_, 0); }
  void Set(Bits& b, float from, float to, bool open) const;
  bool Any(const Bits& b) const;
  Bits Free(float y) const;
  Bits Deadly(float y) const;
  Bits OnLadder(float y, bool belowFeetOnly) const;
  Bits InWater(float y) const;
  Bits InDoor(float y) const;
  float X(int i) const { return float(i + left_); }
  int Index(float x) const { return int(std::lround(x)) - left_; }

  std::vector<int> FloorsAt(float lineY, const Bits& at);
  std::vector<int> LaddersAt(float y, const Bits& at);
  int LadderOf(int cx, int cy);
  void Fly(int from, Flight flight);
  void Link(int from, int to);
  void Expand(int node);

  const Body& body_;
  const Area& area_;
  std::unique_ptr<CollisionDynamic> tiles_;
  int left_ = 0, wide_ = 0, words_ = 0;
  int cellsLeft_ = 0, cellsTop_ = 0, cellsWide_ = 0, cellsHigh_ = 0;
  std::vector<int> types_;
  // Floors and ceilings as the centre meets them, by the unit they lie in.
  std::multimap<int, Line> lines_;
  // The killing lines as they stand in their cells.
  struct Kill {
    float x0, y0, x1, y1;
  };
  std::vector<Kill> kills_;
  // Where the box fits between the tiles, by the rows it spans.
  mutable std::map<std::pair<int, int>, Bits> freeCache_;
  // Which floor each position at a floor line's height stands on.
  std::map<std::pair<float, int>, std::vector<int>> floorNodes_;
  std::map<std::pair<int, int>, int> ladderOfCell_;
  std::vector<Node> nodes_;
  std::vector<std::vector<int>> next_;
  std::vector<bool> leaves_;
  std::vector<int> entered_;
  std::vector<bool> expanded_flags_, reached_;
};

}  // namespace player_reach

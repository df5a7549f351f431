#include "tests/game/world/PlayerReach.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <set>

#include "engine/core/NRTTIBase.h"
#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NExpandedCollision.h"
#include "engine/physics/NPhysicsComponent.h"
#include "game/actors/SwimComponent.h"
#include "game/world/CollisionDynamic.h"
#include "game/world/VorlikWorld.h"

namespace player_reach {

namespace {

constexpr float kCell = 8.0f;
constexpr float kRoomW = 256.0f, kRoomH = 208.0f;
// A drop through a floor ignores thin floors this long.
constexpr float kDropTime = 0.1f;
// A placed player finds a floor this far above and below it.
constexpr float kPlaceLift = 4.0f, kPlaceReach = 12.0f;
// A flight this long has lost its way.
constexpr int kLongestFlight = 1200;

// What a line does to the player.
enum Kind : int { kIgnored, kSolid, kCrumbling, kThin, kWater, kWaterExit, kDeadly };

int KindOf(NHashedString surface) {
  struct Entry {
    VorlikTileType type;
    Kind kind;
  };
  static const Entry kKinds[] = {
      {VTT_Solid, kSolid},         {VTT_Ice, kSolid},          {VTT_NoClimb, kSolid},   {VTT_NoEffects, kSolid},
      {VTT_Soft, kSolid},          {VTT_Hard, kSolid},         {VTT_VoidSolid, kSolid}, {VTT_Crumbling, kCrumbling},
      {VTT_Ledge, kThin},          {VTT_Ladder, kThin},        {VTT_Water, kWater},     {VTT_Toxic, kWater},
      {VTT_Water_Exit, kWaterExit}, {VTT_Deadly, kDeadly},      {VTT_VKill, kDeadly},    {VTT_HKill, kDeadly},
  };
  for (const Entry& e : kKinds)
    if (VorlikWorld::GetPhysMatForTileType(e.type) == surface) return e.kind;
  return kIgnored;
}

int Floor8(float v) { return int(std::floor(v / kCell)); }

bool Water(int type) { return type == VTT_Water || type == VTT_Toxic; }

}  // namespace

bool ReadBody(NEntity* player, Body& body, std::string& why) {
  NPhysicsComponent* physics = player ? player->GetComponent<NPhysicsComponent>() : nullptr;
  NCollisionComponent* collision = player ? player->GetComponent<NCollisionComponent>() : nullptr;
  SwimComponent* swim = player ? player->GetComponent<SwimComponent>() : nullptr;
  NCollisionBox* box = collision ? Cast<NCollisionBox>(collision->GetActivePrimitive()) : nullptr;
  if (!physics || !box || !swim) {
    why = "the player needs physics, a collision box and a swim component";
    return false;
  }
  body.box = box;
  body.halfWidth = box->Extents.x;
  body.halfHeight = box->Extents.y;
  body.skin = NCollisionSpace::GetSkin();
  body.maxJumps = physics->MaxJumps;
  const auto read = [physics](Motion& m) {
    m.footSpeed = physics->MOVEMENT_SPEED;
    m.jumpUp = physics->CANON_JUMP_UP;
    m.gravity = physics->CANON_GRAV_DOWN;
    m.fallGravity = physics->CANON_GRAV_DOWN * physics->CANON_GRAV_FASTFALL_MULT;
    m.terminal = physics->TERMINAL_VELOCITY;
  };
  const bool region = swim->bSwimmingRegion, line = swim->bSwimmingLineDef;
  swim->SetSwimmingLineDef(false, false, false, false);
  swim->SetSwimmingRegion(false, false);
  read(body.dry);
  swim->SetSwimmingRegion(true, false);
  read(body.wet);
  swim->SetSwimmingLineDef(line, false, false, false);
  swim->SetSwimmingRegion(region, false);
  if (!(body.dry.footSpeed > 0.0f && body.dry.jumpUp > 0.0f && body.dry.gravity > 0.0f)) {
    why = "the player's constants give no walk or no jump";
    return false;
  }
  // Jumps in the air are not followed: they would have to be.
  if (body.maxJumps != 1) {
    why = "the player jumps " + std::to_string(body.maxJumps) + " times; only the jump from the ground is followed";
    return false;
  }
  return true;
}


Reach::Reach(const Body& body, const Area& area)
    : body_(body), area_(area), tiles_(new CollisionDynamic(*area.world, POINT(area.rooms.left, area.rooms.top))) {
  const float w = area.Width(), h = area.Height();
  left_ = -32;
  wide_ = int(w) + 65;
  words_ = (wide_ + 63) / 64;
  // The area and a margin around it: what lies beyond its sides, the room
  // above to jump into and the room below to fall into.
  cellsLeft_ = -8;
  cellsTop_ = -26;
  cellsWide_ = int(w / kCell) + 16;
  cellsHigh_ = int(h / kCell) + 52;
  types_.assign(size_t(cellsWide_) * size_t(cellsHigh_), VTT_None);
  const int rx = area.rooms.left, ry = area.rooms.top;
  NUtilVector<NExpandedCollision> pieces;
  for (int j = 0; j < cellsHigh_; ++j)
    for (int i = 0; i < cellsWide_; ++i) {
      const int cx = cellsLeft_ + i, cy = cellsTop_ + j;
      types_[size_t(j) * size_t(cellsWide_) + size_t(i)] = area.world->GetCellType(rx, ry, cx, cy);
      pieces.clear();
      tiles_->GetCachedGeometry(pieces, body.box, rx, ry, cx, cy);
      for (const NExpandedCollision& p : pieces) {
        const int kind = KindOf(p.Surface);
        const NExpColData_Line& l = p.Data.Line;
        if (kind == kIgnored || kind == kDeadly || (kind == kCrumbling && !area.crumblingStands)) continue;
        if (std::fabs(l.A.y - l.B.y) > 1e-4f) continue;
        const Line line{l.A.y, std::min(l.A.x, l.B.x), std::max(l.A.x, l.B.x), kind, l.B.x > l.A.x};
        lines_.emplace(int(std::floor(line.at)), line);
      }
      pieces.clear();
      tiles_->GetCachedGeometry(pieces, nullptr, rx, ry, cx, cy);
      for (const NExpandedCollision& p : pieces)
        if (KindOf(p.Surface) == kDeadly) {
          const NExpColData_Line& l = p.Data.Line;
          kills_.push_back(Kill{std::min(l.A.x, l.B.x), std::min(l.A.y, l.B.y), std::max(l.A.x, l.B.x),
                                std::max(l.A.y, l.B.y)});
        }
    }
  const float hw = body.halfWidth, hh = body.halfHeight;
  for (const Box& b : area.blocks) {
    lines_.emplace(int(std::floor(b.top - hh)), Line{b.top - hh, b.left - hw, b.right + hw, kSolid, true});
    lines_.emplace(int(std::floor(b.bottom + hh)), Line{b.bottom + hh, b.left - hw, b.right + hw, kSolid, false});
  }
}

Reach::~Reach() = default;

int Reach::TypeAt(int cx, int cy) const {
  const int i = cx - cellsLeft_, j = cy - cellsTop_;
  if (i < 0 || j < 0 || i >= cellsWide_ || j >= cellsHigh_) return VTT_VoidSolid;
  return types_[size_t(j) * size_t(cellsWide_) + size_t(i)];
}

bool Reach::Solid(int type) const {
  if (type == VTT_Crumbling) return area_.crumblingStands;
  return IsWallType(type);
}

void Reach::Set(Bits& b, float from, float to, bool open) const {
  int i0 = int(open ? std::floor(from) + 1.0f : std::ceil(from)) - left_;
  int i1 = int(open ? std::ceil(to) - 1.0f : std::floor(to)) - left_;
  i0 = std::max(i0, 0);
  i1 = std::min(i1, wide_ - 1);
  for (int i = i0; i <= i1; ++i) b[size_t(i) / 64] |= uint64_t(1) << (i % 64);
}

bool Reach::Any(const Bits& b) const {
  for (uint64_t w : b)
    if (w) return true;
  return false;
}

namespace {

void And(std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
  for (size_t i = 0; i < a.size(); ++i) a[i] &= b[i];
}
void AndNot(std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
  for (size_t i = 0; i < a.size(); ++i) a[i] &= ~b[i];
}
bool Has(const std::vector<uint64_t>& b, int i) { return i >= 0 && size_t(i) / 64 < b.size() && (b[size_t(i) / 64] >> (i % 64)) & 1; }
// Every position and its two neighbours.
std::vector<uint64_t> Spread(const std::vector<uint64_t>& b) {
  std::vector<uint64_t> out(b);
  for (size_t i = 0; i < b.size(); ++i) {
    out[i] |= b[i] << 1 | b[i] >> 1;
    if (i > 0) out[i] |= b[i - 1] >> 63;
    if (i + 1 < b.size()) out[i] |= b[i + 1] << 63;
  }
  return out;
}

}  // namespace

Reach::Bits Reach::Free(float y) const {
  const float hw = body_.halfWidth, hh = body_.halfHeight;
  const int r0 = Floor8(y - hh + 0.01f), r1 = Floor8(y + hh - 0.01f);
  Bits& cached = freeCache_[{r0, r1}];
  if (cached.empty()) {
    Bits blocked = Empty();
    for (int c = cellsLeft_; c < cellsLeft_ + cellsWide_; ++c)
      for (int r = r0; r <= r1; ++r)
        if (Solid(TypeAt(c, r))) {
          Set(blocked, kCell * float(c) - hw, kCell * float(c + 1) + hw, true);
          break;
        }
    cached = Empty();
    for (size_t i = 0; i < cached.size(); ++i) cached[i] = ~blocked[i];
  }
  Bits free = cached;
  for (const Box& b : area_.blocks)
    if (b.top < y + hh && y - hh < b.bottom) {
      Bits in = Empty();
      Set(in, b.left - hw, b.right + hw, true);
      AndNot(free, in);
    }
  return free;
}

Reach::Bits Reach::Deadly(float y) const {
  const float hw = body_.halfWidth, hh = body_.halfHeight;
  Bits dies = Empty();
  for (const Kill& k : kills_) {
    const bool across = k.y0 == k.y1;
    if (across ? (y - hh < k.y0 && k.y0 < y + hh) : (k.y0 < y + hh && y - hh < k.y1))
      Set(dies, k.x0 - hw, k.x1 + hw, true);
  }
  return dies;
}

Reach::Bits Reach::OnLadder(float y, bool belowFeetOnly) const {
  const float hw = body_.halfWidth, hh = body_.halfHeight;
  const int rowEnd = Floor8(y + hh) + (belowFeetOnly ? 1 : 0);
  const int rowStart = belowFeetOnly ? rowEnd : Floor8(y - hh);
  Bits on = Empty();
  for (int c = cellsLeft_; c < cellsLeft_ + cellsWide_; ++c)
    for (int r = rowStart; r <= rowEnd; ++r)
      if (TypeAt(c, r) == VTT_Ladder) {
        Set(on, kCell * float(c) - hw, kCell * float(c + 1) + hw - 0.001f, false);
        break;
      }
  return on;
}

Reach::Bits Reach::InWater(float y) const {
  Bits wet = Empty();
  if (area_.underwater) {
    for (uint64_t& w : wet) w = ~uint64_t(0);
    return wet;
  }
  const int r = Floor8(y);
  for (int c = cellsLeft_; c < cellsLeft_ + cellsWide_; ++c)
    if (Water(TypeAt(c, r))) Set(wet, kCell * float(c), kCell * float(c + 1) - 0.001f, false);
  return wet;
}

Reach::Bits Reach::InDoor(float y) const {
  Bits in = Empty();
  for (const Box& door : area_.doors)
    if (door.top <= y && y <= door.bottom) Set(in, door.left, door.right, false);
  return in;
}

std::vector<int> Reach::FloorsAt(float lineY, const Bits& at) {
  std::vector<int>& owner = floorNodes_[{lineY, 0}];
  if (owner.empty()) {
    owner.assign(size_t(wide_), -1);
    Bits solid = Empty(), thin = Empty();
    auto range = lines_.equal_range(int(std::floor(lineY)));
    for (auto it = range.first; it != range.second; ++it) {
      const Line& l = it->second;
      if (l.at != lineY || !l.up || l.kind == kWater || l.kind == kWaterExit) continue;
      Set(l.kind == kThin ? thin : solid, l.from, l.to, false);
    }
    const float y = lineY - body_.skin;
    Bits stand = solid;
    for (size_t i = 0; i < stand.size(); ++i) stand[i] |= thin[i];
    And(stand, Free(y));
    AndNot(stand, Deadly(y));
    const Bits wet = InWater(y);
    for (int i = 0; i < wide_;) {
      if (!Has(stand, i)) {
        ++i;
        continue;
      }
      Node node;
      node.y = y;
      node.wet = Has(wet, i);
      node.first = i;
      while (i < wide_ && Has(stand, i) && Has(wet, i) == node.wet) {
        node.thin = node.thin || (Has(thin, i) && !Has(solid, i));
        owner[size_t(i)] = int(nodes_.size());
        node.last = i++;
      }
      nodes_.push_back(node);
      next_.emplace_back();
      leaves_.push_back(false);
    }
  }
  std::vector<int> found;
  for (int i = 0; i < wide_; ++i)
    if (Has(at, i) && owner[size_t(i)] >= 0 && (found.empty() || found.back() != owner[size_t(i)]))
      found.push_back(owner[size_t(i)]);
  return found;
}

int Reach::LadderOf(int cx, int cy) {
  auto found = ladderOfCell_.find({cx, cy});
  if (found != ladderOfCell_.end()) return found->second;
  const int id = int(nodes_.size());
  Node node;
  node.ladder = true;
  std::deque<std::pair<int, int>> queue{{cx, cy}};
  ladderOfCell_[{cx, cy}] = id;
  while (!queue.empty()) {
    const auto cell = queue.front();
    queue.pop_front();
    node.cells.push_back(cell);
    const std::pair<int, int> around[] = {{cell.first - 1, cell.second},
                                          {cell.first + 1, cell.second},
                                          {cell.first, cell.second - 1},
                                          {cell.first, cell.second + 1}};
    for (const auto& n : around)
      if (TypeAt(n.first, n.second) == VTT_Ladder && !ladderOfCell_.count(n)) {
        ladderOfCell_[n] = id;
        queue.push_back(n);
      }
  }
  nodes_.push_back(node);
  next_.emplace_back();
  leaves_.push_back(false);
  return id;
}

std::vector<int> Reach::LaddersAt(float y, const Bits& at) {
  const float hw = body_.halfWidth, hh = body_.halfHeight;
  std::set<int> found;
  for (int i = 0; i < wide_; ++i) {
    if (!Has(at, i)) continue;
    const float x = X(i);
    for (int c = Floor8(x - hw); c <= Floor8(x + hw); ++c)
      for (int r = Floor8(y - hh); r <= Floor8(y + hh) + 1; ++r)
        if (TypeAt(c, r) == VTT_Ladder) found.insert(LadderOf(c, r));
  }
  return std::vector<int>(found.begin(), found.end());
}

void Reach::Link(int from, int to) {
  if (from < 0)
    entered_.push_back(to);
  else
    next_[size_t(from)].push_back(to);
}

void Reach::Fly(int from, Flight first) {
  const float dt = body_.step, skin = body_.skin;
  const float w = area_.Width(), h = area_.Height();
  std::vector<Flight> queue{first};
  while (!queue.empty()) {
    Flight f = queue.back();
    queue.pop_back();
    for (int step = 0; step < kLongestFlight && Any(f.x); ++step) {
      const bool wet = f.wet || area_.underwater;
      const Motion& m = wet ? body_.wet : body_.dry;
      const float g = f.vy > 0.0f ? m.fallGravity : m.gravity;
      const float y = f.y + f.vy * dt + 0.5f * g * dt * dt;
      float vy = std::min(f.vy + g * dt, m.terminal);
      // The lines crossed on the way, nearest first: floors and water tops
      // going down, ceilings and water bottoms going up.
      const bool down = y > f.y;
      std::vector<const Line*> crossed;
      for (int key = int(std::floor(std::min(f.y, y))); key <= int(std::floor(std::max(f.y, y))); ++key) {
        auto range = lines_.equal_range(key);
        for (auto it = range.first; it != range.second; ++it) {
          const Line& l = it->second;
          if (l.up != down) continue;
          if (down ? (l.at > f.y && l.at <= y) : (l.at < f.y && l.at >= y)) crossed.push_back(&l);
        }
      }
      std::sort(crossed.begin(), crossed.end(),
                [down](const Line* a, const Line* b) { return down ? a->at < b->at : a->at > b->at; });
      for (const Line* l : crossed) {
        Bits hit = Empty();
        Set(hit, l->from, l->to, false);
        And(hit, f.x);
        if (!Any(hit)) continue;
        const bool blocks = l->kind == kSolid || l->kind == kCrumbling || (l->kind == kThin && f.drop == 0);
        if (blocks && l->up) {
          for (int node : FloorsAt(l->at, hit)) Link(from, node);
        } else if (blocks) {
          queue.push_back(Flight{l->at + skin, 0.0f, hit, f.wet, f.jumps, std::max(f.drop - 1, 0), f.carry});
        } else if ((l->kind == kWater) != f.wet && (l->kind == kWater || l->kind == kWaterExit)) {
          // In or out of water: the fall keeps pace with the new terminal speed.
          const Motion& now = l->kind == kWater ? body_.wet : body_.dry;
          const float scaled = area_.underwater || m.terminal == 0.0f ? vy : vy * now.terminal / m.terminal;
          queue.push_back(Flight{y, scaled, hit, l->kind == kWater, f.jumps, std::max(f.drop - 1, 0), f.carry});
        } else {
          continue;
        }
        AndNot(f.x, hit);
      }
      f.y = y;
      f.vy = vy;
      AndNot(f.x, Deadly(y));
      // Out through a side, the top or the bottom, or into a doorway.
      bool out = false;
      for (int i = 0; i < wide_; ++i) {
        if (!Has(f.x, i)) continue;
        const float x = X(i);
        const size_t column =
            size_t(std::clamp(int(std::floor(x / kRoomW)), 0, int(area_.rooms.right - area_.rooms.left) - 1));
        const bool leaves = x < 0.0f || x > w || (y < 0.0f && column < area_.leavesTop.size() && area_.leavesTop[column]) ||
                            (y > h && column < area_.leavesBottom.size() && area_.leavesBottom[column]);
        if (!leaves) continue;
        out = true;
        f.x[size_t(i) / 64] &= ~(uint64_t(1) << (i % 64));
      }
      Bits door = InDoor(y);
      And(door, f.x);
      if (out || Any(door)) {
        if (from >= 0) leaves_[size_t(from)] = true;
      }
      if (y < -kRoomH || y > h + kRoomH) break;
      // Up held on the way past a ladder grabs it.
      Bits grab = OnLadder(y, false);
      And(grab, f.x);
      if (Any(grab))
        for (int node : LaddersAt(y, grab)) Link(from, node);
      // Steered across, a unit at a time, never into a wall.
      f.carry += m.footSpeed * dt;
      const Bits free = Free(y);
      And(f.x, free);
      for (; f.carry >= 1.0f; f.carry -= 1.0f) {
        f.x = Spread(f.x);
        And(f.x, free);
      }
      if (f.drop > 0) --f.drop;
    }
  }
}

void Reach::Enter(float x, float y, bool climbing, float vy) {
  const int i = Index(x);
  if (i < 0 || i >= wide_) return;
  Bits at = Empty();
  at[size_t(i) / 64] |= uint64_t(1) << (i % 64);
  if (climbing) {
    Bits on = OnLadder(y, false);
    And(on, at);
    if (Any(on)) {
      for (int node : LaddersAt(y, on)) entered_.push_back(node);
      return;
    }
  }
  // The nearest floor from a little above down to a little below.
  for (int key = int(std::floor(y - kPlaceLift)); key <= int(std::floor(y + kPlaceReach)); ++key) {
    auto range = lines_.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
      const Line& l = it->second;
      const float centre = l.at;
      if (!l.up || centre <= y - kPlaceLift || centre > y + kPlaceReach || x < l.from || x > l.to) continue;
      if (l.kind != kSolid && l.kind != kCrumbling && l.kind != kThin) continue;
      const std::vector<int> floors = FloorsAt(l.at, at);
      if (!floors.empty()) {
        entered_.insert(entered_.end(), floors.begin(), floors.end());
        return;
      }
    }
  }
  Fly(-1, Flight{y, vy, at, Has(InWater(y), i), std::max(body_.maxJumps - 1, 0), 0, 0.0f});
}

void Reach::Expand(int index) {
  const Node node = nodes_[size_t(index)];
  const float w = area_.Width(), h = area_.Height();
  const int most = body_.maxJumps;
  if (!node.ladder) {
    const Motion& m = node.wet || area_.underwater ? body_.wet : body_.dry;
    Bits run = Empty();
    Set(run, X(node.first), X(node.last), false);
    Bits door = InDoor(node.y);
    And(door, run);
    if (X(node.first) < 0.0f || X(node.last) > w || Any(door)) leaves_[size_t(index)] = true;
    Fly(index, Flight{node.y, -m.jumpUp, run, node.wet, most - 1, 0, 0.0f});
    // Walked off either end.
    Bits off = Empty();
    Set(off, X(node.first - 1), X(node.first - 1), false);
    Set(off, X(node.last + 1), X(node.last + 1), false);
    And(off, Free(node.y));
    AndNot(off, Deadly(node.y));
    if (Any(off)) Fly(index, Flight{node.y, 0.0f, off, node.wet, most - 1, 0, 0.0f});
    // Dropped through a thin floor.
    if (node.thin) Fly(index, Flight{node.y, 0.0f, run, node.wet, most - 1, int(std::ceil(kDropTime / body_.step)), 0.0f});
    for (bool below : {false, true}) {
      Bits on = OnLadder(node.y, below);
      And(on, run);
      if (Any(on))
        for (int ladder : LaddersAt(node.y, on)) Link(index, ladder);
    }
    return;
  }
  // A ladder: from each rung, a jump off it or a drop.
  std::map<int, std::pair<int, int>> rows;
  for (const auto& cell : node.cells) {
    auto it = rows.find(cell.second);
    if (it == rows.end())
      rows[cell.second] = {cell.first, cell.first};
    else
      it->second = {std::min(it->second.first, cell.first), std::max(it->second.second, cell.first)};
  }
  for (const auto& [r, span] : rows) {
    const float x = kCell * float(span.first + span.second + 1) / 2.0f, y = kCell * float(r) + 4.0f;
    const int i = Index(x);
    if (i < 0 || i >= wide_ || !Has(Free(y), i) || Has(Deadly(y), i)) continue;
    const size_t column =
        size_t(std::clamp(int(std::floor(x / kRoomW)), 0, int(area_.rooms.right - area_.rooms.left) - 1));
    if (x < 0.0f || x > w || (y < 0.0f && column < area_.leavesTop.size() && area_.leavesTop[column]) ||
        (y > h && column < area_.leavesBottom.size() && area_.leavesBottom[column]) || Has(InDoor(y), i))
      leaves_[size_t(index)] = true;
    const bool wet = Has(InWater(y), i);
    const Motion& m = wet || area_.underwater ? body_.wet : body_.dry;
    Bits at = Empty();
    at[size_t(i) / 64] |= uint64_t(1) << (i % 64);
    Fly(index, Flight{y, -m.jumpUp, at, wet, 0, 0, 0.0f});
    Fly(index, Flight{y, 0.0f, at, wet, 0, 0, 0.0f});
  }
}

void Reach::Explore() {
  std::vector<bool> seen(nodes_.size(), false);
  std::deque<int> queue(entered_.begin(), entered_.end());
  while (!queue.empty()) {
    const int at = queue.front();
    queue.pop_front();
    if (size_t(at) < seen.size() && seen[size_t(at)]) continue;
    seen.resize(nodes_.size(), false);
    seen[size_t(at)] = true;
    if (size_t(at) >= expanded_flags_.size()) expanded_flags_.resize(nodes_.size(), false);
    if (!expanded_flags_[size_t(at)]) {
      expanded_flags_[size_t(at)] = true;
      Expand(at);
    }
    for (int to : next_[size_t(at)]) queue.push_back(to);
  }
  reached_ = seen;
  reached_.resize(nodes_.size(), false);
}

std::vector<std::string> Reach::KeptIn() const {
  std::vector<std::vector<int>> back(nodes_.size());
  for (size_t i = 0; i < next_.size(); ++i)
    for (int to : next_[i]) back[size_t(to)].push_back(int(i));
  std::vector<bool> out(leaves_);
  std::deque<int> queue;
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i]) queue.push_back(int(i));
  while (!queue.empty()) {
    const int at = queue.front();
    queue.pop_front();
    for (int from : back[size_t(at)])
      if (!out[size_t(from)]) {
        out[size_t(from)] = true;
        queue.push_back(from);
      }
  }
  std::vector<std::string> kept;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (out[i] || i >= reached_.size() || !reached_[i]) continue;
    const Node& n = nodes_[i];
    char text[128];
    if (n.ladder)
      std::snprintf(text, sizeof text, "climbing the ladder at cell (%d, %d)", n.cells.front().first,
                    n.cells.front().second);
    else
      std::snprintf(text, sizeof text, "standing at y %.0f, x from %.0f to %.0f%s", double(n.y), double(X(n.first)),
                    double(X(n.last)), n.wet || area_.underwater ? ", in water" : "");
    kept.push_back(text);
  }
  return kept;
}

bool Reach::StandsIn(const Box& goal) const {
  for (size_t i = 0; i < nodes_.size() && i < reached_.size(); ++i) {
    const Node& n = nodes_[i];
    if (reached_[i] && !n.ladder && goal.top <= n.y && n.y <= goal.bottom && X(n.first) <= goal.right &&
        goal.left <= X(n.last))
      return true;
  }
  return false;
}

std::vector<Reach::Spot> Reach::Spots() const {
  std::vector<Spot> spots;
  for (size_t i = 0; i < nodes_.size() && i < reached_.size(); ++i) {
    if (!reached_[i]) continue;
    const Node& n = nodes_[i];
    if (n.ladder) {
      for (const auto& cell : n.cells) spots.push_back(Spot{kCell * float(cell.first) + 4.0f, kCell * float(cell.second) + 4.0f, true});
    } else {
      for (int x = n.first; x <= n.last; x += 2) spots.push_back(Spot{X(x), n.y, false});
    }
  }
  return spots;
}

}  // namespace player_reach

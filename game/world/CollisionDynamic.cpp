#include "game/world/CollisionDynamic.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "engine/entity/NEntity.h"
#include "engine/gameplay/NAIComponent.h"
#include "engine/gameplay/NGodModeComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NNestedScratch.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSurfaceOverrideComponent.h"
#include "game/frame/VorlikGame.h"
#include "game/world/VorlikWorld.h"

const char* const CollisionDynamic::kPrimitiveName = "THE_DYNAMIC_COLLISION";

namespace {

constexpr float kCell = float(kCellPixels);
// Cells a gather may reach: the range cell keys keep apart.
constexpr int kMinCell = -32768;
constexpr int kMaxCell = 32767;

bool IsAny(NHashedString s, std::initializer_list<NHashedString> names) {
  for (NHashedString n : names)
    if (s == n) return true;
  return false;
}

// The surfaces of the cells a body cannot pass (IsWallType), as pieces name
// them; one list for the collision and everything else that asks.
bool IsWallSurface(NHashedString surface) {
  static const std::vector<NHashedString> walls = [] {
    std::vector<NHashedString> names;
    for (int type = 0; type <= VTT_Custom; ++type)
      if (IsWallType(type)) names.push_back(VorlikWorld::GetPhysMatForTileType(VorlikTileType(type)));
    return names;
  }();
  for (NHashedString wall : walls)
    if (surface == wall) return true;
  return false;
}

// The cell that holds coordinate v, inside the keyable range.
int DynamicCellOf(float v) {
  const float c = std::floor(v * 0.125f);
  if (c <= float(kMinCell)) return kMinCell;
  if (c >= float(kMaxCell)) return kMaxCell;
  return int(c);
}

NExpandedCollision MakeTileLine(NVec3 const& a, NVec3 const& b, VorlikTileType type) {
  NExpandedCollision piece = NExpandedCollision::MakeLine(a, b);
  piece.Surface = VorlikWorld::GetPhysMatForTileType(type);
  if (type == VTT_Ice) {
    piece.bHasGroundFriction = true;
    piece.GroundFriction = 1.5f;
  }
  return piece;
}

void Append(GeomCacheDatum& datum, NExpandedCollision const& piece) {
  // The rules make at most 8 lines a cell; a ninth would be a rule added
  // without growing the datum, and is dropped rather than written past it.
  if (datum.Count >= GeomCacheDatum::kCapacity) return;
  datum.Pieces[datum.Count++] = piece;
}

struct Pattern {
  VorlikTileType Block[4];
  // The cell's place in the block: 0 top-left, 1 top-right, 2 bottom-left,
  // 3 bottom-right.
  int Place;
  // The line as cell-corner offsets from the cell's top-left corner.
  int AX, AY, BX, BY;
  VorlikTileType Type;
};

// In the order they are tried; the first equal block decides.
const Pattern kPatterns[] = {
    // Hint lines one cell high over the outer top corners of a floor tile,
    // facing back over the floor.
    {{VTT_None, VTT_None, VTT_Solid, VTT_None}, 1, 0, 1, 0, 0, VTT_HintEdge},
    {{VTT_None, VTT_None, VTT_None, VTT_Solid}, 0, 1, 0, 1, 1, VTT_HintEdge},
    // A walkable top where a ladder shaft meets a floor or ledge beside it.
    {{VTT_None, VTT_Ladder, VTT_Solid, VTT_Ladder}, 3, 0, 0, 1, 0, VTT_Ladder},
    {{VTT_Ladder, VTT_None, VTT_Ladder, VTT_Solid}, 2, 0, 0, 1, 0, VTT_Ladder},
    {{VTT_None, VTT_Ladder, VTT_Ledge, VTT_Ladder}, 3, 0, 0, 1, 0, VTT_Ladder},
    {{VTT_Ladder, VTT_None, VTT_Ladder, VTT_Ledge}, 2, 0, 0, 1, 0, VTT_Ladder},
};

// The working lists of the overlap test, one per nesting level: a surface
// override may start another query while the outer one walks its list.
NNestedScratch<NExpandedCollision>& OverlapGeometry() {
  static NNestedScratch<NExpandedCollision> scratch;
  return scratch;
}

// Whether the body's entity has god mode switched on.
bool IsInGodMode(NCollisionInterface* body) {
  NCollisionInterfaceController* controller = body ? body->GetController() : nullptr;
  NRTTIBase* collisionOwner = controller ? controller->GetCollisionOwner() : nullptr;
  NGodModeComponent* god = collisionOwner ? Resolve<NGodModeComponent>(collisionOwner) : nullptr;
  return god && god->bGodMode;
}

}  // namespace

bool VorlikGame::NeedsLineDef(VorlikTileType centre, VorlikTileType neighbour, TileOrientation orientation) {
  if (centre == neighbour) return false;
  if (centre == VTT_None) return neighbour == VTT_Water || neighbour == VTT_Toxic;
  if (centre == VTT_VKill) return orientation == TO_Horizontal;
  if (centre == VTT_HKill) return orientation == TO_Vertical;
  return true;
}

VorlikTileType VorlikGame::GetLineDefTypeForEdge(VorlikTileType centre, VorlikTileType neighbour) {
  const bool open = centre == VTT_None || centre == VTT_Ledge || centre == VTT_Ladder;
  if (open && (neighbour == VTT_Water || neighbour == VTT_Toxic)) return VTT_Water_Exit;
  return centre;
}

CollisionDynamic::CollisionDynamic(VorlikWorld& world, POINT room) : World(&world), Room(room) {}

CollisionDynamic::~CollisionDynamic() = default;

CollisionDynamic* CollisionDynamic::Create(NCollisionComponent* collision,
                                           NCollisionInterfaceController* controller, VorlikWorld& world,
                                           POINT room) {
  CollisionDynamic* tiles = new CollisionDynamic(world, room);
  tiles->HitByOtherDelegate().add(&CollisionDynamic::OnHitByOther);
  tiles->SetCollisionFilterType(kCollisionFilterTiles);
  tiles->SetController(controller);
  if (collision) collision->AddPrimitive(tiles, NHashedString(kPrimitiveName));
  return tiles;
}

void CollisionDynamic::Renew(POINT room) {
  Window.reset();
  GeomCache.clear();
  Room = room;
}

NAABB CollisionDynamic::GetBoundingAABB() {
  return NAABB(NVec3(-10000.0f, -10000.0f, -10000.0f), NVec3(10000.0f, 10000.0f, 10000.0f));
}

bool CollisionDynamic::OnHitByOther(NCollisionInterface* /*self*/, NCollisionInterface* /*other*/,
                                    NCollisionResult const& /*hit*/) {
  return false;
}

void CollisionDynamic::CreateGeometryForTiles(GeomCacheDatum& datum, int cellX, int cellY,
                                              VorlikTileType centre, VorlikTileType neighbour, bool topEdge,
                                              NVec3 const& normal, NVec3 const& along, int startDX, int endDX,
                                              int startDY, int endDY) {
  const TileOrientation orientation = startDX == endDX   ? TO_Vertical
                                      : startDY == endDY ? TO_Horizontal
                                                         : TO_None;
  if (!VorlikGame::NeedsLineDef(centre, neighbour, orientation)) return;
  const VorlikTileType type = VorlikGame::GetLineDefTypeForEdge(centre, neighbour);
  // Ladders and ledges are one-way platforms on their top edge only.
  if (!topEdge && (type == VTT_Ladder || type == VTT_Ledge)) return;
  // Water, kill and deadly lines stand 2 units inside the cell that made them.
  const bool inset = type == VTT_Deadly || type == VTT_Water || type == VTT_Toxic || type == VTT_VKill ||
                     type == VTT_HKill || type == VTT_Water_Exit;
  const float shift = inset ? -2.0f : 0.0f;
  // The segment spans exactly the cell edge: along enters with weight 0.
  const NVec3 offset = normal * shift + along * 0.0f;
  const NVec3 a(float(cellX + startDX) * kCell, float(cellY + startDY) * kCell, 0.0f);
  const NVec3 b(float(cellX + endDX) * kCell, float(cellY + endDY) * kCell, 0.0f);
  Append(datum, MakeTileLine(a + offset, b + offset, type));
}

void CollisionDynamic::AddPatternedLine(GeomCacheDatum& datum, int ax, int ay, int bx, int by, float shift,
                                        VorlikTileType type) {
  const NVec3 move = NVec3(float(by - ay), -float(bx - ax), 0.0f) * (shift * kCell);
  const NVec3 a(float(ax) * kCell, float(ay) * kCell, 0.0f);
  const NVec3 b(float(bx) * kCell, float(by) * kCell, 0.0f);
  NExpandedCollision piece = NExpandedCollision::MakeLine(a + move, b + move);
  piece.Surface = VorlikWorld::GetPhysMatForTileType(type);
  Append(datum, piece);
}

void CollisionDynamic::CreateGeometryForPattern(GeomCacheDatum& datum, int cellX, int cellY, int blockX,
                                                int blockY, const VorlikTileType* block) {
  for (const Pattern& pattern : kPatterns) {
    if (block[0] != pattern.Block[0] || block[1] != pattern.Block[1] || block[2] != pattern.Block[2] ||
        block[3] != pattern.Block[3])
      continue;
    const int placeX = blockX + (pattern.Place & 1);
    const int placeY = blockY + (pattern.Place >> 1);
    if (cellX == placeX && cellY == placeY)
      AddPatternedLine(datum, cellX + pattern.AX, cellY + pattern.AY, cellX + pattern.BX, cellY + pattern.BY,
                       0.0f, pattern.Type);
    return;
  }
}

GeomCacheDatum& CollisionDynamic::CachedDatum(int roomX, int roomY, int cellX, int cellY) {
  const unsigned wx = unsigned(cellX - kWindowLeft), wy = unsigned(cellY - kWindowTop);
  const bool windowed = wx < unsigned(kWindowWidth) && wy < unsigned(kWindowHeight);
  GeomCacheDatum** slot = nullptr;
  if (windowed) {
    if (!Window) Window = std::make_unique<GeomCacheDatum*[]>(size_t(kWindowWidth) * kWindowHeight);
    slot = &Window[size_t(wy) * kWindowWidth + wx];
    if (*slot) return **slot;
  }
  const int key = VorlikWorld::CellKey(cellX, cellY);
  GeomCacheDatum* datum = GeomCache(key);
  if (!datum) {
    // t[dx + 1][dy + 1]: the cell and its eight neighbours.
    VorlikTileType t[3][3];
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        t[dx + 1][dy + 1] = VorlikTileType(World->GetCellType(roomX, roomY, cellX + dx, cellY + dy));
    GeomCacheDatum built;
    const VorlikTileType centre = t[1][1];
    CreateGeometryForTiles(built, cellX, cellY, centre, t[1][0], true, NVec3(0, -1, 0), NVec3(1, 0, 0), 0, 1,
                           0, 0);
    CreateGeometryForTiles(built, cellX, cellY, centre, t[1][2], false, NVec3(0, 1, 0), NVec3(-1, 0, 0), 1, 0,
                           1, 1);
    CreateGeometryForTiles(built, cellX, cellY, centre, t[0][1], false, NVec3(-1, 0, 0), NVec3(0, -1, 0), 0,
                           0, 1, 0);
    CreateGeometryForTiles(built, cellX, cellY, centre, t[2][1], false, NVec3(1, 0, 0), NVec3(0, 1, 0), 1, 1,
                           0, 1);
    // The four blocks holding the cell: top-left corners (x-1, y-1), (x, y-1),
    // (x-1, y), (x, y).
    const int corners[4][2] = {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}};
    for (const auto& c : corners) {
      const int i = c[0] + 1, j = c[1] + 1;
      const VorlikTileType block[4] = {t[i][j], t[i + 1][j], t[i][j + 1], t[i + 1][j + 1]};
      CreateGeometryForPattern(built, cellX, cellY, cellX + c[0], cellY + c[1], block);
    }
    GeomCache.insert(built, key);
    datum = GeomCache(key);
  }
  if (slot) *slot = datum;
  return *datum;
}

void CollisionDynamic::AppendPieces(NUtilVector<NExpandedCollision>& out, GeomCacheDatum const& datum,
                                    NCollisionBox* box) {
  for (int i = 0; i < datum.Count; ++i) {
    out.push(datum.Pieces[i]);
    if (!box) continue;
    NExpandedCollision& piece = out[out.count - 1];
    NVec3& a = piece.Data.Line.A;
    NVec3& b = piece.Data.Line.B;
    const float dx = b.x - a.x, dy = b.y - a.y;
    NVec2 d;
    // Tile lines lie along an axis: their direction needs no root. A line
    // of no length has no direction and is not lengthened.
    if (dy == 0.0f) {
      d = NVec2(dx > 0.0f ? 1.0f : dx < 0.0f ? -1.0f : 0.0f, 0.0f);
    } else if (dx == 0.0f) {
      d = NVec2(0.0f, dy > 0.0f ? 1.0f : -1.0f);
    } else {
      const float inverse = 1.0f / std::sqrt(dx * dx + dy * dy);
      d = inverse <= FLT_MAX ? NVec2(dx * inverse, dy * inverse) : NVec2(0.0f, 0.0f);
    }
    const NVec2 n(d.y, -d.x);
    // Out along the facing by the half extent on that axis (a water exit
    // line moves in), and longer by it at both ends: the box's centre
    // sweeps against the grown line.
    const float s = piece.Surface == PM_VTT_Water_Exit ? -1.0f : 1.0f;
    const float ex = box->Extents.x, ey = box->Extents.y;
    a += NVec3((s * n.x - d.x) * ex, (s * n.y - d.y) * ey, 0.0f);
    b += NVec3((s * n.x + d.x) * ex, (s * n.y + d.y) * ey, 0.0f);
  }
}

void CollisionDynamic::GetCachedGeometry(NUtilVector<NExpandedCollision>& out, NCollisionInterface* other,
                                         int roomX, int roomY, int cellX, int cellY) {
  AppendPieces(out, CachedDatum(roomX, roomY, cellX, cellY), other ? Cast<NCollisionBox>(other) : nullptr);
}

bool CollisionDynamic::GatherExpandedGeometry(NUtilVector<NExpandedCollision>& out,
                                              NCollisionInterface* against, NCollisionInterface* /*sweeper*/,
                                              NAABB const& region) {
  // A region at no real place meets no tile (and would make no cell range).
  if (!std::isfinite(region.Min.x) || !std::isfinite(region.Min.y) || !std::isfinite(region.Max.x) ||
      !std::isfinite(region.Max.y))
    return true;
  const int x0 = DynamicCellOf(region.Min.x) - 1, x1 = DynamicCellOf(region.Max.x) + 1;
  const int y0 = DynamicCellOf(region.Min.y) - 1, y1 = DynamicCellOf(region.Max.y) + 1;
  NCollisionBox* box = against ? Cast<NCollisionBox>(against) : nullptr;
  for (int x = x0; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y) AppendPieces(out, CachedDatum(Room.x, Room.y, x, y), box);
  return true;
}

bool CollisionDynamic::Intersects(NCollisionInterface* other, NVec3 const& pos,
                                  NCollisionInterface* /*sweeper*/, NUtilVector<NCollisionResult>& out) {
  if (!other || !Cast<NCollisionBox>(other)) return false;
  NNestedScratch<NExpandedCollision>::Lease geometry(OverlapGeometry());
  const NAABB gatherBox = other->GetStandardTraversalAABB(pos, pos, AABBFlagGrowBySkin);
  const NAABB box = other->GetStandardTraversalAABB(pos, pos, 0);
  // No mover: the lines come back as cached, unexpanded.
  GatherExpandedGeometry(*geometry, nullptr, nullptr, gatherBox);

  const float width = box.Max.x - box.Min.x;
  const float height = box.Max.y - box.Min.y;
  NSurfaceOverrideComponent* surfaces = nullptr;
  bool surfacesKnown = false;
  bool any = false;
  for (unsigned i = 0; i < geometry->count; ++i) {
    const NExpandedCollision& piece = (*geometry)[i];
    const float x1 = piece.Data.Line.A.x, y1 = piece.Data.Line.A.y;
    const float x2 = piece.Data.Line.B.x, y2 = piece.Data.Line.B.y;
    float fraction = 0.0f;
    if (std::fabs(x1 - x2) < 0.0001f) {
      const bool overlaps = box.Min.x <= x1 && x1 <= box.Max.x && std::fmin(y1, y2) <= box.Max.y &&
                            std::fmax(y1, y2) >= box.Min.y;
      if (!overlaps) continue;
      // A box of no width has no share to divide: the line is at its edge.
      fraction = width > 0.0f ? (x1 - box.Min.x) / width : 0.0f;
      if (y1 > y2) fraction = 1.0f - fraction;
    } else if (std::fabs(y1 - y2) < 0.0001f) {
      const bool overlaps = box.Min.y <= y1 && y1 <= box.Max.y && std::fmin(x1, x2) <= box.Max.x &&
                            std::fmax(x1, x2) >= box.Min.x;
      if (!overlaps) continue;
      fraction = height > 0.0f ? (y1 - box.Min.y) / height : 0.0f;
      if (x2 > x1) fraction = 1.0f - fraction;
    } else {
      continue;
    }
    NCollisionResult record;
    record.Hit = GetHandle();
    record.OverlapFraction = fraction;
    record.Piece = piece;
    if (!surfacesKnown) {
      surfacesKnown = true;
      surfaces = Resolve<NSurfaceOverrideComponent>(other);
    }
    if (surfaces) surfaces->OverrideSurface(record.Piece.Surface);
    out.push(record);
    any = true;
  }
  return any;
}

bool CollisionDynamic::PingsOther(NCollisionInterface* other, NCollisionResult* hit) {
  return !hit || InternalPingBlockFunction(other, true, false, hit->Piece.Surface);
}

bool CollisionDynamic::BlocksOther(NCollisionInterface* other, NCollisionResult* hit) {
  return !hit || InternalPingBlockFunction(other, true, true, hit->Piece.Surface);
}

bool CollisionDynamic::BlocksOtherResult(NCollisionInterface* other, NCollisionResult const& hit) {
  return InternalPingBlockFunction(other, false, true, hit.Piece.Surface);
}

bool CollisionDynamic::InternalPingBlockFunction(NCollisionInterface* other, bool consultOwner,
                                                 bool blockQuestion, NHashedString surface) {
  if (IsWallSurface(surface)) return true;
  // A kill line marks a pit: to a body that cannot die it is a floor, so
  // nothing takes it out of the world. (Deadly lines stop every body once a
  // hit is resolved, a hero in god mode on spikes included.)
  if (IsAny(surface, {PM_VTT_VKill, PM_VTT_HKill}) && IsInGodMode(other)) return true;
  // Wet and kill lines are felt but never stand in the way.
  if (IsAny(surface, {PM_VTT_Water, PM_VTT_Water_Exit, PM_VTT_Toxic, PM_VTT_VKill, PM_VTT_HKill}))
    return !blockQuestion;
  if (surface == PM_VTT_Ledge || surface == PM_VTT_Ladder) {
    NPhysicsComponent* physics = other ? Resolve<NPhysicsComponent>(other) : nullptr;
    return physics ? !physics->IgnoreShallowLedges() : true;
  }
  if (surface == PM_VTT_HintEdge || surface == PM_VTT_HintWall) {
    // Hints steer walking AI bodies only.
    NAIComponent* ai = other ? Resolve<NAIComponent>(other) : nullptr;
    NPhysicsComponent* physics = other ? Resolve<NPhysicsComponent>(other) : nullptr;
    if (!ai || !physics) return false;
    if (ai->bIgnoreHintWalls) return false;
    if (physics->bGrounded || physics->bOldGrounded) return true;
    return surface == PM_VTT_HintWall;
  }
  if (surface == PM_VTT_Deadly) {
    if (!consultOwner) return true;
    NCollisionInterfaceController* controller = other ? other->GetController() : nullptr;
    NRTTIBase* collisionOwner = controller ? controller->GetCollisionOwner() : nullptr;
    NEntity* entity = collisionOwner ? Resolve<NEntity>(collisionOwner) : nullptr;
    // The player dies on contact elsewhere; the line itself spares it.
    static const NHashedString player("Player");
    return entity && !entity->IsA(player);
  }
  return false;
}

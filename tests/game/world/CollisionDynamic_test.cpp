// The room's tile collision: the lines each tile configuration makes, the
// cache, the overlap test, what each surface does to each kind of mover,
// and bodies moved by the real physics over tiles. Cells are 8 units; y
// grows downward.

#include "game/world/CollisionDynamic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/gameplay/NAIComponent.h"
#include "engine/gameplay/NGodModeComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/physics/NSurfaceOverrideComponent.h"
#include "game/frame/VorlikGame.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/physics/PlatformerSupport.h"
#include "tests/game/world/TileCollisionSupport.h"

namespace {

using physics_test::Controls;
using physics_test::GameStep;
using physics_test::PhysicsTest;
using physics_test::PlacedBox;
using physics_test::PlacedPoint;
using tile_test::TileRooms;

// An entity class of the player's name, for the rule that spares the player.
class Player : public NEntity {
  NRTTI_DECLARE(Player, NEntity)
};

struct Line {
  float ax, ay, bx, by;
  std::string surface;
  bool friction = false;

  bool operator==(const Line& o) const {
    return ax == o.ax && ay == o.ay && bx == o.bx && by == o.by && surface == o.surface &&
           friction == o.friction;
  }
};

void PrintTo(const Line& l, std::ostream* os) {
  *os << "(" << l.ax << ", " << l.ay << ") -> (" << l.bx << ", " << l.by << ") " << l.surface
      << (l.friction ? " friction" : "");
}

std::vector<Line> AsLines(NUtilVector<NExpandedCollision> const& pieces) {
  std::vector<Line> lines;
  for (const NExpandedCollision& p : pieces) {
    EXPECT_EQ(p.Kind, NExpandedCollision::KindLine);
    EXPECT_EQ(p.Data.Line.A.z, 0.0f);
    EXPECT_EQ(p.Data.Line.B.z, 0.0f);
    if (p.bHasGroundFriction)
      EXPECT_EQ(p.GroundFriction, 1.5f);
    else
      EXPECT_EQ(p.GroundFriction, 0.0f);
    const char* name = p.Surface.getString();
    lines.push_back({p.Data.Line.A.x, p.Data.Line.A.y, p.Data.Line.B.x, p.Data.Line.B.y, name ? name : "",
                     p.bHasGroundFriction});
  }
  return lines;
}

// The lines one cell hands to a mover (none: as cached).
std::vector<Line> CellLines(CollisionDynamic& tiles, int x, int y, NCollisionInterface* mover = nullptr) {
  NUtilVector<NExpandedCollision> out;
  tiles.GetCachedGeometry(out, mover, 0, 0, x, y);
  return AsLines(out);
}

class TileCollision : public PhysicsTest {
 protected:
  TileRooms rooms;
};

// ---- The lines of tile configurations ----

TEST_F(TileCollision, TileConfigurationsMakeTheirGoldenLines) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;  // drawn from cell (9, 9)
    int x, y;                       // the cell asked for
    std::vector<Line> lines;
  };
  const Case kCases[] = {
      {"a lone solid: four edges winding clockwise, facing out",
       {"...", ".#.", "..."},
       10,
       10,
       {{80, 80, 88, 80, "PM_VTT_Solid"},
        {88, 88, 80, 88, "PM_VTT_Solid"},
        {80, 88, 80, 80, "PM_VTT_Solid"},
        {88, 80, 88, 88, "PM_VTT_Solid"}}},
      {"above-left of a lone solid: a hint on its right edge, facing right",
       {"...", ".#.", "..."},
       9,
       9,
       {{80, 72, 80, 80, "PM_VTT_HintEdge"}}},
      {"above-right of a lone solid: a hint on its left edge, facing left",
       {"...", ".#.", "..."},
       11,
       9,
       {{88, 80, 88, 72, "PM_VTT_HintEdge"}}},
      {"straight above a lone solid: nothing", {"...", ".#.", "..."}, 10, 9, {}},
      {"a ledge under empty: its top edge only",
       {"...", ".=.", "..."},
       10,
       10,
       {{80, 80, 88, 80, "PM_VTT_Ledge"}}},
      {"a ledge under a ledge: nothing", {".=.", ".=.", "..."}, 10, 10, {}},
      {"a ledge beside water: a water exit 2 inside it",
       {"...", ".=~", "..."},
       10,
       10,
       {{80, 80, 88, 80, "PM_VTT_Ledge"}, {86, 80, 86, 88, "PM_VTT_Water_Exit"}}},
      {"a water surface: the water line 2 below it, facing up",
       {"...", "~~~", "~~~"},
       10,
       10,
       {{80, 82, 88, 82, "PM_VTT_Water"}}},
      {"above a water surface: the exit line 2 above it, facing down",
       {"...", "~~~", "~~~"},
       10,
       9,
       {{88, 78, 80, 78, "PM_VTT_Water_Exit"}}},
      {"a VKill: top and bottom, 2 inside",
       {"...", ".V.", "..."},
       10,
       10,
       {{80, 82, 88, 82, "PM_VTT_VKill"}, {88, 86, 80, 86, "PM_VTT_VKill"}}},
      {"an HKill: left and right, 2 inside",
       {"...", ".K.", "..."},
       10,
       10,
       {{82, 88, 82, 80, "PM_VTT_HKill"}, {86, 80, 86, 88, "PM_VTT_HKill"}}},
      {"solid beside ice: the solid's side of the shared edge",
       {"....", ".#I.", "...."},
       10,
       10,
       {{80, 80, 88, 80, "PM_VTT_Solid"},
        {88, 88, 80, 88, "PM_VTT_Solid"},
        {80, 88, 80, 80, "PM_VTT_Solid"},
        {88, 80, 88, 88, "PM_VTT_Solid"}}},
      {"ice beside solid: the ice's side, facing the other way, with friction",
       {"....", ".#I.", "...."},
       11,
       10,
       {{88, 80, 96, 80, "PM_VTT_Ice", true},
        {96, 88, 88, 88, "PM_VTT_Ice", true},
        {88, 88, 88, 80, "PM_VTT_Ice", true},
        {96, 80, 96, 88, "PM_VTT_Ice", true}}},
      {"a ladder shaft beside a floor: a top level with the floor",
       {".H.", "#H.", ".H."},
       10,
       10,
       {{80, 80, 88, 80, "PM_VTT_Ladder"}}},
      {"a ladder shaft beside a ledge on its right: a top level with it",
       {".H.", ".H=", ".H."},
       10,
       10,
       {{80, 80, 88, 80, "PM_VTT_Ladder"}}},
      {"inside a ladder shaft: nothing", {".H.", ".H.", ".H."}, 10, 10, {}},
      {"an all-solid block: an empty datum", {"###", "###", "###"}, 10, 10, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TileRooms fresh;
    fresh.Draw(9, 9, c.rows);
    auto tiles = fresh.Collision();
    EXPECT_EQ(CellLines(*tiles, c.x, c.y), c.lines);
    // Built once and kept, an empty datum too.
    ASSERT_NE(tiles->GeomCache(VorlikWorld::CellKey(c.x, c.y)), nullptr);
    EXPECT_EQ(tiles->GeomCache(VorlikWorld::CellKey(c.x, c.y))->Count, int(c.lines.size()));
  }
}

TEST_F(TileCollision, EdgeRulesFollowTheCentreType) {
  struct Case {
    VorlikTileType centre, neighbour;
    TileOrientation orientation;
    bool needs;
    VorlikTileType type;
  };
  const Case kCases[] = {
      {VTT_Solid, VTT_Solid, TO_Horizontal, false, VTT_Solid},
      {VTT_None, VTT_Solid, TO_Horizontal, false, VTT_None},
      {VTT_None, VTT_Water, TO_Vertical, true, VTT_Water_Exit},
      {VTT_None, VTT_Toxic, TO_Horizontal, true, VTT_Water_Exit},
      {VTT_Ledge, VTT_Toxic, TO_Vertical, true, VTT_Water_Exit},
      {VTT_Ladder, VTT_Water, TO_Horizontal, true, VTT_Water_Exit},
      {VTT_Solid, VTT_Water, TO_Horizontal, true, VTT_Solid},
      {VTT_VKill, VTT_None, TO_Horizontal, true, VTT_VKill},
      {VTT_VKill, VTT_None, TO_Vertical, false, VTT_VKill},
      {VTT_HKill, VTT_None, TO_Vertical, true, VTT_HKill},
      {VTT_HKill, VTT_None, TO_Horizontal, false, VTT_HKill},
      {VTT_Crumbling, VTT_None, TO_None, true, VTT_Crumbling},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << int(c.centre) << " by " << int(c.neighbour) << " on "
                                    << int(c.orientation));
    EXPECT_EQ(VorlikGame::NeedsLineDef(c.centre, c.neighbour, c.orientation), c.needs);
    EXPECT_EQ(VorlikGame::GetLineDefTypeForEdge(c.centre, c.neighbour), c.type);
  }
}

// ---- Cache keys and expansion ----

TEST_F(TileCollision, CellKeysKeepNegativeCellsApart) {
  struct Case {
    int x, y;
    int32_t key;
  };
  const Case kCases[] = {
      {-1, 0, 65535}, {0, -1, -65536}, {1, 1, 65537}, {-1, -1, -1}, {-32768, 32767, 0x7FFF8000}};
  rooms.Draw(0, 0, {"."});
  auto tiles = rooms.Collision();
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(VorlikWorld::CellKey(c.x, c.y), c.key);
    CellLines(*tiles, c.x, c.y);
    EXPECT_NE(tiles->GeomCache(c.key), nullptr);
  }
  EXPECT_EQ(tiles->GeomCache.size(), std::size(kCases));
}

TEST_F(TileCollision, BoxMoversGetLinesGrownByTheirHalfExtents) {
  rooms.Draw(9, 9, {"...", "~~~", "~~~", "#.."});
  auto tiles = rooms.Collision();
  PlacedBox box(NVec3(), NVec3(4, 3, 1));
  PlacedPoint point{NVec3()};
  // Out along the facing by the half extent of that axis (a water exit line
  // in), and longer by the half extent at both ends.
  EXPECT_EQ(CellLines(*tiles, 10, 10, &box.shape), (std::vector<Line>{{76, 79, 92, 79, "PM_VTT_Water"}}));
  EXPECT_EQ(CellLines(*tiles, 10, 9, &box.shape), (std::vector<Line>{{92, 75, 76, 75, "PM_VTT_Water_Exit"}}));
  EXPECT_EQ(CellLines(*tiles, 9, 12, &box.shape),
            (std::vector<Line>{{68, 93, 84, 93, "PM_VTT_Solid"},      // top: up by 3
                               {84, 107, 68, 107, "PM_VTT_Solid"},    // bottom: down by 3
                               {68, 107, 68, 93, "PM_VTT_Solid"},     // left: left by 4
                               {84, 93, 84, 107, "PM_VTT_Solid"}}));  // right: right by 4
  // Points and the cache keep the lines as they are.
  EXPECT_EQ(CellLines(*tiles, 10, 10, &point.shape), (std::vector<Line>{{80, 82, 88, 82, "PM_VTT_Water"}}));
  EXPECT_EQ(CellLines(*tiles, 10, 10), (std::vector<Line>{{80, 82, 88, 82, "PM_VTT_Water"}}));
}

TEST_F(TileCollision, GatherCoversTheRegionAndOneCellAround) {
  // The region holds cells 10 and 11 across: a lone solid in cell 12 is in
  // the margin, one in cell 13 beyond it.
  struct Case {
    const char* name;
    int solidX;
    bool seen;
  };
  const Case kCases[] = {{"in the margin", 12, true}, {"beyond the margin", 13, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TileRooms fresh;
    fresh.Draw(c.solidX, 10, {"#"});
    auto tiles = fresh.Collision();
    NUtilVector<NExpandedCollision> out;
    EXPECT_TRUE(
        tiles->GatherExpandedGeometry(out, nullptr, nullptr, NAABB(NVec3(80, 80, 0), NVec3(95.9f, 87, 0))));
    bool solid = false;
    for (const Line& l : AsLines(out)) solid |= l.surface == "PM_VTT_Solid";
    EXPECT_EQ(solid, c.seen);
    // Cells 9..12 across (3 of the region and one each side) by 9..11 down.
    EXPECT_EQ(tiles->GeomCache.size(), 4u * 3u);
  }
  // A region at no real place meets nothing and builds nothing.
  auto tiles = rooms.Collision();
  NUtilVector<NExpandedCollision> out;
  EXPECT_TRUE(tiles->GatherExpandedGeometry(
      out, nullptr, nullptr, NAABB(NVec3(NAN, 0, 0), NVec3(std::numeric_limits<float>::infinity(), 8, 0))));
  EXPECT_EQ(out.count, 0u);
  EXPECT_EQ(tiles->GeomCache.size(), 0u);
}

TEST_F(TileCollision, RenewForgetsTheCellsBuiltFromOldTiles) {
  rooms.Draw(10, 10, {"#"});
  auto tiles = rooms.Collision();
  EXPECT_EQ(CellLines(*tiles, 10, 10).size(), 4u);
  rooms.Draw(10, 10, {"."});
  EXPECT_EQ(CellLines(*tiles, 10, 10).size(), 4u) << "the cache answers until renewed";
  tiles->Renew(POINT{0, 0});
  EXPECT_EQ(tiles->GeomCache.size(), 0u);
  EXPECT_TRUE(CellLines(*tiles, 10, 10).empty());
}

TEST_F(TileCollision, CreatedAsTheWorldEntityMakesIt) {
  auto spatial = physics_test::Build({physics_test::Spatial(0, 0), entity_test::Node("Collision", {}, {})});
  NCollisionComponent* collision = spatial->GetComponent<NCollisionComponent>();
  ASSERT_NE(collision, nullptr);
  CollisionDynamic* tiles = CollisionDynamic::Create(collision, &rooms.origin, rooms.world, POINT{0, 0});
  EXPECT_EQ(collision->GetPrimitiveByName(NHashedString("THE_DYNAMIC_COLLISION")), tiles);
  EXPECT_EQ(tiles->GetCollisionFilterType(), 2u);
  EXPECT_EQ(tiles->GetController(), &rooms.origin);
  EXPECT_TRUE(tiles->IsA(NHashedString("NCollisionInstance")));
  EXPECT_EQ(tiles->GetClassName(), NHashedString("CollisionDynamic"));
  EXPECT_FALSE(tiles->OtherHitMe(tiles, tiles, NCollisionResult()));
  // Seen only by masks holding bit 2; any single mask passes.
  const uint32_t none = 0;
  EXPECT_FALSE(tiles->PassesFilters(none, uint32_t(1)));
  EXPECT_TRUE(tiles->PassesFilters(none, uint32_t(2)));
  EXPECT_TRUE(tiles->PassesFilters(uint32_t(1)));
  // The component owns it: deleting the primitives unlists it.
  collision->DeletePrimitives();
  EXPECT_EQ(NCollisionSpace::GetInstance()->Primitives.find(tiles), -1);
}

// ---- Overlap test ----

TEST_F(TileCollision, OverlapsReportTheShareOfTheBoxInsideEachLine) {
  // A solid column from cell (10, 5) to (10, 15): lines at x 80 (upward) and
  // x 88 (downward) along its sides.
  std::vector<std::string> column(11, "#");
  rooms.Draw(10, 5, column);
  auto tiles = rooms.Collision();
  struct Case {
    const char* name;
    float x, ex;
    std::vector<float> fractions;  // of the records in gather order
  };
  const Case kCases[] = {
      {"touching the right side from outside", 92, 4, {0, 0}},
      {"filling the cell: touching both sides from inside", 84, 4, {1, 1, 1, 1}},
      {"straddling the right side", 88, 4, {0.5f, 0.5f}},
      {"a box of no width on the right side", 88, 0, {0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PlacedBox box(NVec3(), NVec3(c.ex, 4, 1));
    NUtilVector<NCollisionResult> out;
    // Rows 76..84 meet the side lines of cells 9 and 10, and no top or bottom.
    EXPECT_EQ(tiles->Intersects(&box.shape, NVec3(c.x, 80, 0), nullptr, out), !c.fractions.empty());
    ASSERT_EQ(out.count, c.fractions.size());
    for (unsigned i = 0; i < out.count; ++i) {
      EXPECT_EQ(out[i].OverlapFraction, c.fractions[i]) << i;
      EXPECT_EQ(out[i].Hit, tiles->GetHandle());
      EXPECT_EQ(out[i].Piece.Surface, PM_VTT_Solid);
      EXPECT_TRUE(std::isinf(out[i].T));
      EXPECT_EQ(out[i].Position, NVec3());
    }
  }
  // Away from every line, and for movers that are not boxes: nothing.
  PlacedBox box(NVec3(), NVec3(4, 4, 1));
  PlacedPoint point{NVec3()};
  NUtilVector<NCollisionResult> out;
  EXPECT_FALSE(tiles->Intersects(&box.shape, NVec3(40, 80, 0), nullptr, out));
  EXPECT_FALSE(tiles->Intersects(&point.shape, NVec3(88, 80, 0), nullptr, out));
  EXPECT_FALSE(tiles->Intersects(nullptr, NVec3(88, 80, 0), nullptr, out));
  EXPECT_EQ(out.count, 0u);
}

// ---- Ping and block answers ----

// Movers of every kind the rules tell apart.
class MoverKinds {
 public:
  MoverKinds() {
    body = Body<NEntity>();
    dropping = Body<NEntity>();
    physics_test::PhysicsOf(*dropping)->DownJumpTime = 0.1f;
    walker = Body<NEntity>();
    walker->AddComponent<NAIComponent>();
    physics_test::PhysicsOf(*walker)->bGrounded = true;
    airborne = Body<NEntity>();
    airborne->AddComponent<NAIComponent>();
    physics_test::PhysicsOf(*airborne)->bGrounded = false;
    physics_test::PhysicsOf(*airborne)->bOldGrounded = false;
    justLeft = Body<NEntity>();
    justLeft->AddComponent<NAIComponent>();
    physics_test::PhysicsOf(*justLeft)->bGrounded = false;
    physics_test::PhysicsOf(*justLeft)->bOldGrounded = true;
    blind = Body<NEntity>();
    blind->AddComponent<NAIComponent>()->bIgnoreHintWalls = true;
    physics_test::PhysicsOf(*blind)->bGrounded = true;
    player = Body<Player>();
    godPlayer = Body<Player>();
    godPlayer->AddComponent<NGodModeComponent>()->bGodMode = true;
    godWalker = Body<NEntity>();
    godWalker->AddComponent<NAIComponent>();
    godWalker->AddComponent<NGodModeComponent>()->bGodMode = true;
    // The switch there but off: a player as any other.
    godOffPlayer = Body<Player>();
    godOffPlayer->AddComponent<NGodModeComponent>();
  }

  static NCollisionInterface* BoxOf(NEntity& entity) {
    return entity.GetComponent<NCollisionComponent>()->GetActivePrimitive();
  }

  // A free box with no owner, and the boxes of the bodies.
  PlacedBox bare{NVec3(), NVec3(4, 4, 1)};
  std::unique_ptr<NEntity> body, dropping, walker, airborne, justLeft, blind, player, godPlayer, godWalker,
      godOffPlayer;

 private:
  // A body of half extents (4, 4) with physics, of the given entity class.
  template <typename EntityClass>
  static std::unique_ptr<NEntity> Body() {
    physics_test::StartPhysics();
    auto entity = std::make_unique<EntityClass>();
    NDefFileNode root;
    root.AddChild(physics_test::Spatial(-500, -500));
    root.AddChild(entity_test::Node("Collision", {},
                                    {physics_test::BoxPrimitive("Body", 4, 4, {{"Default", "true"}})}));
    root.AddChild(physics_test::Physics({physics_test::StandardSet()}));
    NDefinitionApplicator::ApplyDefinitionRoot(entity.get(), root);
    physics_test::PhysicsOf(*entity)->bGrounded = true;
    return entity;
  }
};

TEST_F(TileCollision, SurfacesPingAndBlockMoversByTheirRules) {
  MoverKinds m;
  rooms.Draw(0, 0, {"."});
  auto tiles = rooms.Collision();
  struct Mover {
    const char* name;
    NCollisionInterface* box;
  };
  const Mover movers[] = {{"bare box", &m.bare.shape},
                          {"body", MoverKinds::BoxOf(*m.body)},
                          {"body dropping through ledges", MoverKinds::BoxOf(*m.dropping)},
                          {"grounded AI walker", MoverKinds::BoxOf(*m.walker)},
                          {"airborne AI walker", MoverKinds::BoxOf(*m.airborne)},
                          {"AI walker that just left the ground", MoverKinds::BoxOf(*m.justLeft)},
                          {"AI walker ignoring hints", MoverKinds::BoxOf(*m.blind)},
                          {"player", MoverKinds::BoxOf(*m.player)},
                          {"player in god mode", MoverKinds::BoxOf(*m.godPlayer)},
                          {"grounded AI walker in god mode", MoverKinds::BoxOf(*m.godWalker)},
                          {"player with god mode off", MoverKinds::BoxOf(*m.godOffPlayer)}};
  constexpr int kMovers = int(std::size(movers));
  // Answers per mover in the order above: ping, block, block of a hit.
  struct Row {
    std::vector<const char*> surfaces;
    const char* answers[kMovers];
  };
  const char* const kAll = "PBR";
  const char* const kPingOnly = "P..";
  const char* const kNothing = "...";
  const Row kRows[] = {
      {{"PM_VTT_Solid", "PM_VTT_Ice", "PM_VTT_NoClimb", "PM_VTT_NoEffects", "PM_VTT_Soft", "PM_VTT_Hard",
        "PM_VTT_VoidSolid", "PM_VTT_Crumbling"},
       {kAll, kAll, kAll, kAll, kAll, kAll, kAll, kAll, kAll, kAll, kAll}},
      {{"PM_VTT_Water", "PM_VTT_Water_Exit", "PM_VTT_Toxic"},
       {kPingOnly, kPingOnly, kPingOnly, kPingOnly, kPingOnly, kPingOnly, kPingOnly, kPingOnly, kPingOnly,
        kPingOnly, kPingOnly}},
      // Kill lines are felt, but a body that cannot die stands on them.
      {{"PM_VTT_VKill", "PM_VTT_HKill"},
       {kPingOnly, kPingOnly, kPingOnly, kPingOnly, kPingOnly, kPingOnly, kPingOnly, kPingOnly, kAll, kAll,
        kPingOnly}},
      // Ledges and ladders let a body through only while it drops through them.
      {{"PM_VTT_Ledge", "PM_VTT_Ladder"}, {kAll, kAll, kNothing, kAll, kAll, kAll, kAll, kAll, kAll, kAll, kAll}},
      // Hints stop walking AI bodies; in the air only the walls do.
      {{"PM_VTT_HintEdge"},
       {kNothing, kNothing, kNothing, kAll, kNothing, kAll, kNothing, kNothing, kNothing, kAll, kNothing}},
      {{"PM_VTT_HintWall"},
       {kNothing, kNothing, kNothing, kAll, kAll, kAll, kNothing, kNothing, kNothing, kAll, kNothing}},
      // Deadly spares the player, and a box that has no owner, until a hit
      // is resolved: then it blocks every body, a player in god mode too.
      {{"PM_VTT_Deadly"}, {"..R", kAll, kAll, kAll, kAll, kAll, kAll, "..R", "..R", kAll, "..R"}},
      {{"PM_VTT_None", "PM_VTT_Reserved", "PM_VTT_Custom", ""},
       {kNothing, kNothing, kNothing, kNothing, kNothing, kNothing, kNothing, kNothing, kNothing, kNothing,
        kNothing}},
  };
  for (const Row& row : kRows) {
    for (const char* surface : row.surfaces) {
      for (int i = 0; i < kMovers; ++i) {
        SCOPED_TRACE(testing::Message() << surface << " against " << movers[i].name);
        NCollisionResult hit;
        hit.Hit = tiles->GetHandle();
        hit.Piece = NExpandedCollision::MakeLine(NVec3(0, 0, 0), NVec3(8, 0, 0));
        hit.Piece.Surface = surface[0] ? NHashedString(surface) : gEmptyStr;
        const std::string expected = row.answers[i];
        EXPECT_EQ(tiles->PingsOther(movers[i].box, &hit), expected[0] == 'P');
        EXPECT_EQ(tiles->BlocksOther(movers[i].box, &hit), expected[1] == 'B');
        EXPECT_EQ(tiles->BlocksOtherResult(movers[i].box, hit), expected[2] == 'R');
        // Asked without a hit, the answer is yes.
        EXPECT_TRUE(tiles->PingsOther(movers[i].box, nullptr));
        EXPECT_TRUE(tiles->BlocksOther(movers[i].box, nullptr));
      }
    }
  }
}

// ---- Nested queries ----

// A surface override that renames solid to ice and, the first time it is
// asked, runs a sweep and an overlap test of another box from inside the
// outer query.
struct NestedProbe {
  static inline NCollisionInterface* probe = nullptr;
  static inline bool running = false;
  static inline std::vector<std::string> sweepSurfaces;
  static inline unsigned overlaps = 0;

  static void Rename(NHashedString& surface) {
    if (surface == PM_VTT_Solid) surface = PM_VTT_Ice;
    if (running || !probe) return;
    running = true;
    NUtilVector<NCollisionResult> results;
    NCollisionSpace::GetInstance()->Sweep(results, probe, NVec3(84, 40, 0), NVec3(84, 100, 0), 0,
                                          0xFFFFFFFFu);
    for (unsigned i = 0; i + 1 < results.count; ++i)
      sweepSurfaces.push_back(results[i].Piece.Surface.getString());
    results.clear();
    NCollisionSpace::GetInstance()->Intersects(results, probe, NVec3(84, 84, 0), 0, 0xFFFFFFFFu);
    overlaps = results.count;
    probe = nullptr;
    running = false;
  }
};

TEST_F(TileCollision, AQueryStartedFromInsideAnotherLeavesTheOuterOneWhole) {
  rooms.Draw(9, 9, {"...", ".#.", "..."});
  auto tiles = rooms.Collision();
  auto mover = physics_test::Build(
      {physics_test::Spatial(0, 0),
       entity_test::Node("Collision", {},
                         {physics_test::BoxPrimitive("Body", 4, 4, {{"Default", "true"}})})});
  mover->AddComponent<NSurfaceOverrideComponent>()->OverrideSurfaceDelegate.add(&NestedProbe::Rename);
  NCollisionInterface* moverBox = mover->GetComponent<NCollisionComponent>()->GetActivePrimitive();
  PlacedBox probe(NVec3(), NVec3(4, 4, 1));

  struct Case {
    const char* name;
    bool sweep;
  };
  for (const Case& c : {Case{"overlap test", false}, Case{"sweep", true}}) {
    SCOPED_TRACE(c.name);
    NestedProbe::probe = &probe.shape;
    NestedProbe::sweepSurfaces.clear();
    NestedProbe::overlaps = 0;
    NUtilVector<NCollisionResult> results;
    if (c.sweep) {
      // Down onto the lone solid from above: stopped on its top, as ice.
      NCollisionSpace::GetInstance()->Sweep(results, moverBox, NVec3(84, 40, 0), NVec3(84, 100, 0), 0,
                                            0xFFFFFFFFu);
      ASSERT_EQ(results.count, 2u);
      EXPECT_EQ(results[0].Piece.Surface, PM_VTT_Ice);
      EXPECT_NEAR(results[1].Position.y, 76 - NCollisionSpace::GetSkin(), 1e-4f);
    } else {
      // Filling the lone solid: its four lines, each as ice, and the two
      // hints standing on its top corners.
      EXPECT_TRUE(
          NCollisionSpace::GetInstance()->Intersects(results, moverBox, NVec3(84, 84, 0), 0, 0xFFFFFFFFu));
      std::vector<std::string> surfaces;
      for (const NCollisionResult& r : results) surfaces.push_back(r.Piece.Surface.getString());
      std::sort(surfaces.begin(), surfaces.end());
      EXPECT_EQ(surfaces, (std::vector<std::string>{"PM_VTT_HintEdge", "PM_VTT_HintEdge", "PM_VTT_Ice",
                                                    "PM_VTT_Ice", "PM_VTT_Ice", "PM_VTT_Ice"}));
    }
    // The inner queries saw the solid as it is, without the override.
    EXPECT_EQ(NestedProbe::sweepSurfaces, std::vector<std::string>{"PM_VTT_Solid"});
    EXPECT_EQ(NestedProbe::overlaps, 6u);
  }
}

// ---- Bodies moved by the real physics ----

const float kDt = 1.0f / 60;
const float kSkin = NCollisionSpace::DefaultSkin;

// Records the surface of every tile line a body's moves touch.
struct TouchLog {
  static inline std::vector<std::string> surfaces;
  static void Record(NEntity*, NCollisionInterface*, NCollisionInterface* other,
                     NCollisionResult const& hit) {
    // A body standing still touches its floor every step: runs of one
    // surface are kept once.
    if (!Cast<CollisionDynamic>(other)) return;
    const std::string surface = hit.Piece.Surface.getString();
    if (surfaces.empty() || surfaces.back() != surface) surfaces.push_back(surface);
  }
};

class TileScenario : public TileCollision {
 protected:
  void SetUp() override {
    TileCollision::SetUp();
    NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
    TouchLog::surfaces.clear();
  }

  // A body of half extents (4, 4) at (x, y) with the standard jump (32 high
  // in 0.3 s) and the physics events recorded as actions.
  std::unique_ptr<NEntity> MakeBody(float x, float y) {
    auto entity = physics_test::Body(x, y, physics_test::EventfulPhysics());
    entity->GetComponent<NCollisionComponent>()->OnHitOtherDelegate.add(&TouchLog::Record);
    return entity;
  }

  // Steps with the controls until done or the limit; the y of every step.
  std::vector<float> Run(NEntity& body, int steps, Controls c = Controls(),
                         std::vector<float>* velocities = nullptr) {
    std::vector<float> ys;
    NPhysicsComponent* p = physics_test::PhysicsOf(body);
    NSpatialComponent* s = physics_test::SpatialOf(body);
    for (int i = 0; i < steps; ++i) {
      physics_test::PlayerStep(clock, p, c);
      ys.push_back(s->Game_Curr.Position.y);
      if (velocities) velocities->push_back(s->Game_Curr.Velocity.y);
    }
    return ys;
  }

  GameStep clock{kDt};
  entity_test::RecordingLogic logic;
};

// Row 20 is a floor (top at y 160) across the room.
const std::string kFloor(32, '#');
const std::string kEmpty(32, '.');
// A body of half height 4 standing on it.
const float kOnFloor = 160 - 4 - kSkin;

TEST_F(TileScenario, ABoxFallsOntoSolidAndStands) {
  rooms.Draw(0, 19, {kEmpty, kFloor});
  auto tiles = rooms.Collision();
  auto body = MakeBody(100, 100);
  logic.calls.clear();
  Run(*body, 90);
  NSpatialComponent* s = physics_test::SpatialOf(*body);
  EXPECT_NEAR(s->Game_Curr.Position.y, kOnFloor, 1e-4f);
  EXPECT_EQ(s->Game_Curr.Position.x, 100.0f);
  EXPECT_EQ(s->Game_Curr.Velocity.y, 0.0f);
  EXPECT_TRUE(physics_test::PhysicsOf(*body)->bGrounded);
  EXPECT_EQ(logic.calls, std::vector<std::string>{"action:land"});
  ASSERT_FALSE(TouchLog::surfaces.empty());
  for (const std::string& surface : TouchLog::surfaces) EXPECT_EQ(surface, "PM_VTT_Solid");
}

TEST_F(TileScenario, ABodyJumpsUpThroughALedgeLandsOnItAndDropsThroughIt) {
  // A ledge row 3 cells above the floor: its top at y 136, 24 above the
  // floor's; a jump of 32 takes the body's bottom to 128.
  const std::string ledge = std::string(4, '.') + std::string(24, '=') + std::string(4, '.');
  rooms.Draw(0, 16, {kEmpty, ledge, kEmpty, kEmpty, kFloor});
  auto tiles = rooms.Collision();
  auto body = MakeBody(100, kOnFloor);
  NPhysicsComponent* p = physics_test::PhysicsOf(*body);
  NSpatialComponent* s = physics_test::SpatialOf(*body);
  Run(*body, 5);
  ASSERT_NEAR(s->Game_Curr.Position.y, kOnFloor, 1e-4f);
  logic.calls.clear();
  TouchLog::surfaces.clear();

  // Up through the ledge without a touch, then down onto its top.
  std::vector<float> ys = Run(*body, 1, Controls{NVec3(), true, true, false});
  const std::vector<float> more = Run(*body, 60, Controls{NVec3(), false, true, false});
  ys.insert(ys.end(), more.begin(), more.end());
  const float peak = *std::min_element(ys.begin(), ys.end());
  EXPECT_NEAR(peak, kOnFloor - 32, 1.0f);
  EXPECT_NEAR(s->Game_Curr.Position.y, 136 - 4 - kSkin, 1e-4f);
  EXPECT_EQ(s->Game_Curr.Velocity.y, 0.0f);
  EXPECT_TRUE(p->bGrounded);
  EXPECT_EQ(logic.calls, (std::vector<std::string>{"action:unground", "action:land"}));
  ASSERT_FALSE(TouchLog::surfaces.empty());
  for (const std::string& surface : TouchLog::surfaces) EXPECT_EQ(surface, "PM_VTT_Ledge");

  // Standing on it, a drop ignores the ledge until the body is through.
  logic.calls.clear();
  TouchLog::surfaces.clear();
  Run(*body, 1, Controls{NVec3(), false, false, true});
  EXPECT_TRUE(p->IgnoreShallowLedges());
  Run(*body, 60);
  EXPECT_NEAR(s->Game_Curr.Position.y, kOnFloor, 1e-4f);
  EXPECT_TRUE(p->bGrounded);
  EXPECT_EQ(logic.calls, (std::vector<std::string>{"action:unground", "action:land"}));
  ASSERT_FALSE(TouchLog::surfaces.empty());
  for (const std::string& surface : TouchLog::surfaces) EXPECT_EQ(surface, "PM_VTT_Solid");
}

TEST_F(TileScenario, ABodyPassesThroughWaterTouchedButNotSlowed) {
  // The same fall and jump over a dry floor and over a floor under two rows
  // of water (surface at y 144): step for step the same places and speeds.
  const Controls jump{NVec3(), true, true, false};
  const Controls hold{NVec3(), false, true, false};
  struct Trace {
    std::vector<float> ys, vs;
    std::vector<std::string> fallTouches, jumpTouches, calls;
  };
  auto run = [&](bool wet) {
    TileRooms fresh;
    const std::string water(32, '~');
    fresh.Draw(0, 17, {kEmpty, wet ? water : kEmpty, wet ? water : kEmpty, kFloor});
    auto tiles = fresh.Collision();
    TouchLog::surfaces.clear();
    auto body = MakeBody(100, 60);
    logic.calls.clear();
    Trace t;
    t.ys = Run(*body, 40, Controls(), &t.vs);
    t.fallTouches = TouchLog::surfaces;
    TouchLog::surfaces.clear();
    std::vector<float> ys = Run(*body, 1, jump, &t.vs);
    t.ys.insert(t.ys.end(), ys.begin(), ys.end());
    ys = Run(*body, 60, hold, &t.vs);
    t.ys.insert(t.ys.end(), ys.begin(), ys.end());
    t.jumpTouches = TouchLog::surfaces;
    t.calls = logic.calls;
    return t;
  };
  const Trace dry = run(false);
  const Trace wet = run(true);
  ASSERT_EQ(wet.ys.size(), dry.ys.size());
  for (size_t i = 0; i < dry.ys.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(wet.ys[i], dry.ys[i], 1e-4f);
    EXPECT_NEAR(wet.vs[i], dry.vs[i], 1e-3f);
  }
  EXPECT_NEAR(wet.ys.back(), kOnFloor, 1e-4f);
  EXPECT_EQ(wet.calls, dry.calls);
  EXPECT_EQ(wet.calls, (std::vector<std::string>{"action:land", "action:unground", "action:land"}));
  // In through the surface, onto the floor; out through the surface, back
  // in, onto the floor again.
  EXPECT_EQ(wet.fallTouches, (std::vector<std::string>{"PM_VTT_Water", "PM_VTT_Solid"}));
  EXPECT_EQ(dry.fallTouches, (std::vector<std::string>{"PM_VTT_Solid"}));
  EXPECT_EQ(wet.jumpTouches, (std::vector<std::string>{"PM_VTT_Water_Exit", "PM_VTT_Water", "PM_VTT_Solid"}));
}

}  // namespace

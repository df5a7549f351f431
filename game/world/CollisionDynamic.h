#pragma once
// The tiles of the current room as one collision primitive. It holds no
// fixed geometry: asked for the pieces near a mover, it reads the collision
// types of the cells around it, turns the edges between cells of different
// types into one-sided lines (each labelled with its tile type's surface),
// keeps each cell's lines in a cache and hands out copies grown by a box
// mover's half extents. Whether a line touches or stops a mover depends on
// its surface and on the mover's physics, AI and owner.
//
// An instance serves one build of one room: the cache keys hold no room and
// are never invalidated, so whoever changes the tiles makes a new instance
// (or renews this one).

#include <cstdint>
#include <memory>

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/math/NPointRect.h"
#include "engine/physics/NCollisionInterface.h"
#include "game/world/VorlikRoomSize.h"
#include "game/world/VorlikTileType.h"

class NCollisionBox;
class NCollisionComponent;
class VorlikWorld;

// The lines of one cell: at most four edges and four patterned lines.
struct GeomCacheDatum {
  static constexpr int kCapacity = 8;
  int32_t Count = 0;
  NExpandedCollision Pieces[kCapacity];
};

class CollisionDynamic : public NCollisionInstance {
  NRTTI_DECLARE(CollisionDynamic, NCollisionInstance)

 public:
  // The name the world entity's collision component keeps it under.
  static const char* const kPrimitiveName;

  // Reads the tiles of world around room; world must outlive the instance.
  CollisionDynamic(VorlikWorld& world, POINT room);
  ~CollisionDynamic() override;

  // Made as the world entity makes it at every build of the room's mesh and
  // collision: the no-op touch listener, filter type 2, the controller (the
  // world entity's spatial component, or null), and handed to the collision
  // component, which owns it from then on, under kPrimitiveName (deleting
  // the instance it displaces). A null component leaves it to the caller.
  static CollisionDynamic* Create(NCollisionComponent* collision, NCollisionInterfaceController* controller,
                                  VorlikWorld& world, POINT room);

  // Forgets every cached cell and reads room from now on: for tiles that
  // changed under a live instance.
  void Renew(POINT room);

  // The pieces of every cell in region and one cell around it, grown for
  // against when it is a box. Always true.
  bool GatherExpandedGeometry(NUtilVector<NExpandedCollision>& out, NCollisionInterface* against,
                              NCollisionInterface* sweeper, NAABB const& region) override;
  // One record per tile line that a box mover placed at pos overlaps, with
  // the share of the box on the line's inner side; false for other movers.
  bool Intersects(NCollisionInterface* other, NVec3 const& pos, NCollisionInterface* sweeper,
                  NUtilVector<NCollisionResult>& out) override;
  // A fixed huge box: the gather's cell range does the culling.
  NAABB GetBoundingAABB() override;

  // True without a hit; else the rules of InternalPingBlockFunction.
  bool PingsOther(NCollisionInterface* other, NCollisionResult* hit) override;
  bool BlocksOther(NCollisionInterface* other, NCollisionResult* hit) override;
  bool BlocksOtherResult(NCollisionInterface* other, NCollisionResult const& hit) override;

  using NCollisionInstance::PassesFilters;
  // Any single mask passes; sweeps use the two-mask form, which needs bit 2.
  virtual bool PassesFilters(uint32_t /*flags*/) { return true; }

  // Appends the cell's pieces to out, building and caching them on first
  // use, grown for other when it is a box. Cell coordinates count from the
  // origin of the room (roomX, roomY) and may leave it.
  void GetCachedGeometry(NUtilVector<NExpandedCollision>& out, NCollisionInterface* other, int roomX,
                         int roomY, int cellX, int cellY);
  // Whether a line of the surface pings (blockQuestion false) or blocks
  // (true) other. consultOwner lets a Deadly line spare the player.
  bool InternalPingBlockFunction(NCollisionInterface* other, bool consultOwner, bool blockQuestion,
                                 NHashedString surface);

  // One cell edge: at most one line of the edge's type. normal points out of
  // the cell; startD* and endD* give the edge's corners as offsets from the
  // cell's top-left corner, in cells.
  static void CreateGeometryForTiles(GeomCacheDatum& datum, int cellX, int cellY, VorlikTileType centre,
                                     VorlikTileType neighbour, bool topEdge, NVec3 const& normal,
                                     NVec3 const& along, int startDX, int endDX, int startDY, int endDY);
  // One 2 x 2 block whose top-left cell is (blockX, blockY); block holds its
  // types top-left, top-right, bottom-left, bottom-right. Adds the line of
  // the first pattern it matches, when the cell sits where that line belongs.
  static void CreateGeometryForPattern(GeomCacheDatum& datum, int cellX, int cellY, int blockX, int blockY,
                                       const VorlikTileType* block);
  // The line from cell corner (ax, ay) to (bx, by), both moved by shift
  // cells along its facing.
  static void AddPatternedLine(GeomCacheDatum& datum, int ax, int ay, int bx, int by, float shift,
                               VorlikTileType type);
  // The touch listener the world entity installs: nothing, false.
  static bool OnHitByOther(NCollisionInterface* self, NCollisionInterface* other,
                           NCollisionResult const& hit);

  // The lines of every cell asked for so far, by VorlikWorld::CellKey.
  NUtilMap<GeomCacheDatum, int> GeomCache;
  // Not owned.
  VorlikWorld* World;
  POINT Room;

 private:
  // The cell's datum, built and cached on first use.
  GeomCacheDatum& CachedDatum(int roomX, int roomY, int cellX, int cellY);
  // Appends copies of the datum's pieces, grown for box when not null.
  static void AppendPieces(NUtilVector<NExpandedCollision>& out, GeomCacheDatum const& datum,
                           NCollisionBox* box);

  // Cells of the room and of one room around it, looked up by place rather
  // than through the cache's tree: every sweep of every body asks for some
  // twenty cells. Entries point into GeomCache, whose nodes never move.
  static constexpr int kWindowLeft = -kRoomCellsX, kWindowTop = -kRoomCellsY, kWindowWidth = 3 * kRoomCellsX,
                       kWindowHeight = 3 * kRoomCellsY;
  std::unique_ptr<GeomCacheDatum*[]> Window;
};

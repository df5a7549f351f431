#pragma once
// A grid over where the collision space's primitives are, so that a query
// looks at the primitives near its mover instead of at every one. Cells are
// kCellSize units square in x and y; z never counts, as in the queries.
//
// Primitives are placed by their own data, read again before every query
// that looks them up: positions and shapes are plain fields that any code
// may write, so the index trusts no notice of a move and compares what it
// placed each primitive by with what the primitive says now. Only the engine's own box,
// point and quad classes with a controller that keeps its position in one
// place are placed in cells; every other primitive (its place known only
// through virtual calls), and one too large or too far out for the grid, is
// handed to every query. The index only ever hands out more primitives than
// meet a region, never fewer: the queries still test each one exactly.

#include <cstdint>

#include "engine/core/NUtilVector.h"
#include "engine/core/math/NVecMath.h"
#include "engine/physics/NCollisionInterface.h"

class NCollisionSpaceIndex {
 public:
  static constexpr float kCellSize = 32.0f;
  // A primitive over more cells than this is handed to every query.
  static constexpr int kMaxCellsPerPrimitive = 64;
  // A region over more cells than this is not looked up: the query walks
  // the whole list instead.
  static constexpr int kMaxCellsPerRegion = 256;
  static constexpr unsigned kBuckets = 4096;

  NCollisionSpaceIndex();
  NCollisionSpaceIndex(const NCollisionSpaceIndex&) = delete;
  NCollisionSpaceIndex& operator=(const NCollisionSpaceIndex&) = delete;

  // Fewer primitives than this are walked faster than looked up.
  static constexpr unsigned kMinPrimitives = 32;

  // False when the grid would cost a query more than the walk of the list:
  // few primitives, or most of them placed only through virtual calls.
  bool Worthwhile() const { return Live.count >= kMinPrimitives && Settled * 4 <= Live.count; }

  // A primitive newly listed after every other; its entry's number.
  uint32_t Add(NCollisionInterface* primitive);
  void Remove(uint32_t entry);
  // Forgets every entry.
  void Clear();

  // The primitive's controller changed: the entry no longer reads the old
  // controller's position and is placed again at the next refresh.
  void ControllerChanged(uint32_t entry);
  // Places every entry again whose primitive moved or changed shape, or all
  // of them when the skin changed.
  void Refresh(float skin);
  // Appends to out, in registration order, every primitive whose query box
  // may meet region in x and y (and every one not placed in cells). False,
  // with out unchanged, when region is too large or not finite, or when so
  // many primitives are out of the cells that a walk of the list is cheaper.
  bool Gather(NAABB const& region, NUtilVector<NCollisionInterface*>& out);

 private:
  enum : uint8_t { KindUnknown = 0, KindGeneric, KindBox, KindPoint };
  enum : uint8_t { PlaceFree = 0, PlaceLoose, PlaceCells };

  // What an entry was placed by: where its position, offset and extents
  // live, and their x and y when it was placed. Kept beside Live, in its
  // order, so that a refresh reads it front to back.
  struct Placement {
    // Null when the entry is not placed by its controller's position.
    const NVec3* PositionAt = nullptr;
    const NVec3* OffsetAt = nullptr;
    const NVec3* ExtentsAt = nullptr;
    uint64_t Position = 0;
    uint64_t Offset = 0;
    uint64_t Extents = 0;
  };

  struct Entry {
    uint8_t Kind = KindUnknown;
    uint8_t Place = PlaceFree;
    // Loose until its controller changes: no position of its own to read.
    bool Settled = false;
    int32_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    uint32_t Stamp = 0;
    // Where the entry sits in Live and, when loose, in Loose.
    uint32_t LiveAt = 0;
    uint32_t LooseAt = 0;
    NCollisionInterface* Primitive = nullptr;
    uint64_t Order = 0;
  };

  void Place(uint32_t entry, float skin);
  void Unplace(uint32_t entry);
  void MakeLoose(uint32_t entry);
  static uint32_t BucketOf(int32_t x, int32_t y);

  NUtilVector<Entry> Entries;
  NUtilVector<uint32_t> FreeEntries;
  // Every entry in use, in no particular order, and what each was placed by.
  NUtilVector<uint32_t> Live;
  NUtilVector<Placement> Placements;
  // Entries handed to every query.
  NUtilVector<uint32_t> Loose;
  // Each bucket is a chain of links (several cells share a bucket), all
  // links in one pool: an entry that moves into cells never visited before
  // reuses links let go of elsewhere instead of growing a bucket's storage.
  struct Link {
    uint32_t Entry;
    uint32_t Next;
  };
  static constexpr uint32_t kNoLink = 0xFFFFFFFFu;
  uint32_t Buckets[kBuckets];
  NUtilVector<Link> Links;
  uint32_t FreeLinks = kNoLink;
  NUtilVector<uint32_t> Found;
  uint64_t NextOrder = 0;
  uint32_t Stamp = 0;
  // Entries loose for good.
  uint32_t Settled = 0;
  float PlacedSkin = -1.0f;
};

#include "engine/physics/NCollisionSpaceIndex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "engine/physics/NCollisionShapes.h"

namespace {

constexpr float kInverseCell = 1.0f / NCollisionSpaceIndex::kCellSize;
// Beyond this a cell number no longer fits comfortably in 32 bits.
constexpr float kFarthest = 1.0e9f;

// The bits of x and y, the only coordinates that place a primitive.
uint64_t BitsXY(NVec3 const* v) {
  uint64_t bits;
  std::memcpy(&bits, v, sizeof bits);
  return bits;
}

// The extents of a point or a quad.
const NVec3 kNoExtents;

// The cells from lo to hi along one axis, false when they cannot be counted.
// Scaling by a power of two is exact and floor is monotone, so a value
// between lo and hi always falls in a cell between the two.
bool CellRange(float lo, float hi, int32_t& first, int32_t& last) {
  if (!(lo >= -kFarthest && hi <= kFarthest && lo <= hi)) return false;
  first = int32_t(std::floor(lo * kInverseCell));
  last = int32_t(std::floor(hi * kInverseCell));
  return true;
}

}  // namespace

NCollisionSpaceIndex::NCollisionSpaceIndex() {
  // Entries move between cells all the time: no list gives storage back.
  for (uint32_t& head : Buckets) head = kNoLink;
  Links.noShrink = Entries.noShrink = FreeEntries.noShrink = Live.noShrink = Placements.noShrink =
      Loose.noShrink = Found.noShrink = true;
}

uint32_t NCollisionSpaceIndex::BucketOf(int32_t x, int32_t y) {
  return ((uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u)) & (kBuckets - 1);
}

uint32_t NCollisionSpaceIndex::Add(NCollisionInterface* primitive) {
  uint32_t index;
  if (FreeEntries.count) {
    index = FreeEntries[FreeEntries.count - 1];
    FreeEntries.setSize(FreeEntries.count - 1);
  } else {
    index = Entries.count;
    Entries.push(Entry());
  }
  Entry& e = Entries[index];
  e = Entry();
  e.Primitive = primitive;
  e.Order = NextOrder++;
  e.LiveAt = Live.count;
  Live.push(index);
  Placements.push(Placement());
  // Still being built: what it is becomes known at the next refresh; until
  // then every query sees it.
  MakeLoose(index);
  return index;
}

void NCollisionSpaceIndex::Remove(uint32_t index) {
  if (index >= Entries.count || Entries[index].Place == PlaceFree) return;
  Unplace(index);
  const uint32_t at = Entries[index].LiveAt;
  const uint32_t last = Live.count - 1;
  const uint32_t moved = Live[last];
  Live[at] = moved;
  Placements[at] = Placements[last];
  Entries[moved].LiveAt = at;
  Live.setSize(last);
  Placements.setSize(last);
  Entries[index] = Entry();
  FreeEntries.push(index);
}

void NCollisionSpaceIndex::Clear() {
  for (uint32_t& head : Buckets) head = kNoLink;
  Links.clear();
  FreeLinks = kNoLink;
  Entries.clear();
  FreeEntries.clear();
  Live.clear();
  Placements.clear();
  Loose.clear();
  Settled = 0;
  NextOrder = 0;
}

void NCollisionSpaceIndex::ControllerChanged(uint32_t index) {
  if (index >= Entries.count || Entries[index].Place == PlaceFree) return;
  Entry& e = Entries[index];
  // The old controller may be gone: nothing reads its position again.
  Placements[e.LiveAt].PositionAt = nullptr;
  Unplace(index);
  e.Kind = KindUnknown;
  MakeLoose(index);
}

void NCollisionSpaceIndex::MakeLoose(uint32_t index) {
  Entry& e = Entries[index];
  e.Place = PlaceLoose;
  e.LooseAt = Loose.count;
  Loose.push(index);
}

void NCollisionSpaceIndex::Unplace(uint32_t index) {
  Entry& e = Entries[index];
  if (e.Settled) {
    e.Settled = false;
    --Settled;
  }
  if (e.Place == PlaceLoose) {
    const uint32_t moved = Loose[Loose.count - 1];
    Loose[e.LooseAt] = moved;
    Entries[moved].LooseAt = e.LooseAt;
    Loose.setSize(Loose.count - 1);
  } else if (e.Place == PlaceCells) {
    // One link per cell, as Place made them (two cells may share a bucket).
    for (int32_t y = e.Y0; y <= e.Y1; ++y)
      for (int32_t x = e.X0; x <= e.X1; ++x) {
        uint32_t* at = &Buckets[BucketOf(x, y)];
        while (*at != kNoLink && Links[*at].Entry != index) at = &Links[*at].Next;
        if (*at == kNoLink) continue;
        const uint32_t link = *at;
        *at = Links[link].Next;
        Links[link].Next = FreeLinks;
        FreeLinks = link;
      }
  }
  e.Place = PlaceFree;
}

void NCollisionSpaceIndex::Place(uint32_t index, float skin) {
  Unplace(index);
  Entry& e = Entries[index];
  Placement& p = Placements[e.LiveAt];
  if (e.Kind == KindUnknown) {
    // Only the exact classes: one derived from them may place itself its
    // own way.
    const std::type_info& type = typeid(*e.Primitive);
    if (type == typeid(NCollisionBox))
      e.Kind = KindBox;
    else if (type == typeid(NCollisionPoint) || type == typeid(NCollisionQuad))
      e.Kind = KindPoint;
    else
      e.Kind = KindGeneric;
  }
  p.PositionAt = nullptr;
  NCollisionInstance* instance =
      e.Kind == KindGeneric ? nullptr : static_cast<NCollisionInstance*>(e.Primitive);
  // Without a position kept in one place (or without a controller at all)
  // every query sees it, until a new controller is reported.
  if (!instance || !instance->GetControllerPositionAddress()) {
    e.Settled = true;
    ++Settled;
    return MakeLoose(index);
  }
  p.PositionAt = instance->GetControllerPositionAddress();
  p.OffsetAt = &instance->LocalOffset;
  p.ExtentsAt = e.Kind == KindBox ? &static_cast<NCollisionBox*>(instance)->Extents : &kNoExtents;
  p.Position = BitsXY(p.PositionAt);
  p.Offset = BitsXY(p.OffsetAt);
  p.Extents = BitsXY(p.ExtentsAt);
  const NVec3 position = *p.PositionAt, offset = *p.OffsetAt, extents = *p.ExtentsAt;

  // The query box of the primitive facing either way (facing mirrors the
  // offset in x only), widened a little so that rounding in the queries'
  // own sums cannot take it past these bounds.
  const float ex = std::fabs(extents.x), ey = std::fabs(extents.y);
  const float ox = std::fabs(offset.x), oy = offset.y;
  const float mx = 1.0e-4f * (1.0f + std::fabs(position.x) + ox + ex + skin);
  const float my = 1.0e-4f * (1.0f + std::fabs(position.y) + std::fabs(oy) + ey + skin);
  const float cx = position.x, cy = position.y + oy;
  if (!CellRange(cx - ox - ex - skin - mx, cx + ox + ex + skin + mx, e.X0, e.X1) ||
      !CellRange(cy - ey - skin - my, cy + ey + skin + my, e.Y0, e.Y1) ||
      int64_t(e.X1 - e.X0 + 1) * (e.Y1 - e.Y0 + 1) > kMaxCellsPerPrimitive)
    return MakeLoose(index);
  e.Place = PlaceCells;
  for (int32_t y = e.Y0; y <= e.Y1; ++y)
    for (int32_t x = e.X0; x <= e.X1; ++x) {
      uint32_t link = FreeLinks;
      if (link != kNoLink) {
        FreeLinks = Links[link].Next;
      } else {
        link = Links.count;
        Links.push(Link());
      }
      uint32_t& head = Buckets[BucketOf(x, y)];
      Links[link] = Link{index, head};
      head = link;
    }
}

void NCollisionSpaceIndex::Refresh(float skin) {
  const bool all = !(skin == PlacedSkin);
  PlacedSkin = skin;
  // Ahead of the comparisons, the reads they will need: the primitives and
  // their owners lie all over the heap.
  constexpr unsigned kAhead = 8;
  for (unsigned i = 0; i < Live.count; ++i) {
    if (i + kAhead < Live.count) {
      const Placement& ahead = Placements[i + kAhead];
      if (ahead.PositionAt) {
        __builtin_prefetch(ahead.PositionAt);
        __builtin_prefetch(ahead.OffsetAt);
        __builtin_prefetch(ahead.ExtentsAt);
      }
    }
    const Placement& p = Placements[i];
    if (!all && p.PositionAt &&
        ((BitsXY(p.PositionAt) ^ p.Position) | (BitsXY(p.OffsetAt) ^ p.Offset) |
         (BitsXY(p.ExtentsAt) ^ p.Extents)) == 0)
      continue;
    Entry& e = Entries[Live[i]];
    // Loose for good: no position of its own to read.
    if (!all && !p.PositionAt && e.Kind != KindUnknown) continue;
    Place(Live[i], skin);
  }
}

bool NCollisionSpaceIndex::Gather(NAABB const& region, NUtilVector<NCollisionInterface*>& out) {
  int32_t x0, y0, x1, y1;
  if (!CellRange(region.Min.x, region.Max.x, x0, x1) || !CellRange(region.Min.y, region.Max.y, y0, y1) ||
      int64_t(x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerRegion)
    return false;
  // With most primitives out of the cells, putting them in order costs more
  // than the walk it saves.
  if (Loose.count * 4 > Live.count) return false;
  if (++Stamp == 0) {
    for (Entry& e : Entries) e.Stamp = 0;
    Stamp = 1;
  }
  Found.clear();
  for (uint32_t index : Loose) {
    Entries[index].Stamp = Stamp;
    Found.push(index);
  }
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x)
      for (uint32_t link = Buckets[BucketOf(x, y)]; link != kNoLink; link = Links[link].Next) {
        const uint32_t index = Links[link].Entry;
        Entry& e = Entries[index];
        if (e.Stamp == Stamp) continue;
        e.Stamp = Stamp;
        // A bucket holds several cells: only the ones that meet the region.
        if (e.X1 < x0 || e.X0 > x1 || e.Y1 < y0 || e.Y0 > y1) continue;
        Found.push(index);
      }
  std::sort(Found.begin(), Found.end(),
            [this](uint32_t a, uint32_t b) { return Entries[a].Order < Entries[b].Order; });
  for (uint32_t index : Found) out.push(Entries[index].Primitive);
  return true;
}

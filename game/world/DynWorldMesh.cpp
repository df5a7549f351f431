/*
 * Keeps a list of animated tile cells and turns it into textured quads again on every draw.
 * ConstructWorldMesh fills the list from one layer; RenderWith passes the game time to RenderAt,
 * which alternates FillLoad, writing quads into the member arrays, with SubmitLoad, which copies
 * those arrays to the vertex buffer and draws them. The world must outlive drawing, because its
 * sub-palette remap is read there, and so must its palettes unless ClearAnimationReferences ran
 * first. RenewDynamic and ReleaseDynamic make and drop the buffers and phase offsets without
 * touching the list.
 */
#include "game/world/DynWorldMesh.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/app/NBaseGame.h"
#include "engine/core/NLogger.h"
#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NVertBuf.h"
#include "game/world/VorlikWorld.h"
#include "game/world/WorldMesh.h"

DynWorldMesh::DynWorldMesh() { RenewDynamic(); }

DynWorldMesh::~DynWorldMesh() {
  AdoptBuffers(nullptr, nullptr);
  PhaseOffsets.reset();
  if (NRenderer::Instance) NRenderer::Instance->UnregisterDynamicResource(this);
}

float DynWorldMesh::LayerDepth(int layer) {
  switch (layer) {
    case 0:
      return 14.5f;
    case 1:
      return 13.5f;
    case 2:
      return -6.0f;
    default:
      return 0.0f;
  }
}

void DynWorldMesh::ConstructWorldMesh(VorlikWorld const& world, RECT area, int layer) {
  SourceWorld = &world;
  // Cleared before the area is checked, so a refused area leaves an empty mesh and not the tiles
  // of the area before it.
  TileInstances.clear();
  const int64_t width = int64_t(area.right) - area.left;
  const int64_t height = int64_t(area.bottom) - area.top;
  const int64_t cap = WorldMesh::kMaxAreaRooms;
  // Each side is compared with the cap before the product is formed, since two sides near 2^32
  // would overflow even 64 bits. An empty or inverted area passes by this test, and the loops
  // below then find no room.
  if (width > 0 && height > 0 && (width > cap || height > cap || width * height > cap)) {
    NLog("DynWorldMesh: area (%d, %d)-(%d, %d) is over the %lld rooms a mesh takes; layer %d left empty",
         area.left, area.top, area.right, area.bottom, static_cast<long long>(WorldMesh::kMaxAreaRooms),
         layer);
    return;
  }
  const POINT current = WorldMesh::CurrentRoom();
  const float z = LayerDepth(layer);
  const unsigned paletteCount = world.Palettes.size();
  RoomExistence existence = RE_Present;
  for (int64_t x = area.left; x < area.right; ++x) {
    for (int64_t y = area.top; y < area.bottom; ++y) {
      // Rooms left of or above the current one get negative origins; the current room itself
      // starts at 0, 0.
      const float ox = float((x - current.x) * VorlikRoom::PixelWidth);
      const float oy = float((y - current.y) * VorlikRoom::PixelHeight);
      for (int c = 0; c < VorlikRoom::Width; ++c) {
        for (int r = 0; r < VorlikRoom::Height; ++r) {
          const VorlikTile& tile =
              world.GetTileAt(POINT(int32_t(x), int32_t(y)), POINT(c, r), layer, existence);
          if (tile.Kind != TK_Animated) continue;
          if (tile.Palette < 0 || unsigned(tile.Palette) >= paletteCount) continue;
          const PerPaletteDatum& palette = world.Palettes[unsigned(tile.Palette)];
          // An animation the palette does not have: the cell is left out.
          if (tile.Column < 0 || unsigned(tile.Column) >= palette.AnimatedTiles.size()) continue;
          AnimatedTileInst inst;
          inst.Pos = NVec3(ox + 8.0f * float(c), oy + 8.0f * float(r), z);
          // Points into the palette's own list, so it holds only while that list is neither freed
          // nor moved. The atlas values below are copied, which lets FillLoad work out texture
          // coordinates even after Anim was cleared.
          inst.Anim = &palette.AnimatedTiles[unsigned(tile.Column)];
          inst.AtlasScaleU = palette.AtlasScaleU;
          inst.AtlasScaleV = palette.AtlasScaleV;
          inst.AtlasOffsetU = palette.AtlasOffsetU;
          inst.AtlasOffsetV = palette.AtlasOffsetV;
          inst.Subpalette = tile.Subpalette;
          TileInstances.push(inst);
        }
      }
    }
  }
}

// Duration is the length of the whole cycle, not of one frame. With 4 frames, a Duration of 2 and
// time 2.75, t is 1.375, scaled is 5 after truncation, and 5 % 4 shows frame 1.
int32_t DynWorldMesh::FrameIndex(AnimatedTile const& anim, float time, float phase) {
  const int64_t frames = int64_t(anim.Frames.size());
  // No frames or no length of time: the first frame, rather than a division by zero.
  if (frames == 0 || !(anim.Duration > 0.0f)) return 0;
  double t = double(time) / double(anim.Duration);
  if (anim.RandomPhase) t += double(phase);
  const double scaled = std::trunc(t * double(frames));
  // Casting NaN, infinity or a value out of range to an integer is undefined, so those stop here.
  // Up to this limit a double still holds whole numbers exactly.
  if (!std::isfinite(scaled) || std::fabs(scaled) > 9.0e15) return 0;
  int64_t index = int64_t(scaled) % frames;
  // The remainder takes the sign of the dividend: with 4 frames, -1 stays -1 and becomes 3 here.
  if (index < 0) index += frames;
  return int32_t(index);
}

int32_t DynWorldMesh::FillLoad(int32_t first, float time, NVec3* positions, NVec2* atlas,
                               NVec2* subpal) const {
  static const NUtilMap<int, int> kNoRemap;
  // Until ConstructWorldMesh has run there is no world, and the empty map takes the place of its
  // remap.
  const NUtilMap<int, int>& remap = SourceWorld ? SourceWorld->SubpaletteRemap : kNoRemap;
  const int32_t count = int32_t(TileInstances.size());
  int32_t quads = 0;
  for (int32_t i = first; i < count && quads < kQuadsPerLoad; ++i, ++quads) {
    const AnimatedTileInst& inst = TileInstances[unsigned(i)];
    // Four vertices per quad: top left, top right, bottom left, bottom right. The atlas
    // coordinates below follow the same order, and the fixed index buffer relies on it.
    const size_t v = size_t(quads) * 4;
    const NVec3& p = inst.Pos;
    positions[v] = p;
    positions[v + 1] = NVec3(p.x + 8.0f, p.y, p.z);
    positions[v + 2] = NVec3(p.x, p.y + 8.0f, p.z);
    positions[v + 3] = NVec3(p.x + 8.0f, p.y + 8.0f, p.z);

    const NVec2 sub = WorldMesh::SubPalCoordsFor(inst.Subpalette, remap);
    for (int k = 0; k < 4; ++k) subpal[v + size_t(k)] = sub;

    // Stay 0 when there is no animation or it has no frames. They are 64 bits wide so that 8 *
    // column cannot overflow.
    int64_t column = 0, row = 0;
    if (inst.Anim && !inst.Anim->Frames.empty()) {
      // Chosen by instance and not by place in the load, so a cell's offset does not depend on
      // first: instance 130 uses offset 2. Released offsets count as 0.
      const float phase = PhaseOffsets ? PhaseOffsets[size_t(i) % kPhaseCount] : 0.0f;
      const AnimatedTileFrame& frame = inst.Anim->Frames[unsigned(FrameIndex(*inst.Anim, time, phase))];
      column = frame.Column;
      row = frame.Row;
    }
    // Tiles are 8 texels wide and high. With a scale of 1/512 and no offset, column 3 spans u from
    // 24/512 to 32/512.
    const float u0 = float(8 * column) * inst.AtlasScaleU + inst.AtlasOffsetU;
    const float u1 = float(8 * column + 8) * inst.AtlasScaleU + inst.AtlasOffsetU;
    const float v0 = float(8 * row) * inst.AtlasScaleV + inst.AtlasOffsetV;
    const float v1 = float(8 * row + 8) * inst.AtlasScaleV + inst.AtlasOffsetV;
    atlas[v] = NVec2(u0, v0);
    atlas[v + 1] = NVec2(u1, v0);
    atlas[v + 2] = NVec2(u0, v1);
    atlas[v + 3] = NVec2(u1, v1);
  }
  return quads;
}

void DynWorldMesh::RenderWith(NRenderer* renderer, NRenderableInst* /*instance*/) {
  NBaseGame* game = NBaseGame::GetInstance();
  RenderAt(renderer, game ? game->gameTime : 0.0f);
}

void DynWorldMesh::RenderAt(NRenderer* renderer, float time) {
  const int32_t count = int32_t(TileInstances.size());
  // 300 instances go out as loads of 128, 128 and 44. The break on an empty load keeps the loop
  // from standing still.
  for (int32_t i = 0; i < count;) {
    const int32_t quads = FillLoad(i, time, LoadPositions, LoadAtlas, LoadSubpal);
    if (quads == 0) break;
    SubmitLoad(renderer, quads);
    i += quads;
  }
}

void DynWorldMesh::SubmitLoad(NRenderer* renderer, int32_t quads) {
  NVertBuf* buffer = vertexBuffer;
  // While the buffers are released or were never made, the load is dropped without drawing.
  if (!renderer || !buffer || !indexBuffer || quads <= 0) return;
  const size_t vertices = size_t(quads) * 4;
  // Usages and element types repeat the stream list in RenewDynamic; a change to one needs the
  // same change in the other.
  const struct {
    StreamUsage usage;
    const void* data;
    size_t size;
  } kStreams[3] = {{StreamUsage_Position, LoadPositions, sizeof(NVec3)},
                   {StreamUsage_TexCoord0, LoadAtlas, sizeof(NVec2)},
                   {StreamUsage(StreamUsage_TexCoord0 + 1), LoadSubpal, sizeof(NVec2)}};
  // Just the filled vertices are copied. Older data may remain behind them in the buffer, but the
  // triangle count passed to render covers this load's quads alone.
  for (const auto& s : kStreams) {
    if (void* dst = buffer->lockStreamByUsage(s.usage, true)) std::memcpy(dst, s.data, vertices * s.size);
    buffer->unlockStreamByUsage(s.usage);
  }
  renderer->setVertexBuffer(buffer);
  renderer->setIndexBuffer(indexBuffer);
  renderer->render(quads * 2);
}

void DynWorldMesh::ReleaseDynamic() {
  AdoptBuffers(nullptr, nullptr);
  PhaseOffsets.reset();
}

// The phase offsets come before the renderer check, so FillLoad has them even when no buffers can
// be made. Each call draws new ones, so animations with RandomPhase may jump to another frame
// after a device reset.
void DynWorldMesh::RenewDynamic() {
  PhaseOffsets = std::make_unique<float[]>(kPhaseCount);
  for (int i = 0; i < kPhaseCount; ++i)
    PhaseOffsets[size_t(i)] = float(double(std::rand()) / (double(RAND_MAX) + 1.0));
  NRenderer* renderer = NRenderer::Instance;
  if (!renderer || !renderer->initialised) return;
  // Starting contents only: SubmitLoad writes the vertices of a load before drawing it. Both
  // texture coordinate streams start from the same array.
  std::unique_ptr<NVec3[]> zeros3 = std::make_unique<NVec3[]>(kVerticesPerLoad);
  std::unique_ptr<NVec2[]> zeros2 = std::make_unique<NVec2[]>(kVerticesPerLoad);
  const NVertStr streams[3] = {
      {zeros3.get(), int32_t(sizeof(NVec3)), StreamUsage_Position, true},
      {zeros2.get(), int32_t(sizeof(NVec2)), StreamUsage_TexCoord0, true},
      {zeros2.get(), int32_t(sizeof(NVec2)), StreamUsage(StreamUsage_TexCoord0 + 1), true},
  };
  // 128 quads need 768 indices, the highest naming vertex 511, so 16 bits are enough. The pattern
  // is the same for every load and is filled once.
  uint16_t indices[kQuadsPerLoad * 6];
  WorldMesh::FillQuadIndices(indices, kQuadsPerLoad);
  AdoptBuffers(std::make_unique<NVertBuf>(streams, 3, kVerticesPerLoad, true),
               std::make_unique<NIndBuf>(indices, kQuadsPerLoad * 6, false));
  renderer->RegisterDynamicResource(this);
}

bool DynWorldMesh::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                            NShaderParamInformant* asker) {
  return NShaderParamInformant::SetParam(mapping, passName, asker);
}

// The cells stay in the list and are still drawn, with the tile at column 0, row 0, until
// ConstructWorldMesh rebuilds them.
void DynWorldMesh::ClearAnimationReferences() {
  for (unsigned i = 0; i < TileInstances.size(); ++i) TileInstances[i].Anim = nullptr;
}

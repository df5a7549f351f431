/*
 * Turns the tiles of one layer over a block of rooms into textured quads and draws them.
 * ConstructWorldMesh drops the old buffers, has BuildVertices fill three parallel streams in
 * memory, and cuts these into vertex buffers that share one index buffer; RenderWith then walks
 * the buffers in the order they were cut. The sub-palette table is static and shared by the
 * meshes, and its coordinates are written into the vertices. UploadSubPalAtlas therefore has to
 * run before a build, and a mesh built earlier keeps the old coordinates until it is built again.
 */
#include "game/world/WorldMesh.h"

#include <algorithm>

#include "engine/core/NLogger.h"
#include "engine/deffile/NDefFile.h"
#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NVertBuf.h"
#include "game/frame/VorlikGame.h"
#include "game/world/VorlikWorld.h"

// The entries are already multiplied by the two reciprocals below, so changing those later does
// not move them.
NUtilVector<NVec2> WorldMesh::SubPalAtlasCoords_Indexed;
// Constant-initialised: no start-up code touches them.
float WorldMesh::RcpSubPalAtlasWidth = 0.0f;
float WorldMesh::RcpSubPalAtlasHeight = 0.0f;
POINT (*WorldMesh::CurrentRoomSource)() = nullptr;

namespace {

constexpr int kCellsPerRoom = VorlikRoom::Width * VorlikRoom::Height;

NHashedString MeshHash(const char* text) { return NHashedString(text); }

}  // namespace

void WorldMeshVertices::Clear() {
  Positions.clear();
  AtlasCoords.clear();
  SubPalCoords.clear();
}

WorldMesh::WorldMesh() = default;

WorldMesh::~WorldMesh() { FreeBuffers(); }

// The count is reset along with the buffers, so a build that stops early leaves a mesh that
// reports no quads and draws nothing.
void WorldMesh::FreeBuffers() {
  AdoptBuffers(nullptr, nullptr);
  ExtraBuffers.clear();
  QuadCount = 0;
}

float WorldMesh::LayerDepth(int layer) {
  switch (layer) {
    case 0:
      return 15.0f;
    case 1:
      return 14.0f;
    case 2:
      return -5.0f;
    default:
      return 0.0f;
  }
}

// The remap is applied once and not followed further: with 3 -> 7 and 7 -> 9, number 3 takes entry
// 7. The test for 255 comes after it, so a remap to 255 switches the sub-palette off.
NVec2 WorldMesh::SubPalCoordsFor(int32_t subpalette, NUtilMap<int, int> const& remap) {
  if (const int* mapped = remap(subpalette)) subpalette = *mapped;
  // A number past the table draws as if it had no sub-palette.
  if (subpalette == 255 || subpalette < 0 || unsigned(subpalette) >= SubPalAtlasCoords_Indexed.size())
    return NVec2(0.0f, 0.0f);
  return SubPalAtlasCoords_Indexed[unsigned(subpalette)];
}

// Two triangles per quad that share the edge from top-right to bottom-left; quad 1 gives 4, 6, 5
// and 5, 6, 7. `out` needs room for 6 * quads entries. The last quad of a full buffer, 16383, ends
// at index 65535, so more than kQuadsPerBuffer quads would wrap around in 16 bits.
void WorldMesh::FillQuadIndices(uint16_t* out, int32_t quads) {
  for (int32_t k = 0; k < quads; ++k) {
    const uint16_t base = uint16_t(k * 4);
    uint16_t* q = out + size_t(k) * 6;
    q[0] = base;
    q[1] = uint16_t(base + 2);
    q[2] = uint16_t(base + 1);
    q[3] = uint16_t(base + 1);
    q[4] = uint16_t(base + 2);
    q[5] = uint16_t(base + 3);
  }
}

bool WorldMesh::BuildVertices(VorlikWorld const& world, RECT area, int layer, POINT currentRoom,
                              WorldMeshVertices& out) {
  out.Clear();
  // Widened before subtracting, so extreme coordinates cannot overflow. An inverted area counts as
  // 0 rooms and succeeds with no quads.
  const int64_t width = std::max<int64_t>(0, int64_t(area.right) - area.left);
  const int64_t height = std::max<int64_t>(0, int64_t(area.bottom) - area.top);
  // Each side is tested by itself first, which keeps the product small enough for 64 bits.
  if (width > kMaxAreaRooms || height > kMaxAreaRooms || width * height > kMaxAreaRooms) {
    NLog("WorldMesh: area (%d, %d)-(%d, %d) is over the %lld rooms a mesh takes; layer %d left empty",
         area.left, area.top, area.right, area.bottom, static_cast<long long>(kMaxAreaRooms), layer);
    return false;
  }
  // One allocation per stream for the worst case, so building never grows an array cell by cell.
  const size_t worst = size_t(width * height) * kCellsPerRoom * 4;
  out.Positions.reserve(worst);
  out.AtlasCoords.reserve(worst);
  out.SubPalCoords.reserve(worst);

  const float z = LayerDepth(layer);
  const unsigned paletteCount = world.Palettes.size();
  RoomExistence existence = RE_Present;
  for (int64_t x = area.left; x < area.right; ++x) {
    for (int64_t y = area.top; y < area.bottom; ++y) {
      // Positions are relative to the current room, whose top-left corner is the origin: room 5
      // seen from current room 3 lies 2 * PixelWidth to the right.
      const float ox = float((x - currentRoom.x) * VorlikRoom::PixelWidth);
      const float oy = float((y - currentRoom.y) * VorlikRoom::PixelHeight);
      for (int c = 0; c < VorlikRoom::Width; ++c) {
        for (int r = 0; r < VorlikRoom::Height; ++r) {
          const VorlikTile& tile =
              world.GetTileAt(POINT(int32_t(x), int32_t(y)), POINT(c, r), layer, existence);
          if (tile.Kind != TK_Static && tile.Kind != TK_Custom) continue;
          // A -1 in either coordinate means there is nothing to draw in the cell. This also
          // applies to custom tiles, although their row is replaced below.
          if (tile.Column == -1 || tile.Row == -1) continue;
          if (tile.Palette < 0 || unsigned(tile.Palette) >= paletteCount) continue;
          const PerPaletteDatum& palette = world.Palettes[unsigned(tile.Palette)];
          int32_t column = tile.Column;
          int32_t row = tile.Row;
          // For a custom tile, Column is an index into the palette's CustomTiles and not an atlas
          // column. The chosen state supplies both atlas coordinates.
          if (tile.Kind == TK_Custom) {
            // A custom tile outside its palette's list, or one without states, has nothing to show.
            if (column < 0 || unsigned(column) >= palette.CustomTiles.size()) continue;
            const CustomTile& custom = palette.CustomTiles[unsigned(column)];
            if (custom.States.empty()) continue;
            const POINT state = VorlikGame::ChooseCustomTileState(custom, CustomTileSwitch{0});
            // Only the low byte of a state coordinate counts, so the result is within 0 to 255.
            column = int32_t(uint8_t(state.x));
            row = int32_t(uint8_t(state.y));
          }
          const float left = ox + 8.0f * float(c), top = oy + 8.0f * float(r);
          out.Positions.push_back(NVec3(left, top, z));
          out.Positions.push_back(NVec3(left + 8.0f, top, z));
          out.Positions.push_back(NVec3(left, top + 8.0f, z));
          out.Positions.push_back(NVec3(left + 8.0f, top + 8.0f, z));
          // Atlas cells are 8 pixels wide: column 3 covers pixels 24 to 32, which the palette's
          // scale and offset then turn into atlas coordinates. The product is taken in 64 bits
          // because a static tile's column has no upper check here.
          const float u0 = float(8 * int64_t(column)) * palette.AtlasScaleU + palette.AtlasOffsetU;
          const float u1 = float(8 * int64_t(column) + 8) * palette.AtlasScaleU + palette.AtlasOffsetU;
          const float v0 = float(8 * int64_t(row)) * palette.AtlasScaleV + palette.AtlasOffsetV;
          const float v1 = float(8 * int64_t(row) + 8) * palette.AtlasScaleV + palette.AtlasOffsetV;
          out.AtlasCoords.push_back(NVec2(u0, v0));
          out.AtlasCoords.push_back(NVec2(u1, v0));
          out.AtlasCoords.push_back(NVec2(u0, v1));
          out.AtlasCoords.push_back(NVec2(u1, v1));
          const NVec2 sub = SubPalCoordsFor(tile.Subpalette, world.SubpaletteRemap);
          // All four corners get the same value, so interpolation across the quad leaves it
          // constant.
          for (int i = 0; i < 4; ++i) out.SubPalCoords.push_back(sub);
        }
      }
    }
  }
  return true;
}

void WorldMesh::ConstructWorldMesh(VorlikWorld const& world, RECT area, int layer) {
  FreeBuffers();
  WorldMeshVertices vertices;
  if (!BuildVertices(world, area, layer, CurrentRoom(), vertices)) return;
  const int32_t quads = int32_t(vertices.QuadCount());
  // Set before the renderer is checked, so GetQuadCount also answers when no buffers can be made.
  QuadCount = quads;
  if (quads == 0 || !NRenderer::Instance || !NRenderer::Instance->initialised) return;

  // The first buffer is the fullest, so indices for it serve the others too. With 20000 quads, the
  // index buffer covers 16384 and the second vertex buffer uses its first 3616.
  const int32_t shared = std::min(quads, kQuadsPerBuffer);
  std::vector<uint16_t> indices(size_t(shared) * 6);
  FillQuadIndices(indices.data(), shared);
  auto indexBuffer = std::make_unique<NIndBuf>(indices.data(), int32_t(indices.size()), false);

  std::unique_ptr<NVertBuf> first;
  for (int32_t start = 0; start < quads; start += kQuadsPerBuffer) {
    const int32_t count = std::min(kQuadsPerBuffer, quads - start);
    const size_t v = size_t(start) * 4;
    const NVertStr streams[3] = {
        {&vertices.Positions[v], int32_t(sizeof(NVec3)), StreamUsage_Position, false},
        {&vertices.AtlasCoords[v], int32_t(sizeof(NVec2)), StreamUsage_TexCoord0, false},
        {&vertices.SubPalCoords[v], int32_t(sizeof(NVec2)), StreamUsage(StreamUsage_TexCoord0 + 1), false},
    };
    auto buffer = std::make_unique<NVertBuf>(streams, 3, count * 4);
    if (!first)
      first = std::move(buffer);
    else
      ExtraBuffers.push_back(std::move(buffer));
  }
  AdoptBuffers(std::move(first), std::move(indexBuffer));
}

void WorldMesh::RenderWith(NRenderer* renderer, NRenderableInst* /*instance*/) {
  if (!renderer || !vertexBuffer || !indexBuffer) return;
  renderer->setIndexBuffer(indexBuffer);
  // Counted down in the same steps in which ConstructWorldMesh cut the quads: 20000 are drawn as
  // 16384 and then 3616, each as two triangles.
  int32_t left = QuadCount;
  auto draw = [&](NVertBuf* buffer) {
    const int32_t quads = std::min(left, kQuadsPerBuffer);
    renderer->setVertexBuffer(buffer);
    renderer->render(quads * 2);
    left -= quads;
  };
  draw(vertexBuffer);
  for (const auto& buffer : ExtraBuffers) draw(buffer.get());
}

bool WorldMesh::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  return NShaderParamInformant::SetParam(mapping, passName, asker);
}

void WorldMesh::UploadSubPalAtlas(NDefFileNode const& definition) {
  // Cleared before the list is looked up, so a definition without "Subpalettes" leaves an empty
  // table and every number draws at (0, 0).
  SubPalAtlasCoords_Indexed.clear();
  const NDefFileNode& list = definition.GetChildByName(MeshHash("Subpalettes"));
  if (list.Null) return;
  static const NHashedString kWidth("Width"), kHeight("Height"), kName("Name"), kX("X"), kY("Y"),
      kSubpalette("Subpalette");
  // A size that is no size would turn every position into infinity: logged, the old value kept.
  auto reciprocal = [](const NString* size, const char* what, float& rcp) {
    if (!size) return;
    const float value = size->GetFloat();
    if (value > 0.0f)
      rcp = 1.0f / value;
    else
      NLog("WorldMesh: sub-palette atlas %s \"%s\" is not above 0; kept %g", what, size->text, double(rcp));
  };
  // Both sizes must be read before the entries, which are scaled by them: an X of 64 in an atlas
  // 256 wide becomes 0.25.
  reciprocal(list.Keys(kWidth), "Width", RcpSubPalAtlasWidth);
  reciprocal(list.Keys(kHeight), "Height", RcpSubPalAtlasHeight);
  for (NDefFileNodeIterator it = list.IterBegin(kSubpalette); it(); it.Advance()) {
    const NDefFileNode& entry = it.Get();
    const NString* x = entry.Keys(kX);
    const NString* y = entry.Keys(kY);
    // A skipped entry uses up no number; the next complete one takes its place in the table.
    if (!entry.Keys.exists(kName) || !x || !y) continue;
    SubPalAtlasCoords_Indexed.push(
        NVec2(x->GetFloat() * RcpSubPalAtlasWidth, y->GetFloat() * RcpSubPalAtlasHeight));
  }
}

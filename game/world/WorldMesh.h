#pragma once
// The drawable of the static tiles of one tile layer over the compiled area:
// one quad per drawn cell, textured from the map's tile atlas and tagged with
// the cell's sub-palette. The vertices are made by a pure function over the
// world, so what a room looks like can be checked without a renderer; the
// mesh then holds them in static buffers.
//
// Also the class data every world mesh reads: where each sub-palette sits in
// the campaign's sub-palette atlas.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NPointRect.h"
#include "engine/core/math/NVecMath.h"
#include "engine/renderer/NMesh.h"

class NDefFileNode;
class NIndBuf;
class NVertBuf;
class VorlikWorld;

// The three streams of a world mesh, four vertices per quad in the order
// top-left, top-right, bottom-left, bottom-right.
struct WorldMeshVertices {
  std::vector<NVec3> Positions;
  std::vector<NVec2> AtlasCoords;
  std::vector<NVec2> SubPalCoords;

  size_t QuadCount() const { return Positions.size() / 4; }
  void Clear();
};

class WorldMesh : public NMesh {
  NRTTI_DECLARE(WorldMesh, NMesh)

 public:
  // Quads per draw: 16-bit indices reach 65,536 vertices, so a larger area
  // is drawn in several vertex buffers sharing one index buffer.
  static constexpr int32_t kQuadsPerBuffer = 16384;
  // Areas of more rooms are refused: the scratch arrays are sized by the area
  // a map file gives, and no scroll region of a playable map comes near it.
  static constexpr int64_t kMaxAreaRooms = 64;

  WorldMesh();
  ~WorldMesh() override;
  WorldMesh(const WorldMesh&) = delete;
  WorldMesh& operator=(const WorldMesh&) = delete;

  // Rebuilds the buffers from the tiles of one layer over the area (in rooms,
  // right and bottom exclusive), in the frame of the current room that
  // CurrentRoomSource answers. An area without drawable cells, or one that is
  // refused, leaves the mesh without buffers.
  void ConstructWorldMesh(VorlikWorld const& world, RECT area, int layer);

  // The quads of one layer over the area, appended to `out` (cleared first).
  // False, with `out` empty and a log line, for an area of more than
  // kMaxAreaRooms rooms.
  static bool BuildVertices(VorlikWorld const& world, RECT area, int layer, POINT currentRoom,
                            WorldMeshVertices& out);
  // Depth of the static tiles of a layer: 15, 14, -5; 0 for any other layer.
  static float LayerDepth(int layer);
  // The atlas position of a sub-palette number after the remap: (0, 0) for
  // 255 and for a number the table does not hold.
  static NVec2 SubPalCoordsFor(int32_t subpalette, NUtilMap<int, int> const& remap);
  // Index pattern of quads 0..quads-1: (4k, 4k+2, 4k+1, 4k+1, 4k+2, 4k+3).
  static void FillQuadIndices(uint16_t* out, int32_t quads);

  // Refills the class data from a sub-palette atlas definition: "Width" and
  // "Height" of "Subpalettes" (kept from before when missing), then each
  // "Subpalette" with "Name", "X" and "Y" takes the next number.
  static void UploadSubPalAtlas(NDefFileNode const& definition);

  // Draws every vertex buffer with the shared index buffer.
  void RenderWith(NRenderer* renderer, NRenderableInst* instance) override;
  // Nothing of its own: every name goes down the informant chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // Quads the last build made; the buffers hold them on a running renderer.
  int32_t GetQuadCount() const { return QuadCount; }
  // The vertex buffers beyond the first (the first is vertexBuffer).
  const std::vector<std::unique_ptr<NVertBuf>>& GetExtraBuffers() const { return ExtraBuffers; }

  // The current room of the world component, which the vertices are placed
  // around; null answers room (0, 0).
  static POINT (*CurrentRoomSource)();
  static POINT CurrentRoom() { return CurrentRoomSource ? CurrentRoomSource() : POINT(); }

  // Atlas position of each sub-palette, by sub-palette index.
  static NUtilVector<NVec2> SubPalAtlasCoords_Indexed;
  // 1 / the atlas size in pixels; 0 until an atlas is uploaded.
  static float RcpSubPalAtlasWidth;
  static float RcpSubPalAtlasHeight;

 private:
  void FreeBuffers();

  std::vector<std::unique_ptr<NVertBuf>> ExtraBuffers;
  int32_t QuadCount = 0;
};

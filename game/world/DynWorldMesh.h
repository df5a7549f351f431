#pragma once
// The animated tiles of one tile layer over the compiled area. Room compile
// only collects the animated cells; every draw works out each cell's frame
// from the game time and writes the quads into one small dynamic vertex
// buffer, a load of 128 quads at a time, with a fixed index buffer. Drawing
// allocates nothing and issues one draw call per load.
//
// Filling a load is a pure function of the instances and the time, so the
// frames can be checked without a renderer.

#include <cstdint>
#include <memory>

#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NPointRect.h"
#include "engine/core/math/NVecMath.h"
#include "engine/renderer/NMesh.h"

struct AnimatedTile;
class VorlikWorld;

// One animated cell.
struct AnimatedTileInst {
  // Top-left corner in pixels of the current room's frame; z the layer's depth.
  NVec3 Pos;
  // The animation in its palette's list; null once the palettes were dropped.
  const AnimatedTile* Anim = nullptr;
  // Copies of the palette's atlas values.
  float AtlasScaleU = 0.0f;
  float AtlasScaleV = 0.0f;
  float AtlasOffsetU = 0.0f;
  float AtlasOffsetV = 0.0f;
  // 255: none.
  int32_t Subpalette = 255;
};

class DynWorldMesh : public NMesh {
  NRTTI_DECLARE(DynWorldMesh, NMesh)

 public:
  static constexpr int32_t kQuadsPerLoad = 128;
  static constexpr int32_t kVerticesPerLoad = kQuadsPerLoad * 4;
  static constexpr int32_t kPhaseCount = 128;

  // Empty, visible, no material; buffers made at once on a running renderer.
  DynWorldMesh();
  ~DynWorldMesh() override;
  DynWorldMesh(const DynWorldMesh&) = delete;
  DynWorldMesh& operator=(const DynWorldMesh&) = delete;

  // Rebuilds the instance list from the animated tiles of one layer over the
  // area (in rooms, right and bottom exclusive). A cell whose palette or
  // animation index names nothing is left out. Keeps the world to read its
  // sub-palette remap when drawing.
  void ConstructWorldMesh(VorlikWorld const& world, RECT area, int layer);
  // Depth of the animated tiles of a layer: 14.5, 13.5, -6; 0 for any other.
  static float LayerDepth(int layer);

  // The frame an animation shows at game time t with a phase offset (used
  // only when the animation has RandomPhase). 0 for an animation without
  // frames or without a positive duration, and for a time past any frame.
  static int32_t FrameIndex(AnimatedTile const& anim, float time, float phase);

  // Writes the quads of instances [first, first + up to 128) into the load
  // arrays (each kVerticesPerLoad long) for game time t; answers how many.
  // A null animation draws the atlas's top-left tile.
  int32_t FillLoad(int32_t first, float time, NVec3* positions, NVec2* atlas, NVec2* subpal) const;

  // Draws every instance at the game object's game time.
  void RenderWith(NRenderer* renderer, NRenderableInst* instance) override;
  // Draws every instance at game time t.
  void RenderAt(NRenderer* renderer, float time);
  // Drops the buffers and phase offsets a device reset loses, and makes them
  // again; the mesh stays registered with the renderer while it lives.
  void ReleaseDynamic() override;
  void RenewDynamic() override;
  // Nothing of its own: every name goes down the informant chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // Forgets every animation reference, before the palettes are freed.
  void ClearAnimationReferences();

  NUtilVector<AnimatedTileInst> TileInstances;
  // Random offsets in [0, 1), by instance index modulo 128; null while released.
  std::unique_ptr<float[]> PhaseOffsets;

 protected:
  // Uploads one filled load and draws it: quads x 2 triangles.
  virtual void SubmitLoad(NRenderer* renderer, int32_t quads);

  // The load as filled, uploaded by SubmitLoad.
  NVec3 LoadPositions[kVerticesPerLoad];
  NVec2 LoadAtlas[kVerticesPerLoad];
  NVec2 LoadSubpal[kVerticesPerLoad];

 private:
  const VorlikWorld* SourceWorld = nullptr;
};

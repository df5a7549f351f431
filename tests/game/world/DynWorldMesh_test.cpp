// The animated world mesh on the CPU: which cells become instances, the
// frame an animation shows at a game time, the loads of 128 quads a draw
// is split into, shared phase offsets, and the atlas's top-left tile once
// the animations are gone.
#include <gtest/gtest.h>

#include <vector>

#include "game/world/DynWorldMesh.h"
#include "tests/game/world/WorldMeshTestSupport.h"

using namespace world_draw_test;

namespace {

AnimatedTile Animation(int frames, float duration, bool randomPhase) {
  AnimatedTile anim;
  for (int i = 0; i < frames; ++i) anim.Frames.push(AnimatedTileFrame{i + 1, 2 * i});
  anim.Duration = duration;
  anim.RandomPhase = randomPhase;
  return anim;
}

// Records each load instead of drawing it.
class RecordingMesh : public DynWorldMesh {
 public:
  void SubmitLoad(NRenderer*, int32_t quads) override {
    triangles.push_back(quads * 2);
    firstAtlas.push_back(LoadAtlas[0]);
  }
  std::vector<int32_t> triangles;
  std::vector<NVec2> firstAtlas;
};

AnimatedTileInst Instance(const AnimatedTile* anim, float x) {
  AnimatedTileInst inst;
  inst.Pos = NVec3(x, 0, 13.5f);
  inst.Anim = anim;
  inst.AtlasScaleU = 1.0f / 64.0f;
  inst.AtlasScaleV = 1.0f / 32.0f;
  return inst;
}

}  // namespace

TEST(DynWorldMeshFrames, TheFrameFollowsGameTimeDurationAndPhase) {
  struct Case {
    const char* what;
    int frames;
    float duration;
    bool randomPhase;
    float time, phase;
    int expected;
  };
  const Case kCases[] = {
      {"t 2.6, 10.4 -> 10 mod 4", 4, 0.5f, false, 1.3f, 0.3f, 2},
      {"phase 0.3: t 2.9, 11.6 -> 11 mod 4", 4, 0.5f, true, 1.3f, 0.3f, 3},
      {"time 0", 4, 0.5f, false, 0.0f, 0.0f, 0},
      {"one frame", 1, 0.5f, false, 7.7f, 0.0f, 0},
      {"no frames", 0, 0.5f, false, 1.3f, 0.0f, 0},
      {"a duration of 0", 4, 0.0f, false, 1.3f, 0.0f, 0},
      {"a negative duration", 4, -1.0f, false, 1.3f, 0.0f, 0},
      {"a time so late no frame is known", 4, 1e-30f, false, 1e30f, 0.0f, 0},
      {"before time 0: -1.2 -> -1, wrapped into the list", 4, 1.0f, false, -0.3f, 0.0f, 3},
      {"before time 0: -2.0 -> -2, wrapped into the list", 4, 1.0f, false, -0.5f, 0.0f, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const AnimatedTile anim = Animation(c.frames, c.duration, c.randomPhase);
    EXPECT_EQ(DynWorldMesh::FrameIndex(anim, c.time, c.phase), c.expected);
  }
}

TEST(DynWorldMeshLoads, InstancesAreDrawnInLoadsOf128AndNothingDrawsNothing) {
  const AnimatedTile anim = Animation(4, 0.5f, false);
  struct Case {
    int instances;
    std::vector<int32_t> triangles;
  };
  const Case kCases[] = {{0, {}}, {1, {2}}, {128, {256}}, {129, {256, 2}}, {300, {256, 256, 88}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.instances);
    RecordingMesh mesh;
    for (int i = 0; i < c.instances; ++i) mesh.TileInstances.push(Instance(&anim, float(8 * i)));
    mesh.RenderAt(nullptr, 1.3f);
    EXPECT_EQ(mesh.triangles, c.triangles);
  }
}

TEST(DynWorldMeshLoads, AQuadIsTheCellAtTheFrameOfTheTime) {
  SubPalTable table;
  const AnimatedTile anim = Animation(4, 0.5f, false);
  RecordingMesh mesh;
  AnimatedTileInst inst = Instance(&anim, -256.0f);
  inst.Pos.y = 16.0f;
  inst.AtlasOffsetU = 0.5f;
  inst.AtlasOffsetV = 0.25f;
  inst.Subpalette = 1;
  mesh.TileInstances.push(inst);
  NVec3 positions[DynWorldMesh::kVerticesPerLoad];
  NVec2 atlas[DynWorldMesh::kVerticesPerLoad];
  NVec2 subpal[DynWorldMesh::kVerticesPerLoad];
  ASSERT_EQ(mesh.FillLoad(0, 1.3f, positions, atlas, subpal), 1);
  const NVec3 kPositions[4] = {{-256, 16, 13.5f}, {-248, 16, 13.5f}, {-256, 24, 13.5f}, {-248, 24, 13.5f}};
  // Frame 2 is sheet (3, 4): px 24..32, py 32..40.
  const NVec2 kAtlas[4] = {{0.875f, 1.25f}, {1.0f, 1.25f}, {0.875f, 1.5f}, {1.0f, 1.5f}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    ExpectVec(positions[k], kPositions[k]);
    ExpectVec(atlas[k], kAtlas[k]);
    ExpectVec(subpal[k], NVec2(0.25f, 0.75f));
  }
}

TEST(DynWorldMeshLoads, InstancesWhoseIndicesDifferBy128ShareAPhase) {
  const AnimatedTile anim = Animation(8, 1.0f, true);
  RecordingMesh mesh;
  ASSERT_NE(mesh.PhaseOffsets, nullptr);
  for (int i = 0; i < DynWorldMesh::kPhaseCount; ++i) mesh.PhaseOffsets[size_t(i)] = float(i % 8) / 8.0f;
  for (int i = 0; i < 257; ++i) mesh.TileInstances.push(Instance(&anim, 0.0f));
  mesh.RenderAt(nullptr, 0.0f);
  // The first quad of each load: instances 0, 128 and 256 share offset 0.
  ASSERT_EQ(mesh.firstAtlas.size(), 3u);
  for (const NVec2& a : mesh.firstAtlas) ExpectVec(a, NVec2(8.0f / 64.0f, 0.0f));
  NVec3 positions[DynWorldMesh::kVerticesPerLoad];
  NVec2 atlas[DynWorldMesh::kVerticesPerLoad];
  NVec2 subpal[DynWorldMesh::kVerticesPerLoad];
  // Instances 3 and 131 both show frame 3 (sheet (4, 6)).
  for (int first : {3, 131}) {
    SCOPED_TRACE(first);
    ASSERT_GT(mesh.FillLoad(first, 0.0f, positions, atlas, subpal), 0);
    ExpectVec(atlas[0], NVec2(32.0f / 64.0f, 48.0f / 32.0f));
  }
  // Offsets lie in [0, 1).
  DynWorldMesh fresh;
  for (int i = 0; i < DynWorldMesh::kPhaseCount; ++i) {
    EXPECT_GE(fresh.PhaseOffsets[size_t(i)], 0.0f);
    EXPECT_LT(fresh.PhaseOffsets[size_t(i)], 1.0f);
  }
}

TEST(DynWorldMeshInstances, OnlyAnimatedCellsWithAKnownAnimationBecomeInstances) {
  VorlikWorld world;
  PerPaletteDatum palette = AtlasPalette();
  palette.AnimatedTiles.push(Animation(2, 1.0f, false));
  palette.AnimatedTiles.push(Animation(3, 1.0f, false));
  world.Palettes.push(palette);
  VorlikRoom& left = EmptyRoom(world, 0, 0);
  VorlikRoom& current = EmptyRoom(world, 1, 0);
  left.Tiles[1][31][25] = Tile(1, 0, TK_Animated, 0, 4);
  current.Tiles[1][1][2] = Tile(0, 0, TK_Animated, 0, 255);
  // Left out: a static cell, an animation past the list, a negative one, a
  // palette past the list, another layer.
  current.Tiles[1][3][2] = Tile(0, 0, TK_Static, 0, 0);
  current.Tiles[1][4][2] = Tile(2, 0, TK_Animated, 0, 0);
  current.Tiles[1][5][2] = Tile(-1, 0, TK_Animated, 0, 0);
  current.Tiles[1][6][2] = Tile(0, 0, TK_Animated, 3, 0);
  current.Tiles[0][7][2] = Tile(0, 0, TK_Animated, 0, 0);

  POINT (*previous)() = WorldMesh::CurrentRoomSource;
  WorldMesh::CurrentRoomSource = [] { return POINT(1, 0); };
  DynWorldMesh mesh;
  mesh.ConstructWorldMesh(world, RECT{0, 0, 2, 1}, 1);
  WorldMesh::CurrentRoomSource = previous;

  ASSERT_EQ(mesh.TileInstances.size(), 2u);
  const AnimatedTileInst& a = mesh.TileInstances[0];
  ExpectVec(a.Pos, NVec3(-256 + 248, 200, 13.5f));
  EXPECT_EQ(a.Anim, &world.Palettes[0].AnimatedTiles[1]);
  EXPECT_EQ(a.Subpalette, 4);
  EXPECT_EQ(a.AtlasScaleU, 1.0f / 64.0f);
  EXPECT_EQ(a.AtlasOffsetV, 0.25f);
  const AnimatedTileInst& b = mesh.TileInstances[1];
  ExpectVec(b.Pos, NVec3(8, 16, 13.5f));
  EXPECT_EQ(b.Anim, &world.Palettes[0].AnimatedTiles[0]);

  // A rebuild replaces the list.
  mesh.ConstructWorldMesh(world, RECT{1, 0, 2, 1}, 0);
  ASSERT_EQ(mesh.TileInstances.size(), 1u);
  EXPECT_EQ(mesh.TileInstances[0].Pos.z, 14.5f);
  EXPECT_EQ(DynWorldMesh::LayerDepth(2), -6.0f);
  EXPECT_EQ(DynWorldMesh::LayerDepth(7), 0.0f);
}

TEST(DynWorldMeshInstances, AfterThePalettesAreDroppedEveryInstanceDrawsTheTopLeftTile) {
  VorlikWorld world;
  PerPaletteDatum palette = AtlasPalette();
  palette.AnimatedTiles.push(Animation(4, 0.5f, false));
  world.Palettes.push(palette);
  EmptyRoom(world, 0, 0).Tiles[1][0][0] = Tile(0, 0, TK_Animated, 0, 255);
  DynWorldMesh mesh;
  mesh.ConstructWorldMesh(world, RECT{0, 0, 1, 1}, 1);
  ASSERT_EQ(mesh.TileInstances.size(), 1u);

  // The world tells the meshes before it frees the animations.
  static DynWorldMesh* target = nullptr;
  target = &mesh;
  world.BeforePalettesCleared = [] { target->ClearAnimationReferences(); };
  world.ClearMapData();
  world.BeforePalettesCleared = nullptr;
  EXPECT_EQ(mesh.TileInstances[0].Anim, nullptr);

  NVec3 positions[DynWorldMesh::kVerticesPerLoad];
  NVec2 atlas[DynWorldMesh::kVerticesPerLoad];
  NVec2 subpal[DynWorldMesh::kVerticesPerLoad];
  ASSERT_EQ(mesh.FillLoad(0, 1.3f, positions, atlas, subpal), 1);
  const NVec2 kAtlas[4] = {{0.5f, 0.25f}, {0.625f, 0.25f}, {0.5f, 0.5f}, {0.625f, 0.5f}};
  for (int k = 0; k < 4; ++k) ExpectVec(atlas[k], kAtlas[k]);
}

// The two world entities without a renderer: the double buffer of each layer
// through created, compiled, cycling and hidden; the names coming back after
// two swaps; a layer-1 rebuild renewing the collision and leaving layers 0
// and 2; "wvpMat" by the asking mesh; a definition that already holds a
// layer-0 mesh; and a static world entity refused without its components.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "game/crt/VorResolutionSensitive.h"
#include "game/frame/VorlikGame.h"
#include "game/world/DynWorldMesh.h"
#include "game/world/CollisionDynamic.h"
#include "game/world/WorldEntity.h"
#include "game/world/WorldMesh.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/game/world/WorldMeshTestSupport.h"

using namespace world_draw_test;

namespace {

// Each component is one bit, so a set is built with | and one member is taken out with & ~. All &
// ~Collision is 15 & ~4 = 11, which leaves Renderable, Camera and Spatial.
enum Component { Renderable = 1, Camera = 2, Collision = 4, Spatial = 8, All = 15 };

// Builds a static world entity by hand, without a definition file. Names in preRegistered become
// bare WorldMesh renderables before the set-up runs, standing for meshes a definition would bring;
// they are ignored when Renderable is not among the components.
std::unique_ptr<WorldEntity> StaticEntity(int components = All,
                                          std::initializer_list<const char*> preRegistered = {}) {
  auto entity = std::make_unique<WorldEntity>();
  if (components & Renderable) {
    NRenderableComponent* renderables = entity->AddComponent<NRenderableComponent>();
    for (const char* name : preRegistered) renderables->AddRenderable(new WorldMesh, H(name));
  }
  if (components & Camera) entity->AddComponent<NCameraComponent>();
  if (components & Collision) entity->AddComponent<NCollisionComponent>();
  if (components & Spatial) entity->AddComponent<NSpatialComponent>();
  // Has to come last: the set-up works from the components and meshes already on the entity, and
  // the tests read IsComplete() and the layer meshes straight afterwards.
  entity->PostBuildEntity();
  return entity;
}

// Global because the renewal hook is a plain function pointer and cannot carry a fixture object.
// SetUp puts it back to 0, so counts do not leak from one test to the next.
int gCollisionRenewals = 0;
void CountRenewal(WorldEntity*) { ++gCollisionRenewals; }

// The game object with its two cameras at different places, so their
// matrices differ, and the tile collision counted.
class WorldEntities : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = NCore::Instance;
    // The fixture's game takes the place of the core instance before its cameras are made;
    // TearDown deletes the cameras first and only then puts the old instance back.
    NCore::Instance = &game;
    game.CreateCameraAssets();
    game.DefaultGameCamera->setPos(NVec3(128, 104, -17));
    game.SecondGameCamera->setPos(NVec3(384, 104, -17));
    gCollisionRenewals = 0;
    // Kept for two uses: TearDown restores it, and the tile collision test puts it back in place
    // of the counter to run the real code.
    previousRenewal = WorldEntity::RenewTileCollision;
    WorldEntity::RenewTileCollision = &CountRenewal;
  }
  void TearDown() override {
    WorldEntity::RenewTileCollision = previousRenewal;
    // The tests own their world entities as locals, which are already destroyed when TearDown
    // runs. Clearing the pointers keeps the game from holding on to dead entities.
    game.StaticWorldEntity = nullptr;
    game.AnimatedWorldEntity = nullptr;
    game.DeleteCameraAssets();
    NCore::Instance = previous;
  }

  // One static and one animated cell per layer in room (0, 0).
  void FillWorld(VorlikWorld& world, int column) {
    // Only the first call adds the palette. Later calls on the same world add cells in another
    // column and keep using palette 0.
    if (world.Palettes.empty()) {
      PerPaletteDatum palette = AtlasPalette();
      palette.AnimatedTiles.push(AnimatedTile());
      world.Palettes.push(palette);
    }
    // An existing room is used again, so cells from earlier calls stay and the counts add up. The
    // outer exists(0) is tested first, so Rooms[0] is indexed only when that column is there.
    VorlikRoom& room =
        world.Rooms.exists(0) && world.Rooms[0].exists(0) ? world.Rooms[0][0] : EmptyRoom(world, 0, 0);
    for (int layer = 0; layer < 3; ++layer) {
      // Row 0 takes the static cell and row 1 the animated one, so each call with a new column
      // adds one quad per layer for the static entity and one instance per layer for the animated
      // entity.
      room.Tiles[layer][column][0] = Tile(1, 1, TK_Static, 0, 255);
      room.Tiles[layer][column][1] = Tile(0, 0, TK_Animated, 0, 255);
    }
  }

  // Gives -1 when the entity has no such mesh, which keeps a missing mesh apart from an empty one
  // with 0 quads. The cast is unchecked; callers pass the static entity.
  static int Quads(WorldEntityBase& e, int layer, int which) {
    NRenderableInterface* mesh = e.GetMesh(WorldEntityBase::MeshName(layer, which));
    return mesh ? static_cast<WorldMesh*>(mesh)->GetQuadCount() : -1;
  }
  // The counterpart of Quads for the animated entity, whose meshes keep a list of tile instances.
  // The cast is unchecked here too.
  static int Instances(WorldEntityBase& e, int layer, int which) {
    NRenderableInterface* mesh = e.GetMesh(WorldEntityBase::MeshName(layer, which));
    return mesh ? int(static_cast<DynWorldMesh*>(mesh)->TileInstances.size()) : -1;
  }

  VorlikGame game;
  NCore* previous = nullptr;
  void (*previousRenewal)(WorldEntity*) = nullptr;
};

}  // namespace

// The steps run in order on the same entity, each starting from the state the one before left
// behind, so a step cannot be moved or dropped without working out the expectations after it
// again.
TEST_F(WorldEntities, EachLayerPairMovesThroughCreatedCompiledCyclingAndHidden) {
  VorlikWorld world;
  FillWorld(world, 0);
  std::unique_ptr<WorldEntity> statics = StaticEntity();
  ASSERT_TRUE(statics->IsComplete());
  DynWorldEntity animated;
  // An empty layer list means every layer is built, as the counts for layers 1 and 2 at the end of
  // the test show.
  const NUtilVector<TileLayer> all;
  const RECT area{0, 0, 1, 1};

  // The three flags are the state expected after act has run. mesh1Current tells whether
  // LayerMeshNames points at mesh 1; it is separate from visibility, since a swap changes the
  // names at once but leaves both visible flags alone.
  struct Step {
    const char* state;
    std::function<void(WorldEntityBase&)> act;
    bool mesh1Visible, mesh2Visible, mesh1Current;
  };
  const Step kSteps[] = {
      {"created", [](WorldEntityBase&) {}, true, false, true},
      {"compiled", [&](WorldEntityBase& e) { e.ConstructMeshAndCollision(world, area, all); }, true, false,
       true},
      {"swapped: nothing shown or hidden yet", [](WorldEntityBase& e) { e.CycleMeshes(); }, true, false,
       false},
      {"cycling: the new area built and both shown",
       [&](WorldEntityBase& e) { e.ConstructMeshAndCollision(world, area, all); }, true, true, false},
      {"transition ended", [](WorldEntityBase& e) { e.EndCycleMeshes(); }, false, true, false},
      {"hidden by the game", [](WorldEntityBase& e) { e.ToggleVisFromGame(false); }, false, false, false},
      {"shown by the game", [](WorldEntityBase& e) { e.ToggleVisFromGame(true); }, false, true, false},
      {"an end without a swap changes nothing", [](WorldEntityBase& e) { e.EndCycleMeshes(); }, false, true,
       false},
  };
  for (WorldEntityBase* e :
       {static_cast<WorldEntityBase*>(statics.get()), static_cast<WorldEntityBase*>(&animated)}) {
    SCOPED_TRACE(e == statics.get() ? "static" : "animated");
    for (const Step& step : kSteps) {
      SCOPED_TRACE(step.state);
      step.act(*e);
      for (int layer = 0; layer < 3; ++layer) {
        SCOPED_TRACE(testing::Message() << "layer " << layer);
        NRenderableInterface* mesh1 = e->GetMesh(WorldEntityBase::MeshName(layer, 1));
        NRenderableInterface* mesh2 = e->GetMesh(WorldEntityBase::MeshName(layer, 2));
        ASSERT_NE(mesh1, nullptr);
        ASSERT_NE(mesh2, nullptr);
        EXPECT_EQ(mesh1->visible, step.mesh1Visible);
        EXPECT_EQ(mesh2->visible, step.mesh2Visible);
        // The two name arrays must stay complementary. After the first swap layer 0 has
        // "Layer0Mesh2" as its current name and "Layer0Mesh1" as its alternate.
        EXPECT_EQ(e->LayerMeshNames[layer], WorldEntityBase::MeshName(layer, step.mesh1Current ? 1 : 2));
        EXPECT_EQ(e->AltLayerMeshNames[layer], WorldEntityBase::MeshName(layer, step.mesh1Current ? 2 : 1));
        // The alternate informant is the mesh behind the alternate name, held as a pointer. It has
        // to change with the names on every swap, or the outgoing mesh could no longer be told
        // from the incoming one.
        EXPECT_EQ(e->AltLayerInformants[layer],
                  static_cast<NShaderParamInformant*>(step.mesh1Current ? mesh2 : mesh1));
        // Each mesh holds the world's cell of its layer once it was built.
        EXPECT_EQ(mesh1->GetDeferredSPI(), static_cast<NShaderParamInformant*>(e));
      }
    }
  }
  // The first build went into mesh 1 and the second, after the swap, into mesh 2. Both still hold
  // their single cell, so neither ending the transition nor hiding a mesh empties it.
  EXPECT_EQ(Quads(*statics, 1, 1), 1);
  EXPECT_EQ(Quads(*statics, 1, 2), 1);
  EXPECT_EQ(Instances(animated, 2, 1), 1);
  EXPECT_EQ(Instances(animated, 2, 2), 1);
}

// Runs the game's own renewal instead of the counter and checks its result on the collision
// component after a first and a repeated build.
TEST_F(WorldEntities, EveryBuildGivesTheStaticEntityTheRoomsTileCollision) {
  WorldEntity::RenewTileCollision = previousRenewal;  // the game's own
  FillWorld(game.World, 0);
  game.World.ActiveRegion = RECT{0, 0, 1, 1};
  std::unique_ptr<WorldEntity> statics = StaticEntity();
  statics->ConstructMeshAndCollision(game.World, game.World.ActiveRegion, NUtilVector<TileLayer>());
  NCollisionInterface* first = statics->CollisionComp->GetPrimitiveByName(NHashedString("THE_DYNAMIC_COLLISION"));
  ASSERT_NE(dynamic_cast<CollisionDynamic*>(first), nullptr);
  EXPECT_EQ(first->GetCollisionFilterType(), 2u);
  statics->ConstructMeshAndCollision(game.World, game.World.ActiveRegion, NUtilVector<TileLayer>());
  // Looked up by name again instead of through first, because the second build may have replaced
  // that primitive.
  EXPECT_NE(dynamic_cast<CollisionDynamic*>(
                statics->CollisionComp->GetPrimitiveByName(NHashedString("THE_DYNAMIC_COLLISION"))),
            nullptr);
}

// No build or end comes between the two swaps, so this checks the exchange alone: names, alternate
// names and informants must all return to their starting values together.
TEST_F(WorldEntities, TwoSwapsInARowBringTheNamesBack) {
  DynWorldEntity animated;
  std::unique_ptr<WorldEntity> statics = StaticEntity();
  for (WorldEntityBase* e :
       {static_cast<WorldEntityBase*>(statics.get()), static_cast<WorldEntityBase*>(&animated)}) {
    NHashedString names[3], alts[3];
    NShaderParamInformant* informants[3];
    for (int l = 0; l < 3; ++l) {
      names[l] = e->LayerMeshNames[l];
      alts[l] = e->AltLayerMeshNames[l];
      informants[l] = e->AltLayerInformants[l];
    }
    e->CycleMeshes();
    e->CycleMeshes();
    for (int l = 0; l < 3; ++l) {
      EXPECT_EQ(e->LayerMeshNames[l], names[l]);
      EXPECT_EQ(e->AltLayerMeshNames[l], alts[l]);
      EXPECT_EQ(e->AltLayerInformants[l], informants[l]);
    }
  }
}

TEST_F(WorldEntities, ABackgroundRebuildRenewsTheCollisionAndOnlyLayerOne) {
  FillWorld(game.World, 0);
  game.World.ActiveRegion = RECT{0, 0, 1, 1};
  std::unique_ptr<WorldEntity> statics = StaticEntity();
  DynWorldEntity animated;
  // RebuildBackgroundLayer reaches the entities through these two members, so both must be set
  // before it is called.
  game.StaticWorldEntity = statics.get();
  game.AnimatedWorldEntity = &animated;
  statics->ConstructMeshAndCollision(game.World, game.World.ActiveRegion, NUtilVector<TileLayer>());
  animated.ConstructMeshAndCollision(game.World, game.World.ActiveRegion, NUtilVector<TileLayer>());
  // Two entities were built but only one renewal is counted: the static entity renews the tile
  // collision, the animated one does not.
  EXPECT_EQ(gCollisionRenewals, 1);

  // A second cell on every layer; only layer 1 is rebuilt.
  FillWorld(game.World, 5);
  game.RebuildBackgroundLayer();
  EXPECT_EQ(gCollisionRenewals, 2);
  // Every layer now has cells in columns 0 and 5, but only layer 1 was built again and shows 2.
  // Layers 0 and 2 keep the 1 from the first build although their tiles have changed.
  const int kExpected[3] = {1, 2, 1};
  for (int layer = 0; layer < 3; ++layer) {
    SCOPED_TRACE(layer);
    EXPECT_EQ(Quads(*statics, layer, 1), kExpected[layer]);
    EXPECT_EQ(Instances(animated, layer, 1), kExpected[layer]);
  }

  // Without the tile collision's code the rebuild still builds the meshes.
  WorldEntity::RenewTileCollision = nullptr;
  FillWorld(game.World, 9);
  game.RebuildBackgroundLayer();
  // Columns 0, 5 and 9 make three quads, so the null hook was skipped and the mesh was still
  // built.
  EXPECT_EQ(Quads(*statics, 1, 1), 3);
}

// During a transition the two meshes of a layer are seen through different cameras: the alternate
// mesh gets the second game camera's matrix, the current one the matrix of the entity's camera
// component.
TEST_F(WorldEntities, WvpMatFollowsTheBufferOfTheAskingMesh) {
  std::unique_ptr<WorldEntity> statics = StaticEntity();
  DynWorldEntity animated;
  const NMat4 worldCamera = game.SecondGameCamera->getViewProjMatrix();
  for (WorldEntityBase* e :
       {static_cast<WorldEntityBase*>(statics.get()), static_cast<WorldEntityBase*>(&animated)}) {
    SCOPED_TRACE(e == statics.get() ? "static" : "animated");
    const NMat4 component = e->CameraComp->GetModifiedViewProj();
    // With equal matrices the comparisons below would pass whichever camera was used, so the test
    // stops here if they do not differ.
    ASSERT_NE(std::memcmp(&component, &worldCamera, sizeof(NMat4)), 0);
    e->CycleMeshes();
    for (int layer = 0; layer < 3; ++layer) {
      struct Case {
        const char* asker;
        NRenderableInterface* mesh;
        const NMat4* expected;
      };
      const Case kCases[] = {
          {"outgoing mesh", e->GetMesh(e->AltLayerMeshNames[layer]), &worldCamera},
          {"incoming mesh", e->GetMesh(e->LayerMeshNames[layer]), &component},
      };
      for (const Case& c : kCases) {
        SCOPED_TRACE(c.asker);
        present_test::RecordingMapping m("wvpMat");
        // Asked of the mesh, which hands the question on to its entity.
        ASSERT_TRUE(c.mesh->SetParam(&m, NHashedString(), c.mesh));
        EXPECT_EQ(m.kind, "matrix");
        // Compared byte for byte without a tolerance, as the matrix is expected to arrive
        // unchanged.
        EXPECT_EQ(std::memcmp(&m.matrixValue, c.expected, sizeof(NMat4)), 0);
      }
    }
    present_test::RecordingMapping other("DiffuseMap");
    // For a parameter it does not handle, the entity must return false and leave the mapping
    // untouched.
    EXPECT_FALSE(e->SetParam(&other, NHashedString(), nullptr));
    EXPECT_EQ(other.sets, 0);
  }
}

// Either name of the layer 0 pair is enough to keep the set-up from adding meshes to that layer.
// With "Layer0Mesh1" present no mesh 2 appears, and with "Layer0Mesh2" present no mesh 1 does;
// layers 1 and 2 get their pairs as usual.
TEST_F(WorldEntities, ADefinitionsOwnLayerZeroMeshGetsNoNewPair) {
  struct Case {
    const char* preRegistered;
    bool mesh2Expected;
  };
  const Case kCases[] = {{"Layer0Mesh1", false}, {"Layer0Mesh2", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.preRegistered);
    std::unique_ptr<WorldEntity> e = StaticEntity(All, {c.preRegistered});
    ASSERT_TRUE(e->IsComplete());
    NRenderableInterface* own = e->GetMesh(H(c.preRegistered));
    ASSERT_NE(own, nullptr);
    // A null material shows that this is still the bare mesh from StaticEntity and that the set-up
    // gave it none.
    EXPECT_EQ(own->GetMaterial(), nullptr);
    EXPECT_EQ(e->GetMesh(WorldEntityBase::MeshName(0, 1)) != nullptr, !c.mesh2Expected);
    EXPECT_EQ(e->GetMesh(WorldEntityBase::MeshName(0, 2)) != nullptr, c.mesh2Expected);
    // Reached only in the "Layer0Mesh2" case: a mesh under the second name starts hidden even when
    // it has no partner to show in its place.
    if (NRenderableInterface* second = e->GetMesh(WorldEntityBase::MeshName(0, 2))) {
      EXPECT_FALSE(second->visible);
    }
    // Without a full pair there is no alternate mesh to point at, so layer 0's informant stays
    // null.
    EXPECT_EQ(e->AltLayerInformants[0], nullptr);
    for (int layer = 1; layer < 3; ++layer) {
      EXPECT_NE(e->GetMesh(WorldEntityBase::MeshName(layer, 1)), nullptr);
      EXPECT_NE(e->GetMesh(WorldEntityBase::MeshName(layer, 2)), nullptr);
    }
  }
}

// Takes away one component at a time, so each of the four is shown to be needed by itself.
TEST_F(WorldEntities, AStaticWorldEntityWithoutAComponentItNeedsIsNotSetUp) {
  VorlikWorld world;
  FillWorld(world, 0);
  const Component kNeeded[] = {Renderable, Camera, Collision, Spatial};
  for (Component missing : kNeeded) {
    SCOPED_TRACE(missing);
    std::unique_ptr<WorldEntity> e = StaticEntity(All & ~missing);
    EXPECT_FALSE(e->IsComplete());
    EXPECT_EQ(e->GetMesh(WorldEntityBase::MeshName(1, 1)), nullptr);
    // Every call the game makes on a world entity must do nothing on an incomplete one. The
    // renewal count staying at 0 shows that the build stops before it reaches the collision.
    e->ConstructMeshAndCollision(world, RECT{0, 0, 1, 1}, NUtilVector<TileLayer>());
    e->CycleMeshes();
    e->EndCycleMeshes();
    e->ToggleVisFromGame(true);
    EXPECT_EQ(gCollisionRenewals, 0);
  }
}

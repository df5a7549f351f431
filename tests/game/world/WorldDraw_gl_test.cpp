// The world drawn on Mesa: the game builds its two world entities from the
// data build's "World.ndd", a fixture room is compiled into them, and the
// picture through the game camera shows each tile slot in its cell's
// sub-palette colour, the mask colour left out, and an animated tile in a
// different frame at two game times. Without a component "World.ndd" needs,
// no static world entity is kept. An area past 16-bit indices draws whole.
// An event's "blowup Self" takes Soft cells out of the picture and leaves
// sparkles.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/renderer/NIndBuf.h"
#include "game/crt/VorResolutionSensitive.h"
#include "game/crt/WorldMaterial.h"
#include "game/frame/VorlikActionCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "engine/logic/NLogicServices.h"
#include "engine/logic/NScriptComponent.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/world/DynWorldMesh.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldComponents.h"
#include "game/world/WorldEntity.h"
#include "game/world/WorldMesh.h"
#include "tests/game/crt/CRTGLStage.h"
#include "tests/game/world/CampaignTestSupport.h"
#include "tests/game/world/WorldMeshTestSupport.h"

using namespace crt_gl;
using world_draw_test::EmptyRoom;
using world_draw_test::H;
using world_draw_test::Tile;
using campaign_test::DefinitionFolder;
using entity_test::Node;

namespace {

// Sub-palette 0 at atlas x 0, sub-palette 1 at x 3.
const NColor8 kSub[2][3] = {{{250, 120, 20, 255}, {30, 160, 90, 255}, {90, 60, 200, 255}},
                            {{240, 240, 60, 255}, {20, 200, 220, 255}, {160, 100, 40, 255}}};
const NColor8 kOwn(252, 208, 168, 255);
const NColor8 kGround(0, 0, 255, 255);

// The engine's and the game's creation chains, the component classes of
// "World.ndd" (Camera only when asked) and the world entity classes.
class WorldChains {
 public:
  explicit WorldChains(bool withCamera) {
    static const bool chains = [] {
      NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);
      NEntityFactory::AddEntityCreationCallback(&NDefaultEntityCreationCallbacks::DefaultEntityCreation);
      NEntityFactory::AddEntityCreationCallback(&VorlikEntityCreationCallbacks::ExtendedEntityCreation);
      return true;
    }();
    (void)chains;
    NPhysicsServices::Install();
    Register<NRenderableComponent>();
    if (withCamera) Register<NCameraComponent>();
    Register<NCollisionComponent>();
    Register<NGUIDComponent>();
    Register<NSpatialComponent>();
    WorldEntity::RegisterClasses();
  }
  ~WorldChains() {
    WorldEntity::WithdrawClasses();
    for (NHashedString name : registered) NDefaultCreationCallbacks::RegisterHandler(name, nullptr);
  }

 private:
  template <typename C>
  void Register() {
    NDefaultCreationCallbacks::RegisterComponentClass<C>();
    registered.push_back(C::StaticGetClassName());
  }
  std::vector<NHashedString> registered;
};

// A 32 x 8 tile atlas, top row first: tiles 0, 1 and 2 all of slot 0, 1
// and 2 (pure red, green, blue); tile 3 magenta on its left half and its own
// colour on the right.
void MakeTextures() {
  NImage atlas;
  ASSERT_TRUE(atlas.init(32, 8, 4, -1));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x) {
      const NColor8 slots[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
      atlas.setPixel(x, y, x < 24 ? slots[x / 8] : x < 28 ? NColor8(255, 0, 255, 255) : kOwn);
    }
  ASSERT_NE(NRenderer::Instance->makeTexture(atlas, H("Texture_WorldTiles"), nullptr), nullptr);

  NImage subpalettes;
  ASSERT_TRUE(subpalettes.init(6, 1, 4, -1));
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < 3; ++k) subpalettes.setPixel(3 * s + k, 0, kSub[s][k]);
  ASSERT_NE(NRenderer::Instance->makeTexture(subpalettes, H("Texture_Subpalette_Atlas"), nullptr), nullptr);

  NDefFileNode list;
  list.Name = H("Subpalettes");
  list.SetKeyValue(H("Width"), "6");
  list.SetKeyValue(H("Height"), "1");
  for (int s = 0; s < 2; ++s) {
    NDefFileNode entry;
    entry.Name = H("Subpalette");
    entry.SetKeyValue(H("Name"), s == 0 ? "zero" : "one");
    entry.SetKeyValue(H("X"), s == 0 ? "0" : "3");
    entry.SetKeyValue(H("Y"), "0");
    list.AddChild(entry);
  }
  NDefFileNode root;
  root.AddChild(list);
  WorldMesh::UploadSubPalAtlas(root);
}

// Room (0, 0): layer 1 cells (0, 0) slot 0 in sub-palette 0, (2, 0) slot 1
// in sub-palette 1, (4, 0) slot 2 in sub-palette 1 (remapped from 5), (6, 0)
// the half-masked tile; layer 0 cell (8, 0) slot 1 in sub-palette 0; an
// animated cell (0, 2) of layer 1 going from slot 0 to slot 1 each second.
void FillRoom(VorlikWorld& world) {
  PerPaletteDatum palette;
  palette.AtlasScaleU = 1.0f / 32.0f;
  palette.AtlasScaleV = 1.0f / 8.0f;
  AnimatedTile anim;
  anim.Frames.push(AnimatedTileFrame{0, 0});
  anim.Frames.push(AnimatedTileFrame{1, 0});
  anim.Duration = 1.0f;
  palette.AnimatedTiles.push(anim);
  world.Palettes.push(palette);
  world.SubpaletteRemap.insert(1, 5);
  VorlikRoom& room = EmptyRoom(world, 0, 0);
  room.Tiles[1][0][0] = Tile(0, 0, TK_Static, 0, 0);
  room.Tiles[1][2][0] = Tile(1, 0, TK_Static, 0, 1);
  room.Tiles[1][4][0] = Tile(2, 0, TK_Static, 0, 5);
  room.Tiles[1][6][0] = Tile(3, 0, TK_Static, 0, 0);
  room.Tiles[0][8][0] = Tile(1, 0, TK_Static, 0, 0);
  room.Tiles[1][0][2] = Tile(0, 0, TK_Animated, 0, 0);
  world.ActiveRegion = RECT{0, 0, 1, 1};
}

// The three world layers drawn over a blue ground through the game camera,
// with the world entities made from "World.ndd".
void StartWorld(Stage& s) {
  for (int layer = 0; layer < 3; ++layer)
    NRenderer::Instance->CreateRenderGroup(
        NHashedString(("World Layer " + std::to_string(layer) + " Group").c_str()));
  s.ApplyPath(R"(
<pass Name="World">
  <clear Name="Ground" Color="#0000FFFF" Depth="1"/>
  <draw Name="World Draw">
    <group Name="World Layer 0 Group"/>
    <group Name="World Layer 1 Group"/>
    <group Name="World Layer 2 Group"/>
  </draw>
</pass>)");
  VorlikGame& game = s.game.game;
  game.CreateCameraAssets();
  game.ResetGameCameras();
  game.CreateWorldAssets();
}

struct Probe {
  const char* what;
  float x, y;
  NColor8 expected;
};

}  // namespace

TEST(WorldDrawGL, AFixtureRoomDrawsInItsSubPaletteColoursAndAnimatedTilesFollowTheTime) {
  Stage s(256, 208);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  WorldChains chains(true);
  VorlikGame& game = s.game.game;
  StartWorld(s);
  ASSERT_NE(game.StaticWorldEntity, nullptr);
  ASSERT_NE(game.AnimatedWorldEntity, nullptr);
  // Saved state finds the world entity by a GUID that is the same every run.
  EXPECT_EQ(NGUIDComponent::GetGUIDOf(game.StaticWorldEntity), 0xBFFFFFFFu);
  for (WorldEntityBase* e : {static_cast<WorldEntityBase*>(game.StaticWorldEntity),
                             static_cast<WorldEntityBase*>(game.AnimatedWorldEntity)}) {
    EXPECT_EQ(e->CameraComp->camera, game.DefaultGameCamera.get());
    for (int layer = 0; layer < 3; ++layer)
      for (int which = 1; which <= 2; ++which) {
        NRenderableInterface* mesh = e->GetMesh(WorldEntityBase::MeshName(layer, which));
        ASSERT_NE(mesh, nullptr);
        WorldMaterial* material = dynamic_cast<WorldMaterial*>(mesh->GetMaterial());
        ASSERT_NE(material, nullptr);
        ExpectEffectBuilt(*material, "WorldTech");
      }
  }

  MakeTextures();
  FillRoom(game.World);
  game.StaticWorldEntity->ConstructMeshAndCollision(game.World, game.World.ActiveRegion,
                                                    NUtilVector<TileLayer>());
  game.AnimatedWorldEntity->ConstructMeshAndCollision(game.World, game.World.ActiveRegion,
                                                      NUtilVector<TileLayer>());

  // A layer without drawable cells holds no buffers; the animated mesh its
  // one fixed load of 512 dynamic vertices and 128 quads of indices.
  auto* layer2 = static_cast<WorldMesh*>(game.StaticWorldEntity->GetMesh(WorldEntityBase::MeshName(2, 1)));
  EXPECT_EQ(layer2->vertexBuffer, nullptr);
  EXPECT_EQ(layer2->GetQuadCount(), 0);
  auto* animated =
      static_cast<DynWorldMesh*>(game.AnimatedWorldEntity->GetMesh(WorldEntityBase::MeshName(1, 1)));
  ASSERT_NE(animated->vertexBuffer, nullptr);
  EXPECT_EQ(animated->vertexBuffer->vertexCount, 512);
  EXPECT_EQ(animated->vertexBuffer->streamCount, 3);
  EXPECT_TRUE(animated->vertexBuffer->dynamic);
  ASSERT_NE(animated->indexBuffer, nullptr);
  EXPECT_EQ(animated->indexBuffer->indexCount, 768);
  EXPECT_EQ(animated->TileInstances.size(), 1u);

  // Probes at cell centres, placed on the screen by the game camera.
  auto at = [&](float x, float y, float z) {
    const NVec3 p = game.DefaultGameCamera->project(NVec3(x, y, z));
    return At(s.ctx, int((p.x + 1.0f) * 0.5f * 256.0f), int((p.y + 1.0f) * 0.5f * 208.0f));
  };
  const Probe kStatic[] = {
      {"slot 0, sub-palette 0", 4, 4, kSub[0][0]},
      {"slot 1, sub-palette 1", 20, 4, kSub[1][1]},
      {"slot 2, sub-palette 5 remapped to 1", 36, 4, kSub[1][2]},
      {"the mask colour is left out", 49, 4, kGround},
      {"a colour of the tile's own", 54, 4, kOwn},
      {"layer 0, slot 1, sub-palette 0", 68, 4, kSub[0][1]},
      {"an empty cell", 12, 12, kGround},
  };
  struct Time {
    float t;
    NColor8 animated;
  };
  const Time kTimes[] = {{0.25f, kSub[0][0]}, {0.75f, kSub[0][1]}, {1.25f, kSub[0][0]}};
  for (const Time& time : kTimes) {
    SCOPED_TRACE(testing::Message() << "game time " << time.t);
    game.gameTime = time.t;
    s.Draw();
    for (const Probe& p : kStatic) {
      SCOPED_TRACE(p.what);
      ExpectRGB(at(p.x, p.y, 14.0f), p.expected.r, p.expected.g, p.expected.b, 2);
    }
    ExpectRGB(at(4, 20, 13.5f), time.animated.r, time.animated.g, time.animated.b, 2);
  }

  // A device reset drops the animated mesh's buffers and phases and makes
  // them again; it stays one entry among the renderer's dynamic resources.
  auto entries = [&] {
    int n = 0;
    for (NResource* resource : NRenderer::Instance->dynamicResources) n += resource == animated ? 1 : 0;
    return n;
  };
  EXPECT_EQ(entries(), 1);
  NRenderer::Instance->ReleaseDynamicResources();
  EXPECT_EQ(animated->vertexBuffer, nullptr);
  EXPECT_EQ(animated->PhaseOffsets, nullptr);
  NRenderer::Instance->RenewDynamicResources();
  ASSERT_NE(animated->vertexBuffer, nullptr);
  EXPECT_NE(animated->PhaseOffsets, nullptr);
  EXPECT_EQ(entries(), 1);
  game.gameTime = 0.75f;
  s.Draw();
  ExpectRGB(at(4, 20, 13.5f), kSub[0][1].r, kSub[0][1].g, kSub[0][1].b, 2);

  // The map's palettes dropped: the animated meshes forget the animations
  // first and draw the atlas's top-left tile (slot 0).
  game.World.ClearMapData();
  EXPECT_EQ(animated->TileInstances[0].Anim, nullptr);
  s.Draw();
  ExpectRGB(at(4, 20, 13.5f), kSub[0][0].r, kSub[0][0].g, kSub[0][0].b, 2);

  // Hidden by the game, the world draws nothing.
  game.StaticWorldEntity->ToggleVisFromGame(false);
  game.AnimatedWorldEntity->ToggleVisFromGame(false);
  s.Draw();
  ExpectRGB(at(4, 4, 14.0f), kGround.r, kGround.g, kGround.b, 0);
  ExpectRGB(at(4, 20, 13.5f), kGround.r, kGround.g, kGround.b, 0);

  game.DeleteWorldAssets();
  EXPECT_EQ(game.StaticWorldEntity, nullptr);
  EXPECT_EQ(game.AnimatedWorldEntity, nullptr);
  WorldMesh::SubPalAtlasCoords_Indexed.clear();
  WorldMesh::RcpSubPalAtlasWidth = WorldMesh::RcpSubPalAtlasHeight = 0.0f;
  game.DeleteCameraAssets();
}

// What an event's actions do on screen: "shake 8 3" run by the world entity
// (which carries a camera component) moves the whole picture until the shake
// has died away, and "setvel Self 0 -120" sends a body up the screen.
TEST(WorldDrawGL, AnEventsShakeMovesThePictureUntilItDiesAwayAndItsVelocityMovesTheBody) {
  Stage s(256, 208);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  WorldChains chains(true);
  VorlikGame& game = s.game.game;
  StartWorld(s);
  ASSERT_NE(game.StaticWorldEntity, nullptr);
  MakeTextures();
  FillRoom(game.World);
  game.StaticWorldEntity->ConstructMeshAndCollision(game.World, game.World.ActiveRegion,
                                                    NUtilVector<TileLayer>());
  NLogicApplicator::AddActionCallback(&VorlikActionCallbacks::ExtendedAction);
  const NCameraComponent::ShakeState savedShake = NCameraComponent::Shake;

  auto frame = [&] {
    s.Draw();
    std::vector<uint8_t> rgba(256 * 208 * 4);
    glReadPixels(0, 0, 256, 208, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  };
  auto differing = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 4) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
  };

  // The shake's clock catches up with the game's before the event.
  game.gameTime = 1.0f;
  NCameraComponent::Shake = NCameraComponent::ShakeState();
  NCameraComponent::StepShake(game.gameTime);
  const std::vector<uint8_t> still = frame();
  const NHandle world = game.StaticWorldEntity->GetHandle();
  NLogicCore::Action(NString("shake 8 3"), world, world);
  EXPECT_EQ(NCameraComponent::Shake.intensity, 8.0f);

  // One step of the shake later the picture stands somewhere else ...
  game.gameTime += 0.05f;
  NCameraComponent::StepShake(game.gameTime);
  ASSERT_GE(NCameraComponent::Shake.intensity, NCameraComponent::kMinShake);
  EXPECT_GT(differing(still, frame()), 50);
  // ... and once the shake has died away it is back where it was.
  for (int i = 0; i < 120; ++i) NCameraComponent::StepShake(game.gameTime += 1.0f / 24.0f);
  EXPECT_EQ(NCameraComponent::Shake.intensity, 0.0f);
  EXPECT_EQ(differing(still, frame()), 0);

  NEntity body;
  NSpatialComponent* spatial = body.AddComponent<NSpatialComponent>();
  NLogicCore::Action(NString("setvel Self 0 -120"), body.GetHandle(), body.GetHandle());
  spatial->Integrate(0.5f);
  EXPECT_FLOAT_EQ(spatial->Game_Curr.Position.y, -60.0f);

  NLogicApplicator::ActionCallbacks.eraseElement(&VorlikActionCallbacks::ExtendedAction);
  NCameraComponent::Shake = savedShake;
  game.DeleteWorldAssets();
  WorldMesh::SubPalAtlasCoords_Indexed.clear();
  WorldMesh::RcpSubPalAtlasWidth = WorldMesh::RcpSubPalAtlasHeight = 0.0f;
  game.DeleteCameraAssets();
}

TEST(WorldDrawGL, WithoutAComponentItNeedsNoStaticWorldEntityIsKept) {
  Stage s(16, 16);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  WorldChains chains(false);
  VorlikGame& game = s.game.game;
  game.CreateCameraAssets();
  game.CreateWorldAssets();
  EXPECT_EQ(game.StaticWorldEntity, nullptr);
  // The animated one needs no definition.
  EXPECT_NE(game.AnimatedWorldEntity, nullptr);
  // The game's calls on the world entities skip the one that is missing.
  game.BeginCycleMeshes();
  game.RebuildBackgroundLayer();
  game.EndCycleMeshes();
  game.DeleteWorldAssets();
  EXPECT_EQ(game.AnimatedWorldEntity, nullptr);
  game.DeleteCameraAssets();
}

TEST(WorldDrawGL, AnAreaPastSixteenBitIndicesIsDrawnFromSeveralBuffers) {
  Stage s(256, 208);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  VorlikGame& game = s.game.game;
  NRenderer::Instance->CreateRenderGroup(H("Wide Group"));
  s.ApplyPath(R"(
<pass Name="World">
  <clear Name="Ground" Color="#0000FFFF" Depth="1"/>
  <draw Name="World Draw"><group Name="Wide Group"/></draw>
</pass>)");
  game.CreateCameraAssets();
  game.ResetGameCameras();
  MakeTextures();

  // 20 rooms in a row, every cell of layer 1 slot 0 in sub-palette 0:
  // 16,640 quads, 256 more than one 16-bit buffer reaches. Room 19 is the
  // current room; its cells from column 22, row 4 on lie in the second buffer.
  VorlikWorld world;
  PerPaletteDatum palette;
  palette.AtlasScaleU = 1.0f / 32.0f;
  palette.AtlasScaleV = 1.0f / 8.0f;
  world.Palettes.push(palette);
  for (int x = 0; x < 20; ++x) {
    VorlikRoom& room = EmptyRoom(world, x, 0);
    for (int c = 0; c < VorlikRoom::Width; ++c)
      for (int r = 0; r < VorlikRoom::Height; ++r) room.Tiles[1][c][r] = Tile(0, 0, TK_Static, 0, 0);
  }
  POINT (*previous)() = WorldMesh::CurrentRoomSource;
  WorldMesh::CurrentRoomSource = [] { return POINT(19, 0); };
  WorldMesh mesh;
  WorldMaterial material;
  mesh.material = &material;
  struct Placer : NShaderParamInformant {
    NCamera* camera = nullptr;
    bool SetParam(NShaderParamMapping* m, NHashedString, NShaderParamInformant*) override {
      if (m->name != H("wvpMat")) return false;
      m->SetMatrixValue(camera->getViewProjMatrix());
      return true;
    }
  } placer;
  placer.camera = game.DefaultGameCamera.get();
  mesh.SetDeferredSPI(&placer);
  mesh.ConstructWorldMesh(world, RECT{0, 0, 20, 1}, 1);
  WorldMesh::CurrentRoomSource = previous;
  NRenderer::Instance->AddRenderableToRenderGroup(&mesh, H("Wide Group"));

  EXPECT_EQ(mesh.GetQuadCount(), 16640);
  ASSERT_NE(mesh.vertexBuffer, nullptr);
  EXPECT_EQ(mesh.vertexBuffer->vertexCount, 65536);
  ASSERT_EQ(mesh.GetExtraBuffers().size(), 1u);
  EXPECT_EQ(mesh.GetExtraBuffers()[0]->vertexCount, 256 * 4);
  ASSERT_NE(mesh.indexBuffer, nullptr);
  EXPECT_EQ(mesh.indexBuffer->indexCount, WorldMesh::kQuadsPerBuffer * 6);

  s.Draw();
  auto at = [&](float x, float y) {
    const NVec3 p = game.DefaultGameCamera->project(NVec3(x, y, 14.0f));
    return At(s.ctx, int((p.x + 1.0f) * 0.5f * 256.0f), int((p.y + 1.0f) * 0.5f * 208.0f));
  };
  const float kProbes[][2] = {{4, 4}, {180, 100}, {244, 4}, {252, 204}};
  for (const auto& p : kProbes) {
    SCOPED_TRACE(testing::Message() << "x " << p[0] << ", y " << p[1]);
    ExpectRGB(at(p[0], p[1]), kSub[0][0].r, kSub[0][0].g, kSub[0][0].b, 2);
  }
  NRenderer::Instance->RemoveRenderableFromRenderGroup(&mesh, H("Wide Group"));
  mesh.material = nullptr;
  WorldMesh::SubPalAtlasCoords_Indexed.clear();
  WorldMesh::RcpSubPalAtlasWidth = WorldMesh::RcpSubPalAtlasHeight = 0.0f;
  game.DeleteCameraAssets();
}

// A bomb's scripted "blowup Self 16" over a row of Soft cells: after the
// world's step the blocks it reached show the ground, the Solid cells beside
// them and the Soft cells out of its reach are drawn as before, the cells
// are recorded for the map and each broken block left the data build's
// sparkle at its centre.
TEST(WorldDrawGL, AnEventsBlowupTakesSoftCellsOutOfThePictureAndLeavesSparkles) {
  Stage s(256, 208);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  WorldChains chains(true);
  NDefinitionApplicator::AddCreationCallback(&VorlikCreationCallbacks::ExtendedCreation);
  NLogicApplicator::AddActionCallback(&VorlikActionCallbacks::ExtendedAction);
  WorldComponents::Register();
  NLogicServices::Install();
  VorlikGame& game = s.game.game;
  StartWorld(s);
  ASSERT_NE(game.StaticWorldEntity, nullptr);
  WorldComponent* location = game.GetWorldComponent();
  ASSERT_NE(location, nullptr);
  location->CurrentLoc.Map = H("Blast");
  MakeTextures();

  // Atlas tile 1 (slot 1) is Soft, tile 0 (slot 0) Solid. Row 10 holds Soft
  // cells 4..15 between Solid cells 2..3 and 16..17.
  PerPaletteDatum palette;
  palette.AtlasScaleU = 1.0f / 32.0f;
  palette.AtlasScaleV = 1.0f / 8.0f;
  palette.CollisionStride = 8;
  palette.CollisionColumns = 4;
  palette.CollisionTypes.reset(new uint8_t[32]());
  palette.CollisionTypes[0] = VTT_Solid;
  palette.CollisionTypes[8] = VTT_Soft;
  game.World.Palettes.push(palette);
  VorlikRoom& room = EmptyRoom(game.World, 0, 0);
  for (int x = 2; x < 18; ++x)
    for (int y = 10; y < 12; ++y) room.Tiles[1][x][y] = Tile(x >= 4 && x < 16 ? 1 : 0, 0, TK_Static, 0, 0);
  game.World.ActiveRegion = RECT{0, 0, 1, 1};
  game.RebuildBackgroundLayer();

  auto at = [&](float x, float y) {
    const NVec3 p = game.DefaultGameCamera->project(NVec3(x, y, 14.0f));
    return At(s.ctx, int((p.x + 1.0f) * 0.5f * 256.0f), int((p.y + 1.0f) * 0.5f * 208.0f));
  };
  s.Draw();
  for (int x = 2; x < 18; ++x) {
    SCOPED_TRACE(testing::Message() << "before, cell " << x);
    const NColor8 c = x >= 4 && x < 16 ? kSub[0][1] : kSub[0][0];
    ExpectRGB(at(x * 8.0f + 4.0f, 84.0f), c.r, c.g, c.b, 2);
  }

  // The bomb stands at the centre of the block of cells 8..9; a radius of 16
  // reaches the centres of the blocks at 6 and 10 beside it, not 4 or 12.
  DefinitionFolder defs;
  defs.Write("Bomb.ndd", Node("Root", {}, {entity_test::Spatial(72.0f, 88.0f),
                                           Node("Script", {}, {Node("Function", {{"Name", "Detonate"}},
                                                                    {Node("Action", {{"Text", "blowup Self 16"}})})})}));
  NEntity* bomb = NEntityFactory::BuildEntity<NEntity>(H("Bomb.ndd"));
  ASSERT_NE(bomb, nullptr);
  NScriptComponent* script = bomb->GetComponent<NScriptComponent>();
  ASSERT_NE(script, nullptr);
  script->RunFunction(NString("Detonate"), bomb->GetHandle(), bomb->GetHandle());
  EXPECT_EQ(game.World.DestroyedTiles.size(), 12u);

  // Three sparkles from the data build's definition, at the blocks' centres.
  std::vector<float> sparkles;
  for (NHandle handle : game.dynamicEntities) {
    auto* entity = static_cast<NEntity*>(static_cast<NRTTIBase*>(handle));
    if (!entity || entity->DefinitionName != H("Subdued Sparkle.ndd")) continue;
    NSpatialComponent* spatial = entity->GetComponent<NSpatialComponent>();
    ASSERT_NE(spatial, nullptr);
    EXPECT_EQ(spatial->Game_Curr.Position.y, 88.0f);
    sparkles.push_back(spatial->Game_Curr.Position.x);
  }
  EXPECT_EQ(sparkles, (std::vector<float>{56.0f, 72.0f, 88.0f}));

  game.World.Update(1.0f / 60.0f);
  s.Draw();
  for (int x = 2; x < 18; ++x) {
    SCOPED_TRACE(testing::Message() << "after, cell " << x);
    const NColor8 c = x >= 6 && x < 12 ? kGround : x >= 4 && x < 16 ? kSub[0][1] : kSub[0][0];
    ExpectRGB(at(x * 8.0f + 4.0f, 84.0f), c.r, c.g, c.b, 2);
    ExpectRGB(at(x * 8.0f + 4.0f, 92.0f), c.r, c.g, c.b, 2);
  }
  EXPECT_EQ(location->DestructionRecords[H("Blast")][0][0].size(), 6u);

  NEntityFactory::DestroyEntity(bomb);
  game.ClearDynamicEntities(false);
  NLogicServices::Release();
  WorldComponents::Withdraw();
  NLogicApplicator::ActionCallbacks.eraseElement(&VorlikActionCallbacks::ExtendedAction);
  NDefinitionApplicator::CreationCallbacks.eraseElement(&VorlikCreationCallbacks::ExtendedCreation);
  game.DeleteWorldAssets();
  WorldMesh::SubPalAtlasCoords_Indexed.clear();
  WorldMesh::RcpSubPalAtlasWidth = WorldMesh::RcpSubPalAtlasHeight = 0.0f;
  game.DeleteCameraAssets();
}

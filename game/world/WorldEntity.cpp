/*
 * Builds, swaps and removes the meshes of the tile world, held by a static entity, which also
 * carries the tile collision, and an animated one. Each layer has a current and an alternate mesh.
 * At a room change CycleMeshes swaps the two, the new room is built into the current mesh, and the
 * alternate goes on showing the old room through the second game camera until EndCycleMeshes hides
 * it. The VorlikGame functions at the end create and delete both entities and pass these calls on
 * to them.
 */
#include "game/world/WorldEntity.h"

#include <cstdio>

#include "engine/app/NStartup.h"
#include "engine/core/NCore.h"
#include "engine/core/NLogger.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "game/crt/VorResolutionSensitive.h"
#include "game/crt/WorldMaterial.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/frame/VorlikGame.h"
#include "game/world/DynWorldMesh.h"
#include "game/world/VorlikWorld.h"
#include "game/world/CollisionDynamic.h"
#include "game/world/WorldMesh.h"

namespace {


// The game's tile world of the current room as the entity's one collision
// primitive, made anew with every build.
void CollideWithGameWorld(WorldEntity* entity) {
  // Expects the old primitives to be gone already, as ConstructMeshAndCollision sees to. With no
  // running game, or a component missing, nothing is created and the entity has no tile collision.
  VorlikGame* game = VorlikGame::Running();
  if (!game || !entity->CollisionComp || !entity->SpatialComp) return;
  CollisionDynamic::Create(entity->CollisionComp, entity->SpatialComp, game->World, WorldMesh::CurrentRoom());
}

bool ListHolds(NUtilVector<TileLayer> const& layers, int layer) {
  // An empty list stands for all layers, so a caller who wants a full rebuild passes no layers.
  if (layers.empty()) return true;
  for (unsigned i = 0; i < layers.size(); ++i)
    if (layers[i] == layer) return true;
  return false;
}

// A mesh draws with its own material only on a running renderer; without
// one the meshes are built and swapped but draw nothing.
NMaterial* NewWorldMaterial() {
  return NRenderer::Instance && NRenderer::Instance->initialised ? new WorldMaterial : nullptr;
}

}  // namespace

// May be set to another function or to null; with null, a build removes the old collision and adds
// none.
void (*WorldEntity::RenewTileCollision)(WorldEntity* entity) = &CollideWithGameWorld;

// ---------------------------------------------------------------------------
// Both entities

NHashedString WorldEntityBase::MeshName(int layer, int which) {
  // Layer 3 with which = 2 gives "Layer3Mesh2". These names stay with their meshes for good; which
  // of the two is current is told by LayerMeshNames alone.
  char name[32];
  std::snprintf(name, sizeof(name), "Layer%dMesh%d", layer, which);
  return NHashedString(name);
}

NRenderableInterface* WorldEntityBase::GetMesh(NHashedString name) const {
  return RenderableComp ? RenderableComp->GetRenderableByName(name) : nullptr;
}

WorldEntityBase::~WorldEntityBase() { DeleteMeshes(); }

void WorldEntityBase::DeleteMeshes() {
  if (!RenderableComp) return;
  // Goes by the fixed names 1 and 2 instead of the current and alternate names, so the meshes are
  // found however often they were swapped.
  for (int layer = 0; layer < kLayers; ++layer)
    for (int which = 1; which <= 2; ++which)
      if (NRenderableInterface* mesh = GetMesh(MeshName(layer, which))) {
        // The material is freed here and the pointer cleared before the mesh goes, so the mesh is
        // not left pointing at freed memory. Without a renderer the material is null, and deleting
        // null does nothing.
        delete mesh->GetMaterial();
        mesh->material = nullptr;
      }
  RenderableComp->DeleteRenderables();
}

// The camera stays the game's; the component borrows it. Without a running game the component
// keeps the camera it had.
void WorldEntityBase::TakeGameCamera() {
  VorlikGame* game = VorlikGame::Running();
  if (CameraComp && game) CameraComp->camera = game->DefaultGameCamera.get();
}

void WorldEntityBase::SetUpLayer(int layer) {
  if (!RenderableComp) return;
  // Names are given once. A second call for the same layer skips the set-up and merely hides the
  // alternate mesh.
  if (LayerMeshNames[layer] == NHashedString() && AltLayerMeshNames[layer] == NHashedString()) {
    LayerMeshNames[layer] = MeshName(layer, 1);
    AltLayerMeshNames[layer] = MeshName(layer, 2);
    // If a mesh of either name already exists, no pair is made, which avoids two renderables under
    // one name.
    if (!GetMesh(LayerMeshNames[layer]) && !GetMesh(AltLayerMeshNames[layer])) {
      char group[32];
      std::snprintf(group, sizeof(group), "World Layer %d Group", layer);
      const NHashedString groupName(group);
      NRenderableInterface* meshes[2] = {MakeMesh(), MakeMesh()};
      for (int i = 0; i < 2; ++i) {
        meshes[i]->material = NewWorldMaterial();
        // Makes this entity the one asked for the mesh's shader parameters, so the view matrix
        // comes from SetParam below.
        meshes[i]->SetDeferredSPI(static_cast<NShaderParamInformant*>(this));
        if (NRenderer::Instance) NRenderer::Instance->AddRenderableToRenderGroup(meshes[i], groupName);
        meshes[i]->visible = i == 0;
      }
      // Kept as a pointer because SetParam recognises the outgoing mesh by comparing addresses.
      AltLayerInformants[layer] = meshes[1];
      RenderableComp->AddRenderable(meshes[0], LayerMeshNames[layer]);
      RenderableComp->AddRenderable(meshes[1], AltLayerMeshNames[layer]);
    }
  }
  if (NRenderableInterface* other = GetMesh(AltLayerMeshNames[layer])) other->visible = false;
}

void WorldEntityBase::ConstructMeshAndCollision(VorlikWorld const& world, RECT area,
                                                NUtilVector<TileLayer> const& layers) {
  for (int layer = 0; layer < kLayers; ++layer) {
    // A layer not listed keeps its geometry and its visibility.
    if (!ListHolds(layers, layer)) continue;
    NRenderableInterface* mesh = GetMesh(LayerMeshNames[layer]);
    if (!mesh) continue;
    // After a swap the current mesh is the former alternate, which was hidden; without this the
    // new room would not be drawn.
    mesh->visible = true;
    BuildMesh(mesh, world, area, layer);
  }
}

// Swaps names and moves no geometry: after the first call layer 0 has "Layer0Mesh2" as current and
// "Layer0Mesh1" as alternate, and a second call puts them back. Visibility is untouched, so the
// old room stays on screen.
void WorldEntityBase::CycleMeshes() {
  for (int layer = 0; layer < kLayers; ++layer) {
    const NHashedString current = LayerMeshNames[layer];
    LayerMeshNames[layer] = AltLayerMeshNames[layer];
    AltLayerMeshNames[layer] = current;
    // Has to follow the swap, or SetParam would give the second camera to the mesh of the room
    // being entered.
    AltLayerInformants[layer] = GetMesh(AltLayerMeshNames[layer]);
  }
}

// Does not swap the names back: the hidden mesh stays the alternate and is reused by the next
// cycle.
void WorldEntityBase::EndCycleMeshes() {
  for (int layer = 0; layer < kLayers; ++layer)
    if (NRenderableInterface* other = GetMesh(AltLayerMeshNames[layer])) other->visible = false;
}

// The alternate mesh is hidden even when visible is true, so a call during a transition also stops
// the old room from being drawn.
void WorldEntityBase::ToggleVisFromGame(bool visible) {
  for (int layer = 0; layer < kLayers; ++layer) {
    if (NRenderableInterface* current = GetMesh(LayerMeshNames[layer])) current->visible = visible;
    if (NRenderableInterface* other = GetMesh(AltLayerMeshNames[layer])) other->visible = false;
  }
}

bool WorldEntityBase::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                               NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat");
  // The view-projection matrix is the one parameter answered here; other names, and a null
  // mapping, go to the base class.
  if (mapping && mapping->name == kWvp) {
    bool outgoing = false;
    // The test for a null asker matters because the entry of a layer without an alternate mesh is
    // null too, and the two would compare equal.
    for (NShaderParamInformant* informant : AltLayerInformants)
      if (asker && informant == asker) outgoing = true;
    VorlikGame* game = VorlikGame::Running();
    // Without a second camera the outgoing mesh falls back to the entity's own camera, like the
    // current one.
    if (outgoing && game && game->SecondGameCamera)
      mapping->SetMatrixValue(game->SecondGameCamera->getViewProjMatrix());
    else
      mapping->SetMatrixValue(CameraComp ? CameraComp->GetModifiedViewProj() : NMat4());
    return true;
  }
  return NShaderParamInformant::SetParam(mapping, passName, asker);
}

// ---------------------------------------------------------------------------
// The static world entity

WorldEntity::~WorldEntity() {
  DeleteMeshes();
  // The primitive was made from this entity's components, so it is removed together with the
  // entity.
  if (CollisionComp) CollisionComp->DeletePrimitives();
}

// Looks the components up once they have been attached. Mesh building and collision rely on these
// pointers, so the layers are set up only if the four required ones are found.
void WorldEntity::PostBuildEntity() {
  RenderableComp = GetComponent<NRenderableComponent>();
  CameraComp = GetComponent<NCameraComponent>();
  CollisionComp = GetComponent<NCollisionComponent>();
  SpatialComp = GetComponent<NSpatialComponent>();
  static const NHashedString kRecords("DynEntRecComponent");
  DynEntRecComp = nullptr;
  NUtilVector<NComponent*> components;
  FillOutComponentList(components);
  // Found by class name and optional: its absence does not make the entity incomplete. If several
  // match, the last one is kept.
  for (NComponent* component : components)
    if (component && component->IsA(kRecords)) DynEntRecComp = component;

  // Names the first missing component in this order; with both camera and spatial absent, the log
  // mentions the camera.
  const char* missing = !RenderableComp  ? "renderable"
                        : !CameraComp    ? "camera"
                        : !CollisionComp ? "collision"
                        : !SpatialComp   ? "spatial"
                                         : nullptr;
  if (missing) {
    const char* definition = DefinitionName.getString();
    NLog("WorldEntity: definition \"%s\" gives no %s component; the world entity is not set up",
         definition ? definition : "", missing);
    // Turns later builds into no-ops and makes CreateWorldAssets destroy the entity instead of
    // keeping it.
    Complete = false;
    return;
  }
  Complete = true;
  TakeGameCamera();
  for (int layer = 0; layer < kLayers; ++layer) SetUpLayer(layer);
}

void WorldEntity::ConstructMeshAndCollision(VorlikWorld const& world, RECT area,
                                            NUtilVector<TileLayer> const& layers) {
  // Completeness guarantees that CollisionComp is not null below.
  if (!Complete) return;
  // Removed before renewal so that primitives do not pile up. This happens even when just some of
  // the layers are rebuilt.
  CollisionComp->DeletePrimitives();
  if (RenewTileCollision) RenewTileCollision(this);
  WorldEntityBase::ConstructMeshAndCollision(world, area, layers);
}

NRenderableInterface* WorldEntity::MakeMesh() { return new WorldMesh; }

void WorldEntity::BuildMesh(NRenderableInterface* mesh, VorlikWorld const& world, RECT area, int layer) {
  // The class test guards the downcast; a mesh of another class under a layer's name is left as it
  // is.
  if (mesh->IsA(WorldMesh::StaticGetClassName()))
    static_cast<WorldMesh*>(mesh)->ConstructWorldMesh(world, area, layer);
}

namespace {
using WorldEntityClasses = VorlikEntityCreationCallbacks::Classes<WorldEntity, DynWorldEntity>;
}

// Has to run before CreateWorldAssets, which asks the entity factory for both classes by name.
void WorldEntity::RegisterClasses() {
  WorldEntityClasses::Register();
  NShutdown::AddRelease(&WorldEntity::WithdrawClasses);
}

void WorldEntity::WithdrawClasses() { WorldEntityClasses::Withdraw(); }

// ---------------------------------------------------------------------------
// The animated world entity

DynWorldEntity::DynWorldEntity() {
  // The components are added in code because this entity is built with an empty definition name.
  // It gets no collision component; tile collision belongs to the static entity.
  RenderableComp = AddComponent<NRenderableComponent>();
  CameraComp = AddComponent<NCameraComponent>();
  TakeGameCamera();
  // SetUpLayer calls the virtual MakeMesh. Inside this constructor that resolves to the version
  // below, so an override in a further derived class would not be used.
  for (int layer = 0; layer < kLayers; ++layer) SetUpLayer(layer);
}

NRenderableInterface* DynWorldEntity::MakeMesh() { return new DynWorldMesh; }

void DynWorldEntity::BuildMesh(NRenderableInterface* mesh, VorlikWorld const& world, RECT area, int layer) {
  if (mesh->IsA(DynWorldMesh::StaticGetClassName()))
    static_cast<DynWorldMesh*>(mesh)->ConstructWorldMesh(world, area, layer);
}

void DynWorldEntity::OnPaletteDataCleared() {
  for (int layer = 0; layer < kLayers; ++layer)
    for (int which = 1; which <= 2; ++which) {
      // Covers both meshes of a layer, since the alternate may still show the old room and refer
      // to the same palette data.
      NRenderableInterface* mesh = GetMesh(MeshName(layer, which));
      if (mesh && mesh->IsA(DynWorldMesh::StaticGetClassName()))
        OnPaletteDataClearedForMesh(*static_cast<DynWorldMesh*>(mesh));
    }
}

void DynWorldEntity::OnPaletteDataClearedForMesh(DynWorldMesh& mesh) { mesh.ClearAnimationReferences(); }

// ---------------------------------------------------------------------------
// The game's side

POINT VorlikGame::ChooseCustomTileState(CustomTile const& tile, CustomTileSwitch const& which) {
  const CustomTileState* state = tile.ChooseState(which);
  // A tile without a matching state gives (-1,-1), which callers have to test before using it as a
  // column and row.
  return state ? POINT(state->Column, state->Row) : POINT(-1, -1);
}

namespace {
// Called by the world before it clears its palettes, while the animation references in the meshes
// still point to existing data.
void ClearAnimationsBeforePalettesGo() {
  VorlikGame* game = VorlikGame::Running();
  if (game && game->AnimatedWorldEntity) game->AnimatedWorldEntity->OnPaletteDataCleared();
}
}  // namespace

void VorlikGame::CreateWorldAssets() {
  // Makes a repeated call start from nothing, so the earlier entities are not leaked.
  DeleteWorldAssets();
  static const NHashedString kDefinition("World.ndd");
  NEntity* built = NEntityFactory::BuildEntity(kDefinition, WorldEntity::StaticGetClassName(), NHandle());
  if (built && built->IsA(WorldEntity::StaticGetClassName()) &&
      static_cast<WorldEntity*>(built)->IsComplete()) {
    StaticWorldEntity = static_cast<WorldEntity*>(built);
  } else if (built) {
    // Its components are what every rebuild works on: without them there is no world entity at all.
    NLog("VorlikGame: \"World.ndd\" did not make a complete world entity; none is kept");
    NEntityFactory::DestroyEntity(built);
  }
  // Built whether or not the static entity succeeded; either pointer may therefore be null, and
  // the functions below test them separately.
  NEntity* animated =
      NEntityFactory::BuildEntity(NHashedString(), DynWorldEntity::StaticGetClassName(), NHandle());
  if (animated && animated->IsA(DynWorldEntity::StaticGetClassName()))
    AnimatedWorldEntity = static_cast<DynWorldEntity*>(animated);
  else if (animated)
    NEntityFactory::DestroyEntity(animated);
  World.BeforePalettesCleared = &ClearAnimationsBeforePalettesGo;
}

void VorlikGame::DeleteWorldAssets() {
  // Unhooked first, so that clearing palettes no longer reaches an entity that is being destroyed.
  World.BeforePalettesCleared = nullptr;
  if (StaticWorldEntity) {
    NEntityFactory::DestroyEntity(StaticWorldEntity);
    StaticWorldEntity = nullptr;
  }
  if (AnimatedWorldEntity) {
    NEntityFactory::DestroyEntity(AnimatedWorldEntity);
    AnimatedWorldEntity = nullptr;
  }
}

// Both entities swap in the same call, which keeps static and animated tiles showing the same
// room.
void VorlikGame::BeginCycleMeshes() {
  if (StaticWorldEntity) StaticWorldEntity->CycleMeshes();
  if (AnimatedWorldEntity) AnimatedWorldEntity->CycleMeshes();
}

void VorlikGame::EndCycleMeshes() {
  if (StaticWorldEntity) StaticWorldEntity->EndCycleMeshes();
  if (AnimatedWorldEntity) AnimatedWorldEntity->EndCycleMeshes();
}

void VorlikGame::RebuildBackgroundLayer() {
  NUtilVector<TileLayer> layers;
  // The list must not be empty, as that would rebuild all layers. With 1 in it the other layers
  // keep their meshes, though the static entity still renews its collision.
  layers.push(1);
  if (StaticWorldEntity) StaticWorldEntity->ConstructMeshAndCollision(World, World.ActiveRegion, layers);
  if (AnimatedWorldEntity) AnimatedWorldEntity->ConstructMeshAndCollision(World, World.ActiveRegion, layers);
}

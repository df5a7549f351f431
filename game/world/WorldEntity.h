#pragma once
// The two entities that draw the tiles of the compiled area for the whole
// run: WorldEntity (the static tiles of the three layers and the tile
// collision; built from "World.ndd") and DynWorldEntity (the animated tiles;
// built with no definition, it adds its own components).
//
// Each keeps two meshes per layer, a double buffer. One shows the compiled
// area and the other is hidden, except during a scrolling room transition:
// CycleMeshes swaps them, the room compile builds the new area into the
// buffer that was hidden, and both show until EndCycleMeshes hides the
// outgoing one. The outgoing meshes are placed by the game's WorldCamera, the
// current ones by the entity's camera component (the game's GameCamera).

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NPointRect.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NShaderParamInformant.h"

class NCameraComponent;
class NCollisionComponent;
class NRenderableComponent;
class NRenderableInterface;
class NSpatialComponent;
class VorlikWorld;

using TileLayer = int32_t;

// What both world entities share: the three pairs of meshes, their swapping
// and showing, and "wvpMat" by buffer.
class WorldEntityBase : public NEntity, public NShaderParamInformant {
 public:
  static constexpr int kLayers = 3;

  WorldEntityBase() = default;
  // Deletes the meshes' materials, then the meshes.
  ~WorldEntityBase() override;
  WorldEntityBase(const WorldEntityBase&) = delete;
  WorldEntityBase& operator=(const WorldEntityBase&) = delete;

  // Rebuilds the meshes of the current buffer for the listed layers (all when
  // the list is empty) over the area, in rooms, right and bottom exclusive.
  virtual void ConstructMeshAndCollision(VorlikWorld const& world, RECT area,
                                         NUtilVector<TileLayer> const& layers);
  // Swaps the buffers of every layer; visibility stays as it is.
  void CycleMeshes();
  // Hides the other buffer of every layer.
  void EndCycleMeshes();
  // The current buffer of every layer shown or hidden; the other hidden.
  void ToggleVisFromGame(bool visible);
  // "wvpMat": the WorldCamera's matrix for a mesh of the outgoing buffer,
  // else the camera component's; every other name goes down the chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The renderable registered under a name, or null.
  NRenderableInterface* GetMesh(NHashedString name) const;
  // "Layer%dMesh1" / "Layer%dMesh2".
  static NHashedString MeshName(int layer, int which);

  NRenderableComponent* RenderableComp = nullptr;
  NCameraComponent* CameraComp = nullptr;
  NHashedString LayerMeshNames[kLayers];
  NHashedString AltLayerMeshNames[kLayers];
  // The informant of the mesh under AltLayerMeshNames, or null.
  NShaderParamInformant* AltLayerInformants[kLayers] = {};

 protected:
  // Names the pair of a layer when unnamed, and makes the pair when the
  // renderable component holds neither name; the other buffer is hidden.
  void SetUpLayer(int layer);
  virtual NRenderableInterface* MakeMesh() = 0;
  virtual void BuildMesh(NRenderableInterface* mesh, VorlikWorld const& world, RECT area, int layer) = 0;
  // The camera component placed by the game's GameCamera.
  void TakeGameCamera();
  // Each mesh's material, then the meshes.
  void DeleteMeshes();
};

class WorldEntity : public WorldEntityBase {
  NRTTI_DECLARE(WorldEntity, NEntity)

 public:
  WorldEntity() = default;
  // Meshes as the base, then the collision primitives.
  ~WorldEntity() override;

  // Finds the components the definition gave and sets up the meshes. Without
  // a renderable, camera, collision or spatial component it logs what is
  // missing and sets nothing up (IsComplete answers false).
  void PostBuildEntity() override;
  bool IsComplete() const { return Complete; }

  // The collision first (renewed on every call), then the meshes. Nothing on
  // an incomplete entity.
  void ConstructMeshAndCollision(VorlikWorld const& world, RECT area,
                                 NUtilVector<TileLayer> const& layers) override;

  // Makes the tile collision of the area after the old primitives of
  // CollisionComp were deleted: adds the new primitive to CollisionComp with
  // SpatialComp as its controller: by default the game's tile world of the
  // current room (CollisionDynamic). Null: the entity collides with nothing.
  static void (*RenewTileCollision)(WorldEntity* entity);

  // Fills (and at shut-down empties) the game's entity-class slots of both
  // world entity classes.
  static void RegisterClasses();
  static void WithdrawClasses();

  NCollisionComponent* CollisionComp = nullptr;
  NSpatialComponent* SpatialComp = nullptr;
  // The dynamic entity records; null while that class is not built.
  NComponent* DynEntRecComp = nullptr;

 protected:
  NRenderableInterface* MakeMesh() override;
  void BuildMesh(NRenderableInterface* mesh, VorlikWorld const& world, RECT area, int layer) override;

 private:
  bool Complete = false;
};

class DynWorldMesh;

class DynWorldEntity : public WorldEntityBase {
  NRTTI_DECLARE(DynWorldEntity, NEntity)

 public:
  // Adds its renderable and camera components and makes its six meshes.
  DynWorldEntity();
  ~DynWorldEntity() override = default;

  // Every animated-tile instance of every mesh forgets its animation, before
  // the world frees the palettes.
  void OnPaletteDataCleared();
  static void OnPaletteDataClearedForMesh(DynWorldMesh& mesh);

 protected:
  NRenderableInterface* MakeMesh() override;
  void BuildMesh(NRenderableInterface* mesh, VorlikWorld const& world, RECT area, int layer) override;
};

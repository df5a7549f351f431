#pragma once
// The scene's depth backdrop: an entity whose one quad lies at the far end
// of the depth range in the default backdrop group and fills the background
// of the scene with a plain colour. The frame makes it with its engine assets
// and keeps it among its persistent entities under "Depth Backdrop"; a game
// changes its look by giving its quad another material.

#include "engine/core/NHashedString.h"
#include "engine/entity/NEntity.h"
#include "engine/present2d/NBackdropQuad.h"
#include "engine/renderer/NMaterial.h"

class NMaterialInterface;

class NDepthBackdrop : public NEntity {
  NRTTI_DECLARE(NDepthBackdrop, NEntity)

 public:
  // The game's renderable for it (its own quad when the game has none), in
  // the game's default backdrop group, held under the empty name.
  NDepthBackdrop();
  // Its renderables leave their groups and are deleted.
  ~NDepthBackdrop() override;

  // The name it is kept under among the frame's persistent entities.
  static NHashedString PersistentName();
  // Makes the backdrop and keeps it under that name, when the game wants one
  // and none is kept yet.
  static void CreateForGame();
  // Gives the kept backdrop's renderable the material, deleting the one it
  // had; without a backdrop the material is deleted.
  static void AssignDepthBackdropMaterial(NMaterialInterface* material);
};

class NDepthBackdropQuad : public NBackdropQuad {
 public:
  // At depth 1, with the game's depth backdrop material (the engine's own
  // when the game has none).
  NDepthBackdropQuad();
};

class NDepthBackdropMaterial : public NMaterial {
 public:
  // Loads "__TROV_Depth_Backdrop.fxo" with its technique "BackdropTech".
  NDepthBackdropMaterial();
  ~NDepthBackdropMaterial() override;
  NDepthBackdropMaterial(const NDepthBackdropMaterial&) = delete;
  NDepthBackdropMaterial& operator=(const NDepthBackdropMaterial&) = delete;

  // "BackdropColor": mid grey at half opacity.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};

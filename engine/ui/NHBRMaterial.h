#pragma once
// The materials of the engine's logo: the flat logo picture, kept in its own
// proportions on any screen shape, and the three-dimensional logo mesh with a
// grid revealed through a sliding mask. What either does not answer goes to
// its deferred informant, the splash that shows it.

#include "engine/core/NHashedString.h"
#include "engine/core/math/NMat4.h"
#include "engine/core/math/NVecMath.h"
#include "engine/renderer/NMaterial.h"

class NTexture;

class NHBRMaterial : public NMaterial {
 public:
  // Loads "__TROV_HBR.fxo" and "hbr.dds"; the destructor drops both.
  NHBRMaterial();
  ~NHBRMaterial() override;
  NHBRMaterial(const NHBRMaterial&) = delete;
  NHBRMaterial& operator=(const NHBRMaterial&) = delete;

  // "wvpMat" and "HBRTexture"; anything else goes to the deferred informant.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // RotZ(-pi/2) times Scale(sx, sy, 0.618) for a screen of aspect a (width
  // over height) and a picture of aspect R: 0.618 of the screen high, shrunk
  // with the width below 4:3.
  static NMat4 ComputeLogoMatrix(float screenAspect, float textureAspect);
  // The picture's width over its height; 1 when it has no size (it failed to
  // load), which is logged once.
  float TextureAspect();

  NTexture* texture = nullptr;  // not owned: the texture manager holds it
  bool reportedMissingTexture = false;
};

class HBR_Mesh_Material : public NMaterial {
 public:
  // Loads "__TROV_HBR_Mesh.fxo", "hbr_grid.dds" and "hbr_grid_mask.dds".
  HBR_Mesh_Material();
  ~HBR_Mesh_Material() override;
  HBR_Mesh_Material(const HBR_Mesh_Material&) = delete;
  HBR_Mesh_Material& operator=(const HBR_Mesh_Material&) = delete;

  // "HBRMeshTexture", "HBRMeshMaskTexture" and "MaskOffset"; anything else
  // goes to the deferred informant.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // (m, m, 0, 0), m sliding from 0.75 to -0.65 as the progress (clamped to
  // 0..1) goes from 0 to 1.
  static NVec4 ComputeMaskOffset(float progress);

  // Written by the splash every update.
  float progress = 0.0f;
};

#pragma once
// The final pass's material: its effect copies the finished frame from the
// target "__TROV_Final_Pass_Texture" to the window, turned by the Tate
// quarter turns, through the colour-blind correction and simulation and the
// brightness curve. It answers every parameter from the settings at the
// moment it is asked, so a change shows in the next frame. While the
// brightness is unchanged and neither filter is on, it draws with the
// effect's plain copy instead, the same picture for a fraction of the work.

#include "engine/core/math/NMat4.h"
#include "engine/renderer/NMaterial.h"

class NFinalPassMaterial : public NMaterial {
 public:
  NFinalPassMaterial();
  ~NFinalPassMaterial() override;
  NFinalPassMaterial(const NFinalPassMaterial&) = delete;
  NFinalPassMaterial& operator=(const NFinalPassMaterial&) = delete;

  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
  // The filtering technique, or the plain copy while the settings leave the
  // picture as it is (chosen afresh on every call).
  NTechnique* GetTechniqueForPass(NHashedString passName) override;

  // Whether the brightness and the colour filters, as set now, change the
  // picture.
  static bool FiltersChangePicture();

  // Index: quarter turns clockwise.
  NMat4 tateMatrices[4];

 private:
  // Owned by the shader; the copy is null when the effect has none.
  NTechnique* filtering = nullptr;
  NTechnique* copying = nullptr;
};

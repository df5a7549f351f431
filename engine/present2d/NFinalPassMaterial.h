#pragma once
// The final pass's material: its effect copies the finished frame from the
// target "__TROV_Final_Pass_Texture" to the window, turned by the Tate
// quarter turns, through the colour-blind correction and simulation and the
// brightness curve. It answers every parameter from the settings at the
// moment it is asked, so a change shows in the next frame.

#include "engine/core/math/NMat4.h"
#include "engine/renderer/NMaterial.h"

class NFinalPassMaterial : public NMaterial {
 public:
  NFinalPassMaterial();
  ~NFinalPassMaterial() override;
  NFinalPassMaterial(const NFinalPassMaterial&) = delete;
  NFinalPassMaterial& operator=(const NFinalPassMaterial&) = delete;

  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // Index: quarter turns clockwise.
  NMat4 tateMatrices[4];
};

#pragma once
// The material face the render walk and the group sort see. Templates and
// instances of materials build on it.

#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NShaderParamInformant.h"

class NTechnique;

class NMaterialInterface : public NRenderPathAsset, public NShaderParamInformant {
  NRTTI_DECLARE(NMaterialInterface, NRenderPathAsset)
 public:
  NMaterialInterface() = default;

  virtual NTechnique* GetTechniqueForPass(NHashedString passName) {
    (void)passName;
    return nullptr;
  }
  virtual void FlushParams() {}
  // The instance, or null for a template.
  virtual NMaterialInterface* GetInstance() { return nullptr; }
  // The template (a template answers itself).
  virtual NMaterialInterface* GetTemplate() { return this; }
};

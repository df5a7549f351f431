#pragma once
// Materials: what a renderable is drawn with. A template (NMaterial) holds
// the techniques; instances (NMaterialInst) point at one template and differ
// only in the parameters they supply. The render walk and the group sort see
// both through NMaterialInterface.

#include <memory>

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/entity/NShaderParamInformant.h"
#include "engine/renderer/NRenderPass.h"

class NMaterial;
class NShader;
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
  // The instance, or null when this is no instance.
  virtual NMaterialInterface* GetInstance() { return nullptr; }
  // The template, or null when there is none.
  virtual NMaterialInterface* GetTemplate() { return nullptr; }
};

class NMaterialInst;

class NMaterial : public NMaterialInterface {
 public:
  NMaterial() = default;
  // A copy takes the per-pass table only: no default technique, no instances.
  NMaterial(const NMaterial& other);
  NMaterial& operator=(const NMaterial& other);
  ~NMaterial() override;

  NTechnique* GetTechniqueForPass(NHashedString passName) override;
  void FlushParams() override;
  NMaterial* GetTemplate() override { return this; }
  virtual void OnFirstInstanceAdded() {}
  virtual void OnLastInstanceReleased() {}

  // A technique the shader lacks changes nothing.
  void SetDefaultTechnique(NShader* shader, NHashedString techniqueName);
  void AddTechniqueForPass(NShader* shader, NHashedString techniqueName, NHashedString passName);
  // Replaces the per-pass table with the other's; the rest stays.
  void CopyFrom(const NMaterial& other);
  // Empties the per-pass table; the default technique stays.
  void Deinitialize();

  // The caller owns the instance and must let it go before this template.
  std::unique_ptr<NMaterialInst> CreateInstance();
  void AddInstance(NMaterialInst* instance);
  void ReleaseInstance(NMaterialInst* instance);

  NTechnique* defaultTechnique = nullptr;                  // not owned: the shader owns it
  NUtilMap<NTechnique*, NHashedString> techniquesPerPass;  // not owned
  int instanceCount = 0;
};

class NMaterialInst : public NMaterialInterface {
 public:
  NMaterialInst() = default;
  // A copy is another instance of the same template.
  NMaterialInst(const NMaterialInst& other);
  NMaterialInst& operator=(const NMaterialInst& other);
  ~NMaterialInst() override;

  NTechnique* GetTechniqueForPass(NHashedString passName) override;
  void FlushParams() override;
  NMaterialInst* GetInstance() override { return this; }
  NMaterial* GetTemplate() override { return templ; }

  // Detaches from the current template, then attaches to the new one (if any).
  void SetTemplate(NMaterial* newTemplate);
  // Only attaches to the other's template.
  void CopyFrom(const NMaterialInst& other);
  void Deinitialize();

  NMaterial* templ = nullptr;  // not owned
};

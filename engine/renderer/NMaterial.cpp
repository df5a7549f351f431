/*
 * Finds the technique for a render pass and counts the instances attached to each template. An
 * NMaterialInst forwards lookups and flushes to its template, while AddInstance and
 * ReleaseInstance keep the count and call the first and last hooks. Techniques are borrowed from
 * their shaders, so nothing here deletes them.
 */
#include "engine/renderer/NMaterial.h"

#include "engine/renderer/NShader.h"
#include "engine/renderer/NTechnique.h"

NMaterial::NMaterial(const NMaterial& other)
    : NMaterialInterface(other), techniquesPerPass(other.techniquesPerPass) {}

NMaterial& NMaterial::operator=(const NMaterial& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

NMaterial::~NMaterial() { Deinitialize(); }

void NMaterial::CopyFrom(const NMaterial& other) {
  if (this == &other) return;
  techniquesPerPass = other.techniquesPerPass;
}

void NMaterial::Deinitialize() { techniquesPerPass.clear(); }

NTechnique* NMaterial::GetTechniqueForPass(NHashedString passName) {
  // The map answers with a pointer to the stored entry, or null for a pass without one; the
  // default, itself null until set, then stands in.
  if (NTechnique** found = techniquesPerPass(passName)) return *found;
  return defaultTechnique;
}

namespace {
void ClearShaderOf(NTechnique* technique) {
  if (technique && technique->shader) technique->shader->ClearAllParams();
}
}  // namespace

void NMaterial::FlushParams() {
  ClearShaderOf(defaultTechnique);
  for (auto& entry : techniquesPerPass) ClearShaderOf(entry.value);
}

void NMaterial::SetDefaultTechnique(NShader* shader, NHashedString techniqueName) {
  if (!shader) return;
  if (NTechnique* technique = shader->GetTechnique(techniqueName)) defaultTechnique = technique;
}

void NMaterial::AddTechniqueForPass(NShader* shader, NHashedString techniqueName, NHashedString passName) {
  if (!shader) return;
  if (NTechnique* technique = shader->GetTechnique(techniqueName))
    techniquesPerPass.insert(technique, passName);
}

std::unique_ptr<NMaterialInst> NMaterial::CreateInstance() {
  auto instance = std::make_unique<NMaterialInst>();
  AddInstance(instance.get());
  return instance;
}

void NMaterial::AddInstance(NMaterialInst* instance) {
  if (!instance) return;
  // The hook runs before the count rises and before templ is set, so it still sees 0 instances.
  if (instanceCount == 0) OnFirstInstanceAdded();
  instance->templ = this;
  ++instanceCount;
}

void NMaterial::ReleaseInstance(NMaterialInst*) {
  --instanceCount;
  if (instanceCount == 0) OnLastInstanceReleased();
}

NMaterialInst::NMaterialInst(const NMaterialInst& other) : NMaterialInterface(other) { CopyFrom(other); }

NMaterialInst& NMaterialInst::operator=(const NMaterialInst& other) {
  if (this != &other) SetTemplate(other.templ);
  return *this;
}

NMaterialInst::~NMaterialInst() { Deinitialize(); }

void NMaterialInst::CopyFrom(const NMaterialInst& other) {
  if (other.templ) other.templ->AddInstance(this);
}

void NMaterialInst::SetTemplate(NMaterial* newTemplate) {
  // Released before attaching, so setting the same template on its only instance takes the count
  // from 1 to 0 and back, and both hooks run.
  Deinitialize();
  if (newTemplate) newTemplate->AddInstance(this);
}

void NMaterialInst::Deinitialize() {
  if (!templ) return;
  NMaterial* old = templ;
  // Cleared before the release, so the last-instance hook finds this instance already detached.
  templ = nullptr;
  old->ReleaseInstance(this);
}

NTechnique* NMaterialInst::GetTechniqueForPass(NHashedString passName) {
  return templ ? templ->GetTechniqueForPass(passName) : nullptr;
}

void NMaterialInst::FlushParams() {
  // Clears parameters on the template's shaders, which its other instances share.
  if (templ) templ->FlushParams();
}

/*
 * Compiles a shader through the renderer and owns what hangs off it: techniques by name, and
 * parameter sets by pass pointer and then by scope. While drawing, AssignParams finds the set for
 * the current pass and scope and lets it ask the informant for values. Technique pointers handed
 * out stay valid only until the technique is replaced or the shader is freed.
 */
#include "engine/renderer/NShader.h"

#include "engine/renderer/NDrawOrder.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParamSet.h"
#include "engine/renderer/NTechnique.h"

NShader::NShader(const char* path, NHashedString name_) : name(name_), drawOrder(NextDrawOrderKey()) {
  paramSetGroups.insert(new NShaderParamSetWrapper(), nullptr);
  NRenderer* r = NRenderer::GetInstance();
  r->CompileShader(path, shaderHandle);
  r->getShaderInfo(this, name_, shaderHandle);
}

NShader::~NShader() {
  free();
  paramSetGroups.clear();
}

void NShader::AddTechnique(NTechnique* technique) {
  if (!technique) return;
  // A technique of the same name is deleted when replaced; adding the same object again must not
  // delete it, hence the comparison.
  if (NTechnique** old = techniques(technique->name)) {
    if (*old != technique) delete *old;
  }
  techniques.insert(technique, technique->name);
}

NTechnique* NShader::GetTechnique(NHashedString techniqueName) {
  NTechnique** found = techniques(techniqueName);
  return found ? *found : nullptr;
}

void NShader::AssignParams(EParamScope scope, NShaderParamInformant* informant, NHashedString passName,
                           bool& assigned, void* pass) {
  // An unknown scope, an unknown pass or an empty set leaves assigned as it was. It is never set
  // to false here, so the caller has to start it off.
  if (scope < 0 || scope >= ParamScope_Count) return;
  NShaderParamSetWrapper** wrapper = paramSetGroups(pass);
  if (!wrapper || !*wrapper) return;
  NShaderParamSet* set = (*wrapper)->sets[scope];
  if (set->mappings.empty()) return;
  set->SetParams(informant, passName);
  assigned = true;
}

void NShader::ClearAllParams() {
  NRenderer::GetInstance()->setShader(this);
  for (auto& entry : paramSetGroups) {
    if (!entry.value) continue;
    for (NShaderParamSet* set : entry.value->sets) set->ClearAllParams();
  }
}

void NShader::free() {
  name = gNullStr;
  if (shaderHandle) {
    // Mappings refer to the pass objects; let them go before the passes do.
    for (auto& entry : paramSetGroups) {
      delete entry.value;
      // The key stays with a null value, so the sweep below and a second free() from the
      // destructor delete nothing twice. AssignParams and ClearAllParams test for that null.
      entry.value = nullptr;
    }
    NRenderer::GetInstance()->FreeShader(shaderHandle);
    shaderHandle = nullptr;
  }
  for (auto& entry : techniques) delete entry.value;
  techniques.clear();
  // Does the work when there was no shader handle and the block above was skipped.
  for (auto& entry : paramSetGroups) {
    delete entry.value;
    entry.value = nullptr;
  }
}

void NShader::OnLostDevice() { NRenderer::GetInstance()->ShaderOnLostDevice(shaderHandle); }
void NShader::OnResetDevice() { NRenderer::GetInstance()->ShaderOnResetDevice(shaderHandle); }

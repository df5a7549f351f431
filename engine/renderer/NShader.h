#pragma once
// A compiled effect as the engine sees it: techniques by name and, for every
// technique pass, one parameter set per scope.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/renderer/NRenderData.h"

class NShaderParamInformant;
class NShaderParamSetWrapper;
class NTechnique;

class NShader {
 public:
  NShader(const char* path, NHashedString name);
  virtual ~NShader();
  NShader(const NShader&) = delete;
  NShader& operator=(const NShader&) = delete;

  void AddTechnique(NTechnique* technique);
  NTechnique* GetTechnique(NHashedString name);
  // Sends one scope's parameters of one technique pass; assigned becomes true
  // when the set had any.
  void AssignParams(EParamScope scope, NShaderParamInformant* informant, NHashedString passName, bool& assigned,
                    void* pass);
  void ClearAllParams();
  void free();
  void OnLostDevice();
  void OnResetDevice();

  NUtilMap<NShaderParamSetWrapper*, void*> paramSetGroups;
  NHashedString name;
  void* shaderHandle = nullptr;
  NUtilMap<NTechnique*, NHashedString> techniques;
  // Where it sorts among shaders when a group is drawn.
  const uint32_t drawOrder;
};

#pragma once
// The declared parameters of one technique pass, one owned list per scope.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"
#include "engine/renderer/NRenderData.h"

class NShaderParamInformant;
class NShaderParamMapping;

class NShaderParamSet {
 public:
  NShaderParamSet() = default;
  NShaderParamSet(const NShaderParamSet& other);
  virtual NShaderParamSet& operator=(const NShaderParamSet& other);
  virtual ~NShaderParamSet();

  // Asks the informant for every mapping, in declaration order.
  void SetParams(NShaderParamInformant* informant, NHashedString passName);
  void ClearAllParams();
  void CopyFrom(const NShaderParamSet& other);
  void Deinitialize();

  NUtilVector<NShaderParamMapping*> mappings;
};

class NShaderParamSetWrapper {
 public:
  NShaderParamSetWrapper();
  ~NShaderParamSetWrapper();
  NShaderParamSetWrapper(const NShaderParamSetWrapper&) = delete;
  NShaderParamSetWrapper& operator=(const NShaderParamSetWrapper&) = delete;

  NShaderParamSet* sets[ParamScope_Count];
};

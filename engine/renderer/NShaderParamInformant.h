#pragma once
// Objects that supply shader parameter values by name. The shader asks; an
// informant that knows the mapping's name calls its setter, otherwise it
// hands the question down its chain of deferred informants.

#include "engine/core/NHashedString.h"

class NShaderParamMapping;

class NShaderParamInformant {
 public:
  NShaderParamInformant() = default;
  virtual ~NShaderParamInformant() = default;

  // True when this informant or one behind it set the value. asker is the
  // informant the shader asked first, passed down unchanged.
  virtual bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker);

  // Links p behind this informant; refused silently when p's chain holds this
  // informant or runs longer than 10 members.
  void SetDeferredSPI(NShaderParamInformant* p);
  NShaderParamInformant* GetDeferredSPI() const { return deferred; }

 private:
  NShaderParamInformant* deferred = nullptr;
};

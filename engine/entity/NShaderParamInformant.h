#pragma once
// An object that supplies shader parameters by name. What it cannot supply it
// may hand on to one deferred informant, so a renderable can ask the entity
// that shows it. Actor entities are informants, which is why the class sits
// this low; the renderer's effects ask through it.

#include "engine/core/NHashedString.h"

class NShaderParamMapping;

class NShaderParamInformant {
 public:
  NShaderParamInformant() = default;
  // A copy starts without a deferred informant: the chain belongs to the original.
  NShaderParamInformant(const NShaderParamInformant&) {}
  NShaderParamInformant& operator=(const NShaderParamInformant&) { return *this; }
  virtual ~NShaderParamInformant() = default;

  // True when this informant, or one behind it, recognised the mapping's name
  // and set a value. The base only asks the deferred informant.
  virtual bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker);

  // Null clears. A chain that would lead back here, or that is longer than
  // kMaxDeferredChain, is refused and the old informant kept: the question
  // must always end somewhere.
  void SetDeferredSPI(NShaderParamInformant* informant);
  NShaderParamInformant* GetDeferredSPI() const { return DeferredSPI; }

  static constexpr int kMaxDeferredChain = 10;

  // Not owned.
  NShaderParamInformant* DeferredSPI = nullptr;
};

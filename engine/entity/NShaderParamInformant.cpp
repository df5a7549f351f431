/*
 * Passes a parameter request down a chain of deferred informants until one answers or the chain
 * ends in false; asker travels along unchanged.
 */
#include "engine/entity/NShaderParamInformant.h"

#include "engine/core/NLogger.h"

bool NShaderParamInformant::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                     NShaderParamInformant* asker) {
  return DeferredSPI ? DeferredSPI->SetParam(mapping, passName, asker) : false;
}

void NShaderParamInformant::SetDeferredSPI(NShaderParamInformant* informant) {
  if (!informant) {
    DeferredSPI = nullptr;
    return;
  }
  int length = 0;
  for (const NShaderParamInformant* at = informant; at; at = at->DeferredSPI) {
    if (at == this) {
      NLog("NShaderParamInformant::SetDeferredSPI: refused, the chain leads back to %p",
           static_cast<const void*>(this));
      return;
    }
    // The count includes informant itself, so ten are accepted and an eleventh refused. The limit
    // also ends the walk on a loop that doesn't contain this object.
    if (++length > kMaxDeferredChain) {
      NLog("NShaderParamInformant::SetDeferredSPI: refused, the chain is longer than %d", kMaxDeferredChain);
      return;
    }
  }
  DeferredSPI = informant;
}

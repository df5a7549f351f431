/*
 * Passes a parameter request along a chain of deferred informants, keeping the first asker, and
 * answers false where the chain ends.
 */
#include "engine/renderer/NShaderParamInformant.h"

bool NShaderParamInformant::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                     NShaderParamInformant* asker) {
  if (!deferred) return false;
  return deferred->SetParam(mapping, passName, asker);
}

void NShaderParamInformant::SetDeferredSPI(NShaderParamInformant* p) {
  if (!p) {
    deferred = nullptr;
    return;
  }
  int number = 0;
  // A chain leading back to this object would make SetParam recurse without end. Ten members are
  // accepted; an eleventh, like a loop, leaves the old link in place.
  for (NShaderParamInformant* member = p; member; member = member->deferred, ++number) {
    if (member == this || number > 9) return;
  }
  deferred = p;
}

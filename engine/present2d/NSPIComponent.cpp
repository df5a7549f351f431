/*
 * Passes shader parameter requests to registered functions along with the owner entity, or to the
 * inherited informant when none is registered, and writes nothing of its own to a save.
 */
#include "engine/present2d/NSPIComponent.h"

NSPIComponent::NSPIComponent() = default;
NSPIComponent::~NSPIComponent() = default;

NHashedString NSPIComponent::GetSerialDataTag() {
  static const NHashedString tag("SPI");
  return tag;
}

void NSPIComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

bool NSPIComponent::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  if (SetParamDelegate.empty()) return NShaderParamInformant::SetParam(mapping, passName, asker);
  return SetParamDelegate(Owner, mapping, passName, asker);
}

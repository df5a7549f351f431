/*
 * Supplies the definition tag and an empty save, so bGodMode is never written.
 */
#include "engine/gameplay/NGodModeComponent.h"

NHashedString NGodModeComponent::GetSerialDataTag() {
  static const NHashedString tag("NGodMode");
  return tag;
}

void NGodModeComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

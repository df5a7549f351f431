/*
 * Fills a map of surface names from the definition's child nodes and uses it to rewrite a surface
 * name in place. The map is applied before the delegate runs, so its functions receive the
 * replaced name and have the last say.
 */
#include "engine/physics/NSurfaceOverrideComponent.h"

NSurfaceOverrideComponent::NSurfaceOverrideComponent() = default;
NSurfaceOverrideComponent::~NSurfaceOverrideComponent() = default;

void NSurfaceOverrideComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                                    bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString overrideName("Override");
  static const NHashedString inKey("In");
  static const NHashedString outKey("Out");
  for (NDefFileNodeIterator it = node.IterBegin(overrideName); it(); it.Advance()) {
    const NDefFileNode& child = it.Get();
    const NString* in = child.Keys(inKey);
    const NString* out = child.Keys(outKey);
    // The map's insert takes the value first and the key second: In "Stone" with Out "Wood" stores
    // Wood under Stone.
    if (in && out) SurfaceMap.insert(out->GetHashed(false), in->GetHashed(false));
  }
}

NHashedString NSurfaceOverrideComponent::GetSerialDataTag() {
  static const NHashedString tag("NSurfaceOverride");
  return tag;
}

void NSurfaceOverrideComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void NSurfaceOverrideComponent::OverrideSurface(NHashedString& surface) {
  if (const NHashedString* out = SurfaceMap(surface)) surface = *out;
  OverrideSurfaceDelegate(surface);
}

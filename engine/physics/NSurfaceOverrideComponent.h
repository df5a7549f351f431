#pragma once
// Lets one entity see surfaces under other names: every hit its primitives
// meet in a sweep passes its surface name through this map first, so the hit
// record and everything downstream see the replacement. Not saved; the
// definition fills it again after a load.

#include "engine/core/NDelegate.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/entity/NSerialComponent.h"

class NSurfaceOverrideComponent : public NSerialComponent {
  NRTTI_DECLARE(NSurfaceOverrideComponent, NSerialComponent)

 public:
  NSurfaceOverrideComponent();
  ~NSurfaceOverrideComponent() override;

  // Each "Override" child with both "In" and "Out" maps In to Out (names
  // without case); a later In replaces the earlier one's Out.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // One lookup in the map (an Out is not looked up again), then every
  // function of OverrideSurfaceDelegate in order.
  void OverrideSurface(NHashedString& surface);

  NDelegate<VOID_TYPE, NHashedString&> OverrideSurfaceDelegate;
  // Out by In.
  NUtilMap<NHashedString, NHashedString> SurfaceMap;
};

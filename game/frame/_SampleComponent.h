#pragma once
// The smallest saved component: a starting point for a new one. It carries
// no data, no definition tag creates it, and nothing builds it.

#include "engine/entity/NSerialComponent.h"

class _SampleComponent : public NSerialComponent {
  NRTTI_DECLARE(_SampleComponent, NSerialComponent)

 public:
  _SampleComponent();
  ~_SampleComponent() override;

  // Only the base's data.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  void PostLoad(NHandle parent, bool loaded) override;
  // "_Sample".
  NHashedString GetSerialDataTag() override;
  // Writes nothing.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;
};

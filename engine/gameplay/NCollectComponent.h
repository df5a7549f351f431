#pragma once
// The two sides of collecting: an entity that can be collected and one that
// collects. The logic's "trycollect" runs the collectable's "OnCollected"
// (with the collector as other) only when the first entity is collectable
// and the second a collector; what collecting does is written in that event.

#include "engine/entity/NSerialComponent.h"

class NCollectComponent : public NSerialComponent {
  NRTTI_DECLARE(NCollectComponent, NSerialComponent)

 public:
  NCollectComponent();
  ~NCollectComponent() override;

  void SetIsCollectable(bool collectable) { bIsCollectable = collectable; }

  // "Role", in any case: "collectable" or "collector" sets that flag; a flag
  // once set stays set, so a template and an entity may give both roles.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: the roles come from the definition every time.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  bool bIsCollectable = false;
  bool bIsCollector = false;
};

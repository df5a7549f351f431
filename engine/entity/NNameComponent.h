#pragma once
// A name given in the entity's definition, for code that looks for one
// particular entity. Not saved: after a load it comes from the definition.

#include "engine/core/NHashedString.h"
#include "engine/entity/NSerialComponent.h"

class NNameComponent : public NSerialComponent {
  NRTTI_DECLARE(NNameComponent, NSerialComponent)

 public:
  NNameComponent();
  ~NNameComponent() override;

  // "Name" key, interned case-insensitively; a missing key keeps the name.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  NHashedString name;
};

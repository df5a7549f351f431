#pragma once
// Tells, for a key named in its entity's dialog text, which section of the
// "Strings" string file holds it. Each "Loc" or "LocProxy" definition node
// adds one mapping; nothing is saved, the definition supplies it again.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/entity/NSerialComponent.h"

class NLocProxyComponent : public NSerialComponent {
  NRTTI_DECLARE(NLocProxyComponent, NSerialComponent)

 public:
  NLocProxyComponent();
  ~NLocProxyComponent() override;

  // A node with "Key", "Text" and "Section" maps the key to the section,
  // replacing an earlier mapping of the key in any case; any other node adds
  // nothing.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Key to section, both interned without regard to case. Users look keys up
  // with operator[], so an unmapped key comes back with the null section.
  NUtilMap<NHashedString, NHashedString> KeyToSection;
};

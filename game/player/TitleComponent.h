#pragma once
// Gives an entity a localised display name: the entry Section.Text of the
// game's "Strings" localisation source. Fighters look for it on whom they
// hit, or are hit by, to pick the enemy whose health the HUD shows, and the
// HUD draws the name.

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/entity/NSerialComponent.h"

class TitleComponent : public NSerialComponent {
  NRTTI_DECLARE(TitleComponent, NSerialComponent)

 public:
  TitleComponent();
  ~TitleComponent() override;

  // "Text" and "Section", each only when present.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: the title always comes from the definition.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // The localised name, or the game's text for a string it cannot resolve.
  NString GetTitle();

  NHashedString Section;
  NHashedString Text;
};

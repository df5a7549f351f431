#pragma once
// Keeps its entity out of sight; with "Fully" "true" the entity is deleted
// as soon as it is built. Nothing is saved.

#include "engine/entity/NSerialComponent.h"

class HiddenComponent : public NSerialComponent {
  NRTTI_DECLARE(HiddenComponent, NSerialComponent)

 public:
  HiddenComponent();
  ~HiddenComponent() override;

  // "Fully" equal to "true" in any letter case sets Fully (nothing clears
  // it); then hides the renderable.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  // A fully hidden entity asks its delete component to remove it.
  void PostLoad(NHandle parent, bool loaded) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  bool ShouldBeVisible() const { return false; }
  void UpdateVisibility();

  bool Fully = false;
};

#pragma once
// A pop block: invisible and passable until something strikes its
// underside; then it shows, stops that mover, runs "OnPop" and blocks from
// every side from then on. Whether it popped is the Bool variable
// "POPCOMPVIS" of the entity's data component, so it is saved with the
// entity's other variables.

#include "engine/entity/NSerialComponent.h"

class NCollisionInterface;
struct NCollisionResult;

class PopComponent : public NSerialComponent {
  NRTTI_DECLARE(PopComponent, NSerialComponent)

 public:
  PopComponent();
  ~PopComponent() override;

  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  // Shows or hides the renderable by IsVisible and makes BlocksOtherResult
  // the only filter of the active primitive.
  void PostLoad(NHandle parent, bool loaded) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Whether the block has popped; creates "POPCOMPVIS" (false) when absent.
  // A value of another type written by the logic counts by its truth.
  bool IsVisible();
  // Records the pop, shows the block and runs "OnPop".
  void Pop();

  // The active primitive's blocks-other-result filter: a popped block stops
  // everything; an unpopped one pops and stops a mover that strikes it from
  // below and lets every other pass.
  static bool BlocksOtherResult(NCollisionInterface* self, NCollisionInterface* other,
                                NCollisionResult const& result);
};

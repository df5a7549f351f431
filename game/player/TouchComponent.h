#pragma once
// Tells listeners when other collision primitives start and stop touching
// the owner. A touch starts with every hit another primitive makes on the
// owner; it ends in the first later game step in which the owner's active
// primitive no longer overlaps the toucher's. A primitive is listed once
// however often it hits (each hit still reports a touch), and one whose
// entity is gone is dropped without a report, so a resting contact keeps one
// entry for as long as it rests.
//
// WeakComponent is a marker without data.

#include "engine/core/NDelegate.h"
#include "engine/core/NHandle.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"

class NCollisionInterface;
class NEntity;
struct NCollisionResult;

class TouchComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(TouchComponent, NSerialComponent)

 public:
  // (owner, handle of the other primitive).
  using TouchDelegate = NDelegate<VOID_TYPE, NEntity*, NHandle>;

  TouchComponent();
  ~TouchComponent() override;

  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  // Listens to the hits other primitives make on the owner's collision.
  void PostLoad(NHandle parent, bool loaded) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: after a load no one touches yet.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  void Tick_CalcUpdate(float dt, unsigned char mask) override;
  // Game steps: ends the touches whose primitives no longer overlap.
  void Tick_CommitUpdate(float dt, unsigned char mask) override;

  // The collision component's hit-by-other callback.
  static void OnHitByOther(NEntity* owner, NCollisionInterface* own, NCollisionInterface* other,
                           NCollisionResult const& hit);

  TouchDelegate TouchDelegates;
  TouchDelegate UntouchDelegates;
  // The primitives touching now, in arrival order, each once.
  NUtilVector<NHandle> TouchingHandles;
};

class WeakComponent : public NSerialComponent {
  NRTTI_DECLARE(WeakComponent, NSerialComponent)

 public:
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;
};

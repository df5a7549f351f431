#pragma once
// Interaction ("frob") with the entity in front of the owner. Both sides
// carry this component: the frobber uses the search settings and finds its
// best target each tick, shows the "Interact" prompt over it and frobs it on
// the owner's press; the target offers its prompt offset, its veto and the
// "OnFrobbed" event with its delegates. Nothing is saved: after a load there
// is no target until the next Update.

#include <cstdint>

#include "engine/core/NDelegate.h"
#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/input/NCachedControlString.h"
#include "engine/physics/NCollisionInterface.h"

class NEntity;
struct NCollisionResult;

class NFrobComponent : public NSerialComponent {
  NRTTI_DECLARE(NFrobComponent, NSerialComponent)

 public:
  // Every filter bit but the tiles' and those of 0x10 and 0x800.
  static constexpr uint32_t kDefaultFrobMask = ~(kCollisionFilterTiles | 0x10u | 0x800u);

  NFrobComponent();
  ~NFrobComponent() override;

  // The base's, then "Offset" when present.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Sweeps SweepPrimitive SweepDistance ahead along the facing (overlaps at
  // the owner's position when the sweep hits nothing) and takes the first
  // entity met, when it carries this component and neither side vetoes.
  // The null handle when there is no target.
  NHandle FindBestFrobbable();
  void Update() { FrobTarget = FindBestFrobbable(); }
  // Frobs FrobTarget; false without one, so the press may serve otherwise.
  bool Frob();
  // The target's side: its delegates with (owner, frobber), then its
  // "OnFrobbed" event with other = the frobber.
  void FrobbedBy(NHandle frobber);
  bool CanFrob(NHandle candidate);
  bool CanBeFrobbedBy(NHandle frobber);
  // The prompt of "Interact" over FrobTarget, in game-screen pixels.
  void Render();

  float SweepDistance = 1.0f;
  // The null name selects the collision component's default primitive.
  NHashedString SweepPrimitive;
  // Lowers the prompt drawn over this entity.
  float Offset = 0.0f;
  NDelegate<bool, NEntity*, NHandle> CanFrobDelegates;
  NDelegate<bool, NEntity*, NHandle> CanBeFrobbedByDelegates;
  NDelegate<VOID_TYPE, NEntity*, NHandle> FrobbedByDelegates;
  NHandle FrobTarget;
  NCachedControlString PromptText;
  uint32_t FrobMask = kDefaultFrobMask;

  // One list shared by every search, kept at its capacity.
  static NUtilVector<NCollisionResult>& SharedResults();
};

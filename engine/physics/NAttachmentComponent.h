#pragma once
// Makes a based entity follow its base: in every game step it takes the
// base's facing and sits at the base's positions plus its own hard-attach
// offset (mirrored with the facing), and in every tick it shares the
// sub-palette and takes the base's visibility. It keeps what an animation
// spawns at an attachment point in place on its owner. It ticks after
// everything of a lower tick priority, so bases have moved first.

#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"

class NEntity;

class NAttachmentComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(NAttachmentComponent, NSerialComponent)

 public:
  static constexpr int kTickPriority = 100;

  NAttachmentComponent();
  ~NAttachmentComponent() override;

  // "Transmit", "RelZ" (any value, 0 too, makes the depth follow the base),
  // "InheritSubpalette".
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: the settings come from the definition.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // The base of this entity's basing component, or null.
  NEntity* GetParent();
  // Facing and positions when mask holds the game step (2); sub-palette and
  // visibility in every call. dt is not used.
  void Inherit(float dt, unsigned char mask);

  void Tick_CalcUpdate(float delta, unsigned char mask) override;
  void Tick_CommitUpdate(float delta, unsigned char mask) override;

  // The base takes this entity's sub-palette instead of giving its own.
  bool Transmit = false;
  bool InheritSubpalette = true;
  bool HasRelZ = false;
  // Depth relative to the base, used while HasRelZ is set.
  float RelZ = 0.0f;
};

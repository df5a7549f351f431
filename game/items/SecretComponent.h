#pragma once
// A secret: its renderable stays hidden until an entity that touched it
// leaves it again; that first leaving reveals it (shown, "OnRevealed" run
// with the leaver as other). While revealed, every new touch hides it again.
// Nothing is saved: every build starts unrevealed.

#include "engine/core/NHandle.h"
#include "engine/entity/NSerialComponent.h"

class NEntity;

class SecretComponent : public NSerialComponent {
  NRTTI_DECLARE(SecretComponent, NSerialComponent)

 public:
  SecretComponent();
  ~SecretComponent() override;

  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  // Listens to the touch component and hides the renderable.
  void PostLoad(NHandle parent, bool loaded) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // The touch component's listeners: (the secret's entity, the toucher's
  // primitive).
  static void OnTouch(NEntity* entity, NHandle toucher);
  static void OnUntouch(NEntity* entity, NHandle toucher);

  bool Revealed = false;
};

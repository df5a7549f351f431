#pragma once
// Root of every component: class identity and a handle, the entity that owns
// it and the priority that orders an entity's components for loading, saving
// and post-load (lower first).

#include <cstdint>

#include "engine/core/NRTTIBase.h"

class NEntity;

class NComponent : public NRTTIBase {
  NRTTI_DECLARE(NComponent, NRTTIBase)

 public:
  NComponent();
  ~NComponent() override;

  // Called by the entity right after it has set Owner.
  virtual void OnSetOwner() {}

  // Comparator for QuickSort over an entity's components: ascending priority;
  // 0 when either side is null. The context is ignored.
  static int CompareComponents(NComponent* const* a, NComponent* const* b, void* context);

  // Null until an entity adopts the component; not owned.
  NEntity* Owner = nullptr;
  int32_t Priority = 0;
};

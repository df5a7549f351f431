#pragma once
// Marks an entity as one that pushes others when it runs into them, one
// that can be pushed, or both, and holds the pushes its swept moves decided
// on. The spatial component does the work: it queues a push here for each
// hit of a pushing entity against a pushable one, then carries the queue out
// right after that swept move, in the same integration.

#include "engine/core/NHandle.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"

struct PushAttempt {
  // The entity to push.
  NHandle Target;
  // The displacement to give it.
  NVec3 Delta;
};

class NPusherComponent : public NSerialComponent {
  NRTTI_DECLARE(NPusherComponent, NSerialComponent)

 public:
  NPusherComponent();
  ~NPusherComponent() override;

  // "CanBePushed" and "CanPush": "true" in any case sets the flag, any other
  // text clears it.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: the flags come from the definition, and the queue is empty
  // between steps.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  void QueuePushAttempt(NHandle target, NVec3 delta);

  bool CanPush = false;
  bool CanBePushed = false;
  // In the order the pushes were decided; its storage only grows.
  NUtilVector<PushAttempt> PushAttempts;
};

#pragma once
// The listening side of a conversation, on the entity that reads it (the
// player). It holds the provider it is attached to, the text being shown,
// and the actions that deferred dialog actions leave for the close. Closing
// runs the provider's "OnClosed" event, then those actions, then the
// closing callbacks.

#include <cstdint>

#include "engine/core/NDelegate.h"
#include "engine/core/NHandle.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NSerialComponent.h"

class NDialogProviderComponent;
class NEntity;

class NDialogConsumerComponent : public NSerialComponent {
  NRTTI_DECLARE(NDialogConsumerComponent, NSerialComponent)

 public:
  NDialogConsumerComponent();
  ~NDialogConsumerComponent() override;

  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Attaches the conversation (null detaches): takes the provider's text and
  // preselects its default option, and becomes the provider's partner.
  void SetProvider(NDialogProviderComponent* provider);
  // Ends the conversation; see the file comment for what runs, in order.
  // Actions run with the provider as self even when it is gone by then.
  void CloseDialog();

  // Called with the owner when a conversation with a live provider closes.
  NDelegate<VOID_TYPE, NEntity*> ClosedCallbacks;
  // Empty when no conversation is attached.
  NHandle Provider;
  NString Text;
  // The selected option; -1 when none.
  int32_t Selected = -1;
  // Logic actions to run when the conversation closes.
  NUtilVector<NString> DeferredActions;
};

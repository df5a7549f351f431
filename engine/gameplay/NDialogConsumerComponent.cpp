#include "engine/gameplay/NDialogConsumerComponent.h"

#include "engine/entity/NEntity.h"
#include "engine/gameplay/NDialogProviderComponent.h"
#include "engine/logic/NLogicCore.h"

NDialogConsumerComponent::NDialogConsumerComponent() = default;

NDialogConsumerComponent::~NDialogConsumerComponent() = default;

NHashedString NDialogConsumerComponent::GetSerialDataTag() {
  static const NHashedString tag("DialogConsumer");
  return tag;
}

void NDialogConsumerComponent::CollateSerialData(NDefFileNode& /*section*/,
                                                 NUtilVector<NString>& /*strings*/) {}

void NDialogConsumerComponent::SetProvider(NDialogProviderComponent* provider) {
  Provider = GetHandle(provider);
  NDialogProviderComponent* live = Cast<NDialogProviderComponent>(static_cast<NRTTIBase*>(Provider));
  if (!live) return;
  Text = live->Text;
  live->Partner = GetHandle();
  Selected = live->Options.empty() ? -1 : live->DefaultOption;
}

void NDialogConsumerComponent::CloseDialog() {
  NDialogProviderComponent* provider = Cast<NDialogProviderComponent>(static_cast<NRTTIBase*>(Provider));
  const NHandle self = Provider;
  const NHandle other = GetHandle();
  Provider = NHandle();
  Text = NString();
  Selected = -1;
  if (provider) {
    static const NHashedString onClosed("OnClosed");
    provider->RunEvent(onClosed, self, other);
    if (NDialogProviderComponent* still = Cast<NDialogProviderComponent>(static_cast<NRTTIBase*>(self)))
      still->Partner = NHandle();
  }
  // Taken first: an action may start the next conversation, whose deferred
  // actions wait for its own close.
  NUtilVector<NString> actions = DeferredActions;
  DeferredActions.free();
  for (const NString& action : actions) NLogicCore::Action(action, self, other);
  if (provider && static_cast<NRTTIBase*>(other)) ClosedCallbacks(Owner);
}

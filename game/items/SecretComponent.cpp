/*
 * Hides an entity until something that touched it leaves. PostLoad subscribes two static listeners
 * to the touch component and hides the renderable; the listeners find the component again through
 * the entity they are given. Revealed, which they share, decides which of them acts: OnUntouch
 * before the reveal, OnTouch after it.
 */
#include "game/items/SecretComponent.h"

#include "engine/entity/NEntity.h"
#include "engine/present2d/NRenderableComponent.h"
#include "game/player/TouchComponent.h"

SecretComponent::SecretComponent() = default;
SecretComponent::~SecretComponent() = default;

void SecretComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                          bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
}

void SecretComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  if (TouchComponent* touch = Resolve<TouchComponent>(this)) {
    // Once, however often the entity is finished.
    touch->TouchDelegates.remove(&OnTouch);
    touch->TouchDelegates.add(&OnTouch);
    touch->UntouchDelegates.remove(&OnUntouch);
    touch->UntouchDelegates.add(&OnUntouch);
  }
  if (NRenderableComponent* renderable = Resolve<NRenderableComponent>(this)) renderable->SetVisibility(false);
}

NHashedString SecretComponent::GetSerialDataTag() {
  static const NHashedString tag("Secret");
  return tag;
}

void SecretComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void SecretComponent::OnTouch(NEntity* entity, NHandle /*toucher*/) {
  SecretComponent* secret = Resolve<SecretComponent>(entity);
  // Before the reveal a touch changes nothing, as the renderable is still hidden.
  if (!secret || !secret->Revealed) return;
  if (NRenderableComponent* renderable = Resolve<NRenderableComponent>(entity)) renderable->SetVisibility(false);
}

void SecretComponent::OnUntouch(NEntity* entity, NHandle toucher) {
  SecretComponent* secret = Resolve<SecretComponent>(entity);
  // Later leavings stop here, so a secret hidden again by a touch is not shown again by this
  // component.
  if (!secret || secret->Revealed) return;
  // Set before the event runs, so a further leaving during "OnRevealed" cannot reveal twice.
  secret->Revealed = true;
  if (NRenderableComponent* renderable = Resolve<NRenderableComponent>(entity)) renderable->SetVisibility(true);
  static const NHashedString onRevealed("OnRevealed");
  secret->RunEvent(onRevealed, entity->GetHandle(), toucher);
}

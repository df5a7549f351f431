/*
 * Adds up seconds during engine ticks and keeps the total across saves under "PlayTime".
 */
#include "game/player/PlayTimeComponent.h"

#include "game/player/PlayerBase.h"

PlayTimeComponent::PlayTimeComponent() = default;
PlayTimeComponent::~PlayTimeComponent() = default;

void PlayTimeComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                            bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  // Loads straight into the running total, so counting resumes from it: 90 saved and a tick of 0.5
  // give 90.5.
  DoEZLoad(node, NHashedString("PlayTime"), PlayTime);
}

NHashedString PlayTimeComponent::GetSerialDataTag() {
  static const NHashedString tag("PlayTime");
  return tag;
}

void PlayTimeComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  DoEZSave(section, NHashedString("PlayTime"), PlayTime);
}

void PlayTimeComponent::Tick_CalcUpdate(float dt, unsigned char mask) {
  if (!(mask & kTickMaskEngine)) return;
  PlayerBase* player = Cast<PlayerBase>(static_cast<NRTTIBase*>(Owner));
  // An owner that is missing or not a player fails the cast, and the total stays as it is.
  if (player && !player->IsIndisposed()) PlayTime += dt;
}

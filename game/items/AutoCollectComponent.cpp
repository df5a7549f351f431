/*
 * Pushes a pickup once in a random direction. PostLoad arms the push, the first calculation tick
 * with the game bit in its mask spends it, and the commit tick has nothing to do.
 */
#include "game/items/AutoCollectComponent.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NEntity.h"
#include "engine/physics/NSpatialComponent.h"

AutoCollectComponent::AutoCollectComponent() = default;
AutoCollectComponent::~AutoCollectComponent() = default;

void AutoCollectComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                               bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
}

void AutoCollectComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  Launched = false;
}

NHashedString AutoCollectComponent::GetSerialDataTag() {
  static const NHashedString tag("AutoCollect");
  return tag;
}

void AutoCollectComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

// The factor is about 1 / 2^31, so draws from 0 to 2147483647 cover one full turn: 1073741824
// gives 0.5 of a turn, or pi radians.
float AutoCollectComponent::LaunchAngle(int draw) {
  return static_cast<float>(draw) * 4.656613e-10f * kTwoPi;
}

void AutoCollectComponent::Tick_CalcUpdate(float /*dt*/, unsigned char mask) {
  if (!(mask & kTickMaskGame) || Launched) return;
  // Spent even without a body, so one added later is never pushed.
  Launched = true;
  NSpatialComponent* spatial = Resolve<NSpatialComponent>(this);
  if (!spatial) return;
  const float angle = LaunchAngle(std::rand());
  spatial->Game_Curr.Velocity.x += 100.0f * std::cos(angle);
  spatial->Game_Curr.Velocity.y += 100.0f * std::sin(angle);
  // Comes after both velocity components are changed, so it runs on the pushed velocity.
  spatial->Init();
}

void AutoCollectComponent::Tick_CommitUpdate(float /*dt*/, unsigned char /*mask*/) {}

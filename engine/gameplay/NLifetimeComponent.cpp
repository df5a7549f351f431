/*
 * Runs an entity's remaining time down and blinks its sprite near the end. The game phase of the
 * calculation tick lowers LifetimeRemaining and asks for deletion; the render phase of the commit
 * tick reads that value and turns it, with the stagger and the render time, into a visibility.
 * Both remaining time and stagger are saved.
 */
#include "engine/gameplay/NLifetimeComponent.h"

#include <cstdlib>

#include "engine/app/NBaseGame.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NEntity.h"
#include "engine/present2d/NRenderableComponent.h"

namespace {
// Blink rates in radians per second: 10 and 20 blinks a second.
constexpr float kSlowBlink = 62.831856f;
constexpr float kFastBlink = 125.66371f;

const NHashedString& LifetimeKey() {
  static const NHashedString key("Lifetime");
  return key;
}
const NHashedString& RemainingKey() {
  static const NHashedString key("LifetimeRemaining");
  return key;
}
const NHashedString& StaggerKey() {
  static const NHashedString key("FlickerStagger");
  return key;
}
}  // namespace

NLifetimeComponent::NLifetimeComponent()
    : FlickerStagger(float(std::rand()) * (1.0f / 2147483648.0f) * kTwoPi) {}

NLifetimeComponent::~NLifetimeComponent() = default;

void NLifetimeComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                             bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  if (const NString* lifetime = node.Keys(LifetimeKey())) LifetimeRemaining = lifetime->GetFloat();
  // Read after "Lifetime", so that a saved remaining time wins over the full one.
  DoEZLoad(node, RemainingKey(), LifetimeRemaining);
  DoEZLoad(node, StaggerKey(), FlickerStagger);
}

NHashedString NLifetimeComponent::GetSerialDataTag() { return LifetimeKey(); }

void NLifetimeComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  DoEZSave(section, RemainingKey(), LifetimeRemaining);
  DoEZSave(section, StaggerKey(), FlickerStagger);
}

void NLifetimeComponent::Tick_CalcUpdate(float step, unsigned char mask) {
  if (!(mask & kTickMaskGame)) return;
  LifetimeRemaining -= step;
  if (LifetimeRemaining > 0.0f) return;
  // Without a delete component the entity stays, the time runs on below 0 and the fast blink
  // continues.
  if (NDeleteComponent* deletion = Resolve<NDeleteComponent>(Owner)) deletion->TryDelete(true);
}

bool NLifetimeComponent::IsShownAt(float remaining, float stagger, float t) {
  // With stagger 0 and t = 0.03, the slow rate gives about 1.9 radians, a positive sine, so shown;
  // the fast rate gives about 3.8, a negative sine, so hidden.
  const float rate = remaining < 1.0f ? kFastBlink : kSlowBlink;
  // The table sine: shown for the first half of every turn.
  return tsin(rate * t + stagger) >= 0.0f;
}

void NLifetimeComponent::Tick_CommitUpdate(float /*step*/, unsigned char mask) {
  // From 3 seconds up the visibility is left alone, so code that extends a life in mid-blink
  // cannot count on this method to show the sprite again.
  if (!(mask & kTickMaskRender) || !(LifetimeRemaining < 3.0f)) return;
  NRenderableComponent* renderable = Resolve<NRenderableComponent>(Owner);
  if (!renderable) return;
  // Without an NBaseGame instance the time is 0, so the sprite holds one state per rate instead of
  // blinking.
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  // Drawn only: the blink follows the frames' time, the save the game's.
  renderable->SetDrawnVisibility(IsShownAt(LifetimeRemaining, FlickerStagger, game ? game->renderTime : 0.0f));
}

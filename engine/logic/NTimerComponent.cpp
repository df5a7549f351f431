/*
 * Counts named timers down in game steps and runs a timer's script when it elapses. Definitions
 * and saves both fill the Timers map through ApplyDefinitionData, and the methods taking a name
 * change the same records. TimerRecord holds the arithmetic and knows nothing of scripts;
 * Tick_CalcUpdate walks the map, asks each record whether it elapsed and runs the script. That
 * script may change the map or end the component, so the walk finds its place again after each
 * run.
 */
#include "engine/logic/NTimerComponent.h"

#include <cmath>

#include "engine/entity/NEntity.h"

namespace {
// Each name is built at its first use, so it does not depend on the order in which globals of
// different source files are set up.
#define TIMER_NAME(Function, Text)                \
  const NHashedString& Function() {               \
    static const NHashedString name(Text, false); \
    return name;                                  \
  }
TIMER_NAME(TimerName, "Timer")
TIMER_NAME(TimerNameKey, "Name")
TIMER_NAME(DurationKey, "Duration")
TIMER_NAME(LoopingKey, "Looping")
TIMER_NAME(OnElapsedName, "OnElapsed")
TIMER_NAME(RemainingKey, "Remaining")
TIMER_NAME(ActiveKey, "Active")
#undef TIMER_NAME

const NDefFileNode* FirstTimerChild(const NDefFileNode& node, NHashedString name) {
  for (const NDefFileNode& child : node.Children)
    if (child.Name == name) return &child;
  return nullptr;
}
}  // namespace

// A paused timer goes on where it stood: with a duration of 5 and 2 left it keeps the 2, unless
// restart is set. A remaining time of 0 counts as started.
void TimerRecord::Start(bool restart) {
  if (Remaining < 0.0f || restart) Remaining = Duration;
  Active = true;
}

// The full duration is put back, so a later Start without restart runs a whole period.
void TimerRecord::Stop() {
  Active = false;
  Remaining = Duration;
}

void TimerRecord::Reset() { Remaining = Duration; }

void TimerRecord::Pause() { Active = !Active; }

void TimerRecord::SetDuration(float duration) {
  // The time used is Duration - Remaining and comes off the new duration: 10 with 4 left has used
  // 6, so a new duration of 8 leaves 2 and one of 5 leaves -1. This needs the old Duration, which
  // is why that is overwritten only afterwards.
  Remaining = Remaining >= 0.0f ? duration - (Duration - Remaining) : duration;
  Duration = duration;
}

bool TimerRecord::Tick(float dt) {
  // Written as a negated comparison so that a NaN duration is turned away too.
  if (!Active || !(Duration > 0.0f)) return false;
  Remaining -= dt;
  if (!(Remaining <= 0.0f)) return false;
  // Whole periods are added in one step, however far below 0 the time is:
  // the remainder lies in (-Duration, 0], so one more period leaves it in
  // (0, Duration].
  Remaining = std::fmod(Remaining, Duration);
  // With a duration of 2, -5 becomes -1 and then 1, while -4 becomes 0 and then 2: landing exactly
  // on the end of a period gives a full new one.
  if (Remaining <= 0.0f) Remaining += Duration;
  // An infinite overshoot leaves no remainder to speak of: a full period.
  if (!(Remaining > 0.0f)) Remaining = Duration;
  // A timer that does not loop stops here with time left on it, so Start can run it again without
  // restart.
  Active = Looping;
  return true;
}

NTimerComponent::NTimerComponent() = default;

NTimerComponent::~NTimerComponent() = default;

void NTimerComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                          bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  for (const NDefFileNode& child : node.Children) {
    if (child.Name != TimerName()) continue;
    const NString* name = child.Keys(TimerNameKey());
    if (!name) continue;
    const NString* duration = child.Keys(DurationKey());
    const NString* looping = child.Keys(LoopingKey());
    const NDefFileNode* function = FirstTimerChild(child, OnElapsedName());
    const NString* remaining = child.Keys(RemainingKey());
    const NString* active = child.Keys(ActiveKey());
    // Tested before the map is indexed, because indexing would create the timer.
    if (!duration && !looping && !function && !remaining && !active) continue;
    TimerRecord& timer = Timers[name->GetHashed(false)];
    // The duration goes first because it shifts or sets the remaining time; a "Remaining" in the
    // same node must be applied later to stand as written.
    if (duration) timer.SetDuration(duration->GetFloat());
    if (looping) timer.SetLooping(*looping ^ "true");
    if (function) timer.SetFunction(*function);
    if (remaining) timer.SetRemaining(remaining->GetFloat());
    if (active) timer.SetActive(active->GetBool());
  }
}

NHashedString NTimerComponent::GetSerialDataTag() { return TimerName(); }

void NTimerComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  for (const auto& entry : Timers) {
    NDefFileNode timer;
    timer.Name = TimerName();
    timer.SetKeyValue(TimerNameKey(), NString(entry.key));
    // Written even when negative, so a timer that was never started comes back as such.
    timer.SetKeyValue(RemainingKey(), entry.value.Remaining);
    timer.SetKeyValue(ActiveKey(), entry.value.Active ? "true" : "false");
    section.AddChild(std::move(timer));
  }
}

void NTimerComponent::Tick_CalcUpdate(float delta, unsigned char mask) {
  if (!(mask & kTickMaskGame)) return;
  // Taken before any script runs: it is the only way to tell afterwards whether this component
  // still exists.
  const NHandle own = GetHandle();
  const NHandle self = NRTTIBase::GetHandle(Owner);
  using Node = NUtilMapNode<TimerRecord, NHashedString>;
  for (Node* node = Timers.first(); NUtilTree::IsNode(node); node = node->next()) {
    // Tick stands first in the condition so that a timer without a script still counts down.
    if (!node->value.Tick(delta) || node->value.Function.Children.empty()) continue;
    // The script runs from a copy, and the walk goes on from its own name:
    // the script may start new timers, replace this one's script or end the
    // entity with this component.
    const NHashedString name = node->key;
    const NDefFileNode function = node->value.Function;
    RunFunction_Internal(function, self, NHandle());
    // Once the component is gone no member may be touched, not even the map.
    if (!static_cast<NRTTIBase*>(own)) return;
    // The old node pointer may no longer be valid after the script. A timer the script added under
    // a later name id is still reached in this walk and counts this delta if it is running.
    node = Timers.find(name);
    if (!node) return;
  }
}

void NTimerComponent::Tick_CommitUpdate(float /*delta*/, unsigned char /*mask*/) {}

// A start on an unknown name leaves an active timer with duration -1, which does not count.
// SetTimerDuration with 5 then sets its remaining time to 5 and it runs from there.
void NTimerComponent::StartTimer(NHashedString name, bool restart) { Timers[name].Start(restart); }
void NTimerComponent::StopTimer(NHashedString name) { Timers[name].Stop(); }
void NTimerComponent::ResetTimer(NHashedString name) { Timers[name].Reset(); }
void NTimerComponent::PauseTimer(NHashedString name) { Timers[name].Pause(); }
void NTimerComponent::SetTimerDuration(NHashedString name, float duration) {
  Timers[name].SetDuration(duration);
}
void NTimerComponent::SetTimerLooping(NHashedString name, bool looping) { Timers[name].SetLooping(looping); }
void NTimerComponent::SetTimerRemaining(NHashedString name, float remaining) {
  Timers[name].SetRemaining(remaining);
}
void NTimerComponent::SetTimerActive(NHashedString name, bool active) { Timers[name].SetActive(active); }
void NTimerComponent::SetTimerFunction(NHashedString name, const NDefFileNode& function) {
  Timers[name].SetFunction(function);
}

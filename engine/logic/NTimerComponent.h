#pragma once
// Named countdown timers on an entity. Each runs its "OnElapsed" script when
// it elapses, once or, looping, every period. Timers count game time only:
// they stand still while game steps are 0. The running state and remaining
// time are saved; duration, looping and the script come from the definition.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"

// One timer. A negative remaining time means it was never started; a
// duration of 0 or below never counts.
struct TimerRecord {
  // Remaining = duration when never started or when restart is set; then
  // running.
  void Start(bool restart);
  // Not running, remaining = duration.
  void Stop();
  // Remaining = duration; running or not as before.
  void Reset();
  // Toggles running: a second pause resumes.
  void Pause();
  // Keeps the time already elapsed: a started timer's remaining moves with
  // the duration (it may fall to 0 or below and elapse at the next step).
  void SetDuration(float duration);
  void SetLooping(bool looping) { Looping = looping; }
  void SetRemaining(float remaining) { Remaining = remaining; }
  void SetActive(bool active) { Active = active; }
  // A deep copy.
  void SetFunction(const NDefFileNode& function) { Function = function; }
  // Counts dt down while running with a positive duration; true when the
  // timer elapsed. Elapsing adds whole periods until some time is left (a
  // step spanning several periods elapses once) and leaves the timer
  // running only when it loops.
  bool Tick(float dt);

  NDefFileNode Function;
  float Duration = -1.0f;
  bool Looping = false;
  float Remaining = -1.0f;
  bool Active = false;
};

class NTimerComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(NTimerComponent, NSerialComponent)

 public:
  NTimerComponent();
  ~NTimerComponent() override;

  // Each "Timer" child with a "Name" defines or updates that timer by its
  // keys, in this order: "Duration" (as SetTimerDuration), "Looping" ("true"
  // in any case), an "OnElapsed" child (its first), "Remaining", "Active"
  // (a bool text). A child naming none of them creates nothing. Saved data
  // comes back through the same path.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // One "Timer" child per timer in name-id order: "Name", "Remaining"
  // ("%f") and "Active".
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // In game steps only: counts every timer down in name-id order and runs
  // the script of each that elapses, with the owning entity as self and no
  // other.
  void Tick_CalcUpdate(float delta, unsigned char mask) override;
  void Tick_CommitUpdate(float delta, unsigned char mask) override;

  // The TimerRecord operations by name; a name not held yet gets a timer
  // with the defaults first.
  void StartTimer(NHashedString name, bool restart);
  void StopTimer(NHashedString name);
  void ResetTimer(NHashedString name);
  void PauseTimer(NHashedString name);
  void SetTimerDuration(NHashedString name, float duration);
  void SetTimerLooping(NHashedString name, bool looping);
  void SetTimerRemaining(NHashedString name, float remaining);
  void SetTimerActive(NHashedString name, bool active);
  void SetTimerFunction(NHashedString name, const NDefFileNode& function);

  NUtilMap<TimerRecord, NHashedString> Timers;
};

#pragma once
// Two flying movers that write their entity's velocity and acceleration in
// each game step and leave the move to the entity's integration.
//
// FlyingComponent hunts the player along x: it accelerates toward the player
// while the player is more than 48 units away and otherwise keeps
// accelerating the way it was, so it swoops past and turns back; its speed
// along x is capped at 128, it faces the way it moves, and it bobs on a sine
// of the game time that all flyers share.
//
// SineWaveComponent crosses the play area at a constant speed along a
// vertical sine wave. Built by a spawner, it enters from just outside the
// left or right bound (drawn from the spawner's random stream, or away from
// the player when the player stands near a bound) at a height that keeps the
// whole wave within the vertical bounds. It freezes while stunned.

#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"

class FlyingComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(FlyingComponent, NSerialComponent)

 public:
  static constexpr float kHomingDistance = 48.0f;
  static constexpr float kHomingAcceleration = 128.0f;
  static constexpr float kMaxSpeed = 128.0f;
  // Bob: velocity 36 cos 3t, acceleration -108 sin 3t (12 units high).
  static constexpr float kBobSpeed = 36.0f;
  static constexpr float kBobRate = 3.0f;

  FlyingComponent();
  ~FlyingComponent() override;

  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: the steering is worked out afresh every step.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Game steps: homing, speed cap, facing and bob.
  void Tick_CalcUpdate(float dt, unsigned char mask) override;
  void Tick_CommitUpdate(float dt, unsigned char mask) override;
};

class SineWaveComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(SineWaveComponent, NSerialComponent)

 public:
  // Ahead of the actors of the step.
  static constexpr int kTickPriority = -50;
  // Entry this far outside a horizontal bound.
  static constexpr float kEntryMargin = 16.0f;
  // A player this near a horizontal bound sends the mover in from the other.
  static constexpr float kPlayerMargin = 48.0f;

  SineWaveComponent();
  ~SineWaveComponent() override;

  // "XSpeed", "WaveMag", "WaveFreq", "NearPlayerYRange", "NearPlayerYOffset"
  // (floats) and "StartNearPlayerY", "UseCameraBounds" (booleans) where
  // present. A "WaveFreq" of 0 or less means no wave and is logged once.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  // Places a mover that a spawner built (see the class comment) and sets
  // its velocity at once.
  void PostLoad(NHandle parent, bool loaded) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: a rebuilt mover is placed again.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Game steps: the wave's velocity and acceleration, all held while stunned.
  void Tick_CalcUpdate(float dt, unsigned char mask) override;
  void Tick_CommitUpdate(float dt, unsigned char mask) override;

  // Half of WaveMag.
  float GetAmplitude() const { return WaveMag * 0.5f; }
  // 2 pi XSpeed / WaveFreq: one wave per WaveFreq units travelled; 0 (no
  // wave) for a WaveFreq of 0 or less.
  float GetAngularFrequency() const;

  // Seconds of wave progress; runs only while the mover is not stunned.
  float WaveTime = 0.0f;
  NVec2 StartPosition;
  float XSpeed = 64.0f;
  float WaveMag = 80.0f;
  float WaveFreq = 96.0f;
  bool StartNearPlayerY = false;
  float NearPlayerYRange = 0.0f;
  float NearPlayerYOffset = 0.0f;
  bool UseCameraBounds = false;
};

#pragma once
// Turns its entity into a fixed emitter of bullets: each stream fires one
// entity built from "Bullet.ndd" every Rate seconds after its Phase, from the
// emitter's position, at a fixed angle and speed, with its own vertical pull
// and a number of bounces handed to the bullet's "Bounces" variable. What a
// bullet looks like and does is the bullet definition's business.
//
// A stream catches up when a step spans several periods, all its shots
// leaving from the same place, but never fires more than 16 in one step:
// the shots beyond are dropped, keeping the stream's phase. A stream whose
// Rate is not above 0 never fires (it is logged when read).

#include <cstdint>

#include "engine/core/NUtilVector.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"

class NEntity;

struct BulletStream {
  // Seconds to the stream's next shot; starts at the phase.
  float Timer = 0.0f;
  // Seconds between two shots.
  float Rate = 0.0f;
  float Phase = 0.0f;
  // Units per second.
  float Speed = 0.0f;
  // Degrees: 0 to the right, 90 straight up.
  float Angle = 0.0f;
  // Vertical acceleration of each bullet; positive pulls down.
  float Gravity = 0.0f;
  int32_t Bounces = 0;
};

class BulletComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(BulletComponent, NSerialComponent)

 public:
  // Shots one stream may fire in one step.
  static constexpr int kMaxShotsPerStep = 16;

  BulletComponent();
  ~BulletComponent() override;

  // Appends one stream per "Stream" child ("Rate", "Phase", "Speed",
  // "Angle", "Gravity", "Bounces"; 0 when missing) to those it has.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: after a load the streams start again at their phases.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Game steps: runs every stream's clock and fires what is due.
  void Tick_CalcUpdate(float dt, unsigned char mask) override;
  void Tick_CommitUpdate(float dt, unsigned char mask) override;

  // Builds one bullet of the stream at the emitter's position and lists it
  // with the game's dynamic entities; null when none could be built.
  NEntity* SpawnBullet(BulletStream const& stream);

  NUtilVector<BulletStream> Streams;
};

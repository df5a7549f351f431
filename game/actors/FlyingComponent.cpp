/*
 * Steers two kinds of flyer by overwriting velocity and acceleration in their spatial component's
 * Game_Curr. FlyingComponent works from the player's position and the game clock and stores
 * nothing itself, though it relies on the acceleration left from the previous step.
 * SineWaveComponent advances its own WaveTime and takes the wave from that. Its definition values
 * have to be in place before PostLoad, which uses the amplitude to choose a height, fixes the sign
 * of XSpeed and then runs one tick of zero length to set the first velocity.
 */
#include "game/actors/FlyingComponent.h"

#include <algorithm>
#include <cmath>

#include "engine/app/NBaseGame.h"
#include "engine/core/NLogger.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NEntity.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/gameplay/NRNGComponent.h"
#include "engine/gameplay/NSpawnComponent.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "game/actors/ActorWorldInterface.h"

namespace {

// Null without a game or a player, which both callers handle: the homing flyer skips its step, and
// the wave mover is placed without regard to a player.
NSpatialComponent* PlayerSpatial() {
  NBaseGame* game = NBaseGame::GetInstance();
  NRTTIBase* player = game ? static_cast<NRTTIBase*>(game->GetPlayerHandle()) : nullptr;
  return player ? Resolve<NSpatialComponent>(player) : nullptr;
}

}  // namespace

// ---- FlyingComponent ----

FlyingComponent::FlyingComponent() = default;
FlyingComponent::~FlyingComponent() = default;

void FlyingComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                          bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
}

NHashedString FlyingComponent::GetSerialDataTag() {
  static const NHashedString tag("Flying");
  return tag;
}

void FlyingComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void FlyingComponent::Tick_CalcUpdate(float /*dt*/, unsigned char mask) {
  if (!(mask & kTickMaskGame) || !Owner) return;
  NSpatialComponent* player = PlayerSpatial();
  NSpatialComponent* spatial = Owner->GetComponent<NSpatialComponent>();
  if (!player || !spatial) return;

  SpatialState& s = spatial->Game_Curr;
  // Positive when the player is to the right. With the player at 200, a flyer at 100 gets +128; at
  // 170 the gap is 30 and +128 stands; only past 248 does it become -128.
  const float dx = player->Game_Curr.Position.x - s.Position.x;
  // Within the homing distance the old acceleration stands: the flyer
  // swoops past and turns only once it is as far beyond.
  if (std::fabs(dx) > kHomingDistance)
    s.Acceleration.x = dx > 0.0f ? kHomingAcceleration : -kHomingAcceleration;
  // Written as a negated comparison so that NaN enters as well and is reset to 0; an infinite
  // speed becomes 128 with its sign kept.
  if (!(std::fabs(s.Velocity.x) <= kMaxSpeed))
    s.Velocity.x = std::isnan(s.Velocity.x) ? 0.0f : std::copysign(kMaxSpeed, s.Velocity.x);
  // A flyer at exactly zero speed faces left.
  if (NFacingComponent* facing = Owner->GetComponent<NFacingComponent>())
    facing->Facing = s.Velocity.x > 0.0f ? EFacing_Right : EFacing_Left;

  NBaseGame* game = NBaseGame::GetInstance();
  const float t = game ? game->gameTime : 0.0f;
  // Set from the clock instead of being accumulated, so the bob's velocity cannot drift over time.
  // The acceleration below is its derivative, so the two must change together.
  s.Velocity.y = kBobSpeed * std::cos(kBobRate * t);
  s.Acceleration.y = -kBobSpeed * kBobRate * std::sin(kBobRate * t);
}

void FlyingComponent::Tick_CommitUpdate(float /*dt*/, unsigned char /*mask*/) {}

// ---- SineWaveComponent ----

SineWaveComponent::SineWaveComponent() { SetPriority(kTickPriority); }
SineWaveComponent::~SineWaveComponent() = default;

void SineWaveComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                            bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const struct {
    NHashedString xSpeed{"XSpeed"}, waveMag{"WaveMag"}, waveFreq{"WaveFreq"}, range{"NearPlayerYRange"},
        offset{"NearPlayerYOffset"}, nearPlayer{"StartNearPlayerY"}, cameraBounds{"UseCameraBounds"};
  } k;
  // A missing key leaves the member's present value, so the defaults in the class hold unless the
  // definition overrides them.
  if (const NString* v = node.Keys(k.xSpeed)) XSpeed = v->GetFloat();
  if (const NString* v = node.Keys(k.waveMag)) WaveMag = v->GetFloat();
  if (const NString* v = node.Keys(k.waveFreq)) {
    WaveFreq = v->GetFloat();
    // Dividing by it would make the motion infinite or not a number.
    if (!(WaveFreq > 0.0f))
      NLog("SineWaveComponent: WaveFreq %g is not above 0; the mover flies straight", WaveFreq);
  }
  if (const NString* v = node.Keys(k.range)) NearPlayerYRange = v->GetFloat();
  if (const NString* v = node.Keys(k.offset)) NearPlayerYOffset = v->GetFloat();
  if (const NString* v = node.Keys(k.nearPlayer)) StartNearPlayerY = v->GetBool();
  if (const NString* v = node.Keys(k.cameraBounds)) UseCameraBounds = v->GetBool();
}

NHashedString SineWaveComponent::GetSerialDataTag() {
  static const NHashedString tag("SineWave");
  return tag;
}

void SineWaveComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

float SineWaveComponent::GetAngularFrequency() const {
  // The negated test also turns a NaN frequency into "no wave".
  if (!(WaveFreq > 0.0f)) return 0.0f;
  // With the defaults this is 2 pi * 64 / 96, about 4.19 radians per second, or one wave in 1.5
  // seconds. It takes the sign of XSpeed, so the path keeps the same shape in space in either
  // direction.
  return kTwoPi * XSpeed / WaveFreq;
}

void SineWaveComponent::Tick_CalcUpdate(float dt, unsigned char mask) {
  if (!(mask & kTickMaskGame) || !Owner) return;
  NHealthComponent* health = Owner->GetComponent<NHealthComponent>();
  NHealthComponent* resolved = health ? health->ResolveHealth(nullptr) : nullptr;
  const bool stunned = resolved && resolved->RemStunTime > 0.0f;
  // Stopping the clock during a stun lets the wave resume at the phase where it froze. A mover
  // without health is never stunned.
  if (!stunned) WaveTime += dt;

  NSpatialComponent* spatial = Owner->GetComponent<NSpatialComponent>();
  if (!spatial) return;
  SpatialState& s = spatial->Game_Curr;
  const float a = GetAmplitude();
  const float w = GetAngularFrequency();
  s.Velocity.x = XSpeed;
  s.Acceleration.x = 0.0f;
  // Derivative of a * sin(w * t), the height along the wave; by default it peaks at 40 * 4.19,
  // about 168 units per second. The next line is the derivative of this one.
  s.Velocity.y = a * w * std::cos(w * WaveTime);
  s.Acceleration.y = -a * w * w * std::sin(w * WaveTime);
  // Comes after the wave has been written, because it overrides it; Acceleration.x is already 0.
  if (stunned) {
    s.Velocity = NVec3();
    s.Acceleration.y = 0.0f;
    s.Acceleration.z = 0.0f;
  }
}

void SineWaveComponent::Tick_CommitUpdate(float /*dt*/, unsigned char /*mask*/) {}

void SineWaveComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  // Placed only when a spawner built it, passing itself as the parent.
  NSpawnComponent* spawner = Resolve<NSpawnComponent>(static_cast<NRTTIBase*>(parent));
  if (!Owner || !spawner) return;

  const NHashedString stream = spawner->RNGName;
  // Without a random component the mover enters from the left, unless the player's position
  // decides otherwise, with WaveTime 0 and at the middle of its height range.
  NRNGComponent* rng = spawner->Owner ? spawner->Owner->GetComponent<NRNGComponent>() : nullptr;
  bool enterRight = false;
  WaveTime = 0.0f;
  if (rng) {
    // Side, wave time and height are drawn from one named stream in this order; reordering the
    // draws would change where a given random sequence puts the mover.
    enterRight = rng->GetInt(2, 0, stream) != 0;
    WaveTime = rng->GetFloat_1Exc(stream) * kTwoPi;
  }

  ActorCameraBounds bounds = ActorWorldInterface::CameraBounds(false);
  if (UseCameraBounds) {
    NBaseGame* game = NBaseGame::GetInstance();
    NCamera* camera = game ? game->GetDefaultCameraForComponents() : nullptr;
    const NOrthoBounds view = camera ? camera->GetOrthoBounds() : NOrthoBounds();
    bounds = ActorCameraBounds{view.minY, view.maxY, view.minX, view.maxX};
  }

  NSpatialComponent* player = PlayerSpatial();
  if (player) {
    // Overrides the drawn side. With bounds 0 to 320, a player at 30 sends the mover in from the
    // right and one at 290 from the left. If the area is so narrow that both tests hold, the left
    // bound wins.
    const float px = player->Game_Curr.Position.x;
    if (bounds.Left + kPlayerMargin > px)
      enterRight = true;
    else if (px > bounds.Right - kPlayerMargin)
      enterRight = false;
  }

  NSpatialComponent* spatial = Owner->GetComponent<NSpatialComponent>();
  NFacingComponent* facing = Owner->GetComponent<NFacingComponent>();
  if (spatial && facing) {
    float x;
    if (enterRight) {
      facing->Facing = EFacing_Left;
      // The side alone decides the direction, whatever sign the definition gave. It has to be
      // settled before the tick below, which takes both the velocity and the wave's frequency from
      // XSpeed.
      XSpeed = -std::fabs(XSpeed);
      x = bounds.Right + kEntryMargin;
    } else {
      facing->Facing = EFacing_Right;
      XSpeed = std::fabs(XSpeed);
      x = bounds.Left - kEntryMargin;
    }
    spatial->Game_Curr.Velocity.z = 0.0f;

    const float f = rng ? rng->GetFloat_1Inc(stream) : 0.5f;
    // Top is the smaller value, since y grows downward.
    float lo = bounds.Top, hi = bounds.Bottom;
    if (StartNearPlayerY) {
      const float m = player ? player->Game_Curr.Position.y : (bounds.Top + bounds.Bottom) * 0.5f;
      // A window centred on the player and shifted by the offset: a player at 100, range 40 and
      // offset 10 give 90 to 130.
      lo = m - NearPlayerYRange * 0.5f + NearPlayerYOffset;
      hi = m + NearPlayerYRange * 0.5f + NearPlayerYOffset;
    }
    const float a = GetAmplitude();
    // Pulls both limits in by the amplitude: bounds 0 to 224 with amplitude 40 leave 40 to 184,
    // and f of 0.5 then gives 112.
    lo = std::max(lo, bounds.Top + a);
    hi = std::min(hi, bounds.Bottom - a);
    const float y = lo + f * (hi - lo);
    spatial->Game_Curr.Position = NVec3(x, y, spatial->Game_Curr.Position.z);
    StartPosition = NVec2(x, y);
  }

  // A mover without a facing component is not placed, but still gets its velocity.
  if (!spatial) return;
  // Zero time leaves WaveTime as chosen above while writing the velocity that belongs to it, so
  // the mover does not wait for its first game step. Init follows once position and velocity are
  // both final.
  Tick_CalcUpdate(0.0f, kTickMaskGame);
  Tick_CommitUpdate(0.0f, kTickMaskGame);
  spatial->Init();
}

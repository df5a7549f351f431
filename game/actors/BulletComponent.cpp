/*
 * Fires bullets from the owner's position in one or more timed streams. ApplyDefinitionData reads
 * each "Stream" child into Streams; the game tick counts every stream's timer down and calls
 * SpawnBullet for each shot that has come due. SpawnBullet builds the entity from "Bullet.ndd",
 * gives it motion and a bounce count, and adds it to the game. Building may run other code, so the
 * tick holds no reference into Streams across that call.
 */
#include "game/actors/BulletComponent.h"

#include <cmath>

#include "engine/app/NBaseGame.h"
#include "engine/core/NLogger.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/physics/NSpatialComponent.h"

namespace {

struct BulletNames {
  NHashedString stream{"Stream"};
  NHashedString rate{"Rate"};
  NHashedString phase{"Phase"};
  NHashedString speed{"Speed"};
  NHashedString angle{"Angle"};
  NHashedString gravity{"Gravity"};
  NHashedString bounces{"Bounces"};
  NHashedString bulletDefinition{"Bullet.ndd"};
};

const BulletNames& BulletNameSet() {
  static const BulletNames names;
  return names;
}

// A missing key reads as 0, so a stream without "Rate" is one that never fires.
float FloatKey(NDefFileNode const& node, NHashedString const& key) {
  const NString* value = node.Keys(key);
  return value ? value->GetFloat() : 0.0f;
}

}  // namespace

BulletComponent::BulletComponent() = default;
BulletComponent::~BulletComponent() = default;

void BulletComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                          bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  const BulletNames& n = BulletNameSet();
  for (NDefFileNodeIterator it = node.IterBegin(n.stream); it(); it.Advance()) {
    const NDefFileNode& child = it.Get();
    BulletStream stream;
    stream.Rate = FloatKey(child, n.rate);
    stream.Phase = FloatKey(child, n.phase);
    // Phase is the delay before the first shot: with 0.5 it comes half a second in, with 0 on the
    // first game tick.
    stream.Timer = stream.Phase;
    stream.Speed = FloatKey(child, n.speed);
    stream.Angle = FloatKey(child, n.angle);
    stream.Gravity = FloatKey(child, n.gravity);
    const NString* bounces = child.Keys(n.bounces);
    stream.Bounces = bounces ? bounces->GetInt() : 0;
    // Its clock would never get past its first shot.
    if (!(stream.Rate > 0.0f))
      NLog("BulletComponent: stream %u has Rate %g, which is not above 0; it never fires", Streams.count,
           stream.Rate);
    // Stored even with an unusable Rate; the tick skips it.
    Streams.push(stream);
  }
}

NHashedString BulletComponent::GetSerialDataTag() {
  static const NHashedString tag("Bullet");
  return tag;
}

void BulletComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void BulletComponent::Tick_CalcUpdate(float dt, unsigned char mask) {
  if (!(mask & kTickMaskGame) || !Owner || Streams.count == 0) return;
  // Checked before the timers move, so no shots are used up while the owner has no position to
  // fire from.
  if (!Owner->GetComponent<NSpatialComponent>()) return;
  for (unsigned i = 0; i < Streams.count; ++i) {
    // Written as a negated comparison so that a NaN rate is skipped too.
    if (!(Streams[i].Rate > 0.0f)) continue;
    Streams[i].Timer -= dt;
    int shots = 0;
    // A long step fires several shots to catch up. With Rate 0.25, Timer 0.125 and dt 0.5 the
    // timer goes to -0.375, then -0.125, then 0.125: two shots, if the cap allows them.
    while (Streams[i].Timer <= 0.0f && shots < kMaxShotsPerStep) {
      Streams[i].Timer += Streams[i].Rate;
      ++shots;
      // A copy: building the bullet may run code that changes the streams.
      const BulletStream stream = Streams[i];
      SpawnBullet(stream);
      // The stream may have been removed during the spawn, and the index must not be used again
      // then.
      if (i >= Streams.count) return;
    }
    // Taken only now, because a spawn could have moved the array's storage.
    BulletStream& s = Streams[i];
    if (s.Timer <= 0.0f || !std::isfinite(s.Timer)) {
      // The shots beyond the cap are dropped; the next one keeps the phase.
      const float late = std::fmod(-s.Timer, s.Rate);
      // With Rate 0.5 and Timer -0.75 left over, late is 0.25 and the timer becomes 0.25, just
      // where two more shots would have put it. A timer that is not finite makes fmod give NaN,
      // and the stream restarts with a full Rate.
      s.Timer = std::isfinite(late) ? s.Rate - late : s.Rate;
    }
  }
}

void BulletComponent::Tick_CommitUpdate(float /*dt*/, unsigned char /*mask*/) {}

NEntity* BulletComponent::SpawnBullet(BulletStream const& stream) {
  NSpatialComponent* emitter = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  if (!emitter) return nullptr;
  const NVec3 from = emitter->Game_Curr.Position;
  const BulletNames& n = BulletNameSet();
  const NHashedString className =
      NEntityFactory::FindClassInDefinition(n.bulletDefinition, NEntity::StaticGetClassName());
  NEntity* bullet = NEntityFactory::BuildEntity(n.bulletDefinition, className);
  // The definition could not be built; the tick ignores the result, so this shot is lost but its
  // time is spent.
  if (!bullet) return nullptr;

  NSpatialComponent* spatial = bullet->GetComponent<NSpatialComponent>();
  // The bullet needs both components whatever its definition lists, so missing ones are added.
  if (!spatial) spatial = bullet->AddComponent<NSpatialComponent>();
  NDataComponent* data = bullet->GetComponent<NDataComponent>();
  if (!data) data = bullet->AddComponent<NDataComponent>();
  // The value has to exist before it is set; the bullet carries its bounce count as data under the
  // name "Bounces".
  data->CreateMappedValue(n.bounces);
  data->SetValue(n.bounces, GenericData::MakeInt(stream.Bounces));

  const float a = stream.Angle * kDegreesToRadians;
  SpatialState& s = spatial->Game_Curr;
  // Only x and y are taken from the emitter; z stays as the bullet's definition left it.
  s.Position.x = from.x;
  s.Position.y = from.y;
  s.Velocity.x = std::cos(a);
  // Negated because y grows downward: Angle 90 with Speed 100 gives about (0, -100), straight up.
  // For the same reason a positive Gravity pulls down.
  s.Velocity.y = -std::sin(a);
  s.Velocity = s.Velocity * stream.Speed;
  s.Acceleration.y = stream.Gravity;
  // Runs once position, velocity and acceleration are set, so that it starts from the final state.
  spatial->Init();

  // Comes last, so that the bullet enters the game complete.
  if (NBaseGame* game = NBaseGame::GetInstance()) game->AddDynamicEntity(bullet);
  return bullet;
}

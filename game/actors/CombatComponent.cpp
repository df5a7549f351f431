/*
 * Tests a weapon's shape against strikable bodies and tiles in each game step and deals damage
 * when a contact begins. The commit tick works out how far the wielder is about to move, and
 * DoWeaponTest queries the start, the end and the path between. CurrentHits lists what this test
 * touched and AlreadyHit what has been struck since its contact began; ForgetFinishedContacts
 * compares the two, so that a target can be struck again after it has been let go. The outcome
 * acts back on the wielder as a bounce, a stop or a recoil. On a fighter the same component tells
 * which attack is playing and keeps the target enemy.
 */
#include "game/actors/CombatComponent.h"

#include <cmath>

#include "engine/core/NLogger.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NHandlerComponent.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/physics/NAttachmentComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "game/actors/ActorWorldInterface.h"
#include "game/player/TitleComponent.h"
#include "game/world/VorlikCollisionFilters.h"
#include "game/world/VorlikTileType.h"

namespace {

struct CombatNames {
  NHashedString role{"Role"}, damage{"Damage"}, knockback{"Knockback"}, falloff{"Falloff"};
  NHashedString targetEnemy{"TargetEnemy"}, defaultTargetEnemy{"DefaultTargetEnemy"};
  NHashedString highWindup{"AttackHighWindup"}, high{"AttackHigh"}, airHighWindup{"AIR_AttackHighWindup"},
      airHigh{"AIR_AttackHigh"}, low{"AttackLow"}, downThrust{"DownThrust"}, upThrust{"UpThrust"},
      stabUp{"StabUp"}, highCooldown{"AttackHighCooldown"}, airHighCooldown{"AIR_AttackHighCooldown"};
  NHashedString unknownDamage{"DAMAGE_TYPE_UNKNOWN"};
};
const CombatNames& CombatNameSet() {
  static const CombatNames names;
  return names;
}

// Shapes of the tile collision that may be struck, by their surface.
bool IsStrikableTile(NHashedString surface) {
  return surface == PM_VTT_Solid || surface == PM_VTT_Deadly || surface == PM_VTT_Ice ||
         surface == PM_VTT_NoClimb || surface == PM_VTT_Soft || surface == PM_VTT_Hard;
}

// The filters of the hit test: strikable bodies and the tile collision.
constexpr uint32_t kWeaponFilter = kCollisionFilterStrikable | kCollisionFilterTiles;

// One query's results and one test's, for every weapon; never shrunk, so a
// test allocates nothing once they have grown.
NUtilVector<NCollisionResult>& QueryResults() {
  // Shared by every weapon, so the results last only until the next test clears them.
  static NUtilVector<NCollisionResult> results;
  results.noShrink = true;
  return results;
}
NUtilVector<NCollisionResult>& TestResults() {
  static NUtilVector<NCollisionResult> results;
  results.noShrink = true;
  return results;
}

}  // namespace

CombatComponent::CombatComponent() {
  SetPriority(kTickPriority);
  // Both lists are refilled during the tests; keeping their memory avoids allocating again each
  // time.
  CurrentHits.noShrink = true;
  Released.noShrink = true;
}

CombatComponent::~CombatComponent() = default;

void CombatComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                          bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  const CombatNames& n = CombatNameSet();
  // The role can only switch the weapon on; without it the commit tick does nothing. Missing
  // number keys leave their fields as they were.
  if (const NString* role = node.Keys(n.role))
    if (*role ^ "weapon") bIsWeapon = true;
  if (const NString* damage = node.Keys(n.damage)) Damage = damage->GetInt();
  if (const NString* knockback = node.Keys(n.knockback)) Knockback = knockback->GetFloat();
  if (const NString* falloff = node.Keys(n.falloff)) Falloff = falloff->GetFloat();
  DoEZLoad(node, n.targetEnemy, TargetEnemy);
  DoEZLoad(node, n.defaultTargetEnemy, DefaultTargetEnemy);
}

NHashedString CombatComponent::GetSerialDataTag() {
  static const NHashedString tag("Combat");
  return tag;
}

void CombatComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  // Contacts in progress are not saved, only the two enemy handles.
  DoEZSave(section, CombatNameSet().targetEnemy, TargetEnemy);
  DoEZSave(section, CombatNameSet().defaultTargetEnemy, DefaultTargetEnemy);
}

bool CombatComponent::IsPlaying(NHashedString sequence) {
  NAnimComponent* anim = Resolve<NAnimComponent>(Owner);
  return anim && anim->IsPlayingSequence(sequence, false);
}

// Windups count as attacking, cooldowns do not; IsCoolingDown reports those.
bool CombatComponent::IsAttacking() {
  const CombatNames& n = CombatNameSet();
  for (NHashedString sequence :
       {n.highWindup, n.high, n.airHighWindup, n.airHigh, n.low, n.downThrust, n.upThrust, n.stabUp})
    if (IsPlaying(sequence)) return true;
  return false;
}

bool CombatComponent::IsCoolingDown() {
  return IsPlaying(CombatNameSet().highCooldown) || IsPlaying(CombatNameSet().airHighCooldown);
}
bool CombatComponent::IsStabUp() { return IsPlaying(CombatNameSet().stabUp); }
bool CombatComponent::IsUpThrust() { return IsPlaying(CombatNameSet().upThrust); }
bool CombatComponent::IsDownThrust() { return IsPlaying(CombatNameSet().downThrust); }
bool CombatComponent::IsVerticalAttack() { return IsDownThrust() || IsUpThrust() || IsStabUp(); }

void CombatComponent::Tick_CalcUpdate(float /*step*/, unsigned char /*mask*/) {}

void CombatComponent::Tick_CommitUpdate(float step, unsigned char mask) {
  if (!(mask & kTickMaskGame) || !bIsWeapon) return;
  // The movement the wielder's integration will make in this step.
  NVec3 displacement;
  NAttachmentComponent* attachment = Owner ? Owner->GetComponent<NAttachmentComponent>() : nullptr;
  NEntity* wielder = attachment ? attachment->GetParent() : nullptr;
  // Velocity times the step plus half the acceleration times its square: 120 and 600 at a step of
  // 1/60 give 2 + 0.083. Without a wielder that has a spatial component it stays zero, and only
  // the resting position is tested.
  if (NSpatialComponent* spatial = wielder ? wielder->GetComponent<NSpatialComponent>() : nullptr)
    displacement =
        spatial->Game_Curr.Velocity * step + spatial->Game_Prev.Acceleration * (0.5f * step * step);
  DoWeaponTest(step, displacement);
}

void CombatComponent::DoWeaponTest(float /*step*/, NVec3 const& displacement) {
  // Emptied before the early return below, so that a weapon without a shape lets go of every
  // contact.
  CurrentHits.clear();
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  NCollisionComponent* collision = Owner ? Owner->GetComponent<NCollisionComponent>() : nullptr;
  NCollisionInterface* primitive = collision ? collision->GetActivePrimitive() : nullptr;
  // Without a shape to test there is no contact: every remembered one ends.
  if (!spatial || !primitive) {
    ForgetFinishedContacts();
    return;
  }
  NFacingComponent* facing = Owner->GetComponent<NFacingComponent>();
  NAttachmentComponent* attachment = Owner->GetComponent<NAttachmentComponent>();
  const NVec3 position = spatial->Game_Curr.Position;

  NCollisionSpace* space = NCollisionSpace::GetInstance();
  NUtilVector<NCollisionResult>& query = QueryResults();
  NUtilVector<NCollisionResult>& found = TestResults();
  found.clear();
  query.clear();
  space->Intersects(query, primitive, position, 0, kWeaponFilter);
  // One shape may turn up in all three queries; AlreadyHit sees to it that it is struck once.
  found.append(query);
  // Without movement in the plane, the end and the sweep would only repeat the first query.
  if (displacement.x * displacement.x + displacement.y * displacement.y > 0.0f) {
    const NVec3 end = position + displacement;
    query.clear();
    space->Intersects(query, primitive, position + displacement, 0, kWeaponFilter);
    found.append(query);
    query.clear();
    space->Sweep(query, primitive, position, end, 0, kWeaponFilter);
    // Every sweep ends with a record of where it stopped, which hit nothing.
    if (query.count > 0) query.erase(query.count - 1);
    found.append(query);
  }

  NHealthInterface* health = NHealthInterface::Instance;
  const NHandle self = GetHandle();
  // Below 0 means that no new contact began, so a contact that merely lasts causes no bounce or
  // recoil. An overlap of 0 does count as one.
  float deepest = -1.0f;
  bool lastApplied = false;
  bool lastCanBounce = false;
  for (unsigned i = 0; i < found.count; ++i) {
    const NCollisionResult& result = found[i];
    NCollisionInterface* shape = Cast<NCollisionInterface>(static_cast<NRTTIBase*>(result.Hit));
    if (!shape) continue;
    const bool counts =
        !(shape->GetCollisionFilterType() & kCollisionFilterTiles) || IsStrikableTile(result.Piece.Surface);
    // Recorded before the filters below, or a lasting contact would look finished and be struck
    // again in the next step. Duplicates do no harm, as the list is only searched.
    CurrentHits.push(result.Hit);
    if (!counts || AlreadyHit.exists(result.Hit)) continue;
    // Marked before the health lookup, so a solid tile without health also counts as struck and
    // sets deepest, which can make the wielder recoil from a wall.
    AlreadyHit.insert(result.Hit);
    if (result.OverlapFraction > deepest) deepest = result.OverlapFraction;

    bool forwarded = false;
    NComponent* targetHealth = health ? health->ResolveHealth(shape, &forwarded) : nullptr;
    if (!targetHealth) continue;
    NEntity* targetEntity = targetHealth->Owner;

    DamageInstance damage;
    damage.Instigator = ResolveInstigator(self);
    damage.Causer = self;
    damage.Target = NRTTIBase::GetHandle(targetEntity);
    damage.Damage = Damage;
    damage.DamageType = CombatNameSet().unknownDamage;
    damage.Knockback = Knockback;
    damage.Falloff = Falloff;
    // The weapon's facing comes first, then the side the target is on, where an equal x counts as
    // left. With neither, the direction keeps its initial value.
    if (facing) {
      damage.Direction = facing->GetFacingVector();
    } else if (NSpatialComponent* targetSpatial = Resolve<NSpatialComponent>(targetEntity)) {
      damage.Direction = NVec3(targetSpatial->Game_Curr.Position.x > position.x ? 1.0f : -1.0f, 0.0f, 0.0f);
    }
    damage.Forwarded = forwarded;
    // Taken before the damage, because targetHealth may be a dangling pointer afterwards; the
    // handle is resolved again below.
    const NHandle healthHandle = targetHealth->GetHandle();
    // Handed over through the shape, so the health subsystem reaches the
    // same health by the same weak points and sets Target and Forwarded as
    // above.
    health->Damage(shape, damage);
    // What the damage set off may have taken the weapon, or the target,
    // down with it.
    if (!static_cast<NRTTIBase*>(self)) return;
    // Overwritten by each target in turn; shapes without health leave the values alone, and with
    // no damage dealt both stay false.
    lastApplied = damage.Applied;
    lastCanBounce = damage.CanBounce;
    targetHealth = Cast<NComponent>(static_cast<NRTTIBase*>(healthHandle));
    if (!targetHealth) continue;
    targetEntity = targetHealth->Owner;

    // The wielder's enemy shown by the HUD: a titled target that can still
    // be hurt.
    if (NHandlerComponent* handler = Owner->GetComponent<NHandlerComponent>()) {
      // The target is noted on the fighter at the end of the handler chain, not on the weapon.
      CombatComponent* fighter =
          Resolve<CombatComponent>(static_cast<NRTTIBase*>(handler->GetOutermostHandler()));
      if (fighter && health->CanBeDamagedBy(targetHealth, damage) && targetEntity &&
          targetEntity->GetComponent<TitleComponent>())
        fighter->TargetEnemy = targetEntity->GetHandle();
    }
  }

  // Bounce, stop or recoil, by the last damage dealt.
  NEntity* wielder = attachment ? attachment->GetParent() : nullptr;
  NComponent* wielderHealth = wielder && health ? health->ResolveHealth(wielder, nullptr) : nullptr;
  if (deepest >= 0.0f && wielder && facing && wielderHealth) {
    CombatComponent* wielderCombat = wielder->GetComponent<CombatComponent>();
    // A vertical attack is kept out of the recoil branch even when nothing can bounce. A down
    // thrust that can bounce sets the vertical speed to minus CANON_JUMP_UP, the other two set it
    // to 0, and the horizontal speed stays.
    if (wielderCombat && wielderCombat->IsVerticalAttack()) {
      NSpatialComponent* wielderSpatial = wielder->GetComponent<NSpatialComponent>();
      NPhysicsComponent* physics = wielder->GetComponent<NPhysicsComponent>();
      if (lastCanBounce && wielderSpatial && physics)
        wielderSpatial->Game_Curr.Velocity.y = wielderCombat->IsDownThrust() ? -physics->CANON_JUMP_UP : 0.0f;
    } else if (!lastApplied) {
      DamageInstance recoil;
      recoil.Target = NRTTIBase::GetHandle(wielderHealth->Owner);
      // Grows with the overlap: a fraction of 0 gives 32, 0.5 gives 64 and 1 gives 96.
      recoil.Knockback = 64.0f * deepest + 32.0f;
      recoil.Falloff = 10.0f;
      recoil.Direction = -facing->GetFacingVector();
      health->ApplyKnockback(wielderHealth, recoil);
    }
  }

  // The breakable blocks under the weapon.
  const NAABB box =
      primitive->GetStandardTraversalAABB(position, position, AABBFlagGrowBySkin | AABBFlagAddOffset);
  // DestroyBlocks is given a centre and half sizes: a box from (10, 20) to (26, 28) becomes (18,
  // 24) and (8, 4). This runs whether or not anything was struck.
  const NVec3 centre = (box.Min + box.Max) * 0.5f;
  const NVec3 half = box.Max - centre;
  ActorWorldInterface::DestroyBlocks(NVec2(centre.x, centre.y), NVec2(half.x, half.y), false);

  ForgetFinishedContacts();
}

void CombatComponent::ForgetFinishedContacts() {
  Released.clear();
  // Collected first and removed in a second pass, since removing from AlreadyHit while walking it
  // would disturb the loop.
  for (NHandle handle : AlreadyHit)
    if (CurrentHits.find(handle) < 0) Released.push(handle);
  for (NHandle handle : Released) AlreadyHit.remove(handle);
}

// Climbs from the weapon toward whoever wields it, one link at a time. A handler takes precedence
// over an attachment, and the walk ends at the object that leads no further.
NHandle CombatComponent::ResolveInstigator(NHandle const& handle) {
  // Room for the starting handle and one for each permitted hop.
  NHandle visited[kMaxInstigatorHops + 1];
  int count = 0;
  NHandle current = handle;
  visited[count++] = current;
  while (true) {
    NRTTIBase* object = current;
    // Starting from current means that an object with neither a handler nor a parent leads to
    // itself, which ends the walk just below.
    NHandle next = current;
    if (NHandlerComponent* handler = Resolve<NHandlerComponent>(object)) {
      next = handler->GetHandler();
    } else if (NAttachmentComponent* attachment = Resolve<NAttachmentComponent>(object)) {
      if (NEntity* parent = attachment->GetParent()) next = parent->GetHandle();
    }
    if (static_cast<NRTTIBase*>(next) == object) return next;
    // Compares the resolved objects with all those visited, so a loop of any length is noticed,
    // not only a step straight back.
    bool repeated = false;
    for (int i = 0; i < count; ++i)
      if (static_cast<NRTTIBase*>(visited[i]) == static_cast<NRTTIBase*>(next)) repeated = true;
    // count exceeds the limit exactly when visited is full, so returning here also keeps the write
    // below inside the array.
    if (repeated || count > kMaxInstigatorHops) {
      NLog(
          "CombatComponent: the handlers and attachments behind an instigator loop or run on past %d links; "
          "the last one reached stands as the instigator",
          kMaxInstigatorHops);
      return current;
    }
    visited[count++] = next;
    current = next;
  }
}

/*
 * Turns the attachment points of animation definitions into live ones: it keeps the owner
 * component's list of active points in step with the frame being shown and builds or destroys the
 * entities those points name. Templates must be read first, because each frame's instance copies
 * its template's values at that moment. On a frame change the frame's points are matched by name
 * against the owner's active list: known points move, new ones go through the spawning code, and
 * missing ones are dropped. Spawning and destroying can run code that changes the same list, so
 * entities are held by handle and looked up again before use.
 */
#include "engine/present2d/NAttachmentPoint.h"

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NLeading.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NBodyInterface.h"
#include "engine/entity/NDefinedComponent.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NHandlerComponent.h"
#include "engine/entity/NSpawnInterface.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NLogicCore.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"

namespace {

struct AttachmentPointKeys {
  NHashedString attachTemp{"AttachTemp"}, name{"Name"}, autoSpawn{"AutoSpawn"}, autoSpawnName{"AutoSpawnName"};
  NHashedString hardAttach{"HardAttach"}, queryCallback{"QueryCallback"};
  NHashedString templateName{"Template"}, location{"Location"}, vector{"Vector"}, inherit{"Inherit"}, play{"Play"};
  NHashedString entityClass{"NEntity"};
};
// Built on the first call rather than at program start, so it does not depend on the order in
// which other files' statics are initialized.
const AttachmentPointKeys& AttachmentPointKeySet() {
  static const AttachmentPointKeys keys;
  return keys;
}

// A missing key counts as false.
bool BoolOf(const NDefFileNode& node, NHashedString key) {
  const NString* value = node.Keys(key);
  return value && value->GetBool();
}

// The null name (an unknown template's) names nothing, as the empty one.
bool NamesNothing(NHashedString name) { return name == gNullStr || name == gEmptyStr; }

// Gives null for a handle that no longer leads to an entity, so callers also use it to ask whether
// an entity they hold is still there.
NEntity* EntityOf(NHandle handle) { return Cast<NEntity>(static_cast<NRTTIBase*>(handle)); }

// The data component a spawn's cost is taken from: the owner's, else its
// handler's.
NDataComponent* PayingData(NEntity* owner) {
  // An owner with a data component is final: its handler is not asked even when that component
  // lacks the variable.
  if (NDataComponent* data = Resolve<NDataComponent>(owner)) return data;
  NHandlerComponent* handler = Resolve<NHandlerComponent>(owner);
  return handler ? Resolve<NDataComponent>(EntityOf(handler->GetHandler())) : nullptr;
}

}  // namespace

// ---- Reading ----

void NAttachmentPointInstance::ReadTemplates(NDefFileNode const& animNode, TemplateMap& out) {
  const AttachmentPointKeys& k = AttachmentPointKeySet();
  for (NDefFileNodeIterator it = animNode.IterBegin(k.attachTemp); it(); it.Advance()) {
    const NDefFileNode& node = it.Get();
    NAttachmentPointTemplate t;
    t.Name = node.GetKeyValue(k.name).GetHashed();
    t.AutoSpawn = node.GetKeyValue(k.autoSpawn).GetHashed();
    t.AutoSpawnName = node.GetKeyValue(k.autoSpawnName).GetHashed();
    t.HardAttach = BoolOf(node, k.hardAttach);
    t.QueryCallback = BoolOf(node, k.queryCallback);
    out.insert(t, t.Name);
  }
}

// Copies the template by value, so the map can be dropped once the definition is applied. The
// spawned handle stays null here; it is filled only in the owner's active list.
NAttachmentPointInstance NAttachmentPointInstance::FromDefinition(NDefFileNode const& node,
                                                                  TemplateMap const& templates) {
  const AttachmentPointKeys& k = AttachmentPointKeySet();
  const NAttachmentPointTemplate* t = templates(node.GetKeyValue(k.templateName).GetHashed());
  // Lives as long as the function, because t may point to it until the last field is copied.
  const NAttachmentPointTemplate empty;
  if (!t) t = &empty;
  NAttachmentPointInstance point;
  point.name = t->Name;
  point.spawnName = t->AutoSpawn;
  point.spawnAlias = t->AutoSpawnName;
  point.hardAttach = t->HardAttach;
  point.queryCallback = t->QueryCallback;
  // A missing node reads as the not-found node, whose keys are all missing.
  point.location = NDefinedComponent::GetVector(node.GetChildByName(k.location).GetChildByName(k.vector));
  point.inherit = BoolOf(node, k.inherit);
  point.play = node.GetKeyValue(k.play).GetHashed();
  return point;
}

// ---- Keeping the active points in line with the frame shown ----

bool NAnimSequence::IsAttachmentInSet(NHashedString const& name, NUtilVector<NAttachmentPointInstance> const& list,
                                      int& index) {
  // The first match wins. On a miss the index is -1, so callers must test the result before
  // casting it to unsigned.
  for (unsigned i = 0; i < list.count; ++i) {
    if (list[i].name == name) {
      index = int(i);
      return true;
    }
  }
  index = -1;
  return false;
}

// Works in two passes: first the frame's points are moved or added, then leftovers are pruned.
// With A and B active and a frame holding A and C, A moves, C spawns and B goes. A point present
// on consecutive frames spawns once; if it is absent from one update and returns, it spawns again.
// For a point that stays, only the x and y location are refreshed.
void NAnimSequence::UpdateAttachmentsForFrame(NUtilVector<NAttachmentPointInstance> const& points) {
  if (!owner) return;
  NBodyInterface* body = NBodyInterface::Instance;

  for (unsigned p = 0; p < points.count; ++p) {
    const NAttachmentPointInstance& point = points[p];
    int index = -1;
    if (IsAttachmentInSet(point.name, owner->activeAttachments, index)) {
      NAttachmentPointInstance& active = owner->activeAttachments[unsigned(index)];
      // Measured against the stored location, which changes only on a real move, so small steps
      // add up until they count. A shift of 0.006 on both axes gives 0.000072 and is ignored; 0.01
      // on both gives 0.0002 and moves the point.
      const float dx = active.location.x - point.location.x;
      const float dy = active.location.y - point.location.y;
      // Jitter below a hundredth of a unit leaves the point where it is.
      if (dx * dx + dy * dy > 0.0001f) {
        active.location.x = point.location.x;
        active.location.y = point.location.y;
        // Null for plain points and free spawns, whose handle is never filled; for them only the
        // listed location moves.
        NEntity* child = EntityOf(active.spawned);
        if (child && body && body->HasBasingComponent(child))
          body->SetHardAttachOffsetXY(child, NVec2(point.location.x, point.location.y));
      }
      continue;
    }

    NAttachmentPointInstance added = point;
    added.spawned = NHandle();
    // Listed before anything is spawned, so an update reached while the entity is being built
    // finds the name and does not spawn it a second time.
    owner->activeAttachments.push(added);
    const unsigned slot = owner->activeAttachments.count - 1;
    // A null result leaves the point listed, so a spawn that failed or could not be paid for is
    // not tried again until the point has left the list.
    NEntity* spawned = SpawnForPoint(point);
    // Free spawns live on their own; only a hard-attached one goes with the
    // point. The list may have changed while the entity was built.
    if (spawned && point.hardAttach && slot < owner->activeAttachments.count &&
        owner->activeAttachments[slot].name == point.name)
      owner->activeAttachments[slot].spawned = spawned->GetHandle();
  }

  // Points the frame does not have go, in order; their entities only once
  // the list is settled, since destroying one may reach back here.
  NUtilVector<NAttachmentPointInstance> kept;
  NUtilVector<NHandle> gone;
  for (const NAttachmentPointInstance& active : owner->activeAttachments) {
    int index = -1;
    if (IsAttachmentInSet(active.name, points, index))
      kept.push(active);
    else if (!active.spawned.IsNull())
      gone.push(active.spawned);
  }
  owner->activeAttachments = kept;
  // Handles rather than pointers, since destroying one entity may take a later one with it.
  for (NHandle handle : gone)
    if (NEntity* entity = EntityOf(handle)) NEntityFactory::DestroyEntity(entity);
}

void NAnimSequence::RemoveAllAttachments() {
  if (!owner) return;
  NBodyInterface* body = NBodyInterface::Instance;
  NUtilVector<NHandle> gone;
  for (const NAttachmentPointInstance& active : owner->activeAttachments)
    if (!active.spawned.IsNull()) gone.push(active.spawned);
  // Emptied before the first entity is destroyed, so code reached from there does not find points
  // whose entities are on their way out.
  owner->activeAttachments.clear();
  for (NHandle handle : gone) {
    NEntity* entity = EntityOf(handle);
    if (!entity) continue;
    if (body && body->HasBasingComponent(entity)) body->UnbaseAll(entity);
    NEntityFactory::DestroyEntity(entity);
  }
}

// ---- Spawning ----

NEntity* NAnimSequence::SpawnForPoint(NAttachmentPointInstance const& point) {
  // Runs in a fixed order: choose the name, take the cost, build, place, sweep, aim, then
  // initialize, attach and animate. Each stage reads what the previous ones wrote.
  NEntity* ownerEntity = owner->Owner;
  if (!ownerEntity) return nullptr;
  NString spawnName = NamesNothing(point.spawnName) ? NString() : NString(point.spawnName.getString());

  if (point.queryCallback) {
    // A bound delegate's answer replaces the template's name entirely; an empty answer spawns
    // nothing.
    if (!owner->AttachmentEntityDelegate.empty()) spawnName = owner->AttachmentEntityDelegate(ownerEntity, Name);
    if (!owner->AttachmentResourceDelegate.empty()) {
      // These starting values mean no charge, so a delegate that sets neither leaves the spawn
      // free.
      NHashedString dataName = gNullStr;
      int cost = 0;
      owner->AttachmentResourceDelegate(ownerEntity, Name, dataName, cost);
      if (dataName != gNullStr && cost > 0) {
        NDataComponent* data = PayingData(ownerEntity);
        GenericData value;
        // Without the variable the spawn is free.
        if (data && data->GetValue(dataName, value)) {
          // With a cost of 3, a value of 2 refuses the spawn and takes nothing, while a value of 5
          // pays and drops to 2. An exact 3 is enough.
          if (value.GetInt() < cost) return nullptr;
          data->DecValue(dataName, GenericData::MakeInt(cost));
          data->MaxValue(dataName, GenericData::MakeInt(0));
        }
      }
    }
  }
  if (spawnName.length == 0) return nullptr;

  const AttachmentPointKeys& k = AttachmentPointKeySet();
  const NHashedString spawnKey = spawnName.GetHashed();
  // The short name is mapped to its definition file, which in turn gives the class to build. An
  // unknown name goes on as the null name, and failure shows only as a null entity after the
  // build.
  const NHashedString* mapped = NDefMgr::GetInstance()->NameToFile(spawnKey);
  const NHashedString file = mapped ? *mapped : gNullStr;
  const NHashedString className = NEntityFactory::FindClassInDefinition(file, k.entityClass);
  NEntity* entity = Cast<NEntity>(NEntityFactory::BuildEntity(file, className, NHandle()));
  if (!entity) return nullptr;
  // Kept because the later steps run events and animation code that may destroy the entity, after
  // which the pointer could no longer be tested.
  const NHandle entityHandle = entity->GetHandle();

  // This link lets a spawn without a data component of its own charge the entity that spawned it,
  // through PayingData.
  if (NHandlerComponent* handler = Resolve<NHandlerComponent>(entity)) handler->SetHandler(ownerEntity->GetHandle());
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  if (!point.hardAttach && game) game->AddDynamicEntity(entity);

  // Facing, then the offset: a free spawn is placed mirrored with the owner;
  // a hard-attached one is mirrored by its attachment.
  NFacingComponent* ownerFacing = Resolve<NFacingComponent>(ownerEntity);
  if (NFacingComponent* facing = Resolve<NFacingComponent>(entity))
    if (ownerFacing) facing->Facing = ownerFacing->Facing;
  NVec3 offset = point.location;
  // For an owner at x 100 and a point at x 12, a free spawn lands at 112, or at 88 when the owner
  // faces opposite to the source art.
  if (ownerFacing && ownerFacing->FacingOppositeSource() && !point.hardAttach) offset.x = -offset.x;

  // Each placement step needs what it reads; a step whose component is
  // missing is skipped.
  NSpatialComponent* spatial = Resolve<NSpatialComponent>(entity);
  NSpatialComponent* ownerSpatial = Resolve<NSpatialComponent>(ownerEntity);
  // Only x and y are set; z keeps the value the entity was built with.
  if (spatial && ownerSpatial) {
    spatial->Game_Curr.Position.x = ownerSpatial->Game_Curr.Position.x + offset.x;
    spatial->Game_Curr.Position.y = ownerSpatial->Game_Curr.Position.y + offset.y;
  }

  // What stopped the placement sweep short of the point, if anything did.
  NHandle stopper;
  if (!point.hardAttach) {
    // Swept out of the owner's body to the point, so that a point behind a
    // wall leaves the spawn at the wall's face.
    NCollisionComponent* collision = Resolve<NCollisionComponent>(entity);
    NCollisionComponent* ownerCollision = Resolve<NCollisionComponent>(ownerEntity);
    NCollisionInterface* primitive = collision ? collision->GetActivePrimitive() : nullptr;
    NCollisionInterface* ownerPrimitive = ownerCollision ? ownerCollision->GetActivePrimitive() : nullptr;
    if (spatial && ownerSpatial && primitive && ownerPrimitive) {
      // Subtracting the spawn's own primitive offset gives the entity position at which its
      // primitive sits on the owner's.
      NVec3 start = ownerPrimitive->GetStandardPosition() - primitive->GetStandardOffset();
      if (ownerFacing) {
        const NVec3 f = ownerFacing->GetFacingScalar();
        const NAABB box = primitive->GetStandardBoundingAABB(AABBFlagGrowBySkin);
        // Starts half the spawn's box further back, against the facing. A box 10 wide and a facing
        // scalar of 1 in x move the start by -5.
        start.x -= 0.5f * (box.Max.x - box.Min.x) * f.x;
        start.z -= 0.5f * (box.Max.z - box.Min.z) * f.z;
      }
      // Takes the height of the target point, so the sweep has no vertical part.
      start.y = spatial->Game_Curr.Position.y;
      // Static, so it is shared by successive spawns and holds old records until cleared. What is
      // needed later is copied out as a position and a handle before the delegates and events
      // below run.
      static NUtilVector<NCollisionResult> results;
      results.noShrink = true;
      results.clear();
      const uint32_t flags = SweepFlagStopAtHit;
      // The spawn's own mask decides what can stop it, not the owner's.
      const uint32_t filter = collision->SweepMask;
      if (!NCollisionSpace::GetInstance()->Sweep(results, primitive, start, spatial->Game_Curr.Position,
                                                 flags, filter) &&
          results.count > 0) {
        spatial->Game_Curr.Position = results[0].Position;
        // The last record is where the sweep ended, not a hit.
        for (unsigned i = 0; i + 1 < results.count && stopper.IsNull(); ++i) {
          // The loop bound leaves out the last record: three records test indices 0 and 1, and a
          // single record tests none, so the position is corrected but no blocker is reported. The
          // first blocker found ends the loop.
          NCollisionInterface* other = Cast<NCollisionInterface>(static_cast<NRTTIBase*>(results[i].Hit));
          if (other && other->BlocksOtherResult(primitive, results[i])) stopper = other->GetHandle();
        }
      }
    }

    if (spatial && !owner->AttachmentVelocityDelegate.empty()) {
      // Aiming only adjusts a velocity supplied here, so without this delegate the target is never
      // asked for.
      spatial->Game_Curr.Velocity = owner->AttachmentVelocityDelegate(ownerEntity, Name);
      if (!owner->AttachmentTargetDelegate.empty()) {
        const NHashedString token = owner->AttachmentTargetDelegate(ownerEntity);
        NEntity* target = NLogicCore::ResolveEntityFromToken(token, ownerEntity->GetHandle(), NHandle());
        // Without a target that has a spatial component, the spawn keeps the velocity as thrown.
        if (NSpatialComponent* targetSpatial = Resolve<NSpatialComponent>(target)) {
          const float lead = owner->AttachmentLeadingDelegate.empty()
                                 ? 0.0f
                                 : owner->AttachmentLeadingDelegate(ownerEntity, target->GetHandle());
          // Scales the target's velocity before it is handed to the aiming. A target moving at 4
          // with a lead of 0.5 counts as moving at 2; with no leading delegate it counts as
          // standing still.
          const NVec3 tv = targetSpatial->Game_Curr.Velocity * lead;
          // Read after the sweep, so the aim starts from where the spawn really stands, even when
          // a wall held it back.
          const NVec2 from(spatial->Game_Curr.Position);
          const NVec2 velocity(spatial->Game_Curr.Velocity);
          const NVec2 to(targetSpatial->Game_Curr.Position);
          NBodyInterface* body = NBodyInterface::Instance;
          NVec2 aimed;
          // An entity with a physics component is aimed with its effective gravity taken into
          // account; others are aimed from the length of the supplied velocity alone.
          if (body && body->HasPhysicsComponent(entity)) {
            const float gravity = body->GetEffectiveGravity(entity).y;
            aimed = NLeading::LeadWithGravity(from, velocity, to, NVec2(tv), gravity,
                                              -body->GetFullJumpSpeed(entity));
          } else {
            aimed = NLeading::Lead(from, velocity, to, NVec2(tv), velocity.length());
          }
          spatial->Game_Curr.Velocity = NVec3(aimed.x, aimed.y, 0.0f);
        }
      }
    }
  }

  // Comes after position and velocity are written, so initialization sees the placed and aimed
  // spawn.
  if (spatial) spatial->Init();
  // A spawn that something kept from its point hears of it as a move of its
  // own would ("OnBlocked", other: the first blocker), before it is drawn.
  static const NHashedString onBlocked("OnBlocked");
  if (spatial && !stopper.IsNull()) spatial->RunEvent(onBlocked, spatial->GetHandle(), stopper);
  if (point.hardAttach)
    if (NBodyInterface* body = NBodyInterface::Instance) body->HardAttach(entity, ownerEntity);

  if (NAnimComponent* anim = Resolve<NAnimComponent>(entity)) {
    // The name is checked before anything is stopped, so an unknown sequence leaves the entity's
    // own animation running.
    if (!NamesNothing(point.play) && anim->HasSequence(point.play)) {
      anim->StopAll(false);
      anim->Play(point.play, false);
    }
  }
  if (NSpawnInterface* spawn = NSpawnInterface::Instance)
    if (EntityOf(entityHandle)) spawn->TryTrapping(ownerEntity, entity, spawnKey);
  // Anything above may have taken the new entity down again.
  return EntityOf(entityHandle);
}

// ---- Asking ----

NVec2 NAnimComponent::GetAttachmentPosition(NHashedString name) {
  // Covers only points of the frame on display. The result (0, 0) can also be a real position, so
  // callers cannot tell a missing point from one at the origin.
  NSpatialComponent* spatial = Resolve<NSpatialComponent>(this);
  if (!spatial) return NVec2(0.0f, 0.0f);
  int index = -1;
  if (!NAnimSequence::IsAttachmentInSet(name, activeAttachments, index)) return NVec2(0.0f, 0.0f);
  NVec3 location = activeAttachments[unsigned(index)].location;
  NFacingComponent* facing = Resolve<NFacingComponent>(this);
  // Mirrors a copy, leaving the stored location untouched. An entity at (50, 20) with a point at
  // (8, 4) gives (58, 24), or (42, 24) when facing the other way.
  if (facing && facing->FacingOppositeSource()) location.x = -location.x;
  return NVec2(spatial->Game_Curr.Position.x + location.x, spatial->Game_Curr.Position.y + location.y);
}

// Room compile and the entity factory's two game hooks: every entity of the
// compiled area stands in the frame of the current room.

#include <string>

#include "engine/core/NLogger.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NCheckpointComponent.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NSerialResource.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderer.h"
#include "game/actors/SwimComponent.h"
#include "game/frame/VorlikGame.h"
#include "game/player/Player.h"
#include "game/world/DynEntRecComponent.h"
#include "game/world/RoomCompile.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldSmallComponents.h"
#include "game/world/WorldEntity.h"

// Turns a change of room into a playable area. CompileRoom works out the area's settings, applies
// them to the renderer, the music and the player's swimming, queues the authored and recorded
// entities of its rooms, has the world meshes built and then builds the queue. GUIDRooms carries
// home rooms to the two hooks: GamePostBuildEntity moves a built entity into the current room's
// frame, and GamePreDestroyEntity moves it back. Home rooms must therefore be recorded before
// anything is built. An entity held back by one CreatePendingEntities call stays queued for the
// next.
RoomAreaSettings ComputeRoomArea(VorlikWorld const& world, POINT room) {
  static const NHashedString kBGMusic("BGMusic"), kName("Name"), kUnderwater("Underwater"), kToxic("Toxic");
  RoomAreaSettings out;
  // These defaults stand for a room that lies in no scroll region. Its area is then the room
  // alone, since right and bottom are exclusive.
  out.Color = world.ClearColor;
  out.Music = world.DefaultBGMusic;
  out.Underwater = world.DefaultUnderwater;
  out.Toxic = world.DefaultToxic;
  out.Area = RECT{room.x, room.y, room.x + 1, room.y + 1};
  // Regions are applied in list order on top of one another. Where two overlap, the later one's
  // area wins, and so do its colour and music if it has them, while Underwater and Toxic can only
  // be switched on.
  for (const ScrollRegion& region : world.ScrollRegions) {
    const RECT& r = region.Rect;
    if (room.x < r.left || room.x >= r.right || room.y < r.top || room.y >= r.bottom) continue;
    if (region.HasColor) out.Color = region.Color;
    const NDefFileNode& music = region.Metadata.GetChildByName(kBGMusic);
    if (!music.Null && music.Keys.exists(kName)) out.Music = music.GetKeyValue(kName);
    const NDefFileNode& water = region.Metadata.GetChildByName(kUnderwater);
    if (!water.Null) {
      out.Underwater = true;
      if (water.GetKeyValue(kToxic) ^ "true") out.Toxic = true;
    }
    out.Area = r;
  }
  const RECT& a = out.Area;
  // Pixels relative to the asked room, so left or top is negative when the area starts before it.
  // For room (3, 2) in a region of columns 2 to 4 and row 2 alone, left is (2 - 3) * 256 = -256,
  // right is -256 + 3 * 256 = 512, top is 0 and bottom is 208.
  const float left = float((a.left - room.x) * kRoomPixelsX);
  const float top = float((a.top - room.y) * kRoomPixelsY);
  out.CameraBounds[0] = top;
  out.CameraBounds[1] = top + float((a.bottom - a.top) * kRoomPixelsY);
  out.CameraBounds[2] = left;
  out.CameraBounds[3] = left + float((a.right - a.left) * kRoomPixelsX);
  return out;
}

namespace {

// Gives the factory's template a plain signature that BuildPendingEntity can point to.
NEntity* BuildThroughFactory(NHashedString definition, NHandle parent, unsigned int guid) {
  return NEntityFactory::BuildEntity<NEntity>(definition, parent, guid);
}

// Whether other code can look the entity up by name or tag, which is what
// lets it be built before a transition ends.
bool IsNamedOrTagged(NHashedString definition) {
  static const NHashedString kName("Name"), kTag("Tag");
  NDefMgr* defs = NDefMgr::GetInstance();
  // Without a definition manager nothing counts as named, so a deferred build leaves everything in
  // the queues.
  if (!defs) return false;
  const NDefFileNode& root = defs->GetDefMapRef(definition);
  if (root.Null) return false;
  return !root.GetChildByName(kName).Null || !root.GetChildByName(kTag).Null;
}

// Whether the GUID of an entity names a home room, else the current one.
POINT HomeRoomOf(VorlikGame& game, uint32_t guid, POINT current) {
  const POINT* home = game.GUIDRooms(guid);
  return home ? *home : current;
}

// Applies the offset that RoomOriginX and RoomOriginY give for the two rooms: sign is 1 after a
// build and -1 before destruction. The two moves cancel out only when both get the same pair of
// rooms.
void ShiftEntity(NSpatialComponent& spatial, POINT home, POINT current, float sign) {
  spatial.Game_Curr.Position.x += sign * RoomOriginX(home, current);
  spatial.Game_Curr.Position.y += sign * RoomOriginY(home, current);
  spatial.Init();
}

}  // namespace

// Both loops of CreatePendingEntities build through this pointer, so replacing it redirects
// authored and recorded entities alike.
NEntity* (*VorlikGame::BuildPendingEntity)(NHashedString, NHandle, unsigned int) = &BuildThroughFactory;

WorldComponent* VorlikGame::GetWorldComponent() {
  return StaticWorldEntity ? StaticWorldEntity->GetComponent<WorldComponent>() : nullptr;
}

DynEntRecComponent* VorlikGame::GetDynEntRecComponent() {
  return StaticWorldEntity ? StaticWorldEntity->GetComponent<DynEntRecComponent>() : nullptr;
}

// Entities of the WorldEntity class sort behind the rest: one of them against an ordinary entity
// gives 1 - 0 = 1. Two of the same sort compare equal, and so does a pair with a null in it.
int VorlikGame::GameCompareEntitiesForSaveOrder(NEntity* const* a, NEntity* const* b) {
  if (!a || !b || !*a || !*b) return 0;
  // By class: the dynamic world entity is saved with the others.
  const bool aLast = (*a)->IsA(WorldEntity::StaticGetClassName());
  const bool bLast = (*b)->IsA(WorldEntity::StaticGetClassName());
  return int(aLast) - int(bLast);
}

void VorlikGame::ConstructWorldMeshes(VorlikWorld const& world, RECT area, NUtilVector<int32_t> const& layers) {
  if (StaticWorldEntity) StaticWorldEntity->ConstructMeshAndCollision(world, area, layers);
  if (AnimatedWorldEntity) AnimatedWorldEntity->ConstructMeshAndCollision(world, area, layers);
}

// Answers true in every case. A player, renderer, world component or record component that is
// absent only skips its own step.
bool VorlikGame::CompileRoom(POINT room, bool deferSpawns) {
  WorldComponent* location = GetWorldComponent();
  NEntity* player = PlayerEntity;
  if (player)
    if (NBasingComponent* basing = player->GetComponent<NBasingComponent>()) basing->TryUnbase(false);

  const RoomAreaSettings settings = ComputeRoomArea(World, room);
  if (NRenderer* renderer = NRenderer::Instance) {
    if (NRenderPass_Clear* clear = renderer->GetRenderPass<NRenderPass_Clear>(NHashedString("Clear Pass (Game Scene)")))
      clear->color = settings.Color;
  }
  if (BGMusicComponent* music = player ? player->GetComponent<BGMusicComponent>() : nullptr)
    music->SetBGMusic(settings.Music);
  if (player && player->IsA(Player::StaticGetClassName()))
    if (SwimComponent* swim = Resolve<SwimComponent>(player))
      swim->SetSwimmingRegion(settings.Underwater, settings.Toxic);

  // Each old bound is saved before it is overwritten. The saved values are not converted, so they
  // stay relative to the room compiled before.
  for (int i = 0; i < 4; ++i) {
    World.PrevCameraBounds[i] = World.CameraBounds[i];
    World.CameraBounds[i] = settings.CameraBounds[i];
  }
  DebugStartHandles.clear();

  const RECT& area = settings.Area;
  DynEntRecComponent* records = GetDynEntRecComponent();
  // The area's right and bottom are exclusive, so columns 2 to 5 visit 2, 3 and 4. The area is a
  // plain rectangle and may cover positions where the map has no room; those are skipped.
  for (int32_t x = area.left; x < area.right; ++x) {
    for (int32_t y = area.top; y < area.bottom; ++y) {
      const VorlikRoom* found = World.FindRoom(x, y);
      if (!found) continue;
      for (const EntityInstance& instance : found->EntityInstances) {
        PendingEntityInstances.push(instance);
        // HomeRoomOf reads this entry after the build and again before destruction, so it has to
        // exist before the queue is worked through.
        GUIDRooms[instance.GUID] = POINT(x, y);
      }
      // Recorded entities need the campaign and map from the world component. Without it, or
      // without a record component, the authored ones are still queued.
      if (records && location)
        records->GatherDynamicEntitiesForSpawning(location->CurrentLoc.Campaign, location->CurrentLoc.Map,
                                                  POINT(x, y), GUIDRooms, PendingDynEntRecords);
    }
  }
  ConstructWorldMeshes(World, area, NUtilVector<int32_t>());
  // Set before the entities are built, so a tile lookup made during their build is judged against
  // the new region.
  World.ActiveRegion = area;
  CreatePendingEntities(deferSpawns);
  return true;
}

// Works through the authored instances first, then the records. With deferSpawns only what can be
// looked up by name or tag is built; the rest goes back into the queues in its old order and waits
// for a later call.
void VorlikGame::CreatePendingEntities(bool deferSpawns) {
  const NHandle parent = PlayerEntity ? PlayerEntity->GetHandle() : NHandle();
  NUtilVector<EntityInstance> keptInstances;
  NUtilVector<DynEntRecord> keptRecords;
  for (const EntityInstance& instance : PendingEntityInstances) {
    // Owned, so no campaign prefix from data can overrun a buffer.
    char guid[16];
    // Eight hex digits, padded with zeros, plus the terminator always fit: GUID 0x1a2b gives
    // "00001a2b" and so the definition "EntInst_00001a2b.ndd" behind the campaign prefix.
    std::snprintf(guid, sizeof guid, "%08x", instance.GUID);
    const std::string name = std::string(CampaignPrefix.text ? CampaignPrefix.text : "") + "EntInst_" + guid + ".ndd";
    const NHashedString definition(name.c_str());
    if (deferSpawns && !IsNamedOrTagged(definition)) {
      keptInstances.push(instance);
      continue;
    }
    // No GUID is handed over for an authored instance, whose definition name already holds it. A
    // failed build is dropped, not queued again.
    if (NEntity* entity = BuildPendingEntity(definition, parent, NEntityFactory::kNoGUID)) AddDynamicEntity(entity);
  }
  for (const DynEntRecord& record : PendingDynEntRecords) {
    if (deferSpawns && !IsNamedOrTagged(record.DefFile)) {
      keptRecords.push(record);
      continue;
    }
    // A recorded entity shares its definition file with others, so it is built under the GUID kept
    // in its record.
    if (NEntity* entity = BuildPendingEntity(record.DefFile, parent, record.GUID)) AddDynamicEntity(entity);
  }
  // The kept entries were copied out during the loops, so the queues can be emptied whole and
  // refilled with just those.
  PendingEntityInstances.clear();
  PendingDynEntRecords.clear();
  PendingEntityInstances.append(keptInstances);
  PendingDynEntRecords.append(keptRecords);
}

void VorlikGame::GamePostBuildEntity(NEntity* entity) {
  NBaseGame::GamePostBuildEntity(entity);
  GiveShadow(entity);
  // An entity that carries a WorldComponent is left where it is, and the current room is read from
  // such a component below.
  if (!entity || entity->GetComponent<WorldComponent>()) return;
  NSpatialComponent* spatial = entity->GetComponent<NSpatialComponent>();
  NGUIDComponent* guid = entity->GetComponent<NGUIDComponent>();
  WorldComponent* location = GetWorldComponent();
  if (!spatial || !guid || !location) return;
  const POINT current = location->CurrentLoc.Room;
  // An entity whose GUID has no recorded room counts as at home in the current one.
  ShiftEntity(*spatial, HomeRoomOf(*this, guid->GetGUID(), current), current, 1.0f);
}

// Unless deferred, also forgets the saved state of the checkpoints being cleared. Their GUIDs are
// gathered first, because the entities may be gone once the base class has run.
void VorlikGame::ClearDynamicEntities(bool deferred) {
  NUtilVector<uint32_t> checkpoints;
  if (!deferred)
    for (const NHandle& handle : dynamicEntities) {
      NEntity* entity = Cast<NEntity>(static_cast<NRTTIBase*>(handle));
      const uint32_t guid = NGUIDComponent::GetGUIDOf(entity);
      if (entity && entity->GetComponent<NCheckpointComponent>() && guid != NEntityFactory::kNoGUID)
        checkpoints.push(guid);
    }
  NBaseGame::ClearDynamicEntities(deferred);
  NSerialResource* saves = NSerialResource::GetInstance();
  // Done after the base class has cleared the entities, so that anything saved under these GUIDs
  // on the way out is removed too.
  for (uint32_t guid : checkpoints) saves->ClearSerialData(guid);
}

void VorlikGame::GamePreDestroyEntity(NEntity* entity, bool saveOnly) {
  NBaseGame::GamePreDestroyEntity(entity, saveOnly);
  if (!entity) return;
  NGUIDComponent* guid = entity->GetComponent<NGUIDComponent>();
  if (!guid) return;
  // A permanently deleted entity leaves no record and is not moved back.
  if (NDeleteComponent* deleted = entity->GetComponent<NDeleteComponent>())
    if (deleted->deleted && deleted->permanent) return;
  WorldComponent* location = GetWorldComponent();
  if (!location) return;
  const uint32_t id = guid->GetGUID();
  const POINT current = location->CurrentLoc.Room;
  // A dynamic entity is recorded under the room that is current now, not the one it was spawned
  // from.
  if (IsDynamicGUID(id)) {
    if (DynEntRecComponent* records = GetDynEntRecComponent()) {
      DynEntRecord record;
      record.DefFile = entity->DefinitionName;
      record.GUID = id;
      record.SaveOnly = saveOnly;
      records->AddDynEntRecordForRoom(location->CurrentLoc.Campaign, location->CurrentLoc.Map, current, record);
    }
    // Must come before the shift below. With the entry gone, HomeRoomOf answers the current room,
    // which matches the room the record was just filed under; the old entry would shift the entity
    // by the offset of its former home.
    GUIDRooms.remove(id);
  }
  // An authored entity still has its home room here, so this undoes the move made after its build
  // and leaves its position independent of which room was current.
  if (NSpatialComponent* spatial = entity->GetComponent<NSpatialComponent>())
    ShiftEntity(*spatial, HomeRoomOf(*this, id, current), current, -1.0f);
}

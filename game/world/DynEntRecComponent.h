#pragma once
// The dynamic entities left in every room of every map of every campaign,
// kept on the world entity so they come back when their room is compiled
// again and survive a save. Everything else about such an entity lives in
// its own save data under its GUID.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NPointRect.h"
#include "engine/entity/NSerialComponent.h"
#include "game/world/DynEntRecord.h"

class DynEntRecComponent : public NSerialComponent {
  NRTTI_DECLARE(DynEntRecComponent, NSerialComponent)

 public:
  using RoomRecords = NUtilVector<DynEntRecord>;
  using ColumnRecords = NUtilMap<RoomRecords, int>;
  using MapRecords = NUtilMap<ColumnRecords, int>;
  using CampaignRecords = NUtilMap<MapRecords, NHashedString>;

  DynEntRecComponent();
  ~DynEntRecComponent() override;

  // Appends the record to the room's list and returns the stored one. A GUID
  // already recorded anywhere keeps its old record (DefFile and SaveOnly
  // unchanged), so one entity is never rebuilt twice.
  DynEntRecord& AddDynEntRecordForRoom(NHashedString const& campaign, NHashedString const& map,
                                       POINT const& room, DynEntRecord const& record);
  // Hands the room's records to out, enters the room as each GUID's home in
  // homeRooms and empties the room's list.
  void GatherDynamicEntitiesForSpawning(NHashedString const& campaign, NHashedString const& map,
                                        POINT const& room, NUtilMap<POINT, unsigned int>& homeRooms,
                                        NUtilVector<DynEntRecord>& out);
  // Drops every record and every level.
  void ClearRecords();

  // The record tree under "Campaign"/"Map"/"Room"/"DynEnt"; a record whose
  // entity has no saved data in the live set, or whose GUID is already
  // recorded, is dropped.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Empties section, then writes every room that holds records. SaveOnly
  // records leave the component as they are written.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Whether any room of any map holds the GUID.
  bool IsRecorded(uint32_t guid) const;

  NUtilMap<CampaignRecords, NHashedString> Records;

 private:
  RoomRecords& ListFor(NHashedString const& campaign, NHashedString const& map, POINT const& room);
  // Every GUID some room holds, kept beside Records so the duplicate test is
  // one lookup however many rooms there are.
  NUtilMap<bool, unsigned int> RecordedGUIDs;
};

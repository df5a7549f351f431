/*
 * Keeps records of entities by campaign, map and room coordinates until their room is gathered for
 * spawning; SaveOnly records go as soon as a save has written them. Records holds the tree and
 * RecordedGUIDs the same GUIDs as a flat set. Adding, gathering, saving and clearing update both,
 * and code that edits Records directly must do so too, or the duplicate test gives wrong answers.
 * Loading feeds the saved nodes back through AddDynEntRecordForRoom, so loaded records obey the
 * same one-per-GUID rule.
 */
#include "game/world/DynEntRecComponent.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/NLogger.h"
#include "engine/entity/NSerialResource.h"

DynEntRecComponent::DynEntRecComponent() = default;
DynEntRecComponent::~DynEntRecComponent() = default;

DynEntRecComponent::RoomRecords& DynEntRecComponent::ListFor(NHashedString const& campaign,
                                                             NHashedString const& map, POINT const& room) {
  // Indexing creates absent levels, so merely asking for an unknown room leaves an empty list in
  // the tree; CollateSerialData skips such lists.
  return Records[campaign][map][room.x][room.y];
}

bool DynEntRecComponent::IsRecorded(uint32_t guid) const { return RecordedGUIDs.exists(guid); }

void DynEntRecComponent::ClearRecords() {
  Records.clear();
  RecordedGUIDs.clear();
}

DynEntRecord& DynEntRecComponent::AddDynEntRecordForRoom(NHashedString const& campaign, NHashedString const& map,
                                                         POINT const& room, DynEntRecord const& record) {
  // One lookup settles the usual case, and the full walk runs only for a duplicate. The record
  // returned may then belong to another room than the one asked for.
  if (IsRecorded(record.GUID)) {
    // That record stands, wherever it is, or the entity would be rebuilt
    // twice.
    for (auto& c : Records)
      for (auto& m : c.value)
        for (auto& x : m.value)
          for (auto& y : x.value)
            for (DynEntRecord& held : y.value)
              if (held.GUID == record.GUID) return held;
  }
  RoomRecords& list = ListFor(campaign, map, room);
  list.push(record);
  RecordedGUIDs.insert(true, record.GUID);
  // The reference points into the list, which gathering clears and a save may erase from, so it
  // should be used at once rather than kept.
  return list[list.size() - 1];
}

void DynEntRecComponent::GatherDynamicEntitiesForSpawning(NHashedString const& campaign, NHashedString const& map,
                                                          POINT const& room,
                                                          NUtilMap<POINT, unsigned int>& homeRooms,
                                                          NUtilVector<DynEntRecord>& out) {
  RoomRecords& list = ListFor(campaign, map, room);
  for (const DynEntRecord& record : list) {
    out.push(record);
    homeRooms[record.GUID] = room;
    // Frees the GUID, so the entity can be recorded again, in this room or another, when it is
    // next left behind.
    RecordedGUIDs.remove(record.GUID);
  }
  list.clear();
}

NHashedString DynEntRecComponent::GetSerialDataTag() {
  static const NHashedString tag("DynEntRec");
  return tag;
}

void DynEntRecComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  static const NHashedString kCampaign("Campaign"), kMap("Map"), kRoom("Room"), kDynEnt("DynEnt"),
      kName("Name"), kX("X"), kY("Y"), kDefFile("DefFile"), kGUID("GUID");
  section.Keys.clear();
  section.Children.clear();
  for (auto& c : Records) {
    NDefFileNode campaignNode;
    campaignNode.Name = kCampaign;
    campaignNode.SetKeyValue(kName, c.key);
    for (auto& m : c.value) {
      NDefFileNode mapNode;
      mapNode.Name = kMap;
      mapNode.SetKeyValue(kName, m.key);
      for (auto& x : m.value) {
        for (auto& y : x.value) {
          RoomRecords& list = y.value;
          if (list.empty()) continue;
          NDefFileNode roomNode;
          roomNode.Name = kRoom;
          roomNode.SetKeyValue(kX, x.key);
          roomNode.SetKeyValue(kY, y.key);
          // The index moves on only when the record stays, since erase shifts the next one into
          // its place: with a SaveOnly record A before B, both are read at index 0 in turn. Saving
          // thus changes the component, and a second save lacks A unless it was recorded again.
          for (unsigned i = 0; i < list.size();) {
            NDefFileNode entry;
            entry.Name = kDynEnt;
            entry.SetKeyValue(kDefFile, list[i].DefFile);
            char guid[16];
            std::snprintf(guid, sizeof guid, "%08x", list[i].GUID);
            entry.SetKeyValue(kGUID, guid);
            roomNode.AddChild(std::move(entry));
            if (list[i].SaveOnly) {
              // The entity is alive: this save holds it, memory does not.
              RecordedGUIDs.remove(list[i].GUID);
              list.erase(i);
            } else {
              ++i;
            }
          }
          mapNode.AddChild(std::move(roomNode));
        }
      }
      if (!mapNode.Children.empty()) campaignNode.AddChild(std::move(mapNode));
    }
    if (!campaignNode.Children.empty()) section.AddChild(std::move(campaignNode));
  }
}

namespace {

// Eight hexadecimal digits, as written; anything else reads as 0.
uint32_t ReadGUID(NString const& text) {
  const char* s = text.text;
  if (!s || !*s) return 0;
  char* end = nullptr;
  // Shorter text parses too, "1a" giving 26, but a stray character stops end before the terminator
  // and gives 0. The range test matters where unsigned long is wider than 32 bits.
  const unsigned long value = std::strtoul(s, &end, 16);
  return (end && *end == '\0' && value <= 0xFFFFFFFFul) ? static_cast<uint32_t>(value) : 0;
}

}  // namespace

void DynEntRecComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                             bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString kCampaign("Campaign"), kMap("Map"), kRoom("Room"), kDynEnt("DynEnt"),
      kName("Name"), kX("X"), kY("Y"), kDefFile("DefFile"), kGUID("GUID");
  // The entities' saved data must be in the live set before this runs, as each record is checked
  // against it; without a live set all are dropped. Records already held stay and win over loaded
  // ones with the same GUID.
  NSerialResource* live = NSerialResource::GetInstance();
  for (auto c = node.IterBegin(kCampaign); c(); c.Advance()) {
    const NHashedString campaign = c.Get().GetKeyValue(kName).GetHashed();
    for (auto m = c.Get().IterBegin(kMap); m(); m.Advance()) {
      const NHashedString map = m.Get().GetKeyValue(kName).GetHashed();
      for (auto r = m.Get().IterBegin(kRoom); r(); r.Advance()) {
        const POINT room(r.Get().GetKeyValue(kX).GetInt(), r.Get().GetKeyValue(kY).GetInt());
        for (auto e = r.Get().IterBegin(kDynEnt); e(); e.Advance()) {
          DynEntRecord record;
          record.DefFile = e.Get().GetKeyValue(kDefFile).GetHashed();
          record.GUID = ReadGUID(e.Get().GetKeyValue(kGUID));
          // Without its saved state the entity cannot come back as it was.
          if (!live || !live->HasSerialData(record.GUID)) continue;
          if (IsRecorded(record.GUID)) {
            NLog("DynEntRecComponent: GUID %08x is recorded twice in the save data; the later record is dropped",
                 record.GUID);
            continue;
          }
          AddDynEntRecordForRoom(campaign, map, room, record);
        }
      }
    }
  }
}

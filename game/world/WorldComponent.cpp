/*
 * Takes the game from the place it is in to the pending one, and remembers destroyed cells so that
 * a map can be loaded again with them gone. Callers fill NextLoc and call CommitPending, which
 * compares it with CurrentLoc and asks WorldCommitSteps for the loading the difference needs.
 * Destruction records are kept per map and replayed after a map load. Saving writes NextLoc and
 * the records; reading them back stores data without loading anything, so PostLoad has to follow
 * to commit it and place the player.
 */
#include "game/world/WorldComponent.h"

#include <cstdio>

#include "engine/core/NLogger.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "game/frame/VorlikGame.h"
#include "game/player/PlayerBase.h"

// ---------------------------------------------------------------------------
// The game's side of a commit

WorldCommitSteps* WorldCommitSteps::Instance = nullptr;

// The fallback is constructed on the first call even when a registered instance answers. Instance
// is a borrowed pointer, so whoever sets it keeps the object alive until it is replaced or reset
// to null.
WorldCommitSteps& WorldCommitSteps::Get() {
  static WorldCommitSteps game;
  return Instance ? *Instance : game;
}

// Like the steps below, does nothing without a game; a commit then still updates CurrentLoc and
// returns true.
void WorldCommitSteps::ClearDynamicEntities() {
  if (VorlikGame* game = VorlikGame::GetInstance()) game->ClearDynamicEntities(false);
}

void WorldCommitSteps::SelectCampaign(NString const& campaign) {
  if (VorlikGame* game = VorlikGame::GetInstance()) game->SelectCampaign(campaign);
}

void WorldCommitSteps::LoadMap(NString const& map) {
  if (VorlikGame* game = VorlikGame::GetInstance()) game->LoadMap(map);
}

void WorldCommitSteps::ApplyDestructionRecord(int roomX, int roomY, int cellX, int cellY) {
  if (VorlikGame* game = VorlikGame::GetInstance()) game->World.ApplyDestructionRecord(roomX, roomY, cellX, cellY);
}

void WorldCommitSteps::CompileRoom(POINT room, bool deferSpawns) {
  if (VorlikGame* game = VorlikGame::GetInstance()) game->CompileRoom(room, deferSpawns);
}

namespace {

// Null when there is no game, when the player handle resolves to nothing, or when the object is of
// another class. The IsA test is what makes the downcast valid.
PlayerBase* GamePlayerBase() {
  VorlikGame* game = VorlikGame::GetInstance();
  NRTTIBase* object = game ? static_cast<NRTTIBase*>(game->GetPlayerHandle()) : nullptr;
  return object && object->IsA(PlayerBase::StaticGetClassName()) ? static_cast<PlayerBase*>(object) : nullptr;
}

}  // namespace

bool WorldCommitSteps::HasPlayerBase() { return GamePlayerBase() != nullptr; }

// The checkpoint goes in as the sole entry of the start list, so the player has no other start to
// choose from.
void WorldCommitSteps::PlacePlayerAt(NHandle checkpoint) {
  PlayerBase* player = GamePlayerBase();
  if (!player) return;
  NUtilVector<NHandle> starts;
  starts.push(checkpoint);
  player->OnRoomLoad(starts, NHashedString());
}

// ---------------------------------------------------------------------------
// The component

WorldComponent::WorldComponent() = default;
WorldComponent::~WorldComponent() = default;

// Resets data and unloads nothing. Both locations are equal afterwards, so a commit without a
// forced reload does nothing until NextLoc is filled again.
void WorldComponent::Clear() {
  CurrentLoc = WorldLocation();
  NextLoc = WorldLocation();
  DestructionRecords.clear();
}

// Going from room (2,1) to (3,1) of one map clears the dynamic entities and compiles the room,
// without a map load. A forced reload of the same place does the same.
bool WorldComponent::CommitPending(NString const& /*reason*/, LoadFlags flags) {
  WorldCommitSteps& steps = WorldCommitSteps::Get();
  const bool newCampaign = NextLoc.Campaign != CurrentLoc.Campaign;
  // A new campaign forces a map load even when the map name is unchanged.
  const bool newMap = newCampaign || NextLoc.Map != CurrentLoc.Map;
  if (!newMap && !flags.ForceReload() && NextLoc.Room == CurrentLoc.Room) {
    CurrentLoc = NextLoc;
    return false;
  }
  // Cleared while CurrentLoc still names the place being left: the
  // pre-destroy hook records the dynamic entities there.
  steps.ClearDynamicEntities();
  // Set before the remaining steps because the replay looks up its records by CurrentLoc.Map; the
  // old value would break the left map's cells in the new one.
  CurrentLoc = NextLoc;
  if (newCampaign) steps.SelectCampaign(NString(CurrentLoc.Campaign));
  if (newMap) {
    steps.LoadMap(NString(CurrentLoc.Map));
    // Comes after the load, which brings in the intact cells, and before the compile, so the room
    // is built with its destroyed cells already gone.
    ApplyDestructionRecordsForCurrentMap();
  }
  steps.CompileRoom(CurrentLoc.Room, flags.DeferSpawns());
  return true;
}

void WorldComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  CommitPending(NString("PostLoad"), LoadFlags(0));
  WorldCommitSteps& steps = WorldCommitSteps::Get();
  // Without a player base the pending checkpoint stays in NextLoc.
  if (!steps.HasPlayerBase()) return;
  if (static_cast<NRTTIBase*>(CurrentLoc.Checkpoint)) steps.PlacePlayerAt(CurrentLoc.Checkpoint);
  // Cleared even if the handle resolved to nothing. CurrentLoc keeps its copy until the next
  // commit overwrites it with NextLoc.
  NextLoc.Checkpoint = NHandle();
}

void WorldComponent::RecordDestructionForCurrentMap(int roomX, int roomY, int cellX, int cellY) {
  DestructionRecords[CurrentLoc.Map][roomX][roomY][cellX][cellY] = true;
}

void WorldComponent::ApplyDestructionRecordsForCurrentMap() {
  WorldCommitSteps& steps = WorldCommitSteps::Get();
  // The lookup adds an empty entry for a map without records; saving writes nothing for it, since
  // a node is made per destroyed cell.
  for (auto& wx : DestructionRecords[CurrentLoc.Map])
    for (auto& wy : wx.value)
      for (auto& rx : wy.value)
        for (auto& ry : rx.value) steps.ApplyDestructionRecord(wx.key, wy.key, rx.key, ry.key);
}

NHashedString WorldComponent::GetSerialDataTag() {
  static const NHashedString tag("World");
  return tag;
}

namespace {

// The keys are built on first use, not during static initialisation, and saving and loading share
// them so that the spelling cannot differ.
const NHashedString& KeyCampaign() { static const NHashedString k("NextLoc.Campaign"); return k; }
const NHashedString& KeyMap() { static const NHashedString k("NextLoc.Map"); return k; }
const NHashedString& KeyRoomX() { static const NHashedString k("NextLoc.Room.x"); return k; }
const NHashedString& KeyRoomY() { static const NHashedString k("NextLoc.Room.y"); return k; }
const NHashedString& KeyCheckpoint() { static const NHashedString k("NextLoc.Checkpoint"); return k; }
const NHashedString& KeyDestRec() { static const NHashedString k("DestRec"); return k; }

// The longest result, such as "wx_-2147483648", takes 15 bytes with its terminator and fits the
// buffer.
NHashedString Level(const char* format, int value) {
  char text[24];
  std::snprintf(text, sizeof text, format, value);
  return NHashedString(text);
}

// The number after a level name's three-character prefix; false for a name
// too short to hold the prefix.
bool LevelNumber(NHashedString name, int& out) {
  const NString text(name);
  if (text.length < 3) return false;
  // Drops the first three characters: "wx_12" gives 12. The prefix itself is not compared; the
  // depth in the tree decides which coordinate the number is.
  out = text.Right(-3).GetInt();
  return true;
}

}  // namespace

void WorldComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  // NextLoc is what gets saved, because loading fills NextLoc and PostLoad commits from there.
  DoEZSave(section, KeyCampaign(), NString(NextLoc.Campaign));
  DoEZSave(section, KeyMap(), NString(NextLoc.Map));
  DoEZSave(section, KeyRoomX(), int(NextLoc.Room.x));
  DoEZSave(section, KeyRoomY(), int(NextLoc.Room.y));
  DoEZSave(section, KeyCheckpoint(), NextLoc.Checkpoint);
  static const NHashedString kDest("Dest");
  // Cell (5,7) of room (2,0) becomes the path DestRec, map name, wx_2, wy_0, rx_5, ry_7, with Dest
  // set on the last node.
  for (auto& map : DestructionRecords)
    for (auto& wx : map.value)
      for (auto& wy : wx.value)
        for (auto& rx : wy.value)
          for (auto& ry : rx.value)
            section.GetChildForOutput(KeyDestRec())
                .GetChildForOutput(map.key)
                .GetChildForOutput(Level("wx_%d", wx.key))
                .GetChildForOutput(Level("wy_%d", wy.key))
                .GetChildForOutput(Level("rx_%d", rx.key))
                .GetChildForOutput(Level("ry_%d", ry.key))
                .SetKeyValue(kDest, "true");
}

void WorldComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                         bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  DoEZLoad(node, KeyCampaign(), NextLoc.Campaign);
  DoEZLoad(node, KeyMap(), NextLoc.Map);
  int value = 0;
  // Assigned when the key was read, so a missing key leaves the coordinate as it was and does not
  // pick up the other one's value.
  if (DoEZLoad(node, KeyRoomX(), value)) NextLoc.Room.x = value;
  if (DoEZLoad(node, KeyRoomY(), value)) NextLoc.Room.y = value;
  DoEZLoad(node, KeyCheckpoint(), NextLoc.Checkpoint);

  unsigned skipped = 0;
  for (const NDefFileNode& dest : node.Children) {
    // Several nodes of this name are all read and merged.
    if (dest.Name != KeyDestRec()) continue;
    for (const NDefFileNode& a : dest.Children)
      for (const NDefFileNode& b : a.Children)
        for (const NDefFileNode& c : b.Children)
          for (const NDefFileNode& d : c.Children)
            for (const NDefFileNode& e : d.Children) {
              int wx = 0, wy = 0, rx = 0, ry = 0;
              const bool named = LevelNumber(b.Name, wx) && LevelNumber(c.Name, wy) &&
                                 LevelNumber(d.Name, rx) && LevelNumber(e.Name, ry);
              // A cell outside its room would be written outside the room's
              // tiles when replayed.
              if (!named || rx < 0 || rx >= kCellsX || ry < 0 || ry >= kCellsY) {
                ++skipped;
                continue;
              }
              // The path alone makes the record; the value of Dest is not read. Records already
              // held are kept.
              DestructionRecords[a.Name][wx][wy][rx][ry] = true;
            }
  }
  if (skipped) NLog("WorldComponent: %u destruction records with a bad level name or cell skipped", skipped);
}

#pragma once
// Where the player is: the campaign, map and room loaded now (CurrentLoc)
// and the place to load next (NextLoc), and the cells destroyed in every map
// that was visited. Every change of place ends in CommitPending, which does
// only the loading the difference needs.

#include <cstdint>

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/math/NPointRect.h"
#include "engine/entity/NSerialComponent.h"
#include "game/world/VorlikRoomSize.h"

struct WorldLocation {
  NHashedString Campaign;
  NHashedString Map;
  POINT Room;
  // Where the player re-enters after a load; never compared.
  NHandle Checkpoint;

  bool operator==(const WorldLocation& o) const {
    return Campaign == o.Campaign && Map == o.Map && Room == o.Room;
  }
  bool operator!=(const WorldLocation& o) const { return !(*this == o); }
};

// Low byte: build only named or tagged entities now, the rest when the
// running transition ends. High byte: commit even to the same place.
struct LoadFlags {
  uint16_t Value = 0;

  constexpr LoadFlags() = default;
  constexpr explicit LoadFlags(uint16_t value) : Value(value) {}
  constexpr bool DeferSpawns() const { return (Value & 0xFF) != 0; }
  constexpr bool ForceReload() const { return Value >= 256; }
};

// What a commit asks of the game, in the order it asks. The game's answer is
// the default; tests put a recorder in its place.
class WorldCommitSteps {
 public:
  virtual ~WorldCommitSteps() = default;
  virtual void ClearDynamicEntities();
  virtual void SelectCampaign(NString const& campaign);
  virtual void LoadMap(NString const& map);
  virtual void ApplyDestructionRecord(int roomX, int roomY, int cellX, int cellY);
  virtual void CompileRoom(POINT room, bool deferSpawns);
  // Whether the game's player is a player base, the only kind that is placed.
  virtual bool HasPlayerBase();
  // Stands the player at the checkpoint entity.
  virtual void PlacePlayerAt(NHandle checkpoint);

  // The registered steps, else the game's.
  static WorldCommitSteps& Get();
  static void SetInstance(WorldCommitSteps* steps) { Instance = steps; }
  static WorldCommitSteps* Instance;
};

class WorldComponent : public NSerialComponent {
  NRTTI_DECLARE(WorldComponent, NSerialComponent)

 public:
  // Cells per room, the bounds of a valid destruction record.
  static constexpr int kCellsX = kRoomCellsX;
  static constexpr int kCellsY = kRoomCellsY;

  using CellColumn = NUtilMap<bool, int>;
  using RoomCells = NUtilMap<CellColumn, int>;
  using MapColumn = NUtilMap<RoomCells, int>;
  using MapRecords = NUtilMap<MapColumn, int>;

  WorldComponent();
  ~WorldComponent() override;

  // Both locations default, every destruction record dropped.
  void Clear();
  // Brings CurrentLoc to NextLoc: true when it cleared and loaded, false when
  // the place is the same and no reload was forced (only the checkpoint is
  // taken over then). The reason names the caller in the log.
  bool CommitPending(NString const& reason, LoadFlags flags);

  // Commits the loaded NextLoc and stands the player at its checkpoint.
  void PostLoad(NHandle parent, bool loaded) override;

  // A destroyed cell (0..31, 0..25) of a room of the current map.
  void RecordDestructionForCurrentMap(int roomX, int roomY, int cellX, int cellY);
  // Replays the current map's records into the freshly loaded world.
  void ApplyDestructionRecordsForCurrentMap();

  // "NextLoc.*" keys and the "DestRec" tree; a record outside a room's cells
  // or with a level name too short to carry a number is logged and skipped.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  WorldLocation CurrentLoc;
  WorldLocation NextLoc;
  // Map name -> room x -> room y -> cell x -> cell y -> true.
  NUtilMap<MapRecords, NHashedString> DestructionRecords;
};

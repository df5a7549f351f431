#pragma once
// What the staged sequences need of the game object and the world that is
// not built yet: the save profile play runs under, the session and loot
// entities, the world entity's records, the map's title texts, the room
// music, room loading and the pending room entities. The game and the world
// register an implementation once they have these; until then Get() answers
// with the neutral defaults below (the engine game object's own answers
// where it has them, else nothing done), so the sequences always run.

#include <cstdint>

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/math/NPointRect.h"
#include "engine/entity/NPlayerProfile.h"

class NEntity;
class NFont;
class NGameMenu;

class SequenceGameInterface {
 public:
  virtual ~SequenceGameInterface() = default;

  // The save profile whose "defaultsave" holds the checkpoints: the game
  // object's ProfileName by default, the temporary profile without one.
  virtual NPlayerProfile GetCurrentProfile();
  // The player entity's handle: the game object's answer by default.
  virtual NHandle GetPlayerHandle();
  // The game forgets the player entity it held (it was just destroyed).
  virtual void ForgetPlayer();
  // The font the sequences draw their cards in; the game object's in-game
  // font by default, null without a game object.
  virtual NFont* GetInGameFont();
  // A new title-screen menu for the menu manager; the game object's by default.
  virtual NGameMenu* NewTitleScreenMenu();
  // The game object's ClearDynamicEntities(false) and ResetGame(flag).
  virtual void ClearDynamicEntities();
  virtual void ResetGame(bool destroyPlayer);
  // A run has ended: the current profile's quick save is set aside, as a new
  // game sets it aside; the running game's by default.
  virtual void SetQuickSaveAside();
  // Steps (true) or re-rolls from the clock (false) the session's fixed-time
  // seed; the game object's by default, as are the two destructions.
  virtual void RerollFixedTimeSeed(bool step);
  virtual void DestroySessionEntity();
  virtual void DestroyWorldLootEntity();

  // The entity holding the world component; null before a map loads.
  virtual NEntity* GetWorldEntity();
  // Empties the world's dynamic-entity records (map freed, count 0).
  virtual void ClearDynEntRecords();
  // Frees the loaded map's per-palette data.
  virtual void ClearMapData();
  // Clears the world component's current and pending location.
  virtual void ClearWorld();
  // One of the current map's title texts ("NameHeader", "Name",
  // "DescHeader", "Desc"); empty without a map.
  virtual NString GetMapText(NHashedString key);
  // Whether the player's room music plays by itself.
  virtual void SetRoomMusicAutoPlay(NEntity* player, bool on);
  // Loads map and room (flags 256 and above: even when unchanged) and lets
  // the player place itself by the entrance; the running game's by default.
  virtual void PrimaryRoomLoad(NString const& map, POINT room, NHashedString entrance, uint32_t flags);
  // Builds the compiled rooms' pending entities (onlySome false: all of them).
  virtual void CreatePendingEntities(bool onlySome);
  // Ends the double-buffer cycle of the world meshes; the running game's by
  // default.
  virtual void EndCycleMeshes();

  // Whether the profile's "defaultsave" on disk holds the sets
  // "checkpoint_gameover" and "checkpoint_death"; each present name is
  // written to its out-parameter. True only when both are there.
  static bool GetBothSaves(const NPlayerProfile& profile, NHashedString& gameOver, NHashedString& death);

  // The registered implementation, else the neutral one.
  static SequenceGameInterface& Get();
  // Not owned: whoever registers clears it (SetInstance(nullptr)) before it dies.
  static SequenceGameInterface* Instance;
  static void SetInstance(SequenceGameInterface* game) { Instance = game; }
};

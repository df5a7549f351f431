#pragma once
// The small components of the game world: the player's room music, the
// room's start points, the world entity's event lock and the values shared
// by a group of entities (kept by the one GroupManager entity), and the
// world folder's start-up that fills their slots.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"
#include "engine/logic/GenericData.h"

// The room's tune and an override, started on the game's synthesizer 0.35 s
// of rendered time after the latest change; every change silences the music
// at once.
class BGMusicComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(BGMusicComponent, NSerialComponent)

 public:
  static constexpr float kChangeDelay = 0.35f;

  BGMusicComponent();
  ~BGMusicComponent() override;

  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // The override when set, else the room's tune, else empty.
  NString GetPlayingTune() const;
  void SetBGMusic(NString const& tune);
  // The empty text ends the override.
  void SetBGMusicOverride(NString const& tune);
  // Off only holds the countdown; on restarts it.
  void SetAutoPlay(bool on);

  void Tick_CalcUpdate(float delta, unsigned char mask) override;
  // In the render tick: the countdown and the change.
  void Tick_CommitUpdate(float delta, unsigned char mask) override;
  void TickCommitBGMusicChange(float dt);

  NString BGMusic;
  NString BGMusicOverride;
  bool AutoPlay = true;
  float ChangeDelay = -1.0f;

 private:
  void StopTune();
};

// A start point of the room; the higher priority wins. Each live one stands
// in the game's DebugStartHandles under its own handle.
class DebugStartComponent : public NSerialComponent {
  NRTTI_DECLARE(DebugStartComponent, NSerialComponent)

 public:
  DebugStartComponent();
  ~DebugStartComponent() override;

  // "Priority".
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  int32_t Priority = 0;
};

// Keeps the player inside the current room area while an event runs.
class EventLockComponent : public NSerialComponent {
  NRTTI_DECLARE(EventLockComponent, NSerialComponent)

 public:
  EventLockComponent();
  ~EventLockComponent() override;

  // "bLocked".
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;
  // A lock read back asks the world for a background rebuild.
  void PostLoad(NHandle parent, bool loaded) override;

  // A change (or force) stores the lock and asks the world for one
  // background rebuild.
  void SetLocked(bool locked, bool force);

  // The lock of the game's world entity; false without one.
  static bool IsWorldLocked();

  bool bLocked = false;
};

// The owner's variables shared with every entity of the same group name.
class GroupComponent : public NSerialComponent {
  NRTTI_DECLARE(GroupComponent, NSerialComponent)

 public:
  GroupComponent();
  ~GroupComponent() override;

  // "Name".
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // The owner's variable (empty when it has none) into the group.
  void SetData(NHashedString key);
  // The group's value, when it has one, into the owner's variable; else the
  // owner's own value written back.
  void GetData(NHashedString key);

  NHashedString GroupName;
};

// The group values of the whole game, one saved variable each, under a
// fixed GUID.
class GroupManager : public NEntity {
  NRTTI_DECLARE(GroupManager, NEntity)

 public:
  static constexpr unsigned int kGUID = 0x80000003u;

  GroupManager();
  ~GroupManager() override;

  // "GROUP_<group>_<key>"; the null name when the text would not fit in 255
  // bytes (logged), so such a pair is never stored.
  static NHashedString HashNames(NHashedString group, NHashedString key);
  bool GetData(NHashedString group, NHashedString key, GenericData& out);
  bool SetData(NHashedString group, NHashedString key, GenericData const& value);
  // Forgets every group value.
  void Clear();
};

class WorldSmallComponents {
 public:
  // The component and entity classes, the game actions' slots and the
  // world's event-lock query; withdrawn at shut-down.
  static void Register();
  static void Withdraw();
};

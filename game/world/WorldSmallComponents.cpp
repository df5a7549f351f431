/*
 * Small pieces of world state carried by entities: the room's music with its delayed start, the
 * debug start points, a lock that asks for a world rebuild when it changes, and data values shared
 * by a named group. The code looks up the running VorlikGame at each use and does without it when
 * there is none. Register puts the classes and the action functions into the game's slots and
 * books Withdraw for shut-down. Group values travel from a component's own NDataComponent through
 * GroupComponent to the one store in GroupManager, and back the same way.
 */
#include "game/world/WorldSmallComponents.h"

#include <string>

#include "engine/app/NStartup.h"
#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/core/NLogger.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/logic/NDataComponent.h"
#include "game/frame/VorlikActionCallbacks.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/frame/VorlikGame.h"
#include "game/world/WorldEntity.h"

namespace {

NStreamingAudio_NMS* WorldSynth() {
  VorlikGame* game = VorlikGame::Running();
  return game ? game->GetSynth() : nullptr;
}

// Tunes are started and stopped under this one name. StopTune would miss the music if
// TickCommitBGMusicChange started it under another.
const NHashedString& TuneName() {
  static const NHashedString name("BGMusicTune");
  return name;
}

// A string without text counts as empty, as does one of length 0.
bool IsEmpty(NString const& s) { return !s.text || s.length <= 0; }

void RequestWorldRebuild() {
  // Only raises a flag, so the caller goes on with the old world and the rebuild comes later.
  if (VorlikGame* game = VorlikGame::Running()) game->World.RebuildRequested = true;
}

GroupManager* Manager() {
  VorlikGame* game = VorlikGame::Running();
  return game ? game->GroupManagerEntity : nullptr;
}

}  // namespace

// ---- Room music ----------------------------------------------------------------

BGMusicComponent::BGMusicComponent() = default;
// A player swapped for one of the other kind takes its tune with it: the new
// one may stand in a room without one, where nothing would stop it.
BGMusicComponent::~BGMusicComponent() {
  if (!IsEmpty(GetPlayingTune())) StopTune();
}

NHashedString BGMusicComponent::GetSerialDataTag() {
  static const NHashedString tag("BGMusic");
  return tag;
}

void BGMusicComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

// Answers the tune that is selected, with the override ahead of the room's own. It may not be
// sounding yet: the answer is the same during the change delay and while AutoPlay is off.
NString BGMusicComponent::GetPlayingTune() const {
  if (!IsEmpty(BGMusicOverride)) return BGMusicOverride;
  if (!IsEmpty(BGMusic)) return BGMusic;
  return NString();
}

void BGMusicComponent::StopTune() {
  if (NStreamingAudio_NMS* synth = WorldSynth()) synth->StopTune(TuneName());
}

void BGMusicComponent::SetBGMusic(NString const& tune) {
  // Setting the tune that is already selected changes nothing, so music runs on without a restart
  // when the next room has the same one.
  if (tune == GetPlayingTune()) return;
  BGMusic = tune;
  // A running override keeps playing; the room's tune waits for its end.
  if (!IsEmpty(BGMusicOverride)) return;
  // Every change starts the delay afresh, so after several quick changes only the last tune is
  // started.
  ChangeDelay = kChangeDelay;
  StopTune();
}

// An empty tune ends the override: with room tune "a" and override "b", passing an empty string
// stops "b", and "a" starts once the delay has run out.
void BGMusicComponent::SetBGMusicOverride(NString const& tune) {
  if (tune == GetPlayingTune()) return;
  BGMusicOverride = tune;
  ChangeDelay = kChangeDelay;
  StopTune();
}

// Switching off does not stop a tune that is playing; it only freezes the countdown. Switching on
// starts a full delay, after which the selected tune is played.
void BGMusicComponent::SetAutoPlay(bool on) {
  if (on == AutoPlay) return;
  AutoPlay = on;
  if (on) ChangeDelay = kChangeDelay;
}

void BGMusicComponent::Tick_CalcUpdate(float /*delta*/, unsigned char /*mask*/) {}

void BGMusicComponent::Tick_CommitUpdate(float delta, unsigned char mask) {
  // The countdown moves only in ticks that carry the render bit; the time of other ticks is not
  // counted.
  if (mask & kTickMaskRender) TickCommitBGMusicChange(delta);
}

void BGMusicComponent::TickCommitBGMusicChange(float dt) {
  // A delay at or below 0 means that no change is pending. It passes 0 once per change, so the
  // tune is started once: a delay of 0.5 with ticks of 0.2 goes to 0.3, 0.1 and -0.1, and the
  // third tick starts it.
  if (!AutoPlay || !(ChangeDelay > 0.0f)) return;
  ChangeDelay -= dt;
  if (ChangeDelay > 0.0f) return;
  NString tune = GetPlayingTune();
  // With no tune selected the change is complete here, as the old tune was stopped when the change
  // was made.
  if (IsEmpty(tune)) return;
  // Adds the file extension when it is missing: "cave" becomes "cave.nm2" and "cave.nm2" stays.
  // The length is tested first so that the pointer to the last four characters stays inside the
  // text.
  if (!(tune.length >= 4 && (NString(tune.text + tune.length - 4) ^ ".nm2"))) tune += ".nm2";
  if (VorlikGame* game = VorlikGame::Running()) game->PlayTuneFile(tune, TuneName(), NMSTU_Music);
}

// ---- Start points ----------------------------------------------------------------

DebugStartComponent::DebugStartComponent() {
  if (VorlikGame* game = VorlikGame::Running()) game->DebugStartHandles.push(GetHandle());
}

DebugStartComponent::~DebugStartComponent() {
  VorlikGame* game = VorlikGame::Running();
  if (!game) return;
  NUtilVector<NHandle>& list = game->DebugStartHandles;
  for (unsigned i = 0; i < list.size(); ++i) {
    // Entries are compared by the object their handle leads to. The constructor pushed a single
    // handle, so the search ends at the first match.
    if (static_cast<NRTTIBase*>(list[i]) == this) {
      list.erase(i);
      return;
    }
  }
}

void DebugStartComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                              bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString kPriority("Priority");
  // Without the key, Priority keeps the value it had.
  if (const NString* value = node.Keys(kPriority)) Priority = value->GetInt();
}

NHashedString DebugStartComponent::GetSerialDataTag() {
  static const NHashedString tag("DebugStart");
  return tag;
}

void DebugStartComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

// ---- Event lock ------------------------------------------------------------------

EventLockComponent::EventLockComponent() = default;
EventLockComponent::~EventLockComponent() = default;

void EventLockComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                             bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString kLocked("bLocked");
  // A definition gives the key itself; a save holds it in its EZNode.
  if (const NString* value = node.Keys(kLocked))
    bLocked = value->GetBool();
  else
    DoEZLoad(node, kLocked, bLocked);
}

NHashedString EventLockComponent::GetSerialDataTag() {
  static const NHashedString tag("EventLock");
  return tag;
}

// The key has to be the one ApplyDefinitionData loads, or a saved lock would not come back.
void EventLockComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  static const NHashedString kLocked("bLocked");
  DoEZSave(section, kLocked, bLocked);
}

void EventLockComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  // ApplyDefinitionData writes bLocked directly and not through SetLocked, so the rebuild for a
  // lock that was loaded is requested here.
  if (bLocked) RequestWorldRebuild();
}

// `force` requests the rebuild even when the state stays the same.
void EventLockComponent::SetLocked(bool locked, bool force) {
  if (locked == bLocked && !force) return;
  bLocked = locked;
  RequestWorldRebuild();
}

// The lock that counts is the one on the static world entity. Without a game, that entity or the
// component, the world is not locked. Register hands this function to the world as its
// EventLockQuery.
bool EventLockComponent::IsWorldLocked() {
  VorlikGame* game = VorlikGame::Running();
  NEntity* world = game ? game->StaticWorldEntity : nullptr;
  EventLockComponent* lock = world ? world->GetComponent<EventLockComponent>() : nullptr;
  return lock && lock->bLocked;
}

// ---- Groups ----------------------------------------------------------------------

GroupComponent::GroupComponent() = default;
GroupComponent::~GroupComponent() = default;

void GroupComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                         bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString kName("Name");
  if (const NString* value = node.Keys(kName)) GroupName = value->GetHashed();
}

NHashedString GroupComponent::GetSerialDataTag() {
  static const NHashedString tag("Group");
  return tag;
}

void GroupComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

// Copies the entity's own value of that key to the group, where components with the same GroupName
// can fetch it.
void GroupComponent::SetData(NHashedString key) {
  NDataComponent* own = Resolve<NDataComponent>(static_cast<NRTTIBase*>(this));
  if (!own) return;
  GenericData value;
  own->GetValue(key, value);
  if (GroupManager* manager = Manager()) manager->SetData(GroupName, key, value);
}

void GroupComponent::GetData(NHashedString key) {
  NDataComponent* own = Resolve<NDataComponent>(static_cast<NRTTIBase*>(this));
  if (!own) return;
  GenericData value;
  // The own value is read first to serve as the default. When the group holds nothing under the
  // key, the manager leaves `value` alone and the own value is written back unchanged; with 3 here
  // and 5 in the group, the own value becomes 5.
  own->GetValue(key, value);
  if (GroupManager* manager = Manager()) manager->GetData(GroupName, key, value);
  own->SetValue(key, value);
}

// The data component added here is the store for all groups. The other methods fetch it by type
// and cope with its absence.
GroupManager::GroupManager() {
  AddComponent<NDataComponent>();
  AddComponent<NGUIDComponent>()->SetGUID(kGUID);
}

GroupManager::~GroupManager() { Clear(); }

// Joins both names into one key for the flat store: group "Doors" and key "Open" give
// "GROUP_Doors_Open". A name without a string counts as empty. The null name returned on failure
// is what GetData and SetData test for.
NHashedString GroupManager::HashNames(NHashedString group, NHashedString key) {
  const char* g = group.getString() ? group.getString() : "";
  const char* k = key.getString() ? key.getString() : "";
  const std::string name = std::string("GROUP_") + g + "_" + k;
  // Longer names would be cut by the name table and could meet another pair.
  if (name.size() > 255) {
    NLog("GroupManager: the group value \"%.40s...\" has a name over 255 bytes and is not kept", name.c_str());
    return NHashedString();
  }
  return NHashedString(name.c_str());
}

// On false, `out` has not been touched if the name is refused or holds no value;
// GroupComponent::GetData relies on this for its default.
bool GroupManager::GetData(NHashedString group, NHashedString key, GenericData& out) {
  NDataComponent* data = GetComponent<NDataComponent>();
  const NHashedString name = HashNames(group, key);
  if (!data || name == gNullStr || !data->HasValue(name)) return false;
  return data->GetValue(name, out);
}

bool GroupManager::SetData(NHashedString group, NHashedString key, GenericData const& value) {
  NDataComponent* data = GetComponent<NDataComponent>();
  const NHashedString name = HashNames(group, key);
  if (!data || name == gNullStr) return false;
  // Comes before SetValue so that a name written for the first time has its entry by then.
  data->CreateMappedValue(name);
  return data->SetValue(name, value);
}

// Drops the values of every group at once but keeps the component, so the manager can be filled
// again.
void GroupManager::Clear() {
  if (NDataComponent* data = GetComponent<NDataComponent>()) data->Variables.clear();
}

// ---- Start-up ----------------------------------------------------------------------

namespace {

using SmallClasses =
    VorlikCreationCallbacks::Classes<BGMusicComponent, DebugStartComponent, EventLockComponent, GroupComponent>;
using SmallEntityClasses = VorlikEntityCreationCallbacks::Classes<GroupManager>;

// The actions receive a handle and not the component itself. When no C is found for it, the
// callers below do nothing.
template <typename C>
C* WorldOfSelf(NHandle self) {
  return Resolve<C>(static_cast<NRTTIBase*>(self));
}

void GroupSet(NHandle self, NHashedString key) {
  if (GroupComponent* group = WorldOfSelf<GroupComponent>(self)) group->SetData(key);
}

void GroupGet(NHandle self, NHashedString key) {
  if (GroupComponent* group = WorldOfSelf<GroupComponent>(self)) group->GetData(key);
}

void SetEventLock(bool locked) {
  VorlikGame* game = VorlikGame::Running();
  NEntity* world = game ? game->StaticWorldEntity : nullptr;
  // Passes no force, so an action that repeats the present state causes no rebuild.
  if (EventLockComponent* lock = world ? world->GetComponent<EventLockComponent>() : nullptr)
    lock->SetLocked(locked, false);
}

void SetMusicOverride(NHandle player, NString const& tune) {
  if (BGMusicComponent* music = WorldOfSelf<BGMusicComponent>(player)) music->SetBGMusicOverride(tune);
}

}  // namespace

void WorldSmallComponents::Register() {
  SmallClasses::Register();
  SmallEntityClasses::Register();
  VorlikActionSlots::GroupSet = &GroupSet;
  VorlikActionSlots::GroupGet = &GroupGet;
  VorlikActionSlots::SetEventLock = &SetEventLock;
  VorlikActionSlots::SetBGMusicOverride = &SetMusicOverride;
  // This one lives in the game and not in a static slot, so it is set only if the game is already
  // running when Register is called.
  if (VorlikGame* game = VorlikGame::Running()) game->World.EventLockQuery = &EventLockComponent::IsWorldLocked;
  NShutdown::AddRelease(&WorldSmallComponents::Withdraw);
}

// Each slot is emptied only while it still holds the function from here, so one that was filled by
// other code since then is left in place.
void WorldSmallComponents::Withdraw() {
  SmallClasses::Withdraw();
  SmallEntityClasses::Withdraw();
  if (VorlikActionSlots::GroupSet == &GroupSet) VorlikActionSlots::GroupSet = nullptr;
  if (VorlikActionSlots::GroupGet == &GroupGet) VorlikActionSlots::GroupGet = nullptr;
  if (VorlikActionSlots::SetEventLock == &SetEventLock) VorlikActionSlots::SetEventLock = nullptr;
  if (VorlikActionSlots::SetBGMusicOverride == &SetMusicOverride) VorlikActionSlots::SetBGMusicOverride = nullptr;
  VorlikGame* game = VorlikGame::Running();
  if (game && game->World.EventLockQuery == &EventLockComponent::IsWorldLocked) game->World.EventLockQuery = nullptr;
}

// The small world components: the room music's timing on a recording
// synthesizer, the start points' list, the event lock's rebuild requests and
// the group values, also as the game's actions and creation chain reach
// them.

#include "game/world/WorldSmallComponents.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"
#include "game/frame/VorlikActionCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/frame/VorlikGame.h"
#include "game/world/WorldEntity.h"
#include "tests/engine/logic/LogicTestSupport.h"
#include "tests/game/GameChains.h"

namespace {

// What the synthesizer was asked, in order: "stop <name>", "play <rows> <name>".
class RecordingSynth : public NStreamingAudio_NMS {
 public:
  // The row count goes into the record, so a test can tell a tune that was read from its source
  // from an empty one. Usage is reduced to music or other.
  void PlayTune(const NM2Tune& tune, const NHashedString& name, const NMSTuneUsage& usage) override {
    calls.push_back("play " + std::to_string(tune.Rows.size()) + " " + name.getString() +
                    (usage == NMSTU_Music ? " music" : " other"));
  }
  void StopTune(const NHashedString& name) override { calls.push_back(std::string("stop ") + name.getString()); }
  std::vector<std::string> calls;
};

class SynthSound : public NAudioInterface {
 public:
  // The recorder is a member of this object, so the pointer handed out is borrowed and stays good
  // only as long as the sound object lives.
  NStreamingAudio* GetStreamingSound() override { return &synth; }
  RecordingSynth synth;
};

// Content found by name in a fixed list; what was asked for is kept.
class MusicGame : public VorlikGame {
 public:
  bool DoLogging() override { return false; }
  // Requests are noted before the lookup, so misses are recorded too. The map compares names
  // exactly, case included, and a name it lacks gives an empty string; counting first keeps the
  // lookup from adding an entry.
  NString ResolveSource(NString const& name) override {
    asked.push_back(name.text);
    return files.count(name.text) ? NString(files[name.text].c_str()) : NString();
  }
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;
};

// Puts a MusicGame with a recording synthesizer in place as the running game for the length of one
// test. Tests fill in the world, player or group manager entity themselves where they need one.
class WorldSmall : public logic_test::LogicWorldTest {
 protected:
  void SetUp() override {
    LogicWorldTest::SetUp();
    // Kept so that TearDown can put back whatever core was current before the test; the game below
    // is a member and dies with the fixture.
    previous_ = NCore::Instance;
    NCore::Instance = &game;
    WorldSmallComponents::Register();
    NLogicApplicator::AddActionCallback(&VorlikActionCallbacks::ExtendedAction);
    game.SynthSound = &sound;
    // Each file's content is simply its own name. Both spellings of town are listed because the
    // lookup is case-sensitive.
    game.files = {{"town.nm2", "town.nm2"}, {"Town.NM2", "Town.NM2"}, {"boss.nm2", "boss.nm2"},
                  {"cave.nm2", "cave.nm2"}};
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the game lets go of the sound and entities while it is
    // still the current core, and the base class is torn down last.
    game.SynthSound = nullptr;
    game.StaticWorldEntity = nullptr;
    game.PlayerEntity = nullptr;
    // Only a manager that a test made and left behind is still here; after DeleteAssets the
    // pointer is already null.
    if (game.GroupManagerEntity) delete game.GroupManagerEntity;
    game.GroupManagerEntity = nullptr;
    WorldSmallComponents::Withdraw();
    NCore::Instance = previous_;
    LogicWorldTest::TearDown();
  }

  // Runs render ticks of dt until t seconds have passed.
  static void Render(BGMusicComponent* music, float seconds, float dt = 0.05f) {
    // The small tolerance keeps rounding in the summed time from adding a tick. For 0.30 s at 0.05
    // s there are six ticks; a sum landing just under 0.30 would otherwise give a seventh,
    // reaching 0.35 s, where the music may start.
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt) music->Tick_CommitUpdate(dt, 4);
  }

  // Returned by reference, so that clearing it empties the recorder's own list.
  std::vector<std::string>& Calls() { return sound.synth.calls; }

  MusicGame game;
  SynthSound sound;

 private:
  NCore* previous_ = nullptr;
};

TEST_F(WorldSmall, RoomMusicStartsAShortMomentAfterTheLatestChange) {
  NEntity* player = Make({});
  BGMusicComponent* music = player->AddComponent<BGMusicComponent>();

  // Given without an extension; the request checked further down is for town.nm2.
  music->SetBGMusic(NString("town"));
  EXPECT_EQ(Calls(), std::vector<std::string>{"stop BGMusicTune"}) << "silenced at once";
  Render(music, 0.30f);
  EXPECT_EQ(Calls().size(), 1u) << "not yet";
  // Brings the total to 0.40 s, past the 0.35 s delay that 0.30 s had not reached.
  Render(music, 0.10f);
  EXPECT_EQ(Calls().back(), "play 1 BGMusicTune music");
  EXPECT_EQ(game.asked.back(), "town.nm2");

  // The same tune again: no stop, no restart.
  Calls().clear();
  music->SetBGMusic(NString("town"));
  // Well over the delay, so a countdown wrongly started by the repeated tune would show up as a
  // call.
  Render(music, 1.0f);
  EXPECT_TRUE(Calls().empty());

  // Two changes 0.2 s apart: the music starts 0.35 s after the second.
  music->SetBGMusic(NString("cave"));
  Render(music, 0.2f);
  music->SetBGMusic(NString("Town.NM2"));
  // Now 0.50 s after the first change but only 0.30 s after the second. Silence here shows that
  // the second change restarted the countdown instead of letting the first run out.
  Render(music, 0.30f);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"stop BGMusicTune", "stop BGMusicTune"}));
  Render(music, 0.10f);
  EXPECT_EQ(Calls().back(), "play 1 BGMusicTune music");
  EXPECT_EQ(game.asked.back(), "Town.NM2") << "no second extension";
}

// A player that goes (swapped at a map of the other kind) stops the tune it
// played; one that played nothing stops nothing.
TEST_F(WorldSmall, APlayerThatGoesTakesItsTuneWithIt) {
  struct Case {
    const char* tune;
    std::vector<std::string> calls;
  };
  const Case kCases[] = {{"town", {"stop BGMusicTune"}}, {"", {}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tune);
    NEntity* player = Make({});
    BGMusicComponent* music = player->AddComponent<BGMusicComponent>();
    music->SetBGMusic(NString(c.tune));
    Render(music, 0.5f);
    // Drops the stop and play calls of the start, so that what follows comes from the removal
    // alone.
    Calls().clear();
    player->RemoveAllComponents();
    EXPECT_EQ(Calls(), c.calls);
  }
}

TEST_F(WorldSmall, AnOverrideHoldsTheRoomTuneUntilItEnds) {
  NEntity* player = Make({});
  BGMusicComponent* music = player->AddComponent<BGMusicComponent>();
  music->SetBGMusicOverride(NString("boss"));
  Render(music, 0.5f);
  EXPECT_EQ(game.asked.back(), "boss.nm2");
  Calls().clear();
  // The fixture has a file for this tune, so silence afterwards is due to the override and not to
  // a missing source. Not even a stop may be sent, since that would cut off the override.
  music->SetBGMusic(NString("cave"));
  Render(music, 1.0f);
  EXPECT_TRUE(Calls().empty()) << "stored while the override plays";
  EXPECT_EQ(std::string(music->BGMusic.text), "cave");
  // An empty override ends it: the playing tune is stopped at once, and the stored room tune goes
  // through the usual delay before it starts.
  music->SetBGMusicOverride(NString());
  EXPECT_EQ(Calls(), std::vector<std::string>{"stop BGMusicTune"});
  Render(music, 0.5f);
  EXPECT_EQ(game.asked.back(), "cave.nm2");
}

TEST_F(WorldSmall, AutoPlayOffHoldsTheCountdownAndOnRestartsIt) {
  NEntity* player = Make({});
  BGMusicComponent* music = player->AddComponent<BGMusicComponent>();
  music->SetAutoPlay(false);
  music->SetBGMusic(NString("town"));
  Render(music, 2.0f);
  EXPECT_EQ(Calls(), std::vector<std::string>{"stop BGMusicTune"}) << "stopped, nothing started";
  // The 2 s spent switched off count for nothing: the delay runs in full from here, so 0.30 s is
  // still too short and 0.40 s is enough.
  music->SetAutoPlay(true);
  Render(music, 0.30f);
  EXPECT_EQ(Calls().size(), 1u);
  Render(music, 0.10f);
  EXPECT_EQ(Calls().back(), "play 1 BGMusicTune music");
  // A tune found nowhere plays nothing; neither does the empty tune.
  Calls().clear();
  // The change itself still stops the old tune; only the start is dropped, because the lookup
  // returns an empty source.
  music->SetBGMusic(NString("nowhere"));
  Render(music, 1.0f);
  EXPECT_EQ(Calls(), std::vector<std::string>{"stop BGMusicTune"});
}

TEST_F(WorldSmall, TheMusicActionsSetTheOverride) {
  NEntity* player = Make({});
  BGMusicComponent* music = player->AddComponent<BGMusicComponent>();
  game.PlayerEntity = player;
  // The action writes the override, whereas the method SetBGMusic fills the room tune.
  NLogicCore::Action(NString("setbgmusic boss"), player->GetHandle(), player->GetHandle());
  EXPECT_EQ(std::string(music->BGMusicOverride.text), "boss");
  // Without a word after it, the action sets an empty override, which is how a script ends one.
  NLogicCore::Action(NString("setbgmusicoverride"), player->GetHandle(), player->GetHandle());
  EXPECT_EQ(music->BGMusicOverride.length, 0);
}

TEST_F(WorldSmall, StartPointsListThemselvesWhileTheyLive) {
  NEntity* room = Make({});
  DebugStartComponent* a = room->AddComponent<DebugStartComponent>();
  NEntity* other = Make({});
  DebugStartComponent* b = other->AddComponent<DebugStartComponent>();
  ASSERT_EQ(game.DebugStartHandles.size(), 2u);
  EXPECT_EQ(static_cast<NRTTIBase*>(game.DebugStartHandles[0]), a);
  EXPECT_EQ(static_cast<NRTTIBase*>(game.DebugStartHandles[1]), b);
  other->RemoveAllComponents();
  ASSERT_EQ(game.DebugStartHandles.size(), 1u);
  EXPECT_EQ(static_cast<NRTTIBase*>(game.DebugStartHandles[0]), a);
  // A room compile empties the list; a start point gone after that removes nothing.
  game.DebugStartHandles.clear();
  NEntity* third = Make({});
  third->AddComponent<DebugStartComponent>();
  room->RemoveAllComponents();
  EXPECT_EQ(game.DebugStartHandles.size(), 1u);
}

TEST_F(WorldSmall, TheEventLockAsksForOneRebuildPerChangeOrForce) {
  WorldEntity world;
  EventLockComponent* lock = world.AddComponent<EventLockComponent>();
  game.StaticWorldEntity = &world;
  struct Case {
    const char* text;
    bool locked, force;
    bool rebuild;
  };
  // The rows run in order on one lock, and each builds on the state the row before left. A
  // repeated state asks for nothing unless forced, and a forced call asks even when nothing
  // changes.
  const Case kCases[] = {{"lock", true, false, true},   {"lock again", true, false, false},
                         {"forced", true, true, true},   {"forced again", true, true, true},
                         {"unlock", false, false, true}, {"unlock again", false, false, false}};
  for (const Case& c : kCases) {
    // Reset for each row, or the request from "lock" would still be set when "lock again" is
    // checked.
    game.World.RebuildRequested = false;
    lock->SetLocked(c.locked, c.force);
    EXPECT_EQ(game.World.RebuildRequested, c.rebuild) << c.text;
    EXPECT_EQ(lock->bLocked, c.locked) << c.text;
  }
  // The world's tile lookup and the action read the same lock.
  NLogicCore::Action(NString("eventlock true"), world.GetHandle(), world.GetHandle());
  EXPECT_TRUE(lock->bLocked);
  ASSERT_NE(game.World.EventLockQuery, nullptr);
  EXPECT_TRUE(game.World.EventLockQuery());
  // Sent while locked, so that reading a missing word as false would be noticed.
  NLogicCore::Action(NString("eventlock"), world.GetHandle(), world.GetHandle());
  EXPECT_TRUE(lock->bLocked) << "no word: nothing";
  NLogicCore::Action(NString("eventlock false"), world.GetHandle(), world.GetHandle());
  EXPECT_FALSE(EventLockComponent::IsWorldLocked());
  world.RemoveAllComponents();
}

TEST_F(WorldSmall, AnEventLockDefinitionStartsLockedAndASaveKeepsIt) {
  game_test::InstallCreationChains();
  using entity_test::Node;
  struct Case {
    const char* name;
    NDefFileNode definition;
    bool locked;
  };
  // Both the node name and the value are matched without regard to case, and a missing key means
  // open.
  const Case kCases[] = {
      {"locked", Node("EventLock", {{"bLocked", "true"}}), true},
      {"any case", Node("eventlock", {{"bLocked", "TRUE"}}), true},
      {"open", Node("EventLock", {{"bLocked", "false"}}), false},
      {"no key", Node("EventLock"), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    game.World.RebuildRequested = false;
    // Made by the game's creation chain and finished as the factory
    // finishes a built entity.
    WorldEntity world;
    NDefFileNode root;
    root.AddChild(c.definition);
    // Turns the root's child nodes into components on the entity; the lock is looked up only after
    // the build has been finished.
    NDefinitionApplicator::ApplyDefinitionRoot(&world, root);
    NEntityFactory::PostBuildEntity(&world, NHashedString(), NHandle());
    EventLockComponent* lock = world.GetComponent<EventLockComponent>();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->bLocked, c.locked);
    EXPECT_EQ(game.World.RebuildRequested, c.locked) << "a lock set by loading redraws the background";
    // IsWorldLocked reads the lock through this pointer. It is cleared again below because the
    // entity is local to this pass of the loop.
    game.StaticWorldEntity = &world;
    EXPECT_EQ(EventLockComponent::IsWorldLocked(), c.locked);
    game.StaticWorldEntity = nullptr;

    // The saved form reads back over an open lock.
    NDefFileNode section = Node("EventLock");
    NUtilVector<NString> strings;
    // The section and the string list are filled together and must be handed back together when
    // the data is read.
    lock->CollateSerialData(section, strings);
    EventLockComponent restored;
    restored.ApplyDefinitionData(section, strings, true);
    EXPECT_EQ(restored.bLocked, c.locked);
    world.RemoveAllComponents();
  }
}

TEST_F(WorldSmall, GroupsShareValuesThroughTheGroupManager) {
  game.GroupManagerEntity = new GroupManager;
  // A null group leaves GroupName at its default, which makes the entity a member of the
  // null-named group. The data component holds the member's own values.
  auto member = [&](const char* group) {
    NEntity* e = Make({});
    e->AddComponent<NDataComponent>();
    GroupComponent* g = e->AddComponent<GroupComponent>();
    if (group) g->GroupName = NHashedString(group);
    return e;
  };
  // Gives words for a missing value or one of another type, so that neither can be mistaken for a
  // number.
  auto value = [](NEntity* e) {
    GenericData v;
    if (!NLogicCore::GetDataFromHandle(e->GetHandle(), NHashedString("score"), v)) return std::string("absent");
    return v.type == GenDataType::Int ? std::to_string(v.data.intValue) : std::string("other");
  };
  NEntity* a = member("Bats");
  NEntity* b = member("Bats");
  NEntity* c = member("Rats");
  NEntity* n1 = member(nullptr);
  NEntity* n2 = member(nullptr);
  NLogicCore::CreateSetDataFromHandle(a->GetHandle(), NHashedString("score"), GenericData::MakeInt(7));
  // Differs from the 7 set on the first entity, so the later 7 can only have come through the
  // group.
  NLogicCore::CreateSetDataFromHandle(b->GetHandle(), NHashedString("score"), GenericData::MakeInt(1));
  NLogicCore::CreateSetDataFromHandle(c->GetHandle(), NHashedString("score"), GenericData::MakeInt(3));

  // Copies the entity's own score into its group; groupget does the opposite, and leaves the
  // entity's value alone when the group has none.
  NLogicCore::Action(NString("groupset score"), a->GetHandle(), a->GetHandle());
  NLogicCore::Action(NString("groupget score"), b->GetHandle(), b->GetHandle());
  NLogicCore::Action(NString("groupget score"), c->GetHandle(), c->GetHandle());
  EXPECT_EQ(value(b), "7") << "same group";
  EXPECT_EQ(value(c), "3") << "another group has no value: its own stays";

  // The group of the null name is a group like any other.
  NLogicCore::CreateSetDataFromHandle(n1->GetHandle(), NHashedString("score"), GenericData::MakeInt(9));
  NLogicCore::CreateSetDataFromHandle(n2->GetHandle(), NHashedString("score"), GenericData::MakeInt(0));
  NLogicCore::Action(NString("groupset score"), n1->GetHandle(), n1->GetHandle());
  NLogicCore::Action(NString("groupget score"), n2->GetHandle(), n2->GetHandle());
  EXPECT_EQ(value(n2), "9");

  // Clearing forgets every value.
  game.GroupManagerEntity->Clear();
  GenericData out;
  EXPECT_FALSE(game.GroupManagerEntity->GetData(NHashedString("Bats"), NHashedString("score"), out));
}

TEST_F(WorldSmall, TheGameBuildsOneGroupManagerUnderItsFixedGUIDAndReleasesItLast) {
  // A static local, so the callback is added once per process even if the test is run repeatedly.
  static const bool hooked = [] {
    NEntityFactory::AddEntityCreationCallback(&VorlikEntityCreationCallbacks::ExtendedEntityCreation);
    return true;
  }();
  (void)hooked;
  game.CreateGroupManager();
  ASSERT_NE(game.GroupManagerEntity, nullptr);
  EXPECT_EQ(NGUIDComponent::GetGUIDOf(game.GroupManagerEntity), GroupManager::kGUID);
  GroupManager* first = game.GroupManagerEntity;
  game.CreateGroupManager();
  EXPECT_EQ(game.GroupManagerEntity, first) << "made once";
  game.DeleteAssets();
  EXPECT_EQ(game.GroupManagerEntity, nullptr);
  // A second call must cope with the manager already being gone.
  game.DeleteAssets();
}

TEST_F(WorldSmall, AGroupValueNameOver255BytesIsNeverStored) {
  GroupManager manager;
  // The joined name is GROUP_, the group, an underscore and the key: 6 + 250 + 1 + 3 = 260
  // characters, over the limit. HashNames then gives the null string, and SetData refuses the
  // value instead of storing it under a name that others could share.
  const std::string group(250, 'g');
  EXPECT_EQ(GroupManager::HashNames(NHashedString(group.c_str()), NHashedString("key")), gNullStr);
  EXPECT_FALSE(manager.SetData(NHashedString(group.c_str()), NHashedString("key"), GenericData::MakeInt(1)));
  EXPECT_EQ(GroupManager::HashNames(NHashedString("Bats"), NHashedString("score")), NHashedString("GROUP_Bats_score"));
  EXPECT_TRUE(manager.SetData(NHashedString("Bats"), NHashedString("score"), GenericData::MakeInt(4)));
  GenericData out;
  ASSERT_TRUE(manager.GetData(NHashedString("Bats"), NHashedString("score"), out));
  EXPECT_EQ(out.data.intValue, 4);
}

}  // namespace

/*
 * Checks the game's tag-to-component lookup by calling ExtendedCreation directly and, in the last
 * test, by applying a definition file through the whole creation chain. The fixture rebuilds the
 * chain and registers three journal-keeping components before each test, then empties their slots
 * and puts the saved chain back. Handler slots, the tag map and the chain are static, so a test
 * that fills further slots or alters the map has to undo that itself. The journal and the list of
 * seen tags record what the chain did, while the marker objects show which class's handler
 * answered.
 */
#include "game/frame/VorlikCreationCallbacks.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NSerialComponent.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/TestPaths.h"

namespace {

// The game's table, class by class.
const std::vector<std::pair<std::string, std::vector<std::string>>>& ExpectedTags() {
  // A row's position is also the number of its marker object. Four rows carry more than one tag,
  // so the 37 classes give 42 tags. Both totals are compared with the game's own constants, so a
  // row added only here fails the test.
  static const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
      {"DebugStartComponent", {"Start", "DebugStart"}},
      {"TeleportComponent", {"Teleport"}},
      {"DoorComponent", {"Door"}},
      {"ClimbComponent", {"Climb"}},
      {"HiddenComponent", {"Hidden"}},
      {"BulletComponent", {"Bullet"}},
      {"GroupComponent", {"Group"}},
      {"PopComponent", {"Pop"}},
      {"CrouchComponent", {"Crouch"}},
      {"CombatComponent", {"Combat"}},
      {"IdleComponent", {"Idle"}},
      {"BGMusicComponent", {"Music", "BGMusic"}},
      {"Cam2DComponent", {"Cam2D"}},
      {"TransitionComponent", {"Transition"}},
      {"TeleportEntryComponent", {"TeleportEntry"}},
      {"OverworldComponent", {"Overworld"}},
      {"AttachmentInformantComponent", {"Throw", "AttachmentInformant"}},
      {"BoundingComponent", {"Bound", "Bounds", "Bounding"}},
      {"EquipmentComponent", {"Equipment"}},
      {"HUDComponent", {"HUD"}},
      {"TitleComponent", {"Title"}},
      {"LootComponent", {"Loot"}},
      {"DynEntRecComponent", {"DynEntRec"}},
      {"AutoCollectComponent", {"AutoCollect"}},
      {"SineWaveComponent", {"SineWave"}},
      {"CrawlComponent", {"Crawl"}},
      {"TouchComponent", {"Touch"}},
      {"SecretComponent", {"Secret"}},
      {"DamageComponent", {"Damage"}},
      {"SwimComponent", {"Swim"}},
      {"ElevatorComponent", {"Elevator"}},
      {"FlyingComponent", {"Flying"}},
      {"WorldComponent", {"World"}},
      {"PlayTimeComponent", {"PlayTime"}},
      {"SeedComponent", {"Seed"}},
      {"LivesComponent", {"Lives"}},
      {"EventLockComponent", {"EventLock"}},
  };
  return table;
}

std::vector<std::string> AllTags() {
  std::vector<std::string> tags;
  for (const auto& row : ExpectedTags()) tags.insert(tags.end(), row.second.begin(), row.second.end());
  return tags;
}

std::string Cased(std::string text, int (*change)(int)) {
  // The step through unsigned char is needed because tolower and toupper are undefined for
  // negative values other than EOF. The text is a copy, so the caller's tag keeps its spelling.
  for (char& c : text) c = static_cast<char>(change(static_cast<unsigned char>(c)));
  return text;
}

// Every data node applied, as "<class>:<Value key>", in call order.
std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

// Abstract base of the test components. One label serves both as the serial tag and as the prefix
// of the journal entries, so an entry such as "Bounding:2" names the class that received the node.
class JournalComponent : public NSerialComponent {
  NRTTI_DECLARE(JournalComponent, NSerialComponent)

 public:
  NHashedString GetSerialDataTag() override { return NHashedString(Label()); }
  void CollateSerialData(NDefFileNode&, NUtilVector<NString>&) override {}
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override {
    NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
    const NString* value = node.Keys(NHashedString("Value"));
    // A node without a Value key is still noted, as "-", so no applied node goes missing from the
    // journal.
    Journal().push_back(std::string(Label()) + ":" + (value ? value->text : "-"));
  }
  virtual const char* Label() = 0;
};

// Test classes under the names of two of the game's classes, and one for an
// engine class of the engine's table.
class BoundingComponent : public JournalComponent {
  // The class name is the key of the slot: SetUp registers under it and TearDown empties the slot
  // through StaticGetClassName(). Renaming the class would break the registration.
  NRTTI_DECLARE(BoundingComponent, JournalComponent)
  const char* Label() override { return "Bounding"; }
};
class BGMusicComponent : public JournalComponent {
  NRTTI_DECLARE(BGMusicComponent, JournalComponent)
  const char* Label() override { return "BGMusic"; }
};
class HealthStandIn : public JournalComponent {
  // Registered under the literal name "NHealthComponent", so unlike the two classes above, its own
  // name plays no part in the lookup.
  NRTTI_DECLARE(HealthStandIn, JournalComponent)
  const char* Label() override { return "Health"; }
};

// The tags that reach the game's place on the chain.
std::vector<int32_t>& TagsSeenByTheGame() {
  static std::vector<int32_t> seen;
  return seen;
}
NDefinedComponent* GameCallbackSpy(NEntity* entity, NHashedString tag) {
  // Noted before the call, so tags the game declines are recorded too. The result is passed on
  // unchanged and the chain behaves as it would without the spy.
  TagsSeenByTheGame().push_back(tag.getID());
  return VorlikCreationCallbacks::ExtendedCreation(entity, tag);
}

// The chain as start-up leaves it (engine first, then the game), the two
// test classes in their slots and the engine's health class registered.
class VorlikCreationCallbacksTest : public testing::Test {
 protected:
  void SetUp() override {
    savedChain_ = NDefinitionApplicator::CreationCallbacks;
    // Starts from an empty chain, so callbacks registered elsewhere can neither answer a tag first
    // nor add entries to the lists.
    NDefinitionApplicator::CreationCallbacks = NUtilVector<NDefinitionApplicator::CreationCallback>();
    // The engine has to come first: a tag it answers must never reach the spy, which the last test
    // relies on for "Health".
    NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);
    NDefinitionApplicator::AddCreationCallback(&GameCallbackSpy);
    // A fatal failure here skips the test body, but TearDown still runs and restores the chain.
    ASSERT_TRUE(VorlikCreationCallbacks::RegisterGameComponentClass<BoundingComponent>());
    ASSERT_TRUE(VorlikCreationCallbacks::RegisterGameComponentClass<BGMusicComponent>());
    ASSERT_TRUE(NDefaultCreationCallbacks::RegisterHandler(
        NHashedString("NHealthComponent"), &NDefaultCreationCallbacks::HandleComponent<HealthStandIn>));
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::BuildPath(GAME_FRAME_FIXTURE_DIR).c_str());
    // Dropped so that the definition is loaded afresh instead of coming from a manager an earlier
    // test left behind.
    NDefMgr::DestroyInstance();
    Journal().clear();
    TagsSeenByTheGame().clear();
  }
  void TearDown() override {
    NDefMgr::DestroyInstance();
    NStreamMgr::GetInstance()->RemoveSourceFolder(trov_test::BuildPath(GAME_FRAME_FIXTURE_DIR).c_str());
    // A null handler empties a slot. Without this the test classes would stay registered for
    // whatever runs next in the same process.
    NDefaultCreationCallbacks::RegisterHandler(NHashedString("NHealthComponent"), nullptr);
    VorlikCreationCallbacks::RegisterHandler(BoundingComponent::StaticGetClassName(), nullptr);
    VorlikCreationCallbacks::RegisterHandler(BGMusicComponent::StaticGetClassName(), nullptr);
    NDefinitionApplicator::CreationCallbacks = savedChain_;
  }

  NUtilVector<NDefinitionApplicator::CreationCallback> savedChain_;
};

// One marker object per class, each behind a handler of its own.
NDefinedComponent* Markers() {
  // Only the addresses matter: they are compared with what a lookup returns, and the markers are
  // never attached to an entity.
  static NDefinedComponent markers[VorlikCreationCallbacks::kClassCount];
  return markers;
}
template <unsigned N>
NDefinedComponent* Marker(NEntity*) {
  // A handler receives nothing but the entity, so the index has to be part of the function itself.
  // Each N gives a separate function returning its own marker.
  return &Markers()[N];
}
template <unsigned... N>
std::vector<VorlikCreationCallbacks::Handler> MarkerHandlers(std::integer_sequence<unsigned, N...>) {
  // Expands to &Marker<0>, &Marker<1> and so on, so that element i answers with marker i.
  return {&Marker<N>...};
}

TEST_F(VorlikCreationCallbacksTest, EachClassIsServedUnderExactlyItsTagsInAnyLetterCase) {
  // Fatal, because the loops below use the row number as an index into the handlers and the
  // markers, which both have kClassCount elements.
  ASSERT_EQ(ExpectedTags().size(), VorlikCreationCallbacks::kClassCount);
  ASSERT_EQ(AllTags().size(), VorlikCreationCallbacks::kTagCount);
  const auto handlers =
      MarkerHandlers(std::make_integer_sequence<unsigned, VorlikCreationCallbacks::kClassCount>());
  // This also replaces the two handlers SetUp registered, so every class answers with a marker.
  for (unsigned i = 0; i < ExpectedTags().size(); ++i)
    ASSERT_TRUE(VorlikCreationCallbacks::RegisterHandler(NHashedString(ExpectedTags()[i].first.c_str()),
                                                         handlers[i]));

  NEntity entity;
  for (unsigned i = 0; i < ExpectedTags().size(); ++i) {
    for (const std::string& tag : ExpectedTags()[i].second) {
      // "Door", "door" and "DOOR" must all lead to the same handler.
      for (const std::string& text : {tag, Cased(tag, ::tolower), Cased(tag, ::toupper)}) {
        SCOPED_TRACE(text);
        // Tags of one row share a marker: "Start" and "DebugStart" both give marker 0, while
        // "Teleport" gives marker 1.
        EXPECT_EQ(VorlikCreationCallbacks::ExtendedCreation(&entity, NHashedString(text.c_str())),
                  &Markers()[i]);
      }
    }
  }
  // Every listed tag has been found by now, so an equal count means the map holds no tag beyond
  // the table.
  EXPECT_EQ(VorlikCreationCallbacks::TagMap.size(), VorlikCreationCallbacks::kTagCount);

  // TearDown empties only the two game slots SetUp filled, so the others have to be emptied here.
  for (const auto& row : ExpectedTags())
    VorlikCreationCallbacks::RegisterHandler(NHashedString(row.first.c_str()), nullptr);
}

TEST_F(VorlikCreationCallbacksTest, NoTagOfTheGameIsATagOfTheEngine) {
  // Without this the engine's map could still be empty and answer null for every tag, and the test
  // would pass without checking anything.
  NDefaultCreationCallbacks::TryInitMap();
  for (const std::string& tag : AllTags()) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(NDefaultCreationCallbacks::TagMap(NHashedString(tag.c_str())), nullptr);
  }
}

TEST_F(VorlikCreationCallbacksTest, OnlyClassesOfTheTableTakeASlot) {
  // An engine class, an unknown class and a tag: "Bounding" is a tag of BoundingComponent, but
  // slots go by class name.
  for (const char* name : {"NHealthComponent", "MadeUpComponent", "Bounding"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(VorlikCreationCallbacks::RegisterHandler(NHashedString(name), &Marker<0>));
    EXPECT_EQ(VorlikCreationCallbacks::GetHandler(NHashedString(name)), nullptr);
  }
  // The refused registrations must leave an occupied slot as it was.
  EXPECT_EQ(VorlikCreationCallbacks::GetHandler(BoundingComponent::StaticGetClassName()),
            &NDefaultCreationCallbacks::HandleComponent<BoundingComponent>);
}

TEST_F(VorlikCreationCallbacksTest, AHandlerKeepsTheComponentTheEntityAlreadyHas) {
  NEntity entity;
  BoundingComponent* existing = entity.AddComponent<BoundingComponent>();
  // The entity is searched by class, not by tag, so a component added without any tag is found
  // through "Bounds".
  EXPECT_EQ(VorlikCreationCallbacks::ExtendedCreation(&entity, NHashedString("Bounds")), existing);
  EXPECT_EQ(entity.Components.size(), 1u);

  NDefinedComponent* music = VorlikCreationCallbacks::ExtendedCreation(&entity, NHashedString("Music"));
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->IsA(BGMusicComponent::StaticGetClassName()));
  EXPECT_EQ(music->Owner, &entity);
  // The other tag of the same class returns the component that "Music" has just made, and the
  // count stays at two.
  EXPECT_EQ(VorlikCreationCallbacks::ExtendedCreation(&entity, NHashedString("BGMusic")), music);
  EXPECT_EQ(entity.Components.size(), 2u);

  EXPECT_EQ(VorlikCreationCallbacks::ExtendedCreation(nullptr, NHashedString("Bounding")), nullptr);
}

TEST_F(VorlikCreationCallbacksTest, OtherTagsAreDeclinedSilentlyAndMissingClassesLoggedOncePerTag) {
  trov_test::LoggedOutput log;
  NEntity entity;
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* tag : {"Class", "Health", "NoSuchTag", "Elevator", "Flying"})
      EXPECT_EQ(VorlikCreationCallbacks::ExtendedCreation(&entity, NHashedString(tag)), nullptr) << tag;
  }
  EXPECT_EQ(entity.Components.size(), 0u);
  // Ten calls give two lines. "Elevator" and "Flying" are in the table but have no handler here,
  // while the other three tags are not the game's and leave no trace.
  EXPECT_EQ(log.Lines("VorlikCreationCallbacks"), 2);
  EXPECT_EQ(log.Lines("\"Elevator\""), 1);
  EXPECT_EQ(log.Lines("\"Flying\""), 1);
}

TEST_F(VorlikCreationCallbacksTest, TheMapIsFilledOnFirstUseAndNeverAgain) {
  // Earlier tests may have filled the map, so it is emptied to make the next call a first use.
  VorlikCreationCallbacks::TagMap.clear();
  NEntity entity;
  NDefinedComponent* bounding = VorlikCreationCallbacks::ExtendedCreation(&entity, NHashedString("Bounding"));
  ASSERT_NE(bounding, nullptr);
  EXPECT_EQ(VorlikCreationCallbacks::TagMap.size(), VorlikCreationCallbacks::kTagCount);

  // A filled map is used as it stands.
  VorlikCreationCallbacks::TagMap[NHashedString("Door")] = &Marker<0>;
  // A refill would overwrite the marker put under "Door". No class is registered for that tag, so
  // the lookup below would then give null.
  VorlikCreationCallbacks::TryInitMap();
  EXPECT_EQ(VorlikCreationCallbacks::ExtendedCreation(&entity, NHashedString("Door")), &Markers()[0]);
  EXPECT_EQ(VorlikCreationCallbacks::TagMap.size(), VorlikCreationCallbacks::kTagCount);

  // Clearing also discards the altered "Door" entry, which would otherwise stay in the static map
  // for later tests.
  VorlikCreationCallbacks::TagMap.clear();
  VorlikCreationCallbacks::TryInitMap();
  EXPECT_EQ(VorlikCreationCallbacks::TagMap.size(), VorlikCreationCallbacks::kTagCount);
}

TEST_F(VorlikCreationCallbacksTest, ACookedDefinitionGivesOneComponentPerClassFedByEveryNodeInOrder) {
  NEntity entity;
  NDefinitionApplicator::ApplyDefinition(&entity, NHashedString("GameTags.ndd"));

  ASSERT_NE(entity.GetComponent<BoundingComponent>(), nullptr);
  ASSERT_NE(entity.GetComponent<BGMusicComponent>(), nullptr);
  ASSERT_NE(entity.GetComponent<HealthStandIn>(), nullptr);
  EXPECT_EQ(entity.Components.size(), 3u);
  // Five nodes feed three components. Entries follow the order of the nodes, not of the classes,
  // and each node is applied once.
  const std::vector<std::string> applied = {"Bounding:1", "Health:5", "BGMusic:a", "Bounding:2", "BGMusic:b"};
  EXPECT_EQ(Journal(), applied);

  // Both passes offer every node the engine leaves: never "Health".
  std::vector<int32_t> offered;
  for (int pass = 0; pass < 2; ++pass)
    for (const char* tag : {"Class", "Bound", "music", "Bounding", "BGMUSIC"})
      offered.push_back(NHashedString(tag).getID());
  // Five tags in two passes make ten entries, although the journal above has only five: being
  // offered a tag twice does not apply its node twice.
  EXPECT_EQ(TagsSeenByTheGame(), offered);
}

}  // namespace

/*
 * The tests drive the delete component from both ends: marking an entity as deleted, by TryDelete
 * or by a "Dead" key, and linking entities so that followers hear of a deletion. Listener builds
 * an entity whose component may carry a callback, AddFollower and RemoveFollower change the links,
 * and NotifyFollowers writes to the shared TellLog through TellF and TellG. That log outlives a
 * test, so a test that counts its entries clears it first. RecordingPresentation stands in for the
 * global presentation while it lives and notes what was hidden. The last tests carry links through
 * saved data as GUIDs, which needs entities built and listed by the factory.
 */
#include "engine/entity/NDeleteComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NPresentationInterface.h"
#include "engine/entity/NSerialResource.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/entity/FactoryTestSupport.h"

namespace {

using entity_test::EZText;
using entity_test::FactoryTest;
using entity_test::KeyList;
using entity_test::KeyText;
using entity_test::Node;

// Records which entity's renderables were shown or hidden.
class RecordingPresentation : public NPresentationInterface {
 public:
  // previous_ is read from Instance before SetInstance replaces it, so the destructor can put the
  // earlier presentation back. Guards of this kind have to end in the reverse order of their
  // creation, which block scope ensures.
  RecordingPresentation() : previous_(Instance) { SetInstance(this); }
  ~RecordingPresentation() override { SetInstance(previous_); }
  // A copy would restore the same previous instance a second time, so copying is ruled out.
  RecordingPresentation(const RecordingPresentation&) = delete;
  RecordingPresentation& operator=(const RecordingPresentation&) = delete;

  void SetRenderableVisibility(NRTTIBase* object, bool visible) override {
    // The object is resolved to its entity here, so a test can compare the entry with the address
    // of the entity it deleted.
    calls.emplace_back(Resolve<NEntity>(object), visible);
  }
  std::vector<std::pair<NEntity*, bool>> calls;

 private:
  NPresentationInterface* previous_;
};

// Every call of the follower callbacks: (which function, follower, deleted).
struct Told {
  // 'f' for an entry from TellF and 'g' for one from TellG, so that the log shows which callback
  // ran as well as for whom.
  char function;
  NEntity* follower;
  NEntity* deleted;
};
std::vector<Told>& TellLog() {
  // One log serves the whole test program and keeps its entries from test to test. The tests that
  // count entries therefore call clear() at their start.
  static std::vector<Told> log;
  return log;
}
void TellF(NEntity* follower, NEntity* deleted) { TellLog().push_back({'f', follower, deleted}); }
void TellG(NEntity* follower, NEntity* deleted) { TellLog().push_back({'g', follower, deleted}); }

// An entity with a delete component that listens for what it follows.
std::unique_ptr<NEntity> Listener(void (*function)(NEntity*, NEntity*) = &TellF) {
  auto entity = std::make_unique<NEntity>();
  NDeleteComponent* component = entity->AddComponent<NDeleteComponent>();
  // With a null function the component is present but has no callbacks. AddFollower refuses such
  // an entity as a follower, while it can still serve as a leader.
  if (function) component->OnFollowedDeleted += function;
  return entity;
}

NDeleteComponent* DeleteOf(NEntity* entity) { return entity->GetComponent<NDeleteComponent>(); }
NDeleteComponent* DeleteOf(const std::unique_ptr<NEntity>& entity) { return DeleteOf(entity.get()); }

std::vector<NRTTIBase*> Targets(const NUtilVector<NHandle>& list) {
  std::vector<NRTTIBase*> out;
  // Each handle is turned into the object it stands for at this moment, so the lists can be
  // compared with plain pointers.
  for (NHandle handle : list) out.push_back(handle);
  return out;
}

TEST(NDeleteComponentTest, TryDeleteMarksAndHidesUnlessNotDeletable) {
  struct Case {
    const char* name;
    bool deletable;
    // The argument of each TryDelete call, in order; {true, false} means a deletion for good
    // followed by one that is not.
    std::vector<bool> calls;
    bool deleted;
    bool permanent;
  };
  const Case kCases[] = {
      {"for good", true, {true}, true, true},
      {"not for good", true, {false}, true, false},
      {"the later call decides: false after true", true, {true, false}, true, false},
      {"the later call decides: true after false", true, {false, true}, true, true},
      {"not deletable", false, {true}, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingPresentation presentation;
    NEntity entity;
    NDeleteComponent* component = entity.AddComponent<NDeleteComponent>();
    component->deletable = c.deletable;
    // The last accepted call sets permanent while deleted stays true: after {true, false} the
    // entity is still deleted, but no longer for good.
    for (bool forGood : c.calls) component->TryDelete(forGood);
    EXPECT_EQ(component->deleted, c.deleted);
    EXPECT_EQ(component->permanent, c.permanent);
    // Hidden at once, once per accepted call.
    const size_t hides = c.deletable ? c.calls.size() : 0;
    // Two accepted calls hide the entity twice, and a refused call hides nothing. This is an
    // ASSERT because the loop below would pass without checking anything on an empty list.
    ASSERT_EQ(presentation.calls.size(), hides);
    for (const auto& call : presentation.calls) {
      EXPECT_EQ(call.first, &entity);
      EXPECT_FALSE(call.second);
    }
  }
}

TEST(NDeleteComponentTest, TryDeleteWithoutPresentationStillMarks) {
  // The test means something only when no presentation is installed, so a guard left behind by
  // another test has to show up here and not as a false pass.
  ASSERT_EQ(NPresentationInterface::Instance, nullptr);
  NEntity entity;
  NDeleteComponent* component = entity.AddComponent<NDeleteComponent>();
  component->TryDelete(true);
  EXPECT_TRUE(component->deleted);
}

TEST(NDeleteComponentTest, DeadAndDeletableFromNode) {
  struct Case {
    const char* name;
    bool deletableBefore;
    KeyList keys;
    bool deleted;
    bool permanent;
    bool deletable;
  };
  const Case kCases[] = {
      // The deletable flag is still true when "Dead" is read.
      {"dead and not deletable", true, {{"Deletable", "false"}, {"Dead", "true"}}, true, true, false},
      {"dead in capitals", true, {{"Dead", "TRUE"}}, true, true, true},
      {"dead false", true, {{"Dead", "false"}}, false, false, true},
      {"dead some other word", true, {{"Dead", "yes"}}, false, false, true},
      {"dead on a component not deletable", false, {{"Dead", "true"}}, false, false, false},
      {"deletable again", false, {{"Deletable", "true"}}, false, false, true},
      {"nothing", true, {}, false, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingPresentation presentation;
    NEntity entity;
    NDeleteComponent* component = entity.AddComponent<NDeleteComponent>();
    // The flag is set before the keys are applied, so a row shows both what the component started
    // with and what a "Deletable" key changes.
    component->deletable = c.deletableBefore;
    // The last argument is false for definition data; the test of saved counts passes true to have
    // the lists read.
    component->ApplyDefinitionData(Node("Delete", c.keys), NUtilVector<NString>(), false);
    EXPECT_EQ(component->deleted, c.deleted);
    EXPECT_EQ(component->permanent, c.permanent);
    EXPECT_EQ(component->deletable, c.deletable);
    // A "Dead" key that takes effect hides the entity once, just as a single TryDelete call does.
    // A row whose entity is not deleted expects no call at all.
    EXPECT_EQ(presentation.calls.size(), c.deleted ? 1u : 0u);
  }
}

TEST(NDeleteComponentTest, SavedStateHoldsDeadOnlyForAPermanentDeletion) {
  struct Case {
    const char* name;
    std::vector<bool> calls;
    // "<absent>" is the text expected from KeyText when the section has no such key, which sets a
    // missing "Dead" apart from one that says "false".
    const char* dead;
  };
  const Case kCases[] = {
      {"for good", {true}, "true"},
      {"not for good", {false}, "<absent>"},
      {"for good, then not", {true, false}, "<absent>"},
      {"never deleted", {}, "<absent>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NEntity entity;
    NDeleteComponent* component = entity.AddComponent<NDeleteComponent>();
    for (bool forGood : c.calls) component->TryDelete(forGood);
    NSerialDataPackage package;
    component->SaveToSerialData(package);
    const NDefFileNode& section = package.node.GetChildByName(NHashedString("Delete"));
    // The section is expected even for an entity that was never deleted. "Dead" may be left out,
    // but the two counts are written as "0" when the lists are empty.
    ASSERT_FALSE(section.Null);
    EXPECT_EQ(KeyText(section, "Dead"), c.dead);
    EXPECT_EQ(EZText(section, "NumFollowers"), "0");
    EXPECT_EQ(EZText(section, "NumFollowed"), "0");
  }
}

TEST(NDeleteComponentTest, OnlyFollowersWithCallbacksAreLinked) {
  auto leader = Listener(nullptr);
  NEntity bare;
  auto deaf = Listener(nullptr);
  auto listening = Listener();
  // Three followers are refused in turn: a null pointer, an entity without a delete component, and
  // one whose component has no callbacks. None of them may leave half a link, so the deaf entity's
  // followed list is checked too.
  DeleteOf(leader)->AddFollower(nullptr);
  DeleteOf(leader)->AddFollower(&bare);
  DeleteOf(leader)->AddFollower(deaf.get());
  EXPECT_EQ(DeleteOf(leader)->followers.size(), 0u);
  EXPECT_EQ(DeleteOf(deaf)->followed.size(), 0u);

  DeleteOf(leader)->AddFollower(listening.get());
  EXPECT_EQ(Targets(DeleteOf(leader)->followers), std::vector<NRTTIBase*>{listening.get()});
  // A link is kept on both sides: the leader lists the follower, and the follower lists the leader
  // among the entities it follows.
  EXPECT_EQ(Targets(DeleteOf(listening)->followed), std::vector<NRTTIBase*>{leader.get()});
}

TEST(NDeleteComponentTest, FollowersAreToldInOrderAndLeadersForgetTheDeleted) {
  TellLog().clear();
  auto leader = Listener(nullptr);
  auto first = Listener(&TellF);
  auto second = Listener(&TellG);
  // The deleted entity itself follows two others.
  DeleteOf(leader)->OnFollowedDeleted += &TellF;
  auto upstreamA = Listener(nullptr);
  auto upstreamB = Listener(nullptr);
  auto bystander = Listener();
  // The bystander is linked ahead of the leader, so the clean-up in upstreamA has to pick out the
  // right entry and cannot just empty the list.
  DeleteOf(upstreamA)->AddFollower(bystander.get());
  DeleteOf(upstreamA)->AddFollower(leader.get());
  DeleteOf(upstreamB)->AddFollower(leader.get());
  DeleteOf(leader)->AddFollower(first.get());
  DeleteOf(leader)->AddFollower(second.get());

  // The notification works in two directions: followers get their callbacks in the order they were
  // linked, and the entities the leader follows drop it from their lists. The leader's own
  // callback must not run, hence two log entries and not three.
  DeleteOf(leader)->NotifyFollowers();

  ASSERT_EQ(TellLog().size(), 2u);
  EXPECT_EQ(TellLog()[0].function, 'f');
  EXPECT_EQ(TellLog()[0].follower, first.get());
  EXPECT_EQ(TellLog()[0].deleted, leader.get());
  EXPECT_EQ(TellLog()[1].function, 'g');
  EXPECT_EQ(TellLog()[1].follower, second.get());
  EXPECT_EQ(TellLog()[1].deleted, leader.get());
  EXPECT_EQ(Targets(DeleteOf(upstreamA)->followers), std::vector<NRTTIBase*>{bystander.get()});
  EXPECT_TRUE(DeleteOf(upstreamB)->followers.empty());
  // Its own lists stay: the entity is destroyed right after.
  EXPECT_EQ(DeleteOf(leader)->followers.size(), 2u);
  EXPECT_EQ(DeleteOf(leader)->followed.size(), 2u);
}

TEST(NDeleteComponentTest, EveryFunctionOfAFollowerRunsAndGoneFollowersAreSkipped) {
  TellLog().clear();
  auto leader = Listener(nullptr);
  auto gone = Listener();
  auto both = Listener(&TellF);
  DeleteOf(both)->OnFollowedDeleted += &TellG;
  DeleteOf(leader)->AddFollower(gone.get());
  DeleteOf(leader)->AddFollower(both.get());
  // The entity goes while the leader still holds a handle to it. That handle no longer leads to an
  // entity, so NotifyFollowers has to pass over it and go on to the next follower.
  gone.reset();

  DeleteOf(leader)->NotifyFollowers();

  ASSERT_EQ(TellLog().size(), 2u);
  EXPECT_EQ(TellLog()[0].function, 'f');
  EXPECT_EQ(TellLog()[1].function, 'g');
  // Both entries name the same follower: its two functions run in the order they were added, and
  // the destroyed one left no entry.
  EXPECT_EQ(TellLog()[0].follower, both.get());
  EXPECT_EQ(TellLog()[1].follower, both.get());
}

TEST(NDeleteComponentTest, LinkingTwiceTellsTwiceAndRemovingUndoesOneLink) {
  TellLog().clear();
  auto leader = Listener(nullptr);
  auto follower = Listener();
  auto other = Listener();
  DeleteOf(leader)->AddFollower(follower.get());
  DeleteOf(leader)->AddFollower(other.get());
  DeleteOf(leader)->AddFollower(follower.get());
  DeleteOf(leader)->NotifyFollowers();
  // Links are not merged: the list is follower, other, follower, which makes three calls, two of
  // them for the same entity.
  EXPECT_EQ(TellLog().size(), 3u);

  DeleteOf(leader)->RemoveFollower(follower.get());
  // Removing takes out the first matching entry. From follower, other, follower it leaves other,
  // follower; on the far side, two entries for the leader become one.
  EXPECT_EQ(Targets(DeleteOf(leader)->followers), (std::vector<NRTTIBase*>{other.get(), follower.get()}));
  EXPECT_EQ(Targets(DeleteOf(follower)->followed), std::vector<NRTTIBase*>{leader.get()});
  DeleteOf(leader)->RemoveFollower(follower.get());
  EXPECT_EQ(Targets(DeleteOf(leader)->followers), std::vector<NRTTIBase*>{other.get()});
  EXPECT_TRUE(DeleteOf(follower)->followed.empty());
  // Nothing left to remove: nothing changes.
  DeleteOf(leader)->RemoveFollower(follower.get());
  EXPECT_EQ(DeleteOf(leader)->followers.size(), 1u);
}

TEST(NDeleteComponentTest, IdentityTagsAndCreation) {
  NDeleteComponent component;
  EXPECT_STREQ(component.GetClassName().getString(), "NDeleteComponent");
  EXPECT_TRUE(component.IsA(NHashedString("NSerialComponent")));
  EXPECT_STREQ(component.GetSerialDataTag().getString(), "Delete");
  // Both tags have to lead to the same component class, so definitions may use either word. The
  // component itself saves under "Delete".
  for (const char* tag : {"Delete", "Deletion"}) {
    SCOPED_TRACE(tag);
    NEntity entity;
    NDefinedComponent* made = NDefaultCreationCallbacks::DefaultCreation(&entity, NHashedString(tag));
    ASSERT_NE(made, nullptr);
    // The pointer returned is the one the entity holds, which shows that the creation attached the
    // component and did not just allocate it.
    EXPECT_EQ(made, entity.GetComponent<NDeleteComponent>());
  }
}

class NDeleteComponentSaveTest : public FactoryTest {
 protected:
  // A listening entity built under the GUID.
  NEntity* BuildListener(const char* name, const char* guid) {
    const NHashedString definition = Define(name, {Node("GUID", {{"GUID", guid}}), Node("Delete")});
    NEntity* entity = NEntityFactory::BuildEntity(definition, NHashedString("NEntity"));
    // The callback is added after the build because a follower without one would be refused by
    // AddFollower. The null check lets the test's own assertion report a failed build.
    if (entity) DeleteOf(entity)->OnFollowedDeleted += &TellF;
    return entity;
  }
};

TEST_F(NDeleteComponentSaveTest, FollowLinksSurviveASaveAsGUIDs) {
  NEntity* leader = BuildListener("delete_leader.ndd", "10");
  NEntity* first = BuildListener("delete_first.ndd", "11");
  NEntity* second = BuildListener("delete_second.ndd", "12");
  ASSERT_TRUE(leader && first && second);
  DeleteOf(leader)->AddFollower(first);
  DeleteOf(leader)->AddFollower(second);
  // The leader also follows the first entity, so the saved section has an entry in each of its two
  // lists.
  DeleteOf(first)->AddFollower(leader);

  NSerialDataPackage package;
  DeleteOf(leader)->SaveToSerialData(package);
  const NDefFileNode& section = package.node.GetChildByName(NHashedString("Delete"));
  EXPECT_EQ(EZText(section, "NumFollowers"), "2");
  // GUIDs are written as eight hexadecimal digits: the "11" given to the first listener comes out
  // as "00000011".
  EXPECT_EQ(EZText(section, "Followers[0]"), "00000011");
  EXPECT_EQ(EZText(section, "Followers[1]"), "00000012");
  EXPECT_EQ(EZText(section, "NumFollowed"), "1");
  EXPECT_EQ(EZText(section, "Followed[0]"), "00000011");

  // The new component belongs to an entity outside the factory's list. Its links have to come from
  // the saved GUIDs, which are looked up among the entities that are still alive.
  NEntity reloaded;
  NDeleteComponent* again = reloaded.AddComponent<NDeleteComponent>();
  again->LoadFromSerialData(package);
  EXPECT_EQ(Targets(again->followers), (std::vector<NRTTIBase*>{first, second}));
  EXPECT_EQ(Targets(again->followed), std::vector<NRTTIBase*>{first});
}

TEST_F(NDeleteComponentSaveTest, SavedCountsNeverReachPastTheKeysPresent) {
  NEntity* follower = BuildListener("delete_follower.ndd", "21");
  ASSERT_NE(follower, nullptr);
  // This listener has no GUID and is linked before the saved data is applied. Finding it in the
  // list afterwards shows that the load left the existing link in place.
  auto buildTime = Listener();
  struct Case {
    const char* name;
    KeyList ez;
    // For the two oversized counts this equals the number of keys in the node. A count of
    // 2147483647 next to one entry makes two keys and so two slots, the second of them null; a
    // lone count key makes one slot.
    unsigned followers;  // list size afterwards
    bool keepsBuildTimeLink;
  };
  const Case kCases[] = {
      {"forged huge count", {{"NumFollowers", "2147483647"}, {"Followers[0]", "00000021"}}, 2, false},
      {"forged count, no entries", {{"NumFollowers", "1000000"}}, 1, true},
      {"negative count", {{"NumFollowers", "-4"}, {"Followers[0]", "00000021"}}, 1, true},
      {"zero count", {{"NumFollowers", "0"}}, 1, true},
      {"no count", {{"Followers[0]", "00000021"}}, 1, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NEntity entity;
    NDeleteComponent* component = entity.AddComponent<NDeleteComponent>();
    component->AddFollower(buildTime.get());
    // The saved keys sit in an "EZNode" child and not on the section itself, so the node is built
    // with an empty key list and one child.
    component->ApplyDefinitionData(Node("Delete", {}, {Node("EZNode", c.ez)}), NUtilVector<NString>(), true);
    EXPECT_EQ(component->followers.size(), c.followers);
    EXPECT_TRUE(component->followed.empty());
    if (c.keepsBuildTimeLink) {
      EXPECT_EQ(static_cast<NRTTIBase*>(component->followers[0]), buildTime.get());
    } else if (c.followers > 1) {
      // Here the saved entry has taken the place of the link made at build time, and the slot
      // without an entry stays null.
      EXPECT_EQ(static_cast<NRTTIBase*>(component->followers[0]), follower);
      EXPECT_EQ(static_cast<NRTTIBase*>(component->followers[1]), nullptr);
    }
  }
  // The same cap for the followed list.
  NEntity entity;
  NDeleteComponent* component = entity.AddComponent<NDeleteComponent>();
  component->ApplyDefinitionData(Node("Delete", {}, {Node("EZNode", {{"NumFollowed", "999999999"}})}),
                                 NUtilVector<NString>(), true);
  // One key is present, so one slot is the most that the huge count may produce.
  EXPECT_LE(component->followed.size(), 1u);
}

}  // namespace

/*
 * Checks the store that keeps saved packages by GUID in named data sets, and the counter in it
 * that hands out run-time GUIDs. A GUID counts as taken while a package, a listed entity or a
 * handle reservation holds it; the counter steps over those, and a recall can move it back. Sets
 * can be copied, cleared and read on their own. The store, the entity list and the handle table
 * are all shared, so the order of draws, recalls and clean-up decides which numbers the tests
 * expect.
 */
#include "engine/entity/NSerialResource.h"

#include <gtest/gtest.h>

#include "engine/core/NHandle.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"

namespace {

// The default-constructed name selects the live set, which is also the one used by calls that are
// given no set name.
const NHashedString kLive;

class NSerialResourceTest : public testing::Test {
 protected:
  void SetUp() override { NSerialResource::DestroyInstance(); }
  // Reservations are cleared along with the store because the counter skips reserved GUIDs: one
  // left at C0000001 would shift the numbers in the next test.
  void TearDown() override {
    NSerialResource::DestroyInstance();
    NHandleTable* handles = NHandleTable::GetInstance();
    handles->ReservedKeys.clear();
    handles->ReservedGUIDs.clear();
  }
  // Asks for the instance on each call, since a reference kept across DestroyInstance would
  // dangle. The first call after a destroy creates a new store.
  NSerialResource& Store() { return *NSerialResource::GetInstance(); }

  // A package with one section holding one key.
  static NSerialDataPackage Package(const char* section, const char* key, const char* value) {
    NSerialDataPackage package;
    NDefFileNode node;
    node.Name = NHashedString(section);
    node.SetKeyValue(NHashedString(key), value);
    package.node.AddChild(node);
    return package;
  }
  // The content does not matter; the package is there to mark the GUID as taken.
  void Packaged(unsigned int guid) { Store().SetSerialData(guid, Package("Health", "Health", "1")); }
};

TEST_F(NSerialResourceTest, CounterHandsOutFreshRunTimeGUIDs) {
  // Each case prepares a fresh store, then draws GUIDs in turn.
  struct Case {
    const char* name;
    uint32_t counter;                  // 0: leave the new set's counter
    std::vector<uint32_t> packaged;    // GUIDs with packages in the live set
    std::vector<uint32_t> expected;
  };
  // The range runs from C0000000 to FFFFFFFE, as FFFFFFFF means no target. In "wraps past
  // packaged" the counter starts at FFFFFFFE, finds it packaged, passes FFFFFFFF, wraps to
  // C0000000, finds that packaged too and hands out C0000001.
  const Case kCases[] = {
      {"fresh set", 0, {}, {0xC0000000u, 0xC0000001u, 0xC0000002u}},
      {"skips packaged", 0, {0xC0000000u, 0xC0000001u}, {0xC0000002u, 0xC0000003u}},
      {"skips a packaged gap", 0, {0xC0000001u}, {0xC0000000u, 0xC0000002u}},
      {"wraps from FFFFFFFF", 0xFFFFFFFEu, {}, {0xFFFFFFFEu, 0xC0000000u, 0xC0000001u}},
      {"wraps past packaged", 0xFFFFFFFEu, {0xFFFFFFFEu, 0xC0000000u}, {0xC0000001u}},
      {"counter outside the range restarts it", 0x00000010u, {}, {0xC0000000u}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Packages and the counter would otherwise carry over from one case to the next.
    NSerialResource::DestroyInstance();
    for (uint32_t guid : c.packaged) Packaged(guid);
    if (c.counter) Store().GetDataSet(kLive).nextAssignedGUID = c.counter;
    for (uint32_t expected : c.expected) EXPECT_EQ(Store().GetNextAssignedGUID(), expected);
  }
}

TEST_F(NSerialResourceTest, CounterSkipsGUIDsOfListedEntitiesAndReservations) {
  NEntity live;
  NEntityFactory::ListEntity(&live, 0xC0000000u);
  // C0000000 is held by the listed entity and C0000001 by this reservation, so the first free
  // number is C0000002.
  NHandleTable::GetInstance()->ReserveHandle(0xC0000001u, 0);
  EXPECT_EQ(Store().GetNextAssignedGUID(), 0xC0000002u);

  // A recall never rewinds onto a GUID still held, nor drops its package.
  Packaged(0xC0000000u);
  Store().RecallAssignedGUID(0xC0000000u);
  EXPECT_TRUE(Store().HasSerialData(0xC0000000u));
  EXPECT_EQ(Store().GetNextAssignedGUID(), 0xC0000003u);

  // Once the entity is gone its GUID is free again.
  NEntityFactory::UnlistEntity(&live);
  Store().RecallAssignedGUID(0xC0000000u);
  EXPECT_FALSE(Store().HasSerialData(0xC0000000u));
  // The recall moved the counter back to C0000000. The next draw passes the reserved C0000001 and
  // gives C0000002 again: it was handed out before, but nothing holds it.
  EXPECT_EQ(Store().GetNextAssignedGUID(), 0xC0000000u);
  // The rewind skips what is held above it.
  EXPECT_EQ(Store().GetNextAssignedGUID(), 0xC0000002u);
}

TEST_F(NSerialResourceTest, RecallGivesARunTimeGUIDBack) {
  // Hands out C0000000 to C0000003, so the recall below has to move the counter back from
  // C0000004.
  for (int i = 0; i < 4; ++i) Store().GetNextAssignedGUID();
  Packaged(0xC0000001u);
  Store().RecallAssignedGUID(0xC0000001u);
  EXPECT_FALSE(Store().HasSerialData(0xC0000001u));
  EXPECT_EQ(Store().GetNextAssignedGUID(), 0xC0000001u);
  // Handed out again, the old ones above it follow as the counter goes on.
  EXPECT_EQ(Store().GetNextAssignedGUID(), 0xC0000002u);

  // An authored GUID drops its package but never becomes the counter.
  Packaged(0x42u);
  Store().RecallAssignedGUID(0x42u);
  EXPECT_FALSE(Store().HasSerialData(0x42u));
  EXPECT_EQ(Store().GetNextAssignedGUID(), 0xC0000003u);

  // Steps past C0000004 without handing it out, so the next draw gives C0000005.
  Store().AdvanceAssignedGUID();
  EXPECT_EQ(Store().GetNextAssignedGUID(), 0xC0000005u);
}

// Reading a missing GUID stores no package, but it does create the data set it names, with a fresh
// counter.
TEST_F(NSerialResourceTest, MissingPackageAnswersTheSharedEmptyOneReadOnly) {
  const NHashedString set("checkpoint_death");
  // Starts as true, so the check below shows that the call really writes the flag.
  bool found = true;
  const NSerialDataPackage& missing = Store().GetSerialData(7, &found, set);
  EXPECT_FALSE(found);
  EXPECT_TRUE(missing.IsEmpty());
  EXPECT_EQ(missing.node.Name, NHashedString("KVPs"));
  EXPECT_EQ(&missing, &NSerialResource::EmptyPackage());
  EXPECT_TRUE(Store().dataSets.exists(set));
  EXPECT_EQ(Store().GetDataSet(set).nextAssignedGUID, 0xC0000000u);
  // A null flag pointer is allowed.
  EXPECT_TRUE(Store().GetSerialData(7, nullptr).IsEmpty());

  Store().SetSerialData(7, Package("Health", "Health", "3"));
  const NSerialDataPackage& stored = Store().GetSerialData(7, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(stored.node.GetChildByName(NHashedString("Health")).GetKeyValue(NHashedString("Health")), "3");
  // The reference in stored points at the package being cleared, so it must not be used from here
  // on.
  Store().ClearSerialData(7);
  EXPECT_FALSE(Store().HasSerialData(7));
}

TEST_F(NSerialResourceTest, CopiesOfSetsAreDeepAndClearingLeavesOneLiveSet) {
  const NHashedString checkpoint("checkpoint_death");
  Store().SetSerialData(5, Package("Health", "Health", "10"));
  Store().GetNextAssignedGUID();
  Store().CopyLiveDataSet(kLive, checkpoint);

  // Changes the live package after the copy. The checkpoint must still read "10" and keep the
  // counter it was copied with, C0000001 after one draw.
  Store().SetSerialData(5, Package("Health", "Health", "1"));
  const NSerialDataPackage& copy = Store().GetSerialData(5, nullptr, checkpoint);
  EXPECT_EQ(copy.node.GetChildByName(NHashedString("Health")).GetKeyValue(NHashedString("Health")), "10");
  EXPECT_EQ(Store().GetDataSet(checkpoint).nextAssignedGUID, 0xC0000001u);

  // Onto itself: unchanged.
  Store().CopyLiveDataSet(checkpoint, checkpoint);
  EXPECT_TRUE(Store().HasSerialData(5, checkpoint));

  // Clearing a set that does not exist must not create it, unlike reading from one.
  Store().ClearLiveDataSet(NHashedString("never_made"));
  EXPECT_FALSE(Store().dataSets.exists(NHashedString("never_made")));

  Store().ClearMemory();
  EXPECT_EQ(Store().dataSets.size(), 1u);
  EXPECT_TRUE(Store().dataSets.exists(kLive));
  EXPECT_EQ(Store().GetDataSet(kLive).packages.size(), 0u);
  // The counter had moved on to C0000001, so this shows that the live set is made anew rather than
  // just emptied.
  EXPECT_EQ(Store().GetDataSet(kLive).nextAssignedGUID, 0xC0000000u);
}

// A new package counts as empty although its root node has a name. A loose string and a key are
// tried on separate packages, so neither can hide the other.
TEST_F(NSerialResourceTest, PackageEmptinessCountsKeysChildrenAndStrings) {
  NSerialDataPackage package;
  EXPECT_TRUE(package.IsEmpty());
  package.strings.push(NString("x"));
  EXPECT_FALSE(package.IsEmpty());
  NSerialDataPackage keyed;
  keyed.node.SetKeyValue(NHashedString("k"), "v");
  EXPECT_FALSE(keyed.IsEmpty());
}

}  // namespace

/*
 * Exercises the handle table that maps integer keys to live objects, and the reservations that tie
 * a key to a GUID so a rebuilt object can take over its predecessor's key. The table, its key
 * counter and its shutdown flag are static state shared by the whole process, so the fixture
 * resets them around each test. Objects made in a test body die before TearDown drops the table.
 */
#include "engine/core/NHandle.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/NRTTIBase.h"

namespace {

class NTestEntity : public NRTTIBase {
  NRTTI_DECLARE(NTestEntity, NRTTIBase)
};

// Each test starts on an empty table with the key counter at its start value.
class NHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the reset so that TearDown can put the counter back.
    savedNextKey = NHandleTable::NextKey;
    NHandleTable::DestroyInstance();
    // Must follow DestroyInstance, which sets this flag.
    NHandleTable::bShutDown = false;
    NHandleTable::NextKey = 1;
  }
  void TearDown() override {
    NHandleTable::DestroyInstance();
    NHandleTable::bShutDown = false;
    // The counter only moves forward across tests: saved 50 and ended at 3 gives 50, while ended
    // at 60 stays 60. Zero means the counter ran out, and the saved value replaces it.
    if (NHandleTable::NextKey < savedNextKey && NHandleTable::NextKey != 0)
      NHandleTable::NextKey = savedNextKey;
    if (NHandleTable::NextKey == 0) NHandleTable::NextKey = savedNextKey;
  }
  NHandleTable* table() { return NHandleTable::GetInstance(); }
  uint32_t savedNextKey = 1;
};

TEST_F(NHandleTest, NullHandleResolvesToNothing) {
  NHandle h;
  EXPECT_EQ(h.Key, 0u);
  EXPECT_EQ(static_cast<NRTTIBase*>(h), nullptr);
  EXPECT_EQ(static_cast<NRTTIBase*>(NHandle(12345)), nullptr);
  EXPECT_EQ(NRTTIBase::GetHandle(nullptr), NHandle());
}

TEST_F(NHandleTest, ObjectsGetConsecutiveKeysFromOne) {
  NTestEntity a, b;
  EXPECT_EQ(a.GetHandle().Key, 1u);
  EXPECT_EQ(b.GetHandle().Key, 2u);
  EXPECT_EQ(static_cast<NRTTIBase*>(a.GetHandle()), &a);
  EXPECT_EQ(a.GetHandle().operator->(), &a);
}

TEST_F(NHandleTest, DestroyedObjectResolvesToNothingAndItsKeyIsNeverReused) {
  auto a = std::make_unique<NTestEntity>();
  NHandle kept = a->GetHandle();
  a.reset();
  EXPECT_EQ(static_cast<NRTTIBase*>(kept), nullptr);
  NTestEntity b;
  EXPECT_NE(b.GetHandle(), kept);
  EXPECT_EQ(static_cast<NRTTIBase*>(kept), nullptr);
}

TEST_F(NHandleTest, RebuiltEntityClaimsReservedKeyAndOldHandlesRelink) {
  const unsigned kGuid = 0xC0000010u;
  auto first = std::make_unique<NTestEntity>();
  NHandle kept = first->GetHandle();
  // The factory reserves the key before the entity dies.
  EXPECT_EQ(table()->ReserveHandle(kGuid, kept.Key), kept);
  first.reset();
  EXPECT_EQ(static_cast<NRTTIBase*>(kept), nullptr);
  // The reservation belongs to the table, so it outlives the object whose key it holds.
  EXPECT_EQ(table()->LookUpReservationFromKey(kept.Key), kGuid);

  NTestEntity rebuilt;
  // Key 1 is still reserved, so the new object starts with key 2. The claim moves it to key 1, and
  // key 2 then resolves to nothing.
  NHandle ownFirstKey = rebuilt.GetHandle();
  table()->TryClaimHandleReservation(&rebuilt, kGuid);
  EXPECT_EQ(rebuilt.GetHandle(), kept);
  EXPECT_EQ(static_cast<NRTTIBase*>(kept), &rebuilt);
  EXPECT_EQ(static_cast<NRTTIBase*>(ownFirstKey), nullptr);
  // The reservation is used up.
  EXPECT_EQ(table()->LookUpReservationFromKey(kept.Key), 0xFFFFFFFFu);
  NTestEntity other;
  table()->TryClaimHandleReservation(&other, kGuid);
  EXPECT_NE(other.GetHandle(), kept);
}

TEST_F(NHandleTest, ClaimWithoutReservationOrObjectChangesNothing) {
  NTestEntity a;
  NHandle before = a.GetHandle();
  table()->TryClaimHandleReservation(&a, 77);
  table()->TryClaimHandleReservation(nullptr, 77);
  EXPECT_EQ(a.GetHandle(), before);
  EXPECT_EQ(static_cast<NRTTIBase*>(before), &a);
}

TEST_F(NHandleTest, SecondReservationForOneGuidIsRefused) {
  EXPECT_EQ(table()->ReserveHandle(5, 40).Key, 40u);
  // A refused request returns the null handle and records nothing for key 41.
  EXPECT_EQ(table()->ReserveHandle(5, 41), NHandle());
  EXPECT_EQ(table()->LookUpReservationFromGUID(5), 40u);
  EXPECT_EQ(table()->LookUpReservationFromKey(41), 0xFFFFFFFFu);
}

TEST_F(NHandleTest, FreshReservationsShareTheObjectKeyCounter) {
  NTestEntity a;                                    // key 1
  // Passing key 0 asks for the next key from the counter. Object a has already used key 1, though
  // its handle was never requested.
  EXPECT_EQ(table()->ReserveHandle(9, 0).Key, 2u);  // key 2
  NTestEntity b;
  EXPECT_EQ(b.GetHandle().Key, 3u);
}

TEST_F(NHandleTest, LookUpByGuidReservesOnceAndMirrorsByKey) {
  EXPECT_EQ(table()->LookUpReservationFromKey(1), 0xFFFFFFFFu);
  // This lookup is not a pure query: a GUID without a reservation gets one here, and later calls
  // return the same key.
  unsigned k = table()->LookUpReservationFromGUID(0x1234);
  EXPECT_NE(k, 0u);
  EXPECT_EQ(table()->LookUpReservationFromGUID(0x1234), k);
  EXPECT_EQ(table()->LookUpReservationFromKey(k), 0x1234u);
}

TEST_F(NHandleTest, SpentKeyCounterNeverWrapsOntoLiveKeys) {
  // Leaves one usable key; the unsigned increment after it wraps to 0.
  NHandleTable::NextKey = 0xFFFFFFFFu;
  NTestEntity last;
  EXPECT_EQ(last.GetHandle().Key, 0xFFFFFFFFu);
  // The counter is spent: no key is handed out twice, nor key 0 as a real key.
  NTestEntity overflow;
  EXPECT_EQ(overflow.GetHandle(), NHandle());
  EXPECT_EQ(table()->ReserveHandle(3, 0), NHandle());
  EXPECT_EQ(static_cast<NRTTIBase*>(last.GetHandle()), &last);
}

TEST_F(NHandleTest, TableAfterShutDownStartsEmptyButKeepsCounting) {
  NTestEntity a;
  NHandle h = a.GetHandle();
  NHandleTable::DestroyInstance();
  EXPECT_TRUE(NHandleTable::bShutDown);
  // Object a is still alive, but the replacement table has no entry for its key.
  EXPECT_EQ(static_cast<NRTTIBase*>(h), nullptr);
  NTestEntity b;
  EXPECT_GT(b.GetHandle().Key, h.Key);
}

}  // namespace

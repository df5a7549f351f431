/*
 * Tests a check that tables of function pointers have been filled in before use. A slot list macro
 * defines, resets and reports the slots of a sample table into an NSeamReport, which sorts out
 * empty slots and excuses that match nothing. NSeamCheck::Enforce then turns such a report into
 * log lines and a fault count, or ends the process at the first fault. The report tests use
 * hand-made entries, so they do not depend on the sample table.
 */
#include "engine/core/NSeamCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/CapturedOutput.h"

namespace {

using SeamNames = std::vector<std::string>;

// A small table of two slots, the way the service tables keep theirs.
struct SeamCheckSampleTable {
  // Slots are static pointers shared by the whole program, so a test that fills them has to empty
  // them again.
  static void (*Poll)(int);
  static bool (*Ready)();
  static void Reset();
  static void ListSlots(NSeamReport& report);
};

// The one list of slots. Each use passes a different macro as X, so a slot added here is defined,
// reset and reported together, in this order.
#define SEAM_CHECK_SAMPLE_SLOTS(X) \
  X(SeamCheckSampleTable, Poll)    \
  X(SeamCheckSampleTable, Ready)

// Expands to one out-of-class definition for each static pointer declared above.
SEAM_CHECK_SAMPLE_SLOTS(TROV_SEAM_SLOT_DEFINE)
void SeamCheckSampleTable::Reset() { SEAM_CHECK_SAMPLE_SLOTS(TROV_SEAM_SLOT_RESET) }
void SeamCheckSampleTable::ListSlots(NSeamReport& report) { SEAM_CHECK_SAMPLE_SLOTS(TROV_SEAM_SLOT_REPORT) }

#undef SEAM_CHECK_SAMPLE_SLOTS

void SeamSamplePoll(int) {}
bool SeamSampleReady() { return true; }

TEST(NSeamCheck, TheSlotListDefinesEmptiesAndNamesEverySlot) {
  // Defined null.
  NSeamReport before;
  SeamCheckSampleTable::ListSlots(before);
  EXPECT_EQ(before.Size(), 2u);
  // Nothing has been assigned yet, so both slots are reported empty, in list order.
  EXPECT_EQ(before.EmptySlots(), (SeamNames{"SeamCheckSampleTable::Poll", "SeamCheckSampleTable::Ready"}));

  SeamCheckSampleTable::Poll = &SeamSamplePoll;
  SeamCheckSampleTable::Ready = &SeamSampleReady;
  NSeamReport filled;
  SeamCheckSampleTable::ListSlots(filled);
  EXPECT_EQ(filled.EmptySlots(), SeamNames{});

  // One slot emptied is the one named.
  SeamCheckSampleTable::Ready = nullptr;
  NSeamReport oneEmpty;
  SeamCheckSampleTable::ListSlots(oneEmpty);
  EXPECT_EQ(oneEmpty.EmptySlots(), SeamNames{"SeamCheckSampleTable::Ready"});

  // Poll holds a function here, so finding it null afterwards shows that Reset cleared it.
  SeamCheckSampleTable::Poll = &SeamSamplePoll;
  SeamCheckSampleTable::Reset();
  EXPECT_EQ(SeamCheckSampleTable::Poll, nullptr);
  EXPECT_EQ(SeamCheckSampleTable::Ready, nullptr);
}

// Runs slots and excuses through a report and compares both result lists, including their order.
// An excuse only removes a slot from the empty list; Size still counts that slot. An excuse is
// stale when no slot with the same table and name was added, whether or not the slot is filled.
TEST(NSeamCheck, EmptySlotsAreTheOnesNotExcusedAndAnExcuseWithoutASlotIsStale) {
  struct Slot {
    const char* table;
    const char* slot;
    bool filled;
  };
  struct Excuse {
    const char* table;
    const char* slot;
  };
  struct Case {
    const char* what;
    std::vector<Slot> slots;
    std::vector<Excuse> excuses;
    SeamNames empty;
    SeamNames stale;
  };
  const Case kCases[] = {
      {"nothing reported", {}, {}, {}, {}},
      {"all filled", {{"A", "x", true}, {"B", "x", true}}, {}, {}, {}},
      {"empty ones in the order added",
       {{"B", "y", false}, {"A", "x", true}, {"A", "z", false}},
       {},
       {"B::y", "A::z"},
       {}},
      {"an excused empty slot is no fault",
       {{"A", "x", false}, {"A", "y", false}},
       {{"A", "y"}},
       {"A::x"},
       {}},
      {"an excused filled slot is no fault either", {{"A", "x", true}}, {{"A", "x"}}, {}, {}},
      // The same slot name in another table is another slot.
      {"an excuse names table and slot", {{"A", "x", false}, {"B", "x", false}}, {{"B", "x"}}, {"A::x"}, {}},
      {"an excuse of no reported slot is stale",
       {{"A", "x", true}},
       {{"A", "gone"}, {"Gone", "x"}},
       {},
       {"A::gone", "Gone::x"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NSeamReport report;
    for (const Slot& s : c.slots) report.Add(s.table, s.slot, s.filled);
    for (const Excuse& e : c.excuses) report.Excuse(e.table, e.slot);
    EXPECT_EQ(report.EmptySlots(), c.empty);
    EXPECT_EQ(report.StaleExcuses(), c.stale);
    EXPECT_EQ(report.Size(), c.slots.size());
  }
}

// Gives two empty slots and one stale excuse, three faults in all. TickControls is filled and must
// never be mentioned.
NSeamReport SeamReportWithThreeFaults() {
  NSeamReport report;
  report.Add("NSampleServices", "PollInput", false);
  report.Add("NSampleServices", "TickControls", true);
  report.Add("NSampleInterface", "Instance", false);
  report.Excuse("NSampleServices", "Removed");
  return report;
}

TEST(NSeamCheck, WithoutStoppingEveryFaultIsLoggedOnItsOwnLineAndTheProgramGoesOn) {
  // Starts at a value no count can have, so the result must come from Enforce.
  int faults = -1;
  std::string log;
  {
    trov_test::LoggedOutput output;
    ::testing::internal::CaptureStderr();
    // With false as the second argument, Enforce reports each fault and returns the count. Empty
    // slots come first, in the order added, then stale excuses.
    faults = NSeamCheck::Enforce(SeamReportWithThreeFaults(), false);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors,
              "Seam check: empty slot NSampleServices::PollInput\n"
              "Seam check: empty slot NSampleInterface::Instance\n"
              "Seam check: excused slot NSampleServices::Removed is not reported\n");
    log = output.Text();
  }
  EXPECT_EQ(faults, 3);
  // The log ends its lines with \r\n, while standard error gets a plain \n.
  for (const char* line : {"Seam check: empty slot NSampleServices::PollInput\r\n",
                           "Seam check: empty slot NSampleInterface::Instance\r\n",
                           "Seam check: excused slot NSampleServices::Removed is not reported\r\n"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(log.find(line), std::string::npos) << log;
  }
  EXPECT_EQ(log.find("TickControls"), std::string::npos);
}

// A filled slot and an excused empty one make no fault, so even the stopping mode returns 0 and
// the test process lives on.
TEST(NSeamCheck, ACleanReportIsNoFaultEitherWay) {
  NSeamReport report;
  report.Add("NSampleServices", "PollInput", true);
  report.Add("NSampleServices", "Unused", false);
  report.Excuse("NSampleServices", "Unused");
  EXPECT_EQ(NSeamCheck::Enforce(report, false), 0);
  EXPECT_EQ(NSeamCheck::Enforce(report, true), 0);
}

TEST(NSeamCheckDeathTest, StoppingEndsTheProcessAtTheFirstFaultNamingIt) {
  // The threadsafe style runs the test binary afresh for the child instead of continuing from a
  // bare fork, which matters if other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Only the first fault is written: the process ends there.
  EXPECT_EXIT(NSeamCheck::Enforce(SeamReportWithThreeFaults(), true),
              ::testing::ExitedWithCode(NSeamCheck::kExitStatus),
              "^Seam check: empty slot NSampleServices::PollInput\n$");
}

}  // namespace

/*
 * Checks the order and arguments of the calls that the tickable manager makes on registered
 * objects. Probes log each call as text and can run a hook that creates or destroys other objects
 * in the middle of a walk, and a table of scenarios compares the resulting list with an exact
 * expected one. A tick walks the matching sets to calculate, walks them again to commit, and then
 * serves newcomers in a post phase. The manager is a single shared instance, so it is destroyed
 * before and after each test, and a test's objects have to be gone before its sets are checked for
 * leftovers.
 */
#include "engine/entity/NTickable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"

namespace {

using Calls = std::vector<std::string>;
using Hook = std::function<void(float delta, unsigned char mask)>;

std::string Describe(const char* name, const char* phase, float delta, unsigned char mask) {
  char text[96];
  // %g drops trailing zeros, so a half-second calculate call on A under mask 1 reads "A calc 0.5
  // m1" and a newcomer's zero delta reads "0".
  std::snprintf(text, sizeof(text), "%s %s %g m%d", name, phase, double(delta), int(mask));
  return text;
}

std::string PointerText(const void* p) {
  char text[64];
  // Printed the same way as the addresses in the manager's log lines, so callers pass a pointer to
  // the NTickableBase part, which may differ from the address of the whole probe.
  std::snprintf(text, sizeof(text), "%p", p);
  return text;
}

// Records every call it receives into a shared list and runs an optional
// hook after each, through which a scenario creates or destroys objects.
template <typename Root>
class TickProbe : public Root {
 public:
  TickProbe(std::string name, Calls& calls) : name_(std::move(name)), calls_(calls) {}
  void Tick_CalcUpdate(float delta, unsigned char mask) override {
    // Recorded before the hook runs, so that calls set off by the hook come after this one in the
    // list.
    calls_.push_back(Describe(name_.c_str(), "calc", delta, mask));
    if (onCalc) onCalc(delta, mask);
  }
  void Tick_CommitUpdate(float delta, unsigned char mask) override {
    calls_.push_back(Describe(name_.c_str(), "commit", delta, mask));
    if (onCommit) onCommit(delta, mask);
  }
  Hook onCalc, onCommit;

 private:
  std::string name_;
  Calls& calls_;
};

using EngineProbe = TickProbe<NTickableEngine>;
using GameProbe = TickProbe<NTickableGameFixed>;

// A tickable registered under an arbitrary mask, as the roots never are.
class WideTickable : public NTickableBase {
 public:
  // Bits 2 and 4 are clear, so of the three sets only the one with key 1 should take the object.
  static constexpr unsigned char kFlags = 0xF9;  // bit 1 and five bits no phase uses
  explicit WideTickable(Calls& calls) : NTickableBase(kFlags), calls_(calls) {
    // The probes are registered by their root classes; this class derives straight from the base
    // and so registers itself, and its destructor must pass the same mask.
    NTickableManager::GetInstance()->Register(this, TickFlags);
  }
  ~WideTickable() override { NTickableManager::GetInstance()->Unregister(this, TickFlags); }
  void Tick_CalcUpdate(float delta, unsigned char mask) override {
    calls_.push_back(Describe("W", "calc", delta, mask));
  }
  void Tick_CommitUpdate(float delta, unsigned char mask) override {
    calls_.push_back(Describe("W", "commit", delta, mask));
  }

 private:
  Calls& calls_;
};

// The objects of one scenario by name, and the log lines it expects.
class World {
 public:
  ~World() {
    // Both steps unregister objects from the manager. The one in the slot is owned by no smart
    // pointer, so it has to be ended by hand.
    objects.clear();
    ClearSlot();
  }

  template <typename P>
  P* Make(const std::string& name, int priority = 0) {
    auto probe = std::make_unique<P>(name, calls);
    // The constructor has registered the probe already, so the priority arrives afterwards; it
    // takes effect when the next tick sorts.
    probe->SetPriority(priority);
    P* raw = probe.get();
    // The map owns the probe, and the returned raw pointer is good until Destroy or the end of the
    // World. Using a name again destroys the earlier object of that name.
    objects[name] = std::move(probe);
    return raw;
  }
  EngineProbe* Engine(const std::string& name, int priority = 0) { return Make<EngineProbe>(name, priority); }
  GameProbe* Game(const std::string& name, int priority = 0) { return Make<GameProbe>(name, priority); }
  void Destroy(const std::string& name) { objects.erase(name); }
  // One storage block, so that an object made after another's end lies at
  // the address the first one freed, whatever the allocator would do.
  EngineProbe* EngineInSlot(const std::string& name, int priority = 0) {
    // The old object must end before the new one is built over it. That also fixes the order the
    // manager sees: an unregistration, then a registration at the same address.
    ClearSlot();
    inSlot = new (slot) EngineProbe(name, calls);
    inSlot->SetPriority(priority);
    return inSlot;
  }
  void ClearSlot() {
    // The storage is a plain member array, so only the destructor may run; a delete would try to
    // free memory that was never allocated.
    if (inSlot) inSlot->~EngineProbe();
    inSlot = nullptr;
  }
  void Tick(float delta, unsigned char mask) { NTickableManager::GetInstance()->Tick(delta, mask); }

  // The number of live (non-null) entries of a phase's lists.
  static unsigned Listed(int key, bool pending = false) {
    // The lookup gives a pointer to the stored set pointer and is used without a check, so the key
    // must be 1, 2 or 4.
    NTickableSet* set = *NTickableManager::GetInstance()->Sets(key);
    unsigned n = 0;
    for (NTickableBase* t : pending ? set->Pending : set->Tickables) n += t != nullptr;
    return n;
  }
  // Counts null entries too. When this is larger than Listed, the difference is the number of
  // destroyed objects whose entries have not been cleared out yet.
  static unsigned Slots(int key) { return (*NTickableManager::GetInstance()->Sets(key))->Tickables.size(); }

  Calls calls;
  std::vector<std::string> expectedLog;
  std::map<std::string, std::unique_ptr<NTickableBase>> objects;
  alignas(EngineProbe) unsigned char slot[sizeof(EngineProbe)];
  EngineProbe* inSlot = nullptr;
};

struct Scenario {
  const char* name;
  std::function<void(World&)> run;
  // The complete call list in order; an extra call fails the scenario just as a lost one does.
  Calls expected;
};

// Hooks that act only once, on the first call they see.
Hook Once(std::function<void()> action) {
  // std::function copies its target, so the flag is shared between the copies; a plain bool would
  // let each copy fire once.
  auto done = std::make_shared<bool>(false);
  return [action, done](float, unsigned char) {
    if (*done) return;
    *done = true;
    action();
  };
}

const Scenario kScenarios[] = {
    {"an object made outside any tick joins at once with the normal delta",
     [](World& w) {
       w.Engine("A");
       w.Tick(0.5f, 1);
     },
     {"A calc 0.5 m1", "A commit 0.5 m1"}},

    {"an object made in the calculate walk gets zero-length calls in the post phase",
     [](World& w) {
       // B waits in the pending list while the walk runs, so it misses A's delta of 0.5. The post
       // phase gives it a calculate and a commit call of length 0, and from the next tick it gets
       // the normal delta.
       w.Engine("A")->onCalc = Once([&w] { w.Engine("B", 1); });
       w.Tick(0.5f, 1);
       EXPECT_EQ(World::Listed(1), 2u);
       w.Tick(0.25f, 1);
     },
     {"A calc 0.5 m1", "A commit 0.5 m1", "B calc 0 m1", "B commit 0 m1",  //
      "A calc 0.25 m1", "B calc 0.25 m1", "A commit 0.25 m1", "B commit 0.25 m1"}},

    {"an object made in the commit walk gets zero-length calls in the post phase",
     [](World& w) {
       w.Engine("A")->onCommit = Once([&w] { w.Engine("B", -1); });
       w.Tick(0.5f, 1);
       w.Tick(0.25f, 1);
     },
     // From the next tick it is sorted into its place by priority.
     {"A calc 0.5 m1", "A commit 0.5 m1", "B calc 0 m1", "B commit 0 m1",  //
      "B calc 0.25 m1", "A calc 0.25 m1", "B commit 0.25 m1", "A commit 0.25 m1"}},

    {"an object made by a newcomer in the post phase is logged and called in a later pass",
     [](World& w) {
       w.Engine("A")->onCalc = Once([&w] {
         // Nested hooks: A's calculate call makes B, and B's newcomer call, already in the post
         // phase, makes C. C is served only after B has had its commit, in another pass of the
         // same tick.
         w.Engine("B")->onCalc = Once([&w] {
           EngineProbe* c = w.Engine("C");
           w.expectedLog.push_back("Creating tickable " + PointerText(static_cast<NTickableBase*>(c)) +
                                   " mid-post-tick!");
         });
       });
       w.Tick(0.5f, 1);
     },
     {"A calc 0.5 m1", "A commit 0.5 m1", "B calc 0 m1", "B commit 0 m1", "C calc 0 m1", "C commit 0 m1"}},

    {"an object destroyed in the calculate walk gets no further call and leaves no slot",
     [](World& w) {
       w.Engine("A", -1)->onCalc = Once([&w] { w.Destroy("B"); });
       w.Engine("B");
       w.Engine("C", 1);
       w.Tick(0.5f, 1);
       // Slots equals Listed, so the null that B's destruction left during the walk was removed
       // before the tick returned.
       EXPECT_EQ(World::Slots(1), 2u);
       EXPECT_EQ(World::Listed(1), 2u);
     },
     {"A calc 0.5 m1", "C calc 0.5 m1", "A commit 0.5 m1", "C commit 0.5 m1"}},

    {"an object destroyed after its calculate call gets no commit call",
     [](World& w) {
       w.Engine("A", -1);
       // A was calculated before B destroyed it, so the commit walk must check the entry again and
       // not rely on what the first walk visited.
       w.Engine("B")->onCalc = Once([&w] { w.Destroy("A"); });
       w.Tick(0.5f, 1);
     },
     {"A calc 0.5 m1", "B calc 0.5 m1", "B commit 0.5 m1"}},

    {"an object destroyed in the commit walk misses only its own commit",
     [](World& w) {
       w.Engine("A", -1)->onCommit = Once([&w] { w.Destroy("B"); });
       w.Engine("B");
       w.Tick(0.5f, 1);
     },
     {"A calc 0.5 m1", "B calc 0.5 m1", "A commit 0.5 m1"}},

    {"a newcomer destroyed in the post phase is logged and gets no further call",
     [](World& w) {
       w.Engine("A")->onCalc = Once([&w] {
         w.Engine("N1", 1)->onCalc = Once([&w] {
           // The address has to be taken before the Destroy call, while N2 still exists.
           w.expectedLog.push_back("Destroying tickable " + PointerText(w.objects["N2"].get()) +
                                   " mid-post-tick!");
           w.Destroy("N2");
         });
         w.Engine("N2", 2);
       });
       w.Tick(0.5f, 1);
       EXPECT_EQ(World::Listed(1), 2u);
       w.Tick(0.25f, 1);
     },
     {"A calc 0.5 m1", "A commit 0.5 m1", "N1 calc 0 m1", "N1 commit 0 m1",  //
      "A calc 0.25 m1", "N1 calc 0.25 m1", "A commit 0.25 m1", "N1 commit 0.25 m1"}},

    {"an object made in the post phase at the address a destroyed newcomer freed gets its newcomer calls",
     [](World& w) {
       w.Engine("A")->onCalc = Once([&w] {
         w.Engine("N1", 1)->onCalc = Once([&w] {
           // Read when the hook runs, by which time N2 is in the slot. N3 then takes over that
           // address, so a manager that remembered ended newcomers by address alone would wrongly
           // pass over N3.
           const std::string at = PointerText(static_cast<NTickableBase*>(w.inSlot));
           w.expectedLog.push_back("Destroying tickable " + at + " mid-post-tick!");
           w.expectedLog.push_back("Creating tickable " + at + " mid-post-tick!");
           w.EngineInSlot("N3", 3);
         });
         w.EngineInSlot("N2", 2);
       });
       w.Tick(0.5f, 1);
       EXPECT_EQ(World::Listed(1), 3u);
     },
     {"A calc 0.5 m1", "A commit 0.5 m1", "N1 calc 0 m1", "N1 commit 0 m1", "N3 calc 0 m1", "N3 commit 0 m1"}},

    {"an object made pending and destroyed in the same walk never arrives",
     [](World& w) {
       w.Engine("A")->onCalc = Once([&w] {
         w.Engine("B");
         w.Destroy("B");
       });
       w.Tick(0.5f, 1);
       // B was only in the pending list and is removed from there, so neither list keeps an entry
       // for it.
       EXPECT_EQ(World::Listed(1), 1u);
       EXPECT_EQ(World::Listed(1, true), 0u);
     },
     {"A calc 0.5 m1", "A commit 0.5 m1"}},

    {"suppressed objects get no calls, not even as newcomers, and stay registered",
     [](World& w) {
       w.Engine("S")->SetSuppressTick(true);
       // T is suppressed right after it is made, before the post phase reaches it, so it loses its
       // newcomer calls for good; once released it gets ordinary deltas.
       w.Engine("A", 1)->onCalc = Once([&w] { w.Engine("T")->SetSuppressTick(true); });
       w.Tick(0.5f, 1);
       EXPECT_EQ(World::Listed(1), 3u);
       w.objects["T"]->SetSuppressTick(false);
       w.Tick(0.25f, 1);
     },
     {"A calc 0.5 m1", "A commit 0.5 m1", "T calc 0.25 m1", "A calc 0.25 m1", "T commit 0.25 m1",
      "A commit 0.25 m1"}},

    {"priority -50 ticks before 0 in both walks, and a change counts from the next tick",
     [](World& w) {
       w.Engine("Zero", 0);
       w.Engine("Minus50", -50);
       w.Tick(0.5f, 1);
       // The lists are sorted at the start of a tick, so this new priority moves Zero ahead of
       // Minus50 in the next one.
       w.objects["Zero"]->SetPriority(-100);
       w.Tick(0.25f, 1);
     },
     {"Minus50 calc 0.5 m1", "Zero calc 0.5 m1", "Minus50 commit 0.5 m1", "Zero commit 0.5 m1",
      "Zero calc 0.25 m1", "Minus50 calc 0.25 m1", "Zero commit 0.25 m1", "Minus50 commit 0.25 m1"}},

    {"a game-fixed object ticks in game and render phases, never in the engine phase",
     [](World& w) {
       w.Game("G");
       w.Tick(0.5f, 1);
       w.Tick(0.25f, 2);
       w.Tick(0.125f, 4);
     },
     {"G calc 0.25 m2", "G commit 0.25 m2", "G calc 0.125 m4", "G commit 0.125 m4"}},

    {"a multi-bit mask walks every matching set in key order, calculate before commit",
     [](World& w) {
       w.Game("G");
       w.Engine("E", 5);
       // 7 is 1 + 2 + 4. E is in one set and G in two, so G is called twice per walk. The calls
       // receive the whole mask 7 rather than the key of the set being walked, and all sets are
       // calculated before any is committed.
       w.Tick(0.5f, 7);
     },
     {"E calc 0.5 m7", "G calc 0.5 m7", "G calc 0.5 m7", "E commit 0.5 m7", "G commit 0.5 m7",
      "G commit 0.5 m7"}},

    {"an object made during a game step waits for its render newcomer calls",
     [](World& w) {
       w.Game("G")->onCalc = Once([&w] { w.Game("H", 1); });
       w.Tick(0.5f, 2);
       // H joins the sets for 2 and 4 separately. The game tick has served it in the first, while
       // in the second it stays pending until a render tick gives it another pair of zero-length
       // calls.
       EXPECT_EQ(World::Listed(4, true), 1u);
       w.Tick(0.25f, 4);
       w.Tick(0.125f, 4);
     },
     {"G calc 0.5 m2", "G commit 0.5 m2", "H calc 0 m2", "H commit 0 m2",    //
      "G calc 0.25 m4", "G commit 0.25 m4", "H calc 0 m4", "H commit 0 m4",  //
      "G calc 0.125 m4", "H calc 0.125 m4", "G commit 0.125 m4", "H commit 0.125 m4"}},

    {"an engine object made during a game step gets its newcomer calls in the next engine tick",
     [](World& w) {
       w.Game("G")->onCalc = Once([&w] { w.Engine("E"); });
       w.Tick(0.5f, 2);
       // E is still pending when this tick starts, so it misses the 0.25 and gets only zero-length
       // calls; its first real delta is 0.125.
       w.Tick(0.25f, 1);
       w.Tick(0.125f, 1);
     },
     {"G calc 0.5 m2", "G commit 0.5 m2", "E calc 0 m1", "E commit 0 m1", "E calc 0.125 m1",
      "E commit 0.125 m1"}},

    {"an engine object destroyed during a game step leaves a null until the engine tick",
     [](World& w) {
       w.Engine("E");
       w.Engine("F", 1);
       w.Game("G")->onCalc = Once([&w] { w.Destroy("E"); });
       w.Tick(0.5f, 2);
       // Destruction during a tick nulls the entry in each set, but only the sets being ticked are
       // cleared out. The engine set keeps 2 slots with 1 live object until its own tick.
       EXPECT_EQ(World::Slots(1), 2u);
       EXPECT_EQ(World::Listed(1), 1u);
       w.Tick(0.25f, 1);
       EXPECT_EQ(World::Slots(1), 1u);
     },
     {"G calc 0.5 m2", "G commit 0.5 m2", "F calc 0.25 m1", "F commit 0.25 m1"}},

    {"registration bits other than 1, 2 and 4 are ignored",
     [](World& w) {
       w.objects["W"] = std::make_unique<WideTickable>(w.calls);
       EXPECT_EQ(World::Listed(1), 1u);
       EXPECT_EQ(World::Listed(2), 0u);
       EXPECT_EQ(World::Listed(4), 0u);
       // 0xF8 matches none of the three keys, so this tick calls nothing even though the object
       // registered with those bits.
       w.Tick(0.5f, 0xF8);
       w.Tick(0.25f, 1);
     },
     {"W calc 0.25 m1", "W commit 0.25 m1"}},
};

class NTickableTest : public ::testing::Test {
 protected:
  // Starts each test with empty sets, whatever earlier tests in the process left registered.
  void SetUp() override { NTickableManager::DestroyInstance(); }
  void TearDown() override { NTickableManager::DestroyInstance(); }
};

TEST_F(NTickableTest, TickScenarios) {
  trov_test::TempUserFolder folder;
  trov_test::ScopedCore core("TROV Test", true);
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    NTickableManager::DestroyInstance();
    std::string log;
    {
      // The inner block ends the World, and with it the scenario's objects, before the sets are
      // checked for leftovers.
      World world;
      testing::internal::CaptureStdout();
      s.run(world);
      // Capturing stops before the World is destroyed, so log text from that cleanup is not part
      // of the comparison.
      log = testing::internal::GetCapturedStdout();
      EXPECT_EQ(world.calls, s.expected);
      for (const std::string& line : world.expectedLog) EXPECT_NE(log.find(line), std::string::npos) << line;
      // A scenario that expects no log line must not cause one: any mention of a tickable in the
      // output fails it.
      if (world.expectedLog.empty()) {
        EXPECT_EQ(log.find("tickable"), std::string::npos) << log;
      }
      // Flags left set would make later registrations count as made during a tick, and those
      // objects would wait as pending instead of joining at once.
      EXPECT_FALSE(NTickableManager::GetInstance()->InTick);
      EXPECT_FALSE(NTickableManager::GetInstance()->InPostTick);
      EXPECT_TRUE(NTickableManager::GetInstance()->PostNewcomers.empty());
    }
    // Everything the scenario made has gone again.
    for (int key : {1, 2, 4}) EXPECT_EQ(World::Slots(key), 0u);
  }
}

// Objects of equal priority tick in the order they registered, whether they
// lie in memory in that order or the other way round: the same history
// gives the same order in every run. The probes are built into one block,
// one run from its low end up and one from its high end down; each run has
// a newcomer of lower priority (which makes the list sort) and one made
// during a tick (which joins in the post phase), and a null left by a probe
// destroyed during a tick of another phase.
TEST_F(NTickableTest, EqualPrioritiesTickInTheOrderTheyRegisteredWhereverTheyLie) {
  constexpr int kCount = 5;
  for (bool downwards : {false, true}) {
    SCOPED_TRACE(downwards ? "registered from the high addresses down" : "registered from the low addresses up");
    NTickableManager::DestroyInstance();
    Calls calls;
    alignas(EngineProbe) unsigned char block[kCount][sizeof(EngineProbe)];
    EngineProbe* probes[kCount] = {};
    const std::string names = "ABCDE";
    for (int n = 0; n < kCount; ++n) {
      // Going down, A takes slot 4 and E slot 0; going up, A takes slot 0. Registration runs from
      // A to E both times.
      const int slot = downwards ? kCount - 1 - n : n;
      probes[n] = new (block[slot]) EngineProbe(names.substr(size_t(n), 1), calls);
    }
    // Confirms that the two runs really differ in layout; otherwise they would test the same thing
    // twice.
    ASSERT_EQ(downwards, static_cast<void*>(probes[0]) > static_cast<void*>(probes[1]));
    auto first = std::make_unique<EngineProbe>("First", calls);
    first->SetPriority(-1);
    std::unique_ptr<EngineProbe> late;
    // Late is made in C's engine calculate call, so it joins in the post phase of the 0.5 tick and
    // from then on comes after E.
    probes[2]->onCalc = Once([&] { late = std::make_unique<EngineProbe>("Late", calls); });
    // Gone during a game step: its slot stays null until the engine tick.
    std::unique_ptr<EngineProbe> gone = std::make_unique<EngineProbe>("Gone", calls);
    GameProbe step("Step", calls);
    step.onCalc = Once([&] { gone.reset(); });
    // The game step destroys Gone and leaves a null in the engine list for the next sort to deal
    // with. The engine probes are not called here, and Step's own lines are cleared afterwards.
    NTickableManager::GetInstance()->Tick(0.5f, 2);
    calls.clear();

    NTickableManager::GetInstance()->Tick(0.5f, 1);
    NTickableManager::GetInstance()->Tick(0.25f, 1);
    EXPECT_EQ(calls, (Calls{"First calc 0.5 m1", "A calc 0.5 m1", "B calc 0.5 m1", "C calc 0.5 m1",
                            "D calc 0.5 m1", "E calc 0.5 m1", "First commit 0.5 m1", "A commit 0.5 m1",
                            "B commit 0.5 m1", "C commit 0.5 m1", "D commit 0.5 m1", "E commit 0.5 m1",
                            "Late calc 0 m1", "Late commit 0 m1",  //
                            "First calc 0.25 m1", "A calc 0.25 m1", "B calc 0.25 m1", "C calc 0.25 m1",
                            "D calc 0.25 m1", "E calc 0.25 m1", "Late calc 0.25 m1", "First commit 0.25 m1",
                            "A commit 0.25 m1", "B commit 0.25 m1", "C commit 0.25 m1", "D commit 0.25 m1",
                            "E commit 0.25 m1", "Late commit 0.25 m1"}));
    // The block does not own the probes. They have to unregister before their storage goes out of
    // scope.
    for (EngineProbe* probe : probes) probe->~EngineProbe();
  }
}

TEST_F(NTickableTest, TheManagerHoldsThreeEmptySetsAndSortsNullsAsEqual) {
  NTickableManager* manager = NTickableManager::GetInstance();
  EXPECT_EQ(NTickableManager::Instance, manager);
  ASSERT_EQ(manager->Sets.size(), 3u);
  for (int key : {1, 2, 4}) {
    SCOPED_TRACE(key);
    ASSERT_NE(manager->Sets(key), nullptr);
    EXPECT_TRUE((*manager->Sets(key))->Tickables.empty());
    EXPECT_TRUE((*manager->Sets(key))->Pending.empty());
  }
  // The copy constructor does not take over the sets; the copy has none at all, not even the three
  // empty ones a new instance starts with.
  NTickableManager copy(*manager);
  EXPECT_TRUE(copy.Sets.empty());

  Calls calls;
  EngineProbe low("low", calls), high("high", calls);
  low.SetPriority(-5);
  high.SetPriority(3);
  NTickableBase* pLow = &low;
  NTickableBase* pHigh = &high;
  NTickableBase* none = nullptr;
  // The comparator receives pointers to list elements, hence the double indirection. -5 against 3
  // gives a negative result, while a null element or a null argument gives 0.
  EXPECT_LT(NTickableManager::SortTickables(&pLow, &pHigh, nullptr), 0);
  EXPECT_GT(NTickableManager::SortTickables(&pHigh, &pLow, nullptr), 0);
  EXPECT_EQ(NTickableManager::SortTickables(&pLow, &none, nullptr), 0);
  EXPECT_EQ(NTickableManager::SortTickables(nullptr, &pLow, nullptr), 0);
}

TEST_F(NTickableTest, ATickableOutlivingTheManagerUnregistersFromAFreshOne) {
  Calls calls;
  auto survivor = std::make_unique<EngineProbe>("survivor", calls);
  NTickableManager::DestroyInstance();
  // The destructor unregisters through GetInstance, which makes a new manager when there is none.
  // Unregistering an object which that manager has never seen must leave its sets empty.
  survivor.reset();
  ASSERT_NE(NTickableManager::Instance, nullptr);
  EXPECT_TRUE((*NTickableManager::Instance->Sets(1))->Tickables.empty());
}

TEST_F(NTickableTest, ACopiedTickableRegistersOnItsOwn) {
  Calls calls;
  GameProbe original("P", calls);
  original.SetPriority(4);
  // Copying keeps the priority but also makes a registration of its own in both sets, 2 and 4;
  // otherwise the copy would never be ticked.
  GameProbe copy(original);
  EXPECT_EQ(copy.GetPriority(), 4);
  EXPECT_EQ(World::Listed(2), 2u);
  EXPECT_EQ(World::Listed(4), 2u);
}

}  // namespace

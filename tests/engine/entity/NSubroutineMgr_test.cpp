/*
 * Checks the manager that starts, updates and ends subroutines and deletes them when they are
 * done. A start runs Init and files a record under a unique name; Update walks the records of one
 * phase in priority order, and a subroutine that finishes gets Deinit and is deleted. While a walk
 * is on, new starts and deletions wait until it ends, so the records stay valid under it. The
 * probes write each step of their life into a shared log, and the tests compare its exact order.
 */
#include "engine/entity/NSubroutineMgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/entity/NSubroutine.h"
#include "tests/support/TestCore.h"

namespace {

using SubroutineLog = std::vector<std::string>;

// Records its life into a shared log; hooks let a scenario act from inside
// Init, Update and Deinit.
class SubroutineProbe : public NSubroutine {
 public:
  // Keeps a reference to the log and writes to it even from the destructor, so the log must
  // outlive the probe.
  SubroutineProbe(std::string tag, SubroutineLog& log) : tag_(std::move(tag)), log_(log) {}
  ~SubroutineProbe() override { log_.push_back(tag_ + " deleted"); }
  void Init() override {
    log_.push_back(tag_ + " init");
    if (onInit) onInit();
  }
  // The flag tells how the subroutine ended: false when it finished by itself or was a one-shot,
  // true when it was ended from outside.
  void Deinit(bool forced) override {
    log_.push_back(tag_ + (forced ? " deinit forced" : " deinit"));
    if (onDeinit) onDeinit(forced);
  }
  bool Update(float time, float delta) override {
    // Times are logged in whole tenths, so 0.5 appears as 5 and the expected text does not depend
    // on how floats are printed.
    log_.push_back(tag_ + " update " + std::to_string(int(time * 10)) + "/" +
                   std::to_string(int(delta * 10)));
    if (onUpdate) onUpdate();
    // With finishAfter at 1, this very update sets Finished and returns false. The test for above
    // zero keeps a probe with 0 running for good.
    if (finishAfter > 0 && --finishAfter == 0) Finished = true;
    return !Finished;
  }
  bool NeedsRecord() override { return needsRecord; }

  std::function<void()> onInit;
  std::function<void()> onUpdate;
  std::function<void(bool)> onDeinit;
  int finishAfter = 0;  // finishes in this many updates; 0 never
  bool needsRecord = true;

 private:
  std::string tag_;
  SubroutineLog& log_;
};

class NSubroutineMgrTest : public ::testing::Test {
 protected:
  // The raw pointer is handed on to the manager, which deletes the subroutine even when it refuses
  // the start. The flags are bits matched against the mask given to Update; the default 2 is the
  // phase most tests run.
  SubroutineProbe* Make(const char* tag, unsigned char flags = 2) {
    SubroutineProbe* p = new SubroutineProbe(tag, log);
    p->TickFlags = flags;
    return p;
  }
  bool Run(SubroutineProbe* p, const char* name, int priority = 0) {
    return mgr.RunSubroutine(p, NHashedString(name), priority);
  }
  bool Running(const char* name) { return mgr.IsSubroutineRunning(NHashedString(name)); }

  // Members are destroyed in reverse order, so mgr goes first and a probe deleted along with it
  // can still write to the log.
  trov_test::ScopedCore core;
  SubroutineLog log;
  NSubroutineMgr mgr;
};

// A finishes in its first update and starts B from its own Deinit under the name it still holds.
// The start is accepted because it is held back until A's record is gone.
TEST_F(NSubroutineMgrTest, AChainStartedFromDeinitRunsNextUnderTheSameName) {
  SubroutineProbe* a = Make("A");
  a->finishAfter = 1;
  a->onDeinit = [&](bool forced) {
    // Only a natural end continues the chain; a forced one must not start B.
    if (!forced) {
      EXPECT_TRUE(mgr.RunSubroutine(Make("B"), NHashedString("Chain"), 0));
    }
  };
  ASSERT_TRUE(Run(a, "Chain"));
  log.clear();

  mgr.Update(0.5f, 0.5f, 2);
  // A is gone before B starts, so B may reuse the name; B is first updated
  // by the next call of its phase.
  EXPECT_EQ(log, (SubroutineLog{"A update 5/5", "A deinit", "A deleted", "B init"}));
  ASSERT_TRUE(Running("Chain"));
  log.clear();
  mgr.Update(1.0f, 0.5f, 2);
  EXPECT_EQ(log, (SubroutineLog{"B update 10/5"}));
}

TEST_F(NSubroutineMgrTest, AStartDuringTheWalkIsHeldBackUntilTheWalkEnds) {
  SubroutineProbe* a = Make("A");
  // Both flags start as true, so the test also fails if the hook does not run at all.
  bool seenDuringWalk = true;
  bool blockingDuringWalk = true;
  a->onUpdate = [&] {
    SubroutineProbe* c = Make("C");
    c->BlockInput = true;
    EXPECT_TRUE(mgr.RunSubroutine(c, NHashedString("C"), 5));
    seenDuringWalk = Running("C");
    // A held-back subroutine blocks nothing.
    blockingDuringWalk = mgr.IsBlockingInput();
    a->onUpdate = nullptr;
  };
  Run(a, "A", 1);
  Run(Make("Z"), "Z", 9);
  log.clear();

  mgr.Update(0.0f, 0.1f, 2);
  EXPECT_FALSE(seenDuringWalk);
  EXPECT_FALSE(blockingDuringWalk);
  // C, priority 5, would sit between A and Z; it is not updated in the walk
  // it was started in.
  EXPECT_EQ(log, (SubroutineLog{"A update 0/1", "Z update 0/1", "C init"}));
  // Once the walk is over C has been started and has its record, so its BlockInput counts now.
  EXPECT_TRUE(mgr.IsBlockingInput());
  log.clear();
  mgr.Update(0.0f, 0.1f, 2);
  EXPECT_EQ(log, (SubroutineLog{"A update 0/1", "C update 0/1", "Z update 0/1"}));
}

TEST_F(NSubroutineMgrTest, SubroutinesRunInPriorityOrderWithinTheirPhases) {
  struct Start {
    const char* tag;
    const char* name;  // null: the subroutine's own
    int priority;      // negative: the subroutine's own
    unsigned char flags;
  };
  // Listed out of priority order on purpose. "early" passes no name and -1 and falls back to its
  // own name and priority 10, while "both" has flags 6, that is 2 and 4, and runs in two phases.
  const Start starts[] = {
      {"late", "late", 30, 2},    {"early", nullptr, -1, 2}, {"render", "render", 0, 4},
      {"engine", "engine", 0, 1}, {"both", "both", 20, 6},
  };
  for (const Start& s : starts) {
    SubroutineProbe* p = Make(s.tag, s.flags);
    // Set on every probe, so the test also shows that a name and a priority passed to
    // RunSubroutine win over the subroutine's own.
    p->Name = NHashedString("own name");
    p->Priority = 10;
    ASSERT_TRUE(mgr.RunSubroutine(p, s.name ? NHashedString(s.name) : NHashedString(), s.priority));
  }
  EXPECT_TRUE(Running("own name"));
  EXPECT_EQ(mgr.GetRecordWithName(NHashedString("own name"))->Priority, 10);

  struct Phase {
    unsigned char mask;
    SubroutineLog expected;
  };
  const Phase phases[] = {
      {2, {"early update 0/0", "both update 0/0", "late update 0/0"}},
      {4, {"render update 0/0", "both update 0/0"}},
      {1, {"engine update 0/0"}},
  };
  for (const Phase& phase : phases) {
    SCOPED_TRACE(int(phase.mask));
    log.clear();
    mgr.Update(0.0f, 0.0f, phase.mask);
    EXPECT_EQ(log, phase.expected);
  }
}

// Three starts are refused: a null pointer, a name already in use and no name at all. The refused
// ones are deleted without Init or Deinit, so a caller must not touch the pointer after a false
// result.
TEST_F(NSubroutineMgrTest, ARefusedStartSaysSoAndDeletesTheSubroutine) {
  Run(Make("first"), "Door Transition");
  log.clear();

  EXPECT_FALSE(mgr.RunSubroutine(nullptr, NHashedString("x"), 0));
  EXPECT_FALSE(Run(Make("twin"), "Door Transition"));
  EXPECT_FALSE(mgr.RunSubroutine(Make("nameless"), NHashedString(), 0));
  EXPECT_EQ(log, (SubroutineLog{"twin deleted", "nameless deleted"}));
  EXPECT_EQ(mgr.Records.size(), 1u);

  // Finished by name first, the same name starts again.
  log.clear();
  // Outside a walk the end takes effect at once: Deinit and deletion are both done when the call
  // returns, so the name is free for the next start.
  mgr.FinishSubroutine(NHashedString("Door Transition"));
  SubroutineProbe* second = Make("second");
  EXPECT_TRUE(Run(second, "Door Transition"));
  EXPECT_EQ(log, (SubroutineLog{"first deinit forced", "first deleted", "second init"}));
  EXPECT_EQ(mgr.GetSubroutine(NHashedString("Door Transition")), second);
}

// When NeedsRecord answers false the whole life happens inside RunSubroutine. It returns true and
// leaves no record, and the pointer is already dead by then.
TEST_F(NSubroutineMgrTest, AOneShotStepRunsInitAndDeinitAtItsStart) {
  SubroutineProbe* p = Make("once");
  p->needsRecord = false;
  EXPECT_TRUE(Run(p, "once"));
  EXPECT_EQ(log, (SubroutineLog{"once init", "once deinit", "once deleted"}));
  EXPECT_FALSE(Running("once"));
  EXPECT_TRUE(mgr.Records.empty());
}

// Ending subroutines from inside a running subroutine's Update: nothing may
// be deleted while the walk still reads the records, each subroutine ends
// once, and a start made later in the same update is still held back.
TEST_F(NSubroutineMgrTest, EndingSubroutinesDuringTheWalkDefersTheirDeletion) {
  struct Case {
    const char* name;
    std::function<void(NSubroutineMgr&)> act;
    SubroutineLog expected;
    std::vector<std::string> stillRunning;
  };
  // An ended subroutine gets its Deinit at once but is deleted only after the walk. When A ends B,
  // B misses its update, C still runs, then B is deleted and the waiting N starts. Free differs in
  // that N is dropped without an Init, ahead of the other deletions.
  const Case cases[] = {
      {"finish a later one",
       [](NSubroutineMgr& m) { m.FinishSubroutine(NHashedString("B")); },
       {"A update 0/0", "B deinit forced", "C update 0/0", "B deleted", "N init"},
       {"A", "C", "N"}},
      {"finish itself",
       [](NSubroutineMgr& m) { m.FinishSubroutine(NHashedString("A")); },
       {"A update 0/0", "A deinit forced", "B update 0/0", "C update 0/0", "A deleted", "N init"},
       {"B", "C", "N"}},
      {"finish all, keeping held-back starts",
       [](NSubroutineMgr& m) { m.FinishAllSubroutines(false); },
       {"A update 0/0", "A deinit forced", "B deinit forced", "C deinit forced", "A deleted", "B deleted",
        "C deleted", "N init"},
       {"N"}},
      {"free",
       [](NSubroutineMgr& m) { m.Free(); },
       {"A update 0/0", "A deinit forced", "B deinit forced", "C deinit forced", "N deleted", "A deleted",
        "B deleted", "C deleted"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    {
      // Each case has its own manager, since some of them leave it with nothing running.
      NSubroutineMgr m;
      SubroutineProbe* a = Make("A");
      a->onUpdate = [&m, &c, this] {
        // Held back before the finish...
        EXPECT_TRUE(m.RunSubroutine(Make("N"), NHashedString("N"), 7));
        c.act(m);
        // ...and still held back after it: the walk is not over.
        EXPECT_TRUE(m.Updating);
      };
      m.RunSubroutine(a, NHashedString("A"), 1);
      m.RunSubroutine(Make("B"), NHashedString("B"), 2);
      m.RunSubroutine(Make("C"), NHashedString("C"), 3);
      // Drops the three Init lines, so the expected logs begin with the walk.
      log.clear();
      m.Update(0.0f, 0.0f, 2);
      EXPECT_EQ(log, c.expected);
      std::vector<std::string> running;
      for (const char* n : {"A", "B", "C", "N"})
        if (m.IsSubroutineRunning(NHashedString(n))) running.push_back(n);
      EXPECT_EQ(running, c.stillRunning);
      EXPECT_FALSE(m.Updating);
      m.Free();
    }
  }
}

// The argument decides what becomes of waiting starts: true deletes H without an Init, false
// starts it once R is gone. The waiting list ends up empty either way.
TEST_F(NSubroutineMgrTest, FinishingAllDropsOrMakesTheHeldBackStarts) {
  for (bool drop : {true, false}) {
    SCOPED_TRACE(drop);
    log.clear();
    {
      NSubroutineMgr m;
      m.RunSubroutine(Make("R"), NHashedString("R"), 0);
      // Puts H on the waiting list directly, without a walk being on.
      m.DeferSubroutine(Make("H"), NHashedString("H"), 0);
      log.clear();
      m.FinishAllSubroutines(drop);
      const SubroutineLog expected = drop ? SubroutineLog{"R deinit forced", "R deleted", "H deleted"}
                                          : SubroutineLog{"R deinit forced", "R deleted", "H init"};
      EXPECT_EQ(log, expected);
      EXPECT_EQ(m.IsSubroutineRunning(NHashedString("H")), !drop);
      EXPECT_TRUE(m.Deferred.empty());
    }
  }
}

// No Update is called here: blocking depends on the records alone, so a subroutine of phase 4
// blocks as soon as it is started and stops when it is finished.
TEST_F(NSubroutineMgrTest, BlockingInputCountsEveryRunningSubroutineWhateverItsPhase) {
  EXPECT_FALSE(mgr.IsBlockingInput());
  SubroutineProbe* p = Make("blocker", 4);
  p->BlockInput = true;
  Run(p, "blocker");
  Run(Make("other"), "other");
  EXPECT_TRUE(mgr.IsBlockingInput());
  mgr.FinishSubroutine(NHashedString("blocker"));
  EXPECT_FALSE(mgr.IsBlockingInput());
}

TEST_F(NSubroutineMgrTest, TheSingletonEndsWhatRunsWhenDestroyed) {
  // Removes an instance that may be left from elsewhere, so the log below holds only what this one
  // does.
  NSubroutineMgr::DestroyInstance();
  NSubroutineMgr* m = NSubroutineMgr::GetInstance();
  EXPECT_EQ(NSubroutineMgr::GetInstance(), m);
  m->RunSubroutine(Make("S"), NHashedString("S"), 0);
  m->DeferSubroutine(Make("D"), NHashedString("D"), 0);
  log.clear();
  // Has to happen inside the test, as the probes write to the fixture's log. S was running and
  // gets a forced Deinit; D was only waiting, so it is deleted with no Deinit.
  NSubroutineMgr::DestroyInstance();
  EXPECT_EQ(NSubroutineMgr::Instance, nullptr);
  EXPECT_EQ(log, (SubroutineLog{"S deinit forced", "S deleted", "D deleted"}));
}

}  // namespace

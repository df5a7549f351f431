/*
 * Checks timers on three levels: the arithmetic of a single TimerRecord, the component that counts
 * its records down in game steps and runs their scripts, and the state that survives a save. The
 * record tests are tables of a starting state, an operation and the expected result. The component
 * tests define timers in nodes, drive them through NTickableManager and read what the scripts did
 * from file-level lists, which TimerActions fills and the fixtures clear.
 */
#include "engine/logic/NTimerComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NTickable.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicServices.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/entity/FactoryTestSupport.h"
#include "tests/engine/logic/LogicTestSupport.h"

namespace {

using entity_test::Action;
using entity_test::Node;
using logic_test::LogicWorldTest;

// A remaining time of -1 stands in the tables for a timer that was never started.
TimerRecord Record(float duration, float remaining, bool active, bool looping = false) {
  TimerRecord record;
  record.Duration = duration;
  record.Remaining = remaining;
  record.Active = active;
  record.Looping = looping;
  return record;
}

TEST(TimerRecordTest, OperationsSetRemainingAndRunningAsTheirNamesSay) {
  struct Case {
    const char* label;
    TimerRecord before;
    std::function<void(TimerRecord&)> op;
    float duration, remaining;
    bool active;
  };
  // Start(false) continues from a remaining time above 0 and otherwise begins a full period;
  // Start(true) always refills. Stop and Reset both refill, but only Stop switches off.
  // SetDuration keeps the elapsed part: with 3 of 4 seconds gone, a duration of 6 leaves 3 and one
  // of 2 leaves -1. An unstarted timer has no elapsed part, so it gets the whole new duration.
  const Case kCases[] = {
      {"start unstarted", Record(2, -1, false), [](TimerRecord& r) { r.Start(false); }, 2, 2, true},
      {"start resumes", Record(2, 0.5f, false), [](TimerRecord& r) { r.Start(false); }, 2, 0.5f, true},
      {"restart", Record(2, 0.5f, false), [](TimerRecord& r) { r.Start(true); }, 2, 2, true},
      {"stop", Record(2, 0.5f, true), [](TimerRecord& r) { r.Stop(); }, 2, 2, false},
      {"reset running", Record(2, 0.5f, true), [](TimerRecord& r) { r.Reset(); }, 2, 2, true},
      {"reset stopped", Record(2, 0.5f, false), [](TimerRecord& r) { r.Reset(); }, 2, 2, false},
      {"pause", Record(2, 0.5f, true), [](TimerRecord& r) { r.Pause(); }, 2, 0.5f, false},
      {"pause twice", Record(2, 0.5f, true),
       [](TimerRecord& r) {
         r.Pause();
         // Pause is a toggle: the second call sets the timer running again with its remaining time
         // untouched.
         r.Pause();
       },
       2, 0.5f, true},
      // The time already elapsed is kept.
      {"longer", Record(4, 1, true), [](TimerRecord& r) { r.SetDuration(6); }, 6, 3, true},
      {"shorter", Record(4, 1, true), [](TimerRecord& r) { r.SetDuration(2); }, 2, -1, true},
      {"duration unstarted", Record(4, -1, false), [](TimerRecord& r) { r.SetDuration(3); }, 3, 3, false},
      {"remaining", Record(4, 1, true), [](TimerRecord& r) { r.SetRemaining(-1); }, 4, -1, true},
      {"active", Record(4, 1, false), [](TimerRecord& r) { r.SetActive(true); }, 4, 1, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    TimerRecord record = c.before;
    c.op(record);
    EXPECT_FLOAT_EQ(record.Duration, c.duration);
    EXPECT_FLOAT_EQ(record.Remaining, c.remaining);
    EXPECT_EQ(record.Active, c.active);
  }
}

TEST(TimerRecordTest, ATickCountsDownAndAnElapsedTimerStartsItsNextPeriod) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* label;
    TimerRecord before;
    float dt;
    bool elapsed;
    float remaining;
    bool active;
  };
  // An elapsed timer carries its overshoot into the next period: 0.5 - 0.75 = -0.25, plus 2 gives
  // 1.75. When several periods pass in one step, whole ones are dropped and the tick still reports
  // once: 0.5 - 1.2 = -0.7, which leaves -0.2 after removing 0.5, and adding 0.5 gives 0.3. A
  // timer that does not loop is refilled too, but switched off. With a duration of 0 or less
  // nothing is counted.
  const Case kCases[] = {
      {"counts", Record(2, 2, true), 0.5f, false, 1.5f, true},
      {"elapses at 0", Record(2, 0.5f, true), 0.5f, true, 2, false},
      {"overshoot kept", Record(2, 0.5f, true), 0.75f, true, 1.75f, false},
      {"loops once per step", Record(0.5f, 0.5f, true, true), 1.2f, true, 0.3f, true},
      // Never started, then switched on: -1 - 0.25 is already elapsed.
      {"switched on unstarted", Record(1, -1, true), 0.25f, true, 0.75f, false},
      {"inactive", Record(2, 0.5f, false), 1, false, 0.5f, false},
      {"zero duration", Record(0, 0.5f, true), 1, false, 0.5f, true},
      {"negative duration", Record(-1, 0.5f, true), 1, false, 0.5f, true},
      {"paused game", Record(2, 0.5f, true), 0, false, 0.5f, true},
      // Far below 0 with a tiny period: one step, not a million additions
      // (which at this size would add nothing and never end).
      {"far overdue", Record(0.001f, -1.0e6f, true, true), 0, true, std::fmod(-1.0e6f, 0.001f) + 0.001f,
       true},
      {"infinitely overdue", Record(0.5f, -kInf, true), 0, true, 0.5f, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    TimerRecord record = c.before;
    EXPECT_EQ(record.Tick(c.dt), c.elapsed);
    EXPECT_NEAR(record.Remaining, c.remaining, 1e-5f);
    // After elapsing, the remaining time must be strictly above 0, or the timer would be due again
    // at once. Otherwise the check only asks for a value above minus infinity, which NaN would
    // fail as well.
    EXPECT_GT(record.Remaining, c.elapsed ? 0.0f : -kInf);
    EXPECT_EQ(record.Active, c.active);
  }
  // NaN compares false with everything, so such a timer must not report that it elapsed.
  TimerRecord unknown = Record(1, std::numeric_limits<float>::quiet_NaN(), true);
  EXPECT_FALSE(unknown.Tick(1));
}

// The action callback is registered as a plain function pointer and cannot capture a test's state,
// so the tests and the callback share these globals.
std::vector<std::string> gTimerNotes;
std::vector<std::pair<NHandle, NHandle>> gTimerHandles;
// Set only by the test that uses "crowd"; while it is null that action is reported as not handled.
NTimerComponent* gTimers = nullptr;

// "note <word>" records; "crowd" makes new timers and replaces the script
// of the timer "Crowd" while the timers are being walked.
bool TimerActions(const NHashedString& name, const NUtilVector<NString>& tokens, NHandle self,
                  NHandle other) {
  // tokens[0] is the action word itself, so a word to record needs at least two tokens.
  if (name == NHashedString("note") && tokens.size() >= 2) {
    gTimerNotes.push_back(tokens[1].text);
    gTimerHandles.emplace_back(self, other);
    return true;
  }
  if (name == NHashedString("crowd") && gTimers) {
    // 64 additions are enough to make a container that grows by reallocating move its records in
    // the middle of the walk. The new timers have no script, so they never add a note.
    for (int i = 0; i < 64; ++i) {
      const std::string timer = "Extra" + std::to_string(i);
      gTimers->SetTimerDuration(NHashedString(timer.c_str()), 1);
      gTimers->StartTimer(NHashedString(timer.c_str()), false);
    }
    // This replaces the very script that is being run. The current run must finish undisturbed,
    // and the new script answers from the next period on.
    gTimers->SetTimerFunction(NHashedString("Crowd"), Node("OnElapsed", {}, {Action("note replaced")}));
    gTimerNotes.push_back("crowd");
    return true;
  }
  return false;
}

// The key list comes first and the name is set on top of it. Without a note the timer gets no
// OnElapsed child and so elapses silently.
NDefFileNode Timer(const char* name, entity_test::KeyList keys, const char* note = nullptr) {
  NDefFileNode node = Node("Timer", keys);
  node.SetKeyValue(NHashedString("Name"), name);
  if (note) node.AddChild(Node("OnElapsed", {}, {Action(note)}));
  return node;
}

class TimerTest : public LogicWorldTest {
 protected:
  void SetUp() override {
    LogicWorldTest::SetUp();
    // These globals outlive a test, so leftovers from an earlier one would spoil the counts, and
    // gTimers would point into an entity of that test.
    gTimerNotes.clear();
    gTimerHandles.clear();
    gTimers = nullptr;
    NLogicApplicator::AddActionCallback(&TimerActions);
  }
  // The second argument is the kind of tick: 2 for a game step, 4 for a render update. Timers
  // advance only on the former.
  static void GameStep(float dt) { NTickableManager::GetInstance()->Tick(dt, 2); }
  static void RenderTick(float dt) { NTickableManager::GetInstance()->Tick(dt, 4); }
};

TEST_F(TimerTest, DefinedTimersCountGameStepsAndRunTheirScriptsWhenTheyElapse) {
  NEntity* entity =
      Make({Node("Timer", {},
                 {Timer("Blink", {{"Duration", "2"}, {"Active", "true"}}, "note blink"),
                  Timer("Tick", {{"Duration", "0.5"}, {"Looping", "TRUE"}, {"Active", "1"}}, "note tick"),
                  Timer("Idle", {}), Node("Timer", {{"Duration", "3"}})})});
  NTimerComponent* timers = entity->GetComponent<NTimerComponent>();
  ASSERT_NE(timers, nullptr);
  // A name alone defines nothing; neither does a timer without a name.
  EXPECT_EQ(timers->Timers.size(), 2u);
  // The references are held across the steps below. That works because the scripts here only take
  // notes and add no timers.
  TimerRecord& blink = timers->Timers[NHashedString("blink")];
  TimerRecord& tick = timers->Timers[NHashedString("TICK")];
  EXPECT_TRUE(tick.Looping);
  EXPECT_FALSE(blink.Looping);

  // Drawing and paused steps leave the time alone.
  RenderTick(1);
  GameStep(0);
  EXPECT_FLOAT_EQ(blink.Remaining, 2);
  EXPECT_TRUE(gTimerNotes.empty());

  // Tick goes from 0.5 to -0.7, two periods late, yet runs its script once and continues at 0.3.
  // Blink drops from 2 to 0.8.
  GameStep(1.2f);
  EXPECT_EQ(gTimerNotes, std::vector<std::string>{"tick"});
  EXPECT_NEAR(tick.Remaining, 0.3f, 1e-5f);
  EXPECT_NEAR(blink.Remaining, 0.8f, 1e-5f);
  ASSERT_EQ(gTimerHandles.size(), 1u);
  EXPECT_EQ(gTimerHandles[0].first, entity->GetHandle());
  // A timer's script runs with the owning entity as self and nobody as the other party.
  EXPECT_TRUE(gTimerHandles[0].second.IsNull());

  gTimerNotes.clear();
  // Both elapse: Blink reaches -0.2 and is refilled to 1.8, Tick lands on 0.3 again. The order of
  // the two notes is not fixed, so they are counted rather than compared as a list.
  GameStep(1);
  ASSERT_EQ(gTimerNotes.size(), 2u);
  EXPECT_EQ(std::count(gTimerNotes.begin(), gTimerNotes.end(), "blink"), 1);
  EXPECT_FALSE(blink.Active);
  EXPECT_NEAR(blink.Remaining, 1.8f, 1e-5f);

  // Started again, it resumes from what it kept.
  gTimerNotes.clear();
  timers->StartTimer(NHashedString("Blink"), false);
  // Stopping Tick leaves Blink as the only possible source of notes.
  timers->StopTimer(NHashedString("Tick"));
  // 1.8 - 1.7 leaves 0.1, so nothing happens yet; the next 0.2 takes it below 0.
  GameStep(1.7f);
  EXPECT_TRUE(gTimerNotes.empty());
  GameStep(0.2f);
  EXPECT_EQ(gTimerNotes, std::vector<std::string>{"blink"});
}

TEST_F(TimerTest, AScriptMayAddTimersAndReplaceItsOwnWhileTheTimersAreWalked) {
  NEntity* entity =
      Make({Node("Timer", {},
                 {Timer("Crowd", {{"Duration", "1"}, {"Active", "true"}, {"Looping", "true"}}, "crowd"),
                  Timer("Zed", {{"Duration", "1"}, {"Active", "true"}}, "note zed")})});
  // Must be set before the step, as the "crowd" action does nothing without it.
  gTimers = entity->GetComponent<NTimerComponent>();
  GameStep(1);
  EXPECT_EQ(std::count(gTimerNotes.begin(), gTimerNotes.end(), "crowd"), 1);
  // Zed must be visited exactly once, neither skipped nor repeated because the set of timers grew
  // during the walk.
  EXPECT_EQ(std::count(gTimerNotes.begin(), gTimerNotes.end(), "zed"), 1);
  // The two defined timers plus Extra0 to Extra63.
  EXPECT_EQ(gTimers->Timers.size(), 66u);
  gTimerNotes.clear();
  // Crowd loops, so it elapses again and now runs the replacement. Zed does not loop and stays
  // quiet.
  GameStep(1);
  EXPECT_EQ(std::count(gTimerNotes.begin(), gTimerNotes.end(), "replaced"), 1);
  EXPECT_EQ(std::count(gTimerNotes.begin(), gTimerNotes.end(), "crowd"), 0);
}

// Built through the factory: what a save keeps.
class TimerSaveTest : public entity_test::FactoryTest {
 protected:
  void SetUp() override {
    FactoryTest::SetUp();
    NLogicServices::Install();
    gTimerNotes.clear();
    NLogicApplicator::AddActionCallback(&TimerActions);
  }
  void TearDown() override {
    NLogicServices::Release();
    FactoryTest::TearDown();
  }

 private:
  logic_test::ScopedLogicState chains_;
};

TEST_F(TimerSaveTest, ASavedTimerComesBackWithItsRemainingTimeAndRunningState) {
  const NHashedString definition =
      Define("Bomb.ndd",
             {Node("GUID", {{"GUID", "B0B"}}),
              Node("Timer", {}, {Timer("Fuse", {{"Duration", "2"}, {"Looping", "true"}}, "note boom")})});
  NEntity* bomb = NEntityFactory::BuildEntity<NEntity>(definition);
  ASSERT_NE(bomb, nullptr);
  NTimerComponent* timers = bomb->GetComponent<NTimerComponent>();
  ASSERT_NE(timers, nullptr);
  // Both values differ from what the definition alone gives, a timer that is not running, so
  // finding them later proves they came from the save.
  timers->SetTimerRemaining(NHashedString("Fuse"), 0.25f);
  timers->SetTimerActive(NHashedString("Fuse"), true);

  // Only the name, the remaining time and the running state are written.
  NDefFileNode section;
  NUtilVector<NString> strings;
  timers->CollateSerialData(section, strings);
  EXPECT_EQ(timers->GetSerialDataTag(), NHashedString("Timer"));
  ASSERT_EQ(section.Children.size(), 1u);
  const NDefFileNode& saved = section.Children[0];
  EXPECT_EQ(saved.Name, NHashedString("Timer"));
  // Duration and Looping are left out, so a restored timer takes them from its definition, as the
  // checks after the rebuild confirm.
  EXPECT_EQ(saved.Keys.size(), 3u);
  EXPECT_STREQ(saved.GetKeyValue(NHashedString("Name")).text, "Fuse");
  EXPECT_STREQ(saved.GetKeyValue(NHashedString("Remaining")).text, "0.250000");
  EXPECT_STREQ(saved.GetKeyValue(NHashedString("Active")).text, "true");

  // Destroying the entity stores its state under its GUID, and building the same definition again
  // picks it up. The local section above plays no part in that.
  NEntityFactory::DestroyEntity(bomb);
  NEntity* again = NEntityFactory::BuildEntity<NEntity>(definition);
  ASSERT_NE(again, nullptr);
  const TimerRecord* fuse = again->GetComponent<NTimerComponent>()->Timers(NHashedString("fuse"));
  ASSERT_NE(fuse, nullptr);
  EXPECT_FLOAT_EQ(fuse->Remaining, 0.25f);
  EXPECT_TRUE(fuse->Active);
  EXPECT_FLOAT_EQ(fuse->Duration, 2);
  EXPECT_TRUE(fuse->Looping);
  // 0.25 - 0.25 is exactly 0, which already counts as elapsed. The script that answers comes from
  // the definition, since the save holds none.
  NTickableManager::GetInstance()->Tick(0.25f, 2);
  EXPECT_EQ(gTimerNotes, std::vector<std::string>{"boom"});
}

}  // namespace

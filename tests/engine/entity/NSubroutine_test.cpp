/*
 * Drives timed subroutines by calling Init and then Update with fixed steps, and checks the return
 * value, the Finished flag and what the fakes recorded. The duration tests use no fakes. The skip
 * tests set presses, held keys and the pause state on shared fakes before an update, then look at
 * the draws that update queued. Because the fakes keep what they are told, input and recorded
 * draws carry over from one update to the next unless a test clears them.
 */
#include "engine/entity/NSubroutine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity/NSubroutineMgr.h"
#include "tests/engine/entity/ServiceFakes.h"
#include "tests/support/TestCore.h"

namespace {

using namespace entity_test;

TEST(NTimedSubroutine, RunsForItsDurationAndOneShotsNeedNoRecord) {
  NTimedSubroutine s;
  s.Duration = 2.0f;
  // A stale value, to show that Init puts the clock back to zero; otherwise the first update would
  // already be past the duration of 2.
  s.Elapsed = 7.0f;
  s.Init();
  EXPECT_EQ(s.GetElapsedTime(), 0.0f);
  const bool expected[] = {true, true, true, false};
  // Elapsed time goes 0.5, 1.0, 1.5, 2.0, so the fourth update reaches the duration and returns
  // false.
  for (bool running : expected) EXPECT_EQ(s.Update(0.0f, 0.5f), running);
  EXPECT_TRUE(s.Finished);
  EXPECT_EQ(s.GetElapsedTime(), 2.0f);

  NTimedSubroutine endless;
  // Duration keeps its default here, which sets no end: 100 seconds pass and only the Finished
  // flag, set from outside, stops it.
  endless.Init();
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(endless.Update(0.0f, 1.0f));
  endless.Finished = true;
  EXPECT_FALSE(endless.Update(0.0f, 1.0f));

  struct Case {
    float duration;
    bool needsRecord;
  };
  // The zero check has a tolerance: 0.00005 on either side of zero counts as a one-shot, while
  // 0.001 does not. An endless -1 needs a record too, so the test is closeness to zero and not the
  // sign.
  const Case cases[] = {{0.0f, false}, {0.00005f, false}, {-0.00005f, false}, {0.001f, true}, {-1.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    NTimedSubroutine t;
    t.Duration = c.duration;
    EXPECT_EQ(t.NeedsRecord(), c.needsRecord);
  }
}

TEST(NTimedSubroutine, AZeroDurationSubroutineEndsInsideItsStart) {
  trov_test::ScopedCore core;
  NSubroutineMgr mgr;
  NTimedSubroutine* s = new NTimedSubroutine();
  s->Duration = 0.0f;
  // The start reports success even though the subroutine is over by the time the call returns. The
  // pointer is not used after this, and the manager is asked by name instead.
  EXPECT_TRUE(mgr.RunSubroutine(s, NHashedString("Step"), 0));
  EXPECT_FALSE(mgr.IsSubroutineRunning(NHashedString("Step")));
}

// One update of a skip scenario: what is pressed and held, and whether the
// subroutine has finished and the prompt shows afterwards.
struct Step {
  const char* group;  // null: nothing pressed
  const char* control;
  int altKey;  // scancode held, 0 none
  bool paused;
  bool finished;
  bool prompt;
};

struct SkipCase {
  const char* name;
  // A negative delay means that no press ever skips; zero lets the first update's press count.
  float skipDelay;
  // Zero makes a single counted press finish the subroutine; a positive time makes the first press
  // only show the prompt, and a second one within that time finishes it.
  float promptTime;
  // Becomes TickFlags, which selects the control group that is read: 2 reads GameTimeSubs and 4
  // reads Menus.
  unsigned char flags;
  std::vector<Step> steps;  // each step is 0.5 s
};

class NTimedSubroutineSkip : public ::testing::Test {
 protected:
  NTimedSubroutineSkip() {
    game.font = AsFont(&font);
    controls.texts[{"Menus", "Accept"}] = "Enter";
    controls.texts[{"Menus", "Cancel"}] = "Esc";
  }
  // Declared first, so the core is built before the fakes and destroyed after them.
  trov_test::ScopedCore core;
  FakeFont font;
  FakeGame game;
  FakeControls controls;
  FakeLoc loc;
  FakePresentation presentation;
};

TEST_F(NTimedSubroutineSkip, OnlyACountedPressAfterTheDelaySkips) {
  const char* G = "GameTimeSubs";
  const char* M = "Menus";
  const SkipCase cases[] = {
      {"too early, then at the delay",
       0.5f,
       0.0f,
       2,
       {{G, "Accept", 0, false, false, false}, {G, "Accept", 0, false, true, false}}},
      {"Cancel and Click count too",
       0.0f,
       0.0f,
       2,
       {{nullptr, nullptr, 0, false, false, false}, {G, "Click", 0, false, true, false}}},
      {"Alt held, either side, or paused",
       0.0f,
       0.0f,
       2,
       {{G, "Accept", 226, false, false, false},
        {G, "Cancel", 230, false, false, false},
        {G, "Accept", 0, true, false, false},
        {G, "Cancel", 0, false, true, false}}},
      {"a game-phase subroutine reads GameTimeSubs, not Menus",
       0.0f,
       0.0f,
       2,
       {{M, "Accept", 0, false, false, false}, {G, "Accept", 0, false, true, false}}},
      {"a render-phase subroutine reads Menus",
       0.0f,
       0.0f,
       4,
       {{G, "Accept", 0, false, false, false}, {M, "Accept", 0, false, true, false}}},
      {"never skippable with a negative delay",
       -1.0f,
       0.0f,
       2,
       {{G, "Accept", 0, false, false, false}, {G, "Accept", 0, false, false, false}}},
      {"two presses: the first shows the prompt",
       0.0f,
       3.0f,
       2,
       {{G, "Accept", 0, false, false, true},
        {nullptr, nullptr, 0, false, false, true},
        {G, "Accept", 0, false, true, true}}},
      {"the prompt runs out and the next press shows it again",
       0.0f,
       1.0f,
       2,
       {{G, "Accept", 0, false, false, true},
        {nullptr, nullptr, 0, false, false, true},
        {nullptr, nullptr, 0, false, false, false},
        {G, "Accept", 0, false, false, true},
        {G, "Accept", 0, false, true, true}}},
  };
  // The subroutine is new for each case but the fakes are shared. With a prompt time of 1, the
  // press update and the next one show the prompt and the third does not, so the press in the
  // fourth starts over instead of skipping.
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    NTimedSubroutine s;
    s.SkipDelay = c.skipDelay;
    s.SkipPromptTime = c.promptTime;
    s.TickFlags = c.flags;
    s.Init();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE(i);
      // Without this the previous step's press and Alt key would still be held, and a step with
      // nothing pressed would count as a press.
      controls.Release();
      controls.keys.clear();
      if (step.group) controls.Press(step.group, step.control);
      if (step.altKey) controls.keys[step.altKey] = true;
      game.paused = step.paused;
      presentation.draws.clear();
      // Update returns true while running, hence the negation. In the final step of the prompt
      // cases the subroutine finishes and still draws its prompt in that same update.
      EXPECT_EQ(s.Update(0.0f, 0.5f), !step.finished);
      EXPECT_EQ(s.Finished, step.finished);
      EXPECT_EQ(!presentation.draws.empty(), step.prompt);
    }
  }
  for (float threshold : controls.thresholds) EXPECT_EQ(threshold, 0.5f);
}

TEST_F(NTimedSubroutineSkip, ThePromptNamesTheMenuControlAndSitsAtTheLowerRight) {
  NTimedSubroutine s;
  s.SkipDelay = 0.0f;
  s.SkipPromptTime = 3.0f;
  s.Init();
  // The skip press is read from the game group; the prompt names the Menus
  // control pressed with it.
  controls.Press("GameTimeSubs", "Accept");
  controls.Press("Menus", "Cancel");
  s.Update(0.0f, 0.5f);
  ASSERT_EQ(presentation.draws.size(), 1u);
  const DrawCall& d = presentation.draws[0];
  EXPECT_EQ(d.text, "Press Esc to skip");
  EXPECT_EQ(loc.lookups, (std::vector<std::string>{"General|NULL|Confirm"}));

  // Line height 28 at scale 1: the prompt line is 36.4 units, scale 1.3.
  const float scale = 36.4f / 28.0f;
  EXPECT_FLOAT_EQ(d.scaleX, scale);
  EXPECT_FLOAT_EQ(d.scaleY, scale);
  // The fake measures 10 units a character at scale 1: 17 characters, the
  // line ending at x 984.
  EXPECT_FLOAT_EQ(d.x, 984.0f - 170.0f * scale);
  // With the scale at 1.3, the text is 221 units wide and starts at x 763, and its y is 699.6, one
  // prompt line above 736.
  EXPECT_FLOAT_EQ(d.y, 736.0f - 36.4f);
  const NColor8 white(255, 255, 255, 255);
  EXPECT_EQ(d.color, white);
  EXPECT_EQ(d.color2, white);
  EXPECT_FALSE(d.useColor2);
  EXPECT_EQ(d.a, 0.0f);
  EXPECT_EQ(d.b, 0.0f);
  EXPECT_EQ(d.c, 1.0f);
  EXPECT_EQ(d.shadowX, 2.0f);
  EXPECT_EQ(d.shadowY, 2.0f);
  EXPECT_EQ(presentation.measureArgs, (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));

  // Queued in every update while it shows; rebuilt only when the control's
  // text changes.
  controls.Release();
  // The draws were not cleared, so the count grows by one per update. The lookup count stays at 1
  // because the built text is reused, and Cancel stays the named control although it has been
  // released.
  s.Update(0.0f, 0.5f);
  EXPECT_EQ(presentation.draws.size(), 2u);
  EXPECT_EQ(loc.lookups.size(), 1u);
  controls.texts[{"Menus", "Cancel"}] = "Back";
  s.Update(0.0f, 0.5f);
  ASSERT_EQ(presentation.draws.size(), 3u);
  EXPECT_EQ(presentation.draws[2].text, "Press Back to skip");
  EXPECT_EQ(loc.lookups.size(), 2u);
}

TEST_F(NTimedSubroutineSkip, WithoutAFontThePromptIsCountedButNotDrawn) {
  game.font = nullptr;
  NTimedSubroutine s;
  s.SkipDelay = 0.0f;
  s.SkipPromptTime = 3.0f;
  s.Init();
  controls.Press("GameTimeSubs", "Accept");
  EXPECT_TRUE(s.Update(0.0f, 0.5f));
  // The prompt's timer runs although nothing can be drawn, so skipping still takes two presses.
  // The control is never released here, and the second update counts it as the second press.
  EXPECT_GT(s.SkipPromptTimer, 0.0f);
  EXPECT_TRUE(presentation.draws.empty());
  EXPECT_FALSE(s.Update(0.0f, 0.5f));
}

}  // namespace

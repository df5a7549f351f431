// Instant room transitions: one-shot starts that load the target room.

#include "game/sequences/InstantTransition.h"

#include <gtest/gtest.h>

#include "engine/entity/NSubroutineMgr.h"
#include "tests/game/sequences/StagingTestSupport.h"

namespace {

using namespace staging_test;

// Runs instant transitions through the shared subroutine manager, against a game that records each
// call as text, so the tests can compare which rooms were loaded and in what order. The manager
// outlives a single test unless destroyed, so teardown drops it, while the recording game still
// exists.
class InstantTransitionTest : public testing::Test {
 protected:
  void TearDown() override { NSubroutineMgr::DestroyInstance(); }
  RecordingGame game;
};

TEST_F(InstantTransitionTest, TwoQueuedTransitionsBothRunInOrderAndTheLastRoomStays) {
  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  const NHashedString name("Instant Transition");
  subroutines->DeferSubroutine(new InstantTransition(H("Sample"), POINT(1, 0), NHashedString()), name, 0);
  subroutines->DeferSubroutine(new InstantTransition(H("Caves"), POINT(2, 3), H("Ladder")), name, 0);
  // Deferring only queues: no load may happen before the update below.
  EXPECT_TRUE(game.calls.empty());
  subroutines->Update(0.0f, 0.0f, 2);
  // The first transition names no entrance, which is recorded as "-"; the second records "Ladder".
  const std::vector<std::string> kCalls = {"load Sample 1,0 - 256", "end cycle", "load Caves 2,3 Ladder 256",
                                           "end cycle"};
  EXPECT_EQ(game.calls, kCalls);
  // Neither stays listed: each took effect within its start.
  EXPECT_FALSE(subroutines->IsSubroutineRunning(name));
}

TEST_F(InstantTransitionTest, TheCurrentRoomStillReloads) {
  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  // The second pass asks for the same room and position again, so a count of 2 shows the repeat
  // isn't skipped.
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(subroutines->RunSubroutine(new InstantTransition(H("Sample"), POINT(0, 0), NHashedString()),
                                           H("Instant Transition"), 0));
  EXPECT_EQ(game.Count("load Sample 0,0 - 256"), 2);
}

}  // namespace

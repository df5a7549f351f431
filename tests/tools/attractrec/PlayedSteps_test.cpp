// The check play's verdict: only a demo that plays exactly the steps its
// recording holds passes, and a fault names both numbers.
#include "tools/attractrec/PlayedSteps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PlayedSteps, PassesOnlyADemoThatPlaysEveryRecordedStep) {
  struct Case {
    int played;
    int recorded;
    std::vector<std::string> said;  // empty: the loop passes
  };
  const Case kCases[] = {
      {577, 577, {}},
      {1, 1, {}},
      // The player died part way: the demo ends early.
      {500, 577, {"plays 500 of the 577 recorded steps", "ends early"}},
      {576, 577, {"plays 576 of the 577 recorded steps"}},
      // A longer recording than the one made: some other run's.
      {577, 264, {"plays 577 steps, more than the 264 recorded", "not the recording this run made"}},
      {578, 577, {"578 steps, more than the 577 recorded"}},
      // The demo was gone before its recording ran out.
      {-1, 55, {"ended before its recording ran out", "55 recorded steps"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.played) + " of " + std::to_string(c.recorded));
    const std::string fault = attractrec::PlayedStepsFault(c.played, c.recorded);
    EXPECT_EQ(fault.empty(), c.said.empty()) << fault;
    for (const std::string& part : c.said) EXPECT_NE(fault.find(part), std::string::npos) << fault;
  }
}

}  // namespace

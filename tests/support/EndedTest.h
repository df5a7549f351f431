#pragma once
// The check that nothing a test starts outlives it: a test process is
// started, ended once it is ready (killed from outside, say, as a time-out
// does), and whatever ran below it is waited for. The check runs in a
// process of its own that takes in every orphan (a child subreaper), so what
// is left running is seen, named and then ended.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace trov_test {

struct EndedTest {
  // What ran below the test when it was ended, by name.
  std::vector<std::string> started;
  // What still ran when the time was up, by name; ended since.
  std::vector<std::string> leftOver;
  // Why nothing was checked; empty when the check ran.
  std::string error;
};

// start starts the test process and gives its id once the test has started
// what the check is about, or -1 with error set; end ends it. Both run in
// the checking process. What ran below the test has `seconds` to end.
EndedTest EndTestAndWatch(const std::function<pid_t(std::string& error)>& start,
                          const std::function<void(pid_t test)>& end, unsigned seconds);

}  // namespace trov_test

#pragma once
// A built program stopped right after one of its calls gives a file a name
// (a link, a rename, a file made new), signalled there, and let go on: what
// an interruption at that very instant leaves. The program runs with the
// call-stop shim preloaded (tests/support/CallStopShim.cpp) under the
// test's guard; nothing is timed, the shim says when it has stopped.

#include <functional>
#include <string>
#include <vector>

#include "tests/support/ToolRun.h"

namespace trov_test {

// The call to stop after: the nth that succeeds of `call` ("link": link or
// linkat; "rename": rename, renameat or renameat2; "create": open or openat
// making a file new, O_CREAT with O_EXCL) whose new name ends with nameEnd.
struct CallStop {
  std::string call;
  std::string nameEnd;
  int nth = 1;
};

struct StoppedRun {
  bool stopped = false;  // the program reached the call and stopped there
  ToolRun run;           // how it ended; the shim's own line is not in err
};

// Runs the program at path with the arguments (environment: the test's,
// then the "NAME=value" entries of `set`; prepare as for RunTool). Where it
// stops at the call, atStop runs (to look at what stands there), then the
// program is sent `signal` and let go on.
StoppedRun RunStoppedAtCall(const std::string& path, const std::vector<std::string>& arguments,
                            const CallStop& stop, int signal, const std::function<void()>& atStop = nullptr,
                            const std::function<void()>& prepare = nullptr,
                            const std::vector<std::string>& set = {});

}  // namespace trov_test

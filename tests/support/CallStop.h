#pragma once
// A built program stopped right after one of its calls gives a file a name
// (a link, a rename, a file made new), signalled there, and let go on: what
// an interruption at that very instant leaves. The program runs with the
// call-stop shim preloaded (tests/support/CallStopShim.cpp) under the
// test's guard; nothing is timed, the shim says when it has stopped.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ToolRun.h"

namespace trov_test {

// The call to stop after: the nth that succeeds of `call` ("link": link or
// linkat; "rename": rename, renameat or renameat2; "create": open or openat
// making a file new, O_CREAT with O_EXCL, or mkstemp, mkostemp; "folder":
// mkdir, mkdirat or mkdtemp; "unlink": unlink or unlinkat; "default":
// sigaction setting a signal's SIG_DFL, its name the signal's, as "INT")
// whose new name ends with nameEnd and whose whole path holds pathHas.
struct CallStop {
  CallStop(std::string call, std::string nameEnd, int nth = 1, std::string pathHas = {})
      : call(std::move(call)), nameEnd(std::move(nameEnd)), nth(nth), pathHas(std::move(pathHas)) {}
  std::string call;
  std::string nameEnd;
  int nth = 1;
  std::string pathHas;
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
// The same, sent each of the signals in turn at the stop, each once the one
// before was taken (none waits pending, where a second of one kind would
// merge into the first).
StoppedRun RunStoppedAtCall(const std::string& path, const std::vector<std::string>& arguments,
                            const CallStop& stop, const std::vector<int>& signals,
                            const std::function<void()>& atStop = nullptr,
                            const std::function<void()>& prepare = nullptr,
                            const std::vector<std::string>& set = {});

}  // namespace trov_test

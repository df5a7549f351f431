#include "tools/common/StandardStreams.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/NRunInputs.h"

namespace tools {

void StartStandardStreams() { ::signal(SIGPIPE, SIG_IGN); }

int FinishStandardStreams(const char* tool, int status) {
  // A write that failed earlier left only the stream's error mark; one that
  // fails now leaves its reason too.
  bool outFailed = std::ferror(stdout) != 0;
  int error = 0;
  errno = 0;
  if (std::fflush(stdout) != 0) {
    outFailed = true;
    error = errno;
  }
  if (outFailed)
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", tool,
                 error ? std::strerror(error) : "a write to it failed");
  const bool errFailed = std::fflush(stderr) != 0 || std::ferror(stderr) != 0;
  // Standard error held a file the run reads or writes: refused, whatever
  // came of it.
  if (NRunInputs::StandardErrorTaken()) return 1;
  return status == 0 && (outFailed || errFailed) ? 1 : status;
}

}  // namespace tools

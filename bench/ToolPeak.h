#pragma once
// Runs a built host tool and samples its peak resident size while it runs:
// the rusage of a spawned child would count this process's pages from
// before the exec.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench_support {

// The peak resident size of a running program in kB, from /proc, once it
// runs under the given name (after its exec); 0 before that or once gone.
inline long PeakResidentKB(pid_t pid, const char* name) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!f) return 0;
  char line[256];
  bool named = false;
  long peak = 0;
  while (std::fgets(line, sizeof(line), f)) {
    if (std::strncmp(line, "Name:", 5) == 0) named = std::strstr(line, name) != nullptr;
    if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::atol(line + 6);
  }
  std::fclose(f);
  return named ? peak : 0;
}

// Runs argv (argv[0] the tool's path, null-terminated) to its end. False
// when it could not start or did not exit with 0; peakKB grows to the
// largest peak seen.
inline bool RunToolForPeak(const char* const* argv, const char* name, long& peakKB) {
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
  for (;;) {
    peakKB = std::max(peakKB, PeakResidentKB(child, name));
    siginfo_t info{};
    if (waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child) break;
    usleep(500);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench_support

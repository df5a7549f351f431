#pragma once
// The machine's load and the process's processor time, printed beside the
// figures of the benchmarks that draw: a software renderer's frame stretches
// with other work on the machine, its processor time over all the process's
// threads (the drawing threads among them) far less.

#include <stdlib.h>
#include <time.h>

namespace bench {

// The one-minute load average, or -1 when it cannot be read.
inline double LoadAverage() {
  double load[1] = {0.0};
  return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

inline double ProcessCPUMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace bench

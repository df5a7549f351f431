#pragma once
// The processes of the machine by their parent links, read from /proc into
// buffers the caller gives: for the guard's reaper, a small program, and
// for the checks of what a test left running.

#include <sys/types.h>

#include <cstddef>

namespace trov_test {

struct ProcessLink {
  pid_t pid;
  pid_t parent;
};

// Each process's parent; how many were read, at most `most`.
size_t ReadProcessLinks(ProcessLink* links, size_t most);
// The processes below root among the links, into tree; how many.
size_t ProcessesBelow(pid_t root, const ProcessLink* links, size_t count, pid_t* tree, size_t most);
// A process's name (its /proc comm) into name, NUL-ended; false when it is gone.
bool ReadProcessName(pid_t pid, char* name, size_t size);

}  // namespace trov_test

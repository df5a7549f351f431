/*
 * Takes a snapshot of the process table from /proc and answers questions about it, with fixed
 * stack buffers and plain descriptors instead of heap or stdio. ReadProcessLinks lists the numeric
 * entries and reads each one's parent; ProcessesBelow then works on that table alone, so it sees
 * the processes as they were when it was filled. The path and file helpers serve both the table
 * and the name lookup.
 */
#include "tests/support/ProcessTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace trov_test {

namespace {

// 0 when the text is not a process id.
pid_t ParsePid(const char* text) {
  long value = 0;
  if (!*text) return 0;
  for (; *text; ++text) {
    // Checked before the multiply, so the largest result is 100000000 * 10 + 9 = 1000000009, which
    // still fits a 32-bit pid_t.
    if (*text < '0' || *text > '9' || value > 100000000) return 0;
    value = value * 10 + (*text - '0');
  }
  return pid_t(value);
}

// "/proc/<pid>/<leaf>".
void ProcPath(char* out, size_t size, pid_t pid, const char* leaf) {
  char digits[16];
  int count = 0;
  // Digits come out lowest first: 407 is stored as 7, 0, 4 and put back in reverse below.
  for (unsigned value = unsigned(pid);; value /= 10) {
    digits[count++] = char('0' + value % 10);
    if (value < 10) break;
  }
  size_t at = 0;
  auto put = [&](char c) {
    // Characters that don't fit are dropped, which keeps one byte for the closing NUL; size must
    // be at least 1.
    if (at + 1 < size) out[at++] = c;
  };
  for (const char* p = "/proc/"; *p; ++p) put(*p);
  while (count) put(digits[--count]);
  put('/');
  for (const char* p = leaf; *p; ++p) put(*p);
  out[at] = 0;
}

// A small file's bytes, NUL-ended; how many, or -1.
ssize_t ReadSmall(const char* path, char* out, size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  size_t total = 0;
  while (total + 1 < size) {
    const ssize_t n = read(fd, out + total, size - 1 - total);
    if (n < 0 && errno == EINTR) continue;
    // A read error ends the text like end of file does, so -1 means only that the open failed.
    if (n <= 0) break;
    total += size_t(n);
  }
  close(fd);
  out[total] = 0;
  return ssize_t(total);
}

}  // namespace

// From /proc/<pid>/stat, "pid (name) state ppid ...": the name may hold
// spaces and parentheses, so the last ')' ends it.
size_t ReadProcessLinks(ProcessLink* links, size_t most) {
  const int dir = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;
  size_t count = 0;
  alignas(8) char entries[8192];
  for (;;) {
    const ssize_t n = getdents64(dir, entries, sizeof entries);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      // Advances before the checks below, since their continue would otherwise meet the same entry
      // forever.
      at += entry->d_reclen;
      const pid_t pid = ParsePid(entry->d_name);
      if (pid <= 0 || count == most) continue;
      char path[48], line[512];
      ProcPath(path, sizeof path, pid, "stat");
      // The process may have ended since the listing; it is left out.
      if (ReadSmall(path, line, sizeof line) <= 0) continue;
      const char* nameEnd = std::strrchr(line, ')');
      // For "42 (a) b) S 7" the last ')' is followed by a space, the state S and a space, so the
      // parent, 7, starts at nameEnd + 4.
      if (!nameEnd || nameEnd[1] != ' ' || !nameEnd[2] || nameEnd[3] != ' ') continue;
      links[count++] = {pid, pid_t(std::strtol(nameEnd + 4, nullptr, 10))};
    }
  }
  close(dir);
  return count;
}

size_t ProcessesBelow(pid_t root, const ProcessLink* links, size_t count, pid_t* tree, size_t most) {
  size_t found = 0;
  // A child may be listed before its parent, so passes repeat until one adds nothing. With root 10
  // and links 12->11, 11->10, the first pass adds 11, the second 12, the third ends it.
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t i = 0; i < count && found < most; ++i) {
      const ProcessLink& link = links[i];
      if (link.pid == root) continue;
      bool known = false, parentKnown = link.parent == root;
      for (size_t j = 0; j < found && !known; ++j) {
        known = tree[j] == link.pid;
        parentKnown = parentKnown || tree[j] == link.parent;
      }
      if (!known && parentKnown) {
        tree[found++] = link.pid;
        grew = true;
      }
    }
  }
  return found;
}

bool ReadProcessName(pid_t pid, char* name, size_t size) {
  char path[48];
  ProcPath(path, sizeof path, pid, "comm");
  const ssize_t n = ReadSmall(path, name, size);
  if (n <= 0) return false;
  if (name[n - 1] == '\n') name[n - 1] = 0;
  return true;
}

}  // namespace trov_test

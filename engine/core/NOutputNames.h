#pragma once
// Inside the core folder only: the names a replacing write works with — a
// path's folder and last name, the fresh names made beside a target for the
// new file and for a previous one kept aside, and the unnamed file an
// output bound for a device is staged in.

#include <string>

// No path at all: null or empty.
inline bool NoPath(const char* path) { return !path || !path[0]; }
// The folder part of a path and the name after it: "a/b" gives "a" and "b",
// "b" gives "." and "b", "/b" gives "/" and "b".
void SplitPath(const std::string& path, std::string& folder, std::string& name);
// A name in a folder as a message shows it: the folder's path, then the name.
std::string PathIn(const std::string& folder, const std::string& name);
// A folder to work in by name: open for reading so that it can be synced,
// else (a folder this user may only pass through) as a bare handle.
int OpenFolder(const char* folder);

// A fresh ".trov-<12>.kept" name for a previous file kept aside while
// outputs commit together: never taken for a leftover of a killed writer,
// since it may be the only copy.
std::string RandomKeptName();
// A new file of our own in folder, under a fresh temporary name: made by
// this call (O_EXCL), so no link, fifo, device or file planted at the name
// is ever opened. Its descriptor and name, or -1.
int CreateTemporary(int folder, std::string& name);

// A new file without a name in folder, for a replacing write's bytes: a
// writer killed however it ends leaves nothing behind. -1 with errno; where
// the file system has no such files, UnnamedUnsupported(errno) holds.
int CreateUnnamedIn(int folder);
bool UnnamedUnsupported(int error);
// Gives the unnamed file body a fresh temporary name in folder, as
// CreateTemporary names it: a second name of the open file, never replacing
// anything. False with errno where the file system or the missing /proc
// allows no such name; EEXIST only when every name drawn was taken.
bool NameUnnamed(int body, int folder, std::string& name);

// A named file a writer made that is not yet an output: what the handler of
// an ending signal removes (EndOutputsCleanlyOnInterrupt). The folder must
// stay open until the name is forgotten. A slot number, or -1 when none is
// left; ForgetLeftover sets it to -1. A name is given and remembered inside
// one OutputNamingSection, so that no signal falls between the two.
int RememberLeftover(int folder, const std::string& name);
void ForgetLeftover(int& slot);
// While one lives, a writer is giving a file a name and remembering it (or
// removing it again), or renaming outputs into place: an ending signal
// waits for the last such section to end, then ends the program, whichever
// thread's handler takes it. One that would begin after the signal was
// taken, in any thread, either ends first, as one begun before, or never
// starts, its thread waiting for the end. It costs no system call.
struct OutputNamingSection {
  OutputNamingSection();
  ~OutputNamingSection();
  OutputNamingSection(const OutputNamingSection&) = delete;
  OutputNamingSection& operator=(const OutputNamingSection&) = delete;
};

// Where an output bound for a device is staged: TMPDIR, else /tmp.
std::string StagingFolder();
// A file without a name there: nothing is left behind whatever happens. Where
// the folder keeps no unnamed files, one made with a name and unlinked at
// once, in one OutputNamingSection: only SIGKILL between the two leaves it.
int CreateUnnamed(const std::string& folder);

// Closes a descriptor when it leaves the scope.
struct ScopedDescriptor {
  int fd = -1;
  ScopedDescriptor() = default;
  explicit ScopedDescriptor(int fd) : fd(fd) {}
  ~ScopedDescriptor();
  ScopedDescriptor(const ScopedDescriptor&) = delete;
  ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;
};
void CloseIfOpen(int& fd);

#pragma once
// Inside the core folder only: how a replacing write judges what stands at
// its target — a chain of links, the names in /proc, and the program's own
// descriptors — always by descriptors opened on the objects, never by the
// text of a name looked up again.

#include <sys/stat.h>

#include <string>

// Whether two looks saw the object fd holds.
bool HoldsObject(int fd, const struct stat& object);
// Whether fd is open for writing (or for reading and writing).
bool OpenForWriting(int fd);
// The program's standard output or error when `into` is the very object it
// holds, open for writing: 1 or 2; else -1.
int StandardStreamHolding(const struct stat& into);

bool IsProcFolder(int folder);

// What a chain of links from name in folder meets in /proc: a link standing
// there is a process's descriptor (or its folder, root or program), whatever
// its text says, and is followed by the kernel, not by its text.
struct ProcLinks {
  bool through = false;
  int named = -1;  // the last descriptor number among them, if any
};
ProcLinks LinksThroughProc(int folder, const std::string& name);

// The program's own descriptor that holds object: the one a link named when
// it does, else the lowest; -1 for none. `besides` is the caller's own look
// at the object.
int OwnDescriptorHolding(const struct stat& object, int named, int besides);

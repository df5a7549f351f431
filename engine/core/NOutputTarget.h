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

// Whose descriptors a folder lists: /proc/<id>/fd (or a thread's,
// /proc/<id>/task/<thread>/fd, which /proc/self/fd, /proc/thread-self/fd and
// /dev/fd lead to) of this program or of another; None for any other folder.
enum class DescriptorFolder { None, Own, Another };
DescriptorFolder DescriptorFolderOf(int folder);
// A name a descriptor folder holds: a descriptor's number.
bool IsDescriptorNumber(const std::string& name);

// Where a chain of links from name in folder leads, read link by link: what
// it meets in /proc, where a link is a process's descriptor (or its folder,
// root or program) whatever its text says, and is followed by the kernel,
// not by its text; and the last name it comes to, in its folder.
struct LinkChain {
  bool throughProc = false;
  // A descriptor named in a descriptor folder on the way (the last one), and
  // whose folder that was.
  int descriptor = -1;
  DescriptorFolder descriptors = DescriptorFolder::None;
  // The folder and name the chain ends at, whether anything stands there;
  // ends is false where a folder on the way could not be reached.
  bool ends = false;
  struct stat endFolder {};
  std::string endName;
};
LinkChain FollowLinkChain(int folder, const std::string& name);

// The program's own descriptor that holds object: the one a link named when
// it does, else the lowest; -1 for none. `besides` is the caller's own look
// at the object.
int OwnDescriptorHolding(const struct stat& object, int named, int besides);

// What an output at path would be written into, as the writer judges it:
// the object standing there, links followed, and the program's own
// descriptor its name leads into (/dev/stderr, /dev/fd/2, a link through
// /proc), -1 for none. False where nothing stands there.
bool LookAtTarget(const char* path, struct stat& object, int& descriptor);

// Whether what stands there is a device that takes any bytes and keeps none
// (/dev/null, /dev/zero), by whatever name it was reached.
bool IsDiscardingDevice(const struct stat& object);

// Whether fd holds a pipe without a name, which only a process's
// descriptors reach (through /proc), unlike a fifo.
bool IsUnnamedPipe(int fd);

// Whether fd holds what the program's standard input reads from: a pipe,
// fifo or plain file, whose bytes would come back to the program as its
// input. A device it shares (a terminal, /dev/null) is no such thing.
bool IsStandardInput(int fd);

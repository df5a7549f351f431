// What a tool's outputs leave when a signal ends the program: the names the
// writer gave files that are not yet the outputs, and the folders it made
// for files of its own, are removed by whoever ends it. A signal that
// arrives while such a name is given and remembered waits until it is
// remembered, and one that arrives while outputs are renamed into place
// waits until they are, so each output is as it was or whole and new; a
// section that would begin after it, in any thread, ends first or never
// starts.
#include "engine/core/NOutputFile.h"
#include "engine/core/NOutputNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// A name the handler may remove: written by the thread that owns it while
// the slot is Filling, read by a handler only once it is Named. Fixed
// storage, since the handler may neither allocate nor lock.
enum LeftoverState : int { Free = 0, Filling = 1, Named = 2 };
struct LeftoverSlot {
  std::atomic<int> state{Free};
  int folder = -1;
  char name[64] = {};
};
LeftoverSlot gLeftoverSlots[128];

// A folder made by MakeOwnFolder, held the same way as a name.
struct FolderSlot {
  std::atomic<int> state{Free};
  char path[PATH_MAX] = {};
};
FolderSlot gOwnFolders[4];

// Sections in progress in every thread, and this thread's own depth: a
// handler that interrupts its own thread's section cannot wait for it.
std::atomic<int> gSections{0};
thread_local int tSectionDepth __attribute__((tls_model("initial-exec"))) = 0;
std::atomic<int> gPendingSignal{0};
// Set once an ending signal is to end the program: no section starts after
// it, and whoever sees the last section end ends the program; gClaimed
// makes that one thread.
std::atomic<bool> gEnding{false};
std::atomic<bool> gClaimed{false};
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveNamedLeftovers() {
  for (LeftoverSlot& slot : gLeftoverSlots) {
    int named = Named;
    if (slot.state.compare_exchange_strong(named, Filling)) ::unlinkat(slot.folder, slot.name, 0);
  }
}

// Removes the files in the folder at path, then the folder, with only calls
// a signal's handler may make: the entries read straight from the kernel
// into the stack, each pass from the start, until a pass removes nothing.
// A folder inside it is left (the folder with it): only flat files of the
// program's own are kept there.
void RemoveFlatFolder(const char* path) {
  const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder >= 0) {
    alignas(8) char entries[4096];
    for (int pass = 0; pass < 64; ++pass) {
      bool removed = false;
      if (::lseek(folder, 0, SEEK_SET) != 0) break;
      for (ssize_t got; (got = ::getdents64(folder, entries, sizeof entries)) > 0;) {
        for (ssize_t at = 0; at < got;) {
          const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
          at += entry->d_reclen;
          const char* name = entry->d_name;
          if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
          if (::unlinkat(folder, name, 0) == 0) removed = true;
        }
      }
      if (!removed) break;
    }
    ::close(folder);
  }
  ::rmdir(path);
}

void RemoveOwnFolders() {
  for (FolderSlot& slot : gOwnFolders) {
    int named = Named;
    if (slot.state.compare_exchange_strong(named, Filling)) RemoveFlatFolder(slot.path);
  }
}

// Ends the program by the signal, as it would have ended without a handler.
[[noreturn]] void EndBySignal(int signal) {
  RemoveNamedLeftovers();
  RemoveOwnFolders();
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  ::sigaction(signal, &plain, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::kill(::getpid(), signal);
  // Only reached where the signal could not end the program.
  ::_exit(128 + signal);
}

// Once the program is ending: the one that finds no section left ends it.
void EndOnceNoSectionIsLeft() {
  if (gSections.load() == 0 && !gClaimed.exchange(true)) EndBySignal(gPendingSignal.load());
}

}  // namespace

int RememberLeftover(int folder, const std::string& name) {
  if (folder < 0 || name.empty() || name.size() >= sizeof gLeftoverSlots[0].name) return -1;
  for (int i = 0; i < int(sizeof gLeftoverSlots / sizeof gLeftoverSlots[0]); ++i) {
    LeftoverSlot& slot = gLeftoverSlots[i];
    int free = Free;
    if (!slot.state.compare_exchange_strong(free, Filling)) continue;
    slot.folder = folder;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.state.store(Named);
    return i;
  }
  return -1;  // too many at once: such a name is then only cleared by a later run
}

void ForgetLeftover(int& slot) {
  if (slot < 0) return;
  // A handler that took the slot is ending the program: it is left to it.
  int named = Named;
  if (gLeftoverSlots[slot].state.compare_exchange_strong(named, Filling))
    gLeftoverSlots[slot].state.store(Free);
  slot = -1;
}

OutputNamingSection::OutputNamingSection() {
  // The thread's depth first, so that a handler here before the count is
  // raised already leaves the ending to this section.
  if (tSectionDepth++ > 0) return;
  gSections.fetch_add(1);
  if (!gEnding.load()) return;
  // The program is ending: this section never starts, and its thread waits
  // for the end (which it brings itself when it was the last one counted).
  gSections.fetch_sub(1);
  tSectionDepth = 0;
  EndOnceNoSectionIsLeft();
  for (;;) ::pause();
}

OutputNamingSection::~OutputNamingSection() {
  if (tSectionDepth > 1) {
    --tSectionDepth;
    return;
  }
  gSections.fetch_sub(1);
  tSectionDepth = 0;
  if (gPendingSignal.load() == 0) return;
  gEnding.store(true);
  EndOnceNoSectionIsLeft();
}

void EndOutputsAtOnce(int signal) {
  const int saved = errno;
  gPendingSignal.store(signal);
  // This thread's own section ends the program as it closes; another
  // thread's, or the last of them, as it closes.
  if (tSectionDepth == 0) {
    gEnding.store(true);
    EndOnceNoSectionIsLeft();
  }
  errno = saved;
}

std::string MakeOwnFolder(const std::string& parent, const char* prefix) {
  std::string path = (parent.empty() ? std::string(".") : parent) + "/" + (prefix ? prefix : "") + "XXXXXX";
  if (path.size() >= sizeof gOwnFolders[0].path) {
    errno = ENAMETOOLONG;
    return {};
  }
  // Made and noted with no signal between the two.
  const OutputNamingSection naming;
  for (FolderSlot& slot : gOwnFolders) {
    int free = Free;
    if (!slot.state.compare_exchange_strong(free, Filling)) continue;
    if (!::mkdtemp(path.data())) {
      const int error = errno;
      slot.state.store(Free);
      errno = error;
      return {};
    }
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(Named);
    return path;
  }
  errno = EMFILE;  // too many at once
  return {};
}

void RemoveOwnFolder(const std::string& path) {
  // A signal meanwhile waits until the folder is gone; no handler takes a
  // slot while a section lasts.
  const OutputNamingSection removing;
  for (FolderSlot& slot : gOwnFolders) {
    if (slot.state.load() != Named || path != slot.path) continue;
    RemoveFlatFolder(slot.path);
    slot.state.store(Free);
    return;
  }
}

void HandleEndingSignals(void (*handler)(int)) {
  struct sigaction ending {};
  ending.sa_handler = handler;
  sigemptyset(&ending.sa_mask);
  for (const int signal : kEndingSignals) sigaddset(&ending.sa_mask, signal);
  ending.sa_flags = SA_RESTART;
  for (const int signal : kEndingSignals) {
    // A signal the caller's parent set to be ignored stays ignored, as a
    // shell's `nohup` or a background job's SIGINT expects.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &ending, nullptr);
  }
}

void EndOutputsCleanlyOnInterrupt() { HandleEndingSignals(EndOutputsAtOnce); }

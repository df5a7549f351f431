// What a tool's outputs leave when a signal ends the program: the names the
// writer gave files that are not yet the outputs are removed by whoever
// ends it. A signal that arrives while such a name is given and remembered
// waits until it is remembered, and one that arrives while outputs are
// renamed into place waits until they are, so each output is as it was or
// whole and new; a section that would begin after it, in any thread, ends
// first or never starts.
#include "engine/core/NOutputFile.h"
#include "engine/core/NOutputNames.h"

#include <fcntl.h>
#include <signal.h>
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

// Ends the program by the signal, as it would have ended without a handler.
[[noreturn]] void EndBySignal(int signal) {
  RemoveNamedLeftovers();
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

void OnEndingSignal(int signal) {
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

void EndOutputsCleanlyOnInterrupt() { HandleEndingSignals(OnEndingSignal); }

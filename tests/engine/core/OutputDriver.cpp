// A writer as small as a tool: each argument "<path>=<text>" is one output,
// all committed together, after the ending signals' handler a tool's main
// installs. A test starts it to interrupt the writer at a moment of its
// choosing (tests/support/CallStop.h). Status 0 when all were written, 1
// when not.
//
// With "--second-thread <signal> <fifo> <id file> <path>" the output is a
// second thread's, which the ending signals never interrupt: it puts its
// thread id in the id file, waits for a byte on the fifo, opens the output
// and then waits for ever, while the main thread, once that thread runs,
// raises the signal (by number) itself.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/NOutputFile.h"
#include "engine/core/NStandardDescriptors.h"

namespace {

void OpenFromTheSecondThread(const char* fifo, const char* idFile, const char* path) {
  const std::string id = std::to_string(::gettid());
  const int idFd = ::open(idFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (idFd < 0 || ::write(idFd, id.data(), id.size()) != ssize_t(id.size())) std::_Exit(3);
  ::close(idFd);
  const int go = ::open(fifo, O_RDONLY | O_CLOEXEC);
  char byte = 0;
  if (go < 0 || ::read(go, &byte, 1) != 1) std::_Exit(3);
  NOutputFile out;
  if (!out.Open(path, "Output")) std::_Exit(1);
  for (;;) ::pause();
}

int FromASecondThread(char** argv) {
  sigset_t ending, before;
  sigemptyset(&ending);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal);
  ::pthread_sigmask(SIG_BLOCK, &ending, &before);
  std::thread writer(OpenFromTheSecondThread, argv[3], argv[4], argv[5]);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  writer.detach();
  ::raise(std::atoi(argv[2]));
  for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  EndOutputsCleanlyOnInterrupt();
  if (argc == 6 && std::strcmp(argv[1], "--second-thread") == 0) return FromASecondThread(argv);
  std::vector<std::unique_ptr<NOutputFile>> files;
  std::vector<NOutputFile*> outputs;
  for (int i = 1; i < argc; ++i) {
    char* text = std::strchr(argv[i], '=');
    if (!text) return 2;
    *text++ = 0;
    files.push_back(std::make_unique<NOutputFile>());
    outputs.push_back(files.back().get());
    if (!files.back()->Open(argv[i], "Output") || !files.back()->Write(text, std::strlen(text))) return 1;
  }
  return NOutputFile::CommitTogether(outputs.data(), outputs.size()) ? 0 : 1;
}

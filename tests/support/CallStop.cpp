#include "tests/support/CallStop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sched.h>

#include <cerrno>
#include <cstdlib>

#include "tests/support/GuardedChild.h"
#include "tests/support/TestPaths.h"

namespace trov_test {

namespace {

constexpr char kStopped[] = "trov-test-stopped ";

// Appends what the pipe holds until a whole line of the shim's stands in
// text, or the pipe ends: the stopped program's id, or -1.
pid_t ReadUntilStopped(int from, std::string& text) {
  for (;;) {
    const size_t at = text.find(kStopped);
    if (at != std::string::npos) {
      const size_t end = text.find('\n', at);
      if (end != std::string::npos) {
        const pid_t pid = pid_t(std::atol(text.c_str() + at + sizeof kStopped - 1));
        text.erase(at, end + 1 - at);
        return pid;
      }
    }
    char chunk[4096];
    const ssize_t n = ::read(from, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    text.append(chunk, size_t(n));
  }
}

// The fifo and its folder, removed however the run ends.
struct GoneWithTheRun {
  std::string fifo, folder;
  ~GoneWithTheRun() {
    ::unlink(fifo.c_str());
    ::rmdir(folder.c_str());
  }
};

// Whether the signal waits in the process, sent and not yet taken by any
// of its threads.
bool Pending(pid_t pid, int signal) {
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/status").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // gone
  const std::string status = ReadAll(fd);
  ::close(fd);
  const size_t at = status.find("ShdPnd:");
  if (at == std::string::npos) return false;  // gone
  const unsigned long long pending = std::strtoull(status.c_str() + at + 7, nullptr, 16);
  return (pending >> (signal - 1)) & 1;
}

}  // namespace

StoppedRun RunStoppedAtCall(const std::string& path, const std::vector<std::string>& arguments,
                            const CallStop& stop, int signal, const std::function<void()>& atStop,
                            const std::function<void()>& prepare, const std::vector<std::string>& set) {
  return RunStoppedAtCall(path, arguments, stop, std::vector<int>{signal}, atStop, prepare, set);
}

StoppedRun RunStoppedAtCall(const std::string& path, const std::vector<std::string>& arguments,
                            const CallStop& stop, const std::vector<int>& signals,
                            const std::function<void()>& atStop, const std::function<void()>& prepare,
                            const std::vector<std::string>& set) {
  StoppedRun result;
  // The fifo the program waits on at the call, in a folder of the run's own.
  char place[] = "/tmp/trov-call-stop-XXXXXX";
  const bool made = ::mkdtemp(place) != nullptr;
  const std::string go = std::string(place) + "/go";
  const GoneWithTheRun gone{go, place};
  int said[2];
  if (!made || ::mkfifo(go.c_str(), 0600) != 0 || ::pipe2(said, O_CLOEXEC) != 0) {
    result.run.err = "no fifo or pipe for the stop\n";
    return result;
  }
  ChildSetup setup;
  setup.argv = {path};
  setup.argv.insert(setup.argv.end(), arguments.begin(), arguments.end());
  // The sanitizers' runtime would refuse to start behind a preloaded library.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  setup.set = {"LD_PRELOAD=" + BuildPath(TROV_TEST_CALL_STOP_SHIM),
               std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":verify_asan_link_order=0",
               "TROV_TEST_STOP_CALL=" + stop.call,
               "TROV_TEST_STOP_NAME=" + stop.nameEnd,
               "TROV_TEST_STOP_NTH=" + std::to_string(stop.nth),
               "TROV_TEST_STOP_IN=" + stop.pathHas,
               "TROV_TEST_STOP_GO=" + go,
               "TROV_TEST_STOP_PROGRAM=" + path};
  setup.set.insert(setup.set.end(), set.begin(), set.end());
  const int output = AnonymousFile();
  setup.output = output;
  setup.error = said[1];
  setup.prepare = [&prepare] {
    ::alarm(60);  // a program that never reaches the call, or hangs, fails instead
    if (prepare) prepare();
  };
  GuardedChild program;
  const bool started = program.Start(setup);
  ::close(said[1]);
  std::string err;
  if (started) {
    const pid_t stopped = ReadUntilStopped(said[0], err);
    if (stopped > 0) {
      result.stopped = true;
      if (atStop) atStop();
      for (size_t i = 0; i < signals.size(); ++i) {
        if (i > 0) {
          while (Pending(stopped, signals[i - 1])) ::sched_yield();
        }
        ::kill(stopped, signals[i]);
      }
      // Without a reader the signal has ended it already.
      const int going = ::open(go.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (going >= 0) {
        (void)!::write(going, "g", 1);
        ::close(going);
      }
    }
    err += ReadAll(said[0]);
  }
  ::close(said[0]);
  NoteEnd(result.run, program.Wait());
  result.run.err = started ? err : program.Error() + "\n";
  if (output >= 0) {
    result.run.out = ReadAll(output);
    ::close(output);
  }
  return result;
}

}  // namespace trov_test

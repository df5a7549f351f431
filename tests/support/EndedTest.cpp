/*
 * Runs a test inside a forked checking process, ends it, and reports by name the processes that
 * ran below it and those that outlived it. The checker adopts orphaned descendants, so they stay
 * visible and can be reaped after their parents die. It sends its findings as text lines through a
 * pipe; the caller reads to the end, reaps the checker and sorts the lines into the result.
 */
#include "tests/support/EndedTest.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "tests/support/GuardedChild.h"

namespace trov_test {

namespace {

// Does nothing, but must be installed: SIGALRM's default action would end the checker instead of
// interrupting its wait.
void WakeUp(int) {}

// Kills whatever is below this process and reaps it; orphans come here, so
// the rounds go on until none is left.
void EndEverythingBelow() {
  // Each round lists afresh, since a killed process leaves its children to this one and new ones
  // may have been forked since the last listing.
  for (;;) {
    for (pid_t pid : Descendants(getpid())) kill(pid, SIGKILL);
    int status = 0;
    if (waitpid(-1, &status, 0) < 0 && errno == ECHILD) return;
  }
}

std::string NamesBelow(const char* kind, pid_t except) {
  std::string text;
  for (pid_t pid : Descendants(getpid()))
    if (pid != except) text += std::string(kind) + " " + ProcessName(pid) + "\n";
  return text;
}

// In the checking process: what ran, line by line ("started NAME", "left
// NAME", "error TEXT").
std::string Check(const std::function<pid_t(std::string&)>& start, const std::function<void(pid_t)>& end,
                  unsigned seconds) {
  // Has to come before start, or orphans of the test could be handed to a process further up.
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return "error orphans cannot be taken in\n";
  std::string error;
  const pid_t test = start(error);
  if (test <= 0) {
    EndEverythingBelow();
    return "error " + (error.empty() ? std::string("the test did not start") : error) + "\n";
  }
  // Names are taken while the processes still run, before end is called.
  std::string text = NamesBelow("started", test);
  // Without SA_RESTART: the alarm interrupts the wait.
  struct sigaction wake {};
  wake.sa_handler = WakeUp;
  sigaction(SIGALRM, &wake, nullptr);
  alarm(seconds);
  end(test);
  // Until nothing is left below (ECHILD) or the time is up (EINTR).
  int status = 0;
  while (waitpid(-1, &status, 0) > 0) {
  }
  alarm(0);
  // No process has id 0, so nothing is left out here.
  text += NamesBelow("left", 0);
  EndEverythingBelow();
  return text;
}

}  // namespace

EndedTest EndTestAndWatch(const std::function<pid_t(std::string& error)>& start,
                          const std::function<void(pid_t test)>& end, unsigned seconds) {
  EndedTest result;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    result.error = "no pipe to the check";
    return result;
  }
  const pid_t checker = ForkTiedToTest();
  if (checker == 0) {
    close(ends[0]);
    const std::string text = Check(start, end, seconds);
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = write(ends[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    // _exit skips the exit handlers and stdio buffers inherited from the test program.
    _exit(0);
  }
  // While this copy of the write end stays open, the read below would never see the end of the
  // pipe.
  close(ends[1]);
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(chunk, size_t(n));
  }
  close(ends[0]);
  int status = 0;
  // After a failed fork the id is -1, and waitpid would take that as any child.
  if (checker > 0) {
    while (waitpid(checker, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (checker < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.error = "the check did not finish";
    return result;
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Splits at the first space only, so "left my tool" gives "left" and "my tool".
    const size_t space = line.find(' ');
    const std::string kind = line.substr(0, space), rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (kind == "started") result.started.push_back(rest);
    if (kind == "left") result.leftOver.push_back(rest);
    if (kind == "error") result.error = rest;
  }
  return result;
}

}  // namespace trov_test

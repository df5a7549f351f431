/*
 * Runs a tool program, or a function in a forked child, and collects its exit status, signal and
 * both output streams in a ToolRun. The output goes to unnamed temporary files that are read only
 * after the child has ended, so a child that writes a lot can't stall on a full pipe. The shorter
 * RunTool forms pass down to the last one. The Expect functions then check a finished run through
 * gtest.
 */
#include "tests/support/ToolRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "tests/support/GuardedChild.h"

namespace trov_test {

int AnonymousFile() {
  char name[] = "/tmp/trov-tool-run-XXXXXX";
  const int fd = mkstemp(name);
  // The open descriptor keeps the file alive without its name, so closing it is the whole cleanup.
  if (fd >= 0) unlink(name);
  return fd;
}

std::string ReadAll(int fd) {
  std::string text;
  // The child's writes moved the shared file offset, so reading starts from the beginning again. A
  // pipe can't seek (ESPIPE) and is read from where it is.
  if (lseek(fd, 0, SEEK_SET) != 0 && errno != ESPIPE) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  return text;
}

void NoteEnd(ToolRun& run, int waitStatus) {
  run.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  // A wait status of -1 is no real status: it gives status -1 and signal 0.
  run.signal = waitStatus != -1 && WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0;
}

ToolRun RunTool(const std::string& path, const std::vector<std::string>& arguments) {
  return RunTool(path, arguments, nullptr);
}

ToolRun RunTool(const std::string& path, const std::vector<std::string>& arguments,
                const std::function<void()>& prepare) {
  return RunTool(path, arguments, {}, prepare);
}

ToolRun RunTool(const std::string& path, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, const std::function<void()>& prepare) {
  ToolRun run;
  const int out = AnonymousFile();
  const int err = AnonymousFile();
  if (out >= 0 && err >= 0) {
    ChildSetup setup;
    setup.argv = {path};
    setup.argv.insert(setup.argv.end(), arguments.begin(), arguments.end());
    setup.set = environment;
    setup.output = out;
    setup.error = err;
    if (prepare) {
      setup.prepare = [&prepare] {
        // Set before prepare runs, so prepare can replace the 60 seconds with an alarm of its own.
        alarm(60);
        prepare();
      };
    }
    GuardedChild tool;
    const bool started = tool.Start(setup);
    NoteEnd(run, tool.Wait());
    run.out = ReadAll(out);
    // A tool that did not start has written nothing, so the reason for that takes the place of its
    // error output.
    run.err = started ? ReadAll(err) : tool.Error() + "\n";
  }
  if (out >= 0) close(out);
  if (err >= 0) close(err);
  return run;
}

ToolRun RunForked(const std::function<int()>& body, const std::function<void()>& prepare) {
  ToolRun run;
  const int out = AnonymousFile();
  const int err = AnonymousFile();
  const pid_t child = out >= 0 && err >= 0 ? ForkTiedToTest() : -1;
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    if (prepare) {
      alarm(60);
      prepare();
      TieToTest();
    }
    const int status = body();
    // _exit skips the stdio flush, so buffered output would be lost without this. It also skips
    // the exit handlers and static destructors inherited from the test.
    std::fflush(nullptr);
    _exit(status);
  }
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    NoteEnd(run, status);
    run.out = ReadAll(out);
    run.err = ReadAll(err);
  }
  if (out >= 0) close(out);
  if (err >= 0) close(err);
  return run;
}

std::string UnprintableBytes(const std::string& text) {
  std::string found;
  for (const char c : text) {
    // Where char is signed, a byte such as 0xE9 would be negative and print as FFFFFFE9 instead of
    // E9.
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b >= 0x20 && b < 0x7F) || b == '\n' || b == '\t') continue;
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
    found += escaped;
  }
  return found;
}

void ExpectRefusal(const ToolRun& run, int status, const std::vector<std::string>& said) {
  EXPECT_EQ(run.status, status);
  for (const std::string& part : said) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
  EXPECT_EQ(UnprintableBytes(run.err), "") << run.err;
}

void ExpectSourceOutcome(const ToolRun& run, const std::string& refusal, const std::vector<std::string>& outputs) {
  if (refusal.empty()) {
    EXPECT_EQ(run.status, 0) << run.err;
  } else {
    ExpectRefusal(run, 1, {refusal});
    // A refused source must leave no output file behind.
    for (const std::string& output : outputs) EXPECT_NE(access(output.c_str(), F_OK), 0) << output;
  }
  // Removed in both cases, so a file from this run can't be taken for a later run's output.
  for (const std::string& output : outputs) std::remove(output.c_str());
}

}  // namespace trov_test

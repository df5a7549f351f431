#pragma once
// Runs a built host tool as the data build does and keeps what it said: its
// exit status and everything it wrote on standard output and standard error.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace trov_test {

struct ToolRun {
  // The exit status; -1 when the tool did not exit by itself (a signal).
  int status = -1;
  // The signal that ended it; 0 when it exited.
  int signal = 0;
  std::string out;
  std::string err;
};

// The program at `path` with the arguments as given, each its own word: no
// shell reads them, so any byte may stand in a file name. Standard input is
// empty. It runs under the test's guard (tests/support/GuardedChild.h); one
// that cannot start has status 127 and says why on standard error.
ToolRun RunTool(const std::string& path, const std::vector<std::string>& arguments);
// The same with prepare called in the child just before the program starts
// (to drop rights or set a limit); a program still running after a minute
// is stopped by an alarm, so one that would block fails instead of hanging.
ToolRun RunTool(const std::string& path, const std::vector<std::string>& arguments,
                const std::function<void()>& prepare);
// The same with "NAME=value" entries added to its environment, as the
// guard's set-up makes it (ChildSetup::set).
ToolRun RunTool(const std::string& path, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, const std::function<void()>& prepare);
// body (a tool's Run function, say) called in a forked child that dies with
// the test, after prepare as above: what it returned as the status, and what
// it wrote on standard output and standard error. Far quicker than starting
// the built program.
ToolRun RunForked(const std::function<int()>& body, const std::function<void()>& prepare);

// A tool's Run function (argc, argv; the exit status) called in this process
// with the tool's name and the arguments, as its main would: the status and
// what it wrote on standard error (standard output is left alone).
template <typename RunFunction>
ToolRun RunInProcess(RunFunction run, const std::string& name, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {name};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ToolRun result;
  ::testing::internal::CaptureStderr();
  result.status = run(int(words.size()), argv.data());
  result.err = ::testing::internal::GetCapturedStderr();
  return result;
}

// A refusal as every tool must make one, checked: the exit status, each of
// `said` on standard error, and no byte there that a terminal would obey.
void ExpectRefusal(const ToolRun& run, int status, const std::vector<std::string>& said);

// One case of a table of sources given to a tool: with `refusal` empty, a
// run that succeeded; otherwise a refusal with status 1 that says `refusal`
// and wrote none of `outputs`. The outputs are removed after, so the next
// case starts without them.
void ExpectSourceOutcome(const ToolRun& run, const std::string& refusal, const std::vector<std::string>& outputs);

// The pieces the runners share. A temporary file already unlinked, gone
// with its descriptor, for a program's output; -1 when none can be made.
int AnonymousFile();
// What fd holds from its start (a file), or what is left to read (a pipe).
std::string ReadAll(int fd);
// The status and signal of a program's end, as waitpid gave it (-1: none).
void NoteEnd(ToolRun& run, int waitStatus);

// The bytes of text outside printable ASCII, tabs and line ends, each as
// "\xNN"; empty when a terminal may be shown the text as it stands.
std::string UnprintableBytes(const std::string& text);

}  // namespace trov_test

/*
 * Runs a route script in a child process and brings its Outcome back as text. Play forks and reads
 * that text from a pipe. PlayAfresh executes the test program again, names the route in
 * environment variables and reads the text from a temporary file, which PlayHere writes once
 * AfreshLeg has recognised such a run. On either way RunHere plays and Encode writes in the child,
 * and Decode reads in the parent, so the two must agree on field order. A child that ends badly or
 * leaves unreadable text becomes an Outcome with a failure.
 */
#include "tests/game/campaign/RoutePlayer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "engine/app/NWindowFactory.h"
#include "tests/game/RunGame.h"
#include "tests/game/campaign/RouteGame.h"
#include "tests/support/GuardedChild.h"
#include "tests/support/TempUserFolder.h"

namespace route {

namespace {

// What a program executed by PlayAfresh finds in its environment.
constexpr const char* kLegVariable = "TROV_ROUTE_LEG";
constexpr const char* kSourceVariable = "TROV_ROUTE_SOURCE";
constexpr const char* kCalendarVariable = "TROV_ROUTE_CALENDAR";
constexpr const char* kOutcomeVariable = "TROV_ROUTE_OUTCOME";
// The test the executed program runs, and only that.
constexpr const char* kAfreshFilter = "--gtest_filter=CampaignRouteAfresh.*";

// One write may take only part of the bytes, so the rest is offered again from where it stopped.
void WriteAll(int fd, const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = write(fd, text.data() + at, text.size() - at);
    if (n <= 0) return;
    at += size_t(n);
  }
}

// finished, steps, failure length, failure, rooms count, a room a line,
// saves count, per save "<step> <size> <kind>" and its bytes, state.
std::string Encode(const Outcome& o) {
  // The failure has its length in front because it may hold line breaks; a room is read back by
  // line and must hold none. Finished after 12 steps with the one room "m 1 2" and no saves gives
  // "1\n12\n0\n1\nm 1 2\n0\n", then the state.
  std::string text = std::to_string(o.finished ? 1 : 0) + "\n" + std::to_string(o.gameSteps) + "\n" +
                     std::to_string(o.failure.size()) + "\n" + o.failure + std::to_string(o.rooms.size()) + "\n";
  for (const std::string& room : o.rooms) text += room + "\n";
  text += std::to_string(o.saves.size()) + "\n";
  for (const CheckpointSave& save : o.saves) {
    text += std::to_string(save.step) + " " + std::to_string(save.bytes.size()) + " " + save.kind + "\n";
    // Raw bytes with nothing after them: only the size in the line before tells where the next
    // save or the state begins.
    text.append(save.bytes.begin(), save.bytes.end());
  }
  return text + o.state;
}

// Fills the outcome as it reads, so after false it may be half filled; the callers then return a
// new one from Failed.
bool Decode(const std::string& text, Outcome& o) {
  std::istringstream in(text);
  int finished = 0;
  size_t length = 0;
  if (!(in >> finished >> o.gameSteps >> length)) return false;
  // Reading a number stops before its line break, which must go or it would become the failure's
  // first character.
  in.get();
  o.failure.resize(length);
  if (length && !in.read(&o.failure[0], std::streamsize(length))) return false;
  size_t rooms = 0;
  if (!(in >> rooms)) return false;
  in.get();
  o.rooms.clear();
  for (size_t i = 0; i < rooms; ++i) {
    std::string room;
    if (!std::getline(in, room)) return false;
    o.rooms.push_back(room);
  }
  size_t saves = 0;
  // Each save takes more than one byte, so a count above the text's size is refused before room is
  // made for it.
  if (!(in >> saves) || saves > text.size()) return false;
  o.saves.assign(saves, CheckpointSave());
  for (CheckpointSave& save : o.saves) {
    size_t size = 0;
    if (!(in >> save.step >> size) || size > text.size()) return false;
    in.get();
    if (!std::getline(in, save.kind)) return false;
    save.bytes.resize(size);
    if (size && !in.read(reinterpret_cast<char*>(save.bytes.data()), std::streamsize(size))) return false;
  }
  // With saves, reading the first step number has skipped the line break after the count. With
  // none it is still there and would begin the state.
  if (saves == 0) in.get();
  o.finished = finished == 1;
  o.state.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The run in this process, with a per-user folder of its own.
Outcome RunHere(const Script& script, const char* source) {
  Outcome mine;
  trov_test::TempUserFolder folder;
  const int status = game_test::RunGameProgram(new RouteGame(script, source, mine));
  // A route that ends sets either finished or a failure; with neither, the game stopped by itself.
  if (mine.failure.empty() && !mine.finished)
    mine.failure = "the game ended before the route did (exit status " + std::to_string(status) + ")";
  return mine;
}

Outcome Failed(int status, const char* what) {
  Outcome outcome;
  outcome.failure = WIFSIGNALED(status) ? "the run died of signal " + std::to_string(WTERMSIG(status))
                                        : std::string("the run ended without an outcome") + what;
  return outcome;
}

}  // namespace

Outcome Play(const Script& script, const char* source, int64_t calendarSeconds) {
  Outcome outcome;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    outcome.failure = "no pipe to the child";
    return outcome;
  }
  const pid_t child = trov_test::ForkTiedToTest();
  if (child < 0) {
    outcome.failure = "the child process could not start";
    return outcome;
  }
  if (child == 0) {
    close(pipeFds[0]);
    // Set in the child's copy of memory, before the game reads it; the parent's calendar stays as
    // it was.
    gCalendarSeconds = calendarSeconds;
    WriteAll(pipeFds[1], Encode(RunHere(script, source)));
    close(pipeFds[1]);
    // The test's own process state is not the child's to tear down.
    _exit(0);
  }
  // The read loop ends only when every write end is closed, the parent's own included.
  close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  close(pipeFds[0]);
  int status = 0;
  // Waited for only after the pipe is drained: a child with more text than the pipe holds would
  // block in its write and never exit.
  waitpid(child, &status, 0);
  // A route that failed in play still exits with 0; its failure arrives in the text.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !Decode(text, outcome)) return Failed(status, "");
  return outcome;
}

Outcome PlayAfresh(const Script& script, const char* source, int64_t calendarSeconds) {
  char path[] = "/tmp/trov-route-outcome-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    Outcome outcome;
    outcome.failure = "no file for the outcome";
    return outcome;
  }
  // Only the name is needed, as the executed program opens the file itself. If it never writes,
  // the file stays empty and Decode refuses it.
  close(fd);
  trov_test::ChildSetup afresh;
  // By its path: "/proc/self/exe" would name whichever program reads it.
  std::error_code unknown;
  afresh.argv = {std::filesystem::read_symlink("/proc/self/exe", unknown).string(), kAfreshFilter};
  afresh.set = {std::string(kLegVariable) + "=" + script.name, std::string(kSourceVariable) + "=" + source,
                std::string(kCalendarVariable) + "=" + std::to_string(calendarSeconds),
                std::string(kOutcomeVariable) + "=" + path};
  trov_test::GuardedChild program;
  const bool started = program.Start(afresh);
  const int status = program.Wait();
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::remove(path);
  Outcome outcome;
  if (!started) {
    outcome.failure = "the child process could not start: " + program.Error();
    return outcome;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !Decode(text, outcome))
    return Failed(status, " (the program executed afresh wrote none)");
  return outcome;
}

bool AfreshLeg(std::string& leg, std::string& source) {
  const char* name = std::getenv(kLegVariable);
  const char* file = std::getenv(kSourceVariable);
  if (!name || !file || !std::getenv(kOutcomeVariable)) return false;
  leg = name;
  source = file;
  return true;
}

// Returns only when it fails; on success the process ends here with the status 0 that PlayAfresh
// looks for.
bool PlayHere(const Script& script, const char* source) {
  const char* path = std::getenv(kOutcomeVariable);
  const char* calendar = std::getenv(kCalendarVariable);
  if (!path) return false;
  if (calendar) gCalendarSeconds = std::strtoll(calendar, nullptr, 10);
  // Blocks of many sizes taken before play and kept through it: whatever the
  // game then allocates lies elsewhere than in the forked run.
  std::vector<std::unique_ptr<char[]>> ballast;
  // Sizes run 24, 44, 74, 119 and so on, each half as large again plus 8.
  for (size_t size = 24; size < 256 * 1024; size = size * 3 / 2 + 8) ballast.emplace_back(new char[size]());
  const std::string text = Encode(RunHere(script, source));
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), std::streamsize(text.size()));
  // Closing flushes the stream, so a write that fails late still shows in the check below.
  file.close();
  if (!file) return false;
  // Done as the forked run is: what is left of the program's state is not
  // the run's to tear down.
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace route

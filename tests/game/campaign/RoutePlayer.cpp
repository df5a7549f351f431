#include "tests/game/campaign/RoutePlayer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "engine/app/NWindowFactory.h"
#include "tests/game/RunGame.h"
#include "tests/game/campaign/RouteGame.h"
#include "tests/support/TempUserFolder.h"

namespace route {

namespace {

void WriteAll(int fd, const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = write(fd, text.data() + at, text.size() - at);
    if (n <= 0) return;
    at += size_t(n);
  }
}

// finished, steps, failure length, failure, rooms count, a room a line,
// state.
std::string Encode(const Outcome& o) {
  std::string text = std::to_string(o.finished ? 1 : 0) + "\n" + std::to_string(o.gameSteps) + "\n" +
                     std::to_string(o.failure.size()) + "\n" + o.failure + std::to_string(o.rooms.size()) + "\n";
  for (const std::string& room : o.rooms) text += room + "\n";
  return text + o.state;
}

bool Decode(const std::string& text, Outcome& o) {
  std::istringstream in(text);
  int finished = 0;
  size_t length = 0;
  if (!(in >> finished >> o.gameSteps >> length)) return false;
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
  o.finished = finished == 1;
  o.state.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

Outcome Play(const Script& script, const char* source, int64_t calendarSeconds) {
  Outcome outcome;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    outcome.failure = "no pipe to the child";
    return outcome;
  }
  const pid_t child = fork();
  if (child < 0) {
    outcome.failure = "the child process could not start";
    return outcome;
  }
  if (child == 0) {
    close(pipeFds[0]);
    gCalendarSeconds = calendarSeconds;
    Outcome mine;
    {
      trov_test::TempUserFolder folder;
      const int status = game_test::RunGameProgram(new RouteGame(script, source, mine));
      if (mine.failure.empty() && !mine.finished)
        mine.failure = "the game ended before the route did (exit status " + std::to_string(status) + ")";
    }
    WriteAll(pipeFds[1], Encode(mine));
    close(pipeFds[1]);
    // The test's own process state is not the child's to tear down.
    _exit(0);
  }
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
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !Decode(text, outcome)) {
    outcome = Outcome();
    outcome.failure = WIFSIGNALED(status) ? "the run died of signal " + std::to_string(WTERMSIG(status))
                                          : "the run ended without an outcome";
  }
  return outcome;
}

}  // namespace route

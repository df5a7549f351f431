#include "tests/e2e/GameSession.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/e2e/ScreenProbes.h"
#include "tests/e2e/XwdImage.h"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// What the shots are saved under, for WindowShot::Save.
constexpr const char* kShotFolderVariable = "TROV_E2E_SHOT_DIR";
constexpr double kPollSeconds = 0.25;
// A screen whose mean channel difference from another stays below this has
// not changed.
constexpr double kStillScreen = 1.5;

void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

Clock::time_point After(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::string StatusText(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

}  // namespace

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

GameSession::GameSession(SessionSetup setup) : setup_(std::move(setup)) {}

GameSession::~GameSession() { Stop(); }

const Shot* GameSession::Kept(const std::string& name) const {
  const auto found = kept_.find(name);
  return found == kept_.end() ? nullptr : &found->second;
}

std::string GameSession::Log() const { return ReadText(setup_.logPath); }

std::string GameSession::LaunchFolder() const { return setup_.outputDir + "/" + scriptName_; }

std::string GameSession::File(const char* suffix) const {
  return LaunchFolder() + "/" + scriptName_ + suffix;
}

std::string GameSession::AudioCapture() const { return File("-audio.raw"); }

long long GameSession::AudioMark(const std::string& name) const {
  const auto found = marks_.find(name);
  return found == marks_.end() ? -1 : found->second;
}

bool GameSession::Fail(const ScriptStep& step, const std::string& reason) {
  error_ = scriptName_ + " " + Describe(step) + ": " + reason;
  return false;
}

bool GameSession::Play(const std::vector<ScriptStep>& steps, const std::string& scriptName) {
  scriptName_ = scriptName;
  std::error_code made;
  std::filesystem::create_directories(LaunchFolder(), made);
  if (made) {
    error_ = LaunchFolder() + " cannot be made: " + made.message();
    return false;
  }
  setenv(kShotFolderVariable, LaunchFolder().c_str(), 1);
  const auto start = Clock::now();
  for (const ScriptStep& step : steps) {
    const double at = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("[e2e %7.2f s] %s %s\n", at, scriptName.c_str(), Describe(step).c_str());
    std::fflush(stdout);
    bool ok = true;
    switch (step.kind) {
      case ScriptStep::Launch:
        ok = Launch(step.text == "listening") || Fail(step, error_);
        break;
      case ScriptStep::Log:
        ok = WaitLog(step);
        break;
      case ScriptStep::See:
        ok = WaitSee(step);
        break;
      case ScriptStep::Press:
        if (!step.until.empty()) {
          ok = PressUntil(step);
          break;
        }
        ok = Tap(step.text, step.seconds) || Fail(step, "xdotool could not send the key");
        break;
      case ScriptStep::Confirm:
        ok = ConfirmUntil(step);
        break;
      case ScriptStep::Hold:
        ok = HoldUntil(step);
        break;
      case ScriptStep::Tap:
        ok = TapUntil(step);
        break;
      case ScriptStep::Down:
      case ScriptStep::Up:
        ok = SendKey(step.kind == ScriptStep::Down ? "keydown" : "keyup", step.text) ||
             Fail(step, "xdotool could not send the key");
        break;
      case ScriptStep::Wait:
        Pause(step.seconds);
        ok = Alive() || Fail(step, "the game ended early with " + StatusText(status_));
        break;
      case ScriptStep::Steady:
        ok = WaitSteady(step);
        break;
      case ScriptStep::Shot: {
        Shot shot;
        ok = TakeShot(shot, step.text) || Fail(step, error_);
        if (ok) kept_[step.text] = std::move(shot);
        break;
      }
      case ScriptStep::Mark:
        ok = Mark(step);
        break;
      case ScriptStep::Exit:
        ok = WaitExit(step);
        break;
    }
    if (!ok) return false;
  }
  return true;
}

bool GameSession::Launch(bool listening) {
  if (Alive()) {
    error_ = "the game is already running";
    return false;
  }
  const std::string displayFile = File("-display.txt");
  const std::string outputFile = File("-run.out");
  std::filesystem::remove(displayFile);
  // A log left by an earlier launch would answer this one's waits.
  std::error_code ignored;
  std::filesystem::remove(setup_.logPath, ignored);
  display_.clear();
  xauthority_.clear();
  logMark_ = 0;
  lastSeen_ = nullptr;
  listening_ = listening;
  marks_.clear();
  std::filesystem::remove(AudioCapture(), ignored);

  // The wrapper tells the test which display xvfb-run chose, then becomes run.sh.
  trov_test::ChildSetup run;
  run.argv = {"xvfb-run", "-a", "-s", "-screen 0 1024x768x24 -nolisten tcp", "bash", "-c",
              "printf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0\" && exec ./run.sh",
              displayFile};
  run.directory = setup_.repository;
  run.unset = {"DISPLAY", "XAUTHORITY", "XDG_DATA_HOME", "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE",
               "SDL_DISKAUDIODELAY", "RUN_PRESET", "ASAN_OPTIONS", "TROV_HEADLESS", "TROV_QUIT_AFTER_FRAMES"};
  run.set.push_back("XDG_DATA_HOME=" + setup_.userRoot);
  // The disk driver writes what the device plays. It takes a block every
  // 46 ms, half as fast as a sound card would: the music thread, which
  // renders the tunes ahead of the device, then has room enough on a loaded
  // machine never to fall behind it, which skips parts of a tune. The
  // capture holds what the synthesizer rendered, in its own time.
  if (listening) {
    run.set.push_back("SDL_AUDIODRIVER=disk");
    run.set.push_back("SDL_DISKAUDIOFILE=" + AudioCapture());
    run.set.push_back("SDL_DISKAUDIODELAY=46");
  } else {
    run.set.push_back("SDL_AUDIODRIVER=dummy");
  }
  run.set.push_back("RUN_PRESET=" + setup_.preset);
  // Message boxes go to the log instead of waiting for a click.
  run.set.push_back("TROV_HEADLESS=1");
  // The program's own leak check would trip over the GL driver's at exit.
  run.set.push_back("ASAN_OPTIONS=detect_leaks=0");
  // The game gets as long to shut down in order as a quit takes.
  run.graceSeconds = 15;

  const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    error_ = outputFile + ": cannot be written";
    return false;
  }
  run.output = out;
  run.error = out;
  const bool started = game_.Start(run);
  close(out);
  if (!started) {
    error_ = game_.Error();
    return false;
  }
  status_ = -1;
  return true;
}

bool GameSession::Alive() {
  if (game_.Running()) return true;
  status_ = game_.WaitStatus();
  return false;
}

bool GameSession::DisplayReady() {
  if (!display_.empty()) return true;
  std::istringstream lines(ReadText(File("-display.txt")));
  std::string display, authority;
  if (!std::getline(lines, display) || !std::getline(lines, authority) || display.empty()) return false;
  display_ = display;
  xauthority_ = authority;
  return true;
}

int GameSession::RunOnDisplay(const std::vector<std::string>& args, std::string* output) {
  if (!DisplayReady()) return -1;
  int pipeFds[2] = {-1, -1};
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  trov_test::ChildSetup helper;
  helper.argv = args;
  helper.set = {"DISPLAY=" + display_, "XAUTHORITY=" + xauthority_};
  helper.output = pipeFds[1];
  helper.error = pipeFds[1];
  trov_test::GuardedChild run;
  const bool started = run.Start(helper);
  close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  close(pipeFds[0]);
  if (!started) return -1;
  const int status = run.Wait();
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool GameSession::Mark(const ScriptStep& step) {
  if (!listening_) return Fail(step, "the launch is not listening");
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(AudioCapture(), error);
  if (error) return Fail(step, AudioCapture() + " cannot be read: " + error.message());
  marks_[step.text] = static_cast<long long>(size);
  std::printf("[e2e] mark %s at byte %llu of the sound\n", step.text.c_str(),
              static_cast<unsigned long long>(size));
  return true;
}

bool GameSession::WaitLog(const ScriptStep& step) {
  const auto deadline = After(step.seconds);
  for (;;) {
    const std::string log = Log();
    const size_t at = log.find(step.text, logMark_);
    if (at != std::string::npos) {
      logMark_ = at + step.text.size();
      return true;
    }
    if (!Alive()) return Fail(step, "the game ended with " + StatusText(status_) + " before the line came");
    if (Clock::now() > deadline) return Fail(step, "not in the log within the time");
    Pause(kPollSeconds);
  }
}

bool GameSession::TakeShot(Shot& shot, const std::string& name) {
  const std::string path = File("-screen.xwd");
  if (RunOnDisplay({"xwd", "-root", "-silent", "-out", path}) != 0) {
    error_ = "xwd could not read the screen";
    return false;
  }
  if (!ReadXwdFile(path, shot, error_)) return false;
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "%s-%02d-", scriptName_.c_str(), ++shotCount_);
  shot.Save(kShotFolderVariable, prefix, name);
  return true;
}

const Probe* GameSession::FindProbe(const std::string& name) const {
  for (const Probe& p : setup_.probes)
    if (name == p.name) return &p;
  return nullptr;
}

GameSession::Look GameSession::Watch(const Probe& probe, double seconds, bool saveMiss, std::string& detail) {
  const auto deadline = After(seconds);
  const std::string path = File("-screen.xwd");
  detail = "no screen read";
  for (;;) {
    if (!Alive()) return Look::Ended;
    Shot shot;
    std::string error;
    if (DisplayReady() && RunOnDisplay({"xwd", "-root", "-silent", "-out", path}) == 0 &&
        ReadXwdFile(path, shot, error)) {
      detail.clear();
      const bool holds = probe.holds(shot, detail);
      const bool late = Clock::now() > deadline;
      KeepLook(shot, probe, detail);
      if (holds || (late && saveMiss)) {
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "%s-%02d-", scriptName_.c_str(), ++shotCount_);
        shot.Save(kShotFolderVariable, prefix, holds ? probe.name : std::string(probe.name) + "-missed");
      }
      if (holds) {
        lastSeen_ = &probe;
        return Look::Seen;
      }
    } else if (!error.empty()) {
      detail = error;
    }
    if (Clock::now() > deadline) return Look::Missed;
    Pause(kPollSeconds);
  }
}

bool GameSession::WaitSee(const ScriptStep& step) {
  const Probe* probe = FindProbe(step.text);
  if (!probe) return Fail(step, "no probe of that name");
  std::string detail;
  switch (Watch(*probe, step.seconds, true, detail)) {
    case Look::Seen: return true;
    case Look::Ended: return Fail(step, "the game ended with " + StatusText(status_) + "; last seen: " + detail);
    case Look::Missed: break;
  }
  return Fail(step, "not seen within the time; last seen: " + detail);
}

void GameSession::KeepLook(const Shot& shot, const Probe& probe, const std::string& detail) {
  // Every look kept, for working out why a probe misses.
  if (!std::getenv("TROV_E2E_KEEP_ALL_SCREENS")) return;
  char prefix[96];
  std::snprintf(prefix, sizeof prefix, "%s-%02d-look%03d-", scriptName_.c_str(), shotCount_, ++looks_);
  shot.Save(kShotFolderVariable, prefix, probe.name);
  std::printf("[e2e] look %d at %s: %s\n", looks_, probe.name, detail.c_str());
}

bool GameSession::Screen(Shot& shot) {
  const std::string path = File("-screen.xwd");
  std::string error;
  return DisplayReady() && RunOnDisplay({"xwd", "-root", "-silent", "-out", path}) == 0 &&
         ReadXwdFile(path, shot, error);
}

bool GameSession::WaitSteady(const ScriptStep& step) {
  const auto deadline = After(step.seconds);
  Shot before;
  if (!Screen(before)) return Fail(step, "the screen cannot be read");
  double change = 0;
  for (;;) {
    Pause(1.0);
    if (!Alive()) return Fail(step, "the game ended with " + StatusText(status_));
    Shot now;
    if (!Screen(now)) return Fail(step, "the screen cannot be read");
    change = Difference(before, now, 0, 0, 1024, 768);
    if (change < kStillScreen) return true;
    if (Clock::now() > deadline)
      return Fail(step, "the screen still changes by " + std::to_string(change) + " a second");
    before = std::move(now);
  }
}

bool GameSession::PressUntil(const ScriptStep& step) {
  const Probe* probe = FindProbe(step.until);
  if (!probe) return Fail(step, "no probe of that name");
  // What the screen showed before: while it still shows that, the press was lost.
  const Probe* before = lastSeen_;
  const auto deadline = After(step.untilSeconds);
  std::string detail;
  for (int attempt = 1;; ++attempt) {
    Shot still;
    const bool seenStill = Screen(still);
    if (!Tap(step.text, step.seconds)) return Fail(step, "xdotool could not send the key");
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    Look look = Watch(*probe, std::min(kRepeatSettle, std::max(left, 0.0)), left <= kRepeatSettle, detail);
    if (look == Look::Missed && left > kRepeatSettle) {
      // Pressed again only while the screen is as it was before the press,
      // which then fell between two frames; a screen that moved on is left
      // to come to the probe by itself, as a second press could act on the
      // next screen.
      Shot now;
      std::string unused;
      const bool read = Screen(now);
      const bool unchanged = read && ((before && before->holds(now, unused)) ||
                                      (seenStill && Difference(still, now, 0, 0, 1024, 768) < kStillScreen));
      if (unchanged) continue;
      std::printf("[e2e] the screen moved on after the press; waiting for %s\n", probe->name);
      look = Watch(*probe, std::chrono::duration<double>(deadline - Clock::now()).count(), true, detail);
    }
    switch (look) {
      case Look::Seen:
        if (attempt > 1) std::printf("[e2e] %s took %d presses\n", step.text.c_str(), attempt);
        return true;
      case Look::Ended:
        return Fail(step, "the game ended with " + StatusText(status_) + "; last seen: " + detail);
      case Look::Missed:
        return Fail(step, "not seen after " + std::to_string(attempt) + " presses; last seen: " + detail);
    }
  }
}

// One xdotool run presses, waits and releases: on a busy machine starting a
// second run for the release can take longer than the menus' key repeat
// delay, and the press would then act twice. More presses follow in the same
// run, each after a pause as long as the hold.
bool GameSession::Tap(const std::string& key, double hold, int presses) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", std::max(hold, 0.0));
  std::vector<std::string> command{"xdotool"};
  for (int i = 0; i < presses; ++i) {
    if (i > 0) command.insert(command.end(), {"sleep", seconds});
    command.insert(command.end(), {"keydown", "--delay", "0", key, "sleep", seconds, "keyup", "--delay", "0", key});
  }
  return RunOnDisplay(command) == 0;
}

bool GameSession::ConfirmUntil(const ScriptStep& step) {
  const Probe* prompt = FindProbe(step.prompt);
  const Probe* done = FindProbe(step.until);
  if (!prompt || !done) return Fail(step, "no probe of that name");
  // After a press that found no prompt: the prompt, or (a prompt already up
  // took the press) the screen the step waits for.
  bool finished = false;
  const Probe either{prompt->name, [&](const Shot& s, std::string& detail) {
                       finished = done->holds(s, detail);
                       return finished || prompt->holds(s, detail);
                     }};
  // What the screen showed before the first press.
  const Probe* before = lastSeen_;
  const auto deadline = After(step.untilSeconds);
  auto left = [&] { return std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count()); };
  std::string detail;
  // Every press either opens the prompt or, while it is up, ends the screen,
  // so the presses go on until the screen has ended, however slow the frames.
  bool promptUp = false;
  for (int presses = 1;; ++presses) {
    if (!Tap(step.text, step.seconds)) return Fail(step, "xdotool could not send the key");
    const double settle = promptUp ? kAfterPromptPress : kRepeatSettle;
    const Look look = Watch(promptUp ? *done : either, std::min(settle, left()), left() <= settle, detail);
    if (look == Look::Ended)
      return Fail(step, "the game ended with " + StatusText(status_) + "; last seen: " + detail);
    if (look == Look::Seen && (promptUp || finished)) {
      if (presses > 2) std::printf("[e2e] %s took %d presses\n", step.text.c_str(), presses);
      return true;
    }
    if (left() <= 0) return Fail(step, "not seen after " + std::to_string(presses) + " presses; last seen: " + detail);
    if (look == Look::Seen) {
      std::printf("[e2e] %s: the prompt shows after press %d\n", step.text.c_str(), presses);
      promptUp = true;
      continue;
    }
    // Nothing came of this press: it fell before the skip counts, or after
    // the prompt's window and opened it again. Pressed again only while the
    // screen still shows the prompt or what it showed before: one that has
    // moved on is left to come to the probe by itself, as a press could act
    // on the next screen.
    Shot now;
    std::string seen;
    const bool read = Screen(now);
    promptUp = read && prompt->holds(now, seen);
    std::printf("[e2e] %s: press %d did not end the screen; the prompt %s\n", step.text.c_str(), presses,
                promptUp ? "shows" : "does not show");
    if (read && (promptUp || (before && before->holds(now, seen)))) continue;
    std::printf("[e2e] the screen moved on after the press; waiting for %s\n", done->name);
    switch (Watch(*done, left(), true, detail)) {
      case Look::Seen: return true;
      case Look::Ended: return Fail(step, "the game ended with " + StatusText(status_) + "; last seen: " + detail);
      case Look::Missed: break;
    }
    return Fail(step, "not seen after " + std::to_string(presses) + " presses; last seen: " + detail);
  }
}

bool GameSession::HoldUntil(const ScriptStep& step) {
  const Probe* probe = FindProbe(step.until);
  if (!probe) return Fail(step, "no probe of that name");
  if (!SendKey("keydown", step.text)) return Fail(step, "xdotool could not send the key");
  std::string detail;
  const Look look = Watch(*probe, step.untilSeconds, true, detail);
  // Let go whatever happened, so a failed step leaves no key held.
  const bool released = SendKey("keyup", step.text);
  switch (look) {
    case Look::Seen:
      return released || Fail(step, "xdotool could not send the key");
    case Look::Ended:
      return Fail(step, "the game ended with " + StatusText(status_) + "; last seen: " + detail);
    case Look::Missed:
      break;
  }
  return Fail(step, "not seen while the key was held; last seen: " + detail);
}

bool GameSession::TapUntil(const ScriptStep& step) {
  const Probe* probe = FindProbe(step.until);
  std::vector<std::pair<const ScriptStep::Stepping*, const Probe*>> stepping;
  for (const ScriptStep::Stepping& s : step.stepping) stepping.emplace_back(&s, FindProbe(s.probe));
  if (!probe) return Fail(step, "no probe of that name");
  for (const auto& [s, p] : stepping)
    if (!p) return Fail(step, "no probe named " + s->probe);
  const auto deadline = After(step.untilSeconds);
  std::string detail;
  std::map<std::string, int> steps;
  // What the last look for a step measured, for a failure to tell where
  // things stood.
  std::string placed;
  auto stepped = [&] {
    std::string text;
    for (const auto& [key, count] : steps) text += " and " + std::to_string(count) + " steps of " + key;
    return text;
  };
  int waits = 0;
  for (int taps = 1;; ++taps) {
    // A step when a look asks for one, and the taps straight after it: on a
    // slow machine a look takes long enough for a target walking up to come
    // from beyond reach into touch, so no second look comes between a step
    // and the taps.
    Shot now;
    bool waiting = false;
    if (!stepping.empty() && Clock::now() < deadline && Screen(now)) {
      for (const auto& [s, p] : stepping) {
        std::string why;
        const bool holds = p->holds(now, why);
        KeepLook(now, *p, why);
        placed = why;
        if (!holds) continue;
        waiting = s->key.empty();
        if (waiting) break;
        if (!Tap(s->key, s->seconds)) return Fail(step, "xdotool could not send the key");
        ++steps[s->key];
        break;
      }
    }
    if (!Alive()) return Fail(step, "the game ended with " + StatusText(status_) + "; last seen: " + detail);
    if (waiting) {
      // No key this time: the screen is read again at once.
      --taps;
      ++waits;
    } else if (!Tap(step.text, step.seconds, step.presses)) {
      return Fail(step, "xdotool could not send the key");
    }
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    const double watch = waiting ? 0.0 : step.seconds;
    switch (Watch(*probe, std::min(watch, std::max(left, 0.0)), left <= watch, detail)) {
      case Look::Seen:
        std::printf("[e2e] %s took %d taps%s%s\n", step.text.c_str(), taps, stepped().c_str(),
                    waits ? (" and " + std::to_string(waits) + " waits").c_str() : "");
        return true;
      case Look::Ended:
        return Fail(step, "the game ended with " + StatusText(status_) + "; last seen: " + detail);
      case Look::Missed:
        if (left <= watch)
          return Fail(step, "not seen after " + std::to_string(taps) + " taps" + stepped() + " and " +
                                std::to_string(waits) + " waits; last seen: " + detail +
                                (placed.empty() ? "" : "; the last look for a step: " + placed));
        break;
    }
  }
}

bool GameSession::SendKey(const char* action, const std::string& key) {
  return RunOnDisplay({"xdotool", action, "--delay", "0", key}) == 0;
}

bool GameSession::WaitExit(const ScriptStep& step) {
  const auto deadline = After(step.seconds);
  while (Alive()) {
    if (Clock::now() > deadline) return Fail(step, "the game is still running");
    Pause(kPollSeconds);
  }
  if (!WIFEXITED(status_) || WEXITSTATUS(status_) != step.code)
    return Fail(step, "the game ended with " + StatusText(status_));
  return true;
}

void GameSession::Stop() {
  game_.Stop();
}

}  // namespace e2e

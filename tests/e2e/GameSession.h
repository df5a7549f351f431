#pragma once
// Plays a key script against the game started the player's way: ./run.sh
// under an X server of its own (xvfb-run at 1024 x 768), the keys sent as
// real X key events through xdotool, the screen read back with xwd and the
// game's log followed in its per-user folder. Everything a launch leaves (the
// program's output, screenshots as BMP, the sound) lands in a folder of its
// own under the output folder, named after its script.
// The game, its X server and each helper run under the test's guard
// (tests/support/GuardedChild.h), so none outlives the test.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/KeyScript.h"
#include "tests/game/WindowShot.h"
#include "tests/support/GuardedChild.h"

namespace e2e {

using Shot = game_test::WindowShot;

// A named look at the screen: true when it holds; detail says what was seen.
struct Probe {
  const char* name;
  std::function<bool(const Shot&, std::string& detail)> holds;
};

struct SessionSetup {
  std::string repository;   // where ./run.sh is
  std::string preset;       // the build ./run.sh uses (RUN_PRESET)
  std::string userRoot;     // XDG_DATA_HOME of the game
  std::string logPath;      // the game's log under it
  std::string outputDir;    // what the runs leave, a folder a launch
  std::vector<Probe> probes;
};

class GameSession {
 public:
  explicit GameSession(SessionSetup setup);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // Plays the steps in order; false at the first that fails, with the
  // reason in Error(). Progress goes to standard output.
  bool Play(const std::vector<ScriptStep>& steps, const std::string& scriptName);
  const std::string& Error() const { return error_; }

  // Where the launch that Play() last started leaves what it saw.
  std::string LaunchFolder() const;
  // Screens kept by "shot" steps, by name.
  const Shot* Kept(const std::string& name) const;
  // The game's log as it is now.
  std::string Log() const;
  // The sound a listening launch captured (raw 16-bit stereo at the device's
  // rate), and how many of its bytes had been written at each "mark" step;
  // -1 for a mark the script did not reach.
  std::string AudioCapture() const;
  long long AudioMark(const std::string& name) const;
  // Ends the game and its X server if they still run.
  void Stop();

 private:
  // A file of the launch's folder: <folder>/<script name><suffix>.
  std::string File(const char* suffix) const;
  bool Launch(bool listening);
  bool Mark(const ScriptStep& step);
  bool WaitLog(const ScriptStep& step);
  enum class Look { Seen, Missed, Ended };
  const Probe* FindProbe(const std::string& name) const;
  // Reads the screen until the probe holds or the time is up; the last
  // screen is saved when the probe held, or on a miss when saveMiss is set.
  Look Watch(const Probe& probe, double seconds, bool saveMiss, std::string& detail);
  bool WaitSee(const ScriptStep& step);
  bool PressUntil(const ScriptStep& step);
  bool ConfirmUntil(const ScriptStep& step);
  // Key down, held, key up; as many presses as asked, a pause as long as
  // the hold between them.
  bool Tap(const std::string& key, double hold, int presses = 1);
  bool HoldUntil(const ScriptStep& step);
  // Presses and lets go of the key, each for the step's seconds, until the
  // probe holds or its time is up; with a stepping probe, a look before each
  // tap that finds it holding presses the step key first.
  bool TapUntil(const ScriptStep& step);
  bool WaitSteady(const ScriptStep& step);
  bool Screen(Shot& shot);
  // With TROV_E2E_KEEP_ALL_SCREENS set, keeps a look and prints what the probe saw.
  void KeepLook(const Shot& shot, const Probe& probe, const std::string& detail);
  bool SendKey(const char* action, const std::string& key);
  bool WaitExit(const ScriptStep& step);
  bool TakeShot(Shot& shot, const std::string& name);
  bool DisplayReady();
  bool Fail(const ScriptStep& step, const std::string& reason);
  // Runs a helper program on the game's display; its exit status, or -1.
  int RunOnDisplay(const std::vector<std::string>& argv, std::string* output = nullptr);
  // Whether the game is still there; records its status once it has ended.
  bool Alive();

  SessionSetup setup_;
  std::string error_;
  std::string scriptName_;
  // xvfb-run, run.sh and the game, under the test's guard.
  trov_test::GuardedChild game_;
  int status_ = -1;
  std::string display_, xauthority_;
  size_t logMark_ = 0;
  int shotCount_ = 0;
  int looks_ = 0;
  const Probe* lastSeen_ = nullptr;  // the probe that held last
  std::map<std::string, Shot> kept_;
  bool listening_ = false;
  std::map<std::string, long long> marks_;
};

// A whole file as text; empty when it cannot be read.
std::string ReadText(const std::string& path);

}  // namespace e2e

// The game's program from its entry: the whole life cycle in a real window,
// once in this process and once as the built program. Shut-down takes the
// process's engine singletons down, so this runs in an executable of its own.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/NWindowFactory.h"
#include "engine/deffile/NINIFile.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/gameplay/NEngineServices.h"
#include "engine/logic/NDefaultActionCallbacks.h"
#include "engine/logic/NDefaultQueryCallbacks.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/renderer/NDefaultRenderPathHandlers.h"
#include "engine/renderer/NRenderPathApplicator.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/renderer/NDDSFile.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NRenderer.h"
#include "tests/support/GLRecorder.h"
#include "tests/support/GuardedChild.h"
#include "game/actors/DamageComponent.h"
#include "game/crt/VorlikRenderPathHandlers.h"
#include "game/frame/VorlikActionCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/frame/VorlikQueryCallbacks.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikGame.h"
#include "game/frame/VorlikMain.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/OwnCheckout.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

namespace {

std::vector<std::string> gSteps;
int gCommandLinePasses = 0;
bool gDestroyed = false;

// The place of each callback on the component chain and of each handler on
// the render-path chain after the game's preinit.
int gEnginePlace = -1;
int gGamePlace = -1;
int gEnginePathPlace = -1;
int gGamePathPlace = -1;
// The same for the entity-class, action and query chains and the damage
// modifiers: {engine's (or the earlier modifier's), game's}.
std::vector<std::pair<int, int>> gChainPlaces;

// A damage rule someone put on the delegate before the game started.
void EarlierModifier(DamageInstance&) {}

template <typename List, typename A, typename B>
std::pair<int, int> Places(const List& list, A engine, B game) {
  std::pair<int, int> at{-1, -1};
  for (unsigned i = 0; i < list.size(); ++i) {
    if (list[i] == engine) at.first = int(i);
    if (list[i] == game) at.second = int(i);
  }
  return at;
}

bool gMenuDeleted = false;
bool gMenuSawAssets = false;
bool gPlayerNullAfter = false;
bool gCameraNoneAfter = false;

// Deleted with the assets it draws with still there, or not.
class LateMenu : public NGameMenu {
 public:
  ~LateMenu() override {
    gMenuDeleted = true;
    gMenuSawAssets = NBaseGame::GetInstance() && NBaseGame::GetInstance()->GetDefaultCameraForComponents();
  }
};

// The game, closing its window after a few frames as a user would.
class ScriptedGame : public VorlikGame {
 public:
  ~ScriptedGame() override { gDestroyed = true; }
  void preinit() override {
    gSteps.push_back("preinit");
    NHealthInterface::dModifyDamage.functions.pushUniqueElement(&EarlierModifier);
    VorlikGame::preinit();
    gChainPlaces = {
        Places(NEntityFactory::EntityCreationCallbacks, &NDefaultEntityCreationCallbacks::DefaultEntityCreation,
               &VorlikEntityCreationCallbacks::ExtendedEntityCreation),
        Places(NLogicApplicator::ActionCallbacks, &NDefaultActionCallbacks::DefaultAction,
               &VorlikActionCallbacks::ExtendedAction),
        Places(NLogicApplicator::QueryCallbacks, &NDefaultQueryCallbacks::DefaultQuery,
               &VorlikQueryCallbacks::ExtendedQuery),
        Places(NHealthInterface::dModifyDamage.functions, &EarlierModifier, &VorlikDamageModifiers::ModifyDamage),
    };
    NHealthInterface::dModifyDamage.functions.eraseElement(&EarlierModifier);
    const auto& chain = NDefinitionApplicator::CreationCallbacks;
    for (unsigned i = 0; i < chain.size(); ++i) {
      if (chain[i] == &NDefaultCreationCallbacks::DefaultCreation) gEnginePlace = int(i);
      if (chain[i] == &VorlikCreationCallbacks::ExtendedCreation) gGamePlace = int(i);
    }
    const auto& path = NRenderPathApplicator::Handlers;
    for (unsigned i = 0; i < path.size(); ++i) {
      if (path[i] == &NDefaultRenderPathHandlers::DefaultHandler) gEnginePathPlace = int(i);
      if (path[i] == &VorlikRenderPathHandlers::ExtendedHandler) gGamePathPlace = int(i);
    }
  }
  void init() override {
    gSteps.push_back("init");
    VorlikGame::init();
  }
  void postinit() override {
    gSteps.push_back("postinit");
    VorlikGame::postinit();
  }
  void deinit() override {
    gSteps.push_back("deinit");
    // A menu still waiting to open and a player, as a window close finds them.
    // The menu manager draws a backdrop; without the window's renderer here
    // it gets one over the recording GL seam.
    static trov_test::GLRecorder recorder;
    if (!NRenderer::Instance) NRenderer::GetInstance()->SetGLApi(&recorder);
    NMenuMgr::GetInstance()->OpenMenu(new LateMenu, MenuNav_Forward);
    PlayerEntity = new NEntity;
    VorlikGame::deinit();
    gPlayerNullAfter = GetPlayerHandle().IsNull() && !PlayerEntity;
    gCameraNoneAfter = !GetDefaultCameraForComponents();
  }
  void runCommandLine(NUtilVector<char*>& args, bool secondPass) override {
    ++gCommandLinePasses;
    VorlikGame::runCommandLine(args, secondPass);
  }
  void update_engine() override {
    VorlikGame::update_engine();
    if (++frames == kFrames) {
      SDL_Event close;
      SDL_zero(close);
      close.type = SDL_WINDOWEVENT;
      close.window.event = SDL_WINDOWEVENT_CLOSE;
      close.window.windowID = gameWindow ? SDL_GetWindowID(gameWindow->Window) : 0;
      SDL_PushEvent(&close);
    }
  }
  static constexpr int kFrames = 5;
  int frames = 0;
};

// Arguments the entry must not pass on: the engine's and the game's switches.
std::vector<char*> Arguments() {
  static std::string words[] = {"vorlik", "QuickStart", "Campaign", "Map", "1", "2", "TestLoc"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

void Reset() {
  gSteps.clear();
  gCommandLinePasses = 0;
  gDestroyed = false;
  gEnginePlace = gGamePlace = gEnginePathPlace = gGamePathPlace = -1;
  gChainPlaces.clear();
  gMenuDeleted = gMenuSawAssets = gPlayerNullAfter = gCameraNoneAfter = false;
}

TEST(VorlikLifeCycle, TheEntryRunsTheWholeLifeCycleIgnoringArgumentsAndLeavesNoGameObject) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  Reset();
  // The entry takes the object it finds there.
  NCore::Instance = new ScriptedGame;
  // As the program does before the game object starts: every engine
  // service installed, so the logic's own actions and queries stand on their
  // chains first and every seam the game relies on is filled.
  NEngineServices::InstallAll();
  std::vector<char*> argv = Arguments();
  const int result = VorlikMain(int(argv.size()) - 1, argv.data());

  EXPECT_EQ(result, 0);
  EXPECT_EQ(NCore::Instance, nullptr);
  EXPECT_TRUE(gDestroyed);
  EXPECT_EQ(gSteps, (std::vector<std::string>{"preinit", "init", "postinit", "deinit"}));
  // Both command-line passes had the empty text and ended at once.
  EXPECT_EQ(gCommandLinePasses, 0);
  // The game's creation callback stands right after the engine's.
  ASSERT_GE(gEnginePlace, 0);
  EXPECT_EQ(gGamePlace, gEnginePlace + 1);
  // Its render-path handler is on that chain too, after the engine's, which
  // the renderer's services put there.
  ASSERT_GE(gEnginePathPlace, 0);
  ASSERT_GE(gGamePathPlace, 0);
  EXPECT_GT(gGamePathPlace, gEnginePathPlace);
  // On the entity-class, action and query chains the engine answers first;
  // a damage rule that was there before runs before the game's.
  ASSERT_EQ(gChainPlaces.size(), 4u);
  for (size_t i = 0; i < gChainPlaces.size(); ++i) {
    const auto& [engine, game] = gChainPlaces[i];
    ASSERT_GE(engine, 0) << "chain " << i;
    EXPECT_GT(game, engine) << "chain " << i;
  }
  // Shut-down deleted the waiting menu before any asset went, and left no
  // player and no camera.
  EXPECT_TRUE(gMenuDeleted);
  EXPECT_TRUE(gMenuSawAssets);
  EXPECT_TRUE(gPlayerNullAfter);
  EXPECT_TRUE(gCameraNoneAfter);
}

TEST(VorlikLifeCycle, AStartThatFailsEndsWithAFailureStatus) {
  trov_test::TempUserFolder folder;
  Reset();
  const unsigned chainBefore = NDefinitionApplicator::CreationCallbacks.size();
  const char* previous = std::getenv("SDL_VIDEODRIVER");
  const std::string kept = previous ? previous : "";
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  NCore::Instance = new ScriptedGame;
  std::vector<char*> argv = Arguments();
  const int result = VorlikMain(1, argv.data());
  if (previous)
    setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");

  EXPECT_NE(result, 0);
  EXPECT_EQ(NCore::Instance, nullptr);
  EXPECT_TRUE(gDestroyed);
  EXPECT_EQ(gSteps, (std::vector<std::string>{"preinit"}));
  EXPECT_EQ(NDefinitionApplicator::CreationCallbacks.size(), chainBefore);
}

// The built program, started with arguments and extra environment; its
// standard output and error are read until `until` appears (or the output
// ends), then it is sent SIGTERM. Returns the wait status and the output.
struct ProgramRun {
  int status = -1;
  std::string output;
  bool sawMarker = false;
};
ProgramRun RunProgram(const std::vector<std::string>& overrides, const char* until) {
  ProgramRun run;
  trov_test::ChildSetup setup;
  setup.argv = {trov_test::BuildPath(VORLIK_PROGRAM)};
  std::vector<char*> words = Arguments();
  for (size_t i = 1; words[i]; ++i) setup.argv.push_back(words[i]);
  setup.set = overrides;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  setup.output = out[1];
  setup.error = out[1];
  trov_test::GuardedChild program;
  program.Start(setup);
  close(out[1]);
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, size_t(n));
    if (!run.sawMarker && run.output.find(until) != std::string::npos) {
      run.sawMarker = true;
      program.Terminate();
    }
  }
  close(out[0]);
  run.status = program.Wait();
  return run;
}

TEST(VorlikLifeCycle, TheBuiltProgramRunsUntilAskedToEndAndExitsCleanly) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  std::string appName;
  {
    VorlikGame probe;
    appName = probe.GetLocalAppDataPathName();
  }
  const std::string configDir = folder.prefPath("Hollowbrine", appName.c_str()) + "Config/";
  ASSERT_TRUE(std::filesystem::create_directories(configDir));
  // Logging on, so the program says when it is up.
  ASSERT_TRUE(trov_test::WriteFileText(configDir + "Config.ini", "DoLogging: true\r\n"));

  // The program's own leak check would trip over the GL driver's at exit.
  const std::vector<std::string> environment = {"XDG_DATA_HOME=" + folder.root(), "SDL_AUDIODRIVER=dummy",
                                                "TROV_HEADLESS=1", "ASAN_OPTIONS=detect_leaks=0"};
  const ProgramRun run = RunProgram(environment, "#### Initialization took");
  EXPECT_TRUE(run.sawMarker) << run.output;
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
  // Shut-down wrote the settings back in full.
  const trov_test::Bytes config = trov_test::ReadFileBytes(configDir + "Config.ini");
  EXPECT_NE(std::string(config.begin(), config.end()).find("StartInConsole: false\r\n"), std::string::npos);
  // The termination request closed the program as a window close does, and
  // the log shows the ordered shut-down up to its own closing.
  const trov_test::Bytes logBytes =
      trov_test::ReadFileBytes(folder.prefPath("Hollowbrine", appName.c_str()) + "Logs/Log.txt");
  const std::string log(logBytes.begin(), logBytes.end());
  size_t at = 0;
  for (const char* line : {"Exiting\r\n", "deinit\r\n", "Saving config vars to file...\r\n",
                           "Saving control bindings...\r\n", "Saving console memory...\r\n",
                           "Stopping streaming sounds...\r\n", "#### Closing the log"}) {
    SCOPED_TRACE(line);
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << log;
  }
}

// With the leak checker on, as `RUN_PRESET=dev ./run.sh` runs it: the
// program checks before SDL unloads the GL driver, against the tests' list
// of what system libraries keep, so a clean quit after a few drawn frames
// finds nothing and exits 0.
TEST(VorlikLifeCycle, TheBuiltProgramQuitsCleanlyUnderTheLeakChecker) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  const std::vector<std::string> environment = {
      "XDG_DATA_HOME=" + folder.root(), "SDL_AUDIODRIVER=dummy", "TROV_HEADLESS=1", "TROV_QUIT_AFTER_FRAMES=5",
      "ASAN_OPTIONS=detect_leaks=1",
      "LSAN_OPTIONS=suppressions=" + trov_test::SourcePath("tests/support/lsan.supp") + ":print_suppressions=0"};
  const ProgramRun run = RunProgram(environment, "no marker: the program ends by itself");
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
  EXPECT_EQ(run.output.find("LeakSanitizer"), std::string::npos) << run.output;
}

TEST(VorlikLifeCycle, TheBuiltProgramReportsAFailedStart) {
  trov_test::TempUserFolder folder;
  const std::vector<std::string> environment = {"XDG_DATA_HOME=" + folder.root(), "SDL_AUDIODRIVER=dummy",
                                                "SDL_VIDEODRIVER=no-such-driver", "TROV_HEADLESS=1",
                                                "ASAN_OPTIONS=detect_leaks=0"};
  const ProgramRun run = RunProgram(environment, "no marker: the program ends by itself");
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_NE(WEXITSTATUS(run.status), 0) << run.output;
  EXPECT_NE(WEXITSTATUS(run.status), 127) << "the program did not start";
}

// A per-user folder whose settings turn logging on, and the program's log.
struct LoggedFolder {
  LoggedFolder() {
    VorlikGame probe;
    appFolder = folder.prefPath("Hollowbrine", probe.GetLocalAppDataPathName());
    EXPECT_TRUE(std::filesystem::create_directories(appFolder + "Config/"));
    EXPECT_TRUE(trov_test::WriteFileText(appFolder + "Config/Config.ini", "DoLogging: true\r\n"));
  }
  std::string Log() const {
    const trov_test::Bytes bytes = trov_test::ReadFileBytes(appFolder + "Logs/Log.txt");
    return std::string(bytes.begin(), bytes.end());
  }
  trov_test::TempUserFolder folder;
  std::string appFolder;
};

// The seconds the program's loop ran before it quit by itself, from its log.
double LoopSeconds(const std::string& log) {
  const size_t at = log.find("Quitting after 300 frames, ");
  if (at == std::string::npos) return -1;
  return std::atof(log.c_str() + at + std::strlen("Quitting after 300 frames, "));
}

const char* const kNoMarker = "no marker: the program ends by itself";

// One 300-frame run of the built program on SDL's disk driver, shared by the
// tests that look at it: at the software renderer's pace a run costs minutes
// of processor time, and what each test checks (the shut-down, the sound
// captured) comes from the same run.
struct ThreeHundredFrames {
  ThreeHundredFrames() {
    // Every address and undefined-behaviour error ends the program with a
    // failure. The exit-time leak check stays off as for every windowed
    // program: the GL driver's libraries are unloaded by then, so their leaks
    // can be neither named nor suppressed (the code is leak-checked in the
    // unit tests).
    capture = user.folder.root() + "/capture.raw";
    const std::vector<std::string> environment = {
        "XDG_DATA_HOME=" + user.folder.root(), "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture,
        "TROV_HEADLESS=1", "TROV_QUIT_AFTER_FRAMES=300", "ASAN_OPTIONS=detect_leaks=0"};
    const auto start = std::chrono::steady_clock::now();
    run = RunProgram(environment, kNoMarker);
    processSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    log = user.Log();
  }
  LoggedFolder user;
  std::string capture;
  ProgramRun run;
  double processSeconds = 0;
  std::string log;
};

const ThreeHundredFrames& ThreeHundredFrameRun() {
  static const ThreeHundredFrames run;
  return run;
}

TEST(VorlikLifeCycle, TheBuiltProgramRuns300FramesAndShutsDownCleanly) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  const ThreeHundredFrames& frames = ThreeHundredFrameRun();
  const ProgramRun& run = frames.run;
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
  EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << run.output;
  // It quit by itself on the 300th frame and went through the ordered shut-down.
  const std::string& log = frames.log;
  EXPECT_GE(LoopSeconds(log), 0.0) << log;
  size_t at = 0;
  for (const char* line : {"Quitting after 300 frames", "Exiting\r\n", "deinit\r\n", "Stopping streaming sounds...\r\n",
                           "#### Closing the log"}) {
    SCOPED_TRACE(line);
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << log;
  }
}

TEST(VorlikLifeCycle, TheBuiltProgramIsSilentOnTheDiskDriverForItsWholeRun) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  const ThreeHundredFrames& frames = ThreeHundredFrameRun();
  const ProgramRun& run = frames.run;
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  ASSERT_EQ(WEXITSTATUS(run.status), 0) << run.output;

  // 16-bit stereo at 44,100 frames a second, as the mixer opens the device.
  const trov_test::Bytes raw = trov_test::ReadFileBytes(frames.capture);
  ASSERT_GT(raw.size(), 0u);
  int worst = 0;
  for (size_t i = 0; i + 1 < raw.size(); i += 2)
    worst = std::max(worst, std::abs(int(int16_t(uint16_t(raw[i] | raw[i + 1] << 8)))));
  EXPECT_LE(worst, 1) << "the capture is not silent";

  // The device is open from start-up to shut-down and the driver writes at
  // the pace of playback: the capture covers the frame loop (with room for a
  // driver thread that falls behind on a busy machine) and never the time
  // before the process started or after it ended.
  const double captureSeconds = double(raw.size()) / 4.0 / 44100.0;
  const double loopSeconds = LoopSeconds(frames.log);
  ASSERT_GE(loopSeconds, 0.0) << frames.log;
  EXPECT_GE(captureSeconds, 0.5 * loopSeconds) << "the loop ran " << loopSeconds << " s";
  EXPECT_LE(captureSeconds, frames.processSeconds + 0.25) << "the process ran " << frames.processSeconds << " s";
}

TEST(VorlikLifeCycle, TheRuntimeDataHoldsThePicturesSoundAndLanguagesTheGameNames) {
  VorlikGame game;
  const std::string folder = trov_test::RuntimeDir() + "/";
  struct Picture {
    const char* name;
    int width, height;
  };
  const Picture kTextures[] = {{game.GetDefaultTitleScreenTextureFilename(), 256, 48},
                               {game.GetDefaultCalibrationTextureFilename(), 256, 192}};
  for (const Picture& p : kTextures) {
    SCOPED_TRACE(p.name);
    const trov_test::Bytes bytes = trov_test::ReadFileBytes(folder + p.name);
    NDDSInfo info;
    ASSERT_TRUE(NParseDDS(bytes.data(), bytes.size(), info, p.name));
    EXPECT_EQ(info.width, p.width);
    EXPECT_EQ(info.height, p.height);
  }
  const trov_test::Bytes splash = trov_test::ReadFileBytes(folder + game.GetSplashScreenFileName());
  NImage image;
  ASSERT_TRUE(image.decodeBMP(splash.data(), splash.size(), "splash"));
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.height, 240);

  // The menu sound: a 44.1 kHz wave.
  const trov_test::Bytes wave = trov_test::ReadFileBytes(folder + "menu.wav");
  ASSERT_GT(wave.size(), 44u);
  EXPECT_EQ(std::string(wave.begin() + 8, wave.begin() + 12), "WAVE");
  EXPECT_EQ(uint32_t(wave[24] | wave[25] << 8 | wave[26] << 16 | uint32_t(wave[27]) << 24), 44100u);

  // English is listed, read from the game's own strings (no prefix).
  const trov_test::Bytes list = trov_test::ReadFileBytes(folder + game.GetLanguageListFileName());
  NINIFile languages;
  languages.BuildINIFile(reinterpret_cast<const char*>(list.data()), int(list.size()), false, false);
  NString prefix("unset");
  EXPECT_TRUE(languages.GetEntry(NHashedString("Prefixes"), NHashedString("English"), prefix));
  EXPECT_EQ(prefix.length, 0);
}

// A copy of ./run.sh, with the shell helper it sources, in a checkout of
// the test's own whose scripts/install-deps.sh only notes that it was
// reached and fails; the script runs there with only bash on its path. So a
// run.sh that went on past its words installs, configures and builds
// nothing, and fails at once.
struct RunScriptCopy {
  trov_test::TempUserFolder folder;
  std::string checkout = folder.root() + "/checkout";
  std::string bin = folder.root() + "/bin";
  std::string installed = folder.root() + "/install-deps-reached";

  RunScriptCopy() {
    namespace fs = std::filesystem;
    EXPECT_TRUE(trov_test::CopyCheckoutFiles(checkout, {"run.sh", "tools/common/usage.sh"}));
    fs::create_directories(checkout + "/scripts");
    fs::create_directory(bin);
    fs::create_symlink("/bin/bash", bin + "/bash");
    trov_test::WriteFileText(checkout + "/scripts/install-deps.sh",
                             "#!/bin/bash\n: >'" + installed + "'\nexit 1\n");
    fs::permissions(checkout + "/scripts/install-deps.sh", fs::perms::owner_all);
  }

  trov_test::ToolRun Run(const std::vector<std::string>& words,
                         const std::function<void()>& streams = nullptr) const {
    return trov_test::RunTool(checkout + "/run.sh", words, {"PATH=" + bin}, [&] {
      if (::chdir(checkout.c_str()) != 0) ::_exit(126);
      if (streams) streams();
    });
  }
};

// ./run.sh takes no words: a misspelt option or a stray word is said, with
// the usage, before anything is installed or built, and help is given
// wherever it is asked for.
TEST(VorlikLifeCycle, TheRunScriptRefusesAnyWordBeforeItBuilds) {
  const RunScriptCopy script;
  // The guard itself: given no words, the script goes on to install and
  // fails there.
  const trov_test::ToolRun plain = script.Run({});
  EXPECT_EQ(plain.status, 1) << plain.err;
  ASSERT_TRUE(trov_test::Exists(script.installed)) << plain.err;
  std::filesystem::remove(script.installed);

  struct Case {
    std::vector<std::string> words;
    int status;
    const char* said;  // on standard error, or on standard output for help
  };
  const Case kCases[] = {
      {{"--bogus"}, 2, "run.sh: unknown option '--bogus'"},
      {{"-x", "--"}, 2, "run.sh: unknown option '-x'"},
      {{"release"}, 2, "run.sh: takes no arguments, given 'release'"},
      // "-" alone is no option anywhere.
      {{"-"}, 2, "run.sh: takes no arguments, given '-'"},
      {{"--", "--help"}, 2, "run.sh: takes no arguments, given '--help'"},
      {{"\x1b[2J"}, 2, "run.sh: takes no arguments, given $'\\E[2J'"},
      {{""}, 2, "run.sh: takes no arguments, given ''"},
      {{"--help"}, 0, "usage: run.sh"},
      {{"x", "-h"}, 0, "usage: run.sh"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.words[0]);
    std::filesystem::remove(script.installed);
    const trov_test::ToolRun run = script.Run(c.words);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      EXPECT_EQ(run.out.rfind(c.said, 0), 0u) << run.out;
      EXPECT_EQ(run.err, "");
    } else {
      trov_test::ExpectRefusal(run, c.status, {c.said, "usage: run.sh"});
      EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(trov_test::Exists(script.installed)) << "went on to install";
  }
}

// Help that standard output cannot take is said as the tools say it, with
// status 1; a reader that has left kills nothing. A refusal whose standard
// error takes nothing still ends with the usage error's status.
TEST(VorlikLifeCycle, TheRunScriptSaysAUsageStandardOutputCannotTake) {
  const RunScriptCopy script;
  trov_test::ExpectUsageSaidWhereStandardStreamsFail(
      "run.sh", [&](const std::vector<std::string>& words, const std::function<void()>& streams) {
        return script.Run(words, streams);
      });
  EXPECT_FALSE(trov_test::Exists(script.installed)) << "went on to install";
}

// ./test.sh whose build fails says so in one line, with the time it took,
// and ends with the build's status: no test runs and no bare time report
// is left over. Its copy runs in a checkout of the test's own, where the
// installer does nothing and cmake fails.
TEST(VorlikLifeCycle, TheTestScriptSaysAFailedBuildOnceAndEndsWithItsStatus) {
  namespace fs = std::filesystem;
  trov_test::TempUserFolder folder;
  const std::string checkout = folder.root() + "/checkout", bin = folder.root() + "/bin";
  ASSERT_TRUE(trov_test::CopyCheckoutFiles(checkout, {"test.sh"}));
  fs::create_directories(checkout + "/scripts");
  fs::create_directory(bin);
  for (const char* tool : {"bash", "dirname", "mktemp", "rm", "cat", "nproc"}) {
    for (const char* place : {"/bin/", "/usr/bin/"})
      if (trov_test::Exists(std::string(place) + tool)) {
        fs::create_symlink(std::string(place) + tool, bin + "/" + tool);
        break;
      }
  }
  trov_test::WriteFileText(checkout + "/scripts/install-deps.sh", "#!/bin/bash\nexit 0\n");
  trov_test::WriteFileText(bin + "/cmake", "#!/bin/bash\necho 'cmake: no compiler here' >&2\nexit 3\n");
  trov_test::WriteFileText(bin + "/xvfb-run", "#!/bin/bash\necho 'tests ran' >&2\nexit 0\n");
  for (const std::string& script : {checkout + "/scripts/install-deps.sh", bin + "/cmake", bin + "/xvfb-run"})
    fs::permissions(script, fs::perms::owner_all);
  const trov_test::ToolRun run = trov_test::RunTool(checkout + "/test.sh", {}, {"PATH=" + bin}, [&] {
    if (::chdir(checkout.c_str()) != 0) ::_exit(126);
  });
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(run.out, "");
  const std::string said = "test.sh: the build failed (status 3) after ";
  ASSERT_EQ(run.err.rfind("cmake: no compiler here\n" + said, 0), 0u) << run.err;
  const std::string rest = run.err.substr(std::string("cmake: no compiler here\n").size() + said.size());
  // "<n> s (user <n> s, sys <n> s); no test was run", and nothing after it.
  EXPECT_NE(rest.find(" s (user "), std::string::npos) << rest;
  EXPECT_EQ(rest.substr(rest.find(')')), "); no test was run\n") << run.err;
}

}  // namespace

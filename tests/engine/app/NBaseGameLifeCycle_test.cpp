// The whole life cycle of the base game in a real window, with the renderer
// installed as the engine's base program installs it. Shut-down takes the
// process's engine singletons down, so this runs in an executable of its own.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/app/NStartup.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NRenderInterface.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutine.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/renderer/NDefaultTitleScreenMaterial.h"
#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NPrimGen.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NRendererServices.h"
#include "engine/renderer/NTexMgr.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace {

std::vector<std::string> gSteps;
// What the frame did, in order: "E", "G" and "R" as each phase of a frame
// starts, and every update, start and end of the recording subroutines.
std::vector<std::string> gTrace;

// Records its life; updated in every phase its flags name.
class TracedSubroutine : public NSubroutine {
 public:
  TracedSubroutine(const char* name, unsigned char flags) : label(name) {
    Name = NHashedString(name);
    TickFlags = flags;
  }
  // Shut-down ends subroutines after the name table is gone: the label is kept apart.
  ~TracedSubroutine() override { gTrace.push_back("delete " + label); }
  void Init() override { gTrace.push_back("init " + label); }
  void Deinit(bool forced) override { gTrace.push_back((forced ? "forced " : "finished ") + label); }
  bool Update(float, float) override {
    gTrace.push_back("update " + label);
    return true;
  }
  std::string label;
};

// Closes its window after a few frames, as a user would. It shows the default
// title picture, so a shader parameter refers to a texture while it runs.
class ScriptedGame : public NBaseGame {
 public:
  void preinit() override {
    gSteps.push_back("preinit");
    NBaseGame::preinit();
  }
  void addStreamSources() override {
    NBaseGame::addStreamSources();
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
  }
  void init() override {
    gSteps.push_back("init");
    NBaseGame::init();
    saveFoldersAfterInit = 0;
    for (const char* profile : {"etc", "slot1", "slot2", "slot3"})
      saveFoldersAfterInit += std::filesystem::is_directory(userFolder + "Saves/" + profile);
    rendererRegistered = NRenderInterface::Instance == NRenderer::Instance && NRenderer::Instance;
  }
  void PreLoadEngineAssets() override {
    NBaseGame::PreLoadEngineAssets();
    titleMaterial = std::make_unique<NDefaultTitleScreenMaterial>();
    titleQuad = std::make_unique<NMesh>();
    NPrimGen::CreateFullscreenQuad(*titleQuad, 0, 0, false);
    titleQuad->material = titleMaterial.get();
    NRenderer::GetInstance()->AddRenderableToRenderGroup(titleQuad.get(), GetDefaultTitleScreenGroupName());
  }
  void postinit() override {
    gSteps.push_back("postinit");
    NBaseGame::postinit();
    gTrace.push_back("postinit done");
  }
  NSubroutine* GetSplashCinematic() override { return new TracedSubroutine("Splash", 1 | 2 | 4); }
  void upkeep() override {
    gTrace.push_back("E");
    framesStarted = true;
    NBaseGame::upkeep();
  }
  void OnPreResetRenderer() override {
    NBaseGame::OnPreResetRenderer();
    if (!framesStarted) ++resetsBeforeFirstFrame;
  }
  void update_game() override {
    gTrace.push_back("G");
    NBaseGame::update_game();
  }
  void update_render() override {
    gTrace.push_back("R");
    NBaseGame::update_render();
  }
  void update_engine() override {
    NBaseGame::update_engine();
    ++frames;
    if (frames == 2) {
      // A second one, updated in the render phase only, after the splash.
      NSubroutineMgr::GetInstance()->RunSubroutine(new TracedSubroutine("Render Only", 4), gNullStr, 5);
    }
    if (frames == kFrames) {
      SDL_Event close;
      SDL_zero(close);
      close.type = SDL_WINDOWEVENT;
      close.window.event = SDL_WINDOWEVENT_CLOSE;
      close.window.windowID = gameWindow ? SDL_GetWindowID(gameWindow->Window) : 0;
      SDL_PushEvent(&close);
    }
  }
  void QuitGame() override {
    NBaseGame::QuitGame();
    gTrace.push_back("quit done");
  }
  void deinit() override {
    gSteps.push_back("deinit");
    bindingsBeforeDeinit = NTexMgr::Instance ? int(NTexMgr::Instance->bindings.size()) : -1;
    // Still running when shut-down comes.
    NSubroutineMgr::GetInstance()->RunSubroutine(new TracedSubroutine("Late", 2), gNullStr, -1);
    NBaseGame::deinit();
  }
  void ClearPersistentEntities(bool deferred) override {
    // Shut-down clears the shader parameters before it gets here.
    bindingsAtEntityClear = NTexMgr::Instance ? int(NTexMgr::Instance->bindings.size()) : -1;
    titleQuad.reset();
    titleMaterial.reset();
    NBaseGame::ClearPersistentEntities(deferred);
  }

  static constexpr int kFrames = 5;
  int frames = 0;
  bool framesStarted = false;
  int resetsBeforeFirstFrame = 0;
  std::string userFolder;
  int saveFoldersAfterInit = -1;
  bool rendererRegistered = false;
  int bindingsBeforeDeinit = -1;
  int bindingsAtEntityClear = -1;
  std::unique_ptr<NDefaultTitleScreenMaterial> titleMaterial;
  std::unique_ptr<NMesh> titleQuad;
};

std::vector<int> gShutdownSteps;
template <int N>
void Record() {
  gShutdownSteps.push_back(N);
}

// Steps whose singletons live in folders this program does not link.
const std::vector<int> kLaterSteps = {3, 4, 5, 6, 10, 12, 15, 16, 17, 18, 22};

// A folder's release, recorded as step 0.
void RecordRelease() { gShutdownSteps.push_back(0); }

template <int... N>
void InstallRecorders(std::integer_sequence<int, N...>) {
  NShutdown::AddRelease(&RecordRelease);
  void (*recorders[])() = {&Record<N + 1>...};
  for (int step : kLaterSteps) NShutdown::SetStep(step, recorders[step - 1]);
}

// Leaks found once every engine singleton is gone, checked just before SDL
// goes: after SDL_Quit the drivers it loaded are unloaded, and what they
// keep could no longer be told apart from ours. -1: not checked.
int gLeaksBeforeSDLQuit = -1;
void CheckLeaksThenQuitSDL() {
#if defined(__SANITIZE_ADDRESS__)
  gLeaksBeforeSDLQuit = __lsan_do_recoverable_leak_check();
#else
  gLeaksBeforeSDLQuit = 0;
#endif
  SDL_Quit();
}

TEST(BaseGameLifeCycle, RunsFramesInAWindowThenShutsDownInOrder) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  const std::string userFolder = folder.prefPath("Hollowbrine", "TROV Base Game");
  const std::string configDir = userFolder + "Config/";
  ASSERT_NO_THROW(std::filesystem::create_directories(configDir));
  // Logging is on only because the file says so; variable game steps, one
  // per frame. Each video setting the file holds runs its change callback.
  ASSERT_TRUE(trov_test::WriteFileText(configDir + "Config.ini",
                                       "DoLogging: true\r\nDeadlockCheckTime: 3\r\n[Video]\r\nFullscreen: "
                                       "false\r\nWidthWindowed: 640\r\nHeightWindowed: 480\r\nFXAA: 2\r\n"
                                       "VSync: false\r\nTate: 0\r\n"));
  InstallRecorders(std::make_integer_sequence<int, NShutdown::kStepCount>());
  NShutdown::SetStep(27, &CheckLeaksThenQuitSDL);
  NRendererServices::Install();

  ::testing::internal::CaptureStdout();
  ScriptedGame* game = new ScriptedGame;
  game->userFolder = userFolder;
  NCore::Instance = game;
  const int result = game->run(nullptr, nullptr, "", 1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const int frames = game->frames;
  const bool quitting = NCore::WantsToQuit;
  const bool windowGone = game->gameWindow == nullptr;
  const int saveFolders = game->saveFoldersAfterInit;
  const bool rendererRegistered = game->rendererRegistered;
  const int bindingsBefore = game->bindingsBeforeDeinit;
  const int bindingsAtClear = game->bindingsAtEntityClear;
  const int resetsBeforeFirstFrame = game->resetsBeforeFirstFrame;
  delete game;
  NCore::Instance = nullptr;

  EXPECT_EQ(result, 0);
  EXPECT_EQ(gSteps, (std::vector<std::string>{"preinit", "init", "postinit", "deinit"}));
  EXPECT_EQ(frames, ScriptedGame::kFrames);
  EXPECT_TRUE(quitting);
  EXPECT_TRUE(windowGone);

  // Start-up applied the video options once, when the window was shown, and
  // reset the renderer once before the first frame, however many settings
  // the registration and the file changed.
  const std::string startUp = out.substr(0, out.find("#### Initialization took"));
  size_t applied = 0;
  for (size_t at = startUp.find("SetAllVideoOptions() called"); at != std::string::npos;
       at = startUp.find("SetAllVideoOptions() called", at + 1))
    ++applied;
  EXPECT_EQ(applied, 1u);
  EXPECT_EQ(resetsBeforeFirstFrame, 1);

  // Milestones reached the log; the version comes from the data's "Version.ini".
  EXPECT_NE(out.find("#### Load version info."), std::string::npos);
  EXPECT_NE(out.find("#### Initialization took"), std::string::npos);
  EXPECT_NE(out.find("TROV Base Game (1.00.0000) VELM Game Engine (1.10.0001)"), std::string::npos);
  const trov_test::Bytes log = trov_test::ReadFileBytes(userFolder + "Logs/Log.txt");
  EXPECT_NE(std::string(log.begin(), log.end()).find("#### Initialization took"), std::string::npos);

  // The settings were written back, with the file's values kept.
  const trov_test::Bytes config = trov_test::ReadFileBytes(configDir + "Config.ini");
  const std::string text(config.begin(), config.end());
  EXPECT_EQ(
      text.rfind("Language: \r\nQuickStart: false\r\nStartInConsole: false\r\nShowInitWarnings: true\r\n", 0),
      0u);
  EXPECT_NE(text.find("\r\nDeadlockCheckTime: 3.000000\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nDoLogging: true\r\n"), std::string::npos);

  // Start-up listed the save profiles, which made their folders in the fresh
  // per-user folder, and the renderer took the entity framework's seam.
  EXPECT_EQ(saveFolders, 4);
  EXPECT_TRUE(rendererRegistered);

  // The splash subroutine started at the end of postinit and, with its three
  // flags, was updated in the engine, game and render phase of every frame;
  // the render-only one from its start on. Quitting ended both, and shut-down
  // ended the one started after that; each was ended and deleted once.
  std::vector<std::string> expected = {"init Splash", "postinit done"};
  for (int frame = 1; frame <= ScriptedGame::kFrames; ++frame) {
    expected.insert(expected.end(), {"E", "update Splash", "G", "update Splash"});
    if (frame == 2) expected.push_back("init Render Only");
    expected.insert(expected.end(), {"R", "update Splash"});
    if (frame >= 2) expected.push_back("update Render Only");
  }
  const std::vector<std::string> quitAndShutdown = {
      "forced Splash", "forced Render Only", "delete Splash", "delete Render Only",
      "quit done",     "init Late",          "forced Late",   "delete Late"};
  expected.insert(expected.end(), quitAndShutdown.begin(), quitAndShutdown.end());
  EXPECT_EQ(gTrace, expected);
  EXPECT_EQ(NSubroutineMgr::Instance, nullptr);

  // A shader parameter referred to the title texture while frames ran;
  // shut-down cleared it first thing, and left no GL object registry,
  // renderer or entity seam behind.
  EXPECT_GT(bindingsBefore, 0);
  EXPECT_EQ(bindingsAtClear, 0);
  EXPECT_EQ(NGLObjMgr::Instance, nullptr);
  EXPECT_EQ(NRenderer::Instance, nullptr);
  EXPECT_EQ(NTexMgr::Instance, nullptr);
  EXPECT_EQ(NRenderInterface::Instance, nullptr);
  EXPECT_EQ(NSerialResource::Instance, nullptr);

  // Every singleton went in the fixed order, SDL last.
  std::vector<int> order;
  for (int step : NShutdown::LastRun) order.push_back(step);
  std::vector<int> all;
  for (int i = 1; i <= NShutdown::kStepCount; ++i) all.push_back(i);
  EXPECT_EQ(order, all);
  // Releases come before the first singleton goes.
  std::vector<int> recorded = {0};
  recorded.insert(recorded.end(), kLaterSteps.begin(), kLaterSteps.end());
  EXPECT_EQ(gShutdownSteps, recorded);
  EXPECT_EQ(SDL_WasInit(0), 0u);

  // Nothing the run allocated outlives it (Mesa's and X11's own allocations
  // are suppressed by library name).
  EXPECT_EQ(gLeaksBeforeSDLQuit, 0);
  NShutdown::SetStep(27, nullptr);
}

}  // namespace

namespace {

// Runs after the full life cycle above: a start SDL refuses is shown and ends
// the run with a failure instead of going on without SDL.
TEST(BaseGameLifeCycle, AStartSDLRefusesIsShownAndFails) {
  trov_test::TempUserFolder folder;
  trov_test::RecordingMessageBoxSink boxes;
  const char* previous = std::getenv("SDL_VIDEODRIVER");
  const std::string kept = previous ? previous : "";
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  gSteps.clear();
  ScriptedGame* game = new ScriptedGame;
  NCore::Instance = game;
  const int result = game->run(nullptr, nullptr, "", 1);
  delete game;
  NCore::Instance = nullptr;
  if (previous)
    setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");

  EXPECT_NE(result, 0);
  EXPECT_EQ(gSteps, (std::vector<std::string>{"preinit"}));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].message.rfind("SDL could not start: ", 0), 0u);
  EXPECT_EQ(boxes.boxes[0].title, "Error");
  EXPECT_EQ(boxes.boxes[0].style, MBStyle_Error);
  EXPECT_EQ(SDL_WasInit(0), 0u);
}

}  // namespace

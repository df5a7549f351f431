// The game's own frames in its 1024 x 768 window, as a player gets them
// (release build, software GL under Xvfb here):
//  - play in the caves' first room (reached with the "QuickStart" switch),
//    with the CRT picture, the flat picture (CRT Sim off) and HighPerfMode:
//    the frame time, the frames a second (goal: 55 or more with the CRT
//    picture on a quiet machine), the processor time of a frame over all
//    threads and the load average of the machine while it ran, since other
//    work on it slows a software renderer down;
//  - the heap allocations of a steady frame on the main thread on the
//    game's own screens: the start-up notice, the intro, the title, the
//    attract loop and play (the goal is 0), counted frame by frame over 120
//    frames (the mean, the frames that allocate at all and the most in one
//    frame, which is an event's: a save, a scene's change). Each screen is reached in a
//    process of its own, as a player reaches it (the notice's two presses, a
//    press through the intro, the title left alone until its attract loop
//    plays).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/game_frame_bench
//
// TROV_GAME_FRAME_BENCH_ROOM="<map> <x> <y>" plays another room instead,
// e.g. "Grotto 1 0", the grotto's loft, the campaign's busiest room.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/ChildReport.h"
#include "bench/ProcessClock.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NStartup.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/gameplay/NEngineServices.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/world/WorldComponent.h"
#include "tests/support/AllocationCounter.h"

namespace {

using bench::LoadAverage;
using bench::ProcessCPUMilliseconds;

constexpr int kWidth = 1024, kHeight = 768;

// Where play starts: the caves' first room unless the environment names
// another; the campaign by its definition file, the map, the room.
struct PlayRoom {
  std::string map = "Sample";
  int x = 0, y = 0;
  std::string commandLine, label = "the caves' first room";
};

const PlayRoom& Room() {
  static const PlayRoom room = [] {
    PlayRoom r;
    if (const char* named = std::getenv("TROV_GAME_FRAME_BENCH_ROOM")) {
      char map[64] = {};
      if (std::sscanf(named, "%63s %d %d", map, &r.x, &r.y) == 3) {
        r.map = map;
        r.label = r.map + " room (" + std::to_string(r.x) + ", " + std::to_string(r.y) + ")";
      }
    }
    r.commandLine = "QuickStart \"ZT_Vorlik Sidra.xdd\" " + r.map + " " + std::to_string(r.x) + " " +
                    std::to_string(r.y);
    return r;
  }();
  return room;
}

// The game, with its window size and a start switch of the bench's.
class BenchGame : public VorlikGame {
 public:
  void addStreamSources() override {
    VorlikGame::addStreamSources();
    NStreamMgr::GetInstance()->AddSourceFolder(TROV_BENCH_RUNTIME_DIR "/");
  }
  // A window of the bench's size, not waiting for the display's refresh.
  void preinit() override {
    VorlikGame::preinit();
    NConfigFile* c = NConfigFile::GetInstance();
    const NHashedString video("Video");
    c->Access(video, NHashedString("Fullscreen")) = false;
    c->Access(video, NHashedString("WidthWindowed")) = int32_t(kWidth);
    c->Access(video, NHashedString("HeightWindowed")) = int32_t(kHeight);
    c->Access(video, NHashedString("VSync")) = false;
  }
};

BenchGame* gGame = nullptr;
// Set once the benchmarks' game stands in the caves' first room.
bool gInFirstRoom = false;

bool StartGame(const char* commandLine) {
  NEngineServices::InstallAll();
  auto* game = new BenchGame();
  NCore::Instance = game;
  game->commandLineText = commandLine;
  game->preinit();
  if (!NStartup::Succeeded) return false;
  game->init();
  game->postinit();
  gGame = game;
  return true;
}

void StopGame() {
  if (!gGame) return;
  gGame->QuitGame();
  gGame->deinit();
  delete gGame;
  gGame = nullptr;
  NCore::Instance = nullptr;
}

void Frames(int n) {
  for (int i = 0; i < n && gGame->isRunning(); ++i) gGame->runFrame();
}

// Frames until the condition holds, for at most the seconds given (the
// game's screens run on the clock, so a count of frames would be too short
// on a fast machine and too long on a slow one); whether it held.
template <typename F>
bool FramesUntil(F condition, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (gGame->isRunning() && std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    gGame->runFrame();
  }
  return condition();
}

void Press(SDL_Keycode key) {
  for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.windowID = gGame->gameWindow ? SDL_GetWindowID(gGame->gameWindow->Window) : 0;
    SDL_PushEvent(&e);
    Frames(3);
  }
}

bool Running(const char* subroutine) { return NSubroutineMgr::GetInstance()->IsSubroutineRunning(NHashedString(subroutine)); }

// The player's height in the room, or NaN without a player.
float PlayerHeight() {
  NEntity* player = gGame->PlayerEntity;
  NSpatialComponent* spatial = player ? player->GetComponent<NSpatialComponent>() : nullptr;
  return spatial ? spatial->Game_Curr.Position.y : std::nanf("");
}

// Play stands in its room: the map is loaded and the player has come to
// rest inside the room's 208 rows.
bool InFirstRoom() {
  WorldComponent* world = gGame->GetWorldComponent();
  if (!world || world->CurrentLoc.Map != NHashedString(Room().map.c_str()) ||
      world->CurrentLoc.Room != POINT(Room().x, Room().y))
    return false;
  const float before = PlayerHeight();
  Frames(10);
  const float after = PlayerHeight();
  return before == after && after >= 0.0f && after <= 208.0f;
}

// ---- Play in the caves' first room ----

void SetPicture(int picture) {
  NConfigFile* c = NConfigFile::GetInstance();
  // The change callbacks switch the chain, as the console's "set" does.
  c->SetVariableValue(gNullStr, NHashedString("HighPerfMode"), picture == 2 ? "true" : "false");
  c->SetVariableValue(NHashedString("CRT"), NHashedString("Sim"), picture == 1 ? "false" : "true");
}

// 0: the CRT picture, 1: the flat picture, 2: HighPerfMode, 3: the CRT
// picture under the pause menu, where the camera wanders every frame.
void BM_PlayFrame(benchmark::State& state) {
  if (!gGame) {
    state.SkipWithError("the game did not start (needs a display: run under xvfb-run)");
    return;
  }
  if (!gInFirstRoom) {
    state.SkipWithError(("play did not reach " + Room().label).c_str());
    return;
  }
  const bool paused = state.range(0) == 3;
  SetPicture(paused ? 0 : int(state.range(0)));
  if (paused) {
    if (NGameMenu* menu = gGame->GetPauseMenu()) NMenuMgr::GetInstance()->OpenMenu(menu, MenuNav_Forward);
    NMenuMgr* menus = NMenuMgr::GetInstance();
    if (!FramesUntil([menus] { return !menus->Empty() && menus->AcceptingInput(); }, 10.0)) {
      state.SkipWithError("the pause menu did not open");
      return;
    }
  }
  Frames(30);
  const std::size_t before = trov_test::ThreadAllocationCount();
  const double cpuBefore = ProcessCPUMilliseconds();
  for (auto _ : state) {
    if (!gGame->isRunning()) {
      state.SkipWithError("the program quit");
      break;
    }
    gGame->runFrame();
  }
  const double frames = double(state.iterations());
  state.counters["allocs_per_frame"] = double(trov_test::ThreadAllocationCount() - before) / frames;
  state.counters["cpu_ms_per_frame"] = (ProcessCPUMilliseconds() - cpuBefore) / frames;
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["load_avg"] = LoadAverage();
  static const char* const kLabels[] = {"CRT picture", "flat picture", "HighPerfMode",
                                        "CRT picture under the pause menu"};
  state.SetLabel(Room().label + ", " + kLabels[state.range(0)]);
  if (paused) {
    NMenuMgr::GetInstance()->CloseAll(MenuNav_Back);
    Frames(30);
  }
}
BENCHMARK(BM_PlayFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

// ---- Screens, each in a child process ----

const char* const kScreens[] = {"notice", "intro", "title", "attract", "play"};

// In the child: reaches the screen, runs it steady and writes the heap
// allocations of 120 frames on the main thread to the report pipe. When a
// step on the way fails, writes "unreached" and the step instead and exits
// with status 2.
int CountScreen(const char* screen, int reportFd) {
  const bool play = std::strcmp(screen, "play") == 0;
  if (!StartGame(play ? Room().commandLine.c_str() : "")) return 1;
  const char* notice = "Intro Splash Cinematic (PUBLIC_TEST_BUILD)";
  const bool toIntro = std::strcmp(screen, "notice") != 0;
  const bool toTitle = toIntro && std::strcmp(screen, "intro") != 0;
  const bool toAttract = std::strcmp(screen, "attract") == 0;
  const char* missed = nullptr;
  if (play) {
    Frames(120);
    if (!gGame->isRunning() || !InFirstRoom()) missed = Room().label.c_str();
  } else {
    if (!FramesUntil([&] { return Running(notice); }, 30.0)) missed = "the start-up notice";
    if (!missed && toIntro) {
      // A press from 3 s on brings the prompt; the second ends the notice.
      // The notice counts its own time, which frames move on.
      FramesUntil([] { return false; }, 3.5);
      Press(SDLK_RETURN);
      Frames(10);
      Press(SDLK_RETURN);
      if (!FramesUntil([&] { return !Running(notice) && Running("Vorlik Intro Sequence"); }, 30.0))
        missed = "the intro after the notice";
    }
    if (!missed && toTitle) {
      Press(SDLK_RETURN);
      NMenuMgr* menus = NMenuMgr::GetInstance();
      if (!FramesUntil([&] { return menus->IsTitleScreenOpen() && !Running("Vorlik Intro Sequence"); }, 30.0))
        missed = "the title after a press in the intro";
    }
    // Left alone, the title plays its attract loop after about 21 s.
    if (!missed && toAttract && !FramesUntil([&] { return Running("The Attract Mode"); }, 60.0))
      missed = "the attract loop from the title";
    Frames(60);
    // The recording's room is loaded and its first draws made by then.
    if (!missed && toAttract) FramesUntil([] { return false; }, 5.0);
    if (!missed && toAttract && !Running("The Attract Mode")) missed = "the attract loop five seconds on";
  }
  char text[128];
  if (missed) {
    const int n = std::snprintf(text, sizeof text, "unreached %s", missed);
    if (write(reportFd, text, size_t(n)) != n) return 1;
    StopGame();
    return 2;
  }
  // Counted frame by frame, so a frame that allocates on an event (a
  // checkpoint's save, a scene's change) shows apart from the steady ones.
  constexpr int kCounted = 120;
  std::size_t allocations = 0, most = 0;
  int allocating = 0;
  for (int i = 0; i < kCounted; ++i) {
    const std::size_t before = trov_test::ThreadAllocationCount();
    Frames(1);
    const std::size_t frame = trov_test::ThreadAllocationCount() - before;
    allocations += frame;
    most = frame > most ? frame : most;
    allocating += frame > 0 ? 1 : 0;
  }
  const int n = std::snprintf(text, sizeof text, "%zu %d %d %zu", allocations, kCounted, allocating, most);
  if (write(reportFd, text, size_t(n)) != n) return 1;
  StopGame();
  return 0;
}

void BM_ScreenAllocations(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs a display (run under xvfb-run)");
    return;
  }
  const char* screen = kScreens[state.range(0)];
  double perFrame = -1.0;
  int allocatingFrames = -1;
  unsigned long most = 0;
  for (auto _ : state) {
    int report[2];
    if (pipe(report) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    char folder[] = "/tmp/trov_game_frame_bench_XXXXXX";
    if (!mkdtemp(folder)) {
      state.SkipWithError("no temporary folder");
      return;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(report[0]);
      setenv("XDG_DATA_HOME", folder, 1);
      setenv("TROV_GAME_FRAME_BENCH_SCREEN", screen, 1);
      setenv("TROV_GAME_FRAME_BENCH_REPORT", std::to_string(report[1]).c_str(), 1);
      if (FILE* quiet = std::freopen("/dev/null", "w", stdout)) (void)quiet;
      execl("/proc/self/exe", "game_frame_bench", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(report[1]);
    int status = 0;
    const std::string text = bench_support::CollectChildReport(report[0], child, folder, status);
    unsigned long allocations = 0;
    int frames = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str(), "%lu %d %d %lu", &allocations, &frames, &allocatingFrames, &most) != 4 ||
        frames <= 0) {
      const bool unreached = WIFEXITED(status) && WEXITSTATUS(status) == 2 && text.rfind("unreached ", 0) == 0;
      const std::string why = unreached ? "not reached: " + text.substr(10) : "the game did not run";
      state.SkipWithError(why.c_str());
      return;
    }
    perFrame = double(allocations) / frames;
  }
  state.counters["allocs_per_frame"] = perFrame;
  state.counters["frames_allocating"] = allocatingFrames;
  state.counters["most_in_a_frame"] = double(most);
  state.SetLabel(screen);
}
BENCHMARK(BM_ScreenAllocations)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("TROV_HEADLESS", "1", 1);
  if (const char* screen = std::getenv("TROV_GAME_FRAME_BENCH_SCREEN")) {
    const char* fd = std::getenv("TROV_GAME_FRAME_BENCH_REPORT");
    return CountScreen(screen, fd ? std::atoi(fd) : -1);
  }
  benchmark::Initialize(&argc, argv);
  // A first run's per-user folder, removed afterwards.
  char folder[] = "/tmp/trov_game_frame_bench_XXXXXX";
  const bool haveFolder = mkdtemp(folder) != nullptr;
  if (haveFolder) setenv("XDG_DATA_HOME", folder, 1);
  // Start-up throttling and each material's first draw are over by then.
  if (std::getenv("DISPLAY") && StartGame(Room().commandLine.c_str())) {
    Frames(120);
    gInFirstRoom = InFirstRoom();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  StopGame();
  if (haveFolder) std::filesystem::remove_all(folder);
  return 0;
}

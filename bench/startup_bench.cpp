// Start-up time from a process's exec to its first presented frame: the base
// program's game up to its first title frame, beside a bare SDL window with a
// GL context presenting one cleared frame, on the same machine and in the
// same run, in pairs so that both see the same load. Each sample is a fresh
// process (this program run again in a child role) with a fresh per-user
// folder, as on a first run. It needs a display:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/startup_bench
//
// Two window modes are compared like with like: the engine's first-run
// default (a fullscreen window on the desktop) against a bare window made
// fullscreen on the desktop, and the engine in a 1024 x 768 window against a
// bare 1024 x 768 window. Without a window manager (Xvfb) SDL waits 100 ms
// for one to answer a fullscreen change, in both programs alike.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ChildReport.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NStartup.h"
#include "engine/core/NStreamMgr.h"
#include "tools/demo/DemoGame.h"

extern char** environ;

namespace {

// The child reports the moment its first frame was presented on this
// descriptor, as nanoseconds of the monotonic clock.
constexpr int kReportFd = 3;

int64_t Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void ReportFirstFrame() {
  const std::string line = std::to_string(Now()) + "\n";
  if (write(kReportFd, line.data(), line.size()) < 0) std::perror("startup_bench: report");
  close(kReportFd);
}

// ---- Child roles ----

int RunBareWindow(bool fullscreen) {
  SDL_Init(SDL_INIT_VIDEO);
  SDL_Window* window = SDL_CreateWindow("startup_bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024, 768,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) return 1;
  if (fullscreen) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(window);
  ReportFirstFrame();
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

int RunEngine() {
  // The program's data, found first as the program finds it beside itself.
  NStreamMgr::GetInstance()->AddSourceFolder(TROV_BENCH_RUNTIME_DIR);
  InstallDemoServices();
  NBaseGame* game = NewDemoGame();
  NCore::Instance = game;
  game->preinit();
  if (!NStartup::Succeeded) return 1;
  game->init();
  game->postinit();
  // The loop's first iteration draws and presents the first title frame.
  if (game->isRunning()) game->runFrame();
  ReportFirstFrame();
  game->QuitGame();
  game->deinit();
  delete game;
  NCore::Instance = nullptr;
  return 0;
}

// ---- Parent ----

struct Sample {
  bool ok = false;
  double ms = 0;
};

// Runs this program in a child role with a fresh per-user folder holding the
// given Config.ini text (none when empty), and times exec to first frame.
Sample RunChild(const char* role, const char* mode, const std::string& config) {
  Sample sample;
  char folder[] = "/tmp/trov_startup_bench_XXXXXX";
  if (!mkdtemp(folder)) return sample;
  if (!config.empty()) {
    const std::filesystem::path dir = std::filesystem::path(folder) / "Hollowbrine" / "TROV Base Game" / "Config";
    std::filesystem::create_directories(dir);
    if (FILE* f = std::fopen((dir / "Config.ini").c_str(), "wb")) {
      std::fwrite(config.data(), 1, config.size(), f);
      std::fclose(f);
    }
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("TROV_HEADLESS=", 0) == 0) continue;
    env.push_back(entry);
  }
  env.push_back(std::string("XDG_DATA_HOME=") + folder);
  env.push_back("TROV_HEADLESS=1");
  if (!std::getenv("SDL_AUDIODRIVER")) env.push_back("SDL_AUDIODRIVER=dummy");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::vector<char*> argv = {self.data(), const_cast<char*>(role), const_cast<char*>(mode), nullptr};

  int report[2];
  if (pipe(report) != 0) return sample;
  const int64_t start = Now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(report[1], kReportFd);
    if (report[0] != kReportFd) close(report[0]);
    if (report[1] != kReportFd) close(report[1]);
    // The engine's milestones and the driver's chatter are not the bench's.
    if (FILE* quiet = std::freopen("/dev/null", "w", stdout)) (void)quiet;
    execve("/proc/self/exe", argv.data(), envp.data());
    _exit(127);
  }
  close(report[1]);
  int status = 0;
  const std::string text = bench_support::CollectChildReport(report[0], child, folder, status);
  if (text.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return sample;
  sample.ok = true;
  sample.ms = double(std::strtoll(text.c_str(), nullptr, 10) - start) / 1e6;
  return sample;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Each iteration starts the bare window, then the engine; the iteration's
// time is the engine's.
void Pairs(benchmark::State& state, const char* bareMode, const std::string& engineConfig) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs a display (run under xvfb-run)");
    return;
  }
  std::vector<double> bare, engine, ratio;
  for (auto _ : state) {
    const Sample b = RunChild("--bare-window", bareMode, "");
    const Sample e = RunChild("--engine", "", engineConfig);
    if (!b.ok || !e.ok) {
      state.SkipWithError(b.ok ? "the engine did not start" : "the bare window did not start");
      return;
    }
    state.SetIterationTime(e.ms / 1000.0);
    bare.push_back(b.ms);
    engine.push_back(e.ms);
    ratio.push_back(e.ms / b.ms);
  }
  state.counters["bare_ms"] = Median(bare);
  state.counters["engine_ms"] = Median(engine);
  state.counters["engine_min_ms"] = *std::min_element(engine.begin(), engine.end());
  state.counters["engine_max_ms"] = *std::max_element(engine.begin(), engine.end());
  state.counters["ratio"] = Median(ratio);
  state.counters["ratio_max"] = *std::max_element(ratio.begin(), ratio.end());
}

// The first run's defaults: fullscreen on the desktop.
void BM_StartupFullscreenDesktop(benchmark::State& state) { Pairs(state, "fullscreen", ""); }
BENCHMARK(BM_StartupFullscreenDesktop)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_StartupWindowed(benchmark::State& state) {
  Pairs(state, "windowed", "[Video]\r\nFullscreen: false\r\nWidthWindowed: 1024\r\nHeightWindowed: 768\r\n");
}
BENCHMARK(BM_StartupWindowed)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--bare-window") == 0)
    return RunBareWindow(std::strcmp(argv[2], "fullscreen") == 0);
  if (argc >= 2 && std::strcmp(argv[1], "--engine") == 0) return RunEngine();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

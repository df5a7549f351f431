// The game's whole picture chain per frame on the machine's own GL at
// 1024 x 768 (software GL under Xvfb here), with the game's and the engine's
// render paths from the data build and the chain the game object makes:
// 300 frames of the CRT branch, 300 of the flat branch, and 300 of one plain
// full-screen textured pass for scale, each frame finished with glFinish.
// Then the two settings callbacks that rebuild GPU state: the NTSC colour
// cube with its upload, and the bloom buffer scale.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/crt_chain_bench
//
// The room is the CRT reference card with 24 sprite-sized textured quads
// over it; the HUD is the tuner's two pictures and the HUD clear.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/CRTChainStage.h"
#include "bench/GLPassTimer.h"
#include "bench/ProcessClock.h"

namespace {

using bench::LoadAverage;
using bench::ProcessCPUMilliseconds;
using crt_bench::Chain;
using crt_bench::H;
using crt_bench::kFrames;
using crt_bench::kScreenH;
using crt_bench::kScreenW;

// 0: the CRT branch, 1: the flat branch.
void BM_ChainFrame(benchmark::State& state) {
  Chain chain;
  std::string why;
  if (!chain.Start(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  const bool crt = state.range(0) == 0;
  chain.settings->Set("CRT", "Sim", crt);
  chain.game.OnRenderPipelineChanged();
  for (int i = 0; i < 4; ++i) chain.Frame();
  for (auto _ : state) chain.Frame();
  state.SetLabel(crt ? "CRT branch, 1024 x 768" : "flat branch, 1024 x 768");
}
BENCHMARK(BM_ChainFrame)->Arg(0)->Arg(1)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// One full-screen pass drawing a texture, the floor any post-process step
// stands on.
void BM_PlainTexturedPass(benchmark::State& state) {
  Chain chain;
  std::string why;
  if (!chain.Start(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  NRenderer* r = NRenderer::Instance;
  NRenderPass_Subpasses* root = r->rootPass;
  NUtilVector<NRenderPassInterface*> kept = root->children;
  root->children.clear();
  auto* draw = r->CreateRenderPass<NRenderPass_DrawGroups>(H("Plain Draw"));
  r->CreateRenderGroup(H("Plain Group"));
  r->AddGroupToRenderPass(H("Plain Group"), H("Plain Draw"));
  root->children.push(draw);
  CRTRefQuad quad;
  r->AddRenderableToRenderGroup(&quad, H("Plain Group"));
  r->setViewportRect(0, 0, kScreenW, kScreenH);
  for (int i = 0; i < 4; ++i) {
    r->RenderAll();
    glFinish();
  }
  for (auto _ : state) {
    r->RenderAll();
    glFinish();
  }
  r->RemoveRenderableFromAll(&quad);
  root->children = kept;
  state.SetLabel("one textured quad, 1024 x 768");
}
BENCHMARK(BM_PlainTexturedPass)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain pass's tree in place of the chain's; the chain's back on Restore.
class PlainPass {
 public:
  PlainPass() {
    NRenderer* r = NRenderer::Instance;
    root = r->rootPass;
    kept = root->children;
    root->children.clear();
    if (!draw) {
      draw = r->CreateRenderPass<NRenderPass_DrawGroups>(H("Plain Draw"));
      r->CreateRenderGroup(H("Plain Group"));
      r->AddGroupToRenderPass(H("Plain Group"), H("Plain Draw"));
    }
    root->children.push(draw);
    r->AddRenderableToRenderGroup(&quad, H("Plain Group"));
    r->setViewportRect(0, 0, kScreenW, kScreenH);
  }
  ~PlainPass() {
    NRenderer::Instance->RemoveRenderableFromAll(&quad);
    root->children = kept;
  }
  static void Frame() {
    NRenderer::Instance->RenderAll();
    glFinish();
  }

 private:
  NRenderPass_Subpasses* root = nullptr;
  NUtilVector<NRenderPassInterface*> kept;
  static inline NRenderPass_DrawGroups* draw = nullptr;
  CRTRefQuad quad;
};

// A frame's milliseconds of wall time, and of processor time over all the
// process's threads (the software driver's drawing threads among them),
// which a busy machine stretches far less than the wall time.
struct FrameCost {
  double wall = 0.0, cpu = 0.0;
};

// Averaged over frames; with a timer attached, each pass is timed too.
template <typename F>
FrameCost TimeFrames(F frame, int frames, bench::GLPassTimer* timer) {
  NRenderer* r = NRenderer::Instance;
  for (int i = 0; i < 4; ++i) frame();
  if (timer) {
    timer->Reset();
    timer->Attach(r);
  }
  const double cpuStart = ProcessCPUMilliseconds();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    if (timer) timer->BeginFrame();
    frame();
    if (timer) timer->EndFrame();
  }
  const auto end = std::chrono::steady_clock::now();
  const double cpuEnd = ProcessCPUMilliseconds();
  if (timer) timer->Detach();
  return {std::chrono::duration<double, std::milli>(end - start).count() / frames, (cpuEnd - cpuStart) / frames};
}

// The median of each of the two times over the samples.
FrameCost Median(std::vector<FrameCost> samples) {
  if (samples.empty()) return {};
  const size_t middle = samples.size() / 2;
  FrameCost median;
  std::nth_element(samples.begin(), samples.begin() + long(middle), samples.end(),
                   [](const FrameCost& a, const FrameCost& b) { return a.wall < b.wall; });
  median.wall = samples[middle].wall;
  std::nth_element(samples.begin(), samples.begin() + long(middle), samples.end(),
                   [](const FrameCost& a, const FrameCost& b) { return a.cpu < b.cpu; });
  median.cpu = samples[middle].cpu;
  return median;
}

void ShowBranch(Chain& chain, bool crt) {
  chain.settings->Set("CRT", "Sim", crt);
  chain.game.OnRenderPipelineChanged();
}

// The frames without the timers in rounds, the plain pass and both branches
// in turn, each round's mean kept and the rounds' median taken: a machine
// that slows down or speeds up over the run slows the three alike, and a
// round caught by another process's burst counts once.
struct UntimedFrames {
  FrameCost plain, crt, flat;
};
UntimedFrames TimeUntimedFrames(Chain& chain) {
  constexpr int kRounds = 7, kPerRound = 30;
  std::vector<FrameCost> plain, crt, flat;
  auto frame = [&chain] { chain.Frame(); };
  for (int round = 0; round < kRounds; ++round) {
    {
      PlainPass pass;
      plain.push_back(TimeFrames(&PlainPass::Frame, kPerRound, nullptr));
    }
    ShowBranch(chain, true);
    crt.push_back(TimeFrames(frame, kPerRound, nullptr));
    ShowBranch(chain, false);
    flat.push_back(TimeFrames(frame, kPerRound, nullptr));
  }
  ShowBranch(chain, true);
  return {Median(plain), Median(crt), Median(flat)};
}

// Per pass: its share of the frame's wall time ("ms") and its multiple of
// the plain pass's share timed the same way, then the drawing threads' time on its tiles by the
// timer query ("drawing") and the fastest frame's, and the rest of its share
// ("driver": the calling thread's vertex and binning work, the hand-over to
// the drawing threads and the wait for them), and the processor time of all
// threads over its share ("processor").
void PrintTable(const char* branch, const bench::GLPassTimer& timer, FrameCost frame, FrameCost timed,
                const bench::GLPassTimer& plainTimer, FrameCost plain) {
  const double plainShare = plainTimer.TotalWallMilliseconds(), plainDrawMs = plainTimer.TotalMilliseconds();
  std::printf("\n%s (load average %.2f)\n", branch, LoadAverage());
  std::printf("  %-28s %-28s %11s %9s %8s %9s %9s %9s %9s\n", "pass", "target", "size", "ms", "x plain", "drawing",
              "fastest", "driver", "processor");
  for (const bench::GLPassTimer::Row& row : timer.rows) {
    const double ms = timer.WallMillisecondsPerFrame(row), drawing = timer.MillisecondsPerFrame(row);
    char size[32];
    std::snprintf(size, sizeof size, "%d x %d", row.width, row.height);
    std::printf("  %-28s %-28s %11s %9.3f %8.2f %9.3f %9.3f %9.3f %9.3f\n", row.pass.c_str(), row.target.c_str(), size,
                ms, plainShare > 0 ? ms / plainShare : 0.0, drawing, row.fastest / 1e6, ms - drawing,
                timer.CPUMillisecondsPerFrame(row));
  }
  const double sum = timer.TotalWallMilliseconds(), drawing = timer.TotalMilliseconds();
  std::printf("  %-28s %-28s %11s %9.3f\n", "(after the last pass)", "", "", timed.wall - sum);
  std::printf("  sum of the passes %.3f ms (drawing %.3f, driver %.3f) = %.3f of the frame with the timers "
              "(%.3f ms), %.3f of the frame without them\n",
              sum, drawing, sum - drawing, timed.wall > 0 ? sum / timed.wall : 0.0, timed.wall,
              frame.wall > 0 ? sum / frame.wall : 0.0);
  std::printf("  frame without the timers: %.3f ms, processor time %.3f ms\n", frame.wall, frame.cpu);
  std::printf("  drawing = %.2f x the plain pass's drawing; frame = %.2f x the plain pass's frame (processor time "
              "%.2f x)\n",
              plainDrawMs > 0 ? drawing / plainDrawMs : 0.0, plain.wall > 0 ? frame.wall / plain.wall : 0.0,
              plain.cpu > 0 ? frame.cpu / plain.cpu : 0.0);
}

// The back buffer as a binary PPM, top row first.
void SaveBackBuffer(const std::string& path) {
  std::vector<unsigned char> pixels(size_t(kScreenW) * kScreenH * 3);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kScreenW, kScreenH, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6 %d %d 255\n", kScreenW, kScreenH);
  for (int y = kScreenH - 1; y >= 0; --y) std::fwrite(&pixels[size_t(y) * kScreenW * 3], 1, size_t(kScreenW) * 3, f);
  std::fclose(f);
}

// Every clear and draw pass of both branches timed on its own with GL timer
// queries, beside the plain pass timed the same way in the same run: the
// table, and the branches as multiples of the plain pass, by the timers, by
// the frames' wall time and by their processor time. With
// TROV_CRT_CHAIN_SHOTS naming a folder, each branch's last picture is saved
// there (crt.ppm, flat.ppm).
void BM_PassTable(benchmark::State& state) {
  Chain chain;
  std::string why;
  if (!chain.Start(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  if (!bench::GLPassTimer::Available()) {
    state.SkipWithError("no GL timer queries");
    return;
  }
  const char* shots = std::getenv("TROV_CRT_CHAIN_SHOTS");
  constexpr int kTimed = 100;
  double plainMs = 0.0, crtDrawing = 0.0, flatDrawing = 0.0, crtSum = 0.0, flatSum = 0.0;
  FrameCost plain, crt, flat;
  for (auto _ : state) {
    bench::GLPassTimer plainTimer, crtTimer, flatTimer;
    const UntimedFrames untimed = TimeUntimedFrames(chain);
    plain = untimed.plain;
    crt = untimed.crt;
    flat = untimed.flat;
    {
      PlainPass pass;
      TimeFrames(&PlainPass::Frame, kTimed, &plainTimer);
    }
    plainMs = plainTimer.TotalMilliseconds();
    auto frame = [&chain] { chain.Frame(); };
    ShowBranch(chain, true);
    const FrameCost crtTimed = TimeFrames(frame, kTimed, &crtTimer);
    if (shots) SaveBackBuffer(std::string(shots) + "/crt.ppm");
    ShowBranch(chain, false);
    const FrameCost flatTimed = TimeFrames(frame, kTimed, &flatTimer);
    if (shots) SaveBackBuffer(std::string(shots) + "/flat.ppm");
    ShowBranch(chain, true);
    crtDrawing = crtTimer.TotalMilliseconds();
    flatDrawing = flatTimer.TotalMilliseconds();
    crtSum = crtTimer.TotalWallMilliseconds();
    flatSum = flatTimer.TotalWallMilliseconds();

    std::printf("\nplain textured pass, 1024 x 768: %.3f ms a pass timed as below (drawing %.3f ms); a frame %.3f ms, "
                "processor time %.3f ms (load average %.2f)\n",
                plainTimer.TotalWallMilliseconds(), plainMs, plain.wall, plain.cpu, LoadAverage());
    PrintTable("CRT branch, 1024 x 768", crtTimer, crt, crtTimed, plainTimer, plain);
    PrintTable("flat branch, 1024 x 768", flatTimer, flat, flatTimed, plainTimer, plain);
  }
  state.counters["plain_ms"] = plain.wall;
  state.counters["crt_ms"] = crt.wall;
  state.counters["flat_ms"] = flat.wall;
  state.counters["crt_x_plain"] = plain.wall > 0 ? crt.wall / plain.wall : 0.0;
  state.counters["flat_x_plain"] = plain.wall > 0 ? flat.wall / plain.wall : 0.0;
  state.counters["crt_cpu_x_plain"] = plain.cpu > 0 ? crt.cpu / plain.cpu : 0.0;
  state.counters["flat_cpu_x_plain"] = plain.cpu > 0 ? flat.cpu / plain.cpu : 0.0;
  state.counters["crt_drawing_x_plain"] = plainMs > 0 ? crtDrawing / plainMs : 0.0;
  state.counters["flat_drawing_x_plain"] = plainMs > 0 ? flatDrawing / plainMs : 0.0;
  // The passes' shares of the frame over the frame measured without the timers.
  state.counters["crt_passes_of_frame"] = crt.wall > 0 ? crtSum / crt.wall : 0.0;
  state.counters["flat_passes_of_frame"] = flat.wall > 0 ? flatSum / flat.wall : 0.0;
  state.counters["load_avg"] = LoadAverage();
}
BENCHMARK(BM_PassTable)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RebuildNTSCLUT(benchmark::State& state) {
  Chain chain;
  std::string why;
  if (!chain.Start(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) {
    VorlikGame::ConfigCallback_RebuildNTSCLUT();
    glFinish();
  }
}
BENCHMARK(BM_RebuildNTSCLUT)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BloomBufferScale(benchmark::State& state) {
  Chain chain;
  std::string why;
  if (!chain.Start(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  bool large = false;
  for (auto _ : state) {
    chain.settings->Set("CRT", "BloomBufferScale", large ? 0.25f : 0.0625f);
    large = !large;
    VorlikGame::ConfigCallback_BloomBufferScale();
    glFinish();
  }
}
BENCHMARK(BM_BloomBufferScale)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace



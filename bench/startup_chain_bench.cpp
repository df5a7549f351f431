// The start-up chain's per-frame costs on a real GL context (llvmpipe under
// Xvfb): the notice's fit in one frame (five layouts of its ~750-byte text in
// its own font, goal under 0.5 ms) and an intro scene change (the 256 x 240
// picture's texture dropped and made anew, goal under 5 ms), also with the
// BMP read first.
#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchRenderer.h"
#include "engine/core/NStreamMgr.h"
#include "engine/present2d/NFont.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "game/sequences/PublicTestIntroSplash.h"

namespace {

constexpr int kScreenW = 1280, kScreenH = 1024;

class Context {
 public:
  bool Start(std::string& why) {
    if (!bench::StartRenderer("startup_chain_bench", 256, 240, window, context, why)) return false;
    NStreamMgr::GetInstance()->AddSourceFolder(TROV_BENCH_RUNTIME_DIR);
    return true;
  }
  ~Context() {
    if (NRenderer::Instance) NRenderer::Instance->DestroyAllAssets();
    NShaderMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NRenderer::DestroyInstance();
    NStreamMgr::DestroyInstance();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

 private:
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
};

void BM_NoticeFitFrame(benchmark::State& state) {
  Context context;
  std::string why;
  if (!context.Start(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  {
    NoticeFont font;
    if (!font.LoadMapping(NoticeFont::kMapping)) {
      state.SkipWithError("no notice font: build the data first");
      return;
    }
    const float w = float(kScreenW) - 64.0f, h = float(kScreenH) - 64.0f;
    int steps = 0;
    for (auto _ : state) {
      NoticeFit fit;
      // A full frame of the search: stop it from settling early.
      for (int i = 0; i < NoticeFit::kStepsPerFrame; ++i) {
        benchmark::DoNotOptimize(PublicTestIntroSplash::Fits(font, fit.scale, w, h));
        fit.Step(i % 2 == 0);
        ++steps;
      }
    }
    state.counters["layouts"] = benchmark::Counter(double(steps));
  }
}
BENCHMARK(BM_NoticeFitFrame)->Unit(benchmark::kMicrosecond);

void SceneChange(benchmark::State& state, bool readBMP) {
  Context context;
  std::string why;
  if (!context.Start(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  NImage picture;
  if (!picture.loadBMP("intro_1.bmp")) {
    state.SkipWithError("no intro picture: build the data first");
    return;
  }
  const NHashedString name("Texture_Intro");
  NRenderer* r = NRenderer::GetInstance();
  for (auto _ : state) {
    if (readBMP) picture.loadBMP("intro_1.bmp");
    r->unloadTexture(name);
    benchmark::DoNotOptimize(r->makeTexture(picture, name, nullptr));
    glFinish();
  }
  r->unloadTexture(name);
}
void BM_IntroSceneChange(benchmark::State& state) { SceneChange(state, false); }
void BM_IntroSceneChangeWithBMPRead(benchmark::State& state) { SceneChange(state, true); }
BENCHMARK(BM_IntroSceneChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntroSceneChangeWithBMPRead)->Unit(benchmark::kMillisecond);

}  // namespace

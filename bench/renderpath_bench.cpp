// Loading every effect of the engine's runtime data folder on the machine's
// own GL (software GL under Xvfb here): read, compile and link each pass,
// then free it. Run it from a build with its data built:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/renderpath_bench
#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchRenderer.h"
#include "engine/core/NStreamMgr.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NShaderMgr.h"

namespace {

// Every "<base>_GLSL.xml" under the folder, as the ".fxo" name a material loads.
std::vector<std::string> EffectNames(const std::filesystem::path& root) {
  std::vector<std::string> names;
  const std::string suffix = "_GLSL.xml";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string rel = std::filesystem::relative(entry.path(), root).generic_string();
    if (rel.size() > suffix.size() && rel.compare(rel.size() - suffix.size(), suffix.size(), suffix) == 0)
      names.push_back(rel.substr(0, rel.size() - suffix.size()) + ".fxo");
  }
  return names;
}

void BM_LoadAllEngineEffects(benchmark::State& state) {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::string why;
  if (!bench::StartRenderer("renderpath_bench", 64, 64, window, context, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  NStreamMgr::GetInstance()->AddSourceFolder(TROV_BENCH_RUNTIME_DIR);

  const std::vector<std::string> names = EffectNames(TROV_BENCH_RUNTIME_DIR);
  if (names.empty()) state.SkipWithError("no effects in the runtime folder: build the data first");
  for (auto _ : state) {
    for (const std::string& name : names) {
      NShader shader(name.c_str(), NHashedString(name.c_str()));
      benchmark::DoNotOptimize(shader.shaderHandle);
    }
    glFinish();
  }
  state.counters["effects"] = double(names.size());

  NShaderMgr::DestroyInstance();
  NRenderer::DestroyInstance();
  NStreamMgr::DestroyInstance();
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
}
BENCHMARK(BM_LoadAllEngineEffects)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

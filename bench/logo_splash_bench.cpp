// The engine's logo splashes, per frame on the CPU: one update (ramps,
// camera, stinger check, screen fade) and every shader parameter their
// materials and effects ask for, each asked through its material as the
// renderer does. The goal is at most 50 us a frame for each splash. The
// renderer runs on the recording GL seam, so no driver time is counted.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/core/NStreamMgr.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/ui/HBRIntroSplash_LaserGrid.h"
#include "engine/ui/NHBRIntroSplash.h"
#include "engine/ui/NHBRIntroSplashShiny.h"
#include "tests/support/GLRecorder.h"

namespace {

// Takes whatever it is sent, like a uniform would.
class Sink : public NShaderParamMapping {
 public:
  explicit Sink(const char* name) : NShaderParamMapping(name, nullptr, ShaderParam_None, 1) {}
  void SetFloatValue(float v) override { benchmark::DoNotOptimize(v); }
  void SetVectorValue(const NVec4& v) override { benchmark::DoNotOptimize(v); }
  void SetMatrixValue(const NMat4& v) override { benchmark::DoNotOptimize(v); }
  void SetStringValue(NHashedString v) override { benchmark::DoNotOptimize(v); }
};

class BenchGame : public NBaseGame {
 public:
  BenchGame() {
    screenWidth = 1280;
    screenHeight = 720;
    screenAspect = 16.0f / 9.0f;
  }
};

// The renderer on the recording seam, the data folder and a game object.
struct World {
  World() {
    NCore::Instance = &game;
    gl.keepCalls = false;
    NRenderer::GetInstance()->SetGLApi(&gl);
    NStreamMgr::GetInstance()->AddSourceFolder(TROV_BENCH_RUNTIME_DIR);
  }
  trov_test::GLRecorder gl;
  BenchGame game;
};

World& TheWorld() {
  static World world;
  return world;
}

// The parameters of one material, asked each frame.
struct Asked {
  NMaterialInterface* material;
  std::vector<Sink*> params;
};

std::vector<Asked> Parameters(const std::vector<std::pair<NMesh*, std::vector<const char*>>>& layers) {
  std::vector<Asked> out;
  for (const auto& layer : layers) {
    Asked a{layer.first->material, {}};
    for (const char* name : layer.second) a.params.push_back(new Sink(name));
    out.push_back(a);
  }
  return out;
}

void Release(std::vector<Asked>& asked) {
  for (Asked& a : asked)
    for (Sink* s : a.params) delete s;
}

// One frame: the update, then every parameter; the clock is held inside the
// splash's run so it never ends.
template <typename Splash>
void RunFrames(benchmark::State& state, Splash& splash, std::vector<Asked>& asked) {
  const float dt = 1.0f / 60.0f;
  for (auto _ : state) {
    if (splash.Elapsed + dt >= splash.Duration) splash.Elapsed = 0.0f;
    benchmark::DoNotOptimize(splash.Update(0.0f, dt));
    for (Asked& a : asked)
      for (Sink* s : a.params) benchmark::DoNotOptimize(a.material->SetParam(s, gNullStr, a.material));
  }
}

void BM_MeshLogoSplashFrame(benchmark::State& state) {
  TheWorld();
  NHBRIntroSplashShiny splash;
  splash.Duration = NHBRIntroSplashShiny::kDuration;
  splash.Init();
  std::vector<Asked> asked = Parameters(
      {{splash.logoQuad, {"wvpMat", "ModColor", "HBRTexture"}},
       {splash.logoMesh,
        {"wvpMat", "worldMat", "camPos", "MeshModColor", "MaskOffset", "HBRMeshTexture", "HBRMeshMaskTexture"}}});
  RunFrames(state, splash, asked);
  Release(asked);
  splash.Deinit(false);
}
BENCHMARK(BM_MeshLogoSplashFrame);

void BM_FlatLogoSplashFrame(benchmark::State& state) {
  TheWorld();
  NHBRIntroSplash splash;
  splash.Duration = NHBRIntroSplash::kDuration;
  splash.Init();
  std::vector<Asked> asked = Parameters({{splash.logoQuad, {"wvpMat", "ModColor", "HBRTexture"}}});
  RunFrames(state, splash, asked);
  Release(asked);
  splash.Deinit(false);
}
BENCHMARK(BM_FlatLogoSplashFrame);

void BM_LaserGridLogoSplashFrame(benchmark::State& state) {
  TheWorld();
  HBRIntroSplash_LaserGrid splash;
  splash.Duration = HBRIntroSplash_LaserGrid::kDuration;
  splash.Init();
  std::vector<Asked> asked = Parameters(
      {{splash.layers[0], {"wvpMat", "uvMat1", "uvMat2", "DiffuseMap1", "DiffuseMap2"}},
       {splash.layers[1], {"wvpMat", "UVOffset", "MeshModColor", "DiffuseMap"}},
       {splash.layers[2], {"wvpMat", "MeshModColor", "DiffuseMap"}},
       {splash.layers[3], {"wvpMat", "DeferMat_Glow", "ExtraOpacity", "DiffuseMap"}},
       {splash.layers[4],
        {"wvpMat", "DeferMat_Logo", "uvMat", "Weight1", "Weight2", "Weight3", "MeshModColor", "Texture_Fill",
         "Texture_Outline", "Texture_CRT1", "Texture_CRT2", "Texture_CRT3"}},
       {splash.layers[5], {"wvpMat", "ModColor", "HBRTexture"}}});
  RunFrames(state, splash, asked);
  Release(asked);
  splash.Deinit(false);
}
BENCHMARK(BM_LaserGridLogoSplashFrame);

}  // namespace

// The picture chain's processor work: baking the NTSC palette and its colour
// cube (the master palette read from the data folder each time, as a change
// of the NTSC settings does it), and one frame's shader parameter requests
// to the chain's materials, answered from the settings store.
//
//   build/release/bench/crt_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTexMgr.h"
#include "game/crt/CRTSceneMaterials.h"
#include "game/crt/CompositeMaterial.h"
#include "game/crt/NTSCMaterial.h"
#include "game/crt/NoCRTMaterial.h"
#include "game/crt/PaletteGen.h"
#include "tests/game/crt/CRTTestSupport.h"
#include "tests/support/GLRecorder.h"

namespace {

void BM_MakePaletteAndCube(benchmark::State& state) {
  NStreamMgr::GetInstance()->AddSourceFolder(TROV_BENCH_RUNTIME_DIR);
  NColor8 palette[256];
  NImage cube;
  bool made = true;
  for (auto _ : state) {
    PaletteGen::MakePalette(palette, 5.1831856f, 1.75f, 1.0f);
    made = PaletteGen::MakePaletteLUT(cube, palette) && made;
    benchmark::DoNotOptimize(cube.pixels.get());
  }
  if (!made) state.SkipWithError("no master palette in the runtime folder: build the data first");
  NStreamMgr::DestroyInstance();
}
BENCHMARK(BM_MakePaletteAndCube)->Unit(benchmark::kMillisecond);

// The settings store as the running game holds it: the engine's sections
// first, then the game's picture settings and the rest of its CRT section.
void RegisterSettings() {
  NConfigFile* c = NConfigFile::GetInstance();
  for (const char* section : {"", "Video", "Audio", "Input", "Accessibility"})
    for (int i = 0; i < 10; ++i) {
      const std::string key = std::string("EngineSetting") + std::to_string(i);
      c->RegisterConfigVariable(*section ? NHashedString(section) : gNullStr, NHashedString(key.c_str()), 0.0f,
                                nullptr);
    }
  for (const char* key : {"Bloom", "BloomPower", "BloomDown", "BloomUp", "BloomBufferScale", "CameraEffects",
                          "ChrAbbColor", "ChrAbbSpread", "GrainIntensity", "ShakyCam", "ShakyCamRoll", "ShakyCamFOV",
                          "ShakyCamPower", "ShakyCamSpeed", "FilmicFOV"})
    c->RegisterConfigVariable(NHashedString("CRT"), NHashedString(key), 1.0f, nullptr);
}

void BM_OneFramesParameterRequests(benchmark::State& state) {
  trov_test::GLRecorder gl;
  NRenderer* r = NRenderer::GetInstance();
  r->SetGLApi(&gl);
  NTexMgr::GetInstance();
  {
    crt_test::PictureSettings settings;
    RegisterSettings();
    NTSCMaterial ntsc;
    CompositeMaterial composite;
    ScreenMaterial screen;
    MonitorMaterial monitor;
    NoCRTMaterial flat;
    struct Request {
      NMaterial* material;
      std::unique_ptr<NShaderParamMapping> mapping;
    };
    std::vector<Request> all;
    auto add = [&](NMaterial* m, std::initializer_list<const char*> names) {
      for (const char* name : names)
        all.push_back({m, std::make_unique<NShaderParamMapping>(name, nullptr, ShaderParam_None, 1)});
    };
    const std::initializer_list<const char*> crtNames = {
        "ScreenSize", "RcpScreenSize", "PixelSharpness", "compFrameMap", "scanlinesMap", "CRTMask_Scale",
        "CRTMask_Offset", "Tuning_Overscan", "Tuning_Dimming", "Tuning_Satur", "Tuning_ReflScalar",
        "Tuning_ReflBlur", "Tuning_ReflBlurInnerAmt", "Tuning_ReflBlurInnerDir", "Tuning_Barrel",
        "Tuning_Scanline_Brightness", "Tuning_Scanline_Opacity", "Tuning_Diff_Brightness", "Tuning_Spec_Brightness",
        "Tuning_Spec_Power", "Tuning_Fres_Brightness", "Tuning_LightPos", "UVScalar", "UVOffset", "nearPlaneDepth",
        "invNearFarPlaneDepth", "camPos"};
    add(&ntsc, {"cleanFrameTexture", "lutTexture", "Tuning_Strength", "GradingRes"});
    add(&composite, {"curFrameMap", "prevFrameMap", "NTSCHackTex", "nearPlaneDepth", "invNearFarPlaneDepth",
                     "Tuning_Sharp", "Tuning_Persistence", "Tuning_Bleed", "Tuning_NTSC", "NTSCLerp"});
    add(&screen, crtNames);
    add(&monitor, crtNames);
    add(&monitor, {"MonitorColor"});
    add(&flat, {"compFrameMap", "overscan", "UVScalar", "UVOffset", "nearPlaneDepth", "invNearFarPlaneDepth",
                "ScreenSize", "RcpScreenSize", "PixelSharpness"});
    // A frame asks about 150 times: the chain's parameters, the screen group's
    // drawn twice over by its two meshes' passes.
    constexpr size_t kPerFrame = 150;
    size_t answered = 0;
    for (auto _ : state) {
      for (size_t i = 0; i < kPerFrame; ++i) {
        Request& q = all[i % all.size()];
        answered += q.material->SetParam(q.mapping.get(), gNullStr, nullptr);
      }
    }
    benchmark::DoNotOptimize(answered);
    if (answered != kPerFrame * state.iterations()) state.SkipWithError("a request went unanswered");
    state.counters["requests/frame"] = double(kPerFrame);
    state.counters["time/request"] = benchmark::Counter(double(kPerFrame) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
  NTexMgr::DestroyInstance();
  NShaderMgr::DestroyInstance();
  NRenderer::DestroyInstance();
  NStreamMgr::DestroyInstance();
}
BENCHMARK(BM_OneFramesParameterRequests)->Unit(benchmark::kMicrosecond);

}  // namespace

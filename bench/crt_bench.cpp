// The picture chain's processor work: baking the NTSC palette and its colour
// cube (the master palette read from the data folder each time, as a change
// of the NTSC settings does it), one frame's shader parameter requests to the
// chain's materials, answered from the settings store, and one frame's
// filmic scalar and camera wander with a menu open. Then the four passes that
// work at the screen resolution (camera effects, bloom downsample and
// upsample, the pre-HUD pass) drawn at 1024 x 768 on the machine's own GL,
// one benchmark per pass. Last, one frame of the HUD queued on a font: 16
// hearts, the counters, the secondary weapon and the enemy bar with its
// title, about 30 strings with their image markup:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/crt_bench
#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRenderer.h"
#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NXMLTools.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NTickable.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/present2d/NFont.h"
#include "engine/entity/NWander.h"
#include "engine/present2d/NCamera.h"
#include "engine/renderer/NDefaultRenderPathHandlers.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NPrimGen.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderPathApplicator.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NMenuMgr.h"
#include "game/crt/BloomMaterials.h"
#include "game/crt/CRTSceneMaterials.h"
#include "game/crt/CameraEffectsMaterial.h"
#include "game/actors/CombatComponent.h"
#include "game/crt/CompositeMaterial.h"
#include "game/crt/HUDComponent.h"
#include "game/crt/NTSCMaterial.h"
#include "game/crt/NoCRTMaterial.h"
#include "game/crt/PaletteGen.h"
#include "game/crt/VorlikPreHUDPassMaterial.h"
#include "game/player/TitleComponent.h"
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

// One frame's filmic work with a menu open, so every step runs: the scalar
// that the materials ask for, and the engine camera's wander.
void BM_FilmicScalarAndWander(benchmark::State& state) {
  trov_test::GLRecorder gl;
  NRenderer::GetInstance()->SetGLApi(&gl);
  {
    crt_test::PictureSettings settings;
    RegisterSettings();
    crt_test::QuietGame game;
    NCore* previous = NCore::Instance;
    NCore::Instance = &game;
    NCamera camera(0.2617994f, 1.3333334f, 1.0f, 5000.0f);
    game.camera = &camera;
    NMenuMgr::GetInstance()->Stack.push(new NGameMenu);
    game.CreateCameraAssets();
    float sum = 0;
    for (auto _ : state) {
      sum += game.GetModifiedFilmicScalar();
      game.UpdateWandering(false);
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(camera.forward);
    game.DeleteCameraAssets();
    NMenuMgr::DestroyInstance();
    NCore::Instance = previous;
  }
  NTickableManager::DestroyInstance();
  NShaderMgr::DestroyInstance();
  NRenderer::DestroyInstance();
}
BENCHMARK(BM_FilmicScalarAndWander)->Unit(benchmark::kMicrosecond);

// ---- The screen-resolution passes on GL ----

constexpr int kScreenW = 1024, kScreenH = 768;

// A hidden 1024 x 768 window with the renderer on it, the runtime folder as
// a source, the game reporting that screen, and the four passes, each the
// only visible one while it is measured.
class ScreenPasses {
 public:
  bool Start(std::string& why) {
    if (!bench::StartRenderer("crt_bench", kScreenW, kScreenH, window, context, why)) return false;
    NRenderer* r = NRenderer::GetInstance();
    NStreamMgr::GetInstance()->AddSourceFolder(TROV_BENCH_RUNTIME_DIR);
    settings = std::make_unique<crt_test::PictureSettings>();
    settings->Set("CRT", "ForceCameraEffects", true);
    previous = NCore::Instance;
    NCore::Instance = &game;
    game.OnSetScreenRes();
    game.screenWidth = kScreenW;
    game.screenHeight = kScreenH;

    NRenderPathApplicator::Handlers.clear();
    NRenderPathApplicator::AddHandler(&NDefaultRenderPathHandlers::DefaultHandler);
    const std::string xml = R"(
<rendertarget Name="__TROV_PreHUD_Pass_Texture" Format="ARGB8"/>
<rendertarget Name="Camera Effects Buffer" Format="ARGB8"/>
<rendertarget Name="Downsampled Buffer" Format="ARGB8"/>
<rendertarget Name="Upsampled Buffer" Format="ARGB8"/>
<pass Name="Scene">
  <settarget Name="Scene Target" Target="__TROV_PreHUD_Pass_Texture">
    <clear Name="Scene Clear" Color="#406080FF"/>
  </settarget>
</pass>
<pass Name="Camera Effects Pass">
  <settarget Name="Camera Effects Target" Target="Camera Effects Buffer">
    <draw Name="Camera Effects Draw"><group Name="Camera Effects Group"/></draw>
  </settarget>
</pass>
<pass Name="Downsample Pass">
  <settarget Name="Downsample Target" Target="Downsampled Buffer">
    <setviewport Name="Downsample View" X="0%" Y="93.75%" W="6.25%" H="6.25%">
      <draw Name="Downsample Draw"><group Name="Downsample Group"/></draw>
    </setviewport>
  </settarget>
</pass>
<pass Name="Upsample Pass">
  <settarget Name="Upsample Target" Target="Upsampled Buffer">
    <draw Name="Upsample Draw"><group Name="Upsample Group"/></draw>
  </settarget>
</pass>
<pass Name="PreHUD Pass">
  <draw Name="PreHUD Draw"><group Name="PreHUD Group"/></draw>
</pass>)";
    NXMLFile file;
    if (!NXMLFile::ParseTreesFromText(file.trees, xml.data(), int(xml.size()), nullptr)) return Fail(why, "bad path");
    NDefFile def;
    NDefFile::BuildFromXMLFile_TreeArray(def.Root, file.trees);
    NRenderPathApplicator().ApplyRenderPathTree(def.Root);

    cameraEffects = std::make_unique<CameraEffectsMaterial>();
    down = std::make_unique<DownsampleMaterial>();
    up = std::make_unique<UpsampleMaterial>();
    Quad(cameraEffects.get(), "Camera Effects Group");
    Quad(down.get(), "Downsample Group");
    Quad(up.get(), "Upsample Group");
    preHUDQuad = Quad(nullptr, "PreHUD Group");
    // Every pass once, so each measured pass reads pictures that exist.
    ShowOnly("");
    r->RenderAll();
    glFinish();
    return true;
  }

  ~ScreenPasses() {
    quads.clear();
    preHUD.reset();
    cameraEffects.reset();
    down.reset();
    up.reset();
    if (NRenderer::Instance) NRenderer::Instance->DestroyAllAssets();
    NRenderPathApplicator::Handlers.clear();
    NShaderMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NRenderer::DestroyInstance();
    NStreamMgr::DestroyInstance();
    if (settings) NCore::Instance = previous;
    settings.reset();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  void UsePreHUDLevel(int level) {
    preHUD = std::make_unique<VorlikPreHUDPassMaterial>(level);
    preHUDQuad->material = preHUD.get();
  }

  // An empty name shows them all.
  void ShowOnly(const std::string& name) {
    for (const char* pass : {"Scene", "Camera Effects Pass", "Downsample Pass", "Upsample Pass", "PreHUD Pass"}) {
      NRenderPassInterface* p = NRenderer::Instance->GetRenderPass<NRenderPassInterface>(NHashedString(pass));
      if (p) p->visible = name.empty() || name == pass;
    }
  }

  void Draw() {
    NRenderer::Instance->RenderAll();
    glFinish();
  }

 private:
  bool Fail(std::string& why, const char* reason) {
    why = reason;
    return false;
  }
  NMesh* Quad(NMaterialInterface* material, const char* group) {
    auto mesh = std::make_unique<NMesh>();
    NPrimGen::CreateFullscreenQuad(*mesh, 0, 0, false);
    mesh->material = material;
    NRenderer::Instance->AddRenderableToRenderGroup(mesh.get(), NHashedString(group));
    quads.push_back(std::move(mesh));
    return quads.back().get();
  }

  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<crt_test::PictureSettings> settings;
  crt_test::QuietGame game;
  NCore* previous = nullptr;
  std::unique_ptr<CameraEffectsMaterial> cameraEffects;
  std::unique_ptr<DownsampleMaterial> down;
  std::unique_ptr<UpsampleMaterial> up;
  std::unique_ptr<VorlikPreHUDPassMaterial> preHUD;
  NMesh* preHUDQuad = nullptr;
  std::vector<std::unique_ptr<NMesh>> quads;
};

// The pass given by the benchmark's argument: 0 camera effects, 1 bloom
// downsample, 2 bloom upsample, 3 the pre-HUD pass without anti-aliasing,
// 4 the pre-HUD pass at the highest level.
void BM_ScreenPass(benchmark::State& state) {
  static const char* kPasses[] = {"Camera Effects Pass", "Downsample Pass", "Upsample Pass", "PreHUD Pass",
                                  "PreHUD Pass"};
  const int which = int(state.range(0));
  ScreenPasses stage;
  std::string why;
  if (!stage.Start(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  stage.UsePreHUDLevel(which == 4 ? 4 : 0);
  stage.ShowOnly("");
  stage.Draw();
  stage.ShowOnly(kPasses[which]);
  for (auto _ : state) stage.Draw();
  state.SetLabel(std::string(kPasses[which]) + (which == 3 ? " (FXAA None)" : which == 4 ? " (FXAA Ultra)" : "") +
                 " at 1024 x 768");
}
BENCHMARK(BM_ScreenPass)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The HUD ----

// Full health for every entity asked about.
class FullHealth : public NHealthInterface {
 public:
  bool SuppressMotion(NRTTIBase*) override { return false; }
  void ConditionalKillKnockback(NRTTIBase*, NCollisionResult const&) override {}
  bool GetHealthValues(NRTTIBase*, bool, int& health, int& maximum) override {
    health = 27;
    maximum = 32;
    return true;
  }
};

class Secondary : public HUDEquipmentInterface {
 public:
  bool GetFirstItem(NEntity*, NHashedString, NString& name) override {
    name = NString("Knife");
    return true;
  }
};

class HUDGame : public crt_test::QuietGame {
 public:
  NFont* GetDefaultInGameFont() override { return font; }
  NFont* font = nullptr;
};

void BM_HUDFrame(benchmark::State& state) {
  trov_test::GLRecorder gl;
  NRenderer::GetInstance()->SetGLApi(&gl);
  {
    HUDGame game;
    NCore* previous = NCore::Instance;
    NCore::Instance = &game;
    NFont font;
    game.font = &font;
    FullHealth health;
    Secondary equipment;
    NHealthInterface::SetInstance(&health);
    HUDEquipmentInterface::Instance = &equipment;
    NEntity player, enemy;
    HUDComponent* hud = player.AddComponent<HUDComponent>();
    hud->ApplyDefinitionData(NDefFileNode(), NUtilVector<NString>(), false);
    player.AddComponent<CombatComponent>()->TargetEnemy = enemy.GetHandle();
    enemy.AddComponent<TitleComponent>();
    NDataComponent* data = player.AddComponent<NDataComponent>();
    int value = 0;
    for (const char* name : {"Coins", "Keys", "Ammo", "Bombs"}) {
      data->CreateMappedValue(NHashedString(name));
      data->SetValue(NHashedString(name), GenericData::MakeInt(value += 17));
    }
    size_t strings = 0, characters = 0;
    for (auto _ : state) {
      hud->Tick_CommitUpdate(1.0f / 60.0f, 4);
      strings = font.queue.size();
      characters = size_t(font.charactersUsed);
      // The font's own end of frame: the next one starts empty.
      font.queue.clear();
      font.charactersUsed = 0;
      font.lastSource = nullptr;
    }
    state.counters["strings/frame"] = double(strings);
    state.counters["chars/frame"] = double(characters);
    state.counters["of budget"] = double(NFont::kBufferSize);
    player.RemoveAllComponents();
    enemy.RemoveAllComponents();
    HUDEquipmentInterface::Instance = nullptr;
    NHealthInterface::SetInstance(nullptr);
    NCore::Instance = previous;
  }
  NTickableManager::DestroyInstance();
  NShaderMgr::DestroyInstance();
  NRenderer::DestroyInstance();
}
BENCHMARK(BM_HUDFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

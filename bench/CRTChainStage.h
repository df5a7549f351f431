/*
 * Builds the game's passes, chain assets and test scene on a hidden window, draws whole frames on
 * request and takes it all down again. Start has to return true before Frame is called. The
 * renderer, the engine's static handler lists and NCore::Instance are shared by the whole process,
 * so Start registers the stage's objects with them and the destructor withdraws them. After a
 * failed Start the destructor still runs, and it tells from settings, window and context how far
 * Start had come.
 */
#pragma once
// The game's whole picture chain on the machine's own GL at 1024 x 768
// (software GL under Xvfb here): the game's and the engine's render paths
// from the data build, the chain the game object makes, the CRT reference
// card with 24 sprite-sized quads over it, and the tuner's two pictures.
// Shared by the benchmarks that draw through it or change its settings.

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRenderer.h"
#include "engine/app/NAppServices.h"
#include "engine/app/NEngineCommands.h"
#include "engine/app/NVideoModes.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NFinalPassMaterial.h"
#include "engine/present2d/NPresentationServices.h"
#include "engine/present2d/NResolutionSensitive.h"
#include "engine/renderer/NDefaultRenderPathHandlers.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderPathApplicator.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NRendererServices.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "game/crt/CRTRef.h"
#include "game/crt/QuadMesh.h"
#include "game/crt/VorlikPreHUDPassMaterial.h"
#include "game/crt/VorlikRenderPathHandlers.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "tests/game/crt/CRTTestSupport.h"

namespace crt_bench {

inline constexpr int kScreenW = 1024, kScreenH = 768;
inline constexpr int kFrames = 300;

inline NHashedString H(const char* text) { return NHashedString(text); }

class Chain {
 public:
  // On false, why holds the reason and the object is only fit to be destroyed. The order matters:
  // the game is the current NCore before the handlers and passes are set up, and the passes are
  // looked up before quads join their groups.
  bool Start(std::string& why) {
    if (!bench::StartRenderer("crt_chain", kScreenW, kScreenH, window, context, why)) return false;
    NRenderer* r = NRenderer::GetInstance();
    // Static, so a program that builds several stages prints the driver's name once.
    static bool printed = false;
    if (!printed) std::printf("GL_RENDERER: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    printed = true;
    NStreamMgr::GetInstance()->AddSourceFolder(TROV_BENCH_RUNTIME_DIR);
    settings = std::make_unique<crt_test::PictureSettings>();
    previous = NCore::Instance;
    NCore::Instance = &game;
    game.OnSetScreenRes();
    // Written after OnSetScreenRes, so these sizes stand whatever that call left in the fields.
    game.screenWidth = kScreenW;
    game.screenHeight = kScreenH;
    game.windowWidth = kScreenW;
    game.windowHeight = kScreenH;
    game.screenAspect = float(kScreenW) / float(kScreenH);
    game.camera = &camera;

    // The pass tree's entries the game's frame uses to choose its final target.
    NRendererServices::Install();
    NPresentationServices::Install();
    NEntityFactory::AddEntityCreationCallback(&NDefaultEntityCreationCallbacks::DefaultEntityCreation);
    NEntityFactory::AddEntityCreationCallback(&VorlikEntityCreationCallbacks::ExtendedEntityCreation);
    VorlikEntityCreationCallbacks::RegisterEntityClass<CRTRef>();
    // The list is static and outlives a stage; emptying it leaves just the two handlers added
    // here.
    NRenderPathApplicator::Handlers.clear();
    NRenderPathApplicator::AddHandler(&NDefaultRenderPathHandlers::DefaultHandler);
    NRenderPathApplicator::AddHandler(&VorlikRenderPathHandlers::ExtendedHandler);
    NRenderPathApplicator().LoadAndApplyRenderPathData("RenderPath_Engine.ndd");
    game.CreateRenderPasses();
    // The lookup doubles as the test that the render path data was loaded.
    if (!r->GetRenderPass<NRenderPassInterface>(H("Composite Pass"))) return Fail(why, "no data: build it first");

    game.CreateCameraAssets();
    game.CreateRenderChainAssets();
    game.OnRenderPipelineChanged();
    // The engine's two pass quads, as its assets make them.
    preHUD = std::make_unique<NResSensQuad>(1.0f, 1.0f, false);
    preHUDMaterial.reset(game.GetNewPreHUDPassMaterial());
    // The quad gets a plain pointer; the stage keeps ownership of both quad and material.
    preHUD->material = preHUDMaterial.get();
    r->AddRenderableToRenderGroup(preHUD.get(), H("__TROV_PreHUD_Group"));
    final = std::make_unique<NResSensQuad>(1.0f, 1.0f, false);
    finalMaterial = std::make_unique<NFinalPassMaterial>();
    final->material = finalMaterial.get();
    r->AddRenderableToRenderGroup(final.get(), H("__TROV_Final_Group"));

    // The room: the reference card behind 24 sprite-sized quads.
    game.consoleCommand("crtref");
    if (NEntity* reference = game.GetPersistentEntity(CRTRef::PersistentName()))
      static_cast<CRTRef*>(reference)->GetQuad()->visible = true;
    spriteMaterial = std::make_unique<CRTRefMaterial>();
    for (int i = 0; i < 24; ++i) {
      auto sprite = std::make_unique<NMesh>();
      // Six columns by four rows: i = 23 gives column 5, row 3, so x = 0.6 and y = 0.4. With s =
      // 0.125 the height is about 0.167, the 4/3 making up for the 4:3 screen.
      const float x = -0.9f + 0.3f * float(i % 6), y = -0.8f + 0.4f * float(i / 6), s = 16.0f / 128.0f;
      const NVec3 corners[4] = {NVec3(x, y, 0), NVec3(x + s, y, 0), NVec3(x + s, y + s * 4 / 3, 0),
                                NVec3(x, y + s * 4 / 3, 0)};
      crt::FillQuadMesh(*sprite, corners);
      sprite->material = spriteMaterial.get();
      r->AddRenderableToRenderGroup(sprite.get(), H("World Sprites Group"));
      // The renderer already holds the mesh's address; moving the unique_ptr, or growing the
      // vector, leaves the mesh where it is.
      sprites.push_back(std::move(sprite));
    }
    game.TunerBackMesh->visible = true;
    game.TunerBallMesh->visible = true;
    return true;
  }

  ~Chain() {
    // Null settings mean that StartRenderer failed, so no game state was set up to undo.
    if (settings) {
      game.DeleteRenderChainAssets();
      game.ClearPersistentEntities(false);
      game.DeleteCameraAssets();
      // The camera member is declared after game and dies before it, so the pointer is dropped
      // here.
      game.camera = nullptr;
      // Meshes and quads go before the materials they point at. Left to the members' own reverse
      // order, the materials would go first.
      sprites.clear();
      spriteMaterial.reset();
      preHUD.reset();
      final.reset();
      preHUDMaterial.reset();
      finalMaterial.reset();
      NEntityFactory::EntityCreationCallbacks.clear();
      NPresentationServices::Release();
    }
    // The renderer's assets and the managers go while the GL context still exists, since GL
    // objects can't be deleted without it.
    if (NRenderer::Instance) NRenderer::Instance->DestroyAllAssets();
    NRenderPathApplicator::Handlers.clear();
    NShaderMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NRenderer::DestroyInstance();
    NStreamMgr::DestroyInstance();
    NAppServices::Reset();
    NVideoServices::Reset();
    NCommandServices::Reset();
    if (settings) NCore::Instance = previous;
    settings.reset();
    // A failed StartRenderer leaves both pointers null, so neither is freed twice.
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  // The swap and the two choices come before RenderAll, which draws with what they set. GL only
  // queues work, so glFinish makes a caller's timing include the drawing itself.
  void Frame() {
    game.SwapCompositeFrames();
    game.ChooseScenePicture();
    game.ChooseFinalTarget();
    NRenderer::Instance->RenderAll();
    glFinish();
  }

  crt_test::QuietGame game;
  // Also the destructor's mark that the game was set up, so callers may change what it holds but
  // must not reset it.
  std::unique_ptr<crt_test::PictureSettings> settings;

 private:
  bool Fail(std::string& why, const char* reason) {
    why = reason;
    return false;
  }

  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  NCore* previous = nullptr;
  NCamera camera{0.2617994f, 1.3333334f, 1.0f, 5000.0f};
  std::unique_ptr<NResSensQuad> preHUD, final;
  std::unique_ptr<NMaterial> preHUDMaterial;
  std::unique_ptr<NFinalPassMaterial> finalMaterial;
  std::unique_ptr<CRTRefMaterial> spriteMaterial;
  std::vector<std::unique_ptr<NMesh>> sprites;
};


}  // namespace crt_bench

#pragma once
// The game's picture chain on a stage of its own, for the GL tests that
// read it: the entity and presentation services the chain's entities need,
// the game's render-path handler after the engine's, and the renderer's
// walk of visible passes and groups without drawing.
#include <string>
#include <vector>

#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/present2d/NPresentationServices.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderTarget.h"
#include "game/crt/CRTRef.h"
#include "game/crt/VorlikRenderPathHandlers.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "tests/game/crt/CRTGLStage.h"
#include "tests/game/crt/MaterialAnswers.h"

namespace chain_test {

using namespace crt_gl;
using crt_test::H;

constexpr int kChainWindowW = 320, kChainWindowH = 200;

// The stage with the entity and presentation services the chain's entities
// need and the game's render-path handler after the engine's.
class ChainStage : public Stage {
 public:
  explicit ChainStage(int width = kChainWindowW, int height = kChainWindowH) : Stage(width, height) {}
  ~ChainStage() {
    if (started) {
      game.game.DeleteRenderChainAssets();
      game.game.ClearPersistentEntities(false);
      VorlikEntityCreationCallbacks::WithdrawEntityClass<CRTRef>();
      NEntityFactory::EntityCreationCallbacks.clear();
      NPresentationServices::Release();
    }
  }

  // Both render paths applied unless told otherwise; false without GL.
  bool Start(bool gamePath = true) {
    if (!Stage::Start()) return false;
    started = true;
    // The screen the screen-sized targets follow.
    game.game.screenWidth = ctx.width();
    game.game.screenHeight = ctx.height();
    NRenderPathApplicator::AddHandler(&VorlikRenderPathHandlers::ExtendedHandler);
    NPresentationServices::Install();
    NEntityFactory::AddEntityCreationCallback(&NDefaultEntityCreationCallbacks::DefaultEntityCreation);
    NEntityFactory::AddEntityCreationCallback(&VorlikEntityCreationCallbacks::ExtendedEntityCreation);
    VorlikEntityCreationCallbacks::RegisterEntityClass<CRTRef>();
    NRenderPathApplicator().LoadAndApplyRenderPathData("RenderPath_Engine.ndd");
    if (gamePath) game.game.CreateRenderPasses();
    return true;
  }

  VorlikGame& g() { return game.game; }
  NRenderer* r() { return NRenderer::Instance; }
  NRenderPassInterface* Pass(const char* name) { return r()->GetRenderPass<NRenderPassInterface>(H(name)); }
  NRenderGroup* Group(const char* name) { return r()->GetRenderGroup(H(name)); }

  bool started = false;
};

#define START_CHAIN(stage, ...) \
  if (!(stage).Start(__VA_ARGS__)) GTEST_SKIP() << "no GL: " << (stage).ctx.why()

// One group drawn by the walk, with the texture the target setter above it
// points at ("" for the back buffer) and the viewport it is drawn in, as
// fractions of that target (the whole target when no viewport pass is above
// it).
struct Drawn {
  std::string group;
  std::string target;
  NRenderViewport viewport = NRenderViewport();
};

inline std::string TargetName(NRenderTarget* target) {
  if (!target) return "";
  for (const char* name :
       {"__TROV_PreHUD_Pass_Texture", "Scene Frame", "__TROV_Final_Pass_Texture", "Camera Effects Buffer",
        "Camera Effects Frame", "Downsampled Buffer", "Upsampled Buffer", "Clean Frame", "Fade Frame",
        "NTSC Frame", "Composite Frame 1", "Composite Frame 2", "Glow Frame", "Housing Glow Frame"}) {
    NTexture* t = NTexMgr::GetInstance()->get(H(name));
    if (t && t->renderTarget == target) return name;
  }
  return "?";
}

// The renderer's walk, visible passes and groups only, without drawing.
inline void Walk(NRenderPassInterface* pass, NRenderTarget* target, NRenderViewport viewport, std::vector<Drawn>& out) {
  if (!pass || !pass->visible) return;
  if (pass->IsA(NRenderPass_DrawGroups::StaticGetClassName())) {
    for (NRenderGroup* group : static_cast<NRenderPass_DrawGroups*>(pass)->groups)
      if (group && group->visible) out.push_back({group->name.getString(), TargetName(target), viewport});
    return;
  }
  if (pass->IsA(NRenderPass_SetTarget::StaticGetClassName())) {
    target = static_cast<NRenderPass_SetTarget*>(pass)->target;
    viewport = NRenderViewport();
  }
  if (pass->IsA(NRenderPass_SetViewport::StaticGetClassName()))
    viewport = static_cast<NRenderPass_SetViewport*>(pass)->viewport;
  if (pass->IsA(NRenderPass_Subpasses::StaticGetClassName()))
    for (NRenderPassInterface* child : static_cast<NRenderPass_Subpasses*>(pass)->children)
      Walk(child, target, viewport, out);
}

inline std::vector<Drawn> Frame(NRenderer* r) {
  std::vector<Drawn> out;
  Walk(r->rootPass, nullptr, NRenderViewport(), out);
  return out;
}

}  // namespace chain_test

/*
 * Gives the rest of the engine its way into the renderer without exposing renderer types. Install
 * stores the addresses of the file-local functions in the static pointers of NAppServices,
 * NVideoServices and NCommandServices, so calls made through those pointers land here once it has
 * run. The functions share no state of their own and work on the NRenderer, NTexMgr and NShaderMgr
 * singletons. Those that read NRenderer::Instance test it first and do nothing or return false
 * while there is no renderer.
 */
#include "engine/renderer/NRendererServices.h"

#include <cstdio>

#include "engine/app/NAppServices.h"
#include "engine/app/NEngineCommands.h"
#include "engine/app/NStartup.h"
#include "engine/app/NVideoModes.h"
#include "engine/core/NLogger.h"
#include "engine/renderer/NDefaultRenderPathHandlers.h"
#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderPathApplicator.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"

namespace {

void InitRenderer(SDL_Window* window, int& width, int& height, bool& vsync, bool& flag,
                  NUtilVector<NHashedString>& warnings) {
  NRenderer* r = NRenderer::GetInstance();
  r->init(window, width, height, vsync, flag, warnings);
  // The returned manager is dropped because the call matters only for its effect, and it comes
  // after init has returned.
  NTexMgr::GetInstance();
}

void ApplyRenderPath(const char* fileName) { NRenderPathApplicator().LoadAndApplyRenderPathData(fileName); }

// False means that nothing was changed, because there is no renderer or no viewport pass of that
// name. The four values are stored as given, with no range check.
bool SetPassViewport(NHashedString name, float x, float y, float width, float height) {
  NRenderPass_SetViewport* pass =
      NRenderer::Instance ? NRenderer::Instance->GetRenderPass<NRenderPass_SetViewport>(name) : nullptr;
  if (!pass) return false;
  pass->viewport.X = x;
  pass->viewport.Y = y;
  pass->viewport.W = width;
  pass->viewport.H = height;
  return true;
}

bool SetPassVisible(NHashedString name, bool visible) {
  NRenderPassInterface* pass =
      NRenderer::Instance ? NRenderer::Instance->GetRenderPass<NRenderPassInterface>(name) : nullptr;
  if (!pass) return false;
  pass->visible = visible;
  return true;
}

// True means only that the pass was found. An empty name, a missing texture manager or an unknown
// texture all store a null target and still return true.
bool SetPassTarget(NHashedString setter, NHashedString textureName) {
  NRenderPass_SetTarget* pass =
      NRenderer::Instance ? NRenderer::Instance->GetRenderPass<NRenderPass_SetTarget>(setter) : nullptr;
  if (!pass) return false;
  NTexture* texture =
      textureName != gNullStr && NTexMgr::Instance ? NTexMgr::Instance->get(textureName) : nullptr;
  pass->target = texture ? texture->renderTarget : nullptr;
  return true;
}

// Stops at the first renderable that is shown and has something to draw. Null entries are skipped,
// and a hidden group is rejected without looking at its contents.
bool GroupDrawsAnything(NRenderGroup* group) {
  if (!group || !group->visible) return false;
  for (unsigned i = 0; i < group->renderables.size(); ++i) {
    NRenderableInterface* renderable = group->renderables[i];
    if (renderable && renderable->Shown() && !renderable->DrawsNothing()) return true;
  }
  return false;
}

bool PassDrawsAnything(NHashedString name) {
  NRenderPassInterface* pass =
      NRenderer::Instance ? NRenderer::Instance->GetRenderPass<NRenderPassInterface>(name) : nullptr;
  return pass && NRendererServices::DrawsAnything(pass);
}

void PresentBlankScene() {
  NRenderer* r = NRenderer::Instance;
  if (!r) return;
  r->Begin();
  r->restoreBackBuffer();
  r->clear(NColor8(0, 0, 0, 255), 1.0f);
  r->End();
  r->Present();
}

void ReleaseRendererAssets() {
  if (NRenderer::Instance) NRenderer::Instance->DestroyAllAssets();
}

void ClearShaderParams() { NShaderMgr::GetInstance()->ClearAllParams(); }

// One present per call in either order. With presentFirst, the third call shows what the second
// one drew, and its own drawing waits for the fourth.
void RenderFrame(bool presentFirst) {
  NRenderer* r = NRenderer::Instance;
  if (!r) return;
  // Presenting before the frame delays what is shown by one frame.
  if (presentFirst) r->Present();
  r->Begin();
  r->RenderAll();
  r->End();
  if (!presentFirst) r->Present();
}

// The console's request: the next frame writes every target it switches to.
void RequestRenderTargetDump() {
  if (NRenderer::Instance) NRenderer::Instance->dumpRequest = true;
}

// Names in the map's order, each value word on its own indented line.
void PrintRenderStateMap() {
  for (const auto& entry : NGLObjectTechniquePass::DEBUG_RSM) {
    // A null string is replaced by an empty one, since passing null to %s is undefined.
    std::printf("%s\r\n", entry.key.getString() ? entry.key.getString() : "");
    for (const NHashedString& value : entry.value)
      std::printf("\t%s\r\n", value.getString() ? value.getString() : "");
  }
}

// False is also the answer while no renderer exists, so it doesn't prove that there is a working
// device.
bool DeviceLost() { return NRenderer::Instance && NRenderer::Instance->bDeviceLost; }
bool RendererInitialised() { return NRenderer::Instance && NRenderer::Instance->initialised; }

void ResetRenderer(SDL_Window* window, int& width, int& height, bool& vsync, bool& exclusive) {
  if (NRenderer::Instance) NRenderer::Instance->reset(window, width, height, vsync, exclusive);
}

void AddRendererCallbacks(void (*preReset)(), void (*postReset)(), void (*lostDevice)()) {
  NRenderer* r = NRenderer::GetInstance();
  // Null pointers are skipped, so a caller may register just the callbacks it needs.
  if (preReset) r->preResetCallbacks.pushUniqueElement(preReset);
  if (postReset) r->postResetCallbacks.pushUniqueElement(postReset);
  if (lostDevice) r->lostDeviceCallbacks.pushUniqueElement(lostDevice);
}

// Shaders and textures hold GL objects: they go while the renderer and its
// context still exist, then the renderer.
void DestroyRenderer() {
  NShaderMgr::DestroyInstance();
  NTexMgr::DestroyInstance();
  NRenderer::DestroyInstance();
}

}  // namespace

// The walk draws a pass's children only while each is shown; so does this.
// A batch with nothing queued this frame counts as drawing nothing.
bool NRendererServices::DrawsAnything(NRenderPassInterface* pass) {
  // The pass's own visible flag is not tested here, but that of each child is, before the
  // recursion. A parent whose only child is hidden therefore gives false even if that child's
  // groups are full. A pass that is neither of the two types also gives false.
  if (auto* draw = Cast<NRenderPass_DrawGroups>(pass)) {
    for (unsigned i = 0; i < draw->groups.size(); ++i)
      if (GroupDrawsAnything(draw->groups[i])) return true;
    return false;
  }
  if (auto* parent = Cast<NRenderPass_Subpasses>(pass)) {
    for (NRenderPassInterface* child : parent->children)
      if (child && child->visible && DrawsAnything(child)) return true;
  }
  return false;
}

void NRendererServices::Install() {
  NAppServices::InitRenderer = &InitRenderer;
  NAppServices::PresentBlankScene = &PresentBlankScene;
  NAppServices::ApplyRenderPath = &ApplyRenderPath;
  NAppServices::SetPassViewport = &SetPassViewport;
  NAppServices::SetPassVisible = &SetPassVisible;
  NAppServices::SetPassTarget = &SetPassTarget;
  NAppServices::PassDrawsAnything = &PassDrawsAnything;
  NAppServices::PrintRenderStateMap = &PrintRenderStateMap;
  NAppServices::ReleaseRendererAssets = &ReleaseRendererAssets;
  NAppServices::ClearShaderParams = &ClearShaderParams;
  NAppServices::RenderFrame = &RenderFrame;
  NAppServices::DeviceLost = &DeviceLost;
  NVideoServices::RendererInitialised = &RendererInitialised;
  NVideoServices::ResetRenderer = &ResetRenderer;
  NVideoServices::AddRendererCallbacks = &AddRendererCallbacks;
  NCommandServices::RequestRenderTargetDump = &RequestRenderTargetDump;
  NShutdown::SetStep(8, &NGLObjMgr::DestroyInstance);
  NShutdown::SetStep(9, &DestroyRenderer);
  bool registered = false;
  // Handlers are compared by address, so a second Install finds the entry from the first and
  // leaves the list alone.
  for (NRenderPathApplicator::Handler h : NRenderPathApplicator::Handlers)
    registered |= h == &NDefaultRenderPathHandlers::DefaultHandler;
  if (!registered) NRenderPathApplicator::AddHandler(&NDefaultRenderPathHandlers::DefaultHandler);
}

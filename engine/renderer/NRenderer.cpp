/*
 * Owns the GL context handling, the frame state and the tables of passes and groups that make up a
 * render path. A caller runs init first, then repeats Begin, End and Present for each frame; reset
 * rebuilds what the GPU holds while the tables stay. Passes, groups and renderables refer to each
 * other by plain pointer, so the destroy methods unlink an object from the tables' passes before
 * deleting it. Clears, viewports and targets go through the replaceable gl interface, and a change
 * of target also moves the viewport and scissor.
 */
#include "engine/renderer/NRenderer.h"

#include <GL/glew.h>

#include <cstdio>

#include "engine/core/NCore.h"
#include "engine/core/NLogger.h"
#include "engine/renderer/NGLApi.h"
#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NShaderParams.h"

NRenderer* NRenderer::Instance = nullptr;
NRenderer::TextureLookupFn NRenderer::TextureLookup = nullptr;

namespace {
// Milestones are logged only while the core's switch is on.
bool Logging() { return NCore::Instance && NCore::Instance->DoLogging(); }
}  // namespace

const char* GLGetErrorString(uint32_t code) {
  switch (code) {
    case 0: return "GL_NO_ERROR";
    case 0x0500: return "GL_INVALID_ENUM";
    case 0x0501: return "GL_INVALID_VALUE";
    case 0x0502: return "GL_INVALID_OPERATION";
    case 0x0503: return "GL_STACK_OVERFLOW";
    case 0x0504: return "GL_STACK_UNDERFLOW";
    case 0x0505: return "GL_OUT_OF_MEMORY";
    // Codes outside 0 and 0x0500 to 0x0505 end here, 0x0506 among them.
    default: return "Unknown GL error code";
  }
}

const char* GLGetErrorDescription(uint32_t code) {
  switch (code) {
    case 0: return "No error has been recorded.";
    case 0x0500:
      return "An unacceptable value is specified for an enumerated argument. The offending command is ignored and has "
             "no other side effect than to set the error flag.";
    case 0x0501:
      return "A numeric argument is out of range. The offending command is ignored and has no other side effect than "
             "to set the error flag.";
    case 0x0502:
      return "The specified operation is not allowed in the current state. The offending command is ignored and has "
             "no other side effect than to set the error flag.";
    case 0x0503: return "This command would cause a stack overflow. The offending command is ignored.";
    case 0x0504: return "This command would cause a stack underflow. The offending command is ignored.";
    case 0x0505:
      return "There is not enough memory left to execute the command. The state of the GL is undefined, except for "
             "the state of the error flags, after this error is recorded.";
    default: return "Unknown GL error";
  }
}


NRenderer* NRenderer::GetInstance() {
  // Creating the renderer only picks the GL interface; there is no context or root pass until init
  // has run.
  if (!Instance) Instance = new NRenderer();
  return Instance;
}

void NRenderer::DestroyInstance() {
  NRenderer* r = Instance;
  // Instance stays set while the destructor runs, because targets and renderables destroyed by it
  // look the renderer up through Instance to free their objects.
  delete r;
  Instance = nullptr;
}

NRenderer::NRenderer() : gl(NGLApi::GetDriver()) {}

NRenderer::~NRenderer() {
  deinit();
  if (Instance == this) Instance = nullptr;
}

// Null goes back to the real driver, so gl is not left empty by this call.
void NRenderer::SetGLApi(NGLApi* api) { gl = api ? api : NGLApi::GetDriver(); }

void NRenderer::init(SDL_Window* window_, int& width, int& height, bool&, bool&, NUtilVector<NHashedString>&,
                     SDL_GLContext existing) {
  window = window_;
  if (existing) {
    context = existing;
    // A context handed in belongs to the caller; deinit unbinds it but does not delete it.
    ownsContext = false;
  } else {
    context = SDL_GL_CreateContext(window);
    ownsContext = true;
    if (!context) NLog("NRenderer::init: no GL context on the window: %s", SDL_GetError());
  }
  if (context) SDL_GL_MakeCurrent(window, context);
  // GLEW needs a current context to load its entry points, hence the place after
  // SDL_GL_MakeCurrent. The experimental flag makes it load functions that a core profile does not
  // announce through the old extension string.
  glewExperimental = GL_TRUE;
  glewInit();
  if (Logging()) NLog("setParams");
  if (Logging()) NLog("setDefaultState");
  setDefaultState();
  if (Logging()) NLog("init succeeded");
  backBufferWidth = targetWidth = width;
  backBufferHeight = targetHeight = height;
  initialised = true;
  // The root pass is kept outside passTable, so deinit and DestroyAllAssets delete it on its own.
  // A second init keeps the existing one and what hangs under it.
  if (!rootPass) rootPass = new NRenderPass_Subpasses(NHashedString("__TROV_Root_Pass"));
  NRenderInterface::SetInstance(this);
}

void NRenderer::reset(SDL_Window* window_, int& width, int& height, bool&, bool&) {
  window = window_;
  // After a loss the lostDeviceCallbacks have already run, so these run only when the reset comes
  // on a device that was still working.
  if (!bDeviceLost)
    for (Callback cb : preResetCallbacks) cb();
  // Cleared before the rebuild because TryRenewDynamicResourcesAndFullscreen does nothing while
  // the device counts as lost. If something marks it lost again on the way, the renewal and the
  // postResetCallbacks are skipped.
  bDeviceLost = false;
  NShaderMgr::GetInstance()->OnLostDevice();
  ReleaseDynamicResources();
  // Targets stay listed and keep their size, format and name.
  for (NRenderTarget* target : renderTargets) target->free(true);
  NShaderMgr::GetInstance()->OnResetDevice();
  setDefaultState();
  // The null name together with the external flag makes each target keep the name it has and list
  // its new texture under it.
  for (NRenderTarget* target : renderTargets) target->initTarget(gNullStr, true);
  TryRenewDynamicResourcesAndFullscreen();
  currentVertexBuffer = nullptr;
  currentIndexBuffer = nullptr;
  if (!bDeviceLost)
    for (Callback cb : postResetCallbacks) cb();
  backBufferWidth = targetWidth = width;
  backBufferHeight = targetHeight = height;
}

void NRenderer::deinit() {
  if (NRenderInterface::Instance == this) NRenderInterface::SetInstance(nullptr);
  // Passes do not delete their children, so the root can go first without touching the passes in
  // passTable. All tables are emptied while the context is still current, since freeing GL objects
  // needs it.
  delete rootPass;
  rootPass = nullptr;
  DestroyAllRenderTargets();
  DestroyAllRenderPasses();
  DestroyAllRenderGroups();
  if (context) {
    SDL_GL_MakeCurrent(nullptr, nullptr);
    if (ownsContext) SDL_GL_DeleteContext(context);
  }
  context = nullptr;
  window = nullptr;
  ownsContext = false;
}

// Empties the render path but keeps window and context. The root pass goes too, so no render path
// can be applied until init makes a new one.
void NRenderer::DestroyAllAssets() {
  delete rootPass;
  rootPass = nullptr;
  DestroyAllRenderTargets();
  DestroyAllRenderPasses();
  DestroyAllRenderGroups();
}

void NRenderer::Begin() {
  // A frame opens only after the last one was presented: a second Begin, or one between End and
  // Present, changes nothing.
  if (inScene || !presented) return;
  presented = false;
  inScene = true;
}

void NRenderer::End() { inScene = false; }

void NRenderer::Present() {
  // Refused between Begin and End, so a half-drawn frame is not swapped to the window.
  if (inScene) return;
  presented = true;
  if (window) SDL_GL_SwapWindow(window);
}

void NRenderer::clear(NColor8 color, float depth) { clearInternal(true, true, color, depth); }
void NRenderer::clearColor(NColor8 color) { clearInternal(true, false, color, 1.0f); }
void NRenderer::clearDepth(float depth) { clearInternal(false, true, NColor8(0, 0, 0, 255), depth); }

// GL applies the write masks and the scissor rectangle to a clear. The masks are therefore read,
// opened for colour and depth, and put back afterwards, so a pass that had depth writes off still
// gets its depth cleared and finds its state unchanged. The scissor stays, which limits the clear
// to the current viewport rectangle.
void NRenderer::clearInternal(bool color, bool depth, NColor8 c, float d) {
  uint32_t mask = 0;
  if (color) mask |= GL_COLOR_BUFFER_BIT;
  if (depth) mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  // Bytes become the 0 to 1 range GL expects: 255 gives 1.0 and 51 gives 0.2.
  const float r = c.r / 255.0f, g = c.g / 255.0f, b = c.b / 255.0f, a = c.a / 255.0f;
  // Starting values mean everything writable, with -1 setting all stencil bits, in case a query
  // writes nothing back.
  uint8_t colorMask[4] = {1, 1, 1, 1};
  uint8_t depthMask = 1;
  int32_t stencilMask = -1;
  gl->GetBooleanv(GL_COLOR_WRITEMASK, colorMask);
  gl->GetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  gl->GetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
  gl->DepthMask(true);
  gl->ColorMask(true, true, true, true);
  gl->ClearColor(r, g, b, a);
  gl->ClearDepth(d);
  gl->ClearStencil(0);
  gl->Clear(mask);
  gl->DepthMask(depthMask != 0);
  gl->ColorMask(colorMask[0] != 0, colorMask[1] != 0, colorMask[2] != 0, colorMask[3] != 0);
  gl->StencilMask(uint32_t(stencilMask));
}

// The scissor test is switched on by setDefaultState, so both rectangles must move together; a
// stale scissor would cut off drawing in a larger viewport. GL counts x and y from the lower left
// corner.
void NRenderer::setViewportRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  gl->Viewport(x, y, w, h);
  gl->Scissor(x, y, w, h);
}

void NRenderer::setRenderTarget(NRenderTarget* target) {
  // Null changes nothing here; going back to the window is the job of restoreBackBuffer.
  if (!target) return;
  const NGLObject* framebuffer = static_cast<const NGLObject*>(target->framebuffer);
  // Only the draw binding changes, so a framebuffer bound for reading stays bound.
  gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer ? framebuffer->glName : 0);
  targetWidth = target->width;
  targetHeight = target->height;
  setViewportRect(0, 0, targetWidth, targetHeight);
}

void NRenderer::restoreBackBuffer() {
  gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  targetWidth = backBufferWidth;
  targetHeight = backBufferHeight;
  setViewportRect(0, 0, targetWidth, targetHeight);
}

void NRenderer::setDefaultState() {
  gl->FrontFace(GL_CCW);
  gl->CullFace(GL_BACK);
  gl->Enable(GL_CULL_FACE);
  gl->DepthMask(true);
  gl->Enable(GL_DEPTH_TEST);
  gl->Enable(GL_SCISSOR_TEST);
}

void NRenderer::SetLostDevice(bool lost) {
  // Runs on the change from working to lost only, so repeated reports of the same loss do not call
  // back twice. The callbacks still see bDeviceLost as false.
  if (lost && !bDeviceLost)
    for (Callback cb : lostDeviceCallbacks) cb();
  bDeviceLost = lost;
}

int NRenderer::RegisterDynamicResource(NResource* resource) {
  // A resource is listed once, so a reset releases and renews it once however often it registers.
  int i = dynamicResources.find(resource);
  if (i >= 0) return i;
  dynamicResources.push(resource);
  return int(dynamicResources.size());
}

void NRenderer::UnregisterDynamicResource(NResource* resource) { dynamicResources.eraseElement(resource); }

void NRenderer::ReleaseDynamicResources() {
  // Releasing leaves the resource listed, which is how RenewDynamicResources finds it again. The
  // size is read anew on each step, so a resource added meanwhile is reached as well.
  for (unsigned i = 0; i < dynamicResources.size(); ++i) dynamicResources[i]->ReleaseDynamic();
}

void NRenderer::RenewDynamicResources() {
  for (unsigned i = 0; i < dynamicResources.size(); ++i) dynamicResources[i]->RenewDynamic();
}

void NRenderer::TryRenewDynamicResourcesAndFullscreen() {
  if (Logging()) NLog("BEGIN NRenderer::TryRenewDynamicResourcesAndFullscreen");
  if (!bDeviceLost) {
    if (Logging()) NLog("!bDeviceLost, calling RenewDynamicResources");
    RenewDynamicResources();
    if (Logging()) NLog("Finished calling RenewDynamicResources");
  }
  if (Logging()) NLog("END NRenderer::TryRenewDynamicResourcesAndFullscreen");
}

// ---- Passes and groups ----

NHashedString NRenderer::GetAutomaticPassName() {
  // The counter belongs to the process, not the renderer, so names do not start over after
  // DestroyInstance. It is printed as eight hex digits: the first name ends in 00000000 and the
  // 27th in 0000001a.
  static int counter = 0;
  static char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "__TROV_AUTO_PASS_%08x", unsigned(counter++));
  return NHashedString(buffer);
}

// Passes hold plain pointers to their children, so each parent must drop the pass before it is
// deleted. The loop below repeats until no entry is left, which also covers a child listed more
// than once.
void NRenderer::unlinkPass(NRenderPassInterface* pass) {
  if (rootPass) rootPass->children.eraseElement(pass);
  for (auto& node : passTable) {
    if (NRenderPass_Subpasses* parent = Cast<NRenderPass_Subpasses>(node.value)) {
      while (parent->children.find(pass) >= 0) parent->children.eraseElement(pass);
    }
  }
}

void NRenderer::DestroyRenderPass(NHashedString name) {
  NRenderPassInterface** found = passTable(name);
  if (!found) return;
  NRenderPassInterface* pass = *found;
  // Out of the table first, so unlinkPass does not visit the pass being destroyed. Its children
  // are not deleted; they stay in the table without this parent.
  passTable.remove(name);
  unlinkPass(pass);
  delete pass;
}

void NRenderer::DestroyAllRenderPasses() {
  for (auto& node : passTable) delete node.value;
  passTable.clear();
}

NRenderGroup* NRenderer::GetRenderGroup(NHashedString name) {
  NRenderGroup** found = groupTable(name);
  return found ? *found : nullptr;
}

NRenderGroup* NRenderer::CreateRenderGroup(NHashedString name) {
  // Asking for a name in use gives back the existing group with its renderables, so callers may
  // share a group by name.
  if (NRenderGroup* existing = GetRenderGroup(name)) return existing;
  NRenderGroup* group = new NRenderGroup(name);
  groupTable.insert(group, name);
  return group;
}

void NRenderer::DestroyRenderGroup(NHashedString name) {
  NRenderGroup* group = GetRenderGroup(name);
  if (!group) return;
  groupTable.remove(name);
  for (auto& node : passTable) {
    // Draw-groups passes are the ones that point at groups; each must forget this one or it would
    // draw from freed memory.
    if (NRenderPass_DrawGroups* pass = Cast<NRenderPass_DrawGroups>(node.value)) {
      while (pass->groups.find(group) >= 0) pass->groups.eraseElement(group);
    }
  }
  delete group;
}

void NRenderer::DestroyAllRenderGroups() {
  for (auto& node : groupTable) delete node.value;
  groupTable.clear();
}

void NRenderer::AddRenderableToRenderGroup(NRenderableInterface* renderable, NHashedString group) {
  if (NRenderGroup* g = GetRenderGroup(group)) g->AddRenderable(renderable);
}

// The conversion to the second base class may shift the address, so callers must not replace it
// with a raw cast. Null stays null.
NShaderParamInformant* NRenderer::GetInformant(NRenderableInterface* renderable) { return renderable; }

void NRenderer::SetMaterial(NRenderableInterface* renderable, NMaterialInterface* material) {
  // Sets the renderable's own material; null on an instance makes it fall back to its template's.
  if (renderable) renderable->material = material;
}

NHashedString NRenderer::GetParamName(NShaderParamMapping* mapping) {
  return mapping ? mapping->name : gNullStr;
}

void NRenderer::SetMatrixValue(NShaderParamMapping* mapping, NMat4 const& value) {
  if (mapping) mapping->SetMatrixValue(value);
}

void NRenderer::RemoveRenderableFromRenderGroup(NRenderableInterface* renderable, NHashedString group) {
  if (NRenderGroup* g = GetRenderGroup(group)) g->RemoveRenderable(renderable);
}

// Called from the renderable's destructor, when the derived part is already gone, so groups may
// use the pointer only to find the entry.
void NRenderer::RemoveRenderableFromAll(NRenderableInterface* renderable) {
  for (auto& node : groupTable) node.value->RemoveRenderable(renderable);
}

void NRenderer::AddGroupToRenderPass(NHashedString group, NHashedString pass) {
  NRenderPass_DrawGroups* p = GetRenderPass<NRenderPass_DrawGroups>(pass);
  NRenderGroup* g = GetRenderGroup(group);
  // Does nothing unless both names are known, so the pass and the group must be created first.
  // Adding the same group again does not make it draw twice.
  if (p && g) p->groups.pushUniqueElement(g);
}

void NRenderer::RemoveGroupFromRenderPass(NHashedString group, NHashedString pass) {
  NRenderPass_DrawGroups* p = GetRenderPass<NRenderPass_DrawGroups>(pass);
  NRenderGroup* g = GetRenderGroup(group);
  if (p && g) p->groups.eraseElement(g);
}

// The pass-tree walk of NRenderer: target and viewport passes only push and
// pop, and what they change is applied just before the next clear or draw;
// groups are sorted and drawn in runs that share a technique, pass by pass,
// with each parameter scope sent only as often as its source changes.
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/NCore.h"
#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/renderer/NGLApi.h"
#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NTechnique.h"

namespace {
int32_t Near(float x) { return int32_t(std::floor(x + 0.5f)); }
}  // namespace

// A dump request lasts for one walk: it is dropped only after the whole tree is done, so it covers
// the targets bound along the way, and it is dropped too when there is no root pass.
void NRenderer::RenderAll() {
  RenderAll_Inner();
  dumpRequest = false;
}

void NRenderer::RenderAll_Inner() {
  RA_ClearRenderCache();
  if (!rootPass) {
    NLog("NRenderer::RenderAll: no root pass; the renderer was not started");
    return;
  }
  RA_ActOnPass(rootPass);
}

// Forgets what the previous walk left in the cache, so that bindings made since then are not
// mistaken for current ones. Both changed flags start false, so a clear or draw reached before any
// target or viewport pass leaves the bound target and viewport as they are.
void NRenderer::RA_ClearRenderCache() {
  techniquePassName = gNullStr;
  targetChanged = false;
  viewportChanged = false;
  targetStack.noShrink = true;
  viewportStack.noShrink = true;
  renderCache = NRenderCache();
  rangeStart = 0;
  rangeEnd = 0;
  currentList = nullptr;
}

void NRenderer::RA_IteratePasses(const NUtilVector<NRenderPassInterface*>& list) {
  // The count is read again after every child: a child may change the list.
  for (unsigned i = 0; i < list.size(); ++i) {
    NRenderPassInterface* child = list[i];
    // An invisible child is skipped with its whole subtree, so its pushes and pops do not happen
    // either. The root does not come through here, and its own flag is not tested.
    if (child && child->visible) RA_ActOnPass(child);
  }
}

// The class name picks the branch and is what makes each static_cast valid. A pass of none of
// these classes is ignored together with whatever it holds.
void NRenderer::RA_ActOnPass(NRenderPassInterface* pass) {
  if (!pass) return;
  if (pass->IsA(NRenderPass_DrawGroups::StaticGetClassName())) {
    NRenderPass_DrawGroups* draw = static_cast<NRenderPass_DrawGroups*>(pass);
    // Committed before the observer is told of the start, so the observer already finds the pass's
    // target and viewport in place.
    RA_CommitChanges();
    if (passObserver) passObserver(pass, true, passObserverContext);
    for (unsigned i = 0; i < draw->groups.size(); ++i) {
      NRenderGroup* group = draw->groups[i];
      if (group && group->visible) RA_DrawGroup(group);
    }
    if (passObserver) passObserver(pass, false, passObserverContext);
  } else if (pass->IsA(NRenderPass_SetTarget::StaticGetClassName())) {
    NRenderPass_SetTarget* set = static_cast<NRenderPass_SetTarget*>(pass);
    // A null target may be pushed and means the back buffer, just as an empty stack does.
    targetStack.push(set->target);
    targetChanged = true;
    RA_IteratePasses(set->children);
    // The pop only marks a change; the outer target is bound again when a later clear or draw
    // commits. For two sibling passes A and B the stack goes A, empty, B, and the back buffer is
    // not bound in between.
    if (!targetStack.empty()) targetStack.setSize(targetStack.size() - 1);
    targetChanged = true;
  } else if (pass->IsA(NRenderPass_SetViewport::StaticGetClassName())) {
    NRenderPass_SetViewport* set = static_cast<NRenderPass_SetViewport*>(pass);
    viewportStack.push(set->viewport);
    viewportChanged = true;
    RA_IteratePasses(set->children);
    if (!viewportStack.empty()) viewportStack.setSize(viewportStack.size() - 1);
    viewportChanged = true;
  } else if (pass->IsA(NRenderPass_Clear::StaticGetClassName())) {
    NRenderPass_Clear* c = static_cast<NRenderPass_Clear*>(pass);
    RA_CommitChanges();
    if (passObserver) passObserver(pass, true, passObserverContext);
    if (c->clearColor && c->clearDepth)
      clear(c->color, c->depth);
    else if (c->clearColor)
      clearColor(c->color);
    else if (c->clearDepth)
      clearDepth(c->depth);
    if (passObserver) passObserver(pass, false, passObserverContext);
  } else if (pass->IsA(NRenderPass_Subpasses::StaticGetClassName())) {
    RA_IteratePasses(static_cast<NRenderPass_Subpasses*>(pass)->children);
  }
}

// The top of each stack is what counts at this moment, however many pushes and pops came before.
// The target goes first because RA_UpdateViewport scales by the target size.
void NRenderer::RA_CommitChanges() {
  if (targetChanged) {
    if (NCore::Instance) NCore::Instance->DebuggerHook();
    RA_SetTarget(targetStack.empty() ? nullptr : targetStack[targetStack.size() - 1]);
  }
  // A new target needs the viewport sent again even if no viewport pass ran, since the same
  // fractions give another pixel rectangle on another size. An empty stack falls back to a default
  // NRenderViewport.
  if (viewportChanged || targetChanged)
    RA_UpdateViewport(viewportStack.empty() ? NRenderViewport() : viewportStack[viewportStack.size() - 1]);
  targetChanged = false;
  viewportChanged = false;
}

void NRenderer::RA_SetTarget(NRenderTarget* target) {
  // A null currentTarget alone could mean either the back buffer or nothing bound yet; targetKnown
  // tells them apart, so the first commit of a null target still restores the back buffer.
  if (renderCache.targetKnown && target == renderCache.currentTarget) return;
  renderCache.targetKnown = true;
  renderCache.currentTarget = target;
  if (!target) {
    restoreBackBuffer();
    return;
  }
  // The dump below runs right after the bind, so the picture shows what earlier drawing left in
  // the target, not what is about to be drawn. A target bound again later in the walk gives
  // another picture.
  target->setAsActiveTarget();
  if (!dumpRequest) return;

  // The back buffer has no target object to read, so only targets are dumped.
  const int w = target->width, h = target->height;
  if (w <= 0 || h <= 0) return;
  char name[64];
  std::snprintf(name, sizeof name, "RENDER_TARGET_OUTPUT_%04d.bmp", dumpCounter);
  // Dumps go to the per-user folder: the install folder may not be writable.
  const NString path = GetGameDataPath(NString(name), PathTarget_File);
  if (path.length == 0) {
    NLog("NRenderer::RA_SetTarget: no per-user folder for render-target dump \"%s\"", name);
    return;
  }
  NImage image;
  if (!image.init(w, h, 3, 0)) {
    NLog("NRenderer::RA_SetTarget: no image of %d x %d for render-target dump \"%s\"", w, h, name);
    return;
  }
  // Widening before the multiplication keeps a large target from overflowing int. At 4 bytes a
  // pixel, 640 x 480 makes a buffer of 1228800 bytes.
  std::vector<NColor8> pixels(size_t(w) * size_t(h), NColor8(0, 0, 0, 255));
  target->CopyToBuffer(pixels.data(), unsigned(pixels.size() * 4));
  // GL rows run bottom-up; the bitmap should stand upright.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, h - 1 - y, pixels[size_t(y) * size_t(w) + size_t(x)]);
  if (!image.saveBMP(path.text))
    NLog("NRenderer::RA_SetTarget: cannot write render-target dump \"%s\"", PrintablePath(path.text).c_str());
  // A failed write uses up its number as well; the early returns above do not.
  ++dumpCounter;
}

void NRenderer::RA_UpdateViewport(NRenderViewport v) {
  currentViewport = v;
  const float tw = float(targetWidth), th = float(targetHeight);
  const int32_t x = Near(v.X * tw);
  // The viewport's Y runs down from the top while GL counts up from the bottom. For the top
  // quarter of a 600 high target, Y = 0 and H = 0.25, so y = (1 - 0 - 0.25) * 600 = 450 and h =
  // 150.
  const int32_t y = Near((1.0f - v.Y - v.H) * th);
  const int32_t w = Near(v.W * tw);
  const int32_t h = Near(v.H * th);
  setViewportRect(x, y, w, h);
  gl->DepthRange(v.N, v.F);
}

// Sorting first brings renderables of one technique together, which the runs depend on. Each
// RA_AdvanceSimilarRange call must move rangeStart on by at least one, or the loop would not end.
// currentList is set only while the group is being drawn.
void NRenderer::RA_DrawGroup(NRenderGroup* group) {
  group->SortRenderableList(techniquePassName);
  currentList = &group->renderables;
  rangeStart = 0;
  rangeEnd = 0;
  while (rangeStart < int32_t(currentList->size())) RA_AdvanceSimilarRange();
  currentList = nullptr;
}

// The list holds bare addresses. Without this, a new renderable at a reused address would be taken
// for one already reported and skipped without a line in the log.
void NRenderer::ForgetUndrawable(const NRenderableInterface* renderable) {
  undrawableLogged.eraseElement(renderable);
}

namespace {
// The technique a renderable is drawn with, or null when it cannot be drawn.
NTechnique* DrawableTechnique(NRenderableInterface* renderable, NHashedString passName) {
  NMaterialInterface* material = renderable ? renderable->GetMaterial() : nullptr;
  NTechnique* technique = material ? material->GetTechniqueForPass(passName) : nullptr;
  // A result that is not null vouches for the renderable, its material, the shader and the
  // technique handle at once, which is why the callers use them without further tests.
  if (!technique || !technique->shader || !technique->techniqueHandle) return nullptr;
  return technique;
}
}  // namespace

// Handles one step of the group: either skips a single undrawable entry at rangeStart, or binds
// the shader and technique as needed, draws the whole run and moves rangeStart past it.
void NRenderer::RA_AdvanceSimilarRange() {
  NUtilVector<NRenderableInterface*>& list = *currentList;
  NRenderableInterface* first = list[unsigned(rangeStart)];
  NTechnique* technique = DrawableTechnique(first, techniquePassName);
  if (!technique) {
    // Data or code left it without a material or a technique for this pass;
    // skipping it keeps the rest of the group drawing.
    if (first && undrawableLogged.find(first) < 0) {
      // Remembered so that the line is logged once and not on every frame, until ForgetUndrawable
      // removes the entry. A null entry is passed over without a line.
      undrawableLogged.push(first);
      NLog("NRenderer::RenderAll: renderable %p (%s) skipped: %s", static_cast<const void*>(first),
           first->GetClassName().getString(),
           first->GetMaterial() ? "its material has no technique for the pass" : "it has no material");
    }
    ++rangeStart;
    rangeEnd = rangeStart;
    return;
  }
  renderCache.renderable = first;
  renderCache.material = first->GetMaterial();
  renderCache.rangeTechnique = technique;
  renderCache.rangeTechniqueHandle = technique->techniqueHandle;
  renderCache.rangeShader = technique->shader;

  if (renderCache.rangeShader != renderCache.currentShader) {
    renderCache.currentShader = renderCache.rangeShader;
    setShader(renderCache.rangeShader);
    // Techniques belong to a shader, so a shader change voids the cached one. The null handle
    // always differs from the run's handle, which DrawableTechnique has found to be set, so the
    // technique is sent again below.
    renderCache.currentTechnique = nullptr;
    renderCache.currentTechniqueHandle = nullptr;
    renderCache.lastMaterialTemplate = nullptr;
  }
  if (renderCache.rangeTechniqueHandle != renderCache.currentTechniqueHandle) {
    renderCache.currentTechniqueHandle = renderCache.rangeTechniqueHandle;
    renderCache.currentTechnique = technique;
    setTechnique(renderCache.rangeTechniqueHandle);
    beginTechnique();
  }

  const int32_t count = int32_t(list.size());
  // The run ends after the last renderable with this technique, not at the first different one.
  // With techniques A, A, none, A, B from index 0, rangeEnd becomes 4; RA_DrawTechPass steps over
  // index 2 and the next run starts at B. Drawable entries of another technique must therefore not
  // lie inside the span, which is up to the sort.
  rangeEnd = rangeStart + 1;
  for (int32_t i = rangeStart + 1; i < count; ++i)
    if (DrawableTechnique(list[unsigned(i)], techniquePassName) == technique) rangeEnd = i + 1;

  const uint32_t passes = techniquePassCount;
  for (uint32_t p = 0; p < passes; ++p) RA_DrawTechPass(p);
  rangeStart = rangeEnd;
}

// Draws the whole run for one technique pass, so a renderable in a technique of two passes is
// drawn twice, with the rest of the run in between.
void NRenderer::RA_DrawTechPass(uint32_t passIndex) {
  // A pass whose program failed to build draws nothing.
  if (!beginPass(passIndex)) return;
  // Read after beginPass has succeeded; the pointer is the key under which NShader finds this
  // pass's parameter sets.
  void* pass = currentPass;
  NShader* shader = renderCache.rangeShader;
  forgetVertexBuffer();
  // Parameter sets are kept per pass, so what was sent for the previous pass does not count here;
  // the nulls make the first shown renderable send its template scopes again.
  renderCache.lastMaterialTemplate = nullptr;
  renderCache.lastRenderableTemplate = nullptr;
  NUtilVector<NRenderableInterface*>& list = *currentList;

  for (int32_t i = rangeStart; i < rangeEnd && i < int32_t(list.size()); ++i) {
    NRenderableInterface* renderable = list[unsigned(i)];
    if (DrawableTechnique(renderable, techniquePassName) != renderCache.rangeTechnique) continue;
    NRenderable* templ = renderable->GetTemplate();
    NRenderableInst* instance = renderable->GetInstance();
    NMaterialInterface* material = renderable->GetMaterial();
    NMaterialInterface* materialTemplate = material->GetTemplate();
    NMaterialInterface* materialInstance = material->GetInstance();
    renderCache.renderable = renderable;
    renderCache.renderableTemplate = templ;
    renderCache.renderableInstance = instance;
    renderCache.material = material;
    renderCache.materialTemplate = materialTemplate;
    renderCache.materialInstance = materialInstance;

    // Tested before any parameter is sent, so the last-template fields keep naming what the GPU
    // really received.
    if (!renderable->Shown()) continue;

    // A material or renderable outside the template family stands for its own template.
    NMaterialInterface* materialSource = materialTemplate ? materialTemplate : material;
    NRenderableInterface* renderableSource = templ ? static_cast<NRenderableInterface*>(templ) : renderable;
    bool assigned = false;
    // Shared values go out only when their source changes. For material templates M, M, N this
    // scope is sent for the first and third renderable, while the instance scope below is sent for
    // all three.
    if (materialSource != renderCache.lastMaterialTemplate) {
      renderCache.lastMaterialTemplate = materialSource;
      shader->AssignParams(ParamScope_Material, materialSource, techniquePassName, assigned, pass);
    }
    shader->AssignParams(
        ParamScope_MaterialInstance,
        materialInstance ? static_cast<NShaderParamInformant*>(materialInstance) : materialSource,
        techniquePassName, assigned, pass);
    if (renderableSource != renderCache.lastRenderableTemplate) {
      renderCache.lastRenderableTemplate = renderableSource;
      shader->AssignParams(ParamScope_Renderable, renderableSource, techniquePassName, assigned, pass);
    }
    shader->AssignParams(ParamScope_RenderableInstance,
                         instance ? static_cast<NShaderParamInformant*>(instance) : renderableSource,
                         techniquePassName, assigned, pass);
    // The template does the drawing and gets the instance for what differs; a renderable without a
    // template draws itself.
    renderableSource->RenderWith(this, instance);
  }
  endPass();
}

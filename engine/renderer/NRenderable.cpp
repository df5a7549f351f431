/*
 * Links renderable instances to their templates and keeps each template's count of them right.
 * Attaching goes through AddInstance and letting go through ReleaseInstance, and the template's
 * hooks run as the count leaves or reaches zero. Destroying a renderable also takes it out of the
 * renderer's groups.
 */
#include "engine/renderer/NRenderable.h"

#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NRenderer.h"

NRenderableInterface::~NRenderableInterface() {
  if (NRenderer::Instance) {
    NRenderer::Instance->RemoveRenderableFromAll(this);
    NRenderer::Instance->ForgetUndrawable(this);
  }
}

// A visible instance of a hidden template is not shown. A template returns itself from
// GetTemplate, so its own flag is merely tested twice.
bool NRenderableInterface::Shown() {
  if (!visible) return false;
  NRenderable* templ = GetTemplate();
  NRenderableInst* instance = GetInstance();
  return (!templ || templ->visible) && (!instance || instance->visible);
}

NRenderableInterface& NRenderableInterface::operator=(const NRenderableInterface& other) {
  CopyFrom(other);
  return *this;
}

void NRenderableInterface::CopyFrom(const NRenderableInterface& other) {
  visible = other.visible;
  material = other.material;
}

void NRenderableInterface::FlushParams() {
  if (material) material->FlushParams();
}

void NRenderableInterface::Deinitialize() {
  visible = true;
  material = nullptr;
}

std::unique_ptr<NRenderableInst> NRenderable::CreateInstance() {
  auto instance = std::make_unique<NRenderableInst>();
  AddInstance(instance.get());
  return instance;
}

// The instance must not hold a template yet, as nothing is released here; SetTemplate detaches it
// first. The hook runs before the count changes, so it still sees 0, and going from 1 to 2 does
// not run it.
void NRenderable::AddInstance(NRenderableInst* instance) {
  if (!instance) return;
  if (instanceCount == 0) OnFirstInstanceAdded();
  instance->templ = this;
  ++instanceCount;
}

void NRenderable::ReleaseInstance(NRenderableInst*) {
  --instanceCount;
  if (instanceCount == 0) OnLastInstanceReleased();
}

NRenderableInst::NRenderableInst(const NRenderableInst& other) : NRenderableInterface() { CopyFrom(other); }

NRenderableInst& NRenderableInst::operator=(const NRenderableInst& other) {
  // Without the test, assigning a template's sole instance to itself would take the count from 1
  // to 0 and back, running both hooks for nothing.
  if (this != &other) SetTemplate(other.templ);
  return *this;
}

NRenderableInst::~NRenderableInst() { Deinitialize(); }

NMaterialInterface* NRenderableInst::GetMaterial() const {
  if (material) return material;
  return templ ? templ->GetMaterial() : nullptr;
}

void NRenderableInst::SetTemplate(NRenderable* newTemplate) {
  Deinitialize();
  if (newTemplate) newTemplate->AddInstance(this);
}

void NRenderableInst::CopyFrom(const NRenderableInst& other) {
  if (other.templ) other.templ->AddInstance(this);
}

void NRenderableInst::Deinitialize() {
  if (!templ) return;
  NRenderable* old = templ;
  // Cleared before the release so the hook finds the instance already detached, and a second call
  // returns early. Visibility and the instance's own material stay as they are.
  templ = nullptr;
  old->ReleaseInstance(this);
}

#include "engine/renderer/NRenderPass.h"

#include <atomic>
#include <cstdint>

#include "engine/core/NQuickSort.h"
#include "engine/renderer/NDrawOrder.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NTechnique.h"

void NRenderGroup::AddRenderable(NRenderableInterface* renderable) { renderables.pushUniqueElement(renderable); }

void NRenderGroup::RemoveRenderable(NRenderableInterface* renderable) { renderables.eraseElement(renderable); }

void NRenderGroup::SortRenderableList(NHashedString techniquePassName) {
  if (renderables.empty()) return;
  QuickSort(renderables.begin(), renderables.size(), &NRenderGroup::SortRenderables,
            static_cast<void*>(&techniquePassName));
}

uint32_t NextDrawOrderKey() {
  static std::atomic<uint32_t> next{1};
  return next.fetch_add(1);
}

namespace {
// Each key is the order in which its object was made (0 for none, which sorts
// first): equal objects still lie together, and the order among different
// ones, which decides what is drawn over what, is the same on every run.
struct SortKeys {
  uint32_t keys[6] = {};
};

uint32_t KeyOf(const NRTTIBase* object) { return object ? object->GetHandle().GetKey() : 0; }

SortKeys KeysOf(NRenderableInterface* r, NHashedString passName) {
  SortKeys k;
  NMaterialInterface* material = r->GetMaterial();
  NTechnique* technique = material ? material->GetTechniqueForPass(passName) : nullptr;
  k.keys[0] = technique && technique->shader ? technique->shader->drawOrder : 0;
  k.keys[1] = technique ? technique->drawOrder : 0;
  k.keys[2] = material ? KeyOf(material->GetTemplate()) : 0;
  k.keys[3] = material ? KeyOf(material->GetInstance()) : 0;
  k.keys[4] = KeyOf(r->GetTemplate());
  k.keys[5] = KeyOf(r->GetInstance());
  return k;
}
}  // namespace

int NRenderGroup::SortRenderables(NRenderableInterface* const* a, NRenderableInterface* const* b, void* context) {
  const NHashedString passName = context ? *static_cast<NHashedString*>(context) : gNullStr;
  const SortKeys ka = KeysOf(*a, passName);
  const SortKeys kb = KeysOf(*b, passName);
  for (int i = 0; i < 6; ++i)
    if (ka.keys[i] != kb.keys[i]) return ka.keys[i] < kb.keys[i] ? -1 : 1;
  return 0;
}

#include "engine/renderer/NRenderPass.h"

#include <cstdint>

#include "engine/core/NQuickSort.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NTechnique.h"

void NRenderGroup::AddRenderable(NRenderableInterface* renderable) { renderables.pushUniqueElement(renderable); }

void NRenderGroup::RemoveRenderable(NRenderableInterface* renderable) { renderables.eraseElement(renderable); }

void NRenderGroup::SortRenderableList(NHashedString techniquePassName) {
  if (renderables.empty()) return;
  QuickSort(renderables.begin(), renderables.size(), &NRenderGroup::SortRenderables,
            static_cast<void*>(&techniquePassName));
}

namespace {
struct SortKeys {
  const void* keys[6] = {};
};

SortKeys KeysOf(NRenderableInterface* r, NHashedString passName) {
  SortKeys k;
  NMaterialInterface* material = r->GetMaterial();
  NTechnique* technique = material ? material->GetTechniqueForPass(passName) : nullptr;
  k.keys[0] = technique ? static_cast<const void*>(technique->shader) : nullptr;
  k.keys[1] = technique;
  k.keys[2] = material ? material->GetTemplate() : nullptr;
  k.keys[3] = material ? material->GetInstance() : nullptr;
  k.keys[4] = r->GetTemplate();
  k.keys[5] = r->GetInstance();
  return k;
}
}  // namespace

int NRenderGroup::SortRenderables(NRenderableInterface* const* a, NRenderableInterface* const* b, void* context) {
  const NHashedString passName = context ? *static_cast<NHashedString*>(context) : gNullStr;
  const SortKeys ka = KeysOf(*a, passName);
  const SortKeys kb = KeysOf(*b, passName);
  for (int i = 0; i < 6; ++i) {
    const uintptr_t x = reinterpret_cast<uintptr_t>(ka.keys[i]);
    const uintptr_t y = reinterpret_cast<uintptr_t>(kb.keys[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

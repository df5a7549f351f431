#include "engine/renderer/NRenderPass.h"

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/core/NQuickSort.h"
#include "engine/renderer/NDrawOrder.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NTechnique.h"

void NRenderGroup::AddRenderable(NRenderableInterface* renderable) { renderables.pushUniqueElement(renderable); }

void NRenderGroup::RemoveRenderable(NRenderableInterface* renderable) { renderables.eraseElement(renderable); }

uint32_t NextDrawOrderKey() {
  static std::atomic<uint32_t> next{1};
  return next.fetch_add(1);
}

namespace {
// Each key is the order in which its object was made (0 for none, which sorts
// first): equal objects still lie together, and the order among different
// ones, which decides what is drawn over what, is the same on every run.
constexpr int kSortKeys = 6;

uint32_t KeyOf(const NRTTIBase* object) { return object ? object->GetHandle().GetKey() : 0; }

void KeysOf(NRenderableInterface* r, NHashedString passName, uint32_t (&keys)[kSortKeys]) {
  NMaterialInterface* material = r->GetMaterial();
  NTechnique* technique = material ? material->GetTechniqueForPass(passName) : nullptr;
  keys[0] = technique && technique->shader ? technique->shader->drawOrder : 0;
  keys[1] = technique ? technique->drawOrder : 0;
  keys[2] = material ? KeyOf(material->GetTemplate()) : 0;
  keys[3] = material ? KeyOf(material->GetInstance()) : 0;
  keys[4] = KeyOf(r->GetTemplate());
  keys[5] = KeyOf(r->GetInstance());
}

int CompareKeys(const uint32_t (&a)[kSortKeys], const uint32_t (&b)[kSortKeys]) {
  for (int i = 0; i < kSortKeys; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}
}  // namespace

void NRenderGroup::SortRenderableList(NHashedString techniquePassName) {
  const unsigned count = renderables.size();
  if (count < 2) return;
  // Each renderable's keys are looked up once a sort, not at every
  // comparison; the same sort over them gives the order the comparison of
  // the renderables themselves gives.
  sortRoom.clear();
  for (NRenderableInterface* r : renderables) {
    KeyedRenderable& keyed = sortRoom.emplace_back();
    KeysOf(r, techniquePassName, keyed.keys);
    keyed.renderable = r;
  }
  QuickSort(
      sortRoom.data(), count,
      +[](const KeyedRenderable* a, const KeyedRenderable* b, void*) { return CompareKeys(a->keys, b->keys); },
      nullptr);
  for (unsigned i = 0; i < count; ++i) renderables.begin()[i] = sortRoom[i].renderable;
}

int NRenderGroup::SortRenderables(NRenderableInterface* const* a, NRenderableInterface* const* b, void* context) {
  const NHashedString passName = context ? *static_cast<NHashedString*>(context) : gNullStr;
  uint32_t keysA[kSortKeys], keysB[kSortKeys];
  KeysOf(*a, passName, keysA);
  KeysOf(*b, passName, keysB);
  return CompareKeys(keysA, keysB);
}

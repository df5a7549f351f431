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

int CompareKeys(const SortKeys& a, const SortKeys& b) {
  for (int i = 0; i < 6; ++i)
    if (a.keys[i] != b.keys[i]) return a.keys[i] < b.keys[i] ? -1 : 1;
  return 0;
}

struct KeyedRenderable {
  SortKeys keys;
  NRenderableInterface* renderable;
};

int CompareKeyed(const KeyedRenderable* a, const KeyedRenderable* b, void*) { return CompareKeys(a->keys, b->keys); }
}  // namespace

void NRenderGroup::SortRenderableList(NHashedString techniquePassName) {
  const unsigned count = renderables.size();
  if (count < 2) return;
  // Each renderable's keys are looked up once a sort, not at every
  // comparison; the same sort over them gives the order the comparison of
  // the renderables themselves gives. Kept between frames, so a steady
  // frame allocates nothing.
  static std::vector<KeyedRenderable> keyed;
  keyed.clear();
  for (NRenderableInterface* r : renderables) keyed.push_back({KeysOf(r, techniquePassName), r});
  QuickSort(keyed.data(), count, &CompareKeyed, nullptr);
  for (unsigned i = 0; i < count; ++i) renderables.begin()[i] = keyed[i].renderable;
}

int NRenderGroup::SortRenderables(NRenderableInterface* const* a, NRenderableInterface* const* b, void* context) {
  const NHashedString passName = context ? *static_cast<NHashedString*>(context) : gNullStr;
  return CompareKeys(KeysOf(*a, passName), KeysOf(*b, passName));
}

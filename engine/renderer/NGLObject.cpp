/*
 * Keeps the registry of GPU objects and turns a pass's state file into lookup maps. Constructing
 * an object lists it, and ReleaseObject unlists and deletes it; a plain delete would leave a
 * dangling pointer in the list. The three Build methods each clear their map and refill it from
 * stateFile, so that must be loaded first.
 */
#include "engine/renderer/NGLObject.h"

NGLObjMgr* NGLObjMgr::Instance = nullptr;
NUtilMap<NUtilSet<NHashedString>, NHashedString> NGLObjectTechniquePass::DEBUG_RSM;

NGLObject::NGLObject(uint32_t name) : glName(name) { NGLObjMgr::GetInstance()->AddObject(this); }

// Counts four bytes per pixel whatever the format: 64 x 32 gives 8192.
NGLObjectTexture::NGLObjectTexture(uint32_t name, int32_t width_, int32_t height_, uint32_t format_)
    : NGLObject(name), width(width_), height(height_), format(format_), byteSize(width_ * height_ * 4) {}

NGLObjectTexture::~NGLObjectTexture() { delete[] lockBuffer; }

// Each call discards the previous buffer and returns uninitialised memory, valid until the next
// Lock, Unlock or destruction.
uint8_t* NGLObjectTexture::Lock() {
  delete[] lockBuffer;
  lockBuffer = new uint8_t[byteSize > 0 ? size_t(byteSize) : 1];
  return lockBuffer;
}

void NGLObjectTexture::Unlock() {
  delete[] lockBuffer;
  lockBuffer = nullptr;
}

namespace {
const NUtilMap<NString, NHashedString>* FindSection(const NINIFile& file, const char* name) {
  return file.Sections(NHashedString(name, true));
}
}  // namespace

void NGLObjectTechniquePass::BuildAttributeMap() {
  attributeMap.clear();
  // Cached locations belong to the old map, so they must be asked for again.
  for (int32_t& l : attribLocations) l = kLocationUnknown;
  const NUtilMap<NString, NHashedString>* section = FindSection(stateFile, "Attributes");
  if (!section) return;
  for (const auto& entry : *section) {
    StreamUsage usage = GetStreamUsageFromWord(entry.value.text);
    if (usage == StreamUsage_None) continue;
    // The value comes first, then the key: the file's GLSL name is stored under its usage.
    attributeMap.insert(entry.key, int32_t(usage));
  }
}

void NGLObjectTechniquePass::BuildRenderStateMap() {
  renderStateMap.clear();
  const NUtilMap<NString, NHashedString>* section = FindSection(stateFile, "RenderStates");
  if (!section) return;
  for (const auto& entry : *section) {
    NHashedString value(entry.value.text, false);
    renderStateMap.insert(value, entry.key);
    DEBUG_RSM[entry.key].insert(value);
  }
}

void NGLObjectTechniquePass::BuildTextureStateMap() {
  textureStateMap.clear();
  const NHashedString skip[3] = {NHashedString("RenderStates", true), NHashedString("Uniforms", true),
                                 NHashedString("Attributes", true)};
  for (const auto& section : stateFile.Sections) {
    if (section.key == skip[0] || section.key == skip[1] || section.key == skip[2]) continue;
    // Creates the sampler's entry even when its section is empty.
    NUtilMap<NHashedString, NHashedString>& states = textureStateMap[section.key];
    for (const auto& entry : section.value) states.insert(NHashedString(entry.value.text, true), entry.key);
  }
}

NGLObjMgr* NGLObjMgr::GetInstance() {
  if (!Instance) Instance = new NGLObjMgr();
  return Instance;
}

void NGLObjMgr::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}

void NGLObjMgr::ReleaseObject(NGLObject* object) {
  if (!object) return;
  // Tests Instance directly because GetInstance would create a new registry.
  if (Instance) {
    const int i = Instance->objects.find(object);
    if (i >= 0) Instance->objects.erase(unsigned(i), 1);
  }
  delete object;
}

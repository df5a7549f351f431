/*
 * Keeps one shared NTexture per name and counts its users. The load and make calls either raise
 * the count of a held entry or create one at count 1, and unloadTexture() and free() lower it and
 * drop the entry at zero. Two static functions are hooked into the renderer and the parameter
 * mappings, which reach the single instance through them. The bindings map records which mapping
 * names which texture, so that unloadTexture() can clear those mappings before it deletes the
 * texture.
 */
#include "engine/renderer/NTexMgr.h"

#include "engine/core/NLogger.h"
#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NShaderParams.h"

NTexMgr* NTexMgr::Instance = nullptr;

NTexMgr* NTexMgr::GetInstance() {
  if (!Instance) {
    Instance = new NTexMgr();
    Instance->clearList.noShrink = true;
  }
  // Reconnected on every call, so lookups something else swapped out come
  // back with the next use of the manager.
  NRenderer::TextureLookup = &NTexMgr::LookupForRenderer;
  NShaderParamMapping::BindTextureToParam = &NTexMgr::BindForMapping;
  return Instance;
}

// Textures have to go through freeAll() here, because the destructor only disconnects the hooks
// and deletes no texture.
void NTexMgr::DestroyInstance() {
  if (!Instance) return;
  Instance->freeAll();
  delete Instance;
  Instance = nullptr;
}

NTexMgr::~NTexMgr() {
  // Each hook is reset only while it still points at this class, so a replacement installed by
  // other code survives.
  if (NRenderer::TextureLookup == &NTexMgr::LookupForRenderer) NRenderer::TextureLookup = nullptr;
  if (NShaderParamMapping::BindTextureToParam == &NTexMgr::BindForMapping)
    NShaderParamMapping::BindTextureToParam = nullptr;
  if (Instance == this) Instance = nullptr;
}

bool NTexMgr::LookupForRenderer(NHashedString name, NRendererTextureInfo& info) {
  if (!Instance) return false;
  NTexture* texture = Instance->get(name);
  // A texture that could not be made has nothing to bind.
  if (!texture || !texture->handle) return false;
  info.glName = static_cast<NGLObject*>(texture->handle)->glName;
  info.mipLevels = texture->levelCount;
  // Only render targets fill these two fields. The dirty flag is passed as a pointer into the
  // target, so it must not be used after the target is gone.
  if (NRenderTarget* target = texture->renderTarget) {
    info.targetWithMipmaps = target->mips;
    info.mipmapsDirty = &target->drawnSinceMips;
  }
  return true;
}

void NTexMgr::BindForMapping(NShaderParamMapping* mapping, NHashedString name) {
  if (Instance) Instance->BindTextureToParam(mapping, name);
}

// The name alone decides sharing: when it is already held, path and prepare are ignored and the
// existing texture comes back with one more user.
NTexture* NTexMgr::loadTexture(const char* path, NHashedString name, NTexture::PrepareFn prepare) {
  if (!path) return nullptr;
  if (NRefCtdTexture* held = textures(name)) {
    ++held->count;
    return held->texture;
  }
  NTexture* texture = new NTexture(path, name, prepare);
  textures.insert(NRefCtdTexture{texture, 1}, name);
  return texture;
}

NTexture* NTexMgr::makeTexture(const NImage& image, NHashedString name, NTexture::PrepareFn prepare) {
  if (NRefCtdTexture* held = textures(name)) {
    ++held->count;
    return held->texture;
  }
  NTexture* texture = new NTexture(image, name, prepare);
  textures.insert(NRefCtdTexture{texture, 1}, name);
  return texture;
}

NTexture* NTexMgr::makeTexture(int width, int height, NTextureFormat format, NHashedString name, bool mips,
                               bool usage, bool cubeMap) {
  if (NRefCtdTexture* held = textures(name)) {
    ++held->count;
    return held->texture;
  }
  NTexture* texture = new NTexture(width, height, format, name, mips, usage, cubeMap);
  textures.insert(NRefCtdTexture{texture, 1}, name);
  return texture;
}

// Replacing a held texture swaps the object inside the entry and leaves its count alone, so
// existing users still balance their releases.
bool NTexMgr::registerRenderTargetTexture(void* handle, NHashedString name, NRenderTarget* target) {
  NTexture* fresh = new NTexture(handle, name, target);
  if (NRefCtdTexture* held = textures(name)) {
    // Parameters that named the old texture now name this one.
    for (auto& binding : bindings)
      if (binding.value == held->texture) binding.value = fresh;
    // Deleted only after the bindings have moved to the new texture, so no record is left with a
    // dangling pointer.
    delete held->texture;
    held->texture = fresh;
  } else {
    textures.insert(NRefCtdTexture{fresh, 1}, name);
  }
  return true;
}

NTexture* NTexMgr::get(NHashedString name) {
  NRefCtdTexture* held = textures(name);
  return held ? held->texture : nullptr;
}

bool NTexMgr::isLoaded(NHashedString name) const { return textures.exists(name); }

void NTexMgr::unloadTexture(NHashedString name) {
  NRefCtdTexture* held = textures(name);
  if (!held) return;
  // With two users the first call lowers the count to 1 and returns; the second reaches 0 and goes
  // on to delete.
  if (--held->count >= 1) return;
  NTexture* texture = held->texture;
  // Must run before the delete, since it reads the texture's name and render target for its
  // warning.
  ClearBindingsForTexture(texture);
  delete texture;
  textures.remove(name);
}

void NTexMgr::free(NHashedString name) {
  NRefCtdTexture* held = textures(name);
  if (!held) return;
  if (--held->count >= 1) return;
  // Frees the GPU side only; the object itself is left to its owner.
  if (held->texture) held->texture->free();
  textures.remove(name);
}

void NTexMgr::freeAll() {
  for (auto& entry : textures) delete entry.value.texture;
  textures.clear();
  // Records of deleted textures could match a later texture at the same address.
  bindings.clear();
}

void NTexMgr::BindTextureToParam(NShaderParamMapping* mapping, NHashedString name) {
  NRefCtdTexture* held = textures(name);
  if (held && held->texture) {
    bindings[mapping] = held->texture;
    return;
  }
  // A name that is not held also drops the mapping's earlier record, so it no longer counts as a
  // user of the old texture.
  bindings.remove(mapping);
}

void NTexMgr::ClearBindingsForTexture(NTexture* texture) {
  if (!texture) return;
  // The keys are gathered first, so the walk over bindings is finished before any mapping is
  // touched.
  clearList.clear();
  for (auto& binding : bindings)
    if (binding.value == texture) clearList.push(binding.key);
  NRenderer* renderer = NRenderer::GetInstance();
  for (NShaderParamMapping* mapping : clearList) {
    NShader* shader = mapping->pass ? mapping->pass->owner : nullptr;
    const char* shaderName = shader ? shader->name.getString() : nullptr;
    NLog("WARNING: %s '%s' pending deletion is referenced by param '%s' in %s shader '%s'",
         texture->renderTarget ? "Render target texture" : "Texture", texture->name.getString(),
         mapping->name.getString(), renderer->IsShaderActive(shader) ? "active" : "inactive",
         shaderName ? shaderName : "");
    if (shader) renderer->setShader(shader);
    mapping->Clear();
  }
}

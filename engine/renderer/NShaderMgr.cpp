/*
 * Hands out shaders by name and counts the holders. The first loadShader of a name builds the
 * shader and later ones raise the count: after two loads, the first unloadShader leaves 1 and the
 * second deletes the shader. The clear and device calls are passed on to every held shader.
 */
#include "engine/renderer/NShaderMgr.h"

#include <cstring>

#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/renderer/NShader.h"

NShaderMgr* NShaderMgr::Instance = nullptr;

NShaderMgr* NShaderMgr::GetInstance() {
  if (!Instance) Instance = new NShaderMgr();
  return Instance;
}

void NShaderMgr::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}

NShaderMgr::~NShaderMgr() { freeAll(); }

NShader* NShaderMgr::loadShader(const char* path, NHashedString name) {
  // No count is taken for a null path, so there is nothing to unload afterwards.
  if (!path) return nullptr;
  if (NRefCtdShader* held = shaders(name)) {
    // Shared by name: a different file under a held name still gets the
    // held shader, but the mix-up is worth a line.
    if (!held->path.text || std::strcmp(held->path.text, path) != 0)
      NLog(
          "NShaderMgr::loadShader: %s asked for as \"%s\" is already held from %s; the held shader is shared",
          PrintablePath(path).c_str(), name.getString() ? name.getString() : "",
          PrintablePath(held->path.text ? held->path.text : "").c_str());
    ++held->count;
    return held->shader;
  }
  NRefCtdShader entry;
  entry.shader = new NShader(path, name);
  entry.count = 1;
  entry.path = path;
  shaders.insert(entry, name);
  return entry.shader;
}

void NShaderMgr::unloadShader(NHashedString name) {
  NRefCtdShader* held = shaders(name);
  if (!held) return;
  // Done on every unload, even while other holders remain, so values set earlier are gone for them
  // too.
  held->shader->ClearAllParams();
  if (--held->count > 0) return;
  // held points into the map and is no use once the entry is removed, so the shader pointer is
  // copied out first.
  NShader* shader = held->shader;
  shaders.remove(name);
  delete shader;
}

void NShaderMgr::free(NHashedString name) {
  NRefCtdShader* held = shaders(name);
  if (!held) return;
  if (--held->count > 0) return;
  held->shader->free();
  shaders.remove(name);
}

// Ignores the counts: shader pointers still held elsewhere dangle after this.
void NShaderMgr::freeAll() {
  for (auto& entry : shaders) delete entry.value.shader;
  shaders.clear();
}

NShader* NShaderMgr::get(NHashedString name) {
  NRefCtdShader* held = shaders(name);
  return held ? held->shader : nullptr;
}

bool NShaderMgr::isLoaded(NHashedString name) const { return shaders.exists(name); }

void NShaderMgr::ClearAllParams() {
  for (auto& entry : shaders) entry.value.shader->ClearAllParams();
}

void NShaderMgr::OnLostDevice() {
  for (auto& entry : shaders) entry.value.shader->OnLostDevice();
}

void NShaderMgr::OnResetDevice() {
  for (auto& entry : shaders) entry.value.shader->OnResetDevice();
}

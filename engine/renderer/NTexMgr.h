#pragma once
// Shares textures by name with reference counts, holds the textures of
// render targets, and remembers which shader parameter refers to which
// texture so that a deleted texture never stays bound.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/renderer/NTexture.h"

class NShaderParamMapping;
struct NRendererTextureInfo;

class NTexMgr {
 public:
  struct NRefCtdTexture {
    NTexture* texture = nullptr;  // owned
    int count = 0;
  };

  static NTexMgr* Instance;
  // Created empty on first use; also connects the renderer's texture lookups.
  static NTexMgr* GetInstance();
  static void DestroyInstance();

  NTexture* loadTexture(const char* path, NHashedString name, NTexture::PrepareFn prepare);
  NTexture* makeTexture(const NImage& image, NHashedString name, NTexture::PrepareFn prepare);
  NTexture* makeTexture(int width, int height, NTextureFormat format, NHashedString name, bool mips,
                        bool usage, bool cubeMap);
  bool registerRenderTargetTexture(void* handle, NHashedString name, NRenderTarget* target);

  NTexture* get(NHashedString name);
  bool isLoaded(NHashedString name) const;

  void unloadTexture(NHashedString name);
  void free(NHashedString name);
  void freeAll();

  void BindTextureToParam(NShaderParamMapping* mapping, NHashedString name);
  void ClearBindingsForTexture(NTexture* texture);
  void DoShutdownMessaging() {}

  NUtilMap<NRefCtdTexture, NHashedString> textures;
  NUtilMap<NTexture*, NShaderParamMapping*> bindings;

 private:
  NTexMgr() = default;
  ~NTexMgr();

  // The renderer reaches the manager through these two.
  static bool LookupForRenderer(NHashedString name, NRendererTextureInfo& info);
  static void BindForMapping(NShaderParamMapping* mapping, NHashedString name);

  NUtilVector<NShaderParamMapping*> clearList;  // reused; never shrunk
};

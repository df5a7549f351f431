/*
 * One shared instance, made by the first GetInstance, maps a name to its shader, holder count and
 * path. Every loadShader that returned a shader needs one matching release, while get only looks
 * and takes no count.
 */
#pragma once
// Shares shaders by name with reference counts.

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"

class NShader;

class NShaderMgr {
 public:
  struct NRefCtdShader {
    NShader* shader = nullptr;
    int count = 0;
    NString path;  // the file the name was first loaded from
  };

  static NShaderMgr* GetInstance();
  static void DestroyInstance();

  NShader* loadShader(const char* path, NHashedString name);
  void unloadShader(NHashedString name);
  void free(NHashedString name);
  void freeAll();
  NShader* get(NHashedString name);
  bool isLoaded(NHashedString name) const;
  void ClearAllParams();
  void OnLostDevice();
  void OnResetDevice();
  void DoShutdownMessaging() {}

  NUtilMap<NRefCtdShader, NHashedString> shaders;

 private:
  static NShaderMgr* Instance;
  NShaderMgr() = default;
  // Private, so the instance can only be deleted through DestroyInstance, which also resets the
  // pointer.
  ~NShaderMgr();
};

#pragma once
// One declared parameter of one technique pass, with the typed setters that
// send a value straight to the GPU through the pass's handle.

#include "engine/core/NHashedString.h"
#include "engine/core/math/NMat4.h"
#include "engine/core/math/NVecMath.h"
#include "engine/renderer/NRenderData.h"

class NGLObjectTechniquePass;

class NShaderParamMapping {
 public:
  NShaderParamMapping(const char* name, NGLObjectTechniquePass* pass, EShaderParamType type, int count);
  virtual ~NShaderParamMapping();
  NShaderParamMapping(const NShaderParamMapping&) = delete;
  NShaderParamMapping& operator=(const NShaderParamMapping&) = delete;

  virtual void SetBoolValue(bool value);
  virtual void SetBoolArrayValue(bool* values, unsigned count);
  virtual void SetIntValue(int value);
  virtual void SetIntArrayValue(int* values, unsigned count);
  virtual void SetFloatValue(float value);
  virtual void SetFloatArrayValue(float* values, unsigned count);
  virtual void SetVectorValue(const NVec4& value);
  virtual void SetVectorArrayValue(NVec4* values, unsigned count);
  virtual void SetMatrixValue(const NMat4& value);
  virtual void SetMatrixArrayValue(NMat4* values, unsigned count);
  // Binds the named texture through the parameter's samplers.
  virtual void SetStringValue(NHashedString textureName);
  virtual void Clear();
  virtual NShaderParamMapping* Clone();

  // Where the texture manager records which texture a mapping refers to
  // (null name: drop the record). Installed by the texture manager.
  using BindTextureToParamFn = void (*)(NShaderParamMapping* mapping, NHashedString textureName);
  static BindTextureToParamFn BindTextureToParam;

  void* handle = nullptr;
  NHashedString name;
  EShaderParamType type = ShaderParam_None;
  int count = 0;
  NGLObjectTechniquePass* pass = nullptr;

 private:
  NShaderParamMapping() = default;
};

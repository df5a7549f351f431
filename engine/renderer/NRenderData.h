#pragma once
// Plain values shared across the renderer: vertex stream usages and
// descriptions, viewports, shader parameter types and scopes, and the
// interface of GPU objects rebuilt after a reset.

#include <cstdint>

#include "engine/core/NHashedString.h"

enum StreamUsage : int32_t {
  StreamUsage_Position = 0,
  StreamUsage_Normal = 1,
  StreamUsage_Tangent = 2,
  StreamUsage_Binormal = 3,
  StreamUsage_Color = 4,
  StreamUsage_TexCoord0 = 5,
  StreamUsage_TexCoord7 = 12,
  StreamUsage_BlendIndices = 13,
  StreamUsage_BlendWeight = 14,
  StreamUsage_None = 16,
};

// Per-usage layout: bytes per component, GL component type, components and
// whether bytes are normalised.
int32_t GetStreamElementSize(StreamUsage usage);
uint32_t GetStreamElementType(StreamUsage usage);
int32_t GetStreamElementCount(StreamUsage usage);
bool GetStreamElementNormalization(StreamUsage usage);
// The usage an "Attributes" value word names; StreamUsage_None for none.
// TEXCOORD takes its last character as the set; only sets 0 to 7 exist, so
// a last digit of 8 or 9 is refused rather than landing on another usage.
StreamUsage GetStreamUsageFromWord(const char* word);

struct NVertStr {
  const void* data = nullptr;
  int32_t elementSize = 0;
  StreamUsage usage = StreamUsage_None;
  bool dynamic = false;
};

struct NRenderViewport {
  float X = 0.0f, Y = 0.0f, W = 1.0f, H = 1.0f, N = 0.0f, F = 1.0f;

  bool operator==(const NRenderViewport& o) const;
  bool operator!=(const NRenderViewport& o) const { return !(*this == o); }
};

enum EShaderParamType : int32_t {
  ShaderParam_None = 0,
  ShaderParam_Int = 1,
  ShaderParam_Float = 2,
  ShaderParam_Vector = 3,
  ShaderParam_Matrix = 4,
  ShaderParam_Bool = 5,
  ShaderParam_Texture = 6,
};

enum EParamScope : int32_t {
  ParamScope_Material = 0,
  ParamScope_MaterialInstance = 1,
  ParamScope_Renderable = 2,
  ParamScope_RenderableInstance = 3,
  ParamScope_Count = 4,
};

EShaderParamType GetShaderParamTypeFromWord(const char* word);
EParamScope GetParamScopeFromWord(const char* word);

// A GPU-side object that must be rebuilt after a renderer reset.
class NResource {
 public:
  virtual ~NResource() = default;
  virtual void ReleaseDynamic() = 0;
  virtual void RenewDynamic() = 0;
};

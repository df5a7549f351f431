/*
 * Answers small lookups for the renderer: how a vertex stream's components are laid out, and which
 * usage, parameter type or scope a word stands for. The layout functions are meant to be read
 * together, as bytes per component times components gives a vertex's size in the stream: 4 * 3 =
 * 12 for a position. Word lookups ignore case and accept null.
 */
#include "engine/renderer/NRenderData.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace {
constexpr uint32_t kGLFloat = 0x1406;
constexpr uint32_t kGLUnsignedByte = 0x1401;

// The tolerance scales with the smaller magnitude: 1000 and 1000.005 match, but against 0 it
// shrinks to nothing and only another 0 matches.
bool SameField(float a, float b) {
  return std::fabs(a - b) <= 0.00001f * std::fmin(std::fabs(a), std::fabs(b));
}
}  // namespace

int32_t GetStreamElementSize(StreamUsage usage) {
  if (usage < 0 || usage > 14) return 0;
  return (usage == StreamUsage_Color || usage == StreamUsage_BlendIndices) ? 1 : 4;
}

uint32_t GetStreamElementType(StreamUsage usage) {
  return (usage == StreamUsage_Color || usage == StreamUsage_BlendIndices) ? kGLUnsignedByte : kGLFloat;
}

int32_t GetStreamElementCount(StreamUsage usage) {
  // Unknown usages give -1 here but 0 from GetStreamElementSize, so test the one you call.
  if (usage < 0 || usage > 14) return -1;
  if (usage <= StreamUsage_Binormal) return 3;
  if (usage == StreamUsage_Color || usage == StreamUsage_BlendIndices || usage == StreamUsage_BlendWeight) return 4;
  return 2;
}

// Colour bytes reach the shader as 0 to 1, while blend indices must stay whole numbers.
bool GetStreamElementNormalization(StreamUsage usage) { return usage == StreamUsage_Color; }

StreamUsage GetStreamUsageFromWord(const char* word) {
  if (!word) return StreamUsage_None;
  struct Word {
    const char* text;
    StreamUsage usage;
  };
  static const Word kWords[] = {
      {"POSITION", StreamUsage_Position}, {"NORMAL", StreamUsage_Normal},
      {"COLOR", StreamUsage_Color},       {"TANGENT", StreamUsage_Tangent},
      {"BINORMAL", StreamUsage_Binormal}, {"BLENDINDICES", StreamUsage_BlendIndices},
      {"BLENDWEIGHT", StreamUsage_BlendWeight},
  };
  for (const Word& w : kWords) {
    // Compares only the length of the table word, so a suffix is accepted: "NORMAL0" is a normal.
    if (strncasecmp(word, w.text, std::strlen(w.text)) == 0) return w.usage;
  }
  if (strncasecmp(word, "TEXCOORD", 8) == 0) {
    size_t n = std::strlen(word);
    // The prefix match guarantees at least 8 characters. "TEXCOORD3" gives usage 5 + 3 = 8, and
    // plain "TEXCOORD" ends in a letter and means set 0.
    char last = word[n - 1];
    int set = (last >= '0' && last <= '9') ? last - '0' : 0;
    if (set > 7) return StreamUsage_None;
    return StreamUsage(StreamUsage_TexCoord0 + set);
  }
  return StreamUsage_None;
}

bool NRenderViewport::operator==(const NRenderViewport& o) const {
  return SameField(X, o.X) && SameField(Y, o.Y) && SameField(W, o.W) && SameField(H, o.H) && SameField(N, o.N) &&
         SameField(F, o.F);
}

EShaderParamType GetShaderParamTypeFromWord(const char* word) {
  struct Word {
    const char* text;
    EShaderParamType type;
  };
  static const Word kWords[] = {{"int", ShaderParam_Int},   {"float", ShaderParam_Float},
                                {"vector", ShaderParam_Vector}, {"matrix", ShaderParam_Matrix},
                                {"bool", ShaderParam_Bool}, {"texture", ShaderParam_Texture}};
  if (!word) return ShaderParam_None;
  // The whole word must match here, so "float4" gives ShaderParam_None.
  for (const Word& w : kWords)
    if (strcasecmp(word, w.text) == 0) return w.type;
  return ShaderParam_None;
}

EParamScope GetParamScopeFromWord(const char* word) {
  if (!word) return ParamScope_Material;
  if (strcasecmp(word, "matinst") == 0) return ParamScope_MaterialInstance;
  if (strcasecmp(word, "renderable") == 0) return ParamScope_Renderable;
  if (strcasecmp(word, "rendinst") == 0 || strcasecmp(word, "instance") == 0) return ParamScope_RenderableInstance;
  // Unknown words fall back to the material scope, so a misspelt scope can't be told from a real
  // one.
  return ParamScope_Material;
}

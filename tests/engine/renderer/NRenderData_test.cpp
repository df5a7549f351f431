/*
 * Runs the lookups of the render data header against tables of inputs and expected answers. Words
 * become stream usages, parameter types or scopes, a usage becomes the layout of its vertex
 * stream, and viewports compare with a tolerance. The tests set up no renderer and share no state.
 */
#include "engine/renderer/NRenderData.h"

#include <gtest/gtest.h>

TEST(NRenderData, AttributeWordsGiveUsages) {
  struct Case {
    const char* word;
    StreamUsage usage;
  };
  // Case does not matter, and a texture set n from 0 to 7 gives usage 5 + n: texcoord1 gives 6,
  // TEXCOORD7 gives 12. An ending that is no single digit, as in TEXCOORD10 or TEXCOORDx, counts
  // as set 0 and gives 5.
  const Case kCases[] = {
      {"POSITION", StreamUsage_Position}, {"position0", StreamUsage_Position}, {"NORMAL", StreamUsage_Normal},
      {"COLOR1", StreamUsage_Color},      {"Tangent", StreamUsage_Tangent},    {"BINORMAL", StreamUsage_Binormal},
      {"BLENDINDICES", StreamUsage_BlendIndices}, {"BLENDWEIGHT", StreamUsage_BlendWeight},
      {"texcoord1", StreamUsage(6)},      {"TEXCOORD", StreamUsage(5)},        {"TEXCOORD7", StreamUsage(12)},
      {"TEXCOORD10", StreamUsage(5)},     {"TEXCOORDx", StreamUsage(5)},
      // Sets 8 and 9 do not exist: refused instead of landing on blend usages.
      {"TEXCOORD8", StreamUsage_None},    {"TEXCOORD9", StreamUsage_None},     {"FOG", StreamUsage_None},
      {"", StreamUsage_None},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(GetStreamUsageFromWord(c.word), c.usage);
  }
}

TEST(NRenderData, StreamLayoutPerUsage) {
  struct Case {
    int usage;
    int size;
    uint32_t type;
    int count;
    bool normalised;
  };
  // The size is for one component, so usage 0 takes 3 * 4 = 12 bytes and usage 4 takes 4 * 1 = 4.
  // Usages without a layout give size 0 and count -1, but still a type.
  const Case kCases[] = {
      {0, 4, 0x1406, 3, false},  {3, 4, 0x1406, 3, false},  {4, 1, 0x1401, 4, true},   {5, 4, 0x1406, 2, false},
      {12, 4, 0x1406, 2, false}, {13, 1, 0x1401, 4, false}, {14, 4, 0x1406, 4, false}, {15, 0, 0x1406, -1, false},
      {16, 0, 0x1406, -1, false}, {-1, 0, 0x1406, -1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.usage);
    StreamUsage u = StreamUsage(c.usage);
    EXPECT_EQ(GetStreamElementSize(u), c.size);
    EXPECT_EQ(GetStreamElementType(u), c.type);
    EXPECT_EQ(GetStreamElementCount(u), c.count);
    EXPECT_EQ(GetStreamElementNormalization(u), c.normalised);
  }
}

TEST(NRenderData, ViewportsCompareRelatively) {
  const NRenderViewport full;
  NRenderViewport nearlyFull;
  // The difference is a millionth of the value itself, which the relative tolerance accepts. The
  // same difference from 0 in X is not.
  nearlyFull.W = 1.000001f;
  NRenderViewport shifted;
  shifted.X = 0.000001f;
  EXPECT_TRUE(full == nearlyFull);
  EXPECT_FALSE(full != nearlyFull);
  // A zero field equals only an exact zero.
  EXPECT_FALSE(full == shifted);
  EXPECT_TRUE(full != shifted);
}

TEST(NRenderData, ParameterTypeAndScopeWords) {
  struct TypeCase {
    const char* word;
    EShaderParamType type;
  };
  // The whole word has to match apart from case, so neither a suffix nor a leading space is
  // accepted.
  const TypeCase kTypes[] = {{"int", ShaderParam_Int},       {"Float", ShaderParam_Float},
                             {"VECTOR", ShaderParam_Vector}, {"matrix", ShaderParam_Matrix},
                             {"bool", ShaderParam_Bool},     {"texture", ShaderParam_Texture},
                             {"float4", ShaderParam_None},   {" float", ShaderParam_None}};
  for (const TypeCase& c : kTypes) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(GetShaderParamTypeFromWord(c.word), c.type);
  }
  struct ScopeCase {
    const char* word;
    EParamScope scope;
  };
  // Unlike a type, a scope has no "none" answer here: an unknown word falls back to the material
  // scope.
  const ScopeCase kScopes[] = {{"material", ParamScope_Material},
                               {"MatInst", ParamScope_MaterialInstance},
                               {"renderable", ParamScope_Renderable},
                               {"rendinst", ParamScope_RenderableInstance},
                               {"Instance", ParamScope_RenderableInstance},
                               {" MatInst", ParamScope_Material},
                               {"global", ParamScope_Material}};
  for (const ScopeCase& c : kScopes) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(GetParamScopeFromWord(c.word), c.scope);
  }
}

// Render and sampler states of a pass's state file, applied over the recording GL seam.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/renderer/RendererTestSupport.h"

namespace {
// Turns short INI texts into passes and checks the exact GL calls their states cause. The use()
// helper parses a text, builds both state maps, makes the pass current and empties the recorder,
// so gl.calls afterwards holds just what UpdateRenderStates or UpdateTextureStates sent. Sampler
// cases also pass through NRenderer::TextureLookup, answered by OneTexture with the mip count in
// gMipLevels. The last test needs no pass: it asks the static word tables directly.
class States : public RecordedRenderer {
 protected:
  // The renderer drops its pointer first, so currentPass never refers to a released pass.
  void TearDown() override {
    r->currentPass = nullptr;
    for (NGLObjectTechniquePass* p : passes) NGLObjMgr::ReleaseObject(p);
    RecordedRenderer::TearDown();
  }
  // A pass made current with the given state file.
  NGLObjectTechniquePass* use(const char* state) {
    NGLObjectTechniquePass* p = new NGLObjectTechniquePass(NString("P"));
    p->stateFile.BuildINIFile(state, int(std::strlen(state)), true, true);
    // The maps are built after parsing because the parsed state file is their source.
    p->BuildRenderStateMap();
    p->BuildTextureStateMap();
    passes.push_back(p);
    r->currentPass = p;
    // Cleared last, so nothing recorded while the pass was set up counts in a test's exact
    // comparison.
    gl.clearCalls();
    return p;
  }
  std::vector<NGLObjectTechniquePass*> passes;
};

// OneTexture has no parameter for a wanted mip count, so the sampler test sets it here before each
// update.
int32_t gMipLevels = 1;
// Accepts whatever name it is asked for, so a test can use a texture name without creating a
// texture.
bool OneTexture(NHashedString, NRendererTextureInfo& info) {
  info.glName = 5;
  info.mipLevels = gMipLevels;
  return true;
}
}  // namespace

TEST_F(States, BlendAndAlphaFunctionsApplyOnceAfterTheOtherStates) {
  use("[RenderStates]\nSrcBlend=SrcAlpha\nDestBlend=InvSrcAlpha\nAlphaBlendEnable=TRUE\nAlphaFunc=GreaterEqual\n"
      "AlphaRef=128\nZFunc=LessEqual\nStencilEnable=True\nMadeUp=True\n");
  r->UpdateRenderStates();
  ASSERT_GE(gl.calls.size(), 4u);
  EXPECT_EQ(gl.count("Enable(0xbe2)"), 1);  // value words ignore case
  EXPECT_TRUE(gl.has("DepthFunc(0x203)"));
  // Only the last two positions are fixed: blend and alpha each combine two keys and are sent
  // after the single-key states. Enable and DepthFunc may come in either order.
  const size_t n = gl.calls.size();
  EXPECT_EQ(gl.calls[n - 2], "BlendFunc(0x302, 0x303)");
  EXPECT_EQ(gl.calls[n - 1], "AlphaFunc(0x206, 0.501961)");  // 128 / 255
  EXPECT_EQ(n, 4u);  // StencilEnable and unknown names touch nothing
}

TEST_F(States, HalfGivenPairsChangeNothingAndReferencesClamp) {
  struct Case {
    const char* state;
    std::vector<std::string> expected;
  };
  // A lone SrcBlend or AlphaRef sends nothing. References are clamped to 0..255 and divided by
  // 255, so 300 gives 1 and -5 gives 0, while the non-number abc gives 0. Unknown words fall back
  // to 0x207 for the alpha function and to solid fill; ZEnable=yes counts as false.
  const Case kCases[] = {
      {"[RenderStates]\nSrcBlend=One\n", {}},
      {"[RenderStates]\nAlphaRef=10\n", {}},
      {"[RenderStates]\nAlphaFunc=Less\nAlphaRef=300\n", {"AlphaFunc(0x201, 1)"}},
      {"[RenderStates]\nAlphaFunc=Never\nAlphaRef=-5\n", {"AlphaFunc(0x200, 0)"}},
      {"[RenderStates]\nAlphaFunc=Bogus\nAlphaRef=abc\n", {"AlphaFunc(0x207, 0)"}},
      {"[RenderStates]\nZWriteEnable=False\n", {"DepthMask(0)"}},
      {"[RenderStates]\nZEnable=yes\n", {"Disable(0xb71)"}},
      {"[RenderStates]\nFillMode=Wireframe\n", {"PolygonMode(0x408, 0x1b01)"}},
      {"[RenderStates]\nFillMode=Solidd\n", {"PolygonMode(0x408, 0x1b02)"}},
      {"[RenderStates]\nCullMode=CW\n", {"Enable(0xb44)", "FrontFace(0x901)"}},
      {"[RenderStates]\nCullMode=ccw\n", {"Enable(0xb44)", "FrontFace(0x900)"}},
      {"[RenderStates]\nCullMode=None\n", {"Disable(0xb44)", "FrontFace(0x901)"}},
      // A word outside the cull table leaves culling alone.
      {"[RenderStates]\nCullMode=Sideways\n", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.state);
    use(c.state);
    r->UpdateRenderStates();
    EXPECT_EQ(gl.calls, c.expected);
  }
}

TEST_F(States, RenderStateValuesAreCollectedForTheDeveloperTable) {
  use("[RenderStates]\nFillMode=Point\n");
  use("[RenderStates]\nFillMode=Wireframe\n");
  // Values gather per state name over both passes, so the second use() must not replace what the
  // first one added. Building the passes is enough; no states are applied here.
  const NUtilSet<NHashedString>* seen = NGLObjectTechniquePass::DEBUG_RSM(NHashedString("FillMode", true));
  ASSERT_NE(seen, nullptr);
  EXPECT_TRUE(seen->exists(NHashedString("Point")));
  EXPECT_TRUE(seen->exists(NHashedString("Wireframe")));
}

TEST_F(States, SamplerStatesActOnTheBoundTexture) {
  NRenderer::TextureLookup = &OneTexture;
  struct Case {
    const char* state;
    int32_t mipLevels;
    std::vector<std::string> expected;
  };
  // MinFilter and MipFilter work as a pair: alone, MinFilter sends nothing. With 1 or -1 levels
  // the mip part is dropped, so Linear with Point gives 0x2601; with 4 levels it gives 0x2701.
  // BorderColor is read as alpha, red, green, blue but sent with alpha last: 0x80FF0000 becomes 1,
  // 0, 0, 0.501961, and unreadable digits count as 0.
  const Case kCases[] = {
      {"[S]\nAddressU=Clamp\nAddressV=MirrorOnce\n", 1,
       {"TexParameteri(0xde1, 0x2802, 0x812f)", "TexParameteri(0xde1, 0x2803, 0x8743)"}},
      {"[S]\nAddressU=Border\nAddressV=Mirrored\n", 1,
       {"TexParameteri(0xde1, 0x2802, 0x812d)", "TexParameteri(0xde1, 0x2803, 0x2901)"}},
      {"[S]\nMagFilter=Point\n", 1, {"TexParameteri(0xde1, 0x2800, 0x2600)"}},
      {"[S]\nMinFilter=Linear\nMipFilter=Point\n", 1, {"TexParameteri(0xde1, 0x2801, 0x2601)"}},
      {"[S]\nMinFilter=Linear\nMipFilter=Point\n", 4, {"TexParameteri(0xde1, 0x2801, 0x2701)"}},
      {"[S]\nMinFilter=Point\nMipFilter=None\n", -1, {"TexParameteri(0xde1, 0x2801, 0x2600)"}},
      {"[S]\nMinFilter=Point\nMipFilter=None\n", 3, {"TexParameteri(0xde1, 0x2801, 0x2702)"}},
      {"[S]\nMinFilter=Point\n", 3, {}},
      {"[S]\nBorderColor=0x80FF0000\n", 1, {"TexParameterfv(0xde1, 0x1004, 1, 0, 0, 0.501961)"}},
      {"[S]\nBorderColor=0xzz00ff00\n", 1, {"TexParameterfv(0xde1, 0x1004, 0, 1, 0, 0)"}},
      // Too short to hold a colour: ignored instead of read past its end.
      {"[S]\nBorderColor=0x80FF\n", 1, {}},
      {"[S]\nTexture=Diffuse\nUnknown=Point\n", 1, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.state);
    gMipLevels = c.mipLevels;
    use(c.state);
    r->UpdateTextureStates(NHashedString("S", true), NHashedString("Tex"));
    EXPECT_EQ(gl.calls, c.expected);
  }
  // A sampler the pass does not describe changes nothing.
  r->UpdateTextureStates(NHashedString("Other", true), NHashedString("Tex"));
  // The table's last case left the list empty, so no clearing is needed before this check.
  EXPECT_TRUE(gl.calls.empty());
}

TEST(RendererStateTables, WordsMapToGLValues) {
  struct Case {
    const char* word;
    uint32_t compare, blend, fill, address, filter;
  };
  // Each word goes through all five tables, so a row also shows the fallbacks 0x207, 1, 0x1b02,
  // 0x2901 and 0x2601. Point, for example, is known only to the fill and filter tables.
  const Case kCases[] = {
      {"Never", 0x200, 1, 0x1b02, 0x2901, 0x2601},    {"Equal", 0x202, 1, 0x1b02, 0x2901, 0x2601},
      {"Greater", 0x204, 1, 0x1b02, 0x2901, 0x2601},  {"NotEqual", 0x205, 1, 0x1b02, 0x2901, 0x2601},
      {"Zero", 0x207, 0, 0x1b02, 0x2901, 0x2601},     {"SrcColor", 0x207, 0x300, 0x1b02, 0x2901, 0x2601},
      {"InvSrcColor", 0x207, 0x301, 0x1b02, 0x2901, 0x2601}, {"DestAlpha", 0x207, 0x304, 0x1b02, 0x2901, 0x2601},
      {"InvDestAlpha", 0x207, 0x305, 0x1b02, 0x2901, 0x2601}, {"DestColor", 0x207, 0x306, 0x1b02, 0x2901, 0x2601},
      {"InvDestColor", 0x207, 0x307, 0x1b02, 0x2901, 0x2601}, {"SrcAlphaSat", 0x207, 0x308, 0x1b02, 0x2901, 0x2601},
      {"BothSrcAlpha", 0x207, 1, 0x1b02, 0x2901, 0x2601},   {"Point", 0x207, 1, 0x1b00, 0x2901, 0x2600},
      {"Mirror", 0x207, 1, 0x1b02, 0x8370, 0x2601},         {"Wrap", 0x207, 1, 0x1b02, 0x2901, 0x2601},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(NRenderer::GetCompareFunc(NHashedString(c.word)), c.compare);
    EXPECT_EQ(NRenderer::GetBlendFunc(NHashedString(c.word)), c.blend);
    EXPECT_EQ(NRenderer::GetFillFunc(NHashedString(c.word)), c.fill);
    EXPECT_EQ(NRenderer::GetAddressMode(NHashedString(c.word, true)), c.address);
    EXPECT_EQ(NRenderer::GetFilterMode(NHashedString(c.word, true)), c.filter);
  }
  // Arbitrary start values: an unknown cull word must leave both outputs as they were.
  uint32_t front = 77;
  uint8_t enabled = 9;
  NRenderer::GetCullFunc(NHashedString("Diagonal"), front, enabled);
  EXPECT_EQ(front, 77u);
  EXPECT_EQ(enabled, 9);
  EXPECT_TRUE(NRenderer::GetBoolean(NHashedString("true")));
  EXPECT_FALSE(NRenderer::GetBoolean(NHashedString("False")));
  EXPECT_FALSE(NRenderer::GetBoolean(NHashedString("1")));
}

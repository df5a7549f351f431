// The pass-tree walk over the recording GL seam: lazy target and viewport
// changes, batching by technique, the four parameter scopes, visibility and
// renderables that cannot be drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NFileIO.h"
#include "engine/core/NStreamMgr.h"
#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTexMgr.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"

namespace {

const char* kState =
    "[Uniforms]\nMatColor=vector,1,material\nInstTint=vector,1,matinst\n"
    "World=matrix,1,renderable\nLocal=matrix,1,rendinst\n";

// Locations the recorder answers: one per scope.
constexpr int kMatColor = 1, kInstTint = 2, kWorld = 3, kLocal = 4;

struct WalkMaterial : NMaterial {
  bool SetParam(NShaderParamMapping* m, NHashedString pass, NShaderParamInformant* asker) override {
    static const NHashedString kColor("MatColor"), kTint("InstTint");
    if (m->name == kColor || m->name == kTint) {
      m->SetVectorValue(NVec4(1, 0, 0, 1));
      return true;
    }
    return NMaterial::SetParam(m, pass, asker);
  }
};

struct WalkRenderable : NRenderable {
  explicit WalkRenderable(std::vector<std::string>* d, const char* n) : draws(d), name(n) {}
  bool SetParam(NShaderParamMapping* m, NHashedString pass, NShaderParamInformant* asker) override {
    static const NHashedString kWorldName("World"), kLocalName("Local");
    if (m->name == kWorldName || m->name == kLocalName) {
      m->SetMatrixValue(NMat4());
      return true;
    }
    return NRenderable::SetParam(m, pass, asker);
  }
  void RenderWith(NRenderer*, NRenderableInst* instance) override {
    draws->push_back(std::string(name) + (instance ? "+inst" : ""));
  }
  std::vector<std::string>* draws;
  const char* name;
};

struct WalkInstance : NRenderableInst {
  bool SetParam(NShaderParamMapping* m, NHashedString pass, NShaderParamInformant* asker) override {
    static const NHashedString kLocalName("Local");
    if (m->name == kLocalName) {
      m->SetMatrixValue(NMat4());
      return true;
    }
    return NRenderableInst::SetParam(m, pass, asker);
  }
};

class Walk : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    dir = std::filesystem::path(user.root()) / "fx";
    std::filesystem::create_directories(dir);
    NStreamMgr::GetInstance()->AddSourceFolder(dir.c_str());
    std::ofstream(dir / "walk_GLSL.xml") << "<technique name=\"A\"><pass name=\"P0\"></pass></technique>"
                                            "<technique name=\"B\"><pass name=\"P0\"></pass>"
                                            "<pass name=\"P1\"></pass></technique>";
    for (const char* prefix : {"walk_A_P0", "walk_B_P0", "walk_B_P1"}) {
      std::ofstream(dir / (std::string(prefix) + "_VS.glsl")) << "void main() {}";
      std::ofstream(dir / (std::string(prefix) + "_PS.glsl")) << "void main() {}";
      std::ofstream(dir / (std::string(prefix) + "_State.ini")) << kState;
    }
    gl.activeUniforms = {
        {"MatColor", 1, 0x8B52}, {"InstTint", 1, 0x8B52}, {"World", 1, 0x8B5C}, {"Local", 1, 0x8B5C}};
    gl.uniformLocations = {
        {"MatColor", kMatColor}, {"InstTint", kInstTint}, {"World", kWorld}, {"Local", kLocal}};
    shader = std::make_unique<NShader>("walk.fxo", NHashedString("Walk"));
    matA.SetDefaultTechnique(shader.get(), NHashedString("A"));
    matB.SetDefaultTechnique(shader.get(), NHashedString("B"));
    r->backBufferWidth = r->targetWidth = 640;
    r->backBufferHeight = r->targetHeight = 480;
    r->rootPass = new NRenderPass_Subpasses(NHashedString("__TROV_Root_Pass"));
  }
  void TearDown() override {
    instances.clear();
    shader.reset();
    NTexMgr::DestroyInstance();
    NStreamMgr::DestroyInstance();
    RecordedRenderer::TearDown();
  }

  // A draw-groups pass under the root drawing one group.
  NRenderGroup* drawnGroup() {
    NRenderGroup* g = r->CreateRenderGroup(NHashedString("G"));
    auto* draw = r->CreateRenderPass<NRenderPass_DrawGroups>(NHashedString("Draw"));
    draw->groups.pushUniqueElement(g);
    r->rootPass->children.pushUniqueElement(draw);
    return g;
  }
  // A pass under the root that sets target and clears it.
  NRenderPassInterface* clearedTarget(NRenderTarget* target) {
    auto* toTarget = r->CreateRenderPass<NRenderPass_SetTarget>(NHashedString("ToTarget"));
    toTarget->target = target;
    auto* clear = r->CreateRenderPass<NRenderPass_Clear>(NHashedString("Clear"));
    clear->clearColor = true;
    toTarget->children.push(clear);
    r->rootPass->children.push(toTarget);
    return toTarget;
  }
  WalkInstance* instanceOf(NRenderable& templ) {
    instances.push_back(std::make_unique<WalkInstance>());
    instances.back()->SetTemplate(&templ);
    return instances.back().get();
  }
  int uniformSends(int location) const {
    return gl.count("Uniform4f(" + std::to_string(location) + ",") +
           gl.count("UniformMatrix4fv(" + std::to_string(location) + ",");
  }

  trov_test::TempUserFolder user;
  trov_test::ScopedCore core{"WalkTest", true};
  std::filesystem::path dir;
  std::unique_ptr<NShader> shader;
  WalkMaterial matA, matB;
  std::vector<std::string> draws;
  WalkRenderable t1{&draws, "T1"}, t2{&draws, "T2"};
  std::vector<std::unique_ptr<WalkInstance>> instances;
};

}  // namespace

TEST_F(Walk, RunsSharingATechniqueDrawAsOneBatchAndTemplateScopesAreSentOncePerRun) {
  t1.material = &matA;
  t2.material = &matB;
  NRenderGroup* g = drawnGroup();
  // Interleaved on purpose: the sort brings each technique's renderables together.
  for (int i = 0; i < 3; ++i) {
    g->AddRenderable(instanceOf(t1));
    g->AddRenderable(instanceOf(t2));
  }
  gl.clearCalls();
  r->RenderAll();

  // Technique A has one pass and B two: three programs made current.
  EXPECT_EQ(gl.count("UseProgram("), 3);
  // Template scopes once per technique pass (the templates never change within a run).
  EXPECT_EQ(uniformSends(kMatColor), 3);
  EXPECT_EQ(uniformSends(kWorld), 3);
  // Instance scopes for every renderable in every pass: 3 x 1 + 3 x 2.
  EXPECT_EQ(uniformSends(kInstTint), 9);
  EXPECT_EQ(uniformSends(kLocal), 9);
  ASSERT_EQ(draws.size(), 9u);
  // Within a pass all of one technique's renderables are drawn before the next pass.
  int switches = 0;
  for (size_t i = 1; i < draws.size(); ++i) switches += draws[i] != draws[i - 1];
  EXPECT_EQ(switches, 1);

  // A second frame sends the same again: nothing is remembered between frames.
  gl.clearCalls();
  draws.clear();
  r->RenderAll();
  EXPECT_EQ(gl.count("UseProgram("), 3);
  EXPECT_EQ(draws.size(), 9u);
}

TEST_F(Walk, HiddenInstancesAndEveryInstanceOfAHiddenTemplateAreSkipped) {
  t1.material = &matA;
  t2.material = &matA;
  NRenderGroup* g = drawnGroup();
  WalkInstance* hidden = instanceOf(t1);
  hidden->visible = false;
  g->AddRenderable(hidden);
  g->AddRenderable(instanceOf(t1));
  g->AddRenderable(instanceOf(t2));
  g->AddRenderable(instanceOf(t2));
  t2.visible = false;
  r->RenderAll();
  EXPECT_EQ(draws, std::vector<std::string>{"T1+inst"});

  // An invisible group touches no state at all.
  g->visible = false;
  gl.clearCalls();
  r->RenderAll();
  EXPECT_EQ(gl.count("UseProgram("), 0);
}

TEST_F(Walk, RenderablesWithoutMaterialOrTechniqueAreSkippedAndLoggedOnce) {
  t1.material = &matA;
  NMaterial noTechnique;
  WalkRenderable bare{&draws, "Bare"}, untechnical{&draws, "Untechnical"};
  untechnical.material = &noTechnique;
  NRenderGroup* g = drawnGroup();
  g->AddRenderable(&bare);
  g->AddRenderable(&t1);
  g->AddRenderable(&untechnical);

  testing::internal::CaptureStdout();
  r->RenderAll();
  r->RenderAll();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(draws, (std::vector<std::string>{"T1", "T1"}));
  auto occurrences = [&](const std::string& what) {
    int n = 0;
    for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(occurrences("skipped: it has no material"), 1) << out;
  EXPECT_EQ(occurrences("skipped: its material has no technique for the pass"), 1) << out;
}

TEST_F(Walk, TargetAndViewportChangesWaitForTheNextClearOrDraw) {
  NRenderTarget target(gNullStr, 64, 32, NTextureFormat_RGBA, false, false);
  const uint32_t fb = static_cast<const NGLObject*>(target.framebuffer)->glName;
  auto* toTarget = r->CreateRenderPass<NRenderPass_SetTarget>(NHashedString("ToTarget"));
  toTarget->target = &target;
  auto* clearTarget = r->CreateRenderPass<NRenderPass_Clear>(NHashedString("ClearTarget"));
  clearTarget->clearColor = true;
  toTarget->children.push(clearTarget);
  // Around an empty subtree nothing is bound.
  auto* empty = r->CreateRenderPass<NRenderPass_SetTarget>(NHashedString("Empty"));
  empty->target = &target;
  empty->children.push(r->CreateRenderPass<NRenderPass_SetViewport>(NHashedString("EmptyViewport")));
  auto* toBack = r->CreateRenderPass<NRenderPass_SetTarget>(NHashedString("ToBack"));
  auto* viewport = r->CreateRenderPass<NRenderPass_SetViewport>(NHashedString("Viewport"));
  viewport->viewport = NRenderViewport{0.25f, 0.1f, 0.5f, 0.5f, 0.0f, 1.0f};
  auto* clearBack = r->CreateRenderPass<NRenderPass_Clear>(NHashedString("ClearBack"));
  clearBack->clearDepth = true;
  viewport->children.push(clearBack);
  toBack->children.push(viewport);
  toBack->children.push(clearBack);  // after the viewport pass: the full target again
  for (NRenderPassInterface* p :
       {static_cast<NRenderPassInterface*>(empty), static_cast<NRenderPassInterface*>(toTarget),
        static_cast<NRenderPassInterface*>(toBack)})
    r->rootPass->children.push(p);

  gl.clearCalls();
  r->RenderAll();
  const std::vector<std::string> expected = {
      "BindFramebuffer(0x8ca9, " + std::to_string(fb) + ")",
      "Viewport(0, 0, 64, 32)",
      "Scissor(0, 0, 64, 32)",
      "Viewport(0, 0, 64, 32)",
      "Scissor(0, 0, 64, 32)",
      "DepthRange(0, 1)",
      "Clear(0x4000)",
      "BindFramebuffer(0x8ca9, 0)",
      "Viewport(0, 0, 640, 480)",
      "Scissor(0, 0, 640, 480)",
      "Viewport(160, 192, 320, 240)",
      "Scissor(160, 192, 320, 240)",
      "DepthRange(0, 1)",
      "Clear(0x500)",
      "Viewport(0, 0, 640, 480)",
      "Scissor(0, 0, 640, 480)",
      "DepthRange(0, 1)",
      "Clear(0x500)",
  };
  std::vector<std::string> relevant;
  for (const std::string& c : gl.calls)
    if (c.rfind("BindFramebuffer", 0) == 0 || c.rfind("Viewport", 0) == 0 || c.rfind("Scissor", 0) == 0 ||
        c.rfind("DepthRange", 0) == 0 || c.rfind("Clear(", 0) == 0)
      relevant.push_back(c);
  EXPECT_EQ(relevant, expected);

  // The next frame starts from an unknown binding: the back buffer frame
  // ends on is bound again by the first switch, and the target as well.
  r->rootPass->children.clear();
  r->rootPass->children.push(toBack);
  gl.clearCalls();
  r->RenderAll();
  EXPECT_EQ(gl.count("BindFramebuffer(0x8ca9, 0)"), 1);
}

TEST_F(Walk, NestedViewportsApplyInnermostFirstAndTheOuterAgainAfter) {
  // Outer: the upper half; inner: the right half of the target. Each applies
  // relative to the whole target, as the record says.
  auto* outer = r->CreateRenderPass<NRenderPass_SetViewport>(NHashedString("Outer"));
  outer->viewport = NRenderViewport{0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f};
  auto* inner = r->CreateRenderPass<NRenderPass_SetViewport>(NHashedString("Inner"));
  inner->viewport = NRenderViewport{0.5f, 0.0f, 0.5f, 1.0f, 0.25f, 0.75f};
  auto* clearInner = r->CreateRenderPass<NRenderPass_Clear>(NHashedString("ClearInner"));
  clearInner->clearColor = true;
  auto* clearOuter = r->CreateRenderPass<NRenderPass_Clear>(NHashedString("ClearOuter"));
  clearOuter->clearColor = true;
  inner->children.push(clearInner);
  outer->children.push(inner);
  outer->children.push(clearOuter);
  r->rootPass->children.push(outer);

  gl.clearCalls();
  r->RenderAll();
  std::vector<std::string> viewports;
  for (const std::string& c : gl.calls)
    if (c.rfind("Viewport", 0) == 0 || c.rfind("DepthRange", 0) == 0) viewports.push_back(c);
  const std::vector<std::string> expected = {
      "Viewport(320, 0, 320, 480)",  // inner, at the clear inside it
      "DepthRange(0.25, 0.75)",
      "Viewport(0, 240, 640, 240)",  // outer again: the upper half, measured from the top
      "DepthRange(0, 1)",
  };
  EXPECT_EQ(viewports, expected);
}

TEST_F(Walk, DumpRequestWritesEachTargetSwitchIntoThePerUserFolder) {
  NRenderTarget target(gNullStr, 4, 2, NTextureFormat_RGBA, false, false);
  // The same target twice in a row: one switch, one dump.
  r->rootPass->children.push(clearedTarget(&target));

  r->dumpRequest = true;
  r->RenderAll();
  EXPECT_FALSE(r->dumpRequest);
  EXPECT_EQ(r->dumpCounter, 1);
  const NString path = GetGameDataPath(NString("RENDER_TARGET_OUTPUT_0000.bmp"), PathTarget_File);
  EXPECT_TRUE(std::filesystem::exists(path.text)) << path.text;
  EXPECT_FALSE(std::filesystem::exists("RENDER_TARGET_OUTPUT_0000.bmp"));

  r->RenderAll();  // no request: nothing more
  EXPECT_EQ(r->dumpCounter, 1);
}

// A render-target dump is written only as a plain file, like the game's
// other files: a fifo (read or not), a link to a device or a socket at its
// name is refused with a logged line and left as it was, and the render
// walk never waits on it.
TEST_F(Walk, DumpRequestLeavesWhatIsNoPlainFileAtTheDumpsName) {
  NRenderTarget target(gNullStr, 4, 2, NTextureFormat_RGBA, false, false);
  clearedTarget(&target);
  const NString path = GetGameDataPath(NString("RENDER_TARGET_OUTPUT_0000.bmp"), PathTarget_File);
  ASSERT_GT(path.length, 0);
  std::filesystem::create_directories(std::filesystem::path(path.text).parent_path());
  EXPECT_EQ(trov_test::SaveLeavesWhatIsNoPlainFile(path.text, "Image file",
                                                   [&](const std::string&) {
                                                     r->dumpRequest = true;
                                                     r->RenderAll();
                                                     return false;
                                                   }),
            "");
}

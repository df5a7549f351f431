// The renderer on a real GL context: clears, draws and effects read back as pixels.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NPlainEntity.h"
#include "engine/entity/NRenderInterface.h"
#include "engine/entity/NSerialResource.h"
#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NShaderParamInformant.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTechnique.h"
#include "engine/renderer/NVertBuf.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"
#include "tests/support/TestPaths.h"

using trov_test::GLContext;

namespace {

using renderer_test::kBlackPixel;
using renderer_test::kGreenPixel;
using renderer_test::kRedPixel;

using trov_test::SourceDir;

// Supplies the parameters a material would, starting black.
class ColourInformant : public renderer_test::BasicInformant {
 public:
  ColourInformant() : BasicInformant(NVec4(0, 0, 0, 1)) {}
};

class RendererGL : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a context no renderer is started, which is why each test checks ctx before it
    // touches NRenderer::Instance.
    if (!ctx.ok()) return;
    renderer_test::StartRenderer(ctx);
    NStreamMgr::GetInstance()->AddSourceFolder((SourceDir() + "/data/effects").c_str());
  }
  // The context is a member, so it still exists while the renderer is destroyed here.
  void TearDown() override {
    NRenderer::DestroyInstance();
    NStreamMgr::DestroyInstance();
  }

  // The rectangle limits clears as well as draws, so tests call this before clearing the whole
  // target.
  void fullViewport() { NRenderer::Instance->setViewportRect(0, 0, ctx.width(), ctx.height()); }

  // Draws the lower-left half of the target: (-1,-1), (1,-1), (-1,1).
  void drawTriangle(NShader& shader, const char* technique, ColourInformant& informant) {
    // A failed ASSERT in this helper returns only from the helper; the calling test goes on to its
    // pixel checks.
    NRenderer* r = NRenderer::Instance;
    NTechnique* t = shader.GetTechnique(NHashedString(technique));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->techniqueHandle, nullptr);
    r->setShader(&shader);
    r->setTechnique(t->techniqueHandle);
    r->beginTechnique();
    // Only pass 0 is drawn below, so a technique with more passes would be shown incompletely.
    ASSERT_EQ(r->techniquePassCount, 1u);
    ASSERT_TRUE(r->beginPass(0));
    bool assigned = false;
    // One informant answers for all scopes, so the parameters arrive whichever scope the effect's
    // state file gives them. The pass must already be current, since it is handed to AssignParams.
    for (int scope = 0; scope < ParamScope_Count; ++scope)
      shader.AssignParams(EParamScope(scope), &informant, gNullStr, assigned, r->currentPass);
    EXPECT_TRUE(assigned);
    const float positions[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0};
    // The u coordinate follows x, from 0 at the left edge to 1 at the right, which the textured
    // test relies on.
    const float uvs[] = {0, 0, 1, 0, 0, 1};
    NVertStr streams[2];
    streams[0].data = positions;
    // Element sizes are in bytes: three floats make 12 here, and two make 8 for the texture
    // coordinates.
    streams[0].elementSize = 12;
    streams[0].usage = StreamUsage_Position;
    streams[1].data = uvs;
    streams[1].elementSize = 8;
    streams[1].usage = StreamUsage_TexCoord0;
    NVertBuf vb(streams, 2, 3);
    const uint16_t indices[] = {0, 1, 2};
    NIndBuf ib(indices, 3, false);
    // The buffer is a local, so a later one can land at the same address as one already gone.
    // Forgetting the previous buffer keeps the two from being taken for the same.
    r->forgetVertexBuffer();
    r->setVertexBuffer(&vb);
    r->setIndexBuffer(&ib);
    r->render(-1);
    r->endPass();
    // Waits for the draw to complete before the caller reads pixels.
    glFinish();
  }

  GLContext ctx;
  trov_test::RecordingMessageBoxSink boxes;
};

}  // namespace

TEST_F(RendererGL, ScissoredClearAndIndexedTriangleReadBack) {
  TROV_REQUIRE_GL(ctx);
  NRenderer* r = NRenderer::Instance;
  fullViewport();
  r->clear(NColor8(0, 0, 0, 255), 1.0f);
  // Covers pixels 16 to 47 in both directions, so 47 is the last one inside and 48 the first one
  // outside.
  r->setViewportRect(16, 16, 32, 32);
  r->clearColor(NColor8(255, 0, 0, 255));
  glFinish();
  EXPECT_EQ(ctx.pixel(20, 20), kRedPixel);
  EXPECT_EQ(ctx.pixel(47, 47), kRedPixel);
  EXPECT_EQ(ctx.pixel(4, 4), kBlackPixel);
  EXPECT_EQ(ctx.pixel(48, 48), kBlackPixel);

  fullViewport();
  // Removes the red square, so that the triangle is judged against a plain black target.
  r->clearColor(NColor8(0, 0, 0, 255));
  NShader shader("Effects/Basic.fxo", NHashedString("Basic"));
  ColourInformant informant;
  informant.colour = NVec4(0, 1, 0, 1);
  drawTriangle(shader, "Flat", informant);
  // The first point lies near the lower left corner, inside the triangle; the second lies beyond
  // its diagonal.
  EXPECT_EQ(ctx.pixel(4, 4), kGreenPixel);
  EXPECT_EQ(ctx.pixel(60, 60), kBlackPixel);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(RendererGL, DepthClearKeepsColourAndRestoresWriteMasks) {
  TROV_REQUIRE_GL(ctx);
  NRenderer* r = NRenderer::Instance;
  fullViewport();
  r->clear(NColor8(0, 255, 0, 255), 1.0f);
  // A pass that turned colour and depth writes off must not stop clears.
  glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
  glDepthMask(GL_FALSE);
  // A partial mask, so that restoring it to all ones or to zero would be noticed below.
  glStencilMask(0x0f);
  // GL clears obey the write masks, so this one has to open the depth mask for a moment and then
  // put it back. Reading 0.25 instead of the earlier 1.0 proves that it did.
  r->clearDepth(0.25f);
  glFinish();
  EXPECT_EQ(ctx.pixel(10, 10), kGreenPixel);
  float depth = 0;
  glReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_NEAR(depth, 0.25f, 1e-4);
  // The masks are read back from GL itself, and the uneven colour pattern shows that each channel
  // got its own value back.
  GLboolean colourMask[4];
  GLboolean depthMask;
  GLint stencilMask;
  glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
  EXPECT_EQ(colourMask[0], GL_FALSE);
  EXPECT_EQ(colourMask[1], GL_TRUE);
  EXPECT_EQ(colourMask[2], GL_FALSE);
  EXPECT_EQ(depthMask, GL_FALSE);
  EXPECT_EQ(stencilMask & 0xff, 0x0f);

  // The reverse case: red writes are still off, so a red pixel needs the clear to open the colour
  // mask, and the depth must stay at 0.25.
  r->clearColor(NColor8(255, 0, 0, 255));
  glFinish();
  EXPECT_EQ(ctx.pixel(10, 10), kRedPixel);
  glReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_NEAR(depth, 0.25f, 1e-4);
}

TEST_F(RendererGL, TexturedTechniqueSamplesTheNamedTextureThroughItsSampler) {
  TROV_REQUIRE_GL(ctx);
  NRenderer* r = NRenderer::Instance;
  fullViewport();
  r->clear(NColor8(0, 0, 0, 255), 1.0f);
  // A 2 x 1 texture: left texel blue, right texel white.
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const uint8_t texels[] = {0, 0, 255, 255, 255, 255, 255, 255};
  // Only level 0 is uploaded. GL's default minifying filter expects a full mip chain, so sampling
  // depends on the pass choosing a filter without mipmaps; the lookup reports one level to match.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  // The lookup below captures nothing, so it reaches the texture name through a static.
  static GLuint sTexture;
  sTexture = texture;
  NRenderer::TextureLookup = [](NHashedString name, NRendererTextureInfo& info) {
    // Other names are refused, so the blue and white pixels also show that the informant's name
    // reached the lookup.
    if (name != NHashedString("Checker")) return false;
    info.glName = sTexture;
    info.mipLevels = 1;
    return true;
  };
  NShader shader("Effects/Basic.fxo", NHashedString("Basic"));
  ColourInformant informant;
  informant.colour = NVec4(1, 1, 1, 1);
  informant.texture = NHashedString("Checker");
  drawTriangle(shader, "Textured", informant);
  // The hook is static and would otherwise outlive this test, still naming a texture that is
  // deleted below.
  NRenderer::TextureLookup = nullptr;
  // u runs 0..1 across x; Point filtering picks the left texel left of the middle.
  EXPECT_EQ(ctx.pixel(4, 4), GLContext::rgba(0, 0, 255));
  EXPECT_EQ(ctx.pixel(50, 4), GLContext::rgba(255, 255, 255));
  EXPECT_EQ(ctx.pixel(60, 60), kBlackPixel);
  glDeleteTextures(1, &texture);
}

TEST_F(RendererGL, CompileErrorIsLoggedWithTheDriverTextAndThePassIsSkipped) {
  TROV_REQUIRE_GL(ctx);
  trov_test::TempUserFolder user;
  trov_test::ScopedCore core("RendererGLTest", true);
  const std::filesystem::path dir = std::filesystem::path(user.root()) / "fx";
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const char* text) { std::ofstream(dir / name) << text; };
  // The loader derives file names from the shader's: Broken.fxo leads to Broken_GLSL.xml, and
  // technique Main with pass P0 leads to the Broken_Main_P0 files.
  write("Broken_GLSL.xml", "<technique name=\"Main\"><pass name=\"P0\"></pass></technique>");
  write("Broken_Main_P0_VS.glsl",
        "#version 110\nattribute vec3 inPosition;\nvoid main() { gl_Position = vec4(inPosition, 1.0); }\n");
  // Only the pixel shader is wrong, so the report has to name the right stage. The odd identifier
  // is something to search for in the driver's text, whose wording differs between drivers.
  write("Broken_Main_P0_PS.glsl", "#version 110\nvoid main() { gl_FragColor = undeclaredThing; }\n");
  write("Broken_Main_P0_State.ini", "[Attributes]\ninPosition = POSITION\n");
  NStreamMgr::GetInstance()->AddSourceFolder(dir.c_str());

  // Compilation happens in the NShader constructor, so the capture needs to surround only that.
  testing::internal::CaptureStdout();
  NShader shader("Broken.fxo", NHashedString("Broken"));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("GLSL Shader Compile Error: pixel shader Broken_Main_P0_PS.glsl"), std::string::npos) << out;
  EXPECT_NE(out.find("undeclaredThing"), std::string::npos) << "driver text missing: " << out;
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].title, "GLSL Shader Compile Error");
  // A result of 0 from rfind with position 0 means the message starts with this text; the driver's
  // own words may follow.
  EXPECT_EQ(boxes.boxes[0].message.rfind("Error in pixel shader compilation.\n\nSource file: Broken_Main_P0_PS.glsl\n"
                                         "Technique: Main\nPass: P0\n\n",
                                         0),
            0u);

  NRenderer* r = NRenderer::Instance;
  fullViewport();
  r->clear(NColor8(0, 0, 0, 255), 1.0f);
  // The technique can still be found after its pass failed to compile; the failure shows only when
  // the pass is begun.
  NTechnique* t = shader.GetTechnique(NHashedString("Main"));
  ASSERT_NE(t, nullptr);
  r->setShader(&shader);
  r->setTechnique(t->techniqueHandle);
  r->beginTechnique();
  // A refused pass leaves no current pass, so callers have to test the result before assigning
  // parameters or drawing.
  EXPECT_FALSE(r->beginPass(0));
  EXPECT_EQ(r->currentPass, nullptr);
}

namespace {

// A flat colour with the test effect that places its renderable by "wvpMat".
class PlacedMaterial : public NMaterial {
 public:
  // Loads the effect under the name Placed, and the destructor unloads it by that same name. Both
  // go through the renderer, so a material has to be destroyed before the renderer is.
  explicit PlacedMaterial(NVec4 colour_) : colour(colour_) {
    SetDefaultTechnique(NRenderer::GetInstance()->loadShader("Effects/Placed.fxo", NHashedString("Placed")),
                        NHashedString("Flat"));
  }
  ~PlacedMaterial() override { NRenderer::GetInstance()->unloadShader(NHashedString("Placed")); }
  bool SetParam(NShaderParamMapping* m, NHashedString pass, NShaderParamInformant* asker) override {
    static const NHashedString kColor("Color");
    if (m->name == kColor) {
      m->SetVectorValue(colour);
      return true;
    }
    // Anything but the colour, the matrix included, goes to the base class, so this material never
    // supplies the placement itself.
    return NMaterial::SetParam(m, pass, asker);
  }
  NVec4 colour;
};

// The lower left half of the screen in model space: (-1,-1), (1,-1), (-1,1).
void MakeLowerLeftTriangle(NMesh& mesh) {
  NMeshData data;
  data.vertexCount = 3;
  data.AddStream(StreamUsage_Position,
                 std::vector<NVec3>{NVec3(-1, -1, 0), NVec3(1, -1, 0), NVec3(-1, 1, 0)});
  data.indices = {0, 1, 2};
  ASSERT_TRUE(mesh.CreateBuffers(data));
}

}  // namespace

// A plain entity built from its cooked definition shows a mesh through the
// real renderer, which the engine registered when it started; the effect's
// matrix comes from the entity, since the mesh itself supplies none.
TEST(RendererEntitiesGL, PlainEntityDrawsInItsGroupWithTheMatrixItSupplies) {
  GLContext ctx;
  TROV_REQUIRE_GL(ctx);
  trov_test::TempUserFolder user;
  trov_test::ScopedCore core{"RendererEntitiesGLTest", false};
  trov_test::RecordingMessageBoxSink boxes;
  NRenderer* r = renderer_test::StartRenderer(ctx);
  EXPECT_EQ(NRenderInterface::Instance, r);
  const std::string fixtures = SourceDir() + "/tests/engine/renderer/fixtures";
  NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
  NStreamMgr::GetInstance()->AddSourceFolder(fixtures.c_str());
  // Both callbacks are registered before BuildEntity, which depends on them to create the entity
  // and the parts of its definition.
  NEntityFactory::AddEntityCreationCallback(&NDefaultEntityCreationCallbacks::DefaultEntityCreation);
  NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);

  // One draw-groups pass with one group under the root.
  const NHashedString groupName("Scene Group");
  NRenderPass_DrawGroups* scene = r->CreateRenderPass<NRenderPass_DrawGroups>(NHashedString("Scene"));
  r->CreateRenderGroup(groupName);
  // Links the two by name, so the pass and the group are both created first.
  r->AddGroupToRenderPass(groupName, NHashedString("Scene"));
  // The walk starts at the root, so the pass is not drawn until it hangs there.
  r->rootPass->children.push(scene);
  {
    // This block ends the lives of mesh and material before the renderer is destroyed; the mesh,
    // declared later, goes first.
    PlacedMaterial green(NVec4(0, 1, 0, 1));
    NMesh mesh;
    MakeLowerLeftTriangle(mesh);
    NPlainEntity* entity = NEntityFactory::BuildEntity<NPlainEntity>(NHashedString("Entities/Crate.ndd"));
    ASSERT_NE(entity, nullptr);
    // One call sets the mesh's material, makes the entity its deferred parameter source and puts
    // it in the group; the checks below take these one by one.
    entity->AddRenderable(&mesh, &green, groupName);
    EXPECT_EQ(mesh.material, &green);
    EXPECT_EQ(mesh.GetDeferredSPI(), entity);
    ASSERT_EQ(r->GetRenderGroup(groupName)->renderables.size(), 1u);
    EXPECT_EQ(r->GetRenderGroup(groupName)->renderables[0], &mesh);

    // The pass tree holds no viewport or clear pass, so both are set by hand before the walk.
    r->setViewportRect(0, 0, ctx.width(), ctx.height());
    r->clear(NColor8(0, 0, 0, 255), 1.0f);
    r->RenderAll();
    glFinish();
    // Placed as it stands in model space: a zero matrix would draw nothing,
    // any other placement would move the diagonal.
    EXPECT_EQ(ctx.pixel(4, 4), kGreenPixel);
    // On a square target the diagonal runs where x + y equals the width. This point sums to width
    // - 4, just inside, as does the next one with the axes swapped. The last point checked sums to
    // twice the width less 32, well outside.
    EXPECT_EQ(ctx.pixel(ctx.width() - 12, 8), kGreenPixel);
    EXPECT_EQ(ctx.pixel(8, ctx.height() - 12), kGreenPixel);
    EXPECT_EQ(ctx.pixel(ctx.width() - 4, ctx.height() - 4), kBlackPixel);
    EXPECT_EQ(ctx.pixel(ctx.width() - 12, ctx.height() - 20), kBlackPixel);

    // The entity goes while the mesh still exists; the mesh follows at the end of the block, and
    // the group has to be empty after that.
    NEntityFactory::DestroyEntity(entity);
    // The mesh leaves its group when it goes, whether or not the entity took it out.
  }
  EXPECT_TRUE(r->GetRenderGroup(groupName)->renderables.empty());
  EXPECT_TRUE(boxes.boxes.empty());

  r->rootPass->children.clear();
  NRenderer::DestroyInstance();
  // Destroying the renderer also withdraws it from the interface through which the engine reaches
  // it.
  EXPECT_EQ(NRenderInterface::Instance, nullptr);
  NShaderMgr::DestroyInstance();
  NSerialResource::DestroyInstance();
  NDefMgr::DestroyInstance();
  // These lists are static, so they are emptied to keep the callbacks from acting in later tests.
  NEntityFactory::EntityCreationCallbacks.clear();
  NDefinitionApplicator::CreationCallbacks.clear();
  NStreamMgr::DestroyInstance();
}

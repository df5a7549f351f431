// Generated and loaded meshes drawn on a real GL context and read back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/renderer/NM3D.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NPrimGen.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NTechnique.h"
#include "tests/engine/renderer/RendererGLSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/TempUserFolder.h"

using trov_test::GLContext;

namespace {
// Culling "CW" keeps only triangles that turn counter-clockwise on screen.
// "Normals" paints each pixel with its normal (n / 2 + 1/2); "White" paints white.
const char* const kVS =
    "#version 110\n"
    "attribute vec3 inPosition;\nattribute vec3 inNormal;\nvarying vec3 normal;\n"
    "void main() { normal = inNormal; gl_Position = vec4(inPosition * 0.45, 1.0); }\n";
const char* const kNormalsPS =
    "#version 110\nvarying vec3 normal;\n"
    "void main() { gl_FragColor = vec4(normal * 0.5 + 0.5, 1.0); }\n";
const char* const kWhitePS = "#version 110\nvoid main() { gl_FragColor = vec4(1.0); }\n";
const char* const kState =
    "[Attributes]\ninPosition = POSITION\ninNormal = NORMAL\n"
    "[RenderStates]\nAlphaBlendEnable = False\nZEnable = False\nZWriteEnable = False\nCullMode = CW\n";

using renderer_test::kBlackPixel;
using renderer_test::kWhitePixel;

class MeshesGL : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ctx.ok()) return;
    renderer_test::StartRenderer(ctx);
    dir = user.root() + "/fx";
    std::filesystem::create_directories(dir);
    write("Mesh_GLSL.xml",
          "<technique name=\"Normals\"><pass name=\"P0\"></pass></technique>\n"
          "<technique name=\"White\"><pass name=\"P0\"></pass></technique>\n");
    for (const char* technique : {"Normals", "White"}) {
      const std::string base = std::string("Mesh_") + technique + "_P0";
      write(base + "_VS.glsl", kVS);
      write(base + "_PS.glsl", std::string(technique) == "White" ? kWhitePS : kNormalsPS);
      write(base + "_State.ini", kState);
    }
    NStreamMgr::GetInstance()->AddSourceFolder(dir.c_str());
    shader = std::make_unique<NShader>("Mesh.fxo", NHashedString("Mesh"));
  }
  void TearDown() override {
    shader.reset();
    NRenderer::DestroyInstance();
    NStreamMgr::DestroyInstance();
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }

  void draw(NMesh& mesh, const char* technique) {
    NRenderer* r = NRenderer::Instance;
    r->setViewportRect(0, 0, ctx.width(), ctx.height());
    r->clear(NColor8(0, 0, 0, 255), 1.0f);
    NTechnique* t = shader->GetTechnique(NHashedString(technique));
    ASSERT_NE(t, nullptr);
    r->setShader(shader.get());
    r->setTechnique(t->techniqueHandle);
    r->beginTechnique();
    ASSERT_TRUE(r->beginPass(0));
    r->forgetVertexBuffer();
    mesh.RenderWith(r, nullptr);
    r->endPass();
    glFinish();
  }

  std::vector<uint32_t> frame() const {
    std::vector<uint32_t> out;
    for (int y = 0; y < ctx.height(); ++y)
      for (int x = 0; x < ctx.width(); ++x) out.push_back(ctx.pixel(x, y));
    return out;
  }

  GLContext ctx;
  trov_test::TempUserFolder user;
  trov_test::RecordingMessageBoxSink boxes;
  std::string dir;
  std::unique_ptr<NShader> shader;
};

// Colour channels within a few steps of the expected ones.
void ExpectNear(uint32_t pixel, uint32_t expected, int tolerance) {
  for (int shift = 8; shift < 32; shift += 8) {
    const int a = int((pixel >> shift) & 0xFF), b = int((expected >> shift) & 0xFF);
    EXPECT_NEAR(a, b, tolerance) << std::hex << "pixel 0x" << pixel << " expected 0x" << expected;
  }
}
}  // namespace

TEST_F(MeshesGL, ClosedShapesShowTheirOutsideFacingTheViewer) {
  TROV_REQUIRE_GL(ctx);
  // Seen from +z, the outside of each shape faces the viewer with normal
  // (0, 0, 1), painted (128, 128, 255); drawn inside out, the far side's
  // (128, 128, 0) would show instead.
  const uint32_t kFacing = GLContext::rgba(128, 128, 255);
  struct Case {
    const char* name;
    std::function<bool(NMesh&)> create;
    int x, y;  // a pixel on the part that faces +z
  };
  const Case kCases[] = {
      {"Cube", [](NMesh& m) { return NPrimGen::CreateCube(m); }, 32, 32},
      {"Sphere", [](NMesh& m) { return NPrimGen::CreateSphere(m, 24, 16, 1.0f); }, 32, 32},
      {"GeoSphere", [](NMesh& m) { return NPrimGen::CreateGeoSphere(m, 3); }, 32, 32},
      {"CappedCylinder", [](NMesh& m) { return NPrimGen::CreateCappedCylinder(m, 24, 4, 1.0f); }, 32, 32},
      // Mid tube at 0.75 from the axis: 0.75 * 0.45 * 32 = 10.8 pixels out.
      {"Torus", [](NMesh& m) { return NPrimGen::CreateTorus(m, 48, 24, 0.5f, 1.0f); }, 32 + 10, 32},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NMesh mesh;
    ASSERT_TRUE(c.create(mesh));
    draw(mesh, "Normals");
    ExpectNear(ctx.pixel(c.x, c.y), kFacing, 10);
    EXPECT_EQ(ctx.pixel(1, 1), kBlackPixel);
  }
  // The torus's hole stays empty.
  NMesh torus;
  ASSERT_TRUE(NPrimGen::CreateTorus(torus, 48, 24, 0.5f, 1.0f));
  draw(torus, "Normals");
  EXPECT_EQ(ctx.pixel(32, 32), kBlackPixel);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MeshesGL, OpenTubeShowsOnlyItsOutsideAndFlatShapesFacePlusZ) {
  TROV_REQUIRE_GL(ctx);
  // A cone-like tube narrowing toward +z shows its outer wall from +z; the
  // wall at +x has the normal (1, 0, 0), painted (255, 128, 128).
  NMesh tube;
  ASSERT_TRUE(NPrimGen::CreateCylinder(tube, 32, 0.5f));
  draw(tube, "Normals");
  // Between radius 0.5 and 1 (scaled: 7.2 to 14.4 pixels).
  ExpectNear(ctx.pixel(32 + 11, 32), GLContext::rgba(255, 128, 128), 12);
  EXPECT_EQ(ctx.pixel(32, 32), kBlackPixel);

  NMesh quad;
  ASSERT_TRUE(NPrimGen::CreateQuad(quad, 3, 2));
  draw(quad, "White");
  EXPECT_EQ(ctx.pixel(32, 32), kWhitePixel);
  EXPECT_EQ(ctx.pixel(20, 44), kWhitePixel);
  EXPECT_EQ(ctx.pixel(4, 4), kBlackPixel);

  NMesh full;
  ASSERT_TRUE(NPrimGen::CreateFullscreenQuad(full, 0, 0, false));
  draw(full, "White");
  // Corners at +-0.45: pixels 18 to 45.
  EXPECT_EQ(ctx.pixel(18, 18), kWhitePixel);
  EXPECT_EQ(ctx.pixel(45, 45), kWhitePixel);
  EXPECT_EQ(ctx.pixel(46, 32), kBlackPixel);

  // The grid draws as lines when the caller says so: x and y = +-0.45,
  // that is rows and columns 17 and 46.
  NMesh grid;
  ASSERT_TRUE(NPrimGen::CreateGrid(grid, 1, 1));
  grid.primitiveType = NMesh::Primitive_Lines;
  draw(grid, "White");
  EXPECT_EQ(ctx.pixel(32, 46), kWhitePixel);
  EXPECT_EQ(ctx.pixel(32, 17), kWhitePixel);
  EXPECT_EQ(ctx.pixel(46, 32), kWhitePixel);
  EXPECT_EQ(ctx.pixel(17, 32), kWhitePixel);
  EXPECT_EQ(ctx.pixel(32, 32), kBlackPixel);
}

TEST_F(MeshesGL, SavedAndLoadedMeshesDrawLikeTheGeneratedOnes) {
  TROV_REQUIRE_GL(ctx);
  const std::function<bool(NMesh&)> kShapes[] = {
      [](NMesh& m) { return NPrimGen::CreateSphere(m, 16, 12, 1.0f); },
      [](NMesh& m) { return NPrimGen::CreateTorus(m, 24, 12, 0.5f, 1.0f); },
  };
  int shape = 0;
  for (const auto& create : kShapes) {
    SCOPED_TRACE(shape);
    NMesh made;
    ASSERT_TRUE(create(made));
    draw(made, "Normals");
    const std::vector<uint32_t> expected = frame();

    NM3DFileInfo info;
    ASSERT_TRUE(PrepareM3D(made.vertexBuffer, made.indexBuffer, info));
    const std::string name = "shape" + std::to_string(shape++) + ".m3d";
    ASSERT_TRUE(SaveM3D((dir + "/" + name).c_str(), info));
    NMesh loaded;
    ASSERT_TRUE(LoadM3D(name.c_str(), loaded));
    draw(loaded, "Normals");
    EXPECT_EQ(frame(), expected);
  }
}

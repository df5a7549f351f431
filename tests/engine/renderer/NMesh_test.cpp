/*
 * Checks meshes against a recorded GL, from building their buffers to drawing them, saving them
 * and loading them back. Shapes are built once as plain data and once as GPU buffers, and the two
 * are compared byte for byte by locking the buffers' streams. Buffer lifetime is judged by
 * counting recorded GL calls, so the record is cleared just before the step being measured. File
 * tests write into a temporary folder that must be registered with the stream manager before a
 * mesh can be loaded by its bare name.
 */
#include "engine/renderer/NMesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NM3D.h"
#include "engine/renderer/NPrimGen.h"
#include "engine/renderer/NVertBuf.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/TempUserFolder.h"

namespace {
// The stream manager is a singleton, so it is destroyed after each test; otherwise the source
// folder of one test would still be searched in the next.
class Meshes : public RecordedRenderer {
 protected:
  void TearDown() override {
    NStreamMgr::DestroyInstance();
    RecordedRenderer::TearDown();
  }
  // A folder of mesh files the stream manager searches.
  std::string folder() {
    const std::string dir = user.root() + "/meshes";
    std::filesystem::create_directories(dir);
    // The flag keeps repeated calls within one test from registering the same folder twice.
    if (!folderAdded) NStreamMgr::GetInstance()->AddSourceFolder(dir.c_str());
    folderAdded = true;
    return dir;
  }
  // The stream's contents as the GPU holds them.
  std::vector<uint8_t> streamBytes(NVertBuf* vb, int stream) {
    // Streams are stored separately, so the size is the vertex count times this stream's own
    // element size.
    const size_t n = size_t(vb->vertexCount) * size_t(vb->elementSizes[stream]);
    const uint8_t* p = static_cast<const uint8_t*>(vb->lockStream(stream, false));
    // The bytes are copied out before the unlock, because the locked pointer is used only in
    // between. A failed lock gives an empty vector, which then fails the caller's comparison.
    std::vector<uint8_t> out = p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
    vb->unlockStream(stream);
    return out;
  }

  trov_test::TempUserFolder user;
  bool folderAdded = false;
};
}  // namespace

TEST_F(Meshes, CreatedBuffersHoldTheStreamsAndReplacingThemFreesTheOldOnes) {
  NMesh mesh;
  NMeshData quad;
  // Two by two cells give 3 * 3 = 9 vertices and 2 * 2 * 6 = 24 indices.
  ASSERT_TRUE(NPrimGen::BuildQuad(quad, 2, 2));
  ASSERT_TRUE(mesh.CreateBuffers(quad));
  ASSERT_NE(mesh.vertexBuffer, nullptr);
  ASSERT_NE(mesh.indexBuffer, nullptr);
  EXPECT_EQ(mesh.vertexBuffer->vertexCount, 9);
  ASSERT_EQ(mesh.vertexBuffer->streamCount, 2);
  EXPECT_EQ(mesh.vertexBuffer->usages[0], StreamUsage_Position);
  EXPECT_EQ(mesh.vertexBuffer->usages[1], StreamUsage_TexCoord0);
  EXPECT_EQ(streamBytes(mesh.vertexBuffer, 0), quad.streams[0].data);
  EXPECT_EQ(mesh.indexBuffer->indexCount, 24);

  // Two streams and the indices were made; a new shape frees all three.
  gl.clearCalls();
  ASSERT_TRUE(NPrimGen::CreateCube(mesh));
  EXPECT_EQ(gl.count("DeleteBuffer("), 3);
  EXPECT_EQ(mesh.vertexBuffer->streamCount, 4);

  // Refused data changes nothing.
  NVertBuf* before = mesh.vertexBuffer;
  gl.clearCalls();
  NMeshData bad = quad;
  // Nine vertices allow indices 0 to 8, so 9 is the first value out of range.
  bad.indices[5] = 9;
  EXPECT_FALSE(mesh.CreateBuffers(bad));
  // Starting again from the good data leaves one fault at a time; here the second stream is one
  // byte short of its vertex count times element size.
  bad = quad;
  bad.streams[1].data.pop_back();
  EXPECT_FALSE(mesh.CreateBuffers(bad));
  EXPECT_FALSE(NPrimGen::CreateSphere(mesh, 0, 3, 1.0f));
  EXPECT_EQ(mesh.vertexBuffer, before);
  // No buffer was freed or generated, so the data is refused before the GPU is touched.
  EXPECT_EQ(gl.count("DeleteBuffer("), 0);
  EXPECT_EQ(gl.count("GenBuffer("), 0);
}

TEST_F(Meshes, RenderWithBindsBothBuffersAndDrawsByPrimitiveType) {
  NMesh mesh;
  gl.clearCalls();
  mesh.RenderWith(r, nullptr);  // no vertex buffer: nothing at all
  EXPECT_TRUE(gl.calls.empty());

  // One by one cells give four lines, that is 8 vertices and 8 indices.
  ASSERT_TRUE(NPrimGen::CreateGrid(mesh, 1, 1));
  struct Case {
    int32_t type;
    // The exact recorded call, or null when nothing may be drawn.
    const char* draw;
  };
  // GL_TRIANGLES all 8 indices, GL_LINES all 8, GL_POINTS one per vertex; 7 draws nothing.
  const Case kCases[] = {{0, "DrawElements(0x4, 8, 0x1403)"},
                         {1, "DrawElements(0x1, 8, 0x1403)"},
                         {2, "DrawElements(0x0, 8, 0x1403)"},
                         {7, nullptr}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    mesh.primitiveType = c.type;
    // Both remembered buffers are cleared for each case, or those bound by the previous case would
    // satisfy the checks below.
    r->currentVertexBuffer = nullptr;
    r->currentIndexBuffer = nullptr;
    gl.clearCalls();
    mesh.RenderWith(r, nullptr);
    EXPECT_EQ(r->currentVertexBuffer, mesh.vertexBuffer);
    EXPECT_EQ(r->currentIndexBuffer, mesh.indexBuffer);
    // An unknown type still binds both buffers; only the draw call is left out.
    EXPECT_EQ(gl.count("DrawElements("), c.draw ? 1 : 0);
    if (c.draw) {
      EXPECT_TRUE(gl.has(c.draw)) << testing::PrintToString(gl.calls);
    }
  }
  // Deinitialize resets the primitive type, 7 after the loop, but keeps the buffers.
  mesh.Deinitialize();
  EXPECT_EQ(mesh.primitiveType, 0);
  EXPECT_NE(mesh.vertexBuffer, nullptr);
}

TEST_F(Meshes, SavedFilesLoadThroughTheStreamManager) {
  const std::string dir = folder();
  NMesh made;
  // The seam is stored twice in both directions: 7 * 5 = 35 vertices, and 6 * 4 * 6 = 144 indices.
  ASSERT_TRUE(NPrimGen::CreateTorus(made, 6, 4, 1.0f, 2.0f));
  NM3DFileInfo info;
  ASSERT_TRUE(PrepareM3D(made.vertexBuffer, made.indexBuffer, info));
  EXPECT_EQ(info.streamCount, 4u);
  EXPECT_EQ(info.vertexCount, 35u);
  EXPECT_EQ(info.indexCount, 144u);
  EXPECT_EQ(info.indexElementSize, 2u);
  // The description keeps copies: the buffers can go before it is written.
  NPrimGen::CreateFullscreenQuad(made, 0, 0, false);
  ASSERT_TRUE(SaveM3D((dir + "/torus.m3d").c_str(), info));
  EXPECT_TRUE(trov_test::WriteLeftovers(dir).empty());

  NMesh loaded;
  // Saving took a full path, while loading takes the bare name and finds it through the registered
  // folder.
  ASSERT_TRUE(LoadM3D("torus.m3d", loaded));
  NMeshData torus;
  ASSERT_TRUE(NPrimGen::BuildTorus(torus, 6, 4, 1.0f, 2.0f));
  ASSERT_EQ(loaded.vertexBuffer->streamCount, 4);
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(loaded.vertexBuffer->usages[s], torus.streams[size_t(s)].usage);
    EXPECT_EQ(streamBytes(loaded.vertexBuffer, s), torus.streams[size_t(s)].data);
  }
  EXPECT_EQ(loaded.indexBuffer->indexCount, 144);

  // A missing name or none does nothing; a damaged file keeps what the mesh had.
  NVertBuf* before = loaded.vertexBuffer;
  EXPECT_FALSE(LoadM3D(nullptr, loaded));
  EXPECT_FALSE(LoadM3D("absent.m3d", loaded));
  std::ofstream(dir + "/broken.m3d", std::ios::binary) << "not a mesh";
  EXPECT_FALSE(LoadM3D("broken.m3d", loaded));
  // The same pointer shows that a failed load leaves the old buffers in place.
  EXPECT_EQ(loaded.vertexBuffer, before);
}

TEST_F(Meshes, DescribingAMeshLoadedWithTangentsWritesThemAsAStream) {
  const std::string dir = folder();
  NMeshData cube;
  ASSERT_TRUE(NPrimGen::BuildCube(cube));
  // Positions, normals and texture coordinates only, asking for tangents.
  NMeshData asked = cube;
  // The cube's streams are position, normal, tangent and texture coordinates, so index 2 is the
  // tangents.
  asked.streams.erase(asked.streams.begin() + 2);
  NM3DFileInfo info;
  DescribeM3D(asked, info);
  // The flag asks the loader to work out the tangents, which it appends as a fourth stream behind
  // the texture coordinates.
  info.tangentFlag = 1;
  ASSERT_TRUE(SaveM3D((dir + "/cube.m3d").c_str(), info));

  NMesh mesh;
  ASSERT_TRUE(LoadM3D("cube.m3d", mesh));
  ASSERT_EQ(mesh.vertexBuffer->streamCount, 4);
  EXPECT_EQ(mesh.vertexBuffer->usages[3], StreamUsage_Tangent);
  // The computed tangents must match the generator's own bytes exactly, not just closely.
  EXPECT_EQ(streamBytes(mesh.vertexBuffer, 3), cube.streams[2].data);

  NM3DFileInfo again;
  ASSERT_TRUE(PrepareM3D(mesh.vertexBuffer, mesh.indexBuffer, again));
  EXPECT_EQ(again.major, 2);
  EXPECT_EQ(again.minor, 1);
  // The tangents are now an ordinary stream, so the flag is off; the parsed file below must
  // therefore hold four streams and not five.
  EXPECT_EQ(again.tangentFlag, 0);
  ASSERT_TRUE(SaveM3D((dir + "/cube2.m3d").c_str(), again));
  std::ifstream in(dir + "/cube2.m3d", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 21u);
  EXPECT_EQ(bytes[20], 0);  // the flag
  NMeshData read;
  ASSERT_TRUE(ParseM3D(bytes.data(), bytes.size(), "cube2.m3d", read));
  ASSERT_EQ(read.streams.size(), 4u);
  EXPECT_EQ(read.streams[3].usage, StreamUsage_Tangent);
  EXPECT_EQ(read.streams[3].data, cube.streams[2].data);

  EXPECT_FALSE(PrepareM3D(nullptr, mesh.indexBuffer, again));
  // A failed call also clears the description, which held four streams until now.
  EXPECT_EQ(again.streamCount, 0u);
}

TEST_F(Meshes, AMeshIsARenderableTemplateAndCopiesShareItsBuffers) {
  NMesh mesh;
  ASSERT_TRUE(NPrimGen::CreateQuad(mesh, 1, 1));
  mesh.primitiveType = NMesh::Primitive_Lines;
  EXPECT_EQ(mesh.GetClassName(), NHashedString("NRenderableInterface"));
  EXPECT_TRUE(mesh.IsA(NHashedString("NRenderPathAsset")));
  EXPECT_EQ(mesh.GetTemplate(), &mesh);
  EXPECT_EQ(mesh.GetInstance(), nullptr);
  std::unique_ptr<NRenderableInst> instance = mesh.CreateInstance();
  EXPECT_EQ(instance->GetTemplate(), &mesh);
  EXPECT_EQ(mesh.instanceCount, 1);
  // The instance is released before the GL record is cleared, so it plays no part in the count
  // that follows.
  instance.reset();

  gl.clearCalls();
  {
    NMesh copy(mesh);
    // The copy takes the buffer pointers themselves and makes no new buffers. The inner scope ends
    // its life before the calls are counted.
    EXPECT_EQ(copy.vertexBuffer, mesh.vertexBuffer);
    EXPECT_EQ(copy.indexBuffer, mesh.indexBuffer);
    EXPECT_EQ(copy.primitiveType, NMesh::Primitive_Lines);
  }
  // The copy owned nothing, so nothing was freed with it.
  EXPECT_EQ(gl.count("DeleteBuffer("), 0);

  // Assigned over, a mesh frees the buffers it made: two streams and the indices.
  NMesh other;
  ASSERT_TRUE(NPrimGen::CreateFullscreenQuad(other, 0, 0, false));
  gl.clearCalls();
  other = mesh;
  EXPECT_EQ(gl.count("DeleteBuffer("), 3);
  EXPECT_EQ(other.vertexBuffer, mesh.vertexBuffer);
  mesh.Deinitialize();
  // The type was Lines, so this shows a real reset; the buffers survive it.
  EXPECT_EQ(mesh.primitiveType, NMesh::Primitive_Triangles);
  EXPECT_NE(mesh.vertexBuffer, nullptr);
}

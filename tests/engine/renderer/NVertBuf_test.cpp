/*
 * Checks vertex and index buffers through the GL calls they cause, recorded as text instead of run
 * on a driver. The path followed is stream data copied into GL buffers, streams matched by usage
 * to the attributes of the current technique pass, and draw calls whose counts are limited by the
 * bound index buffer. The renderer remembers its current buffers and skips repeated binds, so
 * tests clear the recorded calls before the step they measure. The last test runs without the
 * fixture, because it destroys the renderer while buffers are still alive.
 */
#include "engine/renderer/NVertBuf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/renderer/NIndBuf.h"
#include "tests/engine/renderer/RendererTestSupport.h"

namespace {
// Gives each test a current pass with four named attributes, three of which have a location in the
// program. The pass has to be complete before a vertex buffer is set, since that is when streams
// are connected to it.
class Buffers : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    pass = new NGLObjectTechniquePass(NString("P0"));
    pass->glName = 9;
    pass->stateFile.BuildINIFile(kState, int(std::strlen(kState)), true, true);
    // Works on the state text parsed by the line before, so the two cannot change places.
    pass->BuildAttributeMap();
    r->currentPass = pass;
    // The locations have gaps so that a stream's index cannot pass for its location. inUnused is
    // left out to give a usage that is named in the pass but missing in the program.
    gl.attribLocations = {{"inPos", 0}, {"inColour", 3}, {"inUV", 5}};
  }
  void TearDown() override {
    // Cleared before the pass is released, so the renderer does not keep a pointer to a deleted
    // object.
    r->currentPass = nullptr;
    NGLObjMgr::ReleaseObject(pass);
    RecordedRenderer::TearDown();
  }
  static constexpr const char* kState =
      "[Attributes]\ninPos = POSITION\ninColour = COLOR0\ninUV = TEXCOORD0\ninUnused = NORMAL\n";
  NGLObjectTechniquePass* pass = nullptr;
};

const float kPositions[4 * 3] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
const uint8_t kColours[4 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 9};
const float kUVs[4 * 2] = {0, 0, 1, 0, 1, 1, 0, 1};
}  // namespace

TEST_F(Buffers, AttributesMapOneNamePerUsageLaterEntriesWinning) {
  NGLObjectTechniquePass* p = new NGLObjectTechniquePass(NString("Two"));
  const char* state = "[Attributes]\nfirstPos = POSITION\nsecondPos = POSITION0\nbad = TEXCOORD9\n";
  p->stateFile.BuildINIFile(state, int(std::strlen(state)), true, true);
  p->BuildAttributeMap();
  ASSERT_EQ(p->attributeMap.size(), 1u);  // TEXCOORD9 is refused
  // Map order is the ascending id of the attribute names.
  const NHashedString first("firstPos", true), second("secondPos", true);
  // POSITION and POSITION0 are the same usage, so both names compete for one entry and the one
  // visited last stays. That is the name with the greater id and not the one further down in the
  // text, which is why the test works it out.
  const NHashedString later = first < second ? second : first;
  EXPECT_EQ(p->attributeMap[int32_t(StreamUsage_Position)], later);
  NGLObjMgr::ReleaseObject(p);
}

TEST_F(Buffers, StreamsConnectToThePassAttributesOnceAndCopyTheirData) {
  NVertStr streams[4];
  streams[0] = {kPositions, 12, StreamUsage_Position, false};
  streams[1] = {kColours, 4, StreamUsage_Color, false};
  streams[2] = {kUVs, 8, StreamUsage_TexCoord0, true};
  streams[3] = {kPositions, 12, StreamUsage_Normal, false};  // named, but the program has no such attribute
  NVertBuf vb(streams, 4, 4);
  // One dynamic stream is enough to make the whole buffer dynamic, while each stream keeps its own
  // usage in GL. Four vertices of 12 bytes give the 48 below, four of 8 bytes the 32.
  EXPECT_TRUE(vb.dynamic);
  EXPECT_EQ(vb.streamCount, 4);
  EXPECT_EQ(gl.count("BufferData(0x8892, 48, 0x88e4)"), 2);  // static positions and normals
  EXPECT_EQ(gl.count("BufferData(0x8892, 32, 0x88e8)"), 1);  // dynamic uv
  ASSERT_NE(vb.declaration, nullptr);
  EXPECT_EQ(vb.declaration->elements.size(), 4u);
  const float* copied = static_cast<const float*>(vb.lockStreamByUsage(StreamUsage_TexCoord0, true));
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(std::memcmp(copied, kUVs, sizeof(kUVs)), 0);
  EXPECT_TRUE(gl.has("MapBuffer(0x8892, 0x88b9)"));  // dynamic and write-only asked: write-only
  vb.unlockStreamByUsage(StreamUsage_TexCoord0);
  gl.clearCalls();
  vb.lockStream(0, true);
  EXPECT_TRUE(gl.has("MapBuffer(0x8892, 0x88b9)"));  // the buffer is dynamic: write-only honoured
  {
    // Takes just the first stream, which is static, so this buffer is not dynamic as a whole.
    NVertBuf fixed(streams, 1, 4);
    gl.clearCalls();
    fixed.lockStream(0, true);
    EXPECT_TRUE(gl.has("MapBuffer(0x8892, 0x88ba)"));  // static: read-write whatever was asked
  }
  EXPECT_EQ(vb.lockStreamByUsage(StreamUsage_BlendWeight, true), nullptr);

  gl.clearCalls();
  // Here the streams meet the program's locations: positions as 3 floats at 0, colours as 4
  // normalised bytes at 3, texture coordinates as 2 floats at 5. The normals have no location and
  // are left out.
  r->setVertexBuffer(&vb);
  EXPECT_TRUE(gl.has("VertexAttribPointer(0, 3, 0x1406, 0, 0)"));
  EXPECT_TRUE(gl.has("VertexAttribPointer(3, 4, 0x1401, 1, 0)"));
  EXPECT_TRUE(gl.has("VertexAttribPointer(5, 2, 0x1406, 0, 0)"));
  EXPECT_EQ(gl.count("EnableVertexAttribArray"), 3);
  // Attribute slots without a stream are switched off, 13 beside the 3 in use, so arrays left on
  // by an earlier buffer are not read.
  EXPECT_EQ(gl.count("DisableVertexAttribArray"), 13);
  EXPECT_FALSE(gl.has("DisableVertexAttribArray(3)"));
  EXPECT_EQ(r->vertexCount, 4);

  gl.clearCalls();
  r->setVertexBuffer(&vb);  // already current: no GL work
  EXPECT_TRUE(gl.calls.empty());
  // Forgetting makes the next call do the full work again, but the locations are not asked for a
  // second time. The missing normal is remembered too, so the queries stay at 4 over two binds.
  r->forgetVertexBuffer();
  r->setVertexBuffer(&vb);
  EXPECT_EQ(gl.count("EnableVertexAttribArray"), 3);
  EXPECT_EQ(gl.attribLocationQueries, 4);  // one query per program and usage, misses included
}

TEST_F(Buffers, MoreThanSixteenStreamsAreCutAndEmptyStreamsSkipped) {
  std::vector<NVertStr> streams(18, NVertStr{kUVs, 8, StreamUsage_TexCoord0, false});
  streams[1].data = nullptr;
  NVertBuf vb(streams.data(), 18, 4);
  // 18 streams are first cut to 16, then the one without data is dropped, which leaves 15.
  // Skipping before cutting would have given 16.
  EXPECT_EQ(vb.streamCount, 15);
  // With many streams of one usage, the first is found. A usage without a stream gives -1, which
  // must not be used as an index.
  EXPECT_EQ(vb.getStreamNumByUsage(StreamUsage_TexCoord0), 0);
  EXPECT_EQ(vb.getStreamNumByUsage(StreamUsage_Color), -1);
}

TEST_F(Buffers, IndexBufferWorkForgetsTheBoundIndexBuffer) {
  const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  NIndBuf a(indices, 6, false);
  r->setIndexBuffer(&a);
  EXPECT_EQ(r->indexCount, 6);
  struct Case {
    const char* what;
    void (*op)(NIndBuf&);
  };
  // The order matters, because the unlock case works on the buffer that the lock case left mapped.
  const Case kCases[] = {
      {"create", [](NIndBuf&) { NIndBuf b(nullptr, 0, true); }},
      {"lock", [](NIndBuf& x) { x.lock(); }},
      {"unlock", [](NIndBuf& x) { x.unlock(); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Bound again before each operation, so that the null pointer checked afterwards is the work
    // of that operation and not of the one before.
    r->setIndexBuffer(&a);
    c.op(a);
    // Element buffer 0 is bound now: the next setIndexBuffer must bind again.
    EXPECT_EQ(r->currentIndexBuffer, nullptr);
    gl.clearCalls();
    r->setIndexBuffer(&a);
    EXPECT_EQ(gl.count("BindBuffer(0x8893"), 1);
  }
  NIndBuf empty;
  r->setIndexBuffer(&empty);  // holds no indices: keeps the previous one
  EXPECT_EQ(r->currentIndexBuffer, &a);
  EXPECT_EQ(r->indexCount, 6);
}

TEST_F(Buffers, DrawCallsCountIndicesAndNeverReadPastTheBuffer) {
  NVertStr position{kPositions, 12, StreamUsage_Position, false};
  NVertBuf four(&position, 1, 4);
  std::vector<uint16_t> many(300);
  // The values stay within 0 to 3, as the vertex buffer has four vertices.
  for (size_t i = 0; i < many.size(); ++i) many[i] = uint16_t(i % 4);
  NIndBuf big(many.data(), 300, false);
  NIndBuf eight(many.data(), 8, false);
  NIndBuf two(many.data(), 2, false);
  struct Case {
    const char* what;
    NIndBuf* indices;
    void (*draw)(NRenderer*);
    const char* expected;  // null: nothing drawn
  };
  // Counts are in primitives and -1 means as many as there are. Two triangles take 6 indices,
  // three lines take 6, and 200 triangles would need 600, so they are cut to the 300 held. Points
  // take the smaller of vertex and index count, 4 or 2 here.
  const Case kCases[] = {
      {"render(2)", &big, [](NRenderer* x) { x->render(2); }, "DrawElements(0x4, 6, 0x1403)"},
      {"render(-1)", &big, [](NRenderer* x) { x->render(-1); }, "DrawElements(0x4, 300, 0x1403)"},
      {"render(200) clamps", &big, [](NRenderer* x) { x->render(200); }, "DrawElements(0x4, 300, 0x1403)"},
      {"renderLines(-1)", &eight, [](NRenderer* x) { x->renderLines(-1); }, "DrawElements(0x1, 8, 0x1403)"},
      {"renderLines(3)", &big, [](NRenderer* x) { x->renderLines(3); }, "DrawElements(0x1, 6, 0x1403)"},
      {"renderPoints(-1) is the vertex count", &big, [](NRenderer* x) { x->renderPoints(-1); },
       "DrawElements(0x0, 4, 0x1403)"},
      {"renderPoints(-1) with fewer indices", &two, [](NRenderer* x) { x->renderPoints(-1); },
       "DrawElements(0x0, 2, 0x1403)"},
      {"renderPoints(0)", &two, [](NRenderer* x) { x->renderPoints(0); }, nullptr},
  };
  r->setVertexBuffer(&four);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    r->setIndexBuffer(c.indices);
    gl.clearCalls();
    c.draw(r);
    if (c.expected) {
      // Buffers are bound before the calls are cleared, so the draw call has to be the only one
      // left.
      ASSERT_EQ(gl.calls.size(), 1u);
      EXPECT_EQ(gl.calls[0], c.expected);
    } else {
      EXPECT_TRUE(gl.calls.empty());
    }
  }
  // Without a bound index buffer nothing is drawn.
  r->setIndexBuffer(&big);
  // Freeing the bound buffer also unbinds it in the renderer, so the draws that follow find no
  // index buffer instead of a freed one.
  big.free();
  EXPECT_EQ(r->currentIndexBuffer, nullptr);
  gl.clearCalls();
  r->render(-1);
  r->renderPoints(-1);
  EXPECT_EQ(gl.count("DrawElements"), 0);
}

TEST(BufferLifetime, BuffersOutlivingTheRendererReleaseWithoutGL) {
  trov_test::GLRecorder gl;
  NRenderer::GetInstance()->SetGLApi(&gl);
  // The object list is shared by the whole process, so the test compares with its size at the
  // start and does not expect it to be empty.
  const unsigned before = NGLObjMgr::GetInstance()->objects.size();
  NVertStr position{kPositions, 12, StreamUsage_Position, false};
  auto vb = std::make_unique<NVertBuf>(&position, 1, 4);
  const uint16_t indices[3] = {0, 1, 2};
  auto ib = std::make_unique<NIndBuf>(indices, 3, false);
  EXPECT_EQ(NGLObjMgr::GetInstance()->objects.size(), before + 3);
  // The renderer goes first on purpose, leaving both buffers to be released without it. They must
  // still leave the object list, but make no GL call.
  NRenderer::DestroyInstance();
  gl.clearCalls();
  vb.reset();
  ib.reset();
  EXPECT_TRUE(gl.calls.empty());
  // Reads the pointer directly, because GetInstance would create a renderer and hide what is being
  // checked.
  EXPECT_EQ(NRenderer::Instance, nullptr);  // no renderer brought back to life
  EXPECT_EQ(NGLObjMgr::GetInstance()->objects.size(), before);
}

/*
 * Checks the mesh file reader and writer against each other and against a hand-laid 95-byte file
 * whose offsets the tests patch directly. Bytes go through ParseM3D into an NMeshData; the other
 * way, DescribeM3D or hand-set fields fill an NM3DFileInfo that WriteM3D turns into bytes. Damaged
 * input is made by cutting, flipping or overwriting a good file, and a refusal must leave the mesh
 * empty. Where the log is captured, a refusal must also give exactly one line about the file.
 */
#include "engine/renderer/NM3D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/NByteCursor.h"
#include "engine/renderer/NPrimGen.h"
#include "tests/engine/renderer/FileBytesSupport.h"
#include "tests/engine/renderer/M3DFileBuilder.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/MessageBoxSink.h"

namespace {
// Version 2.1, flag 0, 3 vertices, one triangle, a position and a colour stream.
const uint8_t kSmall[95] = {
    0x2E, 0x6D, 0x33, 0x64,  // ".m3d"
    2, 1, 0, 0,              // version 2.1, reserved
    2, 0, 0, 0,              // streams
    3, 0, 0, 0,              // vertices
    3, 0, 0, 0,              // indices
    0,                       // tangent flag
    2, 0, 0, 0,              // index element size
    0, 0, 1, 0, 2, 0,        // indices 0 1 2
    0, 0, 0, 0, 12, 0, 0, 0,  // POSITION, 12 bytes
    0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0,     // (1, 0, 0)
    0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0,        // (0, 2, 0)
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xBF,     // (0, 0, -1)
    4, 0, 0, 0, 4, 0, 0, 0,  // COLOR, 4 bytes
    0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0x80,
};

// Returns a new copy each time, so a test can patch its bytes without changing kSmall for the
// others.
std::vector<uint8_t> Small() { return std::vector<uint8_t>(kSmall, kSmall + sizeof(kSmall)); }

using renderer_test::PutU32;

using FileBuilder = renderer_test::M3DFileBuilder;

// The example triangle of a cube's -z face, asking for tangents.
std::vector<uint8_t> TangentFile() {
  // After the version come the counts of streams and vertices, the indices and the tangent flag.
  // The first normal has length 2 on purpose, to show that reading normalises it.
  FileBuilder b(2, 1, 3, 3, {0, 1, 2}, 1);
  b.stream(0, 12, {-1, 1, -1, 1, 1, -1, -1, -1, -1});
  b.stream(1, 12, {0, 0, -2, 0, 0, -1, 0, 0, -1});
  b.stream(5, 8, {0, 0, 0, 1, 1, 0});
  return b.file();
}

// Stream data is held as plain bytes, so it is copied into floats instead of being read through a
// cast pointer, which could break alignment and aliasing rules. Bytes beyond a multiple of four
// would be dropped.
std::vector<float> Floats(const NMeshStream& s) {
  std::vector<float> out(s.data.size() / 4);
  std::memcpy(out.data(), s.data.data(), out.size() * 4);
  return out;
}

using CapturedLog = trov_test::LoggedOutput;
}  // namespace

TEST(NM3D, ReadsAHandWrittenFile) {
  NMeshData d;
  ASSERT_TRUE(ParseM3D(kSmall, sizeof(kSmall), "small.m3d", d));
  EXPECT_EQ(d.vertexCount, 3);
  EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 1, 2}));
  ASSERT_EQ(d.streams.size(), 2u);
  EXPECT_EQ(d.streams[0].usage, StreamUsage_Position);
  EXPECT_EQ(d.streams[0].elementSize, 12);
  EXPECT_EQ(Floats(d.streams[0]), (std::vector<float>{1, 0, 0, 0, 2, 0, 0, 0, -1}));
  EXPECT_EQ(d.streams[1].usage, StreamUsage_Color);
  EXPECT_EQ(d.streams[1].elementSize, 4);
  EXPECT_EQ(d.streams[1].data, (std::vector<uint8_t>{0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0x80}));
}

TEST(NM3D, WritesTheSameBytesFromADescription) {
  const uint16_t indices[3] = {0, 1, 2};
  const float positions[9] = {1, 0, 0, 0, 2, 0, 0, 0, -1};
  const uint8_t colours[12] = {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0x80};
  NM3DFileInfo info;
  EXPECT_EQ(info.magic, kM3DMagic);
  EXPECT_EQ(info.major, 2);
  EXPECT_EQ(info.minor, 1);
  // The count is kept apart from the list and must equal the number of pushes below, or the writer
  // refuses. The description holds pointers to the arrays, which therefore have to live until
  // WriteM3D has run.
  info.streamCount = 2;
  info.vertexCount = 3;
  info.indexCount = 3;
  info.indexElementSize = 2;
  info.indexData = indices;
  info.streams.push({0, 12, positions});
  info.streams.push({4, 4, colours});
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WriteM3D(info, bytes));
  EXPECT_EQ(bytes, Small());

  // Version 2.0 has no flag byte; written so, it reads back.
  info.minor = 0;
  ASSERT_TRUE(WriteM3D(info, bytes));
  EXPECT_EQ(bytes.size(), sizeof(kSmall) - 1);
  EXPECT_EQ(bytes[20], 2);  // the index element size follows the counts at once
  NMeshData d;
  ASSERT_TRUE(ParseM3D(bytes.data(), bytes.size(), "v20.m3d", d));
  EXPECT_EQ(d.streams.size(), 2u);
}

TEST(NM3D, TangentFlagAddsATangentStreamLast) {
  const std::vector<uint8_t> file = TangentFile();
  NMeshData d;
  ASSERT_TRUE(ParseM3D(file.data(), file.size(), "tangent.m3d", d));
  // Three streams come from the file and the fourth is worked out from positions, normals and
  // texture coordinates, so the result has one more than the file's own count.
  ASSERT_EQ(d.streams.size(), 4u);
  EXPECT_EQ(d.streams[3].usage, StreamUsage_Tangent);
  EXPECT_EQ(d.streams[3].elementSize, 12);
  std::vector<NVec3> tangents, normals;
  ASSERT_TRUE(d.ReadStream(StreamUsage_Tangent, tangents));
  ASSERT_TRUE(d.ReadStream(StreamUsage_Normal, normals));
  // The tangent points where u grows. From vertex 0 to vertex 2, u goes from 0 to 1 while v stays
  // at 0, and the position moves by (0, -2, 0), which normalises to (0, -1, 0).
  EXPECT_NEAR(tangents[0].x, 0.0f, 1e-6f);
  EXPECT_NEAR(tangents[0].y, -1.0f, 1e-6f);
  EXPECT_NEAR(tangents[0].z, 0.0f, 1e-6f);
  // The normal (0, 0, -2) goes up normalised.
  EXPECT_EQ(normals[0], NVec3(0, 0, -1));

  // The same file with the flag clear keeps its three streams.
  std::vector<uint8_t> plain = file;
  // Byte 20 is the tangent flag. Parsing into the same d also shows that old streams are replaced,
  // not added to.
  plain[20] = 0;
  ASSERT_TRUE(ParseM3D(plain.data(), plain.size(), "plain.m3d", d));
  EXPECT_EQ(d.streams.size(), 3u);
}

TEST(NM3D, StreamsAreReadByUsageAndOthersSteppedOver) {
  // Five streams for two vertices. Stepped-over ones advance by their stated size times two, but
  // colour and tangent must advance by their fixed sizes: trusting the stated 16 would take 32
  // bytes for colour and swallow the tangent record, and trusting 0 would leave the tangents
  // unread.
  FileBuilder b(2, 1, 5, 2, {0, 1, 1}, 0);
  b.bytes(6, 4, {1, 2, 3, 4, 5, 6, 7, 8});             // TEXCOORD1 of 4 bytes: read as it is
  b.bytes(7, 12, std::vector<uint8_t>(24, 0xAB));      // TEXCOORD2 of 12 bytes: stepped over
  b.bytes(13, 4, {9, 9, 9, 9, 9, 9, 9, 9});            // BLENDINDICES: stepped over
  b.bytes(4, 16, {1, 2, 3, 4, 5, 6, 7, 8});            // COLOR: 4 bytes whatever the size says
  b.stream(2, 0, {1, 2, 3, 4, 5, 6});                  // TANGENT: 12 bytes whatever the size says
  const std::vector<uint8_t> file = b.file();
  NMeshData d;
  ASSERT_TRUE(ParseM3D(file.data(), file.size(), "mixed.m3d", d));
  // The three kept streams stay in file order, with no gaps for the two stepped over.
  ASSERT_EQ(d.streams.size(), 3u);
  EXPECT_EQ(d.streams[0].usage, StreamUsage(6));
  EXPECT_EQ(d.streams[0].elementSize, 4);
  EXPECT_EQ(d.streams[0].data, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(d.streams[1].usage, StreamUsage_Color);
  EXPECT_EQ(d.streams[1].data, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(d.streams[2].usage, StreamUsage_Tangent);
  EXPECT_EQ(Floats(d.streams[2]), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST(NM3D, VersionsBelowTwoAreRefusedWithALogLineAndNoBox) {
  trov_test::RecordingMessageBoxSink boxes;
  std::vector<uint8_t> file = Small();
  // Bytes 4 and 5 are the major and minor version, so the file claims to be 1.5. The rest of it is
  // good, which leaves the version as the sole reason to refuse.
  file[4] = 1;
  file[5] = 5;
  CapturedLog log;
  NMeshData d;
  EXPECT_FALSE(ParseM3D(file.data(), file.size(), "old.m3d", d));
  EXPECT_EQ(d.vertexCount, 0);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(log.Lines("M3D file old.m3d"), 1) << log.Text();
  EXPECT_NE(log.Text().find("version 1.5 is below 2.0"), std::string::npos) << log.Text();
}

TEST(NM3D, CutFilesAreRefusedAtEveryLengthWithOneLineEach) {
  CapturedLog log;
  size_t cuts = 0;
  for (const std::vector<uint8_t>& whole : {Small(), TangentFile()}) {
    // Stops one short of the full length, so the small file is tried at 0 to 94 bytes. At length 0
    // the vector may hand over a null pointer along with the zero size.
    for (size_t length = 0; length < whole.size(); ++length) {
      SCOPED_TRACE(length);
      // A copy of exactly that length, so ASan sees any read past it.
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(length));
      NMeshData d;
      EXPECT_FALSE(ParseM3D(cut.data(), cut.size(), "cut.m3d", d));
      EXPECT_EQ(d.vertexCount, 0);
      EXPECT_TRUE(d.streams.empty());
      EXPECT_TRUE(d.indices.empty());
      ++cuts;
    }
  }
  // The total must match the number of cuts, which rules out both silent refusals and refusals
  // that log twice.
  EXPECT_EQ(log.Lines("M3D file cut.m3d"), int(cuts));
}

TEST(NM3D, FlippedBytesNeverGiveMeshDataThatReachesPastItself) {
  for (const std::vector<uint8_t>& whole : {Small(), TangentFile()}) {
    for (size_t at = 0; at < whole.size(); ++at) {
      // One low bit, one middle bit, the top bit and all eight: small changes give nearly right
      // counts, and the top bit makes a count huge or negative.
      for (uint8_t mask : {0x01, 0x10, 0x80, 0xFF}) {
        SCOPED_TRACE(testing::Message() << "byte " << at << " ^ " << int(mask));
        std::vector<uint8_t> file = whole;
        file[at] ^= mask;
        NMeshData d;
        // Either outcome is allowed, since a flip in a colour byte still leaves a good file. What
        // matters is that accepted data keeps the two rules below, which anything drawing the mesh
        // relies on.
        if (!ParseM3D(file.data(), file.size(), "flipped.m3d", d)) continue;
        for (uint16_t index : d.indices) ASSERT_LT(index, d.vertexCount);
        for (const NMeshStream& s : d.streams)
          ASSERT_EQ(s.data.size(), size_t(d.vertexCount) * size_t(s.elementSize));
      }
    }
  }
}

TEST(NM3D, ForgedCountsSizesAndUsagesAreRefusedWithOneLine) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> forge;
    const char* logged;
  };
  // Offsets in the small file: 8 streams, 12 vertices, 16 indices, 20 flag, 21 index element size,
  // 25 the indices, 31 and 75 the stream records. A fourth index takes bytes 31 and 32, so the
  // next usage is read from 33 and comes out as 0x000C0000, hence "out of step". Five vertices
  // need 5 x 12 = 60 position bytes where 56 are left after offset 39. A third stream's record
  // would start at 95, the very end.
  const Case kCases[] = {
      {"index count past the end", [](auto& f) { PutU32(f, 16, 0x7FFFFFFF); }, "indices need"},
      {"index count one too many", [](auto& f) { PutU32(f, 16, 4); }, "out of step"},
      {"no vertices", [](auto& f) { PutU32(f, 12, 0); }, "nothing to draw"},
      {"vertex count huge", [](auto& f) { PutU32(f, 12, 0xFFFFFFFF); }, "16-bit indices reach"},
      {"vertex count beyond the data", [](auto& f) { PutU32(f, 12, 5); }, "stream 0 (usage 0) needs"},
      {"index element size 4", [](auto& f) { PutU32(f, 21, 4); }, "index element size 4"},
      {"index element size 1", [](auto& f) { PutU32(f, 21, 1); }, "index element size 1"},
      {"index past the vertices", [](auto& f) { f[29] = 3; }, "index 2 is 3"},
      {"stream count 17", [](auto& f) { PutU32(f, 8, 17); }, "17 streams"},
      {"stream count one too many", [](auto& f) { PutU32(f, 8, 3); }, "stream 2's record is cut short"},
      {"usage out of step", [](auto& f) { PutU32(f, 75, 99); }, "usage 99"},
      {"stepped-over stream claiming too much", [](auto& f) { PutU32(f, 75, 13), PutU32(f, 79, 0x10000000); },
       "claims"},
      {"tangents without normals", [](auto& f) { f[20] = 1; }, "tangents asked for"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = Small();
    c.forge(file);
    CapturedLog log;
    NMeshData d;
    EXPECT_FALSE(ParseM3D(file.data(), file.size(), "forged.m3d", d));
    EXPECT_EQ(d.vertexCount, 0);
    EXPECT_EQ(log.Lines("M3D file forged.m3d"), 1) << log.Text();
    // The fragment ties each refusal to its own check; without it a case could pass because some
    // other check refused the file first.
    EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
  }
}

TEST(NM3D, GeneratedMeshesSurviveWritingAndReading) {
  // The builders take different arguments, so each is wrapped to fit one signature and the loop
  // can treat them alike.
  const std::function<bool(NMeshData&)> kShapes[] = {
      [](NMeshData& d) { return NPrimGen::BuildFullscreenQuad(d, 0, 0, true); },
      [](NMeshData& d) { return NPrimGen::BuildGrid(d, 2, 3); },
      [](NMeshData& d) { return NPrimGen::BuildCube(d); },
      [](NMeshData& d) { return NPrimGen::BuildCappedCylinder(d, 6, 2, 0.5f); },
      [](NMeshData& d) { return NPrimGen::BuildTorus(d, 8, 5, 0.5f, 1.0f); },
      [](NMeshData& d) { return NPrimGen::BuildGeoSphere(d, 2); },
  };
  int shape = 0;
  for (const auto& build : kShapes) {
    SCOPED_TRACE(shape++);
    NMeshData made;
    ASSERT_TRUE(build(made));
    NM3DFileInfo info;
    // The description carries pointers for the index and stream data, so the mesh must stay alive
    // and unchanged until the bytes are written.
    DescribeM3D(made, info);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteM3D(info, bytes));
    NMeshData read;
    ASSERT_TRUE(ParseM3D(bytes.data(), bytes.size(), "round.m3d", read));
    EXPECT_EQ(read.vertexCount, made.vertexCount);
    EXPECT_EQ(read.indices, made.indices);
    ASSERT_EQ(read.streams.size(), made.streams.size());
    for (size_t s = 0; s < made.streams.size(); ++s) {
      EXPECT_EQ(read.streams[s].usage, made.streams[s].usage);
      EXPECT_EQ(read.streams[s].elementSize, made.streams[s].elementSize);
      // Compared byte for byte, not within a tolerance, because floats should be stored and read
      // without conversion.
      EXPECT_EQ(read.streams[s].data, made.streams[s].data);
    }
  }
}

TEST(NM3D, DescriptionsThatWouldNotReadBackAreNotWritten) {
  NMeshData made;
  ASSERT_TRUE(NPrimGen::BuildQuad(made, 1, 1));
  struct Case {
    const char* name;
    std::function<void(NM3DFileInfo&)> spoil;
  };
  // Each case breaks one field of a good description. The first two would be written as files that
  // ParseM3D itself refuses: a version below 2.0 and four-byte indices.
  const Case kCases[] = {
      {"version 1.9", [](NM3DFileInfo& i) { i.major = 1, i.minor = 9; }},
      {"index element size 4", [](NM3DFileInfo& i) { i.indexElementSize = 4; }},
      {"stream count not the list's", [](NM3DFileInfo& i) { i.streamCount = 3; }},
      {"no index data", [](NM3DFileInfo& i) { i.indexData = nullptr; }},
      {"no stream data", [](NM3DFileInfo& i) { i.streams[1].data = nullptr; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NM3DFileInfo info;
    DescribeM3D(made, info);
    // Changes just the description, such as its pointers, and never the mesh, so the next case
    // starts from good data again.
    c.spoil(info);
    CapturedLog log;
    // Filled beforehand so that the check for empty output proves a refusal clears the caller's
    // buffer and doesn't leave stale bytes that look like a file.
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_FALSE(WriteM3D(info, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(log.Lines("M3D writer"), 1) << log.Text();
  }
}

// The television's meshes: the tube's face on its sphere, the housing's
// frame around the opening, the descriptions they are built from, and the
// files they are written to.
#include "tools/crtmesh/CRTMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/renderer/NM3D.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

namespace {

struct Mesh {
  std::vector<NVec3> positions, normals;
  std::vector<NVec2> uvs;
  std::vector<uint16_t> indices;
};

Mesh Read(const NMeshData& data) {
  Mesh m;
  EXPECT_TRUE(data.ReadStream(StreamUsage_Position, m.positions));
  EXPECT_TRUE(data.ReadStream(StreamUsage_Normal, m.normals));
  EXPECT_TRUE(data.ReadStream(StreamUsage_TexCoord0, m.uvs));
  m.indices = data.indices;
  EXPECT_EQ(m.positions.size(), size_t(data.vertexCount));
  EXPECT_EQ(m.normals.size(), m.positions.size());
  EXPECT_EQ(m.uvs.size(), m.positions.size());
  for (uint16_t i : m.indices) EXPECT_LT(i, m.positions.size());
  EXPECT_EQ(m.indices.size() % 3, 0u);
  return m;
}

std::string DataFile(const char* name) {
  std::ifstream in(trov_test::SourceDir() + "/data/meshes/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const crtmesh::ScreenShape kScreen{2.6666667f, 2.0f, 6.0f, 8, 6};

}  // namespace

TEST(CRTMeshScreen, TheFaceBulgesTowardsTheViewerWithItsCornersOnThePlane) {
  NMeshData data;
  std::string error;
  ASSERT_TRUE(crtmesh::BuildScreen(kScreen, data, error)) << error;
  const Mesh m = Read(data);
  ASSERT_EQ(m.positions.size(), 9u * 7u);
  EXPECT_EQ(m.indices.size(), 8u * 6u * 6u);
  // The sagitta of a sphere of radius 6 over a half diagonal of 5/3.
  const float bulge = 6.0f - std::sqrt(36.0f - 25.0f / 9.0f);
  struct Case {
    int column, row;
    NVec3 position;
    NVec2 uv;
  };
  const Case kCases[] = {
      {0, 0, {0, 1.3333333f, 1}, {0, 0}},     // the viewer's top left
      {8, 0, {0, -1.3333333f, 1}, {1, 0}},    // top right
      {0, 6, {0, 1.3333333f, -1}, {0, 1}},    // bottom left
      {8, 6, {0, -1.3333333f, -1}, {1, 1}},   // bottom right
      {4, 3, {-bulge, 0, 0}, {0.5f, 0.5f}},   // the middle
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << ", row " << c.row);
    const size_t i = size_t(c.row * 9 + c.column);
    EXPECT_NEAR(m.positions[i].x, c.position.x, 1e-5f);
    EXPECT_NEAR(m.positions[i].y, c.position.y, 1e-5f);
    EXPECT_NEAR(m.positions[i].z, c.position.z, 1e-5f);
    EXPECT_NEAR(m.uvs[i].x, c.uv.x, 1e-6f);
    EXPECT_NEAR(m.uvs[i].y, c.uv.y, 1e-6f);
  }
  // Every normal is a unit vector pointing from the sphere's centre, which
  // lies behind the face on the x axis.
  const NVec3 centre(6.0f - bulge, 0, 0);
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const NVec3 radial = Normalize(m.positions[i] - centre);
    EXPECT_NEAR(m.normals[i].length(), 1.0f, 1e-5f);
    EXPECT_NEAR(m.normals[i].dot(radial), 1.0f, 1e-5f);
    EXPECT_LT(m.normals[i].x, 0.0f);
    EXPECT_NEAR((m.positions[i] - centre).length(), 6.0f, 1e-4f);
  }
}

TEST(CRTMeshHousing, TheFrameMeetsTheTubeAndFacesOutwards) {
  const crtmesh::HousingShape shape{2.6666667f, 2.0f, 0.12f, 0.16f, 0.5f, 2.4f};
  NMeshData data;
  std::string error;
  ASSERT_TRUE(crtmesh::BuildHousing(shape, data, error)) << error;
  const Mesh m = Read(data);
  // Bevel, front and sides (four quads each) and the back panel.
  ASSERT_EQ(m.positions.size(), 13u * 4u);
  ASSERT_EQ(m.indices.size(), 13u * 6u);
  // The opening is the tube's edge: the bevel's inner corners sit on x = 0
  // at the face's corners, and their tube coordinates are the face's corners.
  int openingCorners = 0;
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const NVec3& p = m.positions[i];
    if (std::fabs(p.x) < 1e-6f) {
      EXPECT_NEAR(std::fabs(p.y), 1.3333333f, 1e-5f);
      EXPECT_NEAR(std::fabs(p.z), 1.0f, 1e-5f);
      EXPECT_NEAR(m.uvs[i].x, p.y > 0 ? 0.0f : 1.0f, 1e-5f);
      EXPECT_NEAR(m.uvs[i].y, p.z > 0 ? 0.0f : 1.0f, 1e-5f);
      ++openingCorners;
    }
  }
  EXPECT_EQ(openingCorners, 8);
  // Each quad's normal by where the quad lies: the bevel faces the viewer
  // and the opening, the front faces the viewer, the sides face out, the
  // back faces away.
  for (size_t q = 0; q < 13; ++q) {
    SCOPED_TRACE(testing::Message() << "quad " << q);
    NVec3 middle(0, 0, 0);
    for (size_t k = 0; k < 4; ++k) middle += m.positions[q * 4 + k] * 0.25f;
    const NVec3 n = m.normals[q * 4];
    EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
    const NVec3 outward = Normalize(NVec3(0, middle.y * 0.75f, middle.z));
    if (q < 4) {
      EXPECT_LT(n.x, 0.0f);
      EXPECT_LT(n.dot(outward), 0.0f);
    } else if (q < 8) {
      EXPECT_NEAR(n.x, -1.0f, 1e-5f);
    } else if (q < 12) {
      EXPECT_NEAR(n.x, 0.0f, 1e-5f);
      EXPECT_GT(n.dot(outward), 0.5f);
    } else {
      EXPECT_NEAR(n.x, 1.0f, 1e-5f);
    }
  }
}

TEST(CRTMeshLogo, PiecesAreExtrudedAroundTheCentreForACameraWithXUp) {
  // One unit square and one triangle, 2 x 1 logo units in all, scale 2,
  // depth 0.5, centred on (10, 20).
  crtmesh::LogoShape shape;
  shape.scale = 2.0f;
  shape.depth = 0.5f;
  shape.centreX = 10.0f;
  shape.centreY = 20.0f;
  shape.pieces = {{NVec2(0, 0), NVec2(1, 0), NVec2(1, 1), NVec2(0, 1)},
                  {NVec2(1, 0), NVec2(2, 0), NVec2(1, 1), NVec2(1, 1)}};
  NMeshData data;
  std::string error;
  ASSERT_TRUE(crtmesh::BuildLogo(shape, data, error)) << error;
  const Mesh m = Read(data);
  // Square: front, back, four sides; triangle: front, back, three sides.
  EXPECT_EQ(m.positions.size(), size_t(4 * (6 + 5)));
  EXPECT_EQ(m.indices.size(), size_t(6 * (6 + 5)));
  // The logo's middle (1, 0.5) sits on the centre; logo x runs along -y
  // and logo y along +x, scaled; the faces stand 0.25 either side of z = 0.
  const NVec3 corner00 = m.positions[0];
  EXPECT_NEAR(corner00.x, 10.0f + (0.0f - 0.5f) * 2.0f, 1e-5f);
  EXPECT_NEAR(corner00.y, 20.0f - (0.0f - 1.0f) * 2.0f, 1e-5f);
  EXPECT_NEAR(corner00.z, 0.25f, 1e-6f);
  EXPECT_EQ(m.normals[0], NVec3(0, 0, 1));
  EXPECT_EQ(m.normals[4], NVec3(0, 0, -1));
  EXPECT_NEAR(m.positions[4].z, -0.25f, 1e-6f);
  // Texture coordinates span the logo's box from its top left.
  EXPECT_NEAR(m.uvs[0].x, 0.0f, 1e-6f);
  EXPECT_NEAR(m.uvs[0].y, 1.0f, 1e-6f);
  // The square's four sides follow its two faces, each facing away from it:
  // its bottom edge (logo y = 0) faces logo -y, which is world -x.
  EXPECT_NEAR(m.normals[8].x, -1.0f, 1e-5f);
  for (size_t i = 8; i < 24; ++i) EXPECT_NEAR(m.normals[i].z, 0.0f, 1e-6f) << i;
}

TEST(CRTMeshDescriptions, TheDataDescriptionsBuildAndWriteFilesThatReadBack) {
  trov_test::ScopedCore core{"CRTMeshTest", false};
  for (const char* name : {"Screen.m3d.txt", "Monitor3.m3d.txt", "hbr.m3d.txt"}) {
    SCOPED_TRACE(name);
    NMeshData built;
    std::string error;
    ASSERT_TRUE(crtmesh::BuildFromDescription(DataFile(name), built, error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(crtmesh::WriteMesh(built, bytes));
    NMeshData read;
    ASSERT_TRUE(ParseM3D(bytes.data(), bytes.size(), name, read));
    EXPECT_EQ(read.vertexCount, built.vertexCount);
    EXPECT_EQ(read.indices, built.indices);
    for (StreamUsage usage : {StreamUsage_Position, StreamUsage_Normal, StreamUsage_TexCoord0}) {
      const NMeshStream* a = built.FindStream(usage);
      const NMeshStream* b = read.FindStream(usage);
      ASSERT_NE(b, nullptr) << usage;
      EXPECT_EQ(a->data, b->data) << usage;
    }
  }
}

TEST(CRTMeshDescriptions, ShapesThatCannotBeBuiltAreRefusedWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case kCases[] = {
      {"", "exactly one"},
      {"[Screen]\nWidth=2\nHeight=2\nRadius=6\nColumns=4\nRows=4\n[Housing]\nWidth=1\n", "exactly one"},
      {"[Screen]\nWidth=2\nHeight=2\nColumns=4\nRows=4\n", "positive"},
      {"[Screen]\nWidth=2\nHeight=2\nRadius=1.4\nColumns=4\nRows=4\n", "does not reach the corners"},
      {"[Screen]\nWidth=2\nHeight=2\nRadius=6\nColumns=0\nRows=4\n", "Columns"},
      {"[Screen]\nWidth=2\nHeight=2\nRadius=6\nColumns=300\nRows=300\n", "65536"},
      {"[Housing]\nWidth=2\nHeight=2\nBevelWidth=0.6\nBevelDepth=0.1\nBezel=0.5\nDepth=2\n", "less than the Bezel"},
      {"[Housing]\nWidth=2\nHeight=2\nBevelWidth=0.1\nBevelDepth=0.1\nBezel=0.5\nDepth=0.05\n", "behind the tube"},
      {"[Housing]\nWidth=2\nHeight=x\nBevelWidth=0.1\nBevelDepth=0.1\nBezel=0.5\nDepth=2\n", "positive"},
      {"[Logo]\nScale=1\nDepth=1\n", "no pieces"},
      {"[Logo]\nScale=0\nDepth=1\nPiece1=0 0 1 0 1 1 0 1\n", "positive"},
      {"[Logo]\nScale=1\nDepth=1\nPiece1=0 0 1 0 1 1\n", "eight numbers"},
      {"[Logo]\nScale=1\nDepth=1\nPiece1=0 0 1 0 1 1 0 1 2\n", "eight numbers"},
      {"[Logo]\nScale=1\nDepth=1\nPiece1=0 0 1 0 1 1 0 nan\n", "not a number"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    NMeshData out;
    std::string error;
    EXPECT_FALSE(crtmesh::BuildFromDescription(c.text, out, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(out.vertexCount, 0);
  }
}

// A size, place or corner that is no number (nan, inf, a float's overflow, a
// word after it) is refused at the line the reader took it from; only a
// place left out stands for 0.
TEST(CRTMeshDescriptions, NumbersThatAreNoNumbersAreRefusedAtTheirLine) {
  const std::string housing = "[Housing]\nWidth=2\nHeight=2\nBevelWidth=0.1\nBevelDepth=0.1\nBezel=0.5\n";
  struct Case {
    std::string text;
    const char* error;  // empty: built
  };
  const Case kCases[] = {
      {"[Screen]\nWidth=nan\nHeight=2\nRadius=6\nColumns=4\nRows=4\n",
       "line 2: Screen: Width \"nan\" must be a positive number"},
      {"[Screen]\nWidth=2\nHeight = -inf\nRadius=6\nColumns=4\nRows=4\n",
       "line 3: Screen: Height \"-inf\" must be a positive number"},
      {"; tube\n[Screen]\nWidth=2\nHeight=2\nRadius=NAN\nColumns=4\nRows=4\n",
       "line 5: Screen: Radius \"NAN\" must be a positive number"},
      {"[Screen]\nWidth=2\nHeight=2\nColumns=4\nRows=4\n", "line 1: Screen: Radius must be given, a positive number"},
      {housing + "Depth=1e40\n", "line 7: Housing: Depth \"1e40\" must be a positive number"},
      {housing + "Depth=2 m\n", "line 7: Housing: Depth \"2 m\" must be a positive number"},
      {"[Logo]\nScale=1\nDepth=1\nCentreX=nan\nPiece1=0 0 1 0 1 1 0 1\n",
       "line 4: Logo: CentreX \"nan\" must be a number"},
      {"[Logo]\nScale=1\nDepth=1\nPiece1=0 0 1 0 1 1 0 1\nPiece2=0 0 1 0 1 inf 0 1\n",
       "line 5: Logo: Piece2 has a corner that is not a number"},
      {"[Logo]\nScale=1\nDepth=1\nPiece1=0 0 1 0 1 1 0 1\n", ""},
      {housing + "Depth=2\n", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    NMeshData out;
    std::string error;
    EXPECT_EQ(crtmesh::BuildFromDescription(c.text, out, error), !*c.error);
    EXPECT_EQ(error, c.error);
  }
}

// A grid count the file gives is checked before any arithmetic or loop uses
// it, and the refusal names the line the reader took it from.
TEST(CRTMeshDescriptions, GridCountsOutOfRangeAreRefusedAtTheirLine) {
  const std::string head = "[Screen]\nWidth=2\nHeight=2\nRadius=6\n";
  struct Case {
    const char* what;
    std::string text;
    const char* line;  // the start of the error
    const char* reason;
  };
  const Case kCases[] = {
      {"rows past int", head + "Columns=4\nRows=2147483647\n", "line 6: ", "Rows"},
      {"columns past int", head + "Columns = 2147483647\nRows=4\n", "line 5: ", "Columns"},
      {"wraps to 1 in 32 bits", head + "Columns=4\nRows=4294967297\n", "line 6: ", "Rows"},
      {"past 64 bits", head + "Columns=4\nRows=99999999999999999999\n", "line 6: ", "Rows"},
      {"negative", head + "Rows=4\nColumns=-3\n", "line 6: ", "Columns"},
      {"not a number", head + "Columns=4\nRows=4x\n", "line 6: ", "Rows"},
      {"one more than fits beside one row", head + "Columns=32768\nRows=1\n", "line 5: ", "Columns"},
      {"the later entry is the one read", head + "Columns=4\nRows=4\nrows=2147483647\n", "line 7: ", "Rows"},
      {"comments, blank lines and CR LF count",
       "; mesh\r\n\r\n[Screen]\r\nWidth=2\r\nHeight=2\r\nRadius=6\r\nColumns=4\r\nRows:2147483647\r\n", "line 8: ",
       "Rows"},
      {"a header in another case is the same section",
       "[screen]\nWidth=2\nHeight=2\nRadius=6\n[SCREEN]\nColumns=4\nRows=2147483647\n", "line 7: ", "Rows"},
      {"a grid too large in all", head + "Columns=300\nRows=300\n", "line 6: ", "65536"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NMeshData out;
    std::string error;
    EXPECT_FALSE(crtmesh::BuildFromDescription(c.text, out, error));
    EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(out.vertexCount, 0);
  }
  // The largest grids that fit still build.
  for (const char* grid : {"Columns=32767\nRows=1\n", "Columns=1\nRows=32767\n", "Columns=255\nRows=255\n"}) {
    SCOPED_TRACE(grid);
    NMeshData out;
    std::string error;
    ASSERT_TRUE(crtmesh::BuildFromDescription(head + grid, out, error)) << error;
    EXPECT_EQ(out.vertexCount, 65536);
  }
}

// A word of the description is quoted escaped and cut; the tool says why it
// refuses on standard error, naming the file and the line, with nothing a
// terminal would obey, and writes no mesh.
TEST(CRTMeshDescriptions, TheToolSaysWhyItRefuses) {
  trov_test::ScopedCore core{"CRTMeshTest", false};
  trov_test::TempUserFolder folder;
  const std::string at = folder.root() + "/";
  const auto put = [&](const std::string& name, const std::string& text) {
    std::ofstream(at + name, std::ios::binary) << text;
  };
  const std::string head = "[Screen]\nWidth=2\nHeight=2\nRadius=6\n";
  put("Escape.m3d.txt", head + "Columns=\x1b[2J\nRows=4\n");
  put("Override.m3d.txt", head + "Columns=4\nRows=4\nWidth=2\xe2\x80\xae" + std::string(40, '7') + "\n");
  put("Na\x1bme.m3d.txt", "");
  put("Fine.m3d.txt", head + "Columns=4\nRows=4\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string said;  // part of standard error
  };
  const Case kCases[] = {
      {{at + "Escape.m3d.txt", at + "Out.m3d"},
       1,
       "crtmesh: " + at + "Escape.m3d.txt: line 5: Screen: Columns \"\\x1B[2J\" must be a whole number"},
      {{at + "Override.m3d.txt", at + "Out.m3d"},
       1,
       "crtmesh: " + at + "Override.m3d.txt: line 7: Screen: Width \"2\\xE2\\x80\\xAE" +
           std::string(28, '7') + "...\" must be a positive number"},
      {{at + "Na\x1bme.m3d.txt", at + "Out.m3d"},
       1,
       "crtmesh: " + at + "Na\\x1Bme.m3d.txt: the description needs exactly one"},
      {{at + "Missing.m3d.txt", at + "Out.m3d"},
       1,
       "crtmesh: cannot read \"" + at + "Missing.m3d.txt\": No such file or directory"},
      {{folder.root(), at + "Out.m3d"}, 1, "crtmesh: cannot read \"" + folder.root() + "\": Is a directory"},
      {{at + "Fine.m3d.txt", at + "no/folder/Out.m3d"},
       1,
       "crtmesh: cannot write \"" + at + "no/folder/Out.m3d\""},
      {{at + "Fine.m3d.txt"}, 2, "usage: crtmesh"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.said);
    const trov_test::ToolRun run = trov_test::RunInProcess(crtmesh::Run, "crtmesh", c.arguments);
    trov_test::ExpectRefusal(run, c.status, {c.said});
    EXPECT_FALSE(std::ifstream(at + "Out.m3d").good());
  }
}

// What the builder would pass over or draw wrongly is refused, naming the
// file and the line: a key, section or entry no shape reads, a header left
// open, a piece after a gap in the numbering, an outline that is not convex,
// runs clockwise or has no area, and a NUL byte, where reading would stop.
// Nothing is written.
TEST(CRTMeshDescriptions, TheToolRefusesWhatTheBuilderWouldMisreadAtItsLine) {
  trov_test::ScopedCore core{"CRTMeshTest", false};
  trov_test::TempUserFolder folder;
  const std::string at = folder.root() + "/";
  const std::string screen = "[Screen]\nWidth=2\nHeight=2\nRadius=6\nColumns=4\nRows=4\n";
  const std::string logo = "[Logo]\nScale=1\nDepth=1\nPiece1=0 0 1 0 1 1 0 1\n";
  struct Case {
    std::string text;
    std::string said;  // after "crtmesh: <file>: "; empty: built
  };
  const Case kCases[] = {
      {screen + "Colums=8\n",
       "line 7: Screen: unknown key \"Colums\"; the keys are Width, Height, Radius, Columns, Rows"},
      {"[Housing]\nWidth=2\nHeight=2\nRadius=6\n", "line 4: Housing: unknown key \"Radius\""},
      {logo + "Piece01=0 0 1 0 1 1 0 1\n", "line 5: Logo: unknown key \"Piece01\""},
      {logo + "Piece0=0 0 1 0 1 1 0 1\n", "line 5: Logo: unknown key \"Piece0\""},
      {"Width=2\n" + screen, "line 1: an entry before the section's header"},
      {screen + "[Notes]\nWho=me\n", "line 7: \"[Notes]\" is no section of a description"},
      {"; tube\n[Screen\nWidth=2\nHeight=2\nRadius=6\nColumns=4\nRows=4\n",
       "line 2: the section header \"[Screen\" has no ']'"},
      {screen + "[Housing]\n", "line 7: a second shape: the description needs exactly one"},
      {"; tube\n\n[Screen]\nWidth=2\nRadius=6\nColumns=4\nRows=4\n",
       "line 3: Screen: Height must be given, a positive number"},
      {"[Screen]\nWidth=2\nHeight=2\nRadius=6\nRows=4\n", "line 1: Screen: Columns must be given"},
      {"[Logo]\nScale=1\nDepth=1\n", "line 1: Logo: no pieces"},
      {logo + "Piece3=0 0 1 0 1 1 0 1\n", "line 5: Logo: Piece3 given without Piece2"},
      {"[Logo]\nScale=1\nDepth=1\nPiece2=0 0 1 0 1 1 0 1\n", "line 4: Logo: Piece2 given without Piece1"},
      {logo + "Piece2=\n", "line 5: Logo: Piece2 needs eight numbers"},
      {logo + "Piece2=0 0 2 0 0.5 0.5 0 2\n", "line 5: Logo: Piece2 is not convex"},
      {logo + "Piece2=0 0 1 1 1 0 0 1\n", "line 5: Logo: Piece2 is not convex"},
      {logo + "Piece2=0 0 0 1 1 1 1 0\n", "line 5: Logo: Piece2 runs clockwise"},
      {logo + "Piece2=0 0 1 0 2 0 3 0\n", "line 5: Logo: Piece2 has no area"},
      {logo + "Piece2=1 1 1 1 2 2 2 2\n", "line 5: Logo: Piece2 has no area"},
      {screen.substr(0, 17) + '\0' + screen.substr(17), "line 3: a NUL byte, where reading would stop"},
      {"[Screen]\nWidth=2\nHeight=2\nRadius=1.4\nColumns=4\nRows=4\n",
       "line 4: Screen: the Radius does not reach the corners"},
      {"[Housing]\nWidth=2\nHeight=2\nBezel=0.5\nBevelWidth=0.6\nBevelDepth=0.1\nDepth=2\n",
       "line 5: Housing: the BevelWidth must be less than the Bezel"},
      // A triangle repeats a corner; a corner on the line between its
      // neighbours is still a convex outline; sections and keys in any case.
      {logo + "Piece2=0 0 2 0 1 1 1 1\nPiece3=0 0 1 0 2 0 1 1\n", ""},
      {"[housing]\nWIDTH=2\nheight=2\nBevelWidth=0.1\nBevelDepth=0.1\nBezel=0.5\nDepth=2\n", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.said.empty() ? c.text : c.said);
    {
      std::ofstream(at + "Mesh.m3d.txt", std::ios::binary) << c.text;
    }
    const trov_test::ToolRun run =
        trov_test::RunInProcess(crtmesh::Run, "crtmesh", {at + "Mesh.m3d.txt", at + "Out.m3d"});
    trov_test::ExpectSourceOutcome(run, c.said.empty() ? "" : "crtmesh: " + at + "Mesh.m3d.txt: " + c.said,
                                   {at + "Out.m3d"});
  }
}

/*
 * Loads triangle meshes from M3D files that are built in memory and written to a scratch folder,
 * then checks what the mesh holds and how it behaves in the collision space. A refused load must
 * leave the mesh empty, whatever it held before. Bounds are checked against the controller's scale
 * and rotation, and the triangles are then hit by sweeps and counted as gathered pieces.
 */
#include "engine/physics/NCollisionTriMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NCollisionSpace.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/engine/renderer/M3DFileBuilder.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/SourceFolder.h"

namespace {

using physics_test::Near;
using physics_test::PhysicsTest;
using physics_test::Placed;
using physics_test::kSkin;
using renderer_test::M3DFileBuilder;

// A floor 100 x 20 at z = 0 facing +z: two triangles over four corners,
// with a colour stream after the positions.
std::vector<uint8_t> Floor(uint8_t major = 2, uint8_t minor = 1) {
  // The corners run counter-clockwise seen from +z and both triangles keep that order, which is
  // what makes them face up.
  M3DFileBuilder b(major, minor, 2, 4, {0, 1, 2, 0, 2, 3}, minor != 0 && major >= 2 ? 0 : -1);
  // Twelve bytes per vertex are the three floats of a position. The stream after it has four bytes
  // for each of the four vertices, so a loader that takes the wrong stream or stride gets wrong
  // corners.
  b.stream(0, 12, {-50, -10, 0, 50, -10, 0, 50, 10, 0, -50, 10, 0});
  b.bytes(4, 4, std::vector<uint8_t>(16, 0xFF));
  return b.file();
}

// The sink records message boxes instead of showing them, so a test can also assert that none was
// raised.
class TriMeshTest : public PhysicsTest {
 protected:
  trov_test::SourceFolder folder;
  trov_test::RecordingMessageBoxSink boxes;
};

// The counts are stored apart from the vectors, so a refusal has to reset both.
bool Empty(const NCollisionTriMesh& mesh) {
  return mesh.Vertices.empty() && mesh.Indices.empty() && mesh.VertexCount == 0 && mesh.IndexCount == 0;
}

// Scale applies to positions and bounds alike, so corner 2 of the doubled floor is (100, 20, 0),
// while the indices stay as they are. Bounds start out untransformed.
TEST_F(TriMeshTest, LoadsPositionsAndTrianglesAtTheGivenScale) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    float scale;
  };
  const Case kCases[] = {
      {"version 2.1", Floor(2, 1), 1}, {"version 2.0", Floor(2, 0), 1}, {"doubled", Floor(), 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    folder.write("Floor.m3d", c.file);
    NCollisionTriMesh mesh;
    ASSERT_TRUE(mesh.LoadM3D("Floor.m3d", c.scale));
    EXPECT_EQ(mesh.VertexCount, 4);
    EXPECT_EQ(mesh.IndexCount, 6);
    EXPECT_EQ(mesh.Indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh.Vertices[2], NVec3(50, 10, 0) * c.scale);
    EXPECT_EQ(mesh.Bounds.Min, NVec3(-50, -10, 0) * c.scale);
    EXPECT_EQ(mesh.Bounds.Max, NVec3(50, 10, 0) * c.scale);
    EXPECT_FALSE(mesh.bBoundsTransformed);
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

// The old version number is a complaint, not a refusal: one message box, and the mesh is loaded
// all the same.
TEST_F(TriMeshTest, AnOldFileIsReportedAndReadAsVersion2) {
  folder.write("Old.m3d", Floor(1, 0));
  NCollisionTriMesh mesh;
  EXPECT_TRUE(mesh.LoadM3D("Old.m3d", 1));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].message, "M3D versions below 2.0 are no longer supported.");
  EXPECT_EQ(boxes.boxes[0].title, "Error");
  EXPECT_EQ(boxes.boxes[0].style, MBStyle_Error);
  EXPECT_EQ(mesh.VertexCount, 4);
}

// Each case spoils one thing in an otherwise loadable file, so the refusal can be put down to
// that.
TEST_F(TriMeshTest, DamagedOrUnusableFilesLeaveAnEmptyMesh) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  std::vector<Case> cases;
  {
    // Four indices make one triangle and one left over.
    M3DFileBuilder b(2, 0, 1, 3, {0, 1, 2, 0});
    b.stream(0, 12, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    cases.push_back({"indices not whole triangles", b.file()});
  }
  {
    // Three vertices allow indices 0 to 2; 3 is the first that would read past them.
    M3DFileBuilder b(2, 0, 1, 3, {0, 1, 3});
    b.stream(0, 12, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    cases.push_back({"an index past the vertices", b.file()});
  }
  {
    M3DFileBuilder b(2, 0, 1, 3, {0, 1, 2});
    // The only stream here has the four-byte layout of the floor's colours, so there is nothing to
    // take positions from.
    b.bytes(4, 4, std::vector<uint8_t>(12, 0xFF));
    cases.push_back({"no positions", b.file()});
  }
  {
    std::vector<uint8_t> wide = Floor(2, 0);
    wide[20] = 4;  // the index element size
    cases.push_back({"32-bit indices", wide});
  }
  {
    std::vector<uint8_t> many = Floor(2, 0);
    // Lowest byte first this is 0x7FFFFFFF, the largest signed 32-bit number. A loader must hold
    // it against the size of the file before it allocates or multiplies by the vertex size.
    many[12] = 0xFF, many[13] = 0xFF, many[14] = 0xFF, many[15] = 0x7F;  // vertex count
    cases.push_back({"a forged vertex count", many});
  }
  const std::vector<uint8_t> whole = Floor();
  // Takes each length from zero to one byte short of the whole file. The full length is left out
  // because it loads.
  for (size_t cut = 0; cut < whole.size(); ++cut)
    cases.push_back({"cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut))});

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.file.size()) + " bytes");
    NCollisionTriMesh mesh;
    // A good mesh first, so that a refusal is seen to empty it.
    folder.write("Good.m3d", whole);
    ASSERT_TRUE(mesh.LoadM3D("Good.m3d", 1));
    folder.write("Bad.m3d", c.file);
    // Starts after the good load, so the lines it catches belong to the bad file.
    trov_test::LoggedOutput log;
    EXPECT_FALSE(mesh.LoadM3D("Bad.m3d", 1));
    EXPECT_TRUE(Empty(mesh));
    // Either the file reader or the mesh may be the one to refuse, each with its own wording; one
    // line from either is enough.
    EXPECT_GE(log.Lines("M3D file Bad.m3d") + log.Lines("NCollisionTriMesh: \"Bad.m3d\""), 1);
  }

  // A missing file or no name: empty, and nothing said.
  NCollisionTriMesh mesh;
  // Good.m3d is still in the folder from the loop above. The mesh is filled first so that the
  // missing file is seen to empty it.
  ASSERT_TRUE(mesh.LoadM3D("Good.m3d", 1));
  trov_test::LoggedOutput log;
  EXPECT_FALSE(mesh.LoadM3D("Missing.m3d", 1));
  EXPECT_TRUE(Empty(mesh));
  EXPECT_FALSE(mesh.LoadM3D(nullptr, 1));
  EXPECT_TRUE(log.Text().empty());
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TriMeshTest, BoundsFollowTheControllersScaleAndTurnUnlessTakenIn) {
  NCollisionTriMesh empty;
  // Without vertices there is nothing to measure, and the bounds become a wide box of 10000 each
  // way rather than an empty one.
  empty.MakeAABB(false);
  EXPECT_EQ(empty.Bounds.Min, NVec3(-10000, -10000, -10000));
  EXPECT_EQ(empty.Bounds.Max, NVec3(10000, 10000, 10000));

  folder.write("Floor.m3d", Floor());
  physics_test::TestController controller;
  NCollisionTriMesh mesh;
  ASSERT_TRUE(mesh.LoadM3D("Floor.m3d", 1));
  EXPECT_EQ(mesh.GetBoundingAABB().Max, NVec3(50, 10, 0)) << "no controller: as stored";
  // From here the bounds are worked out on request: scale 2 makes 50 into 100. The position is
  // left out, or the result would lie near 1000.
  mesh.SetController(&controller);
  controller.Position = NVec3(1000, 1000, 1000);  // never added here
  controller.Scale = NVec3(2, 2, 2);
  EXPECT_TRUE(Near(mesh.GetBoundingAABB().Max, NVec3(100, 20, 0)));

  // Takes the present scale of 2 into the stored box, so the change to 3 below no longer shows.
  // MakeAABB(false) goes back to following the controller, and 50 becomes 150.
  mesh.MakeAABB(true);
  controller.Scale = NVec3(3, 3, 3);
  EXPECT_TRUE(Near(mesh.GetBoundingAABB().Max, NVec3(100, 20, 0))) << "taken in at MakeAABB";
  mesh.MakeAABB(false);
  EXPECT_TRUE(Near(mesh.GetBoundingAABB().Max, NVec3(150, 30, 0)));

  // A quarter turn about z swaps the floor's long and short sides.
  struct TurnedController : physics_test::TestController {
    NQuat GetRotation() override { return NQuat(NVec3(0, 0, 1), 3.14159265f / 2); }
  } turned;
  mesh.SetController(&turned);
  // The corner (50, 10) turns to (-10, 50), so the half sizes 50 and 10 change places. The box has
  // to be rebuilt from the turned corners, since turning only Min and Max would not give an
  // ordered box.
  const NAABB box = mesh.GetBoundingAABB();
  EXPECT_TRUE(Near(box.Min, NVec3(-10, -50, 0), 1e-3f));
  EXPECT_TRUE(Near(box.Max, NVec3(10, 50, 0), 1e-3f));
}

TEST_F(TriMeshTest, SpheresAndPointsLandOnAMeshFloor) {
  folder.write("Floor.m3d", Floor());
  Placed<NCollisionTriMesh> floor(NVec3(0, 0, 5));
  ASSERT_TRUE(floor->LoadM3D("Floor.m3d", 1));
  physics_test::Wire(floor.shape, true);

  struct Case {
    const char* name;
    float radius;  // 0: a point
    NVec3 from, to;
    NVec3 stop;
  };
  // By Pythagoras a sphere of radius 2 whose centre is 1 below the edge touches it 1.732 to the
  // side. Keeping 0.015 along the slanted normal takes 0.015 / 0.866 = 0.0173 along x, so the
  // centre stops at about 51.749.
  const float side = std::sqrt(2.0f * 2.0f - 1.0f);  // 1 below the sphere's centre on its side
  const Case kCases[] = {
      {"sphere from above", 2, NVec3(3, 4, 25), NVec3(3, 4, -25), NVec3(3, 4, 5 + 2 + kSkin)},
      {"point from above", 0, NVec3(3, 4, 25), NVec3(3, 4, -25), NVec3(3, 4, 5 + kSkin)},
      // The edge's cylinder; the skin is kept along its normal (side/2, 0, -1/2).
      {"sphere against the edge", 2, NVec3(70, 0, 4), NVec3(30, 0, 4),
       NVec3(50 + side + kSkin * 2 / side, 0, 4)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    physics_test::TestController at;
    NCollisionSphere sphere(c.radius);
    NCollisionPoint point;
    // Sphere and point pointers have no common type of their own, so one side is cast to the base
    // class.
    NCollisionInstance* mover = c.radius > 0 ? static_cast<NCollisionInstance*>(&sphere) : &point;
    mover->SetController(&at);
    NUtilVector<NCollisionResult> results;
    // Stopping at the hit keeps the closing record at the same place; otherwise the sphere at the
    // edge could slide on beneath the floor. The mask ~0u lets through each filter type.
    EXPECT_FALSE(
        NCollisionSpace::GetInstance()->Sweep(results, mover, c.from, c.to, SweepFlagStopAtHit, ~0u));
    ASSERT_EQ(results.count, 2u);
    EXPECT_EQ(results[0].Hit, floor->GetHandle());
    EXPECT_TRUE(Near(results[0].Position, c.stop, 2e-3f));
    EXPECT_TRUE(Near(results[1].Position, c.stop, 2e-3f));
  }

  // From below the floor is open: its back faces pass a point.
  physics_test::TestController at;
  NCollisionPoint point;
  point.SetController(&at);
  NUtilVector<NCollisionResult> results;
  // The path crosses the floor's plane at (3, 4), within its edges, so true means that the
  // triangle there was met and ignored.
  EXPECT_TRUE(
      NCollisionSpace::GetInstance()->Sweep(results, &point, NVec3(3, 4, -25), NVec3(3, 4, 25), 0, ~0u));
}

// Movers of other shapes get no pieces, yet the call still returns true: an empty gathering is not
// a failure. The default query box does not thin out the pieces either.
TEST_F(TriMeshTest, AMeshGathersForPointsAndSpheresOnlyAndOverlapsNothing) {
  folder.write("Floor.m3d", Floor());
  NCollisionTriMesh mesh;
  ASSERT_TRUE(mesh.LoadM3D("Floor.m3d", 1));
  NCollisionPoint point;
  NCollisionSphere sphere(1);
  NCollisionBox box(NVec3(1, 1, 1));
  struct Case {
    const char* name;
    NCollisionInterface* against;
    unsigned pieces;
  };
  // Per triangle: one triangle for a point; a triangle, three spheres and
  // three cylinders for a sphere.
  const Case kCases[] = {{"point", &point, 2}, {"sphere", &sphere, 14}, {"box", &box, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NUtilVector<NExpandedCollision> out;
    EXPECT_TRUE(mesh.GatherExpandedGeometry(out, c.against, c.against, NAABB()));
    EXPECT_EQ(out.count, c.pieces);
  }
  NUtilVector<NCollisionResult> overlaps;
  // The point lies at the origin, on the floor itself, and still no overlap is reported.
  EXPECT_FALSE(mesh.Intersects(&point, NVec3(), &point, overlaps));
  EXPECT_EQ(overlaps.count, 0u);
}

}  // namespace

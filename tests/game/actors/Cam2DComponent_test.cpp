// The 2D camera following a player-like actor through rooms: the dead zone,
// the camera bounds, the extension after a transition and how it melts, the
// start of a transition, and the saved fields.

#include "game/actors/Cam2DComponent.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/entity/NSerialResource.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "tests/game/actors/ActorTestSupport.h"

namespace {

using actor_test::Rooms;

class Cam2DTest : public actor_test::ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    // Three rooms across and three down, so no test below meets a bound
    // unless it asks for one.
    world.current = Rooms(0, 0, 3, 3);
    player = Spawn("Player.ndd");
    ASSERT_NE(player, nullptr);
    cam = player->GetComponent<Cam2DComponent>();
    ASSERT_NE(cam, nullptr);
  }

  // The camera at c and the entity drawn standing at p.
  void Start(NVec2 c, NVec2 p) {
    camera.setPos(NVec3(c.x, c.y, -17));
    Place(player, p.x, p.y);
  }
  void Face(EFacing facing) { player->GetComponent<NFacingComponent>()->Facing = facing; }
  NVec2 CameraXY() const { return NVec2(camera.position.x, camera.position.y); }

  NEntity* player = nullptr;
  Cam2DComponent* cam = nullptr;
};

TEST_F(Cam2DTest, TheDefinitionGivesTheDeadZoneAndTheGameCamera) {
  EXPECT_EQ(cam->CameraExtents, NVec3(16, 24, 2));
  EXPECT_FALSE(cam->bExtendedCamera);
  EXPECT_FALSE(cam->bSmoothExtentsX);
  EXPECT_TRUE(cam->bSmoothExtentsY);
  EXPECT_EQ(cam->GetClassName(), NHashedString("Cam2DComponent"));
  EXPECT_EQ(cam->GetSerialDataTag(), NHashedString("Cam2D"));
}

TEST_F(Cam2DTest, TheCameraHoldsInsideTheDeadZoneAndFollowsAtItsEdge) {
  const struct Case {
    const char* name;
    NVec2 entity;
    NVec2 camera;
  } kCases[] = {
      {"within the zone", {210, 170}, {200, 150}},     {"on its corner", {216, 174}, {200, 150}},
      {"run on to the right", {230, 150}, {214, 150}}, {"run on up and left", {170, 100}, {186, 124}},
      {"far below", {200, 400}, {200, 376}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Start({200, 150}, c.entity);
    cam->Update(1.0f / 60);
    EXPECT_EQ(CameraXY().x, c.camera.x);
    EXPECT_EQ(CameraXY().y, c.camera.y);
    EXPECT_EQ(camera.position.z, -17) << "the depth is kept";
  }
}

TEST_F(Cam2DTest, TheCameraStaysWithinTheBoundsHalfAViewFromTheirEdges) {
  const struct Case {
    const char* name;
    ActorCameraBounds bounds;
    NVec3 extents;
    NVec2 entity;
    NVec2 camera;
  } kCases[] = {
      // Without a dead zone the camera centres on the drawn position.
      {"no dead zone", Rooms(0, 0, 3, 3), NVec3(), {300, 250}, {300, 250}},
      {"no dead zone, odd spot", Rooms(0, 0, 3, 3), NVec3(), {333.5f, 401.25f}, {333.5f, 401.25f}},
      // A single room pins the centre wherever the entity goes.
      {"single room, corner", Rooms(0, 0, 1, 1), NVec3(), {0, 0}, {128, 104}},
      {"single room, far away", Rooms(0, 0, 1, 1), NVec3(), {900, -300}, {128, 104}},
      // Three rooms across, seen from the leftmost: x ranges 128..640.
      {"region, left end", Rooms(0, 0, 3, 1), NVec3(), {-50, 104}, {128, 104}},
      {"region, middle", Rooms(0, 0, 3, 1), NVec3(), {400, 104}, {400, 104}},
      {"region, right end", Rooms(0, 0, 3, 1), NVec3(), {760, 104}, {640, 104}},
      // Seen from the middle room the region starts one room to the left.
      {"region from its middle", Rooms(-1, 0, 2, 1), NVec3(), {-300, 0}, {-128, 104}},
      // Bounds narrower than the view: the upper limit wins.
      {"narrower than a view", ActorCameraBounds{0, 100, 0, 200}, NVec3(), {50, 50}, {72, -4}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    world.current = c.bounds;
    cam->CameraExtents = c.extents;
    Start({200, 150}, c.entity);
    cam->Update(1.0f / 60);
    EXPECT_FLOAT_EQ(CameraXY().x, c.camera.x);
    EXPECT_FLOAT_EQ(CameraXY().y, c.camera.y);
  }
}

// A transition left the camera 96 pixels behind the entity, which faces
// away from it; the transition recorded that distance as the extension.
TEST_F(Cam2DTest, TheExtensionKeepsTheCameraStillThenMeltsAtTheRateOfItsOwnSize) {
  Start({200, 150}, {296, 150});
  Face(EFacing_Right);
  cam->bExtendedCamera = true;
  cam->ExtendedExtents = NVec2(96, 0);

  cam->Update(0.1f);
  EXPECT_EQ(CameraXY().x, 200) << "no jump";
  EXPECT_TRUE(cam->bExtendedCamera);
  EXPECT_TRUE(cam->bSmoothExtentsX);
  EXPECT_NEAR(cam->ExtendedExtents.x, 86.4f, 1e-4f) << "96 - 0.1 x 96";

  // Standing still, the camera closes in as the zone narrows, until the
  // zone is the plain one again; then extended mode ends by itself.
  float last = cam->ExtendedExtents.x;
  float cameraX = CameraXY().x;
  int updates = 0;
  while (cam->bExtendedCamera && updates < 1000) {
    cam->Update(0.1f);
    ++updates;
    ASSERT_LE(cam->ExtendedExtents.x, last);
    ASSERT_GE(CameraXY().x, cameraX) << "the camera never backs away";
    ASSERT_LE(CameraXY().x, 296 - 16) << "nor passes the plain zone's edge";
    last = cam->ExtendedExtents.x;
    cameraX = CameraXY().x;
  }
  EXPECT_FALSE(cam->bExtendedCamera);
  EXPECT_LE(cam->ExtendedExtents.x, cam->CameraExtents.x);
  EXPECT_FLOAT_EQ(CameraXY().x, 296 - 16) << "held on the plain zone's edge";
}

TEST_F(Cam2DTest, BelowFortyEightPixelsTheExtensionFallsLinearlyToZero) {
  cam->bSmoothExtentsX = cam->bSmoothExtentsY = true;
  cam->ExtendedExtents = NVec2(40, 100);
  // Ten steps of 1/12 s: 40/48 s in all.
  for (int i = 0; i < 9; ++i) cam->SmoothExtension(1.0f / 12);
  EXPECT_NEAR(cam->ExtendedExtents.x, 4, 1e-4f);
  cam->SmoothExtension(1.0f / 12);
  EXPECT_NEAR(cam->ExtendedExtents.x, 0, 1e-4f);
  cam->SmoothExtension(1.0f / 12);
  EXPECT_EQ(cam->ExtendedExtents.x, 0) << "never below zero";
  EXPECT_GE(cam->ExtendedExtents.y, 0);

  // Only the flagged axes shrink.
  cam->ExtendedExtents = NVec2(40, 40);
  cam->bSmoothExtentsX = false;
  cam->SmoothExtension(0.5f);
  EXPECT_EQ(cam->ExtendedExtents.x, 40);
  EXPECT_EQ(cam->ExtendedExtents.y, 16);
}

TEST_F(Cam2DTest, UpdateOfZeroFollowsButKeepsTheExtension) {
  Start({200, 150}, {296, 150});
  Face(EFacing_Right);
  cam->bExtendedCamera = true;
  cam->ExtendedExtents = NVec2(96, 0);
  // The base the entity stands on carried it 20 to the right.
  MoveDrawn(player, 316, 150);
  cam->Update(0);
  EXPECT_EQ(CameraXY().x, 220);
  EXPECT_EQ(cam->ExtendedExtents.x, 96);
  EXPECT_TRUE(cam->bExtendedCamera);
}

TEST_F(Cam2DTest, TheHorizontalExtensionShrinksOnlyWhileTheCameraLiesBehindTheFacing) {
  const struct Case {
    const char* name;
    EFacing facing;
    float entityX;  // the camera stays at 200
    bool shrinks;
  } kCases[] = {
      {"faces right, camera behind", EFacing_Right, 296, true},
      {"faces right, camera ahead", EFacing_Right, 104, false},
      {"faces left, camera ahead", EFacing_Left, 296, false},
      {"faces left, camera behind", EFacing_Left, 104, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Start({200, 150}, {c.entityX, 150});
    Face(c.facing);
    cam->bExtendedCamera = true;
    cam->bSmoothExtentsX = !c.shrinks;
    cam->ExtendedExtents = NVec2(96, 0);
    cam->Update(0.1f);
    EXPECT_EQ(cam->bSmoothExtentsX, c.shrinks);
    EXPECT_TRUE(cam->bSmoothExtentsY);
    EXPECT_NEAR(cam->ExtendedExtents.x, c.shrinks ? 86.4f : 96.0f, 1e-4f);
  }

  // Without a facing the flag stays as it was.
  player->GetComponent<NFacingComponent>()->Facing = EFacing_Up;
  Start({200, 150}, {296, 150});
  cam->bExtendedCamera = true;
  cam->bSmoothExtentsX = false;
  cam->ExtendedExtents = NVec2(96, 0);
  cam->Update(0.1f);
  EXPECT_FALSE(cam->bSmoothExtentsX);
}

TEST_F(Cam2DTest, OutsideExtendedModeTheExtensionIsTheCurrentDistance) {
  Start({200, 150}, {260, 100});
  cam->bSmoothExtentsX = cam->bSmoothExtentsY = true;
  cam->Update(0.1f);
  EXPECT_EQ(cam->ExtendedExtents.x, 60);
  EXPECT_EQ(cam->ExtendedExtents.y, 50);
  EXPECT_FALSE(cam->bSmoothExtentsX);
  EXPECT_FALSE(cam->bSmoothExtentsY);
  EXPECT_FALSE(cam->bExtendedCamera);
}

TEST_F(Cam2DTest, InitCameraPlacesTheCameraOnTheEntityAtTheBoundsWithNoExtension) {
  camera.setPos(NVec3(10, 10, 5));
  Place(player, 300, 150);
  cam->bSmoothExtentsX = cam->bSmoothExtentsY = true;
  cam->ExtendedExtents = NVec2(50, 50);
  cam->Stepped.Camera = NVec3(10, 10, 5);
  cam->Stepped.bSmoothExtentsX = cam->Stepped.bSmoothExtentsY = true;
  cam->Stepped.ExtendedExtents = NVec2(50, 50);
  cam->InitCamera();
  EXPECT_EQ(camera.position, NVec3(300, 150, -17));
  EXPECT_EQ(cam->ExtendedExtents.x, 0);
  EXPECT_EQ(cam->ExtendedExtents.y, 0);
  EXPECT_FALSE(cam->bSmoothExtentsX);
  EXPECT_FALSE(cam->bSmoothExtentsY);
  // The stepped follow is placed the same way.
  EXPECT_EQ(cam->Stepped.Camera, NVec3(300, 150, -17));
  EXPECT_EQ(cam->Stepped.ExtendedExtents.x, 0);
  EXPECT_EQ(cam->Stepped.ExtendedExtents.y, 0);
  EXPECT_FALSE(cam->Stepped.bSmoothExtentsX);
  EXPECT_FALSE(cam->Stepped.bSmoothExtentsY);

  world.current = Rooms(0, 0, 1, 1);
  Place(player, 20, 200);
  cam->InitCamera();
  EXPECT_EQ(camera.position, NVec3(128, 104, -17));
  EXPECT_EQ(cam->Stepped.Camera, NVec3(128, 104, -17));
}

TEST_F(Cam2DTest, ATransitionStartsFromTheSecondCameraInTheBoundsOfTheRoomLeft) {
  NCamera second(1.0f, 1.0f, 0.1f, 100.0f);
  world.secondCamera = &second;
  // The new room's bounds must not be used.
  world.current = Rooms(5, 5, 6, 6);
  const struct Case {
    const char* name;
    ActorCameraBounds left;  // bounds of the room being left
    NVec2 secondAt;
    NVec3 shift;
    POINT direction;
    NVec2 entity;  // in the new room's frame
    NVec2 start;
    NVec2 extension;
  } kCases[] = {
      // Out through the right edge of a room two rooms tall: x stays, y
      // follows the dead zone around the entity taken back (260, 150).
      {"right, uncrossed y follows",
       Rooms(0, 0, 1, 2),
       {128, 104},
       {-256, 0, 0},
       {1, 0},
       {4, 150},
       {128, 126},
       {132, 46}},
      // Down through the bottom of a room two rooms wide: y stays, x follows.
      {"down, uncrossed x follows",
       Rooms(0, 0, 2, 1),
       {140, 104},
       {0, -208, 0},
       {0, 1},
       {180, 10},
       {164, 104},
       {40, 114}},
      // Inside the dead zone nothing moves; a single room pins both.
      {"down, within the zone",
       Rooms(0, 0, 2, 1),
       {140, 104},
       {0, -208, 0},
       {0, 1},
       {150, 10},
       {140, 104},
       {10, 114}},
      {"single room", Rooms(0, 0, 1, 1), {200, 50}, {-256, 0, 0}, {1, 0}, {4, 150}, {128, 104}, {60, 100}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    world.before = c.left;
    second.setPos(NVec3(c.secondAt.x, c.secondAt.y, -17));
    Place(player, c.entity.x, c.entity.y);
    cam->bSmoothExtentsX = cam->bSmoothExtentsY = true;
    // The stepped camera, carried into the new room as the room change
    // carries the followed one, stood where the second camera shows.
    cam->Stepped.Camera = second.position + c.shift;
    cam->Stepped.bSmoothExtentsX = cam->Stepped.bSmoothExtentsY = true;
    const NVec3 start = cam->GetAltCameraPositionForTransition(c.shift, c.direction);
    EXPECT_EQ(start, NVec3(c.start.x, c.start.y, -17));
    EXPECT_EQ(cam->ExtendedExtents.x, c.extension.x);
    EXPECT_EQ(cam->ExtendedExtents.y, c.extension.y);
    EXPECT_FALSE(cam->bSmoothExtentsX);
    EXPECT_FALSE(cam->bSmoothExtentsY);
    EXPECT_EQ(cam->Stepped.ExtendedExtents.x, c.extension.x);
    EXPECT_EQ(cam->Stepped.ExtendedExtents.y, c.extension.y);
    EXPECT_FALSE(cam->Stepped.bSmoothExtentsX);
    EXPECT_FALSE(cam->Stepped.bSmoothExtentsY);
  }
}

// The same walk in game steps, drawn at other frame times and rates: the
// drawn follow, at the drawn positions and the frames' lengths, ends
// elsewhere; the stepped follow, and so the save, is the same. A transition
// left the camera 96 pixels behind the entity, which walks on away from it.
TEST_F(Cam2DTest, TheSavedCameraIsTheSameWhateverTheFrameTimes) {
  struct Pace {
    const char* name;
    std::vector<float> frames;  // each frame's point between two steps, 0 to 1
  };
  const Pace kPaces[] = {
      {"one frame at each step", {1.0f}},
      {"three frames a step", {0.3f, 0.6f, 0.9f}},
      {"one frame half between two steps", {0.5f}},
  };
  constexpr float kStep = 1.0f / 60;
  std::vector<std::string> saves, drawn;
  for (const Pace& pace : kPaces) {
    SCOPED_TRACE(pace.name);
    Start({200, 150}, {296, 150});
    Face(EFacing_Right);
    cam->InitCamera();
    camera.setPos(NVec3(200, 150, -17));
    cam->Stepped.Camera = NVec3(200, 150, -17);
    cam->SetExtendedCamera(true);
    cam->ExtendedExtents = cam->Stepped.ExtendedExtents = NVec2(96, 0);
    NSpatialComponent* spatial = player->GetComponent<NSpatialComponent>();
    for (int n = 1; n <= 45; ++n) {
      spatial->Game_Prev = spatial->Game_Curr;
      spatial->Game_Curr.Position.x += 1.5f;
      cam->StepUpdate(kStep, false);
      for (float t : pace.frames) {
        spatial->Interpolate(t);
        cam->Update(kStep / float(pace.frames.size()));
      }
    }
    NDefFileNode section;
    NUtilVector<NString> strings;
    cam->CollateSerialData(section, strings);
    Cam2DComponent restored;
    restored.ApplyDefinitionData(section, strings, true);
    char text[160];
    std::snprintf(text, sizeof text, "extended %d smooth %d %d extension %.9g %.9g", restored.bExtendedCamera,
                  restored.bSmoothExtentsX, restored.bSmoothExtentsY, double(restored.ExtendedExtents.x),
                  double(restored.ExtendedExtents.y));
    saves.push_back(text);
    std::snprintf(text, sizeof text, "%.9g", double(cam->ExtendedExtents.x));
    drawn.push_back(text);
  }
  EXPECT_NE(drawn[1], drawn[0]) << "the frames made a difference to what was drawn";
  for (size_t i = 1; i < saves.size(); ++i) EXPECT_EQ(saves[i], saves[0]) << kPaces[i].name;
  // Still extended and shrinking: a save in the middle of the melt.
  EXPECT_NE(saves[0].find("extended 1 smooth 1 1"), std::string::npos) << saves[0];
}

TEST_F(Cam2DTest, WithoutACameraOrASpatialComponentNothingFollows) {
  NEntity bare;
  Cam2DComponent* alone = bare.AddComponent<Cam2DComponent>();
  alone->ExtendedExtents = NVec2(3, 4);
  alone->bSmoothExtentsX = alone->bSmoothExtentsY = true;
  bool still = true;
  EXPECT_EQ(alone->GetCameraPosition(false, still), NVec3());
  EXPECT_TRUE(still);
  alone->Update(1);
  EXPECT_EQ(alone->GetAltCameraPositionForTransition(NVec3(256, 0, 0), POINT{1, 0}), NVec3());
  EXPECT_EQ(alone->ExtendedExtents.x, 3);
  EXPECT_EQ(alone->ExtendedExtents.y, 4);
  alone->InitCamera();
  EXPECT_FALSE(alone->bSmoothExtentsX);
  EXPECT_FALSE(alone->bSmoothExtentsY);
}

// The five fields, the stepped follow's four with the dead zone, go through
// a real save file; a saved dead zone overrides the definition's, and both
// follows start from what was saved.
TEST_F(Cam2DTest, TheSavedFieldsSurviveASaveFileAndOverrideTheDefinition) {
  const std::string path = testing::TempDir() + "cam2d_" + std::to_string(::getpid()) + ".nsd";
  NSerialResource::DestroyInstance();
  cam->Stepped.bExtendedCamera = true;
  cam->CameraExtents = NVec3(5.5f, 6.25f, 7);
  cam->Stepped.bSmoothExtentsX = true;
  cam->Stepped.bSmoothExtentsY = false;
  cam->Stepped.ExtendedExtents = NVec2(33.3f, 0.1f);
  // The drawn follow's own fields are not what is saved.
  cam->bExtendedCamera = false;
  cam->bSmoothExtentsX = false;
  cam->bSmoothExtentsY = true;
  cam->ExtendedExtents = NVec2(1, 2);
  NEntityFactory::SaveEntity(player);
  ASSERT_TRUE(NSerialResource::GetInstance()->SaveToDisk(path.c_str()));
  NEntityFactory::UnlistEntity(player);
  delete player;

  NSerialResource::DestroyInstance();
  ASSERT_TRUE(NSerialResource::GetInstance()->LoadFromDisk(path.c_str()));
  player = Spawn("Player.ndd");
  ASSERT_NE(player, nullptr);
  Cam2DComponent* loaded = player->GetComponent<Cam2DComponent>();
  EXPECT_TRUE(loaded->bExtendedCamera);
  EXPECT_EQ(loaded->CameraExtents, NVec3(5.5f, 6.25f, 7));
  EXPECT_TRUE(loaded->bSmoothExtentsX);
  EXPECT_FALSE(loaded->bSmoothExtentsY);
  EXPECT_EQ(loaded->ExtendedExtents.x, 33.3f);
  EXPECT_EQ(loaded->ExtendedExtents.y, 0.1f);
  EXPECT_TRUE(loaded->Stepped.bExtendedCamera);
  EXPECT_TRUE(loaded->Stepped.bSmoothExtentsX);
  EXPECT_FALSE(loaded->Stepped.bSmoothExtentsY);
  EXPECT_EQ(loaded->Stepped.ExtendedExtents.x, 33.3f);
  EXPECT_EQ(loaded->Stepped.ExtendedExtents.y, 0.1f);

  NSerialResource::DestroyInstance();
  std::remove(path.c_str());
}

}  // namespace

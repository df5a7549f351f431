// A projectile with a 16 x 16 sprite frame around an 8 x 8 box, deleted once
// both have wholly left the camera's view (x 0..256, y 0..208 with the
// camera at (128, 104)) or the world's camera bounds.

#include "game/actors/BoundingComponent.h"

#include <gtest/gtest.h>

#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NTickable.h"
#include "tests/game/actors/ActorTestSupport.h"

namespace {

using actor_test::Rooms;

// Tests when a bounded entity is deleted for leaving the screen or the scroll region. The fixture
// centres the camera and spawns one projectile; SurvivesAt places it, runs a game tick and reads
// the delete component's flag. The tests then vary the camera, the ignore flags, the world's
// region and the parts the entity has. That flag carries over between calls, so a test that goes
// on after a deletion has to clear it first.
class BoundingTest : public actor_test::ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    camera.setPos(NVec3(128, 104, -17));
    shot = Spawn("Projectile.ndd");
    ASSERT_NE(shot, nullptr);
    bounding = shot->GetComponent<BoundingComponent>();
    ASSERT_NE(bounding, nullptr);
  }
  // Moves the shot and runs one game tick.
  bool SurvivesAt(float x, float y) {
    Place(shot, x, y);
    NTickableManager::GetInstance()->Tick(1.0f / 60, 2);
    return !shot->GetComponent<NDeleteComponent>()->deleted;
  }

  NEntity* shot = nullptr;
  BoundingComponent* bounding = nullptr;
};

TEST_F(BoundingTest, TheDefinitionSetsTheFlags) {
  EXPECT_TRUE(bounding->CameraBounded);
  EXPECT_FALSE(bounding->MayStartOutside || bounding->IgnoreTop || bounding->IgnoreBottom ||
               bounding->IgnoreSides);
  EXPECT_EQ(bounding->GetSerialDataTag(), NHashedString("Bounding"));

  // Covers how flag texts are read: "yes", "ON" and "1" count as true, while "f" and a word that
  // is no flag count as false.
  NEntity* flagged = Build({entity_test::Node("Bounds", {{"MayStartOutside", "yes"},
                                                         {"IgnoreTop", "ON"},
                                                         {"IgnoreBottom", "1"},
                                                         {"IgnoreSides", "f"},
                                                         {"CameraBounded", "nonsense"}})});
  BoundingComponent* b = flagged->GetComponent<BoundingComponent>();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->MayStartOutside);
  EXPECT_TRUE(b->IgnoreTop);
  EXPECT_TRUE(b->IgnoreBottom);
  EXPECT_FALSE(b->IgnoreSides);
  EXPECT_FALSE(b->CameraBounded);
}

TEST_F(BoundingTest, AnOverlapOfOnePixelSurvivesAndWhollyOutsideIsDeletedForGood) {
  const struct Case {
    const char* name;
    float x, y;
    bool survives;
  } kCases[] = {
      // The sprite reaches 8 from the centre, the box 4 and the skin.
      {"sprite one pixel in at the right", 263, 104, true},
      {"sprite one pixel in at the left", -7, 104, true},
      {"sprite one pixel in at the top", 128, -7, true},
      {"sprite one pixel in at the bottom", 128, 215, true},
      {"inside", 128, 104, true},
      {"wholly right", 264.5f, 104, false},
      {"wholly left", -8.5f, 104, false},
      {"wholly above", 128, -8.5f, false},
      {"wholly below", 128, 216.5f, false},
  };
  // The sprite is the wider part and decides these cases. At x 263 its left edge is 263 - 8 = 255,
  // still inside 256; at 264.5 it is 256.5, and nothing is left in view.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Without this, a deletion in one case would make the next one look deleted too.
    shot->GetComponent<NDeleteComponent>()->deleted = false;
    EXPECT_EQ(SurvivesAt(c.x, c.y), c.survives);
  }
  // Relies on the last case having deleted the shot; the loop clears only the deleted flag.
  EXPECT_TRUE(shot->GetComponent<NDeleteComponent>()->permanent);
}

TEST_F(BoundingTest, TheViewMovesWithTheCamera) {
  // The view now spans x 472 to 728, so 500 is inside and the old centre, 128, is outside. The
  // surviving position comes first because the flag is not cleared in between.
  camera.setPos(NVec3(600, 104, -17));
  EXPECT_TRUE(SurvivesAt(500, 104));
  EXPECT_FALSE(SurvivesAt(128, 104));
}

TEST_F(BoundingTest, IgnoredSidesDoNotCount) {
  const struct Case {
    const char* name;
    bool top, bottom, sides;
    float x, y;
    bool survives;
  } kCases[] = {
      {"thrown high above, top ignored", true, false, false, 128, -500, true},
      {"fallen below, top ignored", true, false, false, 128, 400, false},
      {"out at a side, top ignored", true, false, false, 400, -500, false},
      {"below, bottom ignored", false, true, false, 128, 400, true},
      {"far right, sides ignored", false, false, true, 900, 104, true},
      {"far right and above, sides ignored", false, false, true, 900, -100, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case sets all three flags, so none is left over from the case before.
    bounding->IgnoreTop = c.top;
    bounding->IgnoreBottom = c.bottom;
    bounding->IgnoreSides = c.sides;
    shot->GetComponent<NDeleteComponent>()->deleted = false;
    EXPECT_EQ(SurvivesAt(c.x, c.y), c.survives);
  }
}

TEST_F(BoundingTest, AnEntityMayStartOutsideUntilItHasOnceBeenIn) {
  bounding->MayStartOutside = true;
  // Cleared by hand so that the test does not depend on what happened while the shot was being
  // spawned.
  bounding->bHasBeenInside = false;
  EXPECT_TRUE(SurvivesAt(400, 104));
  // Still outside: the sprite's left edge is at 292, past 256. At 250 it is at 242, which counts
  // as having been in, and from then on leaving deletes.
  EXPECT_TRUE(SurvivesAt(300, 104));
  EXPECT_FALSE(bounding->bHasBeenInside);
  EXPECT_TRUE(SurvivesAt(250, 104));
  EXPECT_TRUE(bounding->bHasBeenInside);
  EXPECT_FALSE(SurvivesAt(400, 104));
}

TEST_F(BoundingTest, WithoutTheCameraTheWholeScrollRegionCounts) {
  bounding->CameraBounded = false;
  world.current = Rooms(0, 0, 3, 1);
  // 700 is far beyond the camera's right edge at 256, so surviving there shows that the region is
  // what counts.
  EXPECT_TRUE(SurvivesAt(700, 104));
  EXPECT_FALSE(SurvivesAt(800, 104));

  // A bounded entity without a default camera falls back to the region.
  shot->GetComponent<NDeleteComponent>()->deleted = false;
  bounding->CameraBounded = true;
  // If the view were still used, the shot at 700 would be deleted.
  scoped.game.camera = nullptr;
  EXPECT_TRUE(SurvivesAt(700, 104));
}

TEST_F(BoundingTest, AnEntityWithoutABoxOrASpriteIsNeverDeleted) {
  // Each entity stands at (900, 900), far outside the view, and lacks a part. This one has a
  // sprite with a playing frame but no collision box.
  NEntity* noBox = Build(
      {anim_test::Spatial(900, 900), entity_test::Node("Renderable"),
       entity_test::Node("Sprite", {{"Name", "actor test sheet"}, {"Sheet", "test_sprite_sheet.bmp"}}),
       entity_test::Node("Anim", {},
                         {anim_test::Sequence("Fly", {{"StartPlaying", "True"}}, {anim_test::Frame(0, 0)})}),
       entity_test::Node("Delete"), entity_test::Node("Bounding")});
  NEntity* noSprite = Build({anim_test::Spatial(900, 900), anim_test::Collision(4, 4),
                             entity_test::Node("Delete"), entity_test::Node("Bounding")});
  NEntity* noDelete =
      Build({anim_test::Spatial(900, 900), anim_test::Collision(4, 4), entity_test::Node("Bounding")});
  for (int i = 0; i < 3; ++i) NTickableManager::GetInstance()->Tick(1.0f / 60, 2);
  EXPECT_FALSE(noBox->GetComponent<NDeleteComponent>()->deleted);
  EXPECT_FALSE(noSprite->GetComponent<NDeleteComponent>()->deleted);
  EXPECT_NE(noDelete->GetComponent<BoundingComponent>(), nullptr);
}

}  // namespace

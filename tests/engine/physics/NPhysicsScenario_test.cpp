// Whole entities built from definitions through the factory, moved by the
// game ticks as the frame loop runs them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NTickable.h"
#include "engine/physics/NSpatialComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using entity_test::Action;
using entity_test::Node;
using physics_test::BoxPrimitive;
using physics_test::Vec;

// Definitions in a folder of the test's own; every built entity is
// destroyed afterwards.
class ScenarioTest : public physics_test::PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    physics_test::StartPhysics();
    // The lambda runs only the first time SetUp gets here, because a static local is initialised
    // once per process. Without it the creation callback would be added again for each test.
    static const bool registered = [] {
      NEntityFactory::AddEntityCreationCallback(&NDefaultEntityCreationCallbacks::DefaultEntityCreation);
      return true;
    }();
    (void)registered;
    // The process id keeps test runs going on at the same time out of each other's folder. File
    // names are appended directly, hence the slash at the end.
    folder_ = testing::TempDir() + "physics_scenario_" + std::to_string(::getpid()) + "/";
    ::mkdir(folder_.c_str(), 0700);
    NStreamMgr::GetInstance()->AddSourceFolder(folder_.c_str());
    NDefMgr::DestroyInstance();
    NSerialResource::DestroyInstance();
  }
  void TearDown() override {
    // Unlisting comes before the delete and shrinks the map, so each round starts again from the
    // first entry.
    while (NEntityFactory::AllEntities.size() != 0) {
      NEntity* entity = NEntityFactory::AllEntities.first()->key;
      NEntityFactory::UnlistEntity(entity);
      delete entity;
    }
    NDefMgr::DestroyInstance();
    NSerialResource::DestroyInstance();
    NStreamMgr::GetInstance()->RemoveSourceFolder(folder_.c_str());
    for (const std::string& name : written_) std::remove((folder_ + name).c_str());
    ::rmdir(folder_.c_str());
    PhysicsTest::TearDown();
  }

  // Saves the components as a cooked definition in the folder that SetUp registered as a source,
  // then has the factory build the entity by that file name. A failed save is reported but doesn't
  // stop the build, so callers check for null. TearDown deletes the entity, not the caller.
  NEntity* BuildFrom(const char* name, std::initializer_list<NDefFileNode> components) {
    NDefFile file;
    for (const NDefFileNode& component : components) file.Root.AddChild(component);
    EXPECT_TRUE(file.SaveCooked((folder_ + name).c_str()));
    written_.push_back(name);
    return NEntityFactory::BuildEntity(NHashedString(name), NHashedString("NPlainEntity"));
  }

  // One game step and one render update, as a frame with one step runs them.
  static void Step(float dt) {
    NTickableManager::GetInstance()->Tick(dt, 2);
    NTickableManager::GetInstance()->Tick(dt, 4);
  }

  std::string folder_;
  std::vector<std::string> written_;
};

NDefFileNode TouchEvent(const char* event, const char* text) {
  return Node("Event", {{"Name", event}}, {Action(text)});
}

TEST_F(ScenarioTest, AFallingCrateLandsOnABlockerWithTheSkinBetweenAndTouchesIt) {
  entity_test::RecordingLogic logic;
  // Box sizes are half extents: the slab reaches from y 32 to 48, the crate 4 above and 4 below
  // its position. Down is positive y.
  NEntity* floor = BuildFrom("Floor.ndd", {Node("Spatial", {}, {Vec("Position", 0, 40)}),
                                           Node("Collision", {{"Blocker", "true"}},
                                                {BoxPrimitive("Slab", 50, 8, {{"Default", "true"}}),
                                                 TouchEvent("OnTouchedByOther", "floor:touched-by"),
                                                 TouchEvent("OnTouch", "floor:touch")})});
  NEntity* crate = BuildFrom("Crate.ndd", {Node("Space", {}, {Vec("Position", 0, 0), Vec("Acceleration", 0, 600)}),
                                           Node("Coll", {},
                                                {BoxPrimitive("Body", 4, 4, {{"Default", "true"}}),
                                                 TouchEvent("OnTouchedOther", "crate:touched-other"),
                                                 TouchEvent("OnTouch", "crate:touch")})});
  ASSERT_NE(floor, nullptr);
  ASSERT_NE(crate, nullptr);
  NSpatialComponent* spatial = crate->GetComponent<NSpatialComponent>();
  ASSERT_NE(spatial, nullptr);

  // Free fall for a fifth of a second: 0.5 x 600 x 0.2^2 = 12.
  for (int i = 0; i < 12; ++i) Step(1.0f / 60);
  // The tolerance tells integration schemes apart: adding each step's speed before moving would
  // give 600 / 3600 x 78 = 13, not 12. The crate's bottom is then at 16, well above the floor's
  // top at 32, so no event has run.
  EXPECT_NEAR(spatial->Game_Curr.Position.y, 12, 1e-3f);
  EXPECT_TRUE(logic.calls.empty());

  // Falling 28 units takes about 0.31 seconds, so the crate lands early in these 48 steps and lies
  // there for the rest.
  for (int i = 0; i < 48; ++i) Step(1.0f / 60);
  // The crate's bottom (y + 4) rests the skin above the floor's top (40 - 8).
  EXPECT_NEAR(spatial->Game_Curr.Position.y, 32 - 4 - 0.015f, 1e-4f);
  EXPECT_EQ(spatial->Game_Curr.Position.x, 0);
  // Each step's gravity pushes it into the floor, and the slide takes that
  // downward speed away again.
  EXPECT_EQ(spatial->Game_Curr.Velocity.y, 0);
  EXPECT_EQ(spatial->Render_Curr.Position, spatial->Game_Curr.Position);
  // The resting crate may touch the floor again in later steps, so only the first contact is
  // compared: both events of the moving crate, then both of the floor. The assertion also keeps
  // begin() + 4 within the vector.
  ASSERT_GE(logic.calls.size(), 4u);
  const std::vector<std::string> first(logic.calls.begin(), logic.calls.begin() + 4);
  EXPECT_EQ(first, (std::vector<std::string>{"action:crate:touched-other", "action:crate:touch",
                                             "action:floor:touched-by", "action:floor:touch"}));
}

}  // namespace

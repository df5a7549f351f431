// Lights listed by the light manager while they live.
#include "engine/present2d/NLightComponent.h"

#include <gtest/gtest.h>

#include "engine/entity/NEntity.h"
#include "tests/engine/present2d/PresentTestSupport.h"

namespace {

class LightTest : public ::testing::Test {
 protected:
  NHashedString managerName{"Light Manager"};
  present_test::ScopedGame<> scoped;
};

}  // namespace

TEST_F(LightTest, LightsEnterAndLeaveTheManagersListOnce) {
  NLightMgr manager;
  scoped.game.SetPersistentEntity(managerName, &manager);
  NLightComponent first;
  {
    NLightComponent a;
    NLightComponent b;
    EXPECT_EQ(manager.lights.size(), 3u);
    EXPECT_EQ(manager.lights[1], &a);
    EXPECT_EQ(manager.lights[2], &b);
    EXPECT_EQ(a.range, 24.0f);
    EXPECT_EQ(a.color[3], 1.0f);
    // Listed once, however often registration is tried.
    manager.lights.pushUniqueElement(&a);
    EXPECT_EQ(manager.lights.size(), 3u);
  }
  ASSERT_EQ(manager.lights.size(), 1u);
  EXPECT_EQ(manager.lights[0], &first);
}

TEST_F(LightTest, WithoutAManagerALightIsSimplyNotListed) {
  // No entry, and looking does not make one.
  { NLightComponent a; }
  EXPECT_FALSE(scoped.game.persistentEntities.exists(managerName));

  // An entity under the name that is no light manager is left alone.
  NEntity notAManager;
  scoped.game.SetPersistentEntity(managerName, &notAManager);
  { NLightComponent a; }
  EXPECT_EQ(NLightComponent::FindLightManager(), nullptr);

  // The manager died before the light: the light leaves nothing.
  NLightComponent* late;
  {
    NLightMgr manager;
    scoped.game.SetPersistentEntity(managerName, &manager);
    late = new NLightComponent;
    EXPECT_EQ(manager.lights.size(), 1u);
  }
  delete late;
}

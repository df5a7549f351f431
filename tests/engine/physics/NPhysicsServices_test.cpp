#include "engine/physics/NPhysicsServices.h"

#include <gtest/gtest.h>

#include "engine/app/NStartup.h"
#include "engine/entity/NCollisionOwnerInterface.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSurfaceOverrideComponent.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

TEST(PhysicsServices, StartUpFillsTheSeamsAndShutDownEmptiesThem) {
  NPhysicsServices::Install();
  EXPECT_NE(NDefaultCreationCallbacks::GetHandler(NFacingComponent::StaticGetClassName()), nullptr);
  EXPECT_NE(NDefaultCreationCallbacks::GetHandler(NSurfaceOverrideComponent::StaticGetClassName()), nullptr);
  EXPECT_EQ(NShutdown::Steps[5], &NPhysicsServices::Shutdown);
  {
    // A primitive leads to the components of its controller's owner.
    NEntity entity;
    NFacingComponent* facing = entity.AddComponent<NFacingComponent>();
    physics_test::PlacedBox box(NVec3(), NVec3(1, 1, 1));
    box.controller.Owner = &entity;
    EXPECT_EQ(Resolve<NFacingComponent>(&box.shape), facing);
    EXPECT_EQ(Resolve<NEntity>(&box.shape), &entity);
  }

  NPhysicsServices::Shutdown();
  EXPECT_EQ(NCollisionOwnerInterface::Instance, nullptr);
  EXPECT_EQ(NCollisionSpace::Instance, nullptr);
  NShutdown::SetStep(5, nullptr);
}

}  // namespace

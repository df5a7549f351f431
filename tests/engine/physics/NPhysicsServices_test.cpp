#include "engine/physics/NPhysicsServices.h"

#include <gtest/gtest.h>

#include "engine/app/NStartup.h"
#include "engine/entity/NCollisionOwnerInterface.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NSpatialInterface.h"
#include "engine/physics/NAttachmentComponent.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NPhysicsHooks.h"
#include "engine/physics/NPusherComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/physics/NSurfaceOverrideComponent.h"
#include "engine/physics/NWalkComponent.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

TEST(PhysicsServices, StartUpFillsTheSeamsAndShutDownEmptiesThem) {
  NPhysicsServices::Install();
  EXPECT_NE(NDefaultCreationCallbacks::GetHandler(NFacingComponent::StaticGetClassName()), nullptr);
  for (NHashedString name : {NSurfaceOverrideComponent::StaticGetClassName(), NCollisionComponent::StaticGetClassName(),
                             NSpatialComponent::StaticGetClassName(), NPusherComponent::StaticGetClassName(),
                             NPhysicsComponent::StaticGetClassName(), NBasingComponent::StaticGetClassName(),
                             NAttachmentComponent::StaticGetClassName(), NWalkComponent::StaticGetClassName()})
    EXPECT_NE(NDefaultCreationCallbacks::GetHandler(name), nullptr) << name.getString();
  EXPECT_EQ(NShutdown::Steps[5], &NPhysicsServices::Shutdown);
  {
    // A primitive leads to the components of its controller's owner.
    NEntity entity;
    NFacingComponent* facing = entity.AddComponent<NFacingComponent>();
    physics_test::PlacedBox box(NVec3(), NVec3(1, 1, 1));
    box.controller.Owner = &entity;
    EXPECT_EQ(Resolve<NFacingComponent>(&box.shape), facing);
    EXPECT_EQ(Resolve<NEntity>(&box.shape), &entity);

    // The entity framework's spatial calls reach the spatial component.
    ASSERT_NE(NSpatialInterface::Instance, nullptr);
    NSpatialInterface::Instance->AddSpatialComponent(&entity);
    NSpatialComponent* spatial = entity.GetComponent<NSpatialComponent>();
    ASSERT_NE(spatial, nullptr);
    spatial->Game_Curr.Velocity = NVec3(2, 0, 0);
    NSpatialInterface::Instance->Integrate(&entity, 0.5f);
    EXPECT_EQ(spatial->Game_Curr.Position, NVec3(1, 0, 0));
    spatial->Interpolate(1);
    EXPECT_EQ(NSpatialInterface::Instance->GetWorldMatrix(&entity).m[12], 1);

    // The hooks reach the entity's own physics, basing and attachment.
    NPhysicsComponent* physics = entity.AddComponent<NPhysicsComponent>();
    NBasingComponent* basing = entity.AddComponent<NBasingComponent>();
    NAttachmentComponent* attachment = entity.AddComponent<NAttachmentComponent>();
    EXPECT_EQ(NPhysicsHooks::Physics(&box.shape), physics);
    EXPECT_EQ(NPhysicsHooks::Basing(&box.shape), basing);
    EXPECT_EQ(NPhysicsHooks::Attachment(&box.shape), attachment);
    physics->bSuppressPhysics = true;
    EXPECT_TRUE(NPhysicsHooks::IsPhysicsSuppressed(physics));
  }

  NPhysicsServices::Shutdown();
  EXPECT_EQ(NCollisionOwnerInterface::Instance, nullptr);
  EXPECT_EQ(NSpatialInterface::Instance, nullptr);
  EXPECT_EQ(NCollisionSpace::Instance, nullptr);
  EXPECT_EQ(NPhysicsHooks::FindPhysics, nullptr);
  EXPECT_EQ(NPhysicsHooks::FindBasing, nullptr);
  EXPECT_EQ(NPhysicsHooks::FindAttachment, nullptr);
  NShutdown::SetStep(5, nullptr);
}

TEST(PhysicsServices, DrawingReadsTheDrawnStateFacingAndGroundThroughTheSeam) {
  NPhysicsServices::Install();
  NSpatialInterface* spatials = NSpatialInterface::Instance;
  ASSERT_NE(spatials, nullptr);
  {
    NEntity plain;
    EXPECT_FALSE(spatials->HasSpatialComponent(&plain));
    EXPECT_EQ(spatials->GetDrawnScale(&plain), NVec3(1, 1, 1));
    EXPECT_FALSE(spatials->FacingOppositeSource(&plain));

    NEntity entity;
    NSpatialComponent* spatial = entity.AddComponent<NSpatialComponent>();
    spatial->Game_Curr.Position = NVec3(4, 0, 0);
    spatial->Game_Curr.Scale = NVec3(2, 2, 1);
    spatial->Init();
    // The drawn state lags the current one until it is interpolated.
    spatial->Game_Curr.Position = NVec3(8, 0, 0);
    EXPECT_TRUE(spatials->HasSpatialComponent(&entity));
    EXPECT_EQ(spatials->GetDrawnPosition(&entity), NVec3(4, 0, 0));
    EXPECT_EQ(spatials->GetDrawnScale(&entity), NVec3(2, 2, 1));
    spatial->Interpolate(0.5f);
    EXPECT_EQ(spatials->GetDrawnPosition(&entity), NVec3(6, 0, 0));

    NFacingComponent* facing = entity.AddComponent<NFacingComponent>();
    facing->Facing = EFacing_Left;
    EXPECT_TRUE(spatials->FacingOppositeSource(&entity));
    facing->SourceFacesLeft = true;
    EXPECT_FALSE(spatials->FacingOppositeSource(&entity));
  }
  {
    // A probe stops a skin short of the first blocker below it.
    auto floor = physics_test::Blocker(NVec3(0, 10, 0), NVec3(5, 1, 1));
    NVec3 hit, normal;
    ASSERT_TRUE(spatials->ProbeGround(NVec3(0, 0, 0), NVec3(0, 20, 0), hit, normal));
    EXPECT_NEAR(hit.y, 9.0f - spatials->GetSkinDistance(), 1e-4f);
    EXPECT_EQ(normal, NVec3(0, -1, 0));
    EXPECT_FALSE(spatials->ProbeGround(NVec3(20, 0, 0), NVec3(20, 20, 0), hit, normal));
  }
  NPhysicsServices::Shutdown();
  NShutdown::SetStep(5, nullptr);
}

}  // namespace

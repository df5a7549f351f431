/*
 * Checks that installing the physics services connects the engine's seams to the physics
 * components, and that shutting them down clears the seams again. The tests give entities
 * components, call through the interface instances and hook functions, and compare the answers
 * with the components' own state. The seams are process-wide pointers and the up vector is a
 * global, so tests that install the services also shut them down and empty their shutdown slot,
 * and the test that changes the up vector sets it again at its end. Entities go out of scope
 * before the explicit shutdown calls.
 */
#include "engine/physics/NPhysicsServices.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/NStartup.h"
#include "engine/entity/NBodyInterface.h"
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
#include "tests/engine/physics/PlatformerSupport.h"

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
    // Setting Owner by hand completes the chain the lookups follow: shape, controller, owning
    // entity, component.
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
    // A factor of 1 brings the drawn state all the way to the current one. Element 12 is the
    // matrix's x translation.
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
  EXPECT_EQ(NBodyInterface::Instance, nullptr);
  // The shutdown has already been run by hand, so the slot is emptied to keep the step table from
  // calling it again.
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
    // Init copies the current state into the drawn one, which is why the drawn position is still 4
    // after the current one moves on to 8.
    spatial->Init();
    // The drawn state lags the current one until it is interpolated.
    spatial->Game_Curr.Position = NVec3(8, 0, 0);
    EXPECT_TRUE(spatials->HasSpatialComponent(&entity));
    EXPECT_EQ(spatials->GetDrawnPosition(&entity), NVec3(4, 0, 0));
    EXPECT_EQ(spatials->GetDrawnScale(&entity), NVec3(2, 2, 1));
    spatial->Interpolate(0.5f);
    EXPECT_EQ(spatials->GetDrawnPosition(&entity), NVec3(6, 0, 0));

    NFacingComponent* facing = entity.AddComponent<NFacingComponent>();
    // The answer compares the facing with the side the source faces: left against the default is
    // opposite, left against left isn't.
    facing->Facing = EFacing_Left;
    EXPECT_TRUE(spatials->FacingOppositeSource(&entity));
    facing->SourceFacesLeft = true;
    EXPECT_FALSE(spatials->FacingOppositeSource(&entity));
  }
  {
    // A probe stops a skin short of the first blocker below it.
    auto floor = physics_test::Blocker(NVec3(0, 10, 0), NVec3(5, 1, 1));
    NVec3 hit, normal;
    // The floor's top is at 10 - 1 = 9 and the probe runs down from y 0, so the hit lies a skin
    // above 9 and the normal points back up, toward negative y.
    ASSERT_TRUE(spatials->ProbeGround(NVec3(0, 0, 0), NVec3(0, 20, 0), hit, normal));
    EXPECT_NEAR(hit.y, 9.0f - spatials->GetSkinDistance(), 1e-4f);
    EXPECT_EQ(normal, NVec3(0, -1, 0));
    // At x 20 the probe passes beside the floor, which ends at x 5, and finds no ground.
    EXPECT_FALSE(spatials->ProbeGround(NVec3(20, 0, 0), NVec3(20, 20, 0), hit, normal));
  }
  NPhysicsServices::Shutdown();
  NShutdown::SetStep(5, nullptr);
}

TEST(PhysicsServices, TheAnimationReachesBodiesBasingAndAttachmentThroughTheBodySeam) {
  using entity_test::Node;
  NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
  auto jumper = physics_test::Build(
      {physics_test::Spatial(0, 0), physics_test::Physics({physics_test::StandardSet({}, {32, 16})})});
  NBodyInterface* body = NBodyInterface::Instance;
  ASSERT_NE(body, nullptr);
  // Rising 32 units in 0.3 seconds and stopping at the top takes a speed of 2h/t, about 213.3, and
  // a gravity of 2h/t^2, about 711.1. The full jump adds 16 units. At the same gravity, speed
  // grows with the square root of height, hence the factor sqrt(48 / 32) = sqrt(1.5).
  const float u = 2 * 32 / 0.3f;
  EXPECT_TRUE(body->HasPhysicsComponent(jumper.get()));
  EXPECT_NEAR(body->GetJumpTakeOffSpeed(jumper.get()), u, 1e-3f);
  EXPECT_NEAR(body->GetFullJumpSpeed(jumper.get()), u * std::sqrt(1.5f), 1e-3f);
  EXPECT_NEAR(body->GetEffectiveGravity(jumper.get()).y, 2 * 32 / (0.3f * 0.3f), 1e-2f);

  auto parent = physics_test::Build({physics_test::Spatial(10, 20), Node("Basing")});
  auto child = physics_test::Build({physics_test::Spatial(18, 16), Node("Basing"), Node("Attachment")});
  auto rider = physics_test::Build({physics_test::Spatial(10, 12), Node("Basing")});
  EXPECT_FALSE(body->HasPhysicsComponent(parent.get()));
  EXPECT_TRUE(body->HasBasingComponent(parent.get()));
  EXPECT_FALSE(body->HasBasingComponent(nullptr));
  // Without an attachment component, or toward a base without basing: no.
  EXPECT_FALSE(body->HardAttach(rider.get(), parent.get()));
  EXPECT_EQ(rider->GetComponent<NBasingComponent>()->Parent, nullptr);
  // The child does have an attachment component. Here the jumper fails as a base, because it was
  // built without basing.
  EXPECT_FALSE(body->HardAttach(child.get(), jumper.get()));

  // The rider is based loosely and the child hard, so the parent has two children of which only
  // one may be listed as hard-attached.
  rider->GetComponent<NBasingComponent>()->TryBaseOn(parent->GetHandle());
  ASSERT_TRUE(body->HardAttach(child.get(), parent.get()));
  NBasingComponent* basing = child->GetComponent<NBasingComponent>();
  EXPECT_EQ(basing->Parent, parent.get());
  EXPECT_TRUE(basing->HardAttached);
  // The offset is the child's position minus the parent's when it attaches: 18 - 10 and 16 - 20.
  EXPECT_EQ(basing->HardAttachOffset, NVec3(8, -4, 0));
  EXPECT_EQ(child->GetComponent<NSpatialComponent>()->Render_Prev.Position, NVec3(18, 16, 0)) << "placed at once";
  NUtilVector<NEntity*> children;
  body->GetHardAttachedChildren(parent.get(), children);
  ASSERT_EQ(children.count, 1u) << "the loose rider has no attachment";
  EXPECT_EQ(children[0], child.get());
  body->SetHardAttachOffsetXY(child.get(), NVec2(3, 5));
  EXPECT_EQ(basing->HardAttachOffset, NVec3(3, 5, 0));

  // Releases the loose rider as well as the hard-attached child, and clears the links on both
  // sides: the children's Parent and the parent's list.
  body->UnbaseAll(parent.get());
  EXPECT_EQ(basing->Parent, nullptr);
  EXPECT_EQ(rider->GetComponent<NBasingComponent>()->Parent, nullptr);
  EXPECT_EQ(parent->GetComponent<NBasingComponent>()->Children.count, 0u);
  NPhysicsGlobals::WorldUp = NVec3(0, 0, 1);
}

}  // namespace

// The actors folder's classes behind the game's tags, from start-up to
// shut-down.

#include "game/actors/ActorComponents.h"

#include <gtest/gtest.h>

#include "engine/entity/NEntity.h"
#include "game/actors/AttachmentInformantComponent.h"
#include "game/actors/BoundingComponent.h"
#include "game/actors/Cam2DComponent.h"
#include "game/actors/ClimbComponent.h"
#include "game/actors/CombatComponent.h"
#include "game/actors/CrouchComponent.h"
#include "game/actors/DamageComponent.h"
#include "game/actors/ElevatorComponent.h"
#include "game/frame/VorlikCreationCallbacks.h"

namespace {

// Checks that tags turn into actor components only while the actors folder is registered. After
// ActorComponents::Register, VorlikCreationCallbacks::ExtendedCreation must give each listed tag
// its class, owned by the entity passed in. After ActorComponents::Withdraw the same tags must
// give null, so the two loops have to run in this order around the two calls.
TEST(ActorComponentsTest, EachTagMakesItsClassFromStartUpUntilShutDown) {
  // Several tags may lead to one class: "Bound", "Bounds" and "Bounding" all make a
  // BoundingComponent, and "Throw" is a second name for "AttachmentInformant".
  const struct Case {
    const char* tag;
    NHashedString className;
  } kCases[] = {
      {"Cam2D", Cam2DComponent::StaticGetClassName()},
      {"Climb", ClimbComponent::StaticGetClassName()},
      {"Crouch", CrouchComponent::StaticGetClassName()},
      {"Elevator", ElevatorComponent::StaticGetClassName()},
      {"Bound", BoundingComponent::StaticGetClassName()},
      {"Bounds", BoundingComponent::StaticGetClassName()},
      {"Bounding", BoundingComponent::StaticGetClassName()},
      {"Combat", CombatComponent::StaticGetClassName()},
      {"Damage", DamageComponent::StaticGetClassName()},
      {"Throw", AttachmentInformantComponent::StaticGetClassName()},
      {"AttachmentInformant", AttachmentInformantComponent::StaticGetClassName()},
  };
  ActorComponents::Register();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tag);
    NEntity entity;
    NDefinedComponent* made = VorlikCreationCallbacks::ExtendedCreation(&entity, NHashedString(c.tag));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassName(), c.className);
    EXPECT_EQ(made->Owner, &entity);
    // The entity's component is reused.
    EXPECT_EQ(VorlikCreationCallbacks::ExtendedCreation(&entity, NHashedString(c.tag)), made);
  }

  ActorComponents::Withdraw();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tag);
    // A fresh entity is needed here: one that already carried the component could hand it back
    // through reuse and hide whether the tag still makes anything.
    NEntity entity;
    EXPECT_EQ(VorlikCreationCallbacks::ExtendedCreation(&entity, NHashedString(c.tag)), nullptr);
  }
}

}  // namespace

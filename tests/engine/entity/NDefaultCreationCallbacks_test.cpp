/*
 * Compares the engine's map from definition tags to creation handlers with a separately written
 * table, then checks what the handlers create. A handler is registered by class name and serves
 * each tag of that class, while DefaultCreation looks up by tag. The map is static and shared by
 * the tests, so one that swaps a handler must put the old one back. Each test that reads the map
 * calls TryInitMap first.
 */
#include "engine/entity/NDefaultCreationCallbacks.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NNameComponent.h"

namespace {

// The engine's tag table, class by class.
const std::map<std::string, std::vector<std::string>>& ExpectedTags() {
  // Keyed by class, with every tag that should lead to it. A tag added to or removed from the
  // engine's map must be changed here too, along with the counts in the tests below.
  static const std::map<std::string, std::vector<std::string>> table = {
      {"NAIComponent", {"AI"}},
      {"NAllegianceComponent", {"Allegiance", "Alleg"}},
      {"NAnimComponent", {"Anim", "Animate", "Animation"}},
      {"NAttachmentComponent", {"Attach", "Attachment"}},
      {"NAudioComponent", {"Audio"}},
      {"NBasingComponent", {"Base", "Basing"}},
      {"NCameraComponent", {"Cam", "Camera"}},
      {"NCheckpointComponent", {"Check", "Checkpoint"}},
      {"NCollectComponent", {"Collect"}},
      {"NCollisionComponent", {"Coll", "Collision", "Collide"}},
      {"NPlayerControllerComponent", {"PlayerController"}},
      {"NAIControllerComponent", {"AIController"}},
      {"NDataComponent", {"Data"}},
      {"NDeleteComponent", {"Delete", "Deletion"}},
      {"NDialogConsumerComponent", {"DialogConsumer"}},
      {"NDialogProviderComponent", {"DialogProvider"}},
      {"NFacingComponent", {"Facing"}},
      {"NFrobComponent", {"Frob"}},
      {"NGodModeComponent", {"God", "GodMode"}},
      {"NGUIDComponent", {"GUID"}},
      {"NHandlerComponent", {"Handler"}},
      {"NHealthComponent", {"Health"}},
      {"NInventoryComponent", {"Inventory"}},
      {"NLifetimeComponent", {"Lifetime"}},
      {"NLightComponent", {"Light"}},
      {"NLocProxyComponent", {"Loc", "LocProxy"}},
      {"NManaComponent", {"Mana"}},
      {"NMeleeComponent", {"Melee"}},
      {"NNameComponent", {"Name"}},
      {"NPhysicsComponent", {"Physics", "Jump", "Gravity"}},
      {"NPickupComponent", {"Pickup"}},
      {"NPopupComponent", {"Popup"}},
      {"NPusherComponent", {"Pusher"}},
      {"NRenderableComponent", {"Renderable", "Render"}},
      {"NRespawnComponent", {"Respawn"}},
      {"NRNGComponent", {"RNG"}},
      {"NScriptComponent", {"Script", "Scripts", "Scripted", "Scripting"}},
      {"NShadowComponent", {"Shadow"}},
      {"NShieldComponent", {"Shield"}},
      {"NSpatialComponent", {"Space", "Spatial"}},
      {"NSpawnComponent", {"Spawn"}},
      {"NSPIComponent", {"SPI"}},
      {"NSurfaceOverrideComponent", {"SurfaceOverride"}},
      {"NSpriteComponent", {"Sprite"}},
      {"NTagComponent", {"Tag"}},
      {"NTimerComponent", {"Timer"}},
      {"NWalkComponent", {"Walk"}},
  };
  return table;
}

// Serves only as a recognisable address: the tests compare handler pointers with it and never need
// a component from it.
NDefinedComponent* MarkerHandler(NEntity*) { return nullptr; }

TEST(NDefaultCreationCallbacksTest, TableHoldsSixtySixTagsForFortySevenClasses) {
  size_t tags = 0;
  for (const auto& row : ExpectedTags()) tags += row.second.size();
  ASSERT_EQ(ExpectedTags().size(), 47u);
  ASSERT_EQ(tags, 66u);
  NDefaultCreationCallbacks::TryInitMap();
  // The second call must leave the filled map as it is, which is why the size is checked only
  // after both.
  NDefaultCreationCallbacks::TryInitMap();
  EXPECT_EQ(NDefaultCreationCallbacks::TagMap.size(), 66u);
}

TEST(NDefaultCreationCallbacksTest, EachClassHandlerServesExactlyItsTags) {
  NDefaultCreationCallbacks::TryInitMap();
  for (const auto& row : ExpectedTags()) {
    SCOPED_TRACE(row.first);
    const NHashedString className(row.first.c_str());
    // Kept so that the real handler, or null for a class without one, can go back once the marker
    // has been traced.
    const NDefaultCreationCallbacks::Handler before = NDefaultCreationCallbacks::GetHandler(className);
    ASSERT_TRUE(NDefaultCreationCallbacks::RegisterHandler(className, &MarkerHandler));
    std::set<std::string> served;
    // Collects the tags that now lead to the marker. A tag missing from the class and a tag
    // wrongly tied to it both show up as a difference between the two sets.
    for (const auto& entry : NDefaultCreationCallbacks::TagMap)
      if (entry.value == &MarkerHandler) served.insert(entry.key.getString());
    std::set<std::string> expected;
    // Passing the expected tag through NHashedString gives both sets the interned spelling, so a
    // difference in letter case alone cannot fail the test.
    for (const std::string& tag : row.second) expected.insert(NHashedString(tag.c_str()).getString());
    EXPECT_EQ(served, expected);
    // Without this the marker would stay in the shared map: later classes would appear to serve
    // these tags as well, and later creations would get null.
    NDefaultCreationCallbacks::RegisterHandler(className, before);
  }
}

TEST(NDefaultCreationCallbacksTest, ClassesOfThisFolderAreKnownFromTheStart) {
  NEntity entity;
  NDefinedComponent* guid = NDefaultCreationCallbacks::DefaultCreation(&entity, NHashedString("GUID"));
  // The table spells this tag "Name"; the lower-case form must find the same handler.
  NDefinedComponent* name = NDefaultCreationCallbacks::DefaultCreation(&entity, NHashedString("name"));
  ASSERT_NE(guid, nullptr);
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(guid->IsA(NGUIDComponent::StaticGetClassName()));
  EXPECT_TRUE(name->IsA(NNameComponent::StaticGetClassName()));
  // Asked again, the same components.
  EXPECT_EQ(NDefaultCreationCallbacks::DefaultCreation(&entity, NHashedString("GUID")), guid);
  // Three requests leave two components, since the repeated GUID request returned the existing
  // one.
  EXPECT_EQ(entity.Components.size(), 2u);
}

TEST(NDefaultCreationCallbacksTest, UnknownTagsAndUnregisteredClassesMakeNothing) {
  // Nothing in these tests registers a walk component.
  NEntity entity;
  // Two kinds of miss: "Class" and "NoSuchTag" are not in the table, while "Walk" is there but its
  // class has no handler. Both give null and leave the entity unchanged.
  for (const char* tag : {"Class", "NoSuchTag", "Walk"}) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(NDefaultCreationCallbacks::DefaultCreation(&entity, NHashedString(tag)), nullptr);
  }
  EXPECT_EQ(entity.Components.size(), 0u);
  // GUID does have a handler, so the null result here is due to the missing entity alone.
  EXPECT_EQ(NDefaultCreationCallbacks::DefaultCreation(nullptr, NHashedString("GUID")), nullptr);
}

TEST(NDefaultCreationCallbacksTest, RegisteringAClassOutsideTheTableIsRefused) {
  // Registration only fills places the table already has. A class with no tags could never be
  // reached by one, so the call returns false and stores nothing.
  EXPECT_FALSE(NDefaultCreationCallbacks::RegisterHandler(NHashedString("NMadeUpComponent"), &MarkerHandler));
  EXPECT_EQ(NDefaultCreationCallbacks::GetHandler(NHashedString("NMadeUpComponent")), nullptr);
  NDefaultCreationCallbacks::TryInitMap();
  // The refused registration must not have added an entry either.
  EXPECT_EQ(NDefaultCreationCallbacks::TagMap.size(), 66u);
}

}  // namespace

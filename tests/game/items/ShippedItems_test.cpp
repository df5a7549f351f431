// The item definitions the data build ships, built as the game builds them.

#include <string>

#include "engine/core/NStreamMgr.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NTickable.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionInterface.h"
#include "engine/present2d/NRenderableComponent.h"
#include "game/items/AutoCollectComponent.h"
#include "game/items/EquipmentComponent.h"
#include "game/items/LootComponent.h"
#include "game/items/PopComponent.h"
#include "game/items/SecretComponent.h"
#include "tests/game/items/ItemsTestSupport.h"
#include "tests/support/TestPaths.h"

namespace {

using namespace items_test;

// Each test builds entities from the definition files under the runtime folder and checks the
// components they come out with. Build records its entities in built, while entities the game
// spawns, such as dropped loot, are found in game.dynamicEntities. TearDown destroys both groups
// and undoes the changes to the stream manager and the sprite registration before the base fixture
// goes down.
class ShippedItemsTest : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    // No renderer here: the sprites' sheets are not loaded.
    NDefaultCreationCallbacks::RegisterHandler(NSpriteComponent::StaticGetClassName(), nullptr);
    gameplay_test::DefinitionFolder::NewGame();
    NStreamMgr::GetInstance()->AddSourceFolder(runtime.c_str());
  }
  void TearDown() override {
    for (NEntity* entity : built) NEntityFactory::DestroyEntity(entity);
    // The handles are untyped, so each goes through NRTTIBase to a checked cast, and one that
    // yields no entity is skipped.
    for (NHandle handle : game.dynamicEntities)
      if (NEntity* entity = Cast<NEntity>(static_cast<NRTTIBase*>(handle))) NEntityFactory::DestroyEntity(entity);
    game.dynamicEntities.clear();
    NStreamMgr::GetInstance()->RemoveSourceFolder(runtime.c_str());
    gameplay_test::DefinitionFolder::NewGame();
    // SetUp put a null handler in the sprite class's place. The registry outlives this fixture, so
    // without this line later tests would still get no sprites.
    NDefaultCreationCallbacks::RegisterComponentClass<NSpriteComponent>();
    ItemsTest::TearDown();
  }
  NEntity* Build(const char* file) {
    const NHashedString name(file);
    NEntity* entity =
        NEntityFactory::BuildEntity(name, NEntityFactory::FindClassInDefinition(name, NEntity::StaticGetClassName()));
    // A fatal ASSERT needs a void function, so a failed build is only noted here and null is
    // returned. Callers check for null before using the entity.
    EXPECT_NE(entity, nullptr) << file;
    if (entity) built.push_back(entity);
    return entity;
  }

  const std::string runtime = trov_test::RuntimeDir() + "/";
  std::vector<NEntity*> built;
};

TEST_F(ShippedItemsTest, BlocksAndSecretsStartHidden) {
  NEntity* pop = Build("Entities\\Items\\PopBlock.ndd");
  ASSERT_NE(pop, nullptr);
  EXPECT_FALSE(pop->GetComponent<NRenderableComponent>()->visibility);
  auto* primitive = static_cast<NCollisionInstance*>(pop->GetComponent<NCollisionComponent>()->GetActivePrimitive());
  // A null primitive stays null through the static_cast above, so checking after the cast still
  // catches it.
  ASSERT_NE(primitive, nullptr);
  EXPECT_EQ(primitive->BlockOtherResultDelegate().functions[0], &PopComponent::BlocksOtherResult);

  NEntity* secret = Build("Entities\\Items\\SecretWall.ndd");
  ASSERT_NE(secret, nullptr);
  EXPECT_FALSE(secret->GetComponent<NRenderableComponent>()->visibility);
  EXPECT_TRUE(Query("secret", secret->GetHandle()));

  NEntity* hidden = Build("Entities\\Items\\HiddenBlock.ndd");
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->GetComponent<NRenderableComponent>()->visibility);
  NEntity* marker = Build("Entities\\Items\\HiddenMarker.ndd");
  ASSERT_NE(marker, nullptr);
  // Nothing ticks between Build and this check, so building alone must have marked the entity
  // deleted.
  EXPECT_TRUE(marker->GetComponent<NDeleteComponent>()->deleted);
}

TEST_F(ShippedItemsTest, TheLootBatDropsLaunchedPickups) {
  NEntity* bat = Build("Entities\\Items\\LootBat.ndd");
  ASSERT_NE(bat, nullptr);
  LootComponent* loot = bat->GetComponent<LootComponent>();
  ASSERT_NE(loot, nullptr);
  ASSERT_EQ(loot->Opportunities.size(), 2u);
  loot->DropLoot(nullptr);
  // With no drops the loop below would pass without checking anything. Two opportunities need not
  // give two drops, so only one is required.
  ASSERT_GE(game.dynamicEntities.size(), 1u);
  for (NHandle handle : game.dynamicEntities) {
    NEntity* drop = Cast<NEntity>(static_cast<NRTTIBase*>(handle));
    ASSERT_NE(drop, nullptr);
    EXPECT_NE(drop->GetComponent<AutoCollectComponent>(), nullptr);
  }
  NEntity* world = Build("Entities\\Items\\WorldLoot.ndd");
  ASSERT_NE(world, nullptr);
  EXPECT_NE(world->GetComponent<LootComponent>(), nullptr);
}

TEST_F(ShippedItemsTest, TheEquippableItemsHaveEquipEventsAndTitles) {
  for (const char* file : {"Entities\\Items\\Sword.ndd", "Entities\\Items\\Knife.ndd"}) {
    SCOPED_TRACE(file);
    // The definition tree is read directly and no entity is built, so TearDown has nothing to
    // destroy here.
    const NDefFileNode& root = NDefMgr::GetInstance()->GetDefMapRef(NHashedString(file));
    ASSERT_FALSE(root.Null);
    const NDefFileNode& event = root.GetChildByName(H("Equipment")).GetChildByName(H("Event"));
    EXPECT_EQ(event.GetKeyValue(H("Name")).GetHashed(), H("OnEquipped"));
    EXPECT_FALSE(root.GetChildByName(H("Title")).Null);
  }
}

}  // namespace

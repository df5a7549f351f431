/*
 * Checks how tags from an entity's definition are stored, looked up and left out of saves. The tag
 * tests build entities in a logic world, then query them through NTagComponent's static searches
 * and NLogicCore::ResolveEntityFromToken, which must agree on the first entity made. The restore
 * test goes through NEntityFactory instead, because it needs a definition with a GUID and a stored
 * package to build from. Tags are compared as interned ids, so the spelling used in a test need
 * not match the case in the definition.
 */
#include "engine/logic/NTagComponent.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSerialResource.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NLogicServices.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/entity/FactoryTestSupport.h"
#include "tests/engine/logic/LogicTestSupport.h"

namespace {

using entity_test::Node;
using logic_test::LogicWorldTest;
using logic_test::Tags;

// The entity's tags as ids, and the ids the names intern to without case.
std::vector<int32_t> TagIds(NEntity* entity) {
  std::vector<int32_t> out;
  NTagComponent* tags = entity->GetComponent<NTagComponent>();
  // An entity without the component gives an empty list, so a comparison with expected ids fails
  // cleanly instead of dereferencing null.
  if (!tags) return out;
  for (const NHashedString& tag : tags->Tags) out.push_back(tag.getID());
  return out;
}
std::vector<int32_t> Ids(std::initializer_list<const char*> names) {
  std::vector<int32_t> out;
  for (const char* name : names) out.push_back(NHashedString(name, false).getID());
  return out;
}

using TagTest = LogicWorldTest;

TEST_F(TagTest, DefinitionTagsAreKeptOnceInAnyCaseAcrossTagNodes) {
  // Seven entries across two nodes leave three tags: Door, Red and Exit. Later spellings of the
  // same word and the null entry are dropped, and the order of first appearance is kept.
  NEntity* door = Make({Tags({"Door", "door", nullptr, "Red", "DOOR"}), Tags({"Exit", "red"})});
  EXPECT_EQ(TagIds(door), Ids({"DOOR", "red", "exit"}));
  NTagComponent* component = door->GetComponent<NTagComponent>();
  EXPECT_TRUE(component->HasTag(NHashedString("EXIT", false)));
  EXPECT_FALSE(component->HasTag(NHashedString("Window", false)));
  // Nothing is written to saves.
  NDefFileNode section;
  NUtilVector<NString> strings;
  component->CollateSerialData(section, strings);
  EXPECT_TRUE(section.Keys.empty());
  EXPECT_TRUE(section.Children.empty());
  EXPECT_EQ(component->GetSerialDataTag(), NHashedString("NTag"));
}

// Entities made in the opposite order of their addresses, so that a walk in
// address order and one in creation order disagree.
TEST_F(TagTest, ASharedTagNamesTheFirstEntityMadeWhateverItsAddress) {
  constexpr int kCount = 4;
  // One array fixes the addresses in rising order, while the loop below builds from index 3 down
  // to 0. So made[3] is the oldest entity with the highest address, and made[0] the newest with
  // the lowest.
  alignas(NEntity) unsigned char storage[kCount][sizeof(NEntity)];
  NEntity* made[kCount];
  for (int i = kCount - 1; i >= 0; --i) {
    made[i] = new (storage[i]) NEntity;
    NDefinitionApplicator::ApplyDefinitionRoot(made[i], Node("Root", {}, {Tags({"Lamp"})}));
    NEntityFactory::ListEntity(made[i], NEntityFactory::kNoGUID);
  }
  // Made last, the untagged entity between them changes nothing.
  Make({Node("Data")});

  EXPECT_EQ(NTagComponent::FindFirstWithTag(NHashedString("lamp", false)), made[kCount - 1]);
  EXPECT_EQ(NLogicCore::ResolveEntityFromToken(NHashedString("LAMP", false), NHandle(), NHandle()),
            made[kCount - 1]);
  NUtilVector<NHandle> all;
  // This stale handle must be gone afterwards: the size check expects exactly the four matches, so
  // the search has to empty the list before it fills it.
  all.push(NHandle(12345));
  NTagComponent::FindAllWithTag(NHashedString("Lamp", false), all);
  ASSERT_EQ(all.size(), unsigned(kCount));
  // Creation order again: all[0] is made[3] and all[3] is made[0].
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(all[unsigned(i)], made[kCount - 1 - i]->GetHandle()) << i;

  // Once the first is gone the next one made answers.
  NEntityFactory::UnlistEntity(made[kCount - 1]);
  EXPECT_EQ(NTagComponent::FindFirstWithTag(NHashedString("Lamp", false)), made[kCount - 2]);
  EXPECT_EQ(NTagComponent::FindFirstWithTag(NHashedString("Chair", false)), nullptr);

  for (int i = 0; i < kCount; ++i) {
    // made[3] was already unlisted above, so this loop also relies on a second unlisting being
    // harmless. Unlisting comes before the destructor so that the list does not keep an entity
    // that is gone.
    NEntityFactory::UnlistEntity(made[i]);
    // Placement new in a local array means nothing else ends these lifetimes, and there is no
    // memory to free.
    made[i]->~NEntity();
  }
}

TEST_F(TagTest, ATagSpelledLikeABuiltInWordIsNeverReachedThroughIt) {
  logic_test::PlayerGame game;
  NEntity* self = Make({});
  // Three of its tags are built-in words and one, Hero, is not. Only Hero may lead here; World
  // must give null rather than fall back to the tag.
  NEntity* impostor = Make({Tags({"Player", "Self", "World", "Hero"})});
  NEntity* player = Make({});
  game.Player = player->GetHandle();
  EXPECT_EQ(NLogicCore::ResolveEntityFromToken(NHashedString("Player"), self->GetHandle(), NHandle()),
            player);
  EXPECT_EQ(NLogicCore::ResolveEntityFromToken(NHashedString("Self"), self->GetHandle(), NHandle()), self);
  EXPECT_EQ(NLogicCore::ResolveEntityFromToken(NHashedString("World"), self->GetHandle(), NHandle()),
            nullptr);
  EXPECT_EQ(NLogicCore::ResolveEntityFromToken(NHashedString("hero"), self->GetHandle(), NHandle()),
            impostor);
}

// Built through the factory: the tags of a restored entity are its
// definition's, whatever its saved section holds.
class TagSaveTest : public entity_test::FactoryTest {
 protected:
  void SetUp() override {
    // The base fixture comes up before the logic services and goes down after them, so TearDown
    // mirrors this order.
    FactoryTest::SetUp();
    NLogicServices::Install();
  }
  void TearDown() override {
    NLogicServices::Release();
    FactoryTest::TearDown();
  }

 private:
  // As a member it is constructed before SetUp runs and destroyed after TearDown, so it spans the
  // whole installed period.
  logic_test::ScopedLogicState chains_;
};

TEST_F(TagSaveTest, ARestoredEntityCarriesTheTagsOfItsDefinition) {
  // The GUID text is read as hexadecimal: "6A7E" is the key 0x6A7E under which the forged package
  // is stored below.
  const NHashedString definition = Define("Gate.ndd", {Node("GUID", {{"GUID", "6A7E"}}), Tags({"Gate"})});
  NEntity* gate = NEntityFactory::BuildEntity<NEntity>(definition);
  ASSERT_NE(gate, nullptr);
  ASSERT_EQ(TagIds(gate), Ids({"Gate"}));

  // A forged section under the component's tag.
  NSerialDataPackage package;
  package.node.AddChild(Node("NTag", {{"Name", "Forged"}}, {Node("Tag", {{"Name", "Forged"}})}));
  // Destroyed before the package is set, so that nothing stored on destruction can replace the
  // forged section.
  NEntityFactory::DestroyEntity(gate);
  NSerialResource::GetInstance()->SetSerialData(0x6A7Eu, package);
  NEntity* again = NEntityFactory::BuildEntity<NEntity>(definition);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(TagIds(again), Ids({"Gate"}));
  EXPECT_EQ(NTagComponent::FindFirstWithTag(NHashedString("gate", false)), again);
  EXPECT_EQ(NTagComponent::FindFirstWithTag(NHashedString("Forged", false)), nullptr);
}

}  // namespace

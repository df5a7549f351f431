#include "engine/entity/NDefinitionApplicator.h"

#include <gtest/gtest.h>

#include "tests/engine/entity/FactoryTestSupport.h"

namespace {

using entity_test::FactoryTest;
using entity_test::Journal;
using entity_test::Node;
using entity_test::StandInCollision;
using entity_test::StandInDerivedCollision;
using entity_test::StandInHealth;
using entity_test::StandInTimer;

// Looks for its timer sibling while reading its data.
class SiblingProbe : public NSerialComponent {
  NRTTI_DECLARE(SiblingProbe, NSerialComponent)

 public:
  NHashedString GetSerialDataTag() override { return NHashedString("Data"); }
  void CollateSerialData(NDefFileNode&, NUtilVector<NString>&) override {}
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override {
    NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
    // Taken while the data is being read, so it tells whether the sibling existed at that moment
    // and not merely at the end.
    sawTimer = Owner && Owner->GetComponent<StandInTimer>() != nullptr;
  }
  bool sawTimer = false;
};

// A callback appended after the engine's, as the game appends its own.
class GameOnlyComponent : public NDefinedComponent {
  NRTTI_DECLARE(GameOnlyComponent, NDefinedComponent)
};
NDefinedComponent* GameCallback(NEntity* entity, NHashedString tag) {
  // GUID is claimed on purpose although the engine knows it too: if this callback were asked
  // first, the last test would get the wrong class.
  if (tag == NHashedString("GameOnly") || tag == NHashedString("GUID"))
    return entity->AddComponent<GameOnlyComponent>();
  return nullptr;
}

class NDefinitionApplicatorTest : public FactoryTest {};

TEST_F(NDefinitionApplicatorTest, RepeatedTagsFillOneComponentInChildOrder) {
  // The second Health node finds the component made for the first, so three nodes give two
  // components and the value goes from 1 to 2.
  const NHashedString def = Define("Repeat.ndd", {Node("Health", {{"Value", "1"}}), Node("Timer", {{"Value", "7"}}),
                                                  Node("Health", {{"Value", "2"}})});
  NEntity entity;
  NDefinitionApplicator::ApplyDefinition(&entity, def);
  EXPECT_EQ(entity.Components.size(), 2u);
  EXPECT_EQ(entity.GetComponent<StandInHealth>()->value, 2);
  EXPECT_EQ(entity.GetComponent<StandInTimer>()->value, 7);
  // The Timer entry stands between the two Health entries, so data is applied in child order and
  // not grouped by component.
  const std::vector<std::string> expected = {"Health:apply:Health:0", "Timer:apply:Timer:0",
                                             "Health:apply:Health:0"};
  EXPECT_EQ(Journal(), expected);
}

TEST_F(NDefinitionApplicatorTest, CollisionAliasTagsGiveOneComponent) {
  // Two spellings of the collision tag lead to one component, whose value goes from 1 to 3. The
  // Class child has no creation handler and so leaves neither a component nor a journal entry.
  const NHashedString def = Define("Aliases.ndd", {Node("Coll", {{"Value", "1"}}), Node("Collide", {{"Value", "3"}}),
                                                   Node("Class", {{"Name", "NEntity"}})});
  NEntity entity;
  NDefinitionApplicator::ApplyDefinition(&entity, def);
  EXPECT_EQ(entity.Components.size(), 1u);
  StandInCollision* collision = entity.GetComponent<StandInCollision>();
  ASSERT_NE(collision, nullptr);
  EXPECT_EQ(collision->value, 3);
  const std::vector<std::string> expected = {"Collision:apply:Coll:0", "Collision:apply:Collide:0"};
  EXPECT_EQ(Journal(), expected);
}

TEST_F(NDefinitionApplicatorTest, AnExistingDerivedComponentReceivesTheData) {
  const NHashedString def = Define("Derived.ndd", {Node("Collision", {{"Value", "9"}})});
  NEntity entity;
  // Added before the definition is applied, so the request for the base class has to find this
  // object and not create a plain one beside it.
  StandInDerivedCollision* derived = entity.AddComponent<StandInDerivedCollision>();
  NDefinitionApplicator::ApplyDefinition(&entity, def);
  EXPECT_EQ(derived->value, 9);
  EXPECT_EQ(entity.GetComponent<StandInCollision>(), derived);
  // The one component, now also under its base class's name.
  EXPECT_EQ(entity.Components.size(), 2u);
}

TEST_F(NDefinitionApplicatorTest, EveryComponentExistsBeforeAnyReadsItsData) {
  // Puts the probe in place of whatever serves the Data tag, so an ordinary definition can create
  // it.
  Register("NDataComponent", &NDefaultCreationCallbacks::HandleComponent<SiblingProbe>);
  // Data comes before Timer on purpose. If each component were made and filled in turn, the probe
  // would read its data before the timer existed and sawTimer would stay false.
  const NHashedString def = Define("Siblings.ndd", {Node("Data"), Node("Timer")});
  NEntity entity;
  NDefinitionApplicator::ApplyDefinition(&entity, def);
  ASSERT_NE(entity.GetComponent<SiblingProbe>(), nullptr);
  EXPECT_TRUE(entity.GetComponent<SiblingProbe>()->sawTimer);
}

TEST_F(NDefinitionApplicatorTest, MissingDefinitionsAndUnknownTagsBuildNothing) {
  NEntity entity;
  // A name with no definition, an empty name, a definition with only unknown tags and a null
  // entity must each be passed over quietly.
  NDefinitionApplicator::ApplyDefinition(&entity, NHashedString("NoSuchDefinition.ndd"));
  NDefinitionApplicator::ApplyDefinition(&entity, NHashedString());
  const NHashedString def = Define("Unknown.ndd", {Node("Class", {{"Name", "NEntity"}}), Node("Mystery")});
  NDefinitionApplicator::ApplyDefinition(&entity, def);
  NDefinitionApplicator::ApplyDefinition(nullptr, def);
  EXPECT_EQ(entity.Components.size(), 0u);
  EXPECT_TRUE(Journal().empty());
}

TEST_F(NDefinitionApplicatorTest, LaterCallbacksAnswerOnlyWhatTheEngineDoesNot) {
  // The static is initialised once per process, so repeating the test does not append the callback
  // again.
  static const bool appended = [] {
    // A null callback must do no harm: the lookups below still have to reach GameCallback, which
    // is added after it.
    NDefinitionApplicator::AddCreationCallback(nullptr);
    NDefinitionApplicator::AddCreationCallback(&GameCallback);
    return true;
  }();
  ASSERT_TRUE(appended);
  NEntity entity;
  NDefinedComponent* game = NDefinitionApplicator::GetComponent(&entity, NHashedString("GameOnly"));
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(game->IsA(GameOnlyComponent::StaticGetClassName()));
  // Both callbacks can answer this tag, and the engine's answer wins because the search stops at
  // the first component returned.
  NDefinedComponent* guid = NDefinitionApplicator::GetComponent(&entity, NHashedString("GUID"));
  ASSERT_NE(guid, nullptr);
  EXPECT_TRUE(guid->IsA(NGUIDComponent::StaticGetClassName()));
  // No callback knows this tag, so the search runs through all of them and ends with null.
  EXPECT_EQ(NDefinitionApplicator::GetComponent(&entity, NHashedString("Nobody")), nullptr);
}

}  // namespace

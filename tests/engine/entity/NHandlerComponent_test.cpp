/*
 * Checks the link from an entity to its handler, which a component keeps as a handle. One table
 * builds chains of such links and asks for the outermost handler, covering dead ends, destroyed
 * entities and loops. The later tests save the link and load it again; they need the factory
 * fixture because the link is stored as a GUID, and only a handler built with that GUID can be
 * found from it.
 */
#include "engine/entity/NHandlerComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NSerialResource.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/entity/FactoryTestSupport.h"

namespace {

using entity_test::FactoryTest;
using entity_test::Node;

// Entities A, B and C made directly; each link names which entity gets a
// handler component and where its handle points ('-' for an empty handle,
// 'x' for an entity destroyed before the question).
struct ChainCase {
  const char* name;
  // Pairs of holder and target. A holder appears at most once in a row, since a second pair would
  // reuse its component and overwrite the handle.
  std::vector<std::pair<char, char>> links;
  // Must be a holder in links, or there is no component to ask.
  char asked;
  char expected;  // '-' for the empty handle
};

TEST(NHandlerComponentTest, OutermostHandlerFollowsTheChainToItsFarEnd) {
  // In the last row the walk goes from A to B, to C and back to B. B is the first object met
  // twice, so the answer is B and not A. A target that is destroyed ends the walk at the last
  // living entity.
  const ChainCase kCases[] = {
      {"empty handle: own entity", {{'A', '-'}}, 'A', 'A'},
      {"B's handler is empty: B", {{'A', 'B'}, {'B', '-'}}, 'A', 'B'},
      {"B has no handler component: B", {{'A', 'B'}}, 'A', 'B'},
      {"B destroyed: own entity", {{'A', 'x'}}, 'A', 'A'},
      {"A to B to C: C", {{'A', 'B'}, {'B', 'C'}}, 'A', 'C'},
      {"A to B to C, C's handler empty: C", {{'A', 'B'}, {'B', 'C'}, {'C', '-'}}, 'A', 'C'},
      {"A to B to dead: B", {{'A', 'B'}, {'B', 'x'}}, 'A', 'B'},
      // Loops end at the first object met twice.
      {"A to B to A, asked at A", {{'A', 'B'}, {'B', 'A'}}, 'A', 'A'},
      {"A to B to A, asked at B", {{'A', 'B'}, {'B', 'A'}}, 'B', 'B'},
      {"A to itself", {{'A', 'A'}}, 'A', 'A'},
      {"A to B to C to B", {{'A', 'B'}, {'B', 'C'}, {'C', 'B'}}, 'A', 'B'},
  };
  for (const ChainCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // New entities for each row, so no link carries over from the row before.
    std::unique_ptr<NEntity> entities[3] = {std::make_unique<NEntity>(), std::make_unique<NEntity>(),
                                            std::make_unique<NEntity>()};
    // The handle is taken while the entity lives and kept after its death, so it is not empty but
    // leads nowhere.
    auto gone = std::make_unique<NEntity>();
    const NHandle goneHandle = gone->GetHandle();
    gone.reset();
    // Turns a letter into a handle, for both the links and the expected answer; A, B and C index
    // the array by their distance from 'A'.
    auto handleOf = [&](char which) {
      if (which == '-') return NHandle();
      if (which == 'x') return goneHandle;
      return entities[which - 'A']->GetHandle();
    };
    for (const auto& link : c.links)
      entities[link.first - 'A']->AddComponent<NHandlerComponent>()->SetHandler(handleOf(link.second));
    NHandlerComponent* asked = entities[c.asked - 'A']->GetComponent<NHandlerComponent>();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->GetOutermostHandler(), handleOf(c.expected));
  }
}

TEST(NHandlerComponentTest, ComponentWithoutEntityAndHandlerAnswersEmpty) {
  // With no handler to follow and no owning entity to fall back on, only the empty handle is left.
  NHandlerComponent loose;
  EXPECT_TRUE(loose.GetOutermostHandler().IsNull());
}

TEST(NHandlerComponentTest, GetHandlerKeepsAHandleWhoseObjectIsGone) {
  NEntity entity;
  auto handler = std::make_unique<NEntity>();
  const NHandle handle = handler->GetHandle();
  NHandlerComponent* component = entity.AddComponent<NHandlerComponent>();
  component->SetHandler(handle);
  handler.reset();
  // The handle still compares equal to the one that was set, although converting it to an object
  // now gives null.
  EXPECT_EQ(component->GetHandler(), handle);
  EXPECT_EQ(static_cast<NRTTIBase*>(component->GetHandler()), nullptr);
}

TEST(NHandlerComponentTest, IdentityAndTag) {
  NHandlerComponent component;
  EXPECT_STREQ(component.GetClassName().getString(), "NHandlerComponent");
  for (const char* name :
       {"NHandlerComponent", "NSerialComponent", "NDefinedComponent", "NComponent", "NRTTIBase"})
    EXPECT_TRUE(component.IsA(NHashedString(name))) << name;
  // The tag differs from the class name. It names the component's section in definitions and in
  // saved data.
  EXPECT_STREQ(component.GetSerialDataTag().getString(), "Handler");
}

TEST(NHandlerComponentTest, TheHandlerTagMakesTheComponent) {
  NEntity entity;
  // Creation by tag must also add the component to the entity, which the lookup below confirms.
  NDefinedComponent* made = NDefaultCreationCallbacks::DefaultCreation(&entity, NHashedString("Handler"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made, entity.GetComponent<NHandlerComponent>());
}

class NHandlerComponentSaveTest : public FactoryTest {};

// The link is kept as the handler's GUID under "MyHandler" and found again
// once the handler is rebuilt under that GUID.
TEST_F(NHandlerComponentSaveTest, LinkSurvivesSaveAndRebuildOfTheHandler) {
  // The handler needs a GUID of its own, since the saved link is nothing but that number.
  const NHashedString boss = Define("handler_boss.ndd", {Node("GUID", {{"GUID", "51"}})});
  NEntity* handler = NEntityFactory::BuildEntity(boss, NHashedString("NEntity"));
  ASSERT_NE(handler, nullptr);
  NEntity minion;
  NHandlerComponent* component = minion.AddComponent<NHandlerComponent>();
  component->SetHandler(handler->GetHandle());

  NSerialDataPackage package;
  component->SaveToSerialData(package);
  const NDefFileNode& section = package.node.GetChildByName(NHashedString("Handler"));
  // The GUID text 51 is hexadecimal and is saved padded to eight digits.
  EXPECT_EQ(std::string(
                section.GetChildByName(NHashedString("EZNode")).GetKeyValue(NHashedString("MyHandler")).text),
            "00000051");

  // Destroyed before loading, so the saved GUID names no living entity at first and the handle
  // must resolve to null.
  NEntityFactory::DestroyEntity(handler);
  NEntity reloaded;
  NHandlerComponent* again = reloaded.AddComponent<NHandlerComponent>();
  again->LoadFromSerialData(package);
  EXPECT_EQ(static_cast<NRTTIBase*>(again->GetHandler()), nullptr);
  NEntity* rebuilt = NEntityFactory::BuildEntity(boss, NHashedString("NEntity"));
  ASSERT_NE(rebuilt, nullptr);
  // Nothing was loaded again in between: the handle finds the new entity by its GUID alone.
  EXPECT_EQ(static_cast<NRTTIBase*>(again->GetHandler()), rebuilt);
  // The rebuilt handler has no handler component, so the chain ends at it.
  EXPECT_EQ(again->GetOutermostHandler(), rebuilt->GetHandle());
}

// A definition can name a handler only in the saved form of a handle.
TEST_F(NHandlerComponentSaveTest, DefinitionNamesTheHandlerBySavedGUID) {
  const NHashedString boss = Define("handler_boss.ndd", {Node("GUID", {{"GUID", "51"}})});
  const NHashedString minion =
      Define("handler_minion.ndd", {Node("Handler", {}, {Node("EZNode", {{"MyHandler", "00000051"}})})});
  // Built before the minion, so the GUID already names a living entity when the minion's
  // definition is applied. The test above covers the opposite order.
  NEntity* handler = NEntityFactory::BuildEntity(boss, NHashedString("NEntity"));
  NEntity* built = NEntityFactory::BuildEntity(minion, NHashedString("NEntity"));
  ASSERT_NE(handler, nullptr);
  ASSERT_NE(built, nullptr);
  NHandlerComponent* component = built->GetComponent<NHandlerComponent>();
  ASSERT_NE(component, nullptr);
  // Compares handles rather than objects, so the handle read from text must equal the one the
  // handler gives out itself.
  EXPECT_EQ(component->GetHandler(), handler->GetHandle());
}

}  // namespace

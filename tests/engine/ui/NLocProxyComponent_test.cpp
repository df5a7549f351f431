/*
 * Feeds definition nodes to a localisation proxy component and checks the map it builds from text
 * key to section. The first test applies nodes straight to one component, so its map accumulates
 * from case to case. The second goes through the definition applicator and its static callback
 * list, to show that two node tags end in a single component on the entity.
 */
#include "engine/ui/NLocProxyComponent.h"

#include <gtest/gtest.h>

#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NSerialResource.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/ui/UITestSupport.h"

namespace loc_proxy_test {

using entity_test::Node;

using ui_test::H;

TEST(NLocProxyComponentTest, CompleteNodesMapKeysToSections) {
  NLocProxyComponent proxy;
  EXPECT_EQ(proxy.GetClassName(), H("NLocProxyComponent"));
  for (const char* base :
       {"NLocProxyComponent", "NSerialComponent", "NDefinedComponent", "NComponent", "NRTTIBase"})
    EXPECT_TRUE(proxy.IsA(H(base))) << base;

  struct Case {
    entity_test::KeyList keys;
    const char* key;       // looked up afterwards
    const char* expected;  // its section, null for the null section
  };
  const Case kCases[] = {
      {{{"Key", "Greeting"}, {"Text", "Hello"}, {"Section", "Shop"}}, "Greeting", "Shop"},
      // Without "Text" the node does not count.
      {{{"Key", "Farewell"}, {"Section", "Shop"}}, "Farewell", nullptr},
      {{{"Key", "Farewell"}, {"Text", "Bye"}}, "Farewell", nullptr},
      {{{"Text", "Bye"}, {"Section", "Shop"}}, "Farewell", nullptr},
      // The same key in another case: the later section wins.
      {{{"Key", "GREETING"}, {"Text", "Hi"}, {"Section", "Inn"}}, "greeting", "Inn"},
  };
  // The cases share one proxy and depend on their order: the last finds "Greeting" already mapped
  // to "Shop" and must replace it with "Inn".
  for (const Case& c : kCases) {
    proxy.ApplyDefinitionData(Node("Loc", c.keys), NUtilVector<NString>(), false);
    SCOPED_TRACE(c.key);
    // The call form only looks up and gives null for an absent key. The three "Farewell" misses
    // therefore add nothing, which the size check after the loop relies on.
    const NHashedString* section = proxy.KeyToSection(H(c.key));
    if (c.expected) {
      ASSERT_NE(section, nullptr);
      EXPECT_EQ(*section, H(c.expected));
    } else {
      EXPECT_EQ(section, nullptr);
    }
  }
  // An empty node leaves the map alone even with the last argument true: "Greeting" and "GREETING"
  // share the one entry.
  proxy.ApplyDefinitionData(NDefFileNode::GetDummyNode(), NUtilVector<NString>(), true);
  EXPECT_EQ(proxy.KeyToSection.size(), 1u);

  // A key no node named comes back with the null section, and stays.
  EXPECT_EQ(proxy.KeyToSection[H("Unnamed")], gNullStr);
  EXPECT_EQ(proxy.KeyToSection.size(), 2u);
}

TEST(NLocProxyComponentTest, BothTagsBuildOneProxyAndNothingIsSaved) {
  ASSERT_TRUE(NDefaultCreationCallbacks::RegisterComponentClass<NLocProxyComponent>());
  // The list is static and outlives a test, so it is emptied here and again at the end.
  NDefinitionApplicator::CreationCallbacks.clear();
  NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);

  NEntity entity;
  const NDefFileNode root =
      Node("Shopkeeper", {},
           {Node("Loc", {{"Key", "Greeting"}, {"Text", "Hello"}, {"Section", "Shop"}}),
            Node("LocProxy", {{"Key", "Price"}, {"Text", "Costs"}, {"Section", "Prices"}})});
  NDefinitionApplicator::ApplyDefinitionRoot(&entity, root);
  NLocProxyComponent* proxy = entity.GetComponent<NLocProxyComponent>();
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->KeyToSection[H("Greeting")], H("Shop"));
  EXPECT_EQ(proxy->KeyToSection[H("Price")], H("Prices"));
  // Asking again by the other tag returns the component already on the entity.
  EXPECT_EQ(NDefaultCreationCallbacks::DefaultCreation(&entity, H("Loc")), proxy);

  EXPECT_EQ(proxy->GetSerialDataTag(), H("LocProxy"));
  NSerialDataPackage package;
  proxy->SaveToSerialData(package);
  EXPECT_TRUE(package.IsEmpty());
  NDefinitionApplicator::CreationCallbacks.clear();
}

}  // namespace loc_proxy_test

/*
 * Checks how a name component fills its name from a definition node and what it saves. Applying a
 * node changes the name only when the node has the Name key, and saving leaves the package empty.
 */
#include "engine/entity/NNameComponent.h"

#include <gtest/gtest.h>

#include "engine/entity/NSerialResource.h"
#include "tests/engine/entity/EntityTestSupport.h"

namespace {

using entity_test::Node;

TEST(NNameComponentTest, ReadsTheNameAndKeepsItWhenTheKeyIsMissing) {
  NNameComponent component;
  EXPECT_EQ(component.name, NHashedString());
  EXPECT_TRUE(component.IsA(NHashedString("NSerialComponent")));
  EXPECT_EQ(component.GetSerialDataTag(), NHashedString("Name"));

  component.ApplyDefinitionData(Node("Name", {{"Other", "x"}}), NUtilVector<NString>(), false);
  EXPECT_EQ(component.name, NHashedString());
  component.ApplyDefinitionData(Node("Name", {{"Name", "Crate"}}), NUtilVector<NString>(), false);
  // Hashed strings compare without regard to case, so "crate" equals the "Crate" that was read.
  EXPECT_EQ(component.name, NHashedString("crate"));
  component.ApplyDefinitionData(NDefFileNode::GetDummyNode(), NUtilVector<NString>(), true);
  EXPECT_EQ(component.name, NHashedString("Crate"));
}

TEST(NNameComponentTest, SavesNothing) {
  NNameComponent component;
  // A name is set first, so the empty package is not just the result of an unnamed component.
  component.ApplyDefinitionData(Node("Name", {{"Name", "Crate"}}), NUtilVector<NString>(), false);
  NSerialDataPackage package;
  component.SaveToSerialData(package);
  EXPECT_TRUE(package.IsEmpty());
}

}  // namespace

/*
 * Checks how a component takes its GUID from definition text and how it shares the store that
 * hands out run-time GUIDs and keeps saved data under them. The text is either a hexadecimal
 * number or the word assign, which draws the next run-time GUID. The store is a singleton, so the
 * fixture destroys it before and after each test, and the exact numbers expected here depend on
 * that.
 */
#include "engine/entity/NGUIDComponent.h"

#include <gtest/gtest.h>

#include "engine/entity/NEntity.h"
#include "engine/entity/NSerialResource.h"
#include "tests/engine/entity/EntityTestSupport.h"

namespace {

using entity_test::Node;

class NGUIDComponentTest : public testing::Test {
 protected:
  // A fresh store hands out run-time GUIDs from 0xC0000000 again.
  void SetUp() override { NSerialResource::DestroyInstance(); }
  void TearDown() override { NSerialResource::DestroyInstance(); }

  // Feeds the text through the same path as a definition: a GUID node with one GUID key.
  static void Apply(NGUIDComponent& component, const char* text) {
    component.ApplyDefinitionData(Node("GUID", {{"GUID", text}}), NUtilVector<NString>(), false);
  }
};

TEST_F(NGUIDComponentTest, ClassIdentityAndNoGUIDAtFirst) {
  NGUIDComponent component;
  // 0xFFFFFFFF stands for no GUID. Asking a null object or an entity without the component gives
  // the same answer.
  EXPECT_EQ(component.GetGUID(), 0xFFFFFFFFu);
  EXPECT_STREQ(component.GetClassName().getString(), "NGUIDComponent");
  EXPECT_TRUE(component.IsA(NHashedString("NDefinedComponent")));
  EXPECT_FALSE(component.IsA(NHashedString("NSerialComponent")));
  NEntity plain;
  EXPECT_EQ(NGUIDComponent::GetGUIDOf(&plain), 0xFFFFFFFFu);
  EXPECT_EQ(NGUIDComponent::GetGUIDOf(nullptr), 0xFFFFFFFFu);
}

TEST_F(NGUIDComponentTest, GUIDTextsAreTrimmedAndValidated) {
  struct Case {
    const char* text;
    NGUIDComponent::TextKind kind;
    unsigned int value;
  };
  using K = NGUIDComponent::TextKind;
  // Size is judged by value, not by length: 000000002A has ten digits but fits, while 123456789
  // needs more than 32 bits and is bad.
  const Case kCases[] = {
      {"1A2B", K::Value, 0x1A2Bu},
      {"1a2b", K::Value, 0x1A2Bu},
      {"80000001", K::Value, 0x80000001u},
      {"0x80000001", K::Value, 0x80000001u},
      {"0X2a", K::Value, 0x2Au},
      {" 2A ", K::Value, 0x2Au},
      {"2A\t\n", K::Value, 0x2Au},
      {"000000002A", K::Value, 0x2Au},
      {"0", K::Value, 0u},
      {"ffffffff", K::Value, 0xFFFFFFFFu},
      {"assign", K::Assign, 0},
      {"Assign", K::Assign, 0},
      {" ASSIGN ", K::Assign, 0},
      {"", K::Bad, 0},
      {"   ", K::Bad, 0},
      {"0x", K::Bad, 0},
      {"12G4", K::Bad, 0},
      {"12 34", K::Bad, 0},
      {"-1", K::Bad, 0},
      {"123456789", K::Bad, 0},
      {"assigned", K::Bad, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // Starts from a value that no row expects, so a parse that forgets to write its result is
    // noticed.
    unsigned int value = 0xDEADBEEFu;
    EXPECT_EQ(NGUIDComponent::ParseGUIDText(NString(c.text), value), c.kind);
    if (c.kind == K::Value) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST_F(NGUIDComponentTest, AssignTakesRunTimeGUIDsOnlyWhenThereIsNone) {
  NGUIDComponent first;
  NGUIDComponent second;
  Apply(first, "assign");
  Apply(second, "Assign");
  EXPECT_EQ(first.GetGUID(), 0xC0000000u);
  EXPECT_EQ(second.GetGUID(), 0xC0000001u);

  NGUIDComponent kept;
  kept.SetGUID(0x80000003u);
  Apply(kept, "assign");
  EXPECT_EQ(kept.GetGUID(), 0x80000003u);
  // The kept component must not have drawn a number: two were assigned, so the third is still
  // next.
  EXPECT_EQ(NSerialResource::GetInstance()->GetNextAssignedGUID(), 0xC0000002u);
}

TEST_F(NGUIDComponentTest, AuthoredGUIDGivesTheRunTimeOneBack) {
  NSerialResource* store = NSerialResource::GetInstance();
  NGUIDComponent component;
  Apply(component, "assign");
  const unsigned int runTime = component.GetGUID();
  // Draws 0xC0000001, so the last check can tell a reused number from the counter simply moving
  // on.
  store->GetNextAssignedGUID();
  store->SetSerialData(runTime, NSerialDataPackage());

  Apply(component, "1A2B");
  EXPECT_EQ(component.GetGUID(), 0x1A2Bu);
  EXPECT_FALSE(store->HasSerialData(runTime));
  // The number given back is handed out again before a new one, and its saved data is gone by
  // then.
  EXPECT_EQ(store->GetNextAssignedGUID(), runTime);
}

TEST_F(NGUIDComponentTest, BadGUIDIsLoggedAndChangesNothing) {
  NSerialResource* store = NSerialResource::GetInstance();
  NGUIDComponent component;
  Apply(component, "assign");
  store->SetSerialData(0xC0000000u, NSerialDataPackage());
  // The space inside the text makes it bad, so the run-time GUID and the data stored under it must
  // both survive.
  Apply(component, "12 34");
  EXPECT_EQ(component.GetGUID(), 0xC0000000u);
  EXPECT_TRUE(store->HasSerialData(0xC0000000u));

  NGUIDComponent fresh;
  Apply(fresh, "nonsense");
  EXPECT_EQ(fresh.GetGUID(), 0xFFFFFFFFu);
}

TEST_F(NGUIDComponentTest, NoKeyOrTheNotFoundNodeChangesNothing) {
  NGUIDComponent component;
  component.SetGUID(5);
  // A node without the GUID key and the dummy node returned for a missing child must both leave
  // the 5 in place.
  component.ApplyDefinitionData(Node("GUID", {{"Other", "7"}}), NUtilVector<NString>(), false);
  component.ApplyDefinitionData(NDefFileNode::GetDummyNode(), NUtilVector<NString>(), true);
  EXPECT_EQ(component.GetGUID(), 5u);
}

TEST_F(NGUIDComponentTest, EntitysGUIDIsFoundFromItsComponents) {
  NEntity entity;
  entity.AddComponent<NGUIDComponent>()->SetGUID(0x42u);
  NGUIDComponent* guid = entity.GetComponent<NGUIDComponent>();
  EXPECT_EQ(NGUIDComponent::GetGUIDOf(&entity), 0x42u);
  // Starting from a component works as well as starting from its entity.
  EXPECT_EQ(NGUIDComponent::GetGUIDOf(guid), 0x42u);
}

}  // namespace

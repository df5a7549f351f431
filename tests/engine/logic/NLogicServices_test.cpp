#include "engine/logic/NLogicServices.h"

#include <gtest/gtest.h>

#include "engine/app/NStartup.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NLogicInterface.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/entity/FactoryTestSupport.h"
#include "tests/engine/logic/LogicTestSupport.h"

namespace {

using entity_test::Node;
using G = GenericData;

NHashedString N(const char* text) { return NHashedString(text); }

// The chains and the queue are the logic tests' own; the factory's folder,
// store and definitions those of the entity tests.
class LogicServicesTest : public entity_test::FactoryTest {
 protected:
  void SetUp() override {
    FactoryTest::SetUp();
    NLogicServices::Install();
  }
  void TearDown() override {
    NLogicServices::Release();
    FactoryTest::TearDown();
  }

 private:
  logic_test::ScopedLogicState chains_;
};

G Read(NEntity* entity, const char* name) {
  G out;
  NLogicCore::GetDataFromHandle(entity->GetHandle(), N(name), out);
  return out;
}

// "add Self <variable> <int>": enough of the engine's own action to drive
// the variables of the action's self.
bool AddToSelf(const NHashedString& name, const NUtilVector<NString>& tokens, NHandle self, NHandle) {
  if (name != N("add") || tokens.size() < 4 || !(tokens[1] ^ "Self")) return false;
  NLogicCore::IncDataFromHandle(self, tokens[2].GetHashed(false), G::MakeInt(tokens[3].GetInt()));
  return true;
}

TEST_F(LogicServicesTest, InstallFillsTheSeamsOnceAndReleaseEmptiesThem) {
  NLogicServices::Install();
  ASSERT_NE(NLogicInterface::Instance, nullptr);
  EXPECT_NE(NEntityFactory::ScriptPostSerial, nullptr);
  EXPECT_EQ(NDefaultCreationCallbacks::GetHandler(NDataComponent::StaticGetClassName()),
            &NDefaultCreationCallbacks::HandleComponent<NDataComponent>);
  int releases = 0;
  for (void (*release)() : NShutdown::Releases) releases += release == &NLogicServices::Release;
  EXPECT_EQ(releases, 1);

  // A "Data" child now makes a data component, and components reach the core.
  NLogicApplicator::AddActionCallback(&AddToSelf);
  NEntity entity;
  NDefinitionApplicator::ApplyDefinitionRoot(
      &entity, Node("Root", {},
                    {Node("Data", {},
                          {Node("Datum", {{"Name", "Coins"}, {"Type", "Int"}, {"Value", "2"}}),
                           Node("Event", {{"Name", "OnHit"}},
                                {Node("Action", {{"Text", "add Self Coins 5"}}),
                                 Node("Action", {{"Text", "add Self Coins 7"}, {"Defer", "TRUE"}})})})}));
  NDataComponent* data = entity.GetComponent<NDataComponent>();
  ASSERT_NE(data, nullptr);
  data->RunEvent(N("OnHit"), entity.GetHandle(), NHandle());
  EXPECT_EQ(Read(&entity, "Coins").GetInt(), 7);
  ASSERT_EQ(NLogicCore::DeferredActions.size(), 1u);
  NLogicCore::RunDeferredActions();
  EXPECT_EQ(Read(&entity, "Coins").GetInt(), 14);

  // Actions still queued at the end are dropped with the seams.
  NLogicCore::DeferAction(NString("add Self Coins 1"), entity.GetHandle(), NHandle());
  NLogicServices::Release();
  EXPECT_EQ(NLogicInterface::Instance, nullptr);
  EXPECT_EQ(NEntityFactory::ScriptPostSerial, nullptr);
  EXPECT_EQ(NDefaultCreationCallbacks::GetHandler(NDataComponent::StaticGetClassName()), nullptr);
  EXPECT_TRUE(NLogicCore::DeferredActions.empty());
  NEntity later;
  NDefinitionApplicator::ApplyDefinitionRoot(&later, Node("Root", {}, {Node("Data")}));
  EXPECT_EQ(later.GetComponent<NDataComponent>(), nullptr);
}

TEST_F(LogicServicesTest, CallbackChangesAVariableOfACookedEntityAndTheSaveKeepsIt) {
  NLogicApplicator::AddActionCallback(&AddToSelf);
  NStreamMgr::GetInstance()->AddSourceFolder(TROV_LOGIC_FIXTURE_DIR);
  const NHashedString definition("Coinbox.ndd");
  NEntity* box = NEntityFactory::BuildEntity<NEntity>(definition);
  ASSERT_NE(box, nullptr);
  const unsigned int guid = NGUIDComponent::GetGUIDOf(box);
  EXPECT_EQ(guid, 0xC01B0C5u);
  EXPECT_EQ(Read(box, "Coins").type, GenDataType::Int);
  EXPECT_EQ(Read(box, "Coins").GetInt(), 3);

  // The event's first action runs at once, the second with the next step.
  box->GetComponent<NDataComponent>()->RunEvent(N("OnCollect"), box->GetHandle(), NHandle());
  EXPECT_EQ(Read(box, "Coins").GetInt(), 4);
  NLogicCore::RunDeferredActions();
  EXPECT_EQ(Read(box, "Coins").GetInt(), 14);
  NLogicCore::Action(NString("add Self Coins 1"), box->GetHandle(), NHandle());
  EXPECT_EQ(Read(box, "Coins").GetInt(), 15);

  // Destroying saves; the rebuilt entity takes the saved values over the
  // definition's.
  NEntityFactory::DestroyEntity(box);
  NEntity* again = NEntityFactory::BuildEntity<NEntity>(definition);
  NStreamMgr::GetInstance()->RemoveSourceFolder(TROV_LOGIC_FIXTURE_DIR);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(NGUIDComponent::GetGUIDOf(again), guid);
  EXPECT_EQ(Read(again, "Coins").type, GenDataType::Int);
  EXPECT_EQ(Read(again, "Coins").GetInt(), 15);
  EXPECT_EQ(Read(again, "Speed").GetFloat(), 0.1f);
  EXPECT_STREQ(Read(again, "Label").GetString().text, "Coin box");
}

TEST_F(LogicServicesTest, ComponentsReadTheFloatFieldOfAnEntitysVariable) {
  NEntity entity;
  NDefinitionApplicator::ApplyDefinitionRoot(
      &entity, Node("Root", {},
                    {Node("Data", {},
                          {Node("Datum", {{"Name", "Bonus"}, {"Type", "Float"}, {"Value", "1.5"}}),
                           Node("Datum", {{"Name", "Count"}, {"Type", "Int"}, {"Value", "3"}})})}));
  ASSERT_NE(NLogicInterface::Instance, nullptr);
  NDataComponent* data = entity.GetComponent<NDataComponent>();
  struct Case {
    const char* name;
    bool found;
    float value;
  };
  // An integer has nothing in its float field.
  const Case kCases[] = {{"Bonus", true, 1.5f}, {"bonus", true, 1.5f}, {"Count", true, 0}, {"Missing", false, -7}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (NRTTIBase* object : {static_cast<NRTTIBase*>(&entity), static_cast<NRTTIBase*>(data)}) {
      float out = -7;
      EXPECT_EQ(NLogicInterface::Instance->GetVariableFloat(object, N(c.name), out), c.found);
      EXPECT_EQ(out, c.value);
    }
  }
  NEntity bare;
  float out = -7;
  EXPECT_FALSE(NLogicInterface::Instance->GetVariableFloat(&bare, N("Bonus"), out));
  EXPECT_FALSE(NLogicInterface::Instance->GetVariableFloat(nullptr, N("Bonus"), out));
  EXPECT_EQ(out, -7);
}

}  // namespace

/*
 * These tests run the logic layer end to end with its services installed. Definitions become
 * entities with components, events and timers run action texts on them, and the results are read
 * back from the entities' variables through NLogicCore. The installed handlers, the callback
 * chains and the queue of deferred actions are static state shared by the whole process, so the
 * fixture fills them before a test and empties them afterwards. A deferred action takes effect
 * only once the queue is run, which is why several tests read a variable both before and after
 * that step.
 */
#include "engine/logic/NLogicServices.h"

#include <gtest/gtest.h>

#include "engine/app/NStartup.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NLogicInterface.h"
#include "engine/entity/NTickable.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NDefaultActionCallbacks.h"
#include "engine/logic/NDefaultQueryCallbacks.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NScriptComponent.h"
#include "engine/logic/NTagComponent.h"
#include "engine/logic/NTimerComponent.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NPhysicsServices.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/entity/FactoryTestSupport.h"
#include "tests/engine/logic/LogicTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/support/TestPaths.h"

namespace {

using entity_test::Node;
using logic_test::N;
using G = GenericData;

// The chains and the queue are the logic tests' own; the factory's folder,
// store and definitions those of the entity tests.
class LogicServicesTest : public entity_test::FactoryTest {
 protected:
  // The base goes up first and comes down last, so the services are installed only while the
  // factory's test state exists.
  void SetUp() override {
    FactoryTest::SetUp();
    NLogicServices::Install();
  }
  void TearDown() override {
    // The first test also calls Release itself, so this second call has to cope with seams that
    // are already empty.
    NLogicServices::Release();
    FactoryTest::TearDown();
  }

 private:
  // As a member it is constructed before SetUp and destroyed after TearDown, so its scope encloses
  // both Install and Release.
  logic_test::ScopedLogicState chains_;
};

// A failed lookup is not reported, so a caller that must tell a stored value from a missing
// variable checks the type as well.
G Read(NEntity* entity, const char* name) {
  G out;
  NLogicCore::GetDataFromHandle(entity->GetHandle(), N(name), out);
  return out;
}

TEST_F(LogicServicesTest, InstallFillsTheSeamsOnceAndReleaseEmptiesThem) {
  // The fixture has installed once already. This second call must not register anything twice,
  // which the counts below would show.
  NLogicServices::Install();
  ASSERT_NE(NLogicInterface::Instance, nullptr);
  EXPECT_NE(NEntityFactory::ScriptPostSerial, nullptr);
  EXPECT_EQ(NDefaultCreationCallbacks::GetHandler(NDataComponent::StaticGetClassName()),
            &NDefaultCreationCallbacks::HandleComponent<NDataComponent>);
  EXPECT_EQ(NDefaultCreationCallbacks::GetHandler(NTagComponent::StaticGetClassName()),
            &NDefaultCreationCallbacks::HandleComponent<NTagComponent>);
  EXPECT_EQ(NDefaultCreationCallbacks::GetHandler(NScriptComponent::StaticGetClassName()),
            &NDefaultCreationCallbacks::HandleComponent<NScriptComponent>);
  EXPECT_EQ(NDefaultCreationCallbacks::GetHandler(NTimerComponent::StaticGetClassName()),
            &NDefaultCreationCallbacks::HandleComponent<NTimerComponent>);
  // Entries are counted, not just searched for, because a second registration would otherwise go
  // unnoticed: it would give 2 here.
  int releases = 0;
  for (void (*release)() : NShutdown::Releases) releases += release == &NLogicServices::Release;
  EXPECT_EQ(releases, 1);
  // The engine's actions and queries, once each, ahead of anything the game
  // adds later.
  ASSERT_EQ(NLogicApplicator::ActionCallbacks.size(), 1u);
  EXPECT_EQ(NLogicApplicator::ActionCallbacks[0], &NDefaultActionCallbacks::DefaultAction);
  ASSERT_EQ(NLogicApplicator::QueryCallbacks.size(), 1u);
  EXPECT_EQ(NLogicApplicator::QueryCallbacks[0], &NDefaultQueryCallbacks::DefaultQuery);

  // A "Data" child now makes a data component, and components reach the core.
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
  // Coins starts at 2. The first action adds 5 at once, giving 7, while the one marked Defer only
  // enters the queue; running the queue then adds its 7 and gives 14.
  data->RunEvent(N("OnHit"), entity.GetHandle(), NHandle());
  EXPECT_EQ(Read(&entity, "Coins").GetInt(), 7);
  ASSERT_EQ(NLogicCore::DeferredActions.size(), 1u);
  NLogicCore::RunDeferredActions();
  EXPECT_EQ(Read(&entity, "Coins").GetInt(), 14);

  // Actions still queued at the end are dropped with the seams.
  NLogicCore::DeferAction(NString("add Self Coins 1"), entity.GetHandle(), NHandle());
  // One action is waiting at this point, so the empty queue checked below is the work of Release
  // and not of an earlier run.
  NLogicServices::Release();
  EXPECT_EQ(NLogicInterface::Instance, nullptr);
  EXPECT_EQ(NEntityFactory::ScriptPostSerial, nullptr);
  EXPECT_EQ(NDefaultCreationCallbacks::GetHandler(NDataComponent::StaticGetClassName()), nullptr);
  EXPECT_EQ(NDefaultCreationCallbacks::GetHandler(NTagComponent::StaticGetClassName()), nullptr);
  EXPECT_EQ(NDefaultCreationCallbacks::GetHandler(NScriptComponent::StaticGetClassName()), nullptr);
  EXPECT_EQ(NDefaultCreationCallbacks::GetHandler(NTimerComponent::StaticGetClassName()), nullptr);
  EXPECT_TRUE(NLogicCore::DeferredActions.empty());
  EXPECT_TRUE(NLogicApplicator::ActionCallbacks.empty());
  EXPECT_TRUE(NLogicApplicator::QueryCallbacks.empty());
  // A new entity is needed because the first one still has the data component it got while the
  // handler was registered. Without a handler the "Data" child is passed over.
  NEntity later;
  NDefinitionApplicator::ApplyDefinitionRoot(&later, Node("Root", {}, {Node("Data")}));
  EXPECT_EQ(later.GetComponent<NDataComponent>(), nullptr);
}

// Follows one variable through a whole life: 3 from the definition, 4 and 14 from the event, 15
// from a direct action, then destruction and a rebuild that must still read 15.
TEST_F(LogicServicesTest, CallbackChangesAVariableOfACookedEntityAndTheSaveKeepsIt) {
  NStreamMgr::GetInstance()->AddSourceFolder(trov_test::BuildPath(TROV_LOGIC_FIXTURE_DIR).c_str());
  const NHashedString definition("Coinbox.ndd");
  NEntity* box = NEntityFactory::BuildEntity<NEntity>(definition);
  ASSERT_NE(box, nullptr);
  // Taken while box is alive, since it is compared with the rebuilt entity's after box has been
  // destroyed.
  const unsigned int guid = NGUIDComponent::GetGUIDOf(box);
  EXPECT_EQ(guid, 0xC01B0C5u);
  EXPECT_EQ(Read(box, "Coins").type, GenDataType::Int);
  EXPECT_EQ(Read(box, "Coins").GetInt(), 3);

  // The event's first action runs at once, the second with the next step.
  box->GetComponent<NDataComponent>()->RunEvent(N("OnCollect"), box->GetHandle(), NHandle());
  EXPECT_EQ(Read(box, "Coins").GetInt(), 4);
  NLogicCore::RunDeferredActions();
  EXPECT_EQ(Read(box, "Coins").GetInt(), 14);
  // An action text can also be run directly, without an event; it takes effect before the call
  // returns.
  NLogicCore::Action(NString("add Self Coins 1"), box->GetHandle(), NHandle());
  EXPECT_EQ(Read(box, "Coins").GetInt(), 15);

  // Destroying saves; the rebuilt entity takes the saved values over the
  // definition's.
  NEntityFactory::DestroyEntity(box);
  NEntity* again = NEntityFactory::BuildEntity<NEntity>(definition);
  // Removed ahead of the next assertion, which would leave the test on failure with the folder
  // still registered.
  NStreamMgr::GetInstance()->RemoveSourceFolder(trov_test::BuildPath(TROV_LOGIC_FIXTURE_DIR).c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(NGUIDComponent::GetGUIDOf(again), guid);
  EXPECT_EQ(Read(again, "Coins").type, GenDataType::Int);
  EXPECT_EQ(Read(again, "Coins").GetInt(), 15);
  // 0.1 has no exact binary form, so plain equality holds only if the float comes back bit for
  // bit.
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
  // "found" is the expected return value and "value" what the output holds afterwards. For a miss
  // that is the -7 it started with, because a failed lookup must not write.
  struct Case {
    const char* name;
    bool found;
    float value;
  };
  // An integer has nothing in its float field.
  const Case kCases[] = {{"Bonus", true, 1.5f}, {"bonus", true, 1.5f}, {"Count", true, 0}, {"Missing", false, -7}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Passing the entity or its data component must give the same answer. The casts give both
    // pointers one type, which the list needs.
    for (NRTTIBase* object : {static_cast<NRTTIBase*>(&entity), static_cast<NRTTIBase*>(data)}) {
      // Set again for each lookup, so a value left by an earlier case cannot make a later one
      // pass.
      float out = -7;
      EXPECT_EQ(NLogicInterface::Instance->GetVariableFloat(object, N(c.name), out), c.found);
      EXPECT_EQ(out, c.value);
    }
  }
  // Two further misses, an entity without a data component and a null object, share one output
  // that must still be -7 after both.
  NEntity bare;
  float out = -7;
  EXPECT_FALSE(NLogicInterface::Instance->GetVariableFloat(&bare, N("Bonus"), out));
  EXPECT_FALSE(NLogicInterface::Instance->GetVariableFloat(nullptr, N("Bonus"), out));
  EXPECT_EQ(out, -7);
}

// Control passes from the timer to the guard's Patrol function, through its query to the True
// branch, and from there by tag to a function of another entity.
TEST_F(LogicServicesTest, AGuardsTimerRunsItsPatrolWhichChecksTheWallAndFlipsATaggedSwitch) {
  // The definitions below contain Spatial, Facing and Collision nodes, which belong to the physics
  // side and not to the logic services.
  NPhysicsServices::Install();
  using physics_test::BoxPrimitive;
  using physics_test::Spatial;
  // Every half second the guard patrols: with a wall closer than 100 ahead
  // and no alarm yet, it raises the alarm and flips the switch by its tag.
  const NDefFileNode patrol = Node(
      "Query", {},
      {Node("Condition", {},
            {Node("Combination", {{"Logic", "AND"}},
                  {Node("Expression", {{"Text", "disttowall lt 100"}}), Node("Expression", {{"Text", "Alarm eq 0"}})})}),
       Node("True", {}, {entity_test::Action("add Self Alarm 1"), entity_test::Action("run Lever Flip")})});
  const NHashedString guardDefinition = Define(
      "Guard.ndd",
      {Spatial(0, 0), Node("Facing", {{"Facing", "right"}}),
       Node("Collision", {}, {BoxPrimitive("Body", 4, 4, {{"Default", "true"}}), BoxPrimitive("TracePrimitive", 2, 2)}),
       Node("Data", {}, {Node("Datum", {{"Name", "Alarm"}, {"Type", "Int"}, {"Value", "0"}})}),
       Node("Tag", {}, {Node("Tag", {{"Name", "Guard"}})}),
       Node("Script", {}, {Node("Function", {{"Name", "Patrol"}}, {patrol})}),
       Node("Timer", {},
            {Node("Timer", {{"Name", "Watch"}, {"Duration", "0.5"}, {"Looping", "true"}, {"Active", "true"}},
                  {Node("OnElapsed", {}, {entity_test::Action("run Self Patrol")})})})});
  // The function is named "flip" but called as "Flip", so the call works only if case is ignored.
  // Its action finds the entity by the tag Lever, not through Self.
  const NHashedString switchDefinition =
      Define("Switch.ndd", {Node("Data", {}, {Node("Datum", {{"Name", "Flips"}, {"Type", "Int"}, {"Value", "0"}})}),
                            Node("Tag", {}, {Node("Tag", {{"Name", "Lever"}})}),
                            Node("Script", {}, {Node("Function", {{"Name", "flip"}}, {entity_test::Action("add Lever Flips 1")})})});
  // The wall has to be a blocker to count for the distance. Its left face is at 72 and the trace
  // box reaches to 2, so the gap of 70 is under the patrol's limit of 100.
  const NHashedString wallDefinition =
      Define("Wall.ndd", {Spatial(80, 0), Node("Collision", {{"Blocker", "true"}},
                                               {BoxPrimitive("Wall", 8, 50, {{"Default", "true"}, {"Filter", "2"}})})});
  NEntity* guard = NEntityFactory::BuildEntity<NEntity>(guardDefinition);
  NEntity* lever = NEntityFactory::BuildEntity<NEntity>(switchDefinition);
  NEntity* wall = NEntityFactory::BuildEntity<NEntity>(wallDefinition);
  ASSERT_TRUE(guard && lever && wall);
  // The trace box (x + 2) meets the wall's face (80 - 8).
  EXPECT_NEAR(NLogicCore::GetData(guard->GetHandle(), NHandle(), NString("disttowall")).GetFloat(), 70.0f, 0.05f);

  // Half of the timer's 0.5 has passed, so the patrol has not run yet.
  NTickableManager::GetInstance()->Tick(0.25f, 2);
  EXPECT_EQ(Read(guard, "Alarm").GetInt(), 0);

  // The two steps add up to exactly 0.5. The timer elapses and the whole chain, including the
  // lever's function, completes within this tick.
  NTickableManager::GetInstance()->Tick(0.25f, 2);
  EXPECT_EQ(Read(guard, "Alarm").GetInt(), 1);
  EXPECT_EQ(Read(lever, "Flips").GetInt(), 1);
  // The alarm is up: later patrols change nothing.
  NTickableManager::GetInstance()->Tick(0.5f, 2);
  // The looping timer has elapsed again and the wall is still near, but "Alarm eq 0" now fails and
  // AND needs both expressions.
  EXPECT_EQ(Read(guard, "Alarm").GetInt(), 1);
  EXPECT_EQ(Read(lever, "Flips").GetInt(), 1);
  // Without the wall in reach the condition fails at its first expression.
  NLogicCore::SetDataFromHandle(guard->GetHandle(), N("Alarm"), G::MakeInt(0));
  NEntityFactory::DestroyEntity(wall);
  NTickableManager::GetInstance()->Tick(0.5f, 2);
  EXPECT_EQ(Read(guard, "Alarm").GetInt(), 0);
  EXPECT_EQ(Read(lever, "Flips").GetInt(), 1);
}

}  // namespace

// Respawning: an entity rebuilt in place from its recorded definition keeps
// its object and handle, takes back its live saved data and the rest from
// the definition; the logic's request waits for the end of the step.
#include <gtest/gtest.h>

#include <vector>

#include "engine/entity/NSubroutineMgr.h"
#include "engine/gameplay/NLifetimeComponent.h"
#include "engine/gameplay/NManaComponent.h"
#include "engine/gameplay/NRespawnComponent.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NLogicCore.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"

namespace {

using gameplay_test::Action;
using gameplay_test::Event;
using gameplay_test::H;
using gameplay_test::Node;

// Each test starts from a "Phoenix.ndd" written to the definition folder and builds it through the
// factory, because that path records the definition name a respawn needs; an entity put together
// with Make has none. The definition mixes a saved value (lifetime 8), an unsaved one (mana 4) and
// an event whose action asks for a respawn, so each test can tell where a value came from after
// the rebuild.
class RespawnComponent : public gameplay_test::GameplayTest {
 protected:
  void SetUp() override {
    GameplayTest::SetUp();
    folder_.Define("Phoenix.ndd",
                   {Node("GUID", {{"GUID", "0000fe01"}}), Node("Respawn"),
                    Node("Lifetime", {{"Lifetime", "8"}}), Node("Mana", {{"Max", "4"}, {"Default", "4"}}),
                    Node("Data", {}, {Event("OnBurn", {Action("respawn Self")})})});
  }
  // The subroutine manager goes first, so no request it still holds can run against a deleted
  // entity. Each entity is then unlisted before its delete, which keeps the factory from listing
  // freed memory.
  void TearDown() override {
    NSubroutineMgr::DestroyInstance();
    for (NEntity* entity : built_) {
      NEntityFactory::UnlistEntity(entity);
      delete entity;
    }
    GameplayTest::TearDown();
  }
  NEntity* Build() {
    NEntity* entity = NEntityFactory::BuildEntity<NEntity>(H("Phoenix.ndd"));
    if (entity) built_.push_back(entity);
    return entity;
  }
  // Stands in for the frame loop: a respawn asked for by the logic is carried out in this update
  // and not before.
  static void EndOfStep() { NSubroutineMgr::GetInstance()->Update(0.0f, 1.0f / 60.0f, 2); }

  gameplay_test::DefinitionFolder folder_{"respawn"};
  std::vector<NEntity*> built_;
};

}  // namespace

TEST_F(RespawnComponent, KeepsTheEntityAndItsHandleWithLiveSavedDataAndTheRestFromTheDefinition) {
  NEntity* phoenix = Build();
  ASSERT_NE(phoenix, nullptr);
  const NHandle handle = phoenix->GetHandle();
  NRespawnComponent* respawn = phoenix->GetComponent<NRespawnComponent>();
  ASSERT_NE(respawn, nullptr);
  EXPECT_EQ(respawn->DefinitionName, H("Phoenix.ndd"));

  // Lifetime is saved, mana is not.
  phoenix->GetComponent<NLifetimeComponent>()->LifetimeRemaining = 3.0f;
  // The save records 3, then the live value drops to 1. A respawn that gives 3 has therefore read
  // the saved data, not the live component (1) or the definition (8).
  NEntityFactory::SaveEntity(phoenix);
  phoenix->GetComponent<NLifetimeComponent>()->LifetimeRemaining = 1.0f;
  phoenix->GetComponent<NManaComponent>()->Mana = 1;

  // The second round starts from what the first one rebuilt, so components are fetched anew each
  // time and no pointer is kept across a respawn.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(testing::Message() << "respawn " << round + 1);
    NRespawnComponent::Respawn(phoenix->GetComponent<NRespawnComponent>());
    EXPECT_EQ(static_cast<NRTTIBase*>(handle), phoenix);
    EXPECT_EQ(phoenix->GetComponent<NLifetimeComponent>()->LifetimeRemaining, 3.0f);
    EXPECT_EQ(phoenix->GetComponent<NManaComponent>()->Mana, 4);
    // Recorded again, so it can be rebuilt any number of times.
    ASSERT_NE(phoenix->GetComponent<NRespawnComponent>(), nullptr);
    EXPECT_EQ(phoenix->GetComponent<NRespawnComponent>()->DefinitionName, H("Phoenix.ndd"));
  }
}

TEST_F(RespawnComponent, AnEntityWithoutARecordedDefinitionIsLeftAlone) {
  NEntity* made = Make({Node("Respawn"), Node("Mana", {{"Max", "4"}, {"Default", "4"}})});
  NManaComponent* mana = made->GetComponent<NManaComponent>();
  // Mana 2 differs from the default 4, so a rebuild by the direct call or by the action would
  // show.
  mana->Mana = 2;
  NRespawnComponent::Respawn(made->GetComponent<NRespawnComponent>());
  NLogicCore::Action(NString("respawn Self"), made->GetHandle(), NHandle());
  EndOfStep();
  EXPECT_EQ(made->GetComponent<NManaComponent>(), mana);
  EXPECT_EQ(mana->Mana, 2);
  NRespawnComponent::Respawn(nullptr);
}

TEST_F(RespawnComponent, TheActionFromTheEntitysOwnEventRebuildsItAtTheEndOfTheStep) {
  NEntity* phoenix = Build();
  ASSERT_NE(phoenix, nullptr);
  NManaComponent* before = phoenix->GetComponent<NManaComponent>();
  before->Mana = 1;
  NDataComponent* data = phoenix->GetComponent<NDataComponent>();
  // The running event's own component must outlive the event.
  data->RunEvent(H("OnBurn"), phoenix->GetHandle(), NHandle());
  // A second request in the same step also has to wait: both component pointers are still the old
  // ones afterwards.
  data->RunEvent(H("OnBurn"), phoenix->GetHandle(), NHandle());
  EXPECT_EQ(phoenix->GetComponent<NDataComponent>(), data);
  EXPECT_EQ(phoenix->GetComponent<NManaComponent>(), before);

  EndOfStep();
  EXPECT_EQ(phoenix->GetComponent<NManaComponent>()->Mana, 4);
  // Nothing is left waiting for the next step.
  NManaComponent* after = phoenix->GetComponent<NManaComponent>();
  // A request left over from the first update would put this 2 back to 4 in the second.
  after->Mana = 2;
  EndOfStep();
  EXPECT_EQ(phoenix->GetComponent<NManaComponent>(), after);
  EXPECT_EQ(after->Mana, 2);
}

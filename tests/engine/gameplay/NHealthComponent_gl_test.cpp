// The test enemy on a real GL context, hit by a "damage" action from
// a definition event: it crouches and flashes through the shipped hurt
// sub-palettes, then dies when its stun time ends and leaves the picture.
// Pixels read back.
#include <gtest/gtest.h>

#include "engine/entity/NDeleteComponent.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "tests/engine/gameplay/GameplayGLSupport.h"

namespace {

using gameplay_test::Action;
using gameplay_test::Event;
using gameplay_test::H;
using gameplay_test::Node;

class HurtGL : public gameplay_test::GameplayGL {
 protected:
  void TearDown() override {
    if (ctx.ok()) game.ClearDynamicEntities(false);
    delete dealer;
    GameplayGL::TearDown();
  }

  static GenericData Variable(NEntity* entity, const char* name) {
    GenericData value;
    entity->GetComponent<NDataComponent>()->GetValue(H(name), value);
    return value;
  }

  NEntity* dealer = nullptr;
};

}  // namespace

TEST_F(HurtGL, AHitEnemyFlashesThroughTheHurtSubpalettesAndDiesWhenItsStunEnds) {
  TROV_REQUIRE_GL(ctx);
  NEntity* enemy = NEntityFactory::BuildEntity<NEntity>(H("Entities/TestEnemy.ndd"));
  ASSERT_NE(enemy, nullptr);
  game.AddDynamicEntity(enemy);
  const NHandle enemyHandle = enemy->GetHandle();

  // The player's side strikes from a definition event.
  dealer = new NEntity;
  NDefFileNode root;
  root.AddChild(Node("Allegiance", {{"Name", "Player"}}));
  root.AddChild(Node("Data", {}, {Event("OnStrike", {Action("damage Other 2")})}));
  NDefinitionApplicator::ApplyDefinitionRoot(dealer, root);

  Step(0.0f);
  Draw();
  ExpectFrame(0, "Moss");

  dealer->GetComponent<NDataComponent>()->RunEvent(H("OnStrike"), dealer->GetHandle(), enemy->GetHandle());
  NHealthComponent* health = enemy->GetComponent<NHealthComponent>();
  EXPECT_EQ(health->Health, 0);
  EXPECT_EQ(Variable(enemy, "Hits").data.intValue, 1);

  // The flash runs at 60 frames a second of render time: frame 0 is blue,
  // frame 1 red. The hurt sequence shows the crouch.
  Step(1.005f);
  Draw();
  ExpectFrame(32, "Blue");
  Step(1.02f);
  Draw();
  ExpectFrame(32, "Red");

  // 0.25 s of stun: it dies in the step that ends it, and the end of the
  // game step takes it away.
  for (int i = 0; i < 12; ++i) Step(1.03f);
  EXPECT_FALSE(Variable(enemy, "Died").data.boolValue);
  for (int i = 0; i < 2; ++i) Step(1.03f);
  EXPECT_TRUE(Variable(enemy, "Died").data.boolValue);
  EXPECT_TRUE(enemy->GetComponent<NDeleteComponent>()->deleted);
  Draw();
  ExpectEmptyPicture();
  game.Sweep();
  EXPECT_EQ(static_cast<NRTTIBase*>(enemyHandle), nullptr);
}

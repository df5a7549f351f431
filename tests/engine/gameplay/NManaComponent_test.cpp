// The mana pool: hostile drains with a pause after each, refills, and the
// events a drain raises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gameplay/NManaComponent.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"

namespace {

using gameplay_test::Action;
using gameplay_test::Event;
using gameplay_test::Node;

// Drives a mana pool on freshly made entities through its drain, refill and setter calls, then
// checks the count and the actions raised. Whether a drain lands depends on the allegiance names
// of owner and source, so each test builds both sides first. A drain that lands also starts a
// pause, which runs down as the game ticks, so a test that wants a second drain from the same pool
// has to tick in between.
class ManaComponent : public gameplay_test::GameplayTest {
 protected:
  // A null side leaves the Allegiance node out altogether, which is not the same as a side with
  // another name. Both events are wired to actions so that a RecordingLogic can log them, as in
  // "action:damaged".
  NManaComponent* Pool(const char* side, gameplay_test::KeyList keys = {{"Max", "5"}, {"Default", "5"}}) {
    NDefFileNode mana = Node(
        "Mana", keys, {Event("OnDamaged", {Action("damaged")}), Event("OnDepleted", {Action("depleted")})});
    NEntity* owner = side ? Make({mana, Node("Allegiance", {{"Name", side}})}) : Make({mana});
    return owner->GetComponent<NManaComponent>();
  }
  NHandle Source(const char* side) {
    return side ? Make({Node("Allegiance", {{"Name", side}})})->GetHandle()
                : Make({Node("Spatial")})->GetHandle();
  }
  void GameTick(float step) { NTickableManager::GetInstance()->Tick(step, 2); }
};

}  // namespace

TEST_F(ManaComponent, APlayerTakesOneDrainASecondAnyoneElseOneIn0_275Seconds) {
  struct Case {
    const char* owner;
    const char* source;
    float pause;
  };
  const Case kCases[] = {{"Player", "Enemy", 1.0f}, {"Enemy", "Player", 0.275f}, {nullptr, "Enemy", 0.275f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.owner ? c.owner : "no side");
    NManaComponent* mana = Pool(c.owner);
    const NHandle source = Source(c.source);
    mana->Damage(1, source);
    EXPECT_EQ(mana->Mana, 4);
    // Dropped, not queued, until the pause has run out.
    GameTick(c.pause - 0.01f);
    mana->Damage(1, source);
    EXPECT_EQ(mana->Mana, 4);
    // Takes the total to 0.01 s past the pause: 0.265 + 0.02 = 0.285 s against 0.275 s. The next
    // drain lands only if the dropped one did not start the pause afresh.
    GameTick(0.02f);
    mana->Damage(1, source);
    EXPECT_EQ(mana->Mana, 3);
  }
}

TEST_F(ManaComponent, OnlyAHostileOrUnknownSourceDrains) {
  entity_test::RecordingLogic logic;
  struct Case {
    const char* name;
    const char* owner;
    int source;  // 0 none, 1 same side, 2 without a side, 3 enemy
    bool drains;
  };
  const Case kCases[] = {{"same side", "Enemy", 1, false},
                         {"source without a side", "Enemy", 2, false},
                         {"enemy", "Enemy", 3, true},
                         {"no source", "Enemy", 0, true},
                         {"owner without a side", nullptr, 2, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    logic.calls.clear();
    NManaComponent* mana = Pool(c.owner);
    // Stays an empty handle for case 0, the unknown source.
    NHandle source;
    if (c.source == 1) source = Source("Enemy");
    if (c.source == 2) source = Source(nullptr);
    if (c.source == 3) source = Source("Player");
    mana->Damage(2, source);
    EXPECT_EQ(mana->Mana, c.drains ? 3 : 5);
    EXPECT_EQ(logic.calls,
              c.drains ? std::vector<std::string>{"action:damaged"} : std::vector<std::string>{});
  }
}

TEST_F(ManaComponent, ADrainPastTheBottomEmptiesThePoolOnce) {
  entity_test::RecordingLogic logic;
  NManaComponent* mana = Pool("Enemy", {{"Max", "3"}, {"Default", "2"}});
  const NHandle source = Source("Player");
  mana->Damage(7, source);
  EXPECT_EQ(mana->Mana, 0);
  EXPECT_EQ(logic.calls, (std::vector<std::string>{"action:damaged", "action:depleted"}));
  EXPECT_EQ(logic.handles[0].second, source);
  // Outlasts the 0.275 s pause of an enemy owner, so the silence that follows comes from the empty
  // pool and not from the pause.
  GameTick(1.0f);
  logic.calls.clear();
  mana->Damage(1, source);
  EXPECT_TRUE(logic.calls.empty());
}

TEST_F(ManaComponent, ANegativeDrainRefillsButNeverPastTheMaximum) {
  entity_test::RecordingLogic logic;
  NManaComponent* mana = Pool("Enemy", {{"Max", "4"}, {"Default", "1"}});
  // 1 + 10 would be 11 and is held at 4. The refill still raises the damaged event.
  mana->Damage(-10, Source("Player"));
  EXPECT_EQ(mana->Mana, 4);
  EXPECT_EQ(logic.calls, (std::vector<std::string>{"action:damaged"}));
}

TEST_F(ManaComponent, HealSetAndMaximumStayWithinTheirBounds) {
  // Without keys both the maximum and the starting value are 3.
  NManaComponent* mana = Pool(nullptr, {});
  EXPECT_EQ(mana->Mana, 3);
  EXPECT_EQ(mana->MaxMana, 3);
  mana->Heal(5, NHandle());
  EXPECT_EQ(mana->Mana, 3);
  mana->SetMana(1);
  mana->Heal(1, NHandle());
  EXPECT_EQ(mana->Mana, 2);
  mana->Heal(9, NHandle());
  EXPECT_EQ(mana->Mana, 3);
  mana->SetMana(-2);
  EXPECT_EQ(mana->Mana, 0);
  mana->SetMaxMana(8);
  mana->SetMana(12);
  EXPECT_EQ(mana->Mana, 8);
  // Lowering the maximum pulls the current 8 down with it.
  mana->SetMaxMana(2);
  EXPECT_EQ(mana->Mana, 2);
  mana->SetMana(0);
  // Refills to the lowered maximum of 2, not to the 3 the pool began with.
  mana->ResetMana();
  EXPECT_EQ(mana->Mana, 2);
}

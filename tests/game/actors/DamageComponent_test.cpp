// Damage rules: parsing rule texts, applying them to records, and the
// game's damage modifier over the three roles.

#include "game/actors/DamageComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/entity/NEntity.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/present2d/AnimTestSupport.h"
#include "tests/support/CapturedOutput.h"

namespace {

using anim_test::H;
using entity_test::Node;

// A record as a weapon builds it, with amount, knockback and falloff.
DamageInstance Record(int damage, float knockback = 0, float falloff = 0) {
  // Fields not set here keep the defaults of DamageInstance. The tables below rely on CanBounce
  // starting out true.
  DamageInstance d;
  d.Damage = damage;
  d.Knockback = knockback;
  d.Falloff = falloff;
  return d;
}

// A "Rule" node of the role with one "Logic" per text.
NDefFileNode Rule(const char* role, std::initializer_list<const char*> texts) {
  // A null role leaves the Role key out altogether, which is a different input from a role name
  // that is not recognised. Both are tested below.
  NDefFileNode rule = role ? Node("Rule", {{"Role", role}}) : Node("Rule");
  // The order of the texts becomes the order of the child nodes and so the order of the rules.
  // With "Add Damage 1" before "Scale Damage 2" a damage of 3 gives 8, the other way round 7.
  for (const char* text : texts) rule.AddChild(Node("Logic", {{"Text", text}}));
  return rule;
}

// The component on an entity of its own, applied from "Damage" nodes.
struct Ruled {
  explicit Ruled(std::initializer_list<NDefFileNode> rules) {
    // The component has to sit on a real entity because ModifyDamage starts from the handles in
    // the record, not from a component pointer.
    component = entity.AddComponent<DamageComponent>();
    NDefFileNode node = Node("Damage");
    for (const NDefFileNode& rule : rules) node.AddChild(rule);
    component->ApplyDefinitionData(node, strings, false);
  }
  NEntity entity;
  DamageComponent* component;
  NUtilVector<NString> strings;
};

// Every case states all four fields, so a rule that also touches a field it does not name fails
// too.
TEST(DamageRuleTest, OneRuleChangesItsFieldOfTheRecord) {
  const struct Case {
    const char* text;
    DamageInstance before;
    int damage;
    float knockback, falloff;
    bool canBounce;
  } kCases[] = {
      // Truncation toward zero, not rounding.
      {"Scale Damage 0.5", Record(3), 1, 0, 0, true},
      {"Scale Damage 0.5", Record(1), 0, 0, 0, true},
      {"Scale Damage -0.5", Record(3), -1, 0, 0, true},
      {"Scale Damage 0.999", Record(-3), -2, 0, 0, true},
      {"Power Damage 2", Record(3), 9, 0, 0, true},
      {"Add Damage -5", Record(3), -2, 0, 0, true},
      {"Set Damage 7.9", Record(3), 7, 0, 0, true},
      // Operations ignore case.
      {"set damage 5", Record(3), 5, 0, 0, true},
      {"SCALE DAMAGE 2", Record(3), 6, 0, 0, true},
      {"Add Knockback 16", Record(3, 32, 2), 3, 48, 2, true},
      {"Scale Knockback 0.25", Record(3, 32, 2), 3, 8, 2, true},
      {"Set Falloff 10", Record(3, 32, 2), 3, 32, 10, true},
      {"Power Falloff 0.5", Record(3, 32, 16), 3, 32, 4, true},
      // The flag only through Set, against a threshold of 0.0001.
      {"Set CanBounce 0", Record(3), 3, 0, 0, false},
      {"Set CanBounce 0.00005", Record(3), 3, 0, 0, false},
      {"Set CanBounce -1", Record(3), 3, 0, 0, true},
      {"Add CanBounce 1", Record(3), 3, 0, 0, true},
      // An unknown operation or field changes nothing.
      {"Double Damage 2", Record(3), 3, 0, 0, true},
      {"Set Speed 4", Record(3, 1, 1), 3, 1, 1, true},
      // Tokens after the third are ignored.
      {"Scale Damage 2 extra", Record(3), 6, 0, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // Parsing appends to Rules, so each case needs a fresh component; otherwise the rules of
    // earlier cases would run as well.
    DamageComponent component;
    component.ParseRuleLogic(NString(c.text), H("Target"));
    // This holds for "Double Damage 2" and "Set Speed 4" too: an unknown operation or field still
    // makes a rule, which then does nothing when applied.
    ASSERT_EQ(component.Rules.size(), 1u);
    // ApplyRules changes the record in place, so it works on a copy of the constant case.
    DamageInstance d = c.before;
    component.ApplyRules(d, DamageRole_Target);
    // For example -3 x 0.999 is -2.997 and becomes -2, where rounding down would give -3; likewise
    // 3 x -0.5 is -1.5 and becomes -1.
    EXPECT_EQ(d.Damage, c.damage);
    // Exact comparison of floats works here because the numbers are chosen to have exact results,
    // such as 32 x 0.25 = 8 and the root of 16 = 4.
    EXPECT_EQ(d.Knockback, c.knockback);
    EXPECT_EQ(d.Falloff, c.falloff);
    // 0.00005 lies under the threshold and clears the flag, while -1 sets it, so a negative value
    // does not count as zero.
    EXPECT_EQ(d.CanBounce, c.canBounce);
  }

  // A cleared flag comes back only through Set.
  DamageComponent component;
  component.ParseRuleLogic(NString("Set CanBounce 1"), H("Target"));
  DamageInstance d = Record(3);
  // Cleared by hand, because on a record that already has the flag the check would pass even if
  // the rule did nothing.
  d.CanBounce = false;
  component.ApplyRules(d, DamageRole_Target);
  EXPECT_TRUE(d.CanBounce);
}

TEST(DamageRuleTest, TextsOfFewerThanThreeTokensMakeNoRule) {
  // The last text has three words, but its quotes hold them together as a single token, so it is
  // too short as well.
  for (const char* text : {"", "Scale", "Scale Damage", "   ", "\"Scale Damage 2\""}) {
    SCOPED_TRACE(text);
    DamageComponent component;
    component.ParseRuleLogic(NString(text), H("Target"));
    EXPECT_EQ(component.Rules.size(), 0u);
  }
  DamageComponent component;
  // The role name is in lower case on purpose: it must still give DamageRole_Causer.
  component.ParseRuleLogic(NString("Set Damage 5"), H("causer"));
  ASSERT_EQ(component.Rules.size(), 1u);
  EXPECT_EQ(component.Rules[0].Role, DamageRole_Causer);
  EXPECT_EQ(component.Rules[0].Operation, DamageOperation_Set);
  // The field is kept as a hashed name, so a text naming an unknown field can still be stored as a
  // rule.
  EXPECT_EQ(component.Rules[0].Field, H("Damage"));
  EXPECT_EQ(component.Rules[0].Value, 5);
}

// Two outcomes are kept apart. 10 to the power of 40 is beyond the largest float, about 3.4e38, so
// the field keeps its old value and a line is logged. 10 x 1000000000 is a valid float that merely
// exceeds 2147483647, so it is held at that limit without a log line.
TEST(DamageRuleTest, AResultThatIsNoNumberIsIgnoredAndOneTooLargeIsHeld) {
  const struct Case {
    const char* text;
    DamageInstance before;
    int damage;
    float knockback;
    bool logged;
  } kCases[] = {
      // A negative base to a fractional power.
      {"Power Damage 0.5", Record(-4), -4, 0, true},
      {"Power Knockback 0.5", Record(1, -4), 1, -4, true},
      // Past any float.
      {"Power Damage 40", Record(10), 10, 0, true},
      {"Scale Knockback inf", Record(1, 3), 1, 3, true},
      {"Set Damage nan", Record(7), 7, 0, true},
      // Past the integer: held at its ends.
      {"Scale Damage 1000000000", Record(10), std::numeric_limits<int32_t>::max(), 0, false},
      {"Scale Damage -1000000000", Record(10), std::numeric_limits<int32_t>::min(), 0, false},
      {"Add Damage 3000000000", Record(10), std::numeric_limits<int32_t>::max(), 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // Capturing starts before the parse, so the count further down covers parsing and applying
    // together.
    trov_test::LoggedOutput log;
    DamageComponent component;
    component.ParseRuleLogic(NString(c.text), H("Target"));
    ASSERT_EQ(component.Rules.size(), 1u);
    DamageInstance d = c.before;
    component.ApplyRules(d, DamageRole_Target);
    // Converting an out-of-range float to an integer is undefined in C++, so the limit must be
    // applied before the cast. The largest int32_t has no exact float; the nearest is 2147483648,
    // already one too many.
    EXPECT_EQ(d.Damage, c.damage);
    EXPECT_EQ(d.Knockback, c.knockback);
    EXPECT_EQ(log.Lines("DamageComponent"), c.logged ? 1 : 0);
  }
}

TEST(DamageRuleTest, TheDefinitionGivesRulesByRoleInOrderAndAddsOnEveryApply) {
  Ruled ruled({Rule("Instigator", {"Add Damage 1", "Scale Damage 2"}), Rule("target", {"Set Knockback 5"}),
               Rule(nullptr, {"Set Damage 99"}), Rule("Bystander", {"Set Damage 98"}),
               Node("Rule", {{"Role", "Causer"}}, {Node("Logic")})});
  // Two Instigator rules, one Target rule and the two without a usable role make five, kept in
  // definition order, which the indices 3 and 4 below depend on.
  ASSERT_EQ(ruled.component->Rules.size(), 5u);
  EXPECT_EQ(ruled.component->Rules[3].Role, DamageRole_None);
  EXPECT_EQ(ruled.component->Rules[4].Role, DamageRole_None);

  // Each rule sees the one before: (3 + 1) x 2.
  DamageInstance d = Record(3);
  // Only the Instigator rules run here, so Knockback stays 0 until the Target call on the same
  // record.
  ruled.component->ApplyRules(d, DamageRole_Instigator);
  EXPECT_EQ(d.Damage, 8);
  EXPECT_EQ(d.Knockback, 0);
  ruled.component->ApplyRules(d, DamageRole_Target);
  EXPECT_EQ(d.Knockback, 5);
  DamageInstance untouched = Record(3);
  ruled.component->ApplyRules(untouched, DamageRole_Causer);
  EXPECT_EQ(untouched.Damage, 3) << "a logic node without a text makes no rule";
  // Rules without a role never apply in any role the modifier asks for.
  Ruled roleless({Rule(nullptr, {"Set Damage 99"}), Rule("Bystander", {"Set Damage 98"})});
  // One entity fills all three roles, so a single call tries its rules in each of them.
  untouched.Instigator = untouched.Causer = untouched.Target = roleless.entity.GetHandle();
  VorlikDamageModifiers::ModifyDamage(untouched);
  EXPECT_EQ(untouched.Damage, 3);

  // The same definition applied again doubles the rules.
  NDefFileNode node = Node("Damage", {}, {Rule("Instigator", {"Add Damage 1", "Scale Damage 2"})});
  // Built from an empty list, so it holds no rules before the two calls below.
  Ruled twice({});
  twice.component->ApplyDefinitionData(node, twice.strings, false);
  twice.component->ApplyDefinitionData(node, twice.strings, false);
  DamageInstance doubled = Record(3);
  twice.component->ApplyRules(doubled, DamageRole_Instigator);
  // If a second apply replaced the rules instead of adding to them, the result would be 8.
  EXPECT_EQ(doubled.Damage, 18) << "((3 + 1) x 2 + 1) x 2";

  NDefFileNode saved;
  NUtilVector<NString> strings;
  // The component holds four rules at this point, so an empty result is not just a lack of
  // anything to save.
  twice.component->CollateSerialData(saved, strings);
  EXPECT_EQ(saved.Keys.size() + saved.Children.size(), 0u) << "rules are not saved";
}

TEST(DamageModifierTest, InstigatorThenCauserThenTargetEachByItsOwnRules) {
  // The entities must outlive the loop, since the records refer to them by handle only.
  Ruled a({Rule("Instigator", {"Add Damage 1"}), Rule("Causer", {"Scale Damage 10"})});
  Ruled b({Rule("Target", {"Scale Damage 2"})});
  Ruled c({Rule("Instigator", {"Scale Damage 2"})});
  Ruled d({Rule("Target", {"Add Damage 1"})});
  const NHandle none;
  // The first two cases fix the order between instigator and target: (3 + 1) x 2 = 8 and 3 x 2 + 1
  // = 7, and running the target first would swap the results. The third places the instigator
  // before the causer: (3 + 1) x 10 = 40, against 31 the other way round.
  const struct Case {
    const char* name;
    NHandle instigator, causer, target;
    int damage;
  } kCases[] = {
      {"instigator adds, target doubles", a.entity.GetHandle(), none, b.entity.GetHandle(), 8},
      {"instigator doubles, target adds", c.entity.GetHandle(), none, d.entity.GetHandle(), 7},
      // Found from a component of the entity, as weapons are causers.
      {"instigator and causer through its component", a.entity.GetHandle(), a.component->GetHandle(), none,
       40},
      {"roles without rules", b.entity.GetHandle(), d.entity.GetHandle(), a.entity.GetHandle(), 3},
      {"no handles", none, none, none, 3},
      {"handles to nothing", NHandle(0x7FFFFFF0u), NHandle(0x7FFFFFF0u), NHandle(0x7FFFFFF0u), 3},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    DamageInstance record = Record(3);
    record.Instigator = k.instigator;
    record.Causer = k.causer;
    record.Target = k.target;
    VorlikDamageModifiers::ModifyDamage(record);
    EXPECT_EQ(record.Damage, k.damage);
  }

  // An entity without rules leaves the record alone.
  NEntity plain;
  // Knockback and Falloff are nonzero so that a reset to zero would show.
  DamageInstance record = Record(3, 7, 2);
  record.Instigator = record.Causer = record.Target = plain.GetHandle();
  VorlikDamageModifiers::ModifyDamage(record);
  EXPECT_EQ(record.Damage, 3);
  EXPECT_EQ(record.Knockback, 7);
  EXPECT_EQ(record.Falloff, 2);
  EXPECT_TRUE(record.CanBounce);
}

}  // namespace

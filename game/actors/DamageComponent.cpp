/*
 * Turns rule texts into DamageRule records and runs them over a damage event. At load,
 * ApplyDefinitionData walks the definition and ParseRuleLogic appends to Rules; at hit time,
 * ModifyDamage sends one DamageInstance through up to three components, where ApplyRules picks the
 * rules of the role and ApplyRule edits one field in place. Since all of them share that record,
 * each rule works on what the earlier ones left, so list order and role order both affect the
 * result.
 */
#include "game/actors/DamageComponent.h"

#include <cmath>
#include <limits>

#include "engine/core/NLogger.h"
#include "engine/entity/NEntity.h"

namespace {

struct DamageNames {
  NHashedString rule{"Rule"}, role{"Role"}, logic{"Logic"}, text{"Text"};
  NHashedString instigator{"Instigator"}, causer{"Causer"}, target{"Target"};
  NHashedString set{"Set"}, add{"Add"}, scale{"Scale"}, power{"Power"};
  NHashedString damage{"Damage"}, knockback{"Knockback"}, falloff{"Falloff"}, canBounce{"CanBounce"};
};
// Built on the first call, so the hashed names do not depend on the order in which static objects
// start up.
const DamageNames& DamageNameSet() {
  static const DamageNames names;
  return names;
}

// An unknown role still yields a stored rule, but ModifyDamage never asks for DamageRole_None, so
// it stays idle.
int32_t RoleOf(NHashedString name) {
  if (name == DamageNameSet().instigator) return DamageRole_Instigator;
  if (name == DamageNameSet().causer) return DamageRole_Causer;
  if (name == DamageNameSet().target) return DamageRole_Target;
  return DamageRole_None;
}

int32_t OperationOf(NHashedString name) {
  if (name == DamageNameSet().set) return DamageOperation_Set;
  if (name == DamageNameSet().add) return DamageOperation_Add;
  if (name == DamageNameSet().scale) return DamageOperation_Scale;
  if (name == DamageNameSet().power) return DamageOperation_Power;
  return DamageOperation_None;
}

// Truncated toward zero and held to the integer's range.
int32_t ToDamage(float value) {
  // As a float this constant is 2147483648, so the test catches every value too large for the
  // cast, which C++ leaves undefined out of range. In between, 7.9 becomes 7 and -7.9 becomes -7.
  // NaN would pass both tests; ApplyRule filters it out beforehand.
  if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

// Keeps a null string away from the log's %s.
const char* TextOf(NHashedString name) {
  const char* text = name.getString();
  return text ? text : "";
}

}  // namespace

DamageComponent::DamageComponent() = default;
DamageComponent::~DamageComponent() = default;

void DamageComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                          bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  for (NDefFileNodeIterator rule = node.IterBegin(DamageNameSet().rule); rule(); rule.Advance()) {
    // Read once per "Rule", so every "Logic" text below it shares the role.
    const NHashedString role = rule.Get().GetKeyValue(DamageNameSet().role).GetHashed();
    for (NDefFileNodeIterator logic = rule.Get().IterBegin(DamageNameSet().logic); logic(); logic.Advance())
      ParseRuleLogic(logic.Get().GetKeyValue(DamageNameSet().text), role);
  }
}

NHashedString DamageComponent::GetSerialDataTag() {
  static const NHashedString tag("Damage");
  return tag;
}

void DamageComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void DamageComponent::ParseRuleLogic(NString const& text, NHashedString role) {
  // One list for every parse, so parsing a definition reuses its storage.
  static NUtilVector<NString> tokens;
  tokens.noShrink = true;
  text.Tokenize(tokens);
  // Must precede the indexing below. "Scale Damage 2" gives operation Scale, field "Damage" and
  // value 2; "Scale Damage" is dropped silently.
  if (tokens.count < 3) return;
  DamageRule rule;
  rule.Role = RoleOf(role);
  rule.Operation = OperationOf(tokens[0].GetHashed());
  rule.Field = tokens[1].GetHashed();
  rule.Value = tokens[2].GetFloat();
  Rules.push(rule);
}

// With 10 damage, "Add Damage 5" then "Scale Damage 2" gives 30; the reverse order gives 25.
void DamageComponent::ApplyRules(DamageInstance& damage, EDamageRole role) {
  for (const DamageRule& rule : Rules)
    if (rule.Role == role) ApplyRule(damage, rule);
}

void DamageComponent::ApplyRule(DamageInstance& damage, DamageRule const& rule) {
  const DamageNames& n = DamageNameSet();
  float current = 0.0f;
  if (rule.Field == n.damage)
    current = float(damage.Damage);
  else if (rule.Field == n.knockback)
    current = damage.Knockback;
  else if (rule.Field == n.falloff)
    current = damage.Falloff;

  float value = current;
  switch (rule.Operation) {
    case DamageOperation_Set:
      value = rule.Value;
      break;
    case DamageOperation_Add:
      value = current + rule.Value;
      break;
    case DamageOperation_Scale:
      value = current * rule.Value;
      break;
    case DamageOperation_Power:
      // Worked in double and then narrowed, which can turn a large finite result into infinity;
      // the check below handles that.
      value = float(std::pow(double(current), double(rule.Value)));
      break;
    default:
      break;
  }

  // Limits the finite check to the numeric fields, so a rule on another field logs nothing
  // whatever its arithmetic gives.
  const bool stored = rule.Field == n.damage || rule.Field == n.knockback || rule.Field == n.falloff;
  if (stored && !std::isfinite(value)) {
    // A negative base to a fractional power, or a result past any float.
    NLog("DamageComponent: rule %d on \"%s\" with %g gives no finite number; the record keeps %g",
         int(rule.Operation), TextOf(rule.Field), double(rule.Value), double(current));
  } else if (rule.Field == n.damage) {
    // The fraction is lost after each rule, not at the end: 5 scaled by 0.5 is stored as 2, and
    // scaling that by 2 gives 4.
    damage.Damage = ToDamage(value);
  } else if (rule.Field == n.knockback) {
    damage.Knockback = value;
  } else if (rule.Field == n.falloff) {
    damage.Falloff = value;
  }

  // A flag has no arithmetic, so only Set reaches it; values within 0.0001 of zero mean false, and
  // -1 means true.
  if (rule.Field == n.canBounce && rule.Operation == DamageOperation_Set)
    damage.CanBounce = std::fabs(rule.Value) > 0.0001f;
}

void VorlikDamageModifiers::TryModify(DamageInstance& damage, NHandle handle, EDamageRole role) {
  if (DamageComponent* rules = Resolve<DamageComponent>(static_cast<NRTTIBase*>(handle)))
    rules->ApplyRules(damage, role);
}

// An entity that is both instigator and causer is visited once for each role, and each visit runs
// only that role's rules. With 10 damage, an instigator's "Scale Damage 2" and a target's "Add
// Damage -5" give 15.
void VorlikDamageModifiers::ModifyDamage(DamageInstance& damage) {
  TryModify(damage, damage.Instigator, DamageRole_Instigator);
  TryModify(damage, damage.Causer, DamageRole_Causer);
  TryModify(damage, damage.Target, DamageRole_Target);
}

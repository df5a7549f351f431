#pragma once
// Damage rules written in an entity's definition. Each rule names the role
// the entity must play in a damage event (instigator, causer or target), an
// operation, a field of the record and a value: "Scale Damage 2" on an
// instigator doubles what it deals, "Set CanBounce 0" on a target keeps a
// downward thrust from bouncing off it. The game's one damage modifier runs
// the instigator's rules, then the causer's, then the target's.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/DamageInstance.h"
#include "engine/entity/NSerialComponent.h"

enum EDamageOperation : int32_t {
  DamageOperation_None = 0,
  DamageOperation_Set = 1,
  DamageOperation_Add = 2,
  DamageOperation_Scale = 3,
  DamageOperation_Power = 4,
};

struct DamageRule {
  int32_t Role = DamageRole_None;
  int32_t Operation = DamageOperation_None;
  // "Damage", "Knockback", "Falloff" or "CanBounce"; any other name is kept
  // and changes nothing.
  NHashedString Field;
  float Value = 0.0f;
};

class DamageComponent : public NSerialComponent {
  NRTTI_DECLARE(DamageComponent, NSerialComponent)

 public:
  DamageComponent();
  ~DamageComponent() override;

  // Appends a rule for every "Logic" text of every "Rule" child, with the
  // "Rule"'s "Role"; nothing is cleared first, so applying a definition
  // twice applies its rules twice.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: the rules always come from the definition.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // "operation field value"; later tokens are ignored and a text of fewer
  // than three tokens makes no rule. Operations and roles ignore case.
  void ParseRuleLogic(NString const& text, NHashedString role);
  // Every rule of the role, in list order, each seeing the ones before.
  void ApplyRules(DamageInstance& damage, EDamageRole role);
  // A result that is not a finite number is logged and changes nothing; a
  // damage amount beyond the integer's range is held at its end.
  static void ApplyRule(DamageInstance& damage, DamageRule const& rule);

  NUtilVector<DamageRule> Rules;
};

class VorlikDamageModifiers {
 public:
  // The rules of the role of the DamageComponent the handle leads to (the
  // object itself, an entity's, a component's or a shape's owner's).
  static void TryModify(DamageInstance& damage, NHandle handle, EDamageRole role);
  // The game's damage modifier: instigator, causer, then target.
  static void ModifyDamage(DamageInstance& damage);
};

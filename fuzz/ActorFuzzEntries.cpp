// Entry point of the game's damage rules: rule texts come from definition
// data, so any text must parse into sane rules that apply without undefined
// arithmetic.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "fuzz/FuzzEntries.h"
#include "game/actors/DamageComponent.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "fuzz damage_rules: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

#define RULES_CHECK(condition)            \
  do {                                    \
    if (!(condition)) Broken(#condition); \
  } while (0)

// Records at the ends of what the fields hold.
DamageInstance Record(int32_t damage, float knockback, float falloff) {
  DamageInstance d;
  d.Damage = damage;
  d.Knockback = knockback;
  d.Falloff = falloff;
  return d;
}

}  // namespace

int FuzzDamageRules(const uint8_t* data, size_t size) {
  // One rule text per line, the roles taken in turn, and the whole input as
  // one more text.
  const std::string input(reinterpret_cast<const char*>(data), size);
  static const char* const kRoles[] = {"Instigator", "Causer", "Target", "Bystander"};
  DamageComponent rules;
  size_t lines = 0;
  for (size_t start = 0; start <= input.size();) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    const std::string line = input.substr(start, end - start);
    // Bounded, as the definition reader builds its texts: a stray image
    // escape byte must not carry the length past the end.
    rules.ParseRuleLogic(NString(line.c_str(), int(line.size())), NHashedString(kRoles[lines % 4]));
    ++lines;
    start = end + 1;
  }
  rules.ParseRuleLogic(NString(input.c_str(), int(input.size())), NHashedString("Target"));
  RULES_CHECK(rules.Rules.size() <= lines + 1);
  for (const DamageRule& rule : rules.Rules) {
    RULES_CHECK(rule.Role >= DamageRole_None && rule.Role <= DamageRole_Target);
    RULES_CHECK(rule.Operation >= DamageOperation_None && rule.Operation <= DamageOperation_Power);
  }

  const DamageInstance kStarts[] = {Record(3, 32, 10), Record(std::numeric_limits<int32_t>::max(), 1e30f, 0),
                                    Record(std::numeric_limits<int32_t>::min(), -1e30f, -0.5f),
                                    Record(0, 0, 0)};
  for (const DamageInstance& start : kStarts) {
    DamageInstance d = start;
    for (EDamageRole role : {DamageRole_Instigator, DamageRole_Causer, DamageRole_Target})
      rules.ApplyRules(d, role);
    // Results that are no number are never stored.
    RULES_CHECK(std::isfinite(d.Knockback));
    RULES_CHECK(std::isfinite(d.Falloff));
  }
  return rules.Rules.size() > 0 ? 1 : 0;
}

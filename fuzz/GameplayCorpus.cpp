// The seeds of the fuzz targets that read the texts gameplay parses: damage
// rules and dialog markup.
#include "fuzz/CorpusWriter.h"

#include <cstring>
#include <string>

namespace corpus {

// Damage rule texts: every operation and field, letter case, extra tokens,
// results that are no number or past the integer, and texts that make no
// rule.
void DamageRules() {
  PutText("damage_rules", "valid-scale.txt", "Scale Damage 0.5");
  PutText("damage_rules", "valid-every-operation.txt",
          "Set Damage 5\nAdd Knockback 16\nScale Falloff 0.25\nPower Damage 2\nSet CanBounce 0\n"
          "Add CanBounce 1\nSet Speed 4\nDouble Damage 2");
  PutText("damage_rules", "valid-letter-case.txt", "set damage 5\nSCALE KNOCKBACK 2\nsEt cAnBoUnCe 0.00005");
  PutText("damage_rules", "valid-extra-tokens.txt", "Scale Damage 2 extra tokens here");
  PutText("damage_rules", "valid-no-number.txt",
          "Power Damage 0.5\nPower Damage 40\nScale Knockback inf\nSet Falloff nan\nPower Knockback 0.5");
  PutText("damage_rules", "valid-past-the-integer.txt", "Scale Damage 1000000000\nAdd Damage -3000000000");
  PutText("damage_rules", "valid-quoted-and-symbols.txt", "\"Set\" 'Damage' 5\n& Damage 1e39 ;\n-.5 -.5 -.5");
  PutText("damage_rules", "two-tokens.txt", "Scale Damage");
  PutText("damage_rules", "empty.txt", "");
}

// Dialog texts: every value type and format, times, glyph and control
// references, unmatched and odd brackets, hostile formats, and an image
// escape whose ids hold bracket bytes.
void DialogMarkup() {
  PutText("dialog_markup", "valid-coins.txt", "You have [Coins:%03d] coins. Press {Menus:Accept}.");
  PutText("dialog_markup", "valid-every-form.txt",
          "[a] [b:roman] [c:time] [d:%.2f] [e:loc] [f:%+5x] [g] [h] [i:%e] {img:Icons:Heart} {img:Icons} {Pad:Jump}");
  PutText("dialog_markup", "nesting-and-unmatched.txt", "[a[b]] ]x[ {a{b}} [open {open");
  PutText("dialog_markup", "hostile-formats.txt",
          "[a:%s] [a:%n] [a:%d%d] [a:%*d] [a:%1$d] [a:%ld] [a:%99999d] [c:%.99999f] [a:%] [a:%%] [a:%lf] [c:%#+#5x] [e:%#0-#g]");
  PutText("dialog_markup", "inserted-brackets.txt", "[[loc] [{x:loc] [{img:a:b}:loc]");
  PutText("dialog_markup", "escape-with-brackets.txt",
          std::string("\x7f[x]{y}\0\0\0\0\0\0[Coins]", 20) + std::string("[tail\x7f", 6));
  PutText("dialog_markup", "image-inside-brackets.txt",
          std::string("{a:\x7f[x]{y}\0\0\0\0\0\0} [\x7f]]]]]]]]]]]]:%d] {b:c}", 42));
  PutText("dialog_markup", "empty.txt", "");
}

}  // namespace corpus

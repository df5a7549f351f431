/*
 * Quotes raw bytes for messages: printable ASCII and well-formed UTF-8 pass through, a backslash
 * is doubled, and any other byte becomes a \xNN escape.
 */
#include "tools/common/PrintableText.h"

#include <cstdint>
#include <cstdio>

namespace tools {

namespace {

// The length of the well-formed UTF-8 character of two to four bytes at the
// start of s, or 0: no overlong forms, no surrogates, nothing past U+10FFFF.
size_t MultiByteCharacter(std::string_view s) {
  const auto at = [&s](size_t i) { return uint8_t(s[i]); };
  const auto follows = [&](size_t i) { return i < s.size() && (at(i) & 0xC0) == 0x80; };
  const uint8_t lead = at(0);
  if (lead >= 0xC2 && lead <= 0xDF) return follows(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!follows(1) || !follows(2)) return 0;
    if (lead == 0xE0 && at(1) < 0xA0) return 0;
    // ED A0 80 would decode to U+D800, the first surrogate.
    if (lead == 0xED && at(1) >= 0xA0) return 0;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!follows(1) || !follows(2) || !follows(3)) return 0;
    if (lead == 0xF0 && at(1) < 0x90) return 0;
    if (lead == 0xF4 && at(1) >= 0x90) return 0;
    return 4;
  }
  return 0;
}

}  // namespace

std::string PrintableText(std::string_view bytes, size_t limit) {
  const bool cut = bytes.size() > limit;
  // The limit counts input bytes, before escaping, and may split a character: C3 A9 cut after C3
  // gives \xC3 and then the dots.
  if (cut) bytes = bytes.substr(0, limit);
  std::string out;
  out.reserve(bytes.size() + 8);
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t c = uint8_t(bytes[i]);
    // Doubled so that a literal \x41 in the input can't be mistaken for an escaped byte.
    if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (c >= 0x20 && c < 0x7F) {
      out += char(c);
      ++i;
    } else if (const size_t n = c >= 0x80 ? MultiByteCharacter(bytes.substr(i)) : 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      // Holds the backslash, x, two digits and the terminator.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
      ++i;
    }
  }
  if (cut) out += "...";
  return out;
}

}  // namespace tools

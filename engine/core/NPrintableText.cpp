#include "engine/core/NPrintableText.h"

#include <cstdint>
#include <cstdio>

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

// The code point of a well-formed character of n bytes.
uint32_t CodePoint(std::string_view s, size_t n) {
  uint32_t c = uint8_t(s[0]) & (0xFFu >> (n + 1));
  for (size_t i = 1; i < n; ++i) c = c << 6 | (uint8_t(s[i]) & 0x3Fu);
  return c;
}

void AppendEscaped(std::string& out, uint8_t c) {
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
  out += escaped;
}

}  // namespace

bool IsHiddenCharacter(uint32_t c) {
  static const struct {
    uint32_t first, last;
  } kRanges[] = {
      {0x0080, 0x009F},  // C1 controls
      {0x061C, 0x061C},  // Arabic letter mark
      {0x180E, 0x180E},  // Mongolian vowel separator
      {0x200B, 0x200F},  // zero-width space, joiners, direction marks
      {0x2028, 0x202E},  // line and paragraph separators, embeddings, overrides
      {0x2060, 0x206F},  // word joiner, invisible operators, isolates
      {0xFEFF, 0xFEFF},  // byte order mark
      {0xFFF9, 0xFFFB},  // interlinear annotation marks
  };
  for (const auto& range : kRanges)
    if (c >= range.first && c <= range.last) return true;
  return false;
}

std::string PrintableText(std::string_view bytes, size_t limit, EPrintableBackslash backslash) {
  const bool cut = bytes.size() > limit;
  if (cut) bytes = bytes.substr(0, limit);
  std::string out;
  out.reserve(bytes.size() + 8);
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t c = uint8_t(bytes[i]);
    if (c == '\\') {
      out += backslash == EPrintableBackslash::Doubled ? "\\\\" : "\\";
      ++i;
    } else if (c >= 0x20 && c < 0x7F) {
      out += char(c);
      ++i;
    } else if (const size_t n = c >= 0x80 ? MultiByteCharacter(bytes.substr(i)) : 0) {
      if (IsHiddenCharacter(CodePoint(bytes.substr(i), n))) {
        for (size_t k = 0; k < n; ++k) AppendEscaped(out, uint8_t(bytes[i + k]));
      } else {
        out.append(bytes.substr(i, n));
      }
      i += n;
    } else {
      AppendEscaped(out, c);
      ++i;
    }
  }
  if (cut) out += "...";
  return out;
}

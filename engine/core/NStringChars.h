#pragma once
// What the text class's own sources share, and no other folder includes: the
// byte classes their scans use, and a string's text or the shared empty one.

#include "engine/core/NString.h"

namespace string_chars {

inline bool isSpace(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool isAlpha(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool isWordStart(unsigned char c) { return isAlpha(c) || c == '_'; }
inline bool isWordByte(unsigned char c) { return isAlpha(c) || isDigit(c) || c == '_'; }

inline const char* textOf(const NString& s) { return s.text ? s.text : NString::text_null; }

}  // namespace string_chars

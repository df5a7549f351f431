#pragma once
// What the core tests share: an engine string's bytes as a standard string,
// so that comparisons print readable text on failure.

#include <string>

#include "engine/core/NString.h"

namespace core_test {

inline std::string Str(const NString& s) { return std::string(s.text, s.length); }

}  // namespace core_test

#pragma once
// The tools quote source bytes in their messages as the engine quotes them in
// its log: one escape for both.

#include "engine/core/NPrintableText.h"

namespace tools {

inline constexpr size_t kWholeText = kPrintableWholeText;
using Backslash = EPrintableBackslash;
using ::IsHiddenCharacter;
using ::PrintablePath;
using ::PrintableText;

}  // namespace tools

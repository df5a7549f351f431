#pragma once
// The INI cook: one node per section, its entries the node's keys.

#include "tools/nddcook/CookRecord.h"

namespace nddcook {

// The cooked file of an INI source.
bool CookINI(const char* source, const char* out, CookState& state);

}  // namespace nddcook

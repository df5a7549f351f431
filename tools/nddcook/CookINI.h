#pragma once
// The INI cook: one node per section, its entries the node's keys.

#include "tools/nddcook/CookRecord.h"

class NOutputFile;

namespace nddcook {

// The cooked file of an INI source, into `file` as CookXML puts it.
bool CookINI(const char* source, const char* out, CookState& state, NOutputFile& file);

}  // namespace nddcook

#pragma once
// The XML cook: a source's top-level elements, each cooked as a node record
// as the engine's XML reader meets it, its <Include>s expanded.

#include "tools/nddcook/CookRecord.h"

namespace nddcook {

// The cooked file of a source: its own bytes as they stand when it includes
// nothing, else its merged elements put together afresh as they are written.
bool CookXML(const char* source, const char* out, CookState& cook);

}  // namespace nddcook

#pragma once
// The XML cook: a source's top-level elements, each cooked as a node record
// as the engine's XML reader meets it, its <Include>s expanded.

#include "tools/nddcook/CookRecord.h"

class NOutputFile;

namespace nddcook {

// The cooked file of a source: its own bytes as they stand when it includes
// nothing, else its merged elements put together afresh as they are written.
// They go into `file`, opened for the path `out` and left for the caller to
// commit; false, said, when the source is refused or they cannot be written.
bool CookXML(const char* source, const char* out, CookState& cook, NOutputFile& file);

}  // namespace nddcook

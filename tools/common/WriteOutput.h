#pragma once
// A tool's output written whole, or the reason it is not on standard error.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

// Through the engine's replacing writer: the file at path is left as it was
// until the new bytes are whole beside it. False, with the engine's reason
// and "<tool>: cannot write "<path>"" on standard error.
bool WriteReplacing(const char* tool, const char* path, const void* bytes, size_t size);

// Written straight into path; a file left part-written is removed. False,
// with "<tool>: cannot write "<path>": <reason>" on standard error.
bool WriteWhole(const char* tool, const char* path, const std::vector<uint8_t>& bytes);

}  // namespace tools

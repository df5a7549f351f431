#pragma once
// A tool's source read whole, or the reason it cannot be on standard error.

#include <cstddef>
#include <string>

namespace tools {

// Far past any source of ours; a larger file is taken for a mistake.
inline constexpr size_t kMaxSourceBytes = size_t(1) << 30;

// The whole file at path into text, in storage sized once from the file's
// size, the file noted as an input of the run (NRunInputs). False, with
// "<tool>: cannot read "<path>": <reason>" on standard error, for a missing
// or unreadable file, a folder, a file past kMaxSourceBytes, and a read that
// fails part way (whose part would otherwise be taken for the whole source);
// false with nothing read or said once standard error held a file the run
// reads (NRunInputs).
bool ReadSource(const char* tool, const std::string& path, std::string& text);

}  // namespace tools

#pragma once
// Source bytes as they may stand in a tool's message: a garbage source must
// not put control bytes, broken UTF-8 or megabytes of one word on a terminal.

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

// Printable ASCII and whole UTF-8 characters stay as they are; a backslash
// becomes "\\", every other byte "\xNN". Past `limit` bytes of the input the
// rest is left out and "..." stands for it.
std::string PrintableText(std::string_view bytes, size_t limit = 64);

}  // namespace tools

#pragma once
// Untrusted bytes as they may stand in a message or a log line: a garbage
// file or name must not put control bytes, broken UTF-8 or megabytes of one
// word on a terminal.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// No limit: the text is shown whole.
inline constexpr size_t kPrintableWholeText = SIZE_MAX;

// How a backslash is shown: doubled, so that "\xNN" always stands for one
// escaped byte, or kept, where it is a separator the reader expects to see.
enum class EPrintableBackslash { Doubled, Kept };

// Printable ASCII and whole UTF-8 characters stay as they are, except the
// characters a terminal obeys or that hide or turn text: C1 controls
// (U+0080 to U+009F), direction marks, embeddings, overrides and isolates,
// zero-width characters, line and paragraph separators and the byte order
// mark. These, broken UTF-8 and every other byte outside printable ASCII
// become "\xNN" byte by byte. Past `limit` bytes of the input the rest is
// left out and "..." stands for it.
std::string PrintableText(std::string_view bytes, size_t limit = 64,
                          EPrintableBackslash backslash = EPrintableBackslash::Doubled);

// Whether a character is one of those PrintableText escapes: one a terminal
// obeys instead of showing, or one that shows nothing and so hides or turns
// the text around it.
bool IsHiddenCharacter(uint32_t codePoint);

// A file's name or path as a message names it: whole, escaped as above, a
// backslash (an ordinary byte of a name here) left as it is.
inline std::string PrintablePath(std::string_view path) {
  return PrintableText(path, kPrintableWholeText, EPrintableBackslash::Kept);
}

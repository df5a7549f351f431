#pragma once
// What the cooks say about a source: the line an offset lies on, the one-line
// refusals that name it, and the checks every name of a source passes.

#include <cstddef>
#include <string>
#include <string_view>

class NString;

namespace nddcook {

// The lines of a source, counting CR LF, LF and a lone CR as one line end
// each. Offsets asked for in rising order are counted once in all.
class LineCounter {
 public:
  explicit LineCounter(const std::string& bytes) : bytes_(bytes) {}

  // The line that holds the byte at offset.
  size_t LineAt(size_t offset);

 private:
  const std::string& bytes_;
  size_t at_ = 0;
  size_t line_ = 1;
};

// One line on standard error naming the source, the line and the reason, the
// way a compiler does. The reason is given printable, and whole: only the
// source bytes it quotes are escaped and cut.
bool RefuseAtLine(const std::string& path, size_t line, const std::string& why);
bool Refuse(const std::string& path, const std::string& bytes, size_t offset, const std::string& why);

// Source bytes as a reason quotes them.
std::string Quoted(std::string_view bytes);

// The readers stop at a NUL byte and would cook what came before it: a
// source is text, and one holding a NUL is damaged.
bool RefuseNUL(const std::string& path, const std::string& bytes);

// Why a name of a source names nothing the game can look up, or empty when
// it is a name: an XML name that the interned-name table keeps whole, with
// no character that would hide or turn the text of a dump (a value can
// write those as references, a name cannot).
std::string NameProblem(const char* text, int length);
std::string NameProblem(const NString& name);

// A byte no file name in a depfile may hold: make would end the name there,
// or start a new rule.
bool HoldsControlByte(std::string_view name);

inline constexpr const char* kNamesFull = "more names than the cook can hold";

}  // namespace nddcook

#pragma once
// A tool's words, read the one way every tool reads them, and its usage
// text where it belongs.
//
// A word that begins with '-' is an option ("-" alone is not: it is
// standard output where an output goes); one the tool does not take is
// refused before anything is read or written, so that a slip of the
// keyboard never becomes a file's name. "--" ends the options: every word
// after it is an operand, whatever it looks like, so a file named "-x" is
// reached as "-- -x" (or "./-x"). An option's value is the word after it,
// which may be "-" but no other word that begins with '-': that is refused
// the same way ("--depfile --bogus" is a forgotten value, never a file named
// "--bogus"), so such a value is given as "./-x"; there is no "--opt=value"
// form. An empty word names nothing, wherever it stands (an operand, after
// "--" too, or an option's value): it is refused the same way, before
// anything is read, walked or written. "--help" or "-h" before "--",
// wherever it stands (where an option's value would go too), asks for the
// usage: on
// standard output as the run's whole result, with status 0. A call the tool
// cannot take gets the same text on standard error, with status 2.

#include <initializer_list>
#include <string>
#include <vector>

namespace tools {

struct Option {
  const char* name;         // as typed: "--version"
  bool takesValue = false;  // the word after it is its value
};

struct Arguments {
  struct GivenOption {
    const char* name;
    const char* value;  // null for an option that takes none
  };

  bool helpAsked = false;
  // Why the words make no call, as said before the usage ("unknown option
  // "--bogus""); empty where they may.
  std::string refusal;
  std::vector<GivenOption> options;  // in the order given
  std::vector<const char*> operands;

  // Whether the run may go on: no help asked for, nothing refused.
  bool Usable() const { return !helpAsked && refusal.empty(); }
  // Whether the option was given; the value it was last given (null for
  // none).
  bool Has(const char* name) const;
  const char* Value(const char* name) const;
};

// argv[1] to argv[argc - 1] read against the options the tool takes.
Arguments ReadArguments(int argc, const char* const* argv, std::initializer_list<Option> options = {});

// The usage (whole lines) as the words call for it: asked for, on standard
// output, giving 0, or 1 with "<tool>: cannot write the usage to standard
// output: <reason>" on standard error where standard output takes none of it
// (closed, open only for reading, full, its reader gone); otherwise on
// standard error after the refusal's line ("<tool>: <refusal>"), giving 2.
int SayUsage(const char* tool, const char* usage, const Arguments& words);

}  // namespace tools

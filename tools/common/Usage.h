#pragma once
// A tool's usage text where it belongs: asked for ("--help" or "-h"), on
// standard output as the run's whole result, with status 0; for a call the
// tool cannot take, on standard error with status 2. A file named "--help"
// or "-h" is reached as "./--help".

#include <initializer_list>

namespace tools {

// Whether one of argv[1] to argv[argc - 1] asks for the usage: "--help" or
// "-h"; but not the word after an option in `valued`, which is that
// option's value.
bool AsksForHelp(int argc, const char* const* argv, std::initializer_list<const char*> valued = {});

// Says usage (whole lines) on standard output and gives 0 where it was
// asked for, else on standard error and gives 2.
int SayUsage(const char* usage, bool asked);

}  // namespace tools

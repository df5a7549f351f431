#pragma once
// npk: makes, edits, lists and extracts pack files (its commands are told
// at the top of npk.cpp).

namespace npk {

// The whole tool as its main runs it: the arguments as given, the exit
// status returned (2 for a command line it cannot take).
int Run(int argc, char** argv);

}  // namespace npk

#pragma once
// The definition cooker's command line, as a function so that the fuzzers
// drive the same cook the data build runs.

namespace nddcook {

// nddcook cook|dump ...; the process exit code.
int Run(int argc, char** argv);

}  // namespace nddcook

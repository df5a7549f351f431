#pragma once
// What a tool writes on its standard output and error reaches them, or the
// run says it did not: a result or a message lost on the way (a full disk, a
// closed stream, one open only for reading, a reader that left) is never a
// success.

namespace tools {

// Called first in every tool's main, after OpenStandardDescriptors: a write
// into a pipe whose reader has left fails (EPIPE) and is told, instead of
// ending the program by SIGPIPE with its temporary files left behind.
void StartStandardStreams();

// The status a tool's main returns once its run gave `status`: what stdio
// still holds for standard output and error is written out, and a write to
// either that failed, during the run or now, turns a status of 0 into 1. A
// failure of standard output is told on standard error as "<tool>: cannot
// write to standard output: <reason>"; one of standard error has nowhere to
// be told. A run whose standard error held a file it reads or one of its
// outputs (NRunInputs) ends with 1, whatever its status.
int FinishStandardStreams(const char* tool, int status);

}  // namespace tools

// The base program with a standard output that takes nothing (full, closed,
// open only for reading, its reader gone): the run goes on to its end, never
// ended by SIGPIPE, and its log's echo stops, said once.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/OutputHazards.h"
#include "tests/support/TestPaths.h"

TEST(DemoStandardOutput, TheProgramGoesOnWhereStandardOutputTakesNothing) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::ExpectProgramGoesOnWhereStandardOutputFails(trov_test::BuildPath(TROV_DEMO_PROGRAM));
}

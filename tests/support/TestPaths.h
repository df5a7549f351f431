#pragma once
// Where the checkout, the build folder and the runtime data are. The paths
// are compiled into this one source alone (TestPaths.cpp), so that no other
// test object holds a path and the compiler cache serves any clone of the
// project.

#include <string>

namespace trov_test {

// The checkout the tests were built from, without a trailing '/'.
std::string SourceDir();
// The repository root joined with a path relative to it.
std::string SourcePath(const std::string& relative);
// The build folder joined with a path relative to it.
std::string BuildPath(const std::string& relative);
// The runtime folder of the game, the demo and their data, without a
// trailing '/'.
std::string RuntimeDir();
// The runtime folder joined with a path relative to it.
std::string RuntimePath(const std::string& relative);

}  // namespace trov_test

#pragma once
// Where an end-to-end run leaves what it saw: each test a folder of its own
// under the output folder, named after the test, and each launch a folder of
// its own in that, so that a test's set-up, which empties its own folder,
// never removes what a failed test before it kept.

#include <string>

namespace e2e {

// The test's folder under root ("Suite.Name"), emptied of what an earlier run
// of the same test left and made anew; the other tests' folders are left as
// they are. Empty when the name would lead out of root or the folder cannot
// be made.
std::string PrepareTestFolder(const std::string& root, const std::string& suite, const std::string& name);

}  // namespace e2e

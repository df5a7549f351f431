#pragma once
// A checkout of a test's own, for running the checkout's scripts: each
// script, with what it sources or imports, copied to the same place under a
// folder of the test's. A script that goes further than the test meant
// (installs, builds, writes beside itself) reaches only the copy, never the
// checkout the tests were built from.

#include <string>
#include <vector>

namespace trov_test {

// The checkout's files under `folder` (a path from its top), at any depth,
// whose names end in `suffix`: paths from the top, sorted.
std::vector<std::string> CheckoutFiles(const std::string& folder, const std::string& suffix);

// Copies each of `files` (paths from the checkout's top) to the same path
// under `top`, with its mode; the folders made on the way are open to every
// user to read, so a test that drops its rights may run the copy. False,
// with a test failure naming the file, where one cannot be copied.
bool CopyCheckoutFiles(const std::string& top, const std::vector<std::string>& files);

}  // namespace trov_test

#pragma once
// The one table of names and how a message shows them
// (tests/support/printable_names.txt), read by the test of the C++ tools'
// PrintableText and by the tests of the Python and shell scripts'
// printable_text, so that a name comes out of all alike.

#include <string>
#include <vector>

namespace trov_test {

struct PrintableName {
  std::string bytes;   // the name itself, any byte
  std::string asText;  // as PrintableText shows it
  std::string asPath;  // as PrintablePath shows it
  std::string what;    // what the line tries
};

// Every line of the table; a line that does not read is a test failure
// naming it, and is left out.
std::vector<PrintableName> PrintableNames();

// bytes as lower-case hex, two digits a byte, nothing between.
std::string HexOf(const std::string& bytes);

}  // namespace trov_test

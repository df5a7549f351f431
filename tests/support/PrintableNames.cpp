#include "tests/support/PrintableNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "tests/support/TestPaths.h"

namespace trov_test {

namespace {

// The most bytes "*N" may repeat: a name longer than any the table needs.
constexpr size_t kMostRepeats = 4096;

// "c3 a9 6b*3": the bytes each pair of hex digits gives, "*N" repeating the
// byte before it N times (at most kMostRepeats); false where the field is
// anything else.
bool ReadHex(const std::string& field, std::string& bytes) {
  std::istringstream words(field);
  for (std::string word; words >> word;) {
    size_t times = 1;
    if (word.size() < 2 || word.find_first_not_of("0123456789abcdefABCDEF") < 2) return false;
    const int byte = std::stoi(word.substr(0, 2), nullptr, 16);
    if (word.size() > 2) {
      // Four digits at most, so the count is read without overflow.
      if (word[2] != '*' || word.size() == 3 || word.size() > 7 ||
          word.find_first_not_of("0123456789", 3) != std::string::npos)
        return false;
      times = std::stoul(word.substr(3));
      if (times > kMostRepeats) return false;
    }
    bytes.append(times, char(byte));
  }
  return true;
}

}  // namespace

std::vector<PrintableName> PrintableNames() {
  const std::string path = SourcePath("tests/support/printable_names.txt");
  std::ifstream file(path);
  EXPECT_TRUE(file) << "cannot read " << path;
  std::vector<PrintableName> names;
  int number = 0;
  for (std::string line; std::getline(file, line);) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    for (size_t from = 0;;) {
      const size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    PrintableName name;
    if (fields.size() != 4 || !ReadHex(fields[0], name.bytes)) {
      ADD_FAILURE() << path << ":" << number << ": not \"<hex>\\t<text>\\t<path>\\t<what>\"";
      continue;
    }
    name.asText = fields[1];
    name.asPath = fields[2];
    name.what = fields[3];
    names.push_back(name);
  }
  EXPECT_FALSE(names.empty()) << path << " holds no names";
  return names;
}

std::string HexOf(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[uint8_t(c) >> 4];
    hex += kDigits[uint8_t(c) & 15];
  }
  return hex;
}

}  // namespace trov_test

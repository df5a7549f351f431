#include "tools/common/ReadSource.h"

#include "engine/core/NRunInputs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

namespace {

// Once standard error holds a file the run reads, nothing more is read: not
// that file, nor any other after it; with standard error elsewhere both
// read whole. In a child: the refusal is the program's for good.
TEST(ReadSource, ReadsNothingOnceStandardErrorHeldAFileItReads) {
  trov_test::TempUserFolder temp;
  const std::string source = temp.root() + "/source", later = temp.root() + "/later",
                    elsewhere = temp.root() + "/elsewhere";
  struct Case {
    const char* what;
    std::string error;  // the file standard error appends to
    bool read;
  };
  const Case kCases[] = {{"standard error holds the source", source, false},
                         {"standard error elsewhere", elsewhere, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(trov_test::WriteFileText(source, "source\n"));
    ASSERT_TRUE(trov_test::WriteFileText(later, "later\n"));
    ASSERT_TRUE(trov_test::WriteFileText(elsewhere, ""));
    const std::string report = trov_test::ReportFromChild([&]() -> std::string {
      if (::dup2(::open(c.error.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC), 2) != 2)
        return "no standard error";
      const NRunInputs inputs;
      std::string first = "untouched", second = "untouched";
      const bool readFirst = tools::ReadSource("tool", source, first);
      const bool readSecond = tools::ReadSource("tool", later, second);
      const std::string wanted = c.read ? "source\n|later\n" : "|";
      if (readFirst != c.read || readSecond != c.read) return "read: " + first + "|" + second;
      if (first + "|" + second != wanted) return "held: " + first + "|" + second;
      return "";
    });
    EXPECT_EQ(report, "");
    const trov_test::Bytes left = trov_test::ReadFileBytes(source);
    EXPECT_EQ(std::string(left.begin(), left.end()), "source\n");
  }
}

}  // namespace

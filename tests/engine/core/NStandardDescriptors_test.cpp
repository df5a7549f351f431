#include "engine/core/NStandardDescriptors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "engine/core/NOutputFile.h"
#include "tests/support/OutputHazards.h"

namespace standard_descriptors_test {

// Whether fd is /dev/null, open the given way.
bool IsNullOpen(int fd, int access) {
  struct stat held {}, null {};
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) == access && ::fstat(fd, &held) == 0 && ::stat("/dev/null", &null) == 0 &&
         held.st_rdev == null.st_rdev && S_ISCHR(held.st_mode);
}

// Each closed standard descriptor is opened on /dev/null, the way it is
// used; one left open is kept; what the program opens next takes 3 or more,
// so /dev/stdout never names the writer's own folder.
TEST(NStandardDescriptors, ClosedStandardDescriptorsAreOpenedOnNull) {
  const struct {
    bool closed[3];
  } kCases[] = {{{true, true, true}}, {{false, true, false}}, {{true, false, true}}, {{false, false, false}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.closed[0]) + std::to_string(c.closed[1]) + std::to_string(c.closed[2]));
    const std::string report = trov_test::ReportFromChild([&]() -> std::string {
      int keep = ::open("/dev/null", O_RDWR);
      for (int fd = 0; fd <= 2; ++fd) {
        if (c.closed[fd]) ::close(fd);
        else ::dup2(keep, fd);  // kept, open for reading and writing
      }
      OpenStandardDescriptors();
      std::string wrong;
      const int access[3] = {O_RDONLY, O_WRONLY, O_WRONLY};
      for (int fd = 0; fd <= 2; ++fd)
        if (!IsNullOpen(fd, c.closed[fd] ? access[fd] : O_RDWR)) wrong += "descriptor " + std::to_string(fd) + "\n";
      const int next = ::open("/", O_RDONLY | O_DIRECTORY);
      if (next >= 0 && next < 3) wrong += "a later file took " + std::to_string(next) + "\n";
      return wrong;
    });
    EXPECT_EQ(report, "");
  }
}

// Started with standard output closed, a program writing to /dev/stdout
// writes into nothing; the machine's link stays. In a /dev of the child's
// own, so a fault cannot reach the machine's.
TEST(NStandardDescriptors, StandardOutputClosedAtStartIsWrittenIntoNull) {
  const std::string report = trov_test::ReportFromChild([]() -> std::string {
    if (!trov_test::EnterOwnDev()) return "no /dev of its own";
    ::close(1);
    OpenStandardDescriptors();
    std::string wrong;
    if (!WriteFileReplacing("/dev/stdout", "new", 3, "Test file")) wrong += "not written\n";
    char link[64] = {};
    if (::readlink("/dev/stdout", link, sizeof link - 1) <= 0) wrong += "no longer a link\n";
    return wrong;
  });
  if (report == "no /dev of its own") GTEST_SKIP() << "no private mount namespace can be made here";
  EXPECT_EQ(report, "");
}

}  // namespace standard_descriptors_test

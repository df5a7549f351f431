#include "engine/core/NStandardDescriptors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

// Each closed standard descriptor is opened on /dev/null as a bare handle,
// so that nothing written into a closed output vanishes unseen, and it is
// told closed; one left open is kept and is not; what the program opens
// next takes 3 or more, so /dev/stdout never names the writer's own folder.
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
      for (int fd = 0; fd <= 2; ++fd) {
        if (!IsNullOpen(fd, c.closed[fd] ? O_RDONLY : O_RDWR)) wrong += "descriptor " + std::to_string(fd) + "\n";
        if (StandardDescriptorClosed(fd) != c.closed[fd])
          wrong += "descriptor " + std::to_string(fd) + (c.closed[fd] ? " not" : "") + " told closed\n";
      }
      const int next = ::open("/", O_RDONLY | O_DIRECTORY);
      if (next >= 0 && next < 3) wrong += "a later file took " + std::to_string(next) + "\n";
      return wrong;
    });
    EXPECT_EQ(report, "");
  }
}

// Started with standard output or error closed, a program writing there
// fails and can say so: the writer refuses /dev/stdout (or /dev/stderr) as a
// stream that is closed, and stdio's own writes fail. The machine's
// link stays. In a /dev of the child's own, so a fault cannot reach the
// machine's.
TEST(NStandardDescriptors, AStandardStreamClosedAtStartRefusesWhatIsWrittenThere) {
  const struct {
    int closed;
    const char* path;
    const char* reason;
  } kCases[] = {{1, "/dev/stdout", "it is the program's standard output, which is closed"},
                {2, "/dev/stderr", "it is the program's standard error, which is closed"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    const std::string report = trov_test::ReportFromChild([&]() -> std::string {
      if (!trov_test::EnterOwnDev()) return "no /dev of its own";
      ::close(c.closed);
      OpenStandardDescriptors();
      std::string wrong;
      NOutputFile out;
      out.LeaveFailureToCaller();
      if (out.Open(c.path, "Test file") && out.Write("new", 3) && out.Commit()) wrong += "written\n";
      else if (out.Reason() != c.reason) wrong += "refused for " + out.Reason() + "\n";
      FILE* stream = c.closed == 1 ? stdout : stderr;
      if (std::fputs("lost?", stream) >= 0 && std::fflush(stream) == 0) wrong += "stdio wrote\n";
      char link[64] = {};
      if (::readlink(c.path, link, sizeof link - 1) <= 0) wrong += "no longer a link\n";
      return wrong;
    });
    if (report == "no /dev of its own") GTEST_SKIP() << "no private mount namespace can be made here";
    EXPECT_EQ(report, "");
  }
}

}  // namespace standard_descriptors_test

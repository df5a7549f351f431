#include "engine/core/NStandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is this one: the lower ones are open by now.
    // A bare handle: a read or a write there fails (EBADF) and the program
    // says so, where one into a writable /dev/null would succeed and lose
    // what was written; and it tells a closed stream from one a shell
    // opened for reading.
    int opened = ::open("/dev/null", O_PATH);
    if (opened < 0) opened = ::open("/", O_PATH | O_DIRECTORY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool StandardDescriptorClosed(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags < 0 ? errno == EBADF : (flags & O_PATH) != 0;
}

#include "tests/support/PrivateXServer.h"

#include <fcntl.h>
#include <unistd.h>

namespace trov_test {

PrivateXServer::PrivateXServer(int width, int height) {
  // The server's end of the pipe is kept across exec; the test's is not.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ChildSetup setup;
  const std::string fd = std::to_string(fds[1]);
  setup.argv = {"Xvfb", "-displayfd", fd, "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
                "-nolisten", "tcp"};
  setup.error = quiet;
  const bool started = quiet >= 0 && fcntl(fds[1], F_SETFD, 0) == 0 && server_.Start(setup);
  if (quiet >= 0) close(quiet);
  close(fds[1]);
  if (!started) {
    close(fds[0]);
    return;
  }
  // The server writes its display number once it takes connections; a
  // server that dies first closes the pipe.
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

PrivateXServer::~PrivateXServer() { server_.Stop(); }

}  // namespace trov_test

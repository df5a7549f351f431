#pragma once
// An X server of the test's own (Xvfb) with one screen of the given size,
// ended with the object. Pointer place and input focus are one per server,
// so a test that reads them must not share its server with the suite's other
// windowed programs.

#include <string>

#include "tests/support/GuardedChild.h"

namespace trov_test {

class PrivateXServer {
 public:
  PrivateXServer(int width, int height);
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // ":N" once the server takes connections; empty when it did not start.
  const std::string& display() const { return display_; }

 private:
  GuardedChild server_;
  std::string display_;
};

}  // namespace trov_test

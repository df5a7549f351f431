#pragma once
// Standard output (where the log echoes its lines) collected while alive, and
// the same with logging switched on into a temporary per-user folder.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"

namespace trov_test {

class CapturedOutput {
 public:
  CapturedOutput() { ::testing::internal::CaptureStdout(); }
  ~CapturedOutput() { Text(); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  // Ends the capture on first call; later calls give the same text.
  const std::string& Text() {
    if (!taken_) {
      text_ = ::testing::internal::GetCapturedStdout();
      taken_ = true;
    }
    return text_;
  }
  // How many times `what` stands in the text.
  int Lines(const char* what) {
    int n = 0;
    for (size_t at = Text().find(what); at != std::string::npos; at = text_.find(what, at + 1)) ++n;
    return n;
  }

 private:
  bool taken_ = false;
  std::string text_;
};

// Logging on, into a temporary per-user folder; standard output captured.
class LoggedOutput {
 public:
  const std::string& Text() { return output_.Text(); }
  int Lines(const char* what) { return output_.Lines(what); }

 private:
  TempUserFolder folder_;
  ScopedCore core_{"TROV Test", true};
  CapturedOutput output_;
};

}  // namespace trov_test

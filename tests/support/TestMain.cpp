// Shared entry point of every test executable.
#include "tests/support/MessageBoxSink.h"

#include <gtest/gtest.h>

namespace {
// No test may block on a modal box: every box of the run is recorded.
class MessageBoxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { sink_ = new trov_test::RecordingMessageBoxSink; }
  void TearDown() override {
    delete sink_;
    sink_ = nullptr;
  }

 private:
  trov_test::RecordingMessageBoxSink* sink_ = nullptr;
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new MessageBoxEnvironment);
  return RUN_ALL_TESTS();
}

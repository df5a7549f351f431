#pragma once
// Records message boxes instead of showing them (a modal box under Xvfb
// would hang the run). While alive it replaces whichever sink was installed.

#include "engine/core/NMessageBox.h"

#include <string>
#include <vector>

namespace trov_test {

class RecordingMessageBoxSink : public NMessageBoxSink {
 public:
  struct Box {
    std::string message;
    std::string title;
    NMessageBoxStyle style;
  };

  explicit RecordingMessageBoxSink(int result = 0);
  ~RecordingMessageBoxSink() override;
  RecordingMessageBoxSink(const RecordingMessageBoxSink&) = delete;
  RecordingMessageBoxSink& operator=(const RecordingMessageBoxSink&) = delete;

  int OnMessageBox(const char* message, const char* title, NMessageBoxStyle style) override;

  std::vector<Box> boxes;

 private:
  int result_;
  NMessageBoxSink* previous_;
};

}  // namespace trov_test

/*
 * Makes itself the message box sink on construction, answers each box with one fixed result and
 * puts the displaced sink back on destruction, so nested recorders must end in reverse order.
 */
#include "tests/support/MessageBoxSink.h"

namespace trov_test {

RecordingMessageBoxSink::RecordingMessageBoxSink(int result)
    : result_(result), previous_(NMessageBox::SetSink(this)) {}

RecordingMessageBoxSink::~RecordingMessageBoxSink() { NMessageBox::SetSink(previous_); }

int RecordingMessageBoxSink::OnMessageBox(const char* message, const char* title,
                                          NMessageBoxStyle style) {
  boxes.push_back({message, title, style});
  return result_;
}

}  // namespace trov_test

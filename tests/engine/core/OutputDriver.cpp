// A writer as small as a tool: each argument "<path>=<text>" is one output,
// all committed together, after the ending signals' handler a tool's main
// installs. A test starts it to interrupt the writer at a moment of its
// choosing (tests/support/CallStop.h). Status 0 when all were written, 1
// when not.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/NOutputFile.h"
#include "engine/core/NStandardDescriptors.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  EndOutputsCleanlyOnInterrupt();
  std::vector<std::unique_ptr<NOutputFile>> files;
  std::vector<NOutputFile*> outputs;
  for (int i = 1; i < argc; ++i) {
    char* text = std::strchr(argv[i], '=');
    if (!text) return 2;
    *text++ = 0;
    files.push_back(std::make_unique<NOutputFile>());
    outputs.push_back(files.back().get());
    if (!files.back()->Open(argv[i], "Output") || !files.back()->Write(text, std::strlen(text))) return 1;
  }
  return NOutputFile::CommitTogether(outputs.data(), outputs.size()) ? 0 : 1;
}

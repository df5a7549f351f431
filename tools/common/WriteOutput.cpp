#include "tools/common/WriteOutput.h"

#include <cstdio>
#include <memory>

#include "engine/core/NFileIO.h"
#include "engine/core/NOutputFile.h"
#include "tools/common/PrintableText.h"

namespace tools {

bool ReportUnwritten(const char* tool, const NOutputFile& output) {
  // The reason can name a folder (or TMPDIR's): shown as safely as the path.
  std::fprintf(stderr, "%s: cannot write \"%s\": %s\n", tool, PrintablePath(output.Path().c_str()).c_str(),
               output.Reason().empty() ? "not written" : PrintablePath(output.Reason()).c_str());
  return false;
}

bool WriteReplacing(const char* tool, const char* path, const void* bytes, size_t size) {
  return WriteTogether(tool, {{path, bytes, size}});
}

bool WriteTogether(const char* tool, const std::vector<OutputBytes>& outputs) {
  std::vector<std::unique_ptr<NOutputFile>> files;
  std::vector<NOutputFile*> all;
  for (const OutputBytes& o : outputs) {
    files.push_back(std::make_unique<NOutputFile>());
    NOutputFile& file = *files.back();
    all.push_back(&file);
    if (!file.Open(o.path, tool) || !file.Write(o.bytes, o.size)) return ReportUnwritten(tool, file);
  }
  if (NOutputFile::CommitTogether(all.data(), all.size())) return true;
  for (const NOutputFile* file : all)
    if (!file->Reason().empty()) return ReportUnwritten(tool, *file);
  return false;
}

}  // namespace tools

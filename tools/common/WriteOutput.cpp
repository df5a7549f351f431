/*
 * Every output here passes through an NOutputFile in two steps: it is opened and given its bytes,
 * then committed, alone or as a group. The writers are told to leave failure to the caller, so a
 * failed step ends in one line on standard error built from the writer's Reason(), and in false.
 * The path "-" selects standard output at opening, and the message is worded to match.
 */
#include "tools/common/WriteOutput.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/NOutputFile.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NRunInputs.h"
#include "tools/common/EngineLogEcho.h"

namespace tools {

namespace {

// The reason can name a folder (or TMPDIR's): shown as safely as the path.
std::string ShownReason(const std::string& reason) { return reason.empty() ? "not written" : PrintablePath(reason); }

}  // namespace

bool ReportStandardOutputUnwritten(const char* tool, const std::string& reason, const char* what) {
  // With `what` as "the usage" this reads "cannot write the usage to standard output"; with null,
  // both the word and its space drop out.
  std::fprintf(stderr, "%s: cannot write %s%sto standard output: %s\n", tool, what ? what : "", what ? " " : "",
               ShownReason(reason).c_str());
  return false;
}

bool ReportUnwritten(const char* tool, const char* path, const std::string& reason) {
  std::fprintf(stderr, "%s: cannot write \"%s\": %s\n", tool, PrintablePath(path).c_str(),
               ShownReason(reason).c_str());
  return false;
}

bool ReportUnwritten(const char* tool, const NOutputFile& output, const char* what) {
  if (output.ToStandardOutput()) return ReportStandardOutputUnwritten(tool, output.Reason(), what);
  return ReportUnwritten(tool, output.Path().c_str(), output.Reason());
}

bool IsStandardOutputName(const char* path) { return path && std::strcmp(path, "-") == 0; }

bool StandardErrorHoldsAnOutput(std::initializer_list<const char*> paths) {
  for (const char* path : paths)
    if (path && !IsStandardOutputName(path)) NRunInputs::WritingAt(path);
  // Asked once after the loop, so every path has been noted before the answer is taken.
  return NRunInputs::StandardErrorTaken();
}

bool WriteStandardOutput(const char* tool, const char* what, const void* bytes, size_t size) {
  // Declared before the writer, so it is destroyed after it and still covers anything logged
  // during the writer's destruction.
  const EngineLogEcho echo(tool);
  NOutputFile out;
  out.LeaveFailureToCaller();
  if (out.OpenStandardOutput("output") && out.Write(bytes, size) && out.Commit()) return true;
  return ReportUnwritten(tool, out, what);
}

bool WriteReplacing(const char* tool, const char* path, const void* bytes, size_t size) {
  return WriteTogether(tool, {{path, bytes, size}});
}

bool WriteTogether(const char* tool, const std::vector<OutputBytes>& outputs) {
  // Held by pointer because `all` keeps their addresses, which must stay valid while this vector
  // grows.
  std::vector<std::unique_ptr<NOutputFile>> files;
  std::vector<NOutputFile*> all;
  for (const OutputBytes& o : outputs) {
    files.push_back(std::make_unique<NOutputFile>());
    all.push_back(files.back().get());
    // If the second of three outputs fails, the third is never opened and the first is never
    // committed; StageOutput has already given the message.
    if (!StageOutput(tool, *files.back(), o.path, o.bytes, o.size)) return false;
  }
  return CommitTogether(tool, all);
}

bool CanWriteTogether(const char* tool, const std::vector<const char*>& paths) {
  const EngineLogEcho echo(tool);
  std::vector<std::unique_ptr<NOutputFile>> files;
  std::vector<NOutputFile*> all;
  for (const char* path : paths) {
    files.push_back(std::make_unique<NOutputFile>());
    NOutputFile& file = *files.back();
    all.push_back(&file);
    file.LeaveFailureToCaller();
    const bool opened =
        IsStandardOutputName(path) ? file.OpenStandardOutput("output") : file.Open(path, "output");
    if (!opened) return ReportUnwritten(tool, file);
  }
  // Names are compared only once every writer is open; both ways out leave them uncommitted.
  if (NOutputFile::NameApart(all.data(), all.size())) return true;
  // The reason may sit on any of the writers. Where none has one, the first output is named with
  // "not written".
  for (const NOutputFile* file : all)
    if (!file->Reason().empty()) return ReportUnwritten(tool, *file);
  return ReportUnwritten(tool, *all.front());
}

// While the writer works, what it logs (a previous file it could not put
// back, and where that file is kept) goes to standard error; its failure is
// said once, by ReportUnwritten.
bool StageOutput(const char* tool, NOutputFile& file, const char* path, const void* bytes, size_t size) {
  const EngineLogEcho echo(tool);
  file.LeaveFailureToCaller();
  // The echo names the tool; the writer's own lines name the output.
  const bool opened =
      IsStandardOutputName(path) ? file.OpenStandardOutput("output") : file.Open(path, "output");
  // Success leaves the file open and uncommitted: the caller still has to commit it.
  if (opened && file.Write(bytes, size)) return true;
  return ReportUnwritten(tool, file);
}

bool CommitTogether(const char* tool, const std::vector<NOutputFile*>& outputs) {
  const EngineLogEcho echo(tool);
  // Set here as well, since a caller may pass writers that StageOutput never handled.
  for (NOutputFile* file : outputs) file->LeaveFailureToCaller();
  if (NOutputFile::CommitTogether(outputs.data(), outputs.size())) return true;
  for (const NOutputFile* file : outputs)
    if (!file->Reason().empty()) return ReportUnwritten(tool, *file);
  return ReportUnwritten(tool, *outputs.front());
}

}  // namespace tools

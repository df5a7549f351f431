#pragma once
// A tool's outputs, written whole through the engine's output file
// (NOutputFile): the previous file stays whole until the new one is complete,
// nothing planted at a temporary name is followed, a device or fifo is
// written into and never replaced, and a folder is refused. An output file
// named "-" is standard output, written whole at the end as /dev/stdout is
// (a file of that name is reached as "./-"). When an output cannot be
// written, "<tool>: cannot write "<path>": <reason>" goes to standard error
// ("<tool>: cannot write [<what>] to standard output: <reason>" for standard
// output itself), and so does whatever else the writer logs meanwhile (a
// previous file that could not be put back, with the path it is kept at).

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

class NOutputFile;

namespace tools {

bool WriteReplacing(const char* tool, const char* path, const void* bytes, size_t size);

struct OutputBytes {
  const char* path;
  const void* bytes;
  size_t size;
};
// Outputs that belong together, written all or none (NOutputFile::CommitTogether);
// two that name one file are refused, and neither is written.
bool WriteTogether(const char* tool, const std::vector<OutputBytes>& outputs);

// Outputs a tool writes together only after long work (attractrec's loop,
// after a play of the game), judged at once as writing them would judge
// them: each opened as StageOutput opens it, then two that name one file
// refused as CommitTogether refuses them, the first failure said. Nothing is
// written, every target stays as it was, and the writing judges again.
bool CanWriteTogether(const char* tool, const std::vector<const char*>& paths);

// An output a tool builds in steps: opened and given its first bytes, said
// when either fails.
bool StageOutput(const char* tool, NOutputFile& file, const char* path, const void* bytes, size_t size);
// Outputs staged in full, committed all or none, as WriteTogether; the
// first that failed is said.
bool CommitTogether(const char* tool, const std::vector<NOutputFile*>& outputs);

// Whether an output file argument names standard output itself: "-".
bool IsStandardOutputName(const char* path);

// Judges a run's outputs, as soon as they are named and before the run says
// anything, against standard error (NRunInputs::WritingAt): true where it
// holds the file one of them names (its name, a second hard name, a link to
// it), where what the run says would land in the output. Standard error
// then holds /dev/null, every output is refused, and the tool ends with
// status 1 having said nothing (FinishStandardStreams). A null path and
// "-" (standard output) are skipped, and so is an output named as standard
// error itself (/dev/stderr): the stream the user chose.
bool StandardErrorHoldsAnOutput(std::initializer_list<const char*> paths);

// Bytes a tool prints as its result (npk's list, nddcook's dump) written
// whole into standard output, as an output named "-" is; false, with
// "<tool>: cannot write <what> to standard output: <reason>" on standard
// error, where it is closed, open only for reading, full, its reader gone,
// or it holds a file the run reads.
bool WriteStandardOutput(const char* tool, const char* what, const void* bytes, size_t size);

// The message for an output a tool streams itself that could not be
// written (`what` names it where it is standard output); always false.
bool ReportUnwritten(const char* tool, const NOutputFile& output, const char* what = nullptr);
// The same from a writer's reason alone, where the writer is held inside
// another (npk's pack): "<tool>: cannot write "<path>": <reason>", and for
// standard output "<tool>: cannot write [<what> ]to standard output:
// <reason>"; always false.
bool ReportUnwritten(const char* tool, const char* path, const std::string& reason);
bool ReportStandardOutputUnwritten(const char* tool, const std::string& reason, const char* what = nullptr);

}  // namespace tools

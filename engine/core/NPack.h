#pragma once
// Pack files (".npk", ".xpk"): a 16-byte header, the entries' bytes and a
// directory of 256-byte records at the end. The reader checks every offset and
// size against the file before trusting it; the writer never touches the file
// it was opened from and lands its result through the engine's output file
// (NOutputFile), so a failed save leaves the previous pack whole.
//
// Added entries go straight to a staging output for the target, so building
// a pack holds no entry's bytes in memory. When nothing moved on closing (a
// pack built by adds alone) the staging output gets its header and directory
// and becomes the pack; otherwise the pack is copied together from the
// opened file and the staging output into a fresh output.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/NUtilVector.h"

class NOutputFile;
class NString;

// The four magic bytes as a little-endian u32, so that the bytes in the file
// read '.', 'n', 'p', 'k' (current form) or 'n', 'p', 'k', '.' (older form).
constexpr uint32_t kPackMagic = 0x6B706E2Eu;
constexpr uint32_t kPackMagicLegacy = 0x2E6B706Eu;
constexpr uint32_t kPackHeaderSize = 16;
constexpr uint32_t kPackHeaderSizeLegacy = 12;
constexpr uint32_t kPackRecordSize = 256;
constexpr uint32_t kPackNameSize = 248;

struct NPackFileHeader {
  uint32_t magic = kPackMagic;
  int16_t major = 2;
  int16_t minor = 0;
  uint32_t directoryOffset = 0;
  uint32_t directorySize = 0;
};

// One directory record exactly as it is stored: NUL-terminated, NUL-padded name.
struct NPackFileContent {
  char name[kPackNameSize] = {};
  uint32_t offset = 0;
  uint32_t size = 0;
};
static_assert(sizeof(NPackFileContent) == kPackRecordSize);

class NPackFile {
public:
  NPackFile();
  ~NPackFile();
  NPackFile(const NPackFile&) = delete;
  NPackFile& operator=(const NPackFile&) = delete;

  // The three opens of an existing pack fail before reading it where, in a
  // run that keeps its inputs, standard error holds it or held one of them
  // (NRunInputs).

  // Any magic other than the current form's is read as the older form.
  bool OpenForRead(const char* path);
  // As OpenForRead, but a file whose magic is neither form is refused: for
  // tools, which must tell a pack from any other file.
  bool OpenForReadKnownForm(const char* path);
  // Refuses a file whose magic is neither form, so that closing never turns
  // a file that was no pack into one.
  bool OpenForEdit(const char* path);
  bool OpenForWrite(const char* path);
  // A new pack written whole into the program's standard output at Close,
  // named "-" in messages (NOutputFile::OpenStandardOutput).
  bool OpenForWriteToStandardOutput();
  // Reads and checks header and directory; false (logged) for a damaged pack.
  bool ReadInFile();

  // Lookups ignore ASCII case and treat '\' and '/' alike; first record wins.
  int Find(const char* name) const;
  bool FileExistsP(const char* name) const;
  int GetFileSizeP(const char* name) const;
  // Both forms hand out a new[] array of size + 1 bytes, NUL after the data.
  bool GetEntry(const char* name, uint8_t*& data, int& size) const;
  int GetEntry(int index, uint8_t*& data, int& size) const;
  int GetEntryDetails(int index, char*& name, int& size) const;
  // Offsets run to 4 GiB: both are 64-bit, so none above 2 GiB turns negative.
  bool GetFileInfo(const char* name, int64_t& size, int64_t& offset, const char*& path) const;
  // A handle of the caller's own that reads the entry and nothing past it;
  // seeking is relative to the entry.
  int popen(FILE** out, const char* name) const;
  void ListFiles(NUtilVector<NString>& names, const char* pattern) const;

  bool AddEntryFromData(const char* name, const void* data, uint32_t size);
  // The file is an input of the run (NRunInputs): the pack never replaces it,
  // and it is not read where standard error holds it.
  bool AddEntryFromFile(const char* sourcePath, const char* name);
  bool DeleteEntry(const char* name);
  // Removes every record of the name in one pass, as DeleteEntry until it
  // fails would one by one; how many went.
  int DeleteEntries(const char* name);
  bool Close();
  bool SaveAs(const char* path);
  // For a tool that says its output's failure in its own words, from
  // OutputReason(): the writer logs no line of its own for it.
  void LeaveOutputFailureToCaller() { outputFailureToCaller = true; }
  // Why the pack's output could not be opened, written or committed ("it is
  // closed", "its reader has left"); empty while none of that failed.
  const std::string& OutputReason() const { return outputReason; }
  // The same for reading, from ReadReason(): the reader logs no line of its
  // own for a pack that does not open or check out, an entry whose bytes do
  // not read, a pack file that does not close or a file AddEntryFromFile
  // cannot read.
  void LeaveReadFailureToCaller() { readFailureToCaller = true; }
  // Why the pack (or, from AddEntryFromFile, the file added) did not read,
  // for a message after its name ("No such file or directory", "it is no
  // pack: its magic is ..."); empty while nothing failed since the pack was
  // opened or the file's add began.
  const std::string& ReadReason() const { return readReason; }
  void OptimizeContents();
  bool WriteOutFileHeaderAndDirectory();

  bool IsOpen() const { return isOpen; }
  bool IsWritable() const { return isWritable; }
  // The opened pack file's descriptor; -1 when none is open.
  int FileDescriptor() const { return file ? fileno(file) : -1; }
  // The stored path, or null before any open.
  const char* GetPath() const { return path.empty() ? nullptr : path.c_str(); }
  const NPackFileHeader& GetHeader() const { return header; }
  int GetEntryCount() const { return int(entries.size()); }
  const NPackFileContent& GetContent(int index) const { return entries[unsigned(index)]; }

  // Case- and separator-folded form of a name, as the index keys it.
  static std::string FoldName(std::string_view name);

private:
  // Where a record's bytes are now: in the opened file, or in the staging
  // file until the pack is written out.
  struct Source {
    uint64_t fileOffset = 0;
    bool staged = false;
  };
  struct FoldHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  struct FoldEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
  };

  bool OpenExisting(const char* newPath, bool writable, bool knownForm, const char* what);
  // A pack that does not read: logged as "NPackFile: "<pack>": <reason>"
  // (or as line, where given), or kept for the caller; always false.
  bool Unread(const std::string& reason) const;
  bool Unread(const std::string& reason, const std::string& line) const;
  // A write of the pack's bytes that failed: line logged, or "writing it
  // failed (<error>)" kept as OutputReason(); always false.
  bool Unwritten(int error, const std::string& line);
  void SetPath(const char* newPath);
  void Reset();
  void RebuildIndex();
  bool ReadRecordBytes(size_t index, uint8_t* out) const;
  bool ReadSource(size_t index, uint64_t from, uint8_t* out, size_t count) const;
  // The largest end over the records (16 with none): where the next entry goes.
  void RecomputeWriteEnd();
  bool EnsureStaging(const char* what);
  void DropStaging();
  // Checks that an entry of this size may be added and finds its place.
  bool BeginEntry(const char* name, uint64_t size, const char* what, uint64_t& at);
  void CommitEntry(const char* name, uint64_t at, uint32_t size, uint64_t stagedAt);
  // Lands the staging file itself as the pack when every record is in its
  // final place there.
  bool StagingIsThePack() const;
  // The staging output's descriptor; -1 when there is none or a failed
  // commit let go of it.
  int StagingFd() const;
  // Opens out on the pack's path, or on standard output.
  bool OpenOutput(NOutputFile& out, const char* what);

  bool isOpen = false;
  bool isWritable = false;
  // ReadInFile refuses a magic of neither form instead of taking the older form.
  bool knownFormOnly = false;
  FILE* file = nullptr;
  std::string path;
  NPackFileHeader header;
  NUtilVector<NPackFileContent> entries;
  std::vector<Source> sources;
  std::unordered_map<std::string, int, FoldHash, FoldEqual> index;
  uint64_t writeEnd = kPackHeaderSize;
  // The staging output of added entries, and the end of what it holds (its
  // first 16 bytes are kept for the header).
  std::unique_ptr<NOutputFile> staging;
  uint64_t stagingEnd = kPackHeaderSize;
  bool toStandardOutput = false;
  bool outputFailureToCaller = false;
  std::string outputReason;
  bool readFailureToCaller = false;
  // Set by the const readers of entries as well.
  mutable std::string readReason;
};
